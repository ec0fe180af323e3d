#include "inspector/links/extlinks.h"

#include <algorithm>

#include "core/system/errors.h"
#include "core/values/fixedfmt.h"
#include "domain/halls/halls.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/settings/filters.h"
#include "domain/staff/employees.h"
#include "domain/staff/privileges.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "inspector/base/objinspector.h"
#include "inspector/links/suitfilters.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

void TExtRefProperty::AdjustComboItems(TRefComboItems& items) {
  for (TRefComboEntry& entry : items.Entries) {
    int32_t value = 0;
    std::string text;
    if (entry.Item == nullptr && TryStrToInt(entry.Value, value) && SpecialText(value, text)) entry.Description = text;
  }
  for (const auto& appended : AppendedEntries()) {
    // Plain names: clang 14 cannot capture a structured binding in a lambda.
    const std::string valueText = std::to_string(appended.first);
    const std::string& description = appended.second;
    const bool present = std::any_of(items.Entries.begin(), items.Entries.end(), [&](const TRefComboEntry& e) {
      return e.Value == valueText || e.Description == description;
    });
    if (present) continue;
    TRefComboEntry entry;
    entry.Tag = 1;
    entry.Value = valueText;
    entry.Description = description;
    items.Entries.push_back(std::move(entry));
  }
}

void TExtRefProperty::GetValue(std::string& value) {
  std::string text;
  if (PropCount > 0 && SpecialText(GetValueAt(0), text)) {
    value = text;
    return;
  }
  TRefProperty::GetValue(value);
}

// --- serving positions

namespace {

// One watch for every inspector: a change of the serving positions has each
// inspector that shows a serving-position row rebuild its rows (message 1535).
void ServingPositionsChanged(void*, const TNotifyArgs& args) {
  // Ident 0 is the collection going away: nothing left to show.
  if (args.Ident == 0 || (args.ChangeType != nInserted && args.ChangeType != nUpdated && args.ChangeType != nDeleted))
    return;
  // A rebuild may end models' rows, never the list of models.
  const std::vector<TvqInspectorModel*> models = TvqInspectorModel::LiveModels();
  for (TvqInspectorModel* model : models) {
    const std::vector<TvqInspectorRow*>& rows = model->Rows();
    if (std::any_of(rows.begin(), rows.end(), [](TvqInspectorRow* row) {
          return dynamic_cast<tServingPositionPropEditor*>(row->Editor) != nullptr;
        }))
      model->PostRefresh(true);
  }
}

void WatchServingPositions() {
  TReferentCollection* positions = CollectionByRefNo(kServingPositionsRefNo);
  if (positions == nullptr) return;
  static int watch = 0;
  TRefNotifyProc proc;
  proc.Code = &ServingPositionsChanged;
  proc.Object = &watch;
  if (!positions->Notifications().Contains(kNotifySync, proc)) positions->Notifications().AddToList(kNotifySync, proc);
}

}  // namespace

int32_t tServingPositionPropEditor::GetRefName() { return kServingPositionsRefNo; }

void tServingPositionPropEditor::GetValue(std::string& value) {
  WatchServingPositions();
  TExtRefProperty::GetValue(value);
  if (!value.empty() || PropCount != 1) return;
  auto* table = ObjectAs<Tvq7Table>(GetComponent(0));
  TServingPosition* position = table != nullptr ? table->GetServingPosition() : nullptr;
  if (position != nullptr) value = Format(Translate("By hall: %s"), {position->GetCaption(false)});
}

namespace {

// Whether a position of that restaurant fits the object, by its exact class.
bool PositionFits(TObject* object, int32_t restaurant) {
  if (object == nullptr) return false;
  TClass cls = object->ClassType();
  if (cls == Tvq7Table::StaticClass()) return static_cast<Tvq7Table*>(object)->GetRestaurantIdent() == restaurant;
  if (cls == THallPlan::StaticClass()) return static_cast<THallPlan*>(object)->FRestaurant.Value() == restaurant;
  if (auto* employee = ObjectAs<TEmployee>(object); employee != nullptr && employee->ClassType() == cls)
    return employee->GetRoleForRestaurant(restaurant) != nullptr;
  return ObjectAs<TVQ7Device>(object) != nullptr;
}

}  // namespace

bool tServingPositionPropEditor::SuitableItem(const TSuitableItemInfo& info) {
  if (!TExtRefProperty::SuitableItem(info)) return false;
  auto* position = ObjectAs<TServingPosition>(info.Item);
  if (position == nullptr) return false;
  for (int i = 0; i < PropCount; ++i)
    if (!PositionFits(GetComponent(i), position->FRestaurant.Value())) return false;
  return true;
}

// --- access levels

int32_t TAccessPrivilegeEdit::GetRefName() { return kPrivilegesRefNo; }

bool TAccessPrivilegeEdit::SpecialText(int32_t value, std::string& text) {
  if (value != 0) return false;
  text = Translate("Any User");
  return true;
}

