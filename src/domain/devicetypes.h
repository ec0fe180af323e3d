// The kinds of devices a station drives (bit numbers of a device's type).
#pragma once

#include "rtl/set.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_ENUM(TDeviceType, dtPrinter, dtDrawer, dtTarif, dtInterface, dtDoser, dtCardVal, dtScales, dtPager, dtCustomer);
VQ_SET(TDeviceTypes, TDeviceType);

}  // namespace vq
