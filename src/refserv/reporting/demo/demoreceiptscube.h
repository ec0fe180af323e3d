// The demo's "Receipts" cube over the closed receipts the reference server
// keeps: its items and built data while the demo is made, and its rows and
// view in the reporting database.
#pragma once

#include <cstdint>

namespace vq {

class TVQ7dbSQL;

inline constexpr int32_t kDemoReceiptsCube = 4;

// Makes the check table, the scheme and the cube, and keeps the cube's rows
// as its built data on the demo report server (the demo is being made).
void BuildReceiptsCubeDemo();
// Writes the table "receipts" and the cube's view, replacing them.
void InitReportingReceipts(TVQ7dbSQL& db);

}  // namespace vq
