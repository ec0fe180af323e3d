#include "inspector/domainrows/schedules.h"

#include <mutex>

#include "core/text/localize.h"
#include "domain/halls/restaurants.h"
#include "domain/halls/visualitems.h"
#include "domain/model/basetypes.h"
#include "domain/periphery/checklists.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/availability.h"
#include "domain/settings/periods.h"
#include "domain/staff/access.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

TAvailabilityScheduleCollCommon* Schedule(int32_t refNo) {
  return ObjectAs<TAvailabilityScheduleCollCommon>(static_cast<TObject*>(CollectionByRefNo(refNo)));
}

bool Editable(TAvailabilityScheduleCollCommon* schedule) {
  return schedule != nullptr && !schedule->HasExternalSource();
}

int32_t RefNoOf(TReferentItem* item) { return item->GetCollection() ? item->GetCollection()->GetRefID() : 0; }

std::vector<TReferentItem*> AccessibleRestaurants() {
  std::vector<TReferentItem*> restaurants;
  TReferentCollection* c = CollectionByRefNo(kRestaurantsRefNo);
  for (int32_t i = 0; c != nullptr && i < c->GetCount(); ++i) {
    auto* r = ObjectAs<TVQ7Restaurant>(static_cast<TObject*>(c->GetItem(i)));
    if (r != nullptr && r->GetIdent() != 0 && IsItemAccessible(r)) restaurants.push_back(r);
  }
  return restaurants;
}

std::vector<TReferentItem*> Regions() {
  std::vector<TReferentItem*> regions;
  TReferentCollection* c = CollectionByRefNo(kRestaurantRegionsRefNo);
  for (int32_t i = 0; c != nullptr && i < c->GetCount(); ++i) {
    auto* region = ObjectAs<TVQ7RestaurantRegion>(static_cast<TObject*>(c->GetItem(i)));
    if (region != nullptr && region->GetIdent() != 0 && IsItemAccessible(region)) regions.push_back(region);
  }
  return regions;
}

// "Always" for the empty entry (with its code when codes are shown), the
// group entry last.
void AdjustPeriodItems(TRefComboItems& items, bool showCodes) {
  for (TRefComboEntry& entry : items.Entries)
    if (entry.Value.empty() || entry.Value == "0") {
      entry.Description = showCodes ? "0 " + Translate("Always") : Translate("Always");
      break;
    }
  TRefComboEntry group;
  group.Value = std::to_string(kNoGroupPeriod);
  group.Description = Translate("<Select a period for group>");
  items.Entries.push_back(std::move(group));
}

}  // namespace

void SetSchedulePeriod(TReferentItem* item, int32_t restaurant, int32_t period) {
  TAvailabilityScheduleCollCommon* global = Schedule(kAvailabilityGlobalRefNo);
  const int32_t refNo = RefNoOf(item), ident = item->GetIdent();
  if (Editable(global)) {
    global->SetPeriod(kSalePointRestaurants, restaurant, ident, refNo, period);
    return;
  }
  TAvailabilityScheduleCollCommon* local = Schedule(kAvailabilityLocalRefNo);
  if (!Editable(local)) throw Exception(Translate("Unable to edit schedule period: both schedule list data read only"));
  if (global != nullptr && global->FindEntry(kSalePointRestaurants, restaurant, ident, refNo) != nullptr)
    throw Exception(Translate("Unable to edit locals schedule period: global values exists"));
  local->SetPeriod(kSalePointRestaurants, restaurant, ident, refNo, period);
}

std::vector<TReferentItem*> GroupRestaurants(TReferentItem* group) {
  std::vector<TReferentItem*> result;
  for (TReferentItem* item : AccessibleRestaurants()) {
    auto* r = static_cast<TVQ7Restaurant*>(static_cast<TObject*>(item));
    bool member = group == nullptr;
    if (ObjectAs<TVQ7RestaurantRegion>(static_cast<TObject*>(group)))
      member = r->FRegion.Value() == group->GetIdent();
    else if (ObjectAs<TVQ7RestaurantConcept>(static_cast<TObject*>(group)))
      member = r->FConcept.Value() == group->GetIdent();
    else if (ObjectAs<TRestaurantFranchise>(static_cast<TObject*>(group)))
      member = r->FFranchise.Value() == group->GetIdent();
    if (member) result.push_back(item);
  }
  return result;
}

// ---- one restaurant

TPropEditAvailabilitySchedule4OnePoint::TPropEditAvailabilitySchedule4OnePoint(TObject* owner, int count,
                                                                               TvqPropertyEditor* parent)
    : TRefProperty(owner, count, parent) {}

TPropEditAvailabilitySchedule4OnePoint::TPropEditAvailabilitySchedule4OnePoint(TvqPropertyEditor* parent,
                                                                               TReferentItem* restaurant)
    : TRefProperty(parent->GetOwner(), parent->PropCount, parent), Restaurant(restaurant) {
  for (int i = 0; i < parent->PropCount; ++i) SetPropEntry(i, parent->GetComponent(i), parent->GetPropInfoAt(i));
}

