// What the print-layout engine reads of the manager's reference data: the
// system parameters of a layout run and the logged-in manager's restaurant.
#pragma once

namespace vq {

// Reads the printer code table of the working folder, fills the engine's
// run-setting hooks and starts the receipt data (its global variables and
// link texts); part of the manager's start-up. Raises EConvertError when a
// named code of the table is no number.
void InitPrintHooks();

// The receipt and bills viewers' statements run on the reference server
// ("RPCSQLExecDX"); part of the manager's start-up.
void InstallViewerStatements();

}  // namespace vq
