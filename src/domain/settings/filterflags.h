// The kinds of condition a usage condition can state (its filter flags);
// kept apart from the usage conditions so that the system parameters can name
// the kinds their exceptions are told apart by.
#pragma once

#include "rtl/set.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_ENUM(TFilterFlag, ffChOrder, ffUnchOrder, ffEmployee, ffPeriod, ffStation, ffTradeGroup, ffRole, ffTable, ffColors,
        ffLang, ffGuestType, ffTableGroup, ffHall, ffEmployeeGroup, ffBrigade, ffRestaurant, ffBegDate, ffEndDate,
        ffDefaulter, ffCashGroup, ffConception, ffRestRegion, ffFranchise, ffKurs);
VQ_SET(TFilterFlags, TFilterFlag);

}  // namespace vq
