#include "domain/menu/itemprops.h"

#include "domain/halls/selectors.h"
#include "domain/menu/accessors.h"
#include "domain/menu/classifications.h"
#include "domain/model/helpers_p.h"
#include "domain/model/itemedit.h"
#include "domain/model/itemsof.h"
#include "domain/model/tradeobjkinds.h"
#include "domain/staff/access.h"
#include "domain/stations/devices.h"
#include "domain/stations/dosing.h"
#include "domain/sync/collnotify.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {

// The name suffixes of the price rows of the switched species.
constexpr const char* kLoLimitSuffix = "(LoLimit)";
constexpr const char* kBonusSuffix = "(Bonus)";
constexpr const char* kConsumationSuffix = "(Consummation)";

TPriceType* PriceTypeOf(const TPropInfo* prop) {
  return ObjectAs<TPriceType>(FindItemByRefNo(kPriceTypesRefNo, prop->Index, false));
}

template <TPriceSpecies Species>
int64_t GetPrice(const TObject* object, const TPropInfo* prop) {
  TReferentItem* item = ItemOf(object);
  return item ? GetObjectPrice(item, PriceTypeOf(prop), Species, kNoPrice) : kNoPrice;
}

template <TPriceSpecies Species>
void SetPrice(TObject* object, const TPropInfo* prop, int64_t value) {
  if (TReferentItem* item = ItemOf(object)) SetObjectPrice(item, PriceTypeOf(prop), Species, value);
}

// A modifier's own species follows its real class.
int64_t GetModifierPrice(const TObject* object, const TPropInfo* prop) {
  TReferentItem* item = ItemOf(object);
  if (item == nullptr) return kNoPrice;
  const TPriceSpecies species = IsObjectOfSpecies(item, psModifierCombo) ? psModifierCombo : psModifier;
  return GetObjectPrice(item, PriceTypeOf(prop), species, kNoPrice);
}

void SetModifierPrice(TObject* object, const TPropInfo* prop, int64_t value) {
  TReferentItem* item = ItemOf(object);
  if (item == nullptr) return;
  const TPriceSpecies species = IsObjectOfSpecies(item, psModifierCombo) ? psModifierCombo : psModifier;
  SetObjectPrice(item, PriceTypeOf(prop), species, value);
}

bool IsPriceTypeCandidate(TReferentItem* candidate) { return IsItemAccessible(candidate); }

template <TPriceSpecies Species>
bool IsSwitchedPriceTypeCandidate(TClass, TReferentItem* candidate) {
  auto* type = ObjectAs<TPriceType>(candidate);
  if (!IsItemAccessible(candidate) || !PriceSpeciesOffered(Species)) return false;
  return Species == psLoLimit || (type && !type->GetFlagBit(ptNotPrice));
}

template <class T>
TRefPropType Entry(uint16_t refNo, uint16_t valuesRefNo, TOrdGetter getter, TOrdSetter setter,
                   bool (*filter)(TClass, TReferentItem*), std::string suffix = {}) {
  TRefPropType type;
  type.RefNo = refNo;
  type.TypeInfo = TypeInfoOf<T>();
  type.Getter = reinterpret_cast<TPropThunk>(getter);
  type.Setter = reinterpret_cast<TPropThunk>(setter);
  type.ItemFilter = filter;
  type.ValuesRefNo = valuesRefNo;
  type.NameSuffix = std::move(suffix);
  return type;
}

}  // namespace

bool PriceSpeciesOffered(TPriceSpecies species) {
  TVQ7CollChangesNotificator* notificator = CollChangesNotificator();
  if (notificator == nullptr) return true;
  switch (species) {
    case psLoLimit:
      return notificator->PriceRuleSwitch(1);
    case psBonus:
      return notificator->PriceRuleSwitch(2);
    case psConsumation:
      return notificator->PriceRuleSwitch(3);
    default:
      return true;
  }
}

void SetTradeGroupAffiliation(TReferentItem* item, int32_t groupIdent, TAffiliationType value) {
  SetItemTradeGroupFlag(item, groupIdent, value);
}

int32_t GetCategoryAffiliation(TReferentItem* menuItem, int32_t classification) {
  auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo));
  if (menuItem == nullptr || links == nullptr ||
      FindItemByRefNo(kClassificatorGroupsRefNo, classification, false) == nullptr)
    return 0;
  for (TDishGroupItem* link : links->LinksOf(menuItem->GetIdent())) {
    const int32_t parent = link->FParent.Value();
    if ((parent & ~0xFF) == classification && (parent & 0xFF) != 0) return parent;
  }
  return 0;
}

void SetCategoryAffiliation(TReferentItem* menuItem, int32_t classification, int32_t category) {
  if (menuItem == nullptr || (category != 0 && (category & ~0xFF) != classification)) return;
  const int32_t current = GetCategoryAffiliation(menuItem, classification);
  if (current == category) return;
  if (category == 0) {
    if (auto* from = ObjectAs<TClassifierItem>(FindItemByRefNo(kClassificatorGroupsRefNo, current, false)))
      from->RemoveChild(menuItem, false);
    return;
  }
  // Placing the item into a category takes it out of the others of the
  // classification: a move, which required grouping allows.
  if (auto* to = ObjectAs<TClassifierItem>(FindItemByRefNo(kClassificatorGroupsRefNo, category, false)))
    to->AddChild(menuItem, 1);
}

int32_t GetDosingAssign(TReferentItem* menuItem, int32_t device) {
  TDosingDevice* doser = menuItem ? FindDoserOfMenuItem(device, menuItem->GetIdent()) : nullptr;
  return doser ? doser->GetIdent() : 0;
}