void TPropEditAvailabilitySchedule4OnePoint::GetName(std::string& name) {
  name = Restaurant ? Restaurant->GetCaption(false) : std::string();
}

bool TPropEditAvailabilitySchedule4OnePoint::GetAttribute(int attribute) {
  // The value lives outside the inspected items: no lock, no record.
  if (attribute == paNotRecorded) return PropCount != 0;
  TAvailabilityScheduleCollCommon* global = Schedule(kAvailabilityGlobalRefNo);
  if ((attribute == paReadOnly || attribute == paDialog) && !Editable(global) && PropCount != 0) {
    auto* item = dynamic_cast<TReferentItem*>(GetComponent(0));
    const bool readOnly =
        !Editable(Schedule(kAvailabilityLocalRefNo)) ||
        (global != nullptr && item != nullptr && Restaurant != nullptr &&
         global->FindEntry(kSalePointRestaurants, Restaurant->GetIdent(), item->GetIdent(), RefNoOf(item)) != nullptr);
    return attribute == paReadOnly ? readOnly : !readOnly;
  }
  return TRefProperty::GetAttribute(attribute);
}

TClass TPropEditAvailabilitySchedule4OnePoint::GetItemClass() { return TPeriod::StaticClass(); }

int32_t TPropEditAvailabilitySchedule4OnePoint::GetValueAt(int index) {
  auto* item = dynamic_cast<TReferentItem*>(GetComponent(index));
  if (item == nullptr || Restaurant == nullptr) return 0;
  return FindAvailPeriod(Restaurant->GetIdent(), RefNoOf(item), item->GetIdent());
}

void TPropEditAvailabilitySchedule4OnePoint::SetRefValue(int32_t value) {
  if (value == kNoGroupPeriod || Restaurant == nullptr) return;
  for (int i = 0; i < PropCount; ++i)
    if (auto* item = dynamic_cast<TReferentItem*>(GetComponent(i)))
      SetSchedulePeriod(item, Restaurant->GetIdent(), value);
}

void TPropEditAvailabilitySchedule4OnePoint::AdjustComboItems(TRefComboItems& items) {
  AdjustPeriodItems(items, ShowCodes);
}

// ---- groups

TPropEditAvailabilityScheduleSomeGroup::TPropEditAvailabilityScheduleSomeGroup(TObject* owner, int count,
                                                                               TvqPropertyEditor* parent)
    : TRefProperty(owner, count, parent) {}

TPropEditAvailabilityScheduleSomeGroup::TPropEditAvailabilityScheduleSomeGroup(TvqPropertyEditor* parent,
                                                                               TReferentItem* group)
    : TRefProperty(parent->GetOwner(), parent->PropCount, parent), Group(group) {
  for (int i = 0; i < parent->PropCount; ++i) SetPropEntry(i, parent->GetComponent(i), parent->GetPropInfoAt(i));
}

void TPropEditAvailabilityScheduleSomeGroup::GetName(std::string& name) {
  if (Group)
    name = Group->GetCaption(false);
  else
    TvqPropertyEditor::GetName(name);
}

bool TPropEditAvailabilityScheduleSomeGroup::HasAttribute(int attribute) {
  return attribute == paSubProperties || attribute == paNotRecorded || TRefProperty::HasAttribute(attribute);
}

TClass TPropEditAvailabilityScheduleSomeGroup::GetItemClass() { return TPeriod::StaticClass(); }

void TPropEditAvailabilityScheduleSomeGroup::SetRefValue(int32_t value) { SetGroupPeriod(value); }

void TPropEditAvailabilityScheduleSomeGroup::AdjustComboItems(TRefComboItems& items) {
  AdjustPeriodItems(items, ShowCodes);
}

void TPropEditAvailabilityScheduleSomeGroup::GetProperties(TObject*, const TvqGetPropEditProc& proc) {
  for (TReferentItem* r : GroupRestaurants(Group)) proc(new TPropEditAvailabilitySchedule4OnePoint(this, r));
}

void TPropEditAvailabilityScheduleSomeGroup::SetGroupPeriod(int32_t value) {
  if (value == kNoGroupPeriod) return;
  const std::vector<TReferentItem*> restaurants = GroupRestaurants(Group);
  const std::string groupText =
      Group ? Format("%s '%s'", {Group->GetClassCaption(), Group->GetCaption(false)}) : Translate("All");
  const std::string periodText = value == 0 ? Translate("Always") : GetItemDisplayNameByRefNo(kPeriodsRefNo, value);
  const std::string question = Format(Translate("%S [sale points: %D]: change period for %D item(-s) to '%S'?"),
                                      {groupText, int32_t(restaurants.size()), int32_t(PropCount), periodText});
  if (!Dialogs().AskYesNo(question)) RaisePropertyUnchanged();
  for (int i = 0; i < PropCount; ++i)
    if (auto* item = dynamic_cast<TReferentItem*>(GetComponent(i)))
      for (TReferentItem* r : restaurants) SetSchedulePeriod(item, r->GetIdent(), value);
}

