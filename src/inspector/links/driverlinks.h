// Device-driver parameters that link to reference items: the class of the
// linked items comes from a "PROPEDIT:LINKTYPE<n>" attribute of the
// parameter's name (n a class-description ident), and a fiscal-device
// parameter set fits a driver by the kind of its hardware module.
#pragma once

#include <string>
#include <vector>

#include "inspector/editors/stdeditors.h"
#include "inspector/links/linkprop.h"

namespace vq {

class TDeviceDriver;
class TFiscDevParams;

// The class-description ident of the first attribute that names a link
// type; 0 when none does or its number is no decimal.
int32_t LinkTypeFromAttributes(const std::vector<std::string>& attributes);

// Whether the parameter set fits a driver whose hardware module file is
// moduleFileName and whose library is driverFileName.
bool DriverAdmitsFiscalParams(const std::string& moduleFileName, const std::string& driverFileName,
                              const TFiscDevParams& candidate);

class TPropEditDeviceDriverLinkType : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditDeviceDriverLinkType, TRefProperty);
  TClass GetItemClass() override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
};

// A driver parameter chosen from the value texts of its description:
// the text at the stored ordinal less the parameter's MinVal; a typed text
// the list lacks writes nothing.
class TPropEditDeviceDriverListParams : public TvqOrdinalProperty {
  VQ_PROPERTY_EDITOR(TPropEditDeviceDriverListParams, TvqOrdinalProperty);
  bool GetAttribute(int attribute) override;
  void GetValueText(std::string& text) override;
  void GetValues(const TvqGetValueProc& proc) override;
  void internalSetValue(const std::string& value) override;
};

}  // namespace vq