void SetDosingAssign(TReferentItem* menuItem, int32_t device, int32_t doser) {
  if (menuItem == nullptr) return;
  TDosingDevice* current = FindDoserOfMenuItem(device, menuItem->GetIdent());
  if (current && current->GetIdent() == doser) return;
  if (current) current->RemoveMenuItem(menuItem->GetIdent());
  if (auto* next = ObjectAs<TDosingDevice>(FindItemByRefNo(kDosingDevicesRefNo, doser, false)))
    next->AddMenuItem(menuItem->GetIdent());
}

int32_t CountGroupPagesOf(TReferentItem* item, int32_t groupIdent) {
  TReferentCollection* own = item ? item->GetCollection() : nullptr;
  if (own == nullptr) return 0;
  const int32_t refNo = own->GetRefNo();
  int32_t count = 0;
  ForEachItem<TSelector>(kSelectorsRefNo, [&](TSelector* page) {
    if (page->FSelectorGroup.Value() == groupIdent && page->FParameter == item->GetIdent() &&
        GetOperationParamRefNum(page->FGoToOperation) == refNo && !IsItemDeleted(page))
      ++count;
  });
  return count;
}

bool IsItemPagesSelectorGroup(TReferentItem* candidate) {
  // Groups of this type hold one set of pages per item of an operation.
  constexpr int32_t kItemPagesSelectorType = 3;
  auto* group = ObjectAs<TSelectorGroup>(candidate);
  return group != nullptr && IsItemAccessible(candidate) && group->GetSelectorType() == kItemPagesSelectorType &&
         group->FOvalisPreset == pmNone;
}

TRefPropType SelectorGroupPagesEntry() {
  return Entry<TGroupSelectorProp>(
      kSelectorGroupsRefNo, kSelectorsRefNo,
      [](const TObject* o, const TPropInfo* p) -> int64_t { return CountGroupPagesOf(ItemOf(o), p->Index); },
      [](TObject*, const TPropInfo*, int64_t) {},  // the count follows the pages; nothing to write
      [](TClass, TReferentItem* c) { return IsItemPagesSelectorGroup(c); });
}

void AppendMenuItemRefProps(TRefPropTypes& types) {
  types.push_back(Entry<TDosingDeviceAssign>(
      kDevicesRefNo, kDosingDevicesRefNo,
      [](const TObject* o, const TPropInfo* p) -> int64_t { return GetDosingAssign(ItemOf(o), p->Index); },
      [](TObject* o, const TPropInfo* p, int64_t v) { SetDosingAssign(ItemOf(o), p->Index, int32_t(v)); },
      [](TClass, TReferentItem* c) {
        auto* device = ObjectAs<TVQ7Device>(c);
        return device && device->GetIsDoser();
      }));
  types.push_back(TradeGroupMembershipEntry());
  types.push_back(Entry<TCategoryAffiliation>(
      kClassificatorGroupsRefNo, 0,
      [](const TObject* o, const TPropInfo* p) -> int64_t { return GetCategoryAffiliation(ItemOf(o), p->Index); },
      [](TObject* o, const TPropInfo* p, int64_t v) { SetCategoryAffiliation(ItemOf(o), p->Index, int32_t(v)); },
      [](TClass, TReferentItem* c) {
        auto* group = ObjectAs<TClassificatorGroup>(c);
        return group && group->IsClassification() && IsItemAccessible(c);
      }));
  types.push_back(Entry<TPriceValue>(kPriceTypesRefNo, kPricesRefNo, &GetPrice<psLoLimit>, &SetPrice<psLoLimit>,
                                     &IsSwitchedPriceTypeCandidate<psLoLimit>, kLoLimitSuffix));
  types.push_back(Entry<TPriceValue>(kPriceTypesRefNo, kPricesRefNo, &GetPrice<psBonus>, &SetPrice<psBonus>,
                                     &IsSwitchedPriceTypeCandidate<psBonus>, kBonusSuffix));
  types.push_back(Entry<TPriceValue>(kPriceTypesRefNo, kPricesRefNo, &GetPrice<psConsumation>, &SetPrice<psConsumation>,
                                     &IsSwitchedPriceTypeCandidate<psConsumation>, kConsumationSuffix));
  types.push_back(Entry<TPriceValueMain>(kPriceTypesRefNo, kPricesRefNo, &GetPrice<psDish>, &SetPrice<psDish>,
                                         [](TClass, TReferentItem* c) { return IsPriceTypeCandidate(c); }));
}

std::string PricePropertyName(TPriceSpecies species, std::int32_t priceType) {
  TReferentCollection* types = CollectionByRefNo(kPriceTypesRefNo);
  std::string name =
      (types != nullptr ? types->GetNameText() : std::string("PRICETYPES")) + "^" + std::to_string(priceType);
  switch (species) {
    case psLoLimit:
      return name + kLoLimitSuffix;
    case psBonus:
      return name + kBonusSuffix;
    case psConsumation:
      return name + kConsumationSuffix;
    default:
      return name;
  }
}

void AppendModifierRefProps(TRefPropTypes& types) {
  types.push_back(Entry<TPriceValueMain>(kPriceTypesRefNo, kPricesRefNo, &GetModifierPrice, &SetModifierPrice,
                                         [](TClass, TReferentItem* c) { return IsPriceTypeCandidate(c); }));
  types.push_back(TradeGroupMembershipEntry());
}

}  // namespace vq
