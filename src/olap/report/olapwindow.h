// Opening a report definition or a cube from the program's menus: the
// controller for the report server, bound to the item, run through its
// filters and builders or shown as the cube window.
#pragma once

#include <cstdint>

namespace vq {

class TReferentItem;
class TUserDialogs;
class Tvq7OlapReport;

// A report runs (its filter form may choose the cube window when
// cubeView); a cube shows its window with filter editing. False for an item
// that is neither. Errors raise. The report asks the user through dialogs.
bool OpenOlapWindow(TUserDialogs& dialogs, TReferentItem* item, int32_t serverIdent, bool cubeView);

// The report's layout row: the cube window of the report on the reference
// server's report server, without its filters, with "Save" to keep the
// layout in the report. Errors raise. The report asks the user through dialogs.
void OpenOlapReportLayout(TUserDialogs& dialogs, Tvq7OlapReport* report);

}  // namespace vq
