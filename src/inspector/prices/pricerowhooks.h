// What the program start-up gives the price rows: the server's
// price-calculation state, the manager's "ManualPriceSave" option and the
// binding of the row editor to the price types and of the generated values
// editors to their types.
#pragma once

#include "rtl/hook.h"

namespace vq {

// The length of the server's price-calculation queue; the shell points it
// at the reference server. Nothing waits by default.
inline Hook<int()> PriceCalcQueueSizeHook{[] { return 0; }};
// Whether changing a price row locks and records the inspected item
// (the manager option "ManualPriceSave"); the shell fills it.
inline Hook<bool()> ManualPriceSaveHook{[] { return true; }};

// Binds the price row editor to TPriceValue and TPriceValueMain.
void RegisterPriceRowEditors();
// Binds the generated string values to their editors (genpropeditors.h).
void RegisterGeneratedPropEditors();

}  // namespace vq