std::vector<std::pair<int32_t, std::string>> TAccessPrivilegeEdit::AppendedEntries() {
  return {{1, Translate("Dealer Only")}, {255, Translate("Inaccessible")}};
}

// --- discounts of a composition

int32_t TCompDiscountEdit::GetRefName() { return kDiscountsRefNo; }

std::string TCompDiscountEdit::GetAnyValueCaption() { return Translate("Any Discount"); }

bool TCompDiscountEdit::SuitableItem(const TSuitableItemInfo& info) {
  if (!TExtRefProperty::SuitableItem(info)) return false;
  auto* discount = ObjectAs<TDiscount>(info.Item);
  if (discount == nullptr || discount->FMode != dmDiscount || discount->GetDiscFlag(dfCombineWithAnyDisc)) return false;
  const int32_t ident = discount->GetIdent();
  if (GetValueAt(0) == ident) return true;  // the current value stays listed
  for (int i = 0; i < PropCount; ++i) {
    auto* composition = ObjectAs<TDiscountComposition>(GetComponent(i));
    if (composition == nullptr) continue;
    for (int32_t slot = 1; slot <= 4; ++slot)
      if (composition->GetSlot(slot).Value() == ident) return false;
  }
  return true;
}

bool TCompDiscountEdit::SpecialText(int32_t value, std::string& text) {
  if (value != -1) return false;
  text = GetAnyValueCaption();
  return true;
}

std::vector<std::pair<int32_t, std::string>> TCompDiscountEdit::AppendedEntries() {
  return {{-1, GetAnyValueCaption()}};
}

// --- rate classes

int32_t TRateClassProperty::GetRefName() { return kRateClassesRefNo; }

bool TRateClassProperty::SuitableItem(const TSuitableItemInfo& info) {
  if (!TExtRefProperty::SuitableItem(info)) return false;
  auto* currency = ObjectAs<TCurrency>(GetComponent(0));
  if (currency == nullptr) return true;
  bool national = false;
  for (auto* region : RefItemsOf<TVQ7RestaurantRegion>(kRestaurantRegionsRefNo))
    national =
        national || (region->GetStatus() == rsActive && region->FNationalCurrency.Value() == currency->GetIdent());
  if (!national) return true;
  auto* rateClass = ObjectAs<TRateClass>(info.Item);
  return rateClass != nullptr && rateClass->FRate.Value() == kRateOne;
}

std::string RateClassDescription(TReferentItem* item) {
  auto* rateClass = ObjectAs<TRateClass>(item);
  if (rateClass == nullptr) return item != nullptr ? LinkItemCaption(item, false) : std::string();
  return Format("%s (%s)",
                {LinkItemCaption(item, false), FixedToStr(rateClass->FRate.Value(), 4, false, TMoneyRoundRule(0))});
}

void TRateClassProperty::AdjustComboItems(TRefComboItems& items) {
  TExtRefProperty::AdjustComboItems(items);
  for (TRefComboEntry& entry : items.Entries)
    if (entry.Item != nullptr) entry.Description = RateClassDescription(entry.Item);
}

// --- the table of a filter

int32_t TFilterTableProperty::GetRefName() { return kTablesRefNo; }

bool TFilterTableProperty::SpecialText(int32_t value, std::string& text) {
  if (value != kQuickCheckTable) return false;
  text = Translate("Quick check");
  return true;
}

std::vector<std::pair<int32_t, std::string>> TFilterTableProperty::AppendedEntries() {
  return {{kQuickCheckTable, Translate("Quick check")}};
}

// --- a device's station

int32_t TDeviceStationProperty::GetRefName() { return kStationsRefNo; }

bool TDeviceStationProperty::HasAttribute(int attribute) {
  if (attribute == paMultiSelect) return false;
  if (attribute == paReadOnly) {
    auto* device = ObjectAs<TVQ7Device>(PropCount > 0 ? GetComponent(0) : nullptr);
    if (device != nullptr && !device->GetIsDrawer()) return true;
  }
  return TExtRefProperty::HasAttribute(attribute);
}

void TDeviceStationProperty::SetRefValue(int32_t value) {
  TReferentCollection* stations = CollectionByRefNo(kStationsRefNo);
  if (stations == nullptr) return;
  for (int i = 0; i < PropCount; ++i) {
    auto* device = ObjectAs<TVQ7Device>(GetComponent(i));
    if (device == nullptr) continue;
    if (auto* old = stations->Find<TClassifierItem>(device->FStation.Value())) old->RemoveChild(device, false);
    if (auto* station = stations->Find<TClassifierItem>(value); station && value) station->AddChild(device, 1);
  }
}

bool TDeviceStationProperty::SpecialText(int32_t value, std::string& text) {
  if (value != 0) return false;
  text = Translate("No station specified");
  return true;
}

// --- recommended menu items

tErrorDescr eDishAlreadyRecommended{
    .Code = 5116, .Raise = 1, .NoLastError = 1, .Format = "Dish already exists in recommended menu items."};

