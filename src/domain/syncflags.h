// The six synchronisation flags that cash groups, cash stations and report
// servers carry: automatic updates, references, modules database, closed
// shifts data, online sales data and monitor connection (bits 0..5).
#pragma once

#include "rtl/set.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_ENUM(TSyncStatesFlag, ssfAutoSelfUpdate, ssfSyncReferences, ssfWorkModulesDBs, ssfSendShiftsData,
        ssfSendOnLineData, ssfMonitorConnect);
VQ_SET(TSyncStatesFlags, TSyncStatesFlag);

}  // namespace vq
