// Closed receipts the reference server keeps for the managers' receipt
// viewer, in its private database: per order of a cash server the stored
// visit and order sessions (the net object stream the stations write), the
// printed checks in them and the texts of their invoices.
//   "RefGetReceiptData" (cash server, receipt number, order name, shift,
//   shift day, invoice number): the visit, the sessions and the UNI of the
//   printed check asked for; an empty visit text when there is none.
//   "RefGetInvoiceData" (cash server, invoice UNI): the invoice's text, empty
//   when none is kept.
// Both need the privilege of the receipt viewer (96). Runs on the served task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vq {

inline constexpr const char* kRefGetReceiptData = "RefGetReceiptData";
inline constexpr const char* kRefGetInvoiceData = "RefGetInvoiceData";
inline constexpr std::int32_t kPrivViewReceipts = 96;
// The longest receipt number, order name or invoice number a call may name.
inline constexpr std::size_t kMaxReceiptKeyChars = 64;

// A printed check of a kept order, as the calls find it.
struct TKeptCheck {
  std::int32_t UNI = 0;
  std::string CheckNum;
  std::int32_t Shift = 0;
  std::int32_t ShiftDay = 0;  // the close date as a whole day number
  std::string InvoiceNum;     // empty without an invoice
  std::int32_t InvoiceUNI = 0;
  std::string InvoiceText;  // kept when the check has an invoice
};

struct TKeptReceipt {
  std::int32_t CashGroup = 0;
  std::int32_t Visit = 0;
  std::int32_t OrderIdent = 0;
  std::string OrderName;
  std::string VisitData, SessionsData;  // net object streams
  std::vector<TKeptCheck> Checks;
};

// Creates the tables (in the attached private database) and registers the calls.
void RegisterReceiptFunctions();

// Keeps the order, replacing one kept before under its cash server, visit
// and order ident.
void KeepReceipt(const TKeptReceipt& receipt);

}  // namespace vq
