// The parameters of a driver's work module as properties of the driver
// object the inspector shows for a hardware node: one property per
// parameter, its type (and so its inspector editor) chosen by the
// parameter's type and the attributes written into its name, captioned by
// the parameter's display name and description.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/typinfo.h"

namespace vq {

class TWModParameter;

// The property types of driver parameters; they carry no data of their
// own and select the editor registered for them on TDeviceDriver.
VQ_TYPE(TSTRDeviceDriverProperty, std::string);
VQ_TYPE(TINTDeviceDriverProperty, std::int32_t);
VQ_TYPE(THEXDeviceDriverProperty, std::int32_t);
VQ_TYPE(TLSTDeviceDriverProperty, std::int32_t);
VQ_TYPE(TBINDeviceDriverProperty, std::string);
VQ_TYPE(TBLBDeviceDriverProperty, std::string);
VQ_TYPE(TDeviceDriverLinkTypePrp, std::int32_t);
VQ_TYPE(TDeviceDriverConfigV1Prp, std::string);

// The text every parameter of an unknown type shows.
inline constexpr const char* kUnknownDriverPropText = "Unknown prop type";

// How one parameter appears: its property type (null: no property, the
// parameter is hidden) and whether the inspector may change it.
struct TDriverParamProp {
  const TTypeInfo* Type = nullptr;
  bool ReadOnly = false;
};
TDriverParamProp DriverParamProp(const TWModParameter& parameter);

// TDeviceDriver's parameter enumerator; again after a test unregistered it.
void RegisterDeviceDriverPropEnumerator();

}  // namespace vq
