// The OLAP value types that domain items publish: how often a cube or a
// scheduled report is built, how a cube field filters, and the behaviour
// flags of a cube field. Shared by the cube stand-ins and the scheduled
// reports.
#pragma once

#include "rtl/set.h"
#include "rtl/typinfo.h"

namespace vq {

// Ordinals 0..18; the next-build calculation of the reporting side relies on them.
VQ_ENUM(TOlapCubePeriodicity, cpNever, cpHour, cp2Hours, cpHalfDay, cpDay, cpWeek, cpMonth, cpSunday, cpMonday,
        cpTuesday, cpWednesday, cpThursday, cpFriday, cpSaturday, cpMonthFirstDay, cpQuarterFirstDay, cpYearFirstDay,
        cpNewData, cpOnDemand);

VQ_ENUM(TFieldFilterMode, ffmNone, ffmFilter, ffmFilterAndData);

VQ_ENUM(TFieldFlag, tfChangeable, tfReserved01, tfIgnored, tfCalcBeforeGroup, tfReserved04, tfCubePropFilter,
        tfNoMappings);
VQ_SET(TFieldFlags, TFieldFlag);

}  // namespace vq
