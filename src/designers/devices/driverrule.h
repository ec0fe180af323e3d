// The fiscal-register rule the station-setup editor gives the driver object
// it inspects: the universal fiscal driver's library parameter follows the
// fiscal device parameters (collection 142) the driver names, and is
// read-only while they fix it. GUI thread only.
#pragma once

#include <string>

#include "domain/stations/hardware.h"

namespace vq {

class TPropRuleDeviceDriverFR : public TPropRuleDeviceDriver {
  VQ_OBJECT(TPropRuleDeviceDriverFR, TPropRuleDeviceDriver)

 public:
  // For a driver of kind 1 or 2 whose fiscal device parameters name a
  // library: parameter 0 becomes that library. Kind 3 is never changed.
  void ApplyRules(TDeviceDriver* driver) override;
  // Parameter 0 of "UniFR.DLL" may be edited only while its fiscal device
  // parameters are missing or name no library; everything else may.
  bool IsPropertyAllowed(TDeviceDriver* driver, const std::string& propName) override;
};

}  // namespace vq