void TPropEditAvailabilityScheduleAllPoints::GetProperties(TObject*, const TvqGetPropEditProc& proc) {
  std::vector<TReferentItem*> inRegions;
  for (TReferentItem* region : Regions()) {
    const std::vector<TReferentItem*> members = GroupRestaurants(region);
    if (members.empty()) continue;
    inRegions.insert(inRegions.end(), members.begin(), members.end());
    proc(new TPropEditAvailabilityScheduleSomeGroup(this, region));
  }
  for (TReferentItem* r : AccessibleRestaurants())
    if (std::find(inRegions.begin(), inRegions.end(), r) == inRegions.end())
      proc(new TPropEditAvailabilitySchedule4OnePoint(this, r));
}

// ---- the restaurants as custom properties

namespace {

struct TRestaurantList {
  std::mutex Lock;
  bool Built = false;
  uint32_t Version = 0;
  std::vector<int32_t> Idents;
  std::string Aliases;
};

TRestaurantList& Restaurants() {
  static TRestaurantList list;
  return list;
}

void RebuildRestaurantList() {
  TRestaurantList& list = Restaurants();
  TReferentCollection* c = CollectionByRefNo(kRestaurantsRefNo);
  const uint32_t version = c ? c->GetVersion() : 0;
  std::lock_guard lock(list.Lock);
  if (list.Built && list.Version == version) return;
  list.Aliases = "[Schedule=Schedule (accessibility list)]//\n";
  list.Idents.clear();
  const std::string prefix = GetCollectionLinkPrefix(kRestaurantsRefNo);
  for (TReferentItem* r : AccessibleRestaurants()) {
    list.Idents.push_back(r->GetIdent());
    list.Aliases +=
        Format("%s=%s//%s", {prefix + std::to_string(r->GetIdent()), r->GetCaption(false), std::string()}) + "\n";
  }
  list.Version = version;
  list.Built = true;
}

void GetRestaurantPeriod(const TObject* object, const TPropInfo* prop, std::string& value) {
  auto* item = dynamic_cast<TReferentItem*>(const_cast<TObject*>(object));
  TAvailabilityScheduleCollCommon* global = Schedule(kAvailabilityGlobalRefNo);
  TAvailabilityScheduleItemCommon* entry =
      item && global ? global->FindEntry(kSalePointRestaurants, prop->Index, item->GetIdent(), RefNoOf(item)) : nullptr;
  value = std::to_string(entry ? entry->FAvailPeriod.Value() : 0);
}

int64_t GetRestaurantPeriodOrd(const TObject* object, const TPropInfo* prop) {
  std::string text;
  GetRestaurantPeriod(object, prop, text);
  return StrToInt64(text);
}

void SetRestaurantPeriodOrd(TObject* object, const TPropInfo* prop, int64_t value) {
  auto* item = dynamic_cast<TReferentItem*>(object);
  if (TAvailabilityScheduleCollCommon* global = Schedule(kAvailabilityGlobalRefNo); item && global)
    global->SetPeriod(kSalePointRestaurants, prop->Index, item->GetIdent(), RefNoOf(item), int32_t(value));
}

}  // namespace

std::string TPropEnumAvailabilitySchedule::AliasesText() {
  RebuildRestaurantList();
  std::lock_guard lock(Restaurants().Lock);
  return Restaurants().Aliases;
}

void TPropEnumAvailabilitySchedule::Enumerate(TClass, TObject*, TStrings* captions, TPropList& list) {
  RebuildRestaurantList();
  TRestaurantList& restaurants = Restaurants();
  std::vector<int32_t> idents;
  {
    std::lock_guard lock(restaurants.Lock);
    idents = restaurants.Idents;
    if (captions) captions->SetText(captions->Text() + restaurants.Aliases);
  }
  const std::string prefix = GetCollectionLinkPrefix(kRestaurantsRefNo);
  for (int32_t ident : idents)
    AddIndexedProp(list, VQ_TYPEINFO(TLinkToSchedulePeriod), nullptr,
                   reinterpret_cast<TPropThunk>(&SetRestaurantPeriodOrd),
                   reinterpret_cast<TPropThunk>(&GetRestaurantPeriodOrd), ident, prefix + std::to_string(ident));
}

void RegisterAvailabilityScheduleEditors() {
  static std::once_flag once;
  std::call_once(once, [] {
    // On the sales items, so that the link types' general registrations
    // made later at start-up do not take these rows over.
    const TClass items = TVisualSalesClassifierItem::StaticClass();
    RegisterPropertyEditor(VQ_TYPEINFO(TAvailabilitySchedule), items, "",
                           TPropEditAvailabilityScheduleAllPoints::StaticEditorClass());
    RegisterPropertyEditor(VQ_TYPEINFO(TLinkToSchedulePeriod), items, "", nullptr);
    RegisterEnumerator<TPropEnumAvailabilitySchedule>(TVisualSalesClassifierItem::StaticClass());
  });
}

}  // namespace vq