namespace {

TRecommendedMenuItems* RecommendedOf(TObject* object) {
  auto* item = ObjectAs<TVQ7MenuItem>(object);
  return item != nullptr ? item->GetRecommendedMenuItems() : nullptr;
}

TRecommendedMenuItem* EntryOf(TRecommendedMenuItems* list, int32_t dish) {
  return list != nullptr && dish != 0 ? ObjectAs<TRecommendedMenuItem>(list->FindItem(dish)) : nullptr;
}

}  // namespace

void TRecommendedMenuItemsProperty::GetValue(std::string& value) {
  TRecommendedMenuItems* list = PropCount > 0 ? RecommendedOf(GetComponent(0)) : nullptr;
  value = list == nullptr ? std::string("N/A") : Format(Translate("[%d items]"), {list->GetCount()});
}

bool TRecommendedMenuItemsProperty::GetAttribute(int attribute) {
  switch (attribute) {
    case paSubProperties:
    case paVolatileSubProps:
      return true;
    case paMultiSelect:
      return false;
    default:
      return TvqStringProperty::GetAttribute(attribute);
  }
}

void TRecommendedMenuItemsProperty::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  TRecommendedMenuItems* list = PropCount > 0 ? RecommendedOf(GetComponent(0)) : nullptr;
  if (list == nullptr) return;
  std::vector<TRecommendedMenuItem*> entries;
  for (int32_t i = 0; i < list->GetCount(); ++i)
    if (auto* entry = ObjectAs<TRecommendedMenuItem>(list->GetItem(i))) entries.push_back(entry);
  std::stable_sort(entries.begin(), entries.end(), [](TRecommendedMenuItem* a, TRecommendedMenuItem* b) {
    return a->FPropIndex != b->FPropIndex ? a->FPropIndex < b->FPropIndex : a->GetIdent() < b->GetIdent();
  });
  auto row = [&](int32_t dish, int32_t order) {
    auto* sub = new TRecommendedMenuItemProperty(owner, PropCount, this);
    for (int i = 0; i < PropCount; ++i) sub->SetPropEntry(i, GetComponent(i), GetPropInfoAt(i));
    sub->DishIdent = dish;
    sub->Order = order;
    proc(sub);
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    entries[i]->FPropIndex = int32_t(i);
    row(entries[i]->GetIdent(), int32_t(i));
  }
  row(0, int32_t(entries.size()));
}

void TRecommendedMenuItemProperty::GetName(std::string& name) { name = Translate("Recommended Menu Item"); }

void TRecommendedMenuItemProperty::GetValue(std::string& value) {
  if (DishIdent == 0) {
    value = Translate("<Click '...' or use a drop down list to add an item>");
    return;
  }
  TRefProperty::GetValue(value);
}

TClass TRecommendedMenuItemProperty::GetItemClass() { return TVQ7MenuItem::StaticClass(); }

int32_t TRecommendedMenuItemProperty::GetRefName() { return kMenuItemsRefNo; }

const void* TRecommendedMenuItemProperty::GetEditFormClass() {
  const void* usual = RefEditFormForClassHook(TVQ7MenuItemUsual::StaticClass());
  if (usual != RefEditFormForClassHook(TVQ7MenuItemCombo::StaticClass()))
    throw Exception(
        "There is no single form to choose usual and combo menuItem at the same time: source code review required");
  return usual;
}

bool TRecommendedMenuItemProperty::SuitableItem(const TSuitableItemInfo& info) {
  if (!TRefProperty::SuitableItem(info)) return false;
  // A dish's kind is its sale object type, so the real class decides.
  TClass cls = info.Item->GetRealClass();
  return cls->InheritsFrom(TVQ7MenuItemUsual::StaticClass()) || cls->InheritsFrom(TVQ7MenuItemCombo::StaticClass());
}

bool TRecommendedMenuItemProperty::HasAttribute(int attribute) {
  if (attribute == paNotMovable || attribute == paValueDrag) return true;
  return TRefProperty::HasAttribute(attribute);
}

void TRecommendedMenuItemProperty::ButtonClick(TEditInfo& info) {
  if (info.ButtonIndex == kDeleteButton) {
    SetRefValue(0);
    return;
  }
  TRefProperty::ButtonClick(info);
}

void TRecommendedMenuItemProperty::SetRefValue(int32_t value) {
  TRecommendedMenuItems* list = PropCount > 0 ? RecommendedOf(GetComponent(0)) : nullptr;
  if (list == nullptr) return;
  TRecommendedMenuItem* own = EntryOf(list, DishIdent);
  if (value == 0) {
    if (own != nullptr) list->DeleteAndFree(own);
    return;
  }
  TRecommendedMenuItem* existing = EntryOf(list, value);
  if (own != nullptr && existing != nullptr) {
    std::swap(own->FPropIndex, existing->FPropIndex);
    return;
  }
  if (existing != nullptr) ProcessErrorDescrNoArgs(eDishAlreadyRecommended);
  auto* added = ObjectAs<TRecommendedMenuItem>(list->CreateItem(value));
  if (added != nullptr) added->FPropIndex = Order;
  if (own != nullptr) list->DeleteAndFree(own);
}

}  // namespace vq
