#include "designers/devices/driverrule.h"

#include "domain/stations/workmodules.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kLibraryParam = 0;
constexpr int32_t kFiscalDeviceParam = 2;

// The fiscal device parameters parameter 2 names, as far as loaded.
TFiscDevParams* FiscalDeviceOf(TDeviceDriver& driver) {
  return ObjectAs<TFiscDevParams>(
      static_cast<TObject*>(FindItemByRefNo(kFiscDevParamsRefNo, driver.GetParamInt(kFiscalDeviceParam), false)));
}

}  // namespace

void TPropRuleDeviceDriverFR::ApplyRules(TDeviceDriver* driver) {
  const int32_t kind = driver->GetDriverKind();
  if (kind == 0 || kind == 3) return;
  TFiscDevParams* fiscal = FiscalDeviceOf(*driver);
  if (fiscal == nullptr || fiscal->FUniLibrary.empty()) return;
  if (driver->GetParamText(kLibraryParam) != fiscal->FUniLibrary)
    driver->SetParamText(kLibraryParam, fiscal->FUniLibrary);
}

bool TPropRuleDeviceDriverFR::IsPropertyAllowed(TDeviceDriver* driver, const std::string& propName) {
  if (!SameText(driver->GetInfo(0), "UniFR.DLL")) return true;
  if (driver->Node == nullptr || !driver->Node->HasModule() || driver->Node->Descript == nullptr) return true;
  if (!SameText(propName, TDeviceDriver::GetParamPropName(driver->Node->Descript, kLibraryParam))) return true;
  TFiscDevParams* fiscal = FiscalDeviceOf(*driver);
  return fiscal == nullptr || fiscal->FUniLibrary.empty();
}

VQ_BEGIN_CLASS(TPropRuleDeviceDriverFR)
VQ_END_CLASS

}  // namespace vq
