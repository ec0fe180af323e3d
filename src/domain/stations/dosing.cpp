#include "domain/stations/dosing.h"

#include <cstdlib>
#include <limits>

#include "domain/model/basetypes.h"
#include "domain/model/itemedit.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"
#include "rtl/sysutils.h"

namespace vq {

VQ_BEGIN_CLASS(TDosingDeviceAssignItem)
VQ_END_CLASS

TDosingDeviceAssigns::TDosingDeviceAssigns() : TFieldedSortCollection(TDosingDeviceAssignItem::StaticClass(), 8, 8) {
  Duplicates = dupIgnore;
}

std::string TDosingDeviceAssigns::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "MENUITEM", "DOSINGID");
}

VQ_BEGIN_CLASS(TDosingDeviceAssigns)
VQ_END_CLASS

TDosingDevice::TDosingDevice() : TDosingDevice(0) {}

TDosingDevice::TDosingDevice(int32_t ident)
    : TNamedClassifierItem(ident), FAssigns(std::make_unique<TDosingDeviceAssigns>()) {}

TDosingDevice::~TDosingDevice() = default;

void TDosingDevice::SetIntfItem(TLinkToDevice value) { SetParentPropValue(this, "IntfItem", FIntfItem, value.Value()); }

int16_t TDosingDevice::GetDoserCode() const {
  const int64_t code = std::llabs(int64_t(FCode));
  if (code > std::numeric_limits<int16_t>::max()) throw ERangeError("Range check error");
  return int16_t(code);
}

void TDosingDevice::AddMenuItem(int32_t menuItem) {
  if (Pours(menuItem)) return;
  EditAndPost(this, [&] { FAssigns->CreateItem(menuItem); });
}

void TDosingDevice::RemoveMenuItem(int32_t menuItem) {
  if (!Pours(menuItem)) return;
  EditAndPost(this, [&] { FAssigns->DeleteByIdent(menuItem); });
}

VQ_BEGIN_CLASS(TDosingDevice)
VQ_PROP(IntfItem, &Self::GetIntfItem, &Self::SetIntfItem);
VQ_PROP(Code, &Self::GetDoserCode, &Self::SetDoserCode);
VQ_PROP(DosingDeviceAssigns, &Self::GetDosingDeviceAssigns, &Self::SetDosingDeviceAssigns);
VQ_END_CLASS

TDosingDevices::TDosingDevices() : TReferentCollection(TDosingDevice::StaticClass(), 16, 16) {}

std::string TDosingDevices::GetFieldName(std::string_view propName) const {
  if (propName == "DosingDeviceAssigns") return "DosingDeviceAssigns";
  return inherited::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TDosingDevices)
VQ_END_CLASS

TDosingDevice* FindDoserOfMenuItem(int32_t device, int32_t menuItem) {
  TReferentCollection* dosers = CollectionByRefNo(kDosingDevicesRefNo);
  for (int32_t i = 0; dosers && i < dosers->GetCount(); ++i) {
    auto* d = ObjectAs<TDosingDevice>(static_cast<TObject*>(dosers->GetItem(i)));
    if (d && d->FIntfItem == device && d->Pours(menuItem)) return d;
  }
  return nullptr;
}

}  // namespace vq
