#include "inspector/domainrows/printerassign.h"

#include "domain/halls/restaurants.h"
#include "domain/model/itemsof.h"
#include "domain/settings/parameters.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "inspector/base/propreg.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {

constexpr uint32_t kStateReadOnly = 1u;
constexpr uint32_t kStateMissing = 2u;

TDeviceTypes PrinterDeviceTypes() {
  TDeviceTypes types;
  for (TDeviceType t : {dtPrinter, dtCardVal, dtPager, dtCustomer}) types.Include(t);
  return types;
}

TPrinterPurpose* PurposeOf(TvqPropertyEditor& editor) {
  const TPropInfo* prop = editor.PropCount > 0 ? editor.GetPropInfo() : nullptr;
  return prop != nullptr ? RefItemOf<TPrinterPurpose>(kPrinterPurposesRefNo, prop->Index) : nullptr;
}

TVQ7Restaurant* RestaurantOfStation(TCashStation* station) {
  TCashGroup* group = station != nullptr ? station->GetCashGroup() : nullptr;
  return group != nullptr ? group->GetRestaurant() : nullptr;
}

// The restaurant the inspected object is or belongs to; 0 when none.
int32_t RestaurantIdentOf(TObject* object) {
  if (auto* restaurant = ObjectAs<TVQ7Restaurant>(object)) return restaurant->GetIdent();
  TVQ7Restaurant* restaurant = RestaurantOfStation(ObjectAs<TCashStation>(object));
  return restaurant != nullptr ? restaurant->GetIdent() : 0;
}

// Whether a cash station of the restaurant, in a usable cash group, assigns the purpose itself.
bool AnyStationAssigns(TVQ7Restaurant* restaurant, int32_t purpose) {
  for (TCashStation* station : RefItemsOf<TCashStation>(kStationsRefNo)) {
    TCashGroup* group = station->GetCashGroup();
    if (group == nullptr || !group->IsUsable() || group->FRestaurant.Value() != restaurant->GetIdent()) continue;
    if (station->GetPrinterAssigns()->GetPrinter(purpose) != 0) return true;
  }
  return false;
}

}  // namespace

int32_t TPrinterAssignmentEditor::GetRefName() { return kDevicesRefNo; }

int32_t TPrinterAssignmentEditor::GetValueAt(int index) {
  const int32_t purpose = GetPropInfoAt(index)->Index;
  TObject* object = GetComponent(index);
  if (auto* station = ObjectAs<TCashStation>(object)) return station->GetPrinterForPurpose(purpose);
  if (auto* restaurant = ObjectAs<TVQ7Restaurant>(object)) return restaurant->GetPrinterAssigns()->GetPrinter(purpose);
  return 0;
}

void TPrinterAssignmentEditor::SetRefValue(int32_t value) {
  for (int i = 0; i < PropCount; ++i) {
    const int32_t purpose = GetPropInfoAt(i)->Index;
    TObject* object = GetComponent(i);
    if (auto* station = ObjectAs<TCashStation>(object))
      station->GetPrinterAssigns()->SetPrinter(purpose, value);
    else if (auto* restaurant = ObjectAs<TVQ7Restaurant>(object))
      restaurant->GetPrinterAssigns()->SetPrinter(purpose, value);
  }
}

void TPrinterAssignmentEditor::GetEditorKey(std::string& key) {
  TRefProperty::GetEditorKey(key);
  TPrinterPurpose* purpose = PurposeOf(*this);
  key += "[" + std::to_string(purpose != nullptr ? purpose->FDeviceTypes.Bits() : 0u) + "]";
}

uint32_t TPrinterAssignmentEditor::StateBits() {
  const TPropInfo* prop = PropCount > 0 ? GetPropInfo() : nullptr;
  if (prop == nullptr || prop->Index == 0) return 0;  // the collection's own row
  const int32_t purpose = prop->Index;
  TObject* object = GetComponent(0);
  if (auto* restaurant = ObjectAs<TVQ7Restaurant>(object))
    return kStateMissing | (AnyStationAssigns(restaurant, purpose) ? 0u : kStateReadOnly);
  auto* station = ObjectAs<TCashStation>(object);
  if (station == nullptr) return 0;
  TVQ7Restaurant* restaurant = RestaurantOfStation(station);
  const bool restaurantAssigns = restaurant != nullptr && restaurant->GetPrinterAssigns()->GetPrinter(purpose) != 0;
  const bool stationAssigns = station->GetPrinterAssigns()->GetPrinter(purpose) != 0;
  TPrinterPurpose* item = PurposeOf(*this);
  const bool restOnly = item != nullptr && item->GetPurposeFlag(0);
  uint32_t bits = 0;
  if (!restaurantAssigns && !restOnly) bits |= kStateReadOnly;
  if (!(purpose != 7 && restaurantAssigns && stationAssigns)) bits |= kStateMissing;
  return bits;
}

bool TPrinterAssignmentEditor::HasAttribute(int attribute) {
  switch (attribute) {
    case paDialog:
    case paMultiSelect:
      return false;
    case paReadOnly:
      return TRefProperty::HasAttribute(attribute) || (StateBits() & kStateReadOnly) != 0;
    case paValueMissing:
      return TRefProperty::HasAttribute(attribute) || (StateBits() & kStateMissing) != 0;
    case paNoRequiredCheck:
      // The mark only shows that the row is not the object's own choice; a
      // restaurant carries it on every purpose, so refusing it would make
      // every restaurant and most stations unsaveable.
      return true;
    default:
      return TRefProperty::HasAttribute(attribute);
  }
}

bool TPrinterAssignmentEditor::SuitableItem(const TSuitableItemInfo& info) {
  auto* device = ObjectAs<TVQ7Device>(info.Item);
  if (device == nullptr || !TRefProperty::SuitableItem(info)) return false;
  TPrinterPurpose* purpose = PurposeOf(*this);
  TDeviceTypes types = purpose != nullptr ? purpose->FDeviceTypes : TDeviceTypes{};
  if (types.Bits() == 0) types = PrinterDeviceTypes();
  const uint32_t own = device->FDeviceType.Bits();
  const uint32_t printer = 1u << dtPrinter;
  if (types.Bits() == printer) {
    if (own != printer && own != (printer | (1u << dtInterface))) return false;
  } else if ((own & types.Bits()) == 0) {
    return false;
  }
  if (device->GetIsInterface() || GetParameterShortValue(kPrinterAnyRestaurantParam, 0) == 2) return true;
  auto* station = RefItemOf<TCashStation>(kStationsRefNo, device->GetStation().Value());
  TCashGroup* group = station != nullptr ? station->GetCashGroup() : nullptr;
  if (group == nullptr) return false;
  return group->FRestaurant.Value() == RestaurantIdentOf(info.Instance != nullptr ? info.Instance : GetComponent(0));
}

void RegisterPrinterAssignmentEditor() {
  RegisterPropertyEditor(TypeInfoOf<TPrinterAssignProp>(), nullptr, "", TPrinterAssignmentEditor::StaticEditorClass());
}

}  // namespace vq
