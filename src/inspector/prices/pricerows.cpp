#include "inspector/prices/pricerows.h"

#include <cstdlib>

#include "core/text/dictcharsets.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/pricevalues.h"
#include "domain/model/itemedit.h"
#include "domain/olap/olapitems.h"
#include "inspector/base/propedit.h"
#include "inspector/base/propreg.h"
#include "inspector/prices/pricecolumns.h"
#include "inspector/prices/tradeaffil.h"
#include "kernel/programcontext.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

tErrorDescr ePriceRecalcInProgress{
    .Code = 4137, .Raise = 1, .NoLastError = 1, .Format = "Recalculation of prices in progress. Please try later"};
tErrorDescr ePriceBelowLoLimit{.Code = 4115,
                               .Raise = 1,
                               .NoLastError = 1,
                               .Format = "Price low limit for item '%s' must not exceed it's price value"};
tErrorDescr eLoLimitPercentRange{.Code = 4122,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format = "Price low limit for item '%s' must be between 0%% and 100%%"};

namespace {

bool DescendsFrom(const TReferentItem* item, const char* className) {
  if (item == nullptr) return false;
  TClass cls = FindClass(className);
  return cls != nullptr && item->GetRealClass()->InheritsFrom(cls);
}

bool EditableCollection(int32_t refNo) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  return c != nullptr && !c->HasExternalSource();
}

}  // namespace

const std::vector<TPriceSpeciesRow>& PriceSpeciesRows() {
  // frNone 0, frPrice 1, frConsumation 2, frBonus 3, frLoLimit 6.
  static const std::vector<TPriceSpeciesRow> rows{
      {psNone, nullptr, 0, ptNotPrice, false},
      {psDish, "TVQ7MenuItem", 1, ptNotPrice, false},
      {psConsumation, "TVQ7MenuItem", 2, ptConsumPercent, true},
      {psBonus, "TVQ7MenuItem", 3, ptBonusPercent, true},
      {psModifier, "TModifierUsual", 1, ptModiPercent, true},
      {psModifierCombo, "TModifierCombo", 1, ptComboPercent, true},
      {psLoLimit, "TVQ7MenuItemUsual", 6, ptDishLimitPercent, true},
  };
  return rows;
}

TPriceSpecies EffectivePriceSpecies(const TReferentItem* item, TPriceSpecies species) {
  if (species != psNone) return species;
  for (const TPriceSpeciesRow& row : PriceSpeciesRows())
    if (row.ItemClass && DescendsFrom(item, row.ItemClass)) return row.Species;
  return psNone;
}

std::string PriceModifierSuffix(TPriceModifiers modifiers) {
  static const char* const names[] = {"%", "CLR", "DM"};
  std::string suffix;
  for (int bit = 0; bit < 3; ++bit)
    if (modifiers.Contains(TPriceModifier(bit))) suffix += " " + TranslateByDataLanguageDictionary(names[bit], false);
  return suffix;
}

std::string PriceRowText(int64_t value, TPriceModifiers modifiers) {
  if (value == kNoPrice) return {};
  return FixedToStr(value, 2, true, rr1Cent) + PriceModifierSuffix(modifiers);
}

// --- local prices

TCommonPriceValue* FindLocalPriceFor(const TReferentItem* item, int32_t priceType, TPriceSpecies species) {
  return item ? FindLocalPrice(item->GetIdent(), priceType, species) : nullptr;
}

int64_t GetLocalPriceValue(const TReferentItem* item, int32_t priceType, TPriceSpecies species) {
  TCommonPriceValue* local = FindLocalPriceFor(item, priceType, species);
  return local ? local->FValue.Value() : kNoPrice;
}

bool IsLocalPriceSet(const TCommonPriceValue* localPrice) {
  return localPrice != nullptr && localPrice->FValue.Value() != kNoPrice;
}

void SetLocalPrice(TReferentItem* item, int32_t priceType, TPriceSpecies species, int64_t value) {
  TReferentCollection* local = GetCollectionByRefNo(kLocalPricesRefNo, true, true);
  if (FindLocalPriceFor(item, priceType, species) == nullptr) {
    auto* created = static_cast<TCommonPriceValue*>(local->CreateNewItem(0));
    ScopeFail cancel([created] { created->Cancel(); });
    created->FObjectID = TLinkToSomeItem(item->GetIdent());
    created->FPriceType = TLinkToPriceType(priceType);
    created->FSpecies = species;
    created->FValue = TMoney(kNoPrice);
    created->Post();
  }
  TCommonPriceValue* price = FindLocalPriceFor(item, priceType, species);
  if (price == nullptr) return;
  EditAndPost(price, [&] { price->FValue = TMoney(value); });
}

// --- price rows

TPriceRowValues::TPriceRowValues(TUserDialogs& dialogs) : dialogs_(dialogs) {}
TPriceRowValues::~TPriceRowValues() = default;

bool TPriceRowValues::IsTemporary(const TCommonPriceValue* price) const {
  for (const auto& [key, temp] : temporary_)
    if (temp.get() == price) return true;
  return false;
}

TCommonPriceValue* TPriceRowValues::FindPriceFor(TReferentItem* item, TPriceType* type, bool create,
                                                 TPriceSpecies species) {
  if (item == nullptr || type == nullptr) return nullptr;
  if (TCommonPriceValue* own = FindPriceValue(item->GetIdent(), type->GetIdent(), species)) return own;
  if (create) return CreatePriceValue(item, type, species);
  TCommonPriceValue* inherited = FindInheritedPrice(type->GetParent(), item->GetIdent(), species);
  if (inherited == nullptr) return nullptr;
  std::unique_ptr<TCommonPriceValue>& temp = temporary_[PriceKey(type->GetIdent(), item->GetIdent(), species)];
  if (!temp) {
    // Never stored: it only carries the inherited value for display.
    temp = std::make_unique<TPrice>();
    temp->FObjectID = TLinkToSomeItem(item->GetIdent());
    temp->FPriceType = TLinkToPriceType(type->GetIdent());
    temp->FSpecies = species;
    temp->FValue = inherited->GetValue();
    temp->FModifiers = inherited->GetModifiers();
  }
  return temp.get();
}

int64_t TPriceRowValues::GetPriceValue(TReferentItem* item, TPriceType* type, TPriceModifiers& modifiers,
                                       TPriceSpecies species) {
  modifiers = {};
  TCommonPriceValue* price = FindPriceFor(item, type, false, species);
  if (price == nullptr) return kNoPrice;
  modifiers = IsTemporary(price) ? price->FModifiers : price->GetModifiers();
  return IsTemporary(price) ? price->FValue.Value() : price->GetValue().Value();
}

std::string TPriceRowValues::ValueText(TReferentItem* item, TPriceType* type, TPriceSpecies species) {
  TPriceModifiers modifiers;
  int64_t value = GetPriceValue(item, type, modifiers, species);
  if (value == kNoPrice && type && type->FAllowOverridings) value = GetLocalPriceValue(item, type->GetIdent(), species);
  return PriceRowText(value, modifiers);
}

bool TPriceRowValues::IsPriceReadOnly(const std::vector<TReferentItem*>& items, TPriceType* type,
                                      TPriceSpecies species) {
  if (type == nullptr || type->GetFlagBit(ptDenyManualInput)) return true;
  // Values kept per reporting server are those of the first server itself.
  if (type->GetFlagBit(ptLocalDataValues) && ConnectedServerIdentHook() == 1) return true;
  // A price that a formula calculates is not typed.
  GetCollectionByRefNo(kPriceFormulasRefNo, true, false);
  for (TReferentItem* item : items)
    if (TPriceFormula* formula = FindFormulaForObject(type, item, species);
        formula != nullptr && formula->GetCalcType() != pfctManual)
      return true;
  return false;
}

void TPriceRowValues::CheckPriceValues(const std::vector<TReferentItem*>& items, TPriceType* type, int64_t value,
                                       TPriceSpecies species) {
  if (value != kNoPrice && value != RoundMoneyToStepSigned(value, type->FRoundRule, rrMath)) {
    const std::string question = Format(Translate("Price Type '%s' round rule have lesser presicion than input "
                                                  "value, do you want to continue?"),
                                        {type->GetCaption(false)});
    if (!dialogs_.AskYesNo(question)) RaisePropertyUnchanged();
  }
  if (species != psDish && species != psLoLimit) return;
  for (TReferentItem* item : items) {
    if (!DescendsFrom(item, "TVQ7MenuItemUsual")) continue;
    auto stored = [&](TPriceSpecies s) {
      TCommonPriceValue* own = FindPriceValue(item->GetIdent(), type->GetIdent(), s);
      return own ? own->GetValue().Value() : kNoPrice;
    };
    const int64_t dish = species == psDish ? value : stored(psDish);
    const int64_t limit = species == psLoLimit ? value : stored(psLoLimit);
    if (dish == kNoPrice || limit == kNoPrice) continue;
    if (type->GetFlagBit(ptDishLimitPercent)) {
      if (limit < 0 || limit > 10000) ProcessErrorDescr(eLoLimitPercentRange, {item->GetName()});
    } else if (dish < limit) {
      ProcessErrorDescr(ePriceBelowLoLimit, {item->GetName()});
    }
  }
}

void TPriceRowValues::SetPriceFor(TReferentItem* item, TPriceType* type, int64_t value, TPriceSpecies species) {
  const bool global = EditableCollection(kPricesRefNo);
  const bool stored = type->GetFlagBit(ptLocalDataValues) && EditableCollection(kPriceValuesRefNo);
  const bool local = type->FAllowOverridings && EditableCollection(kLocalPricesRefNo);
  if (global || stored) {
    TCommonPriceValue* price = FindPriceFor(item, type, true, species);
    if (price == nullptr) return;
    if (DeleteDuplicatePrices(price) > 0)
      dialogs_.ShowMessage(
          TMessageKind::Warning,
          Translate("The price value is set. You may need to analyze the database: please contact your dealer."));
    if (IsTemporary(price)) return;
    if (auto* p = ObjectAs<TPrice>(price)) p->StoreValue(TMoney(value));
    return;
  }
  if (local) {
    if (FindPriceFor(item, type, false, species) != nullptr)
      throw Exception(Translate("Unable to edit local price value: global value exists"));
    SetLocalPrice(item, type->GetIdent(), species, value);
    return;
  }
  throw Exception(Translate("Unable to edit local price value: read only price values or price type is not local"));
}

void TPriceRowValues::SetValue(const std::vector<TReferentItem*>& items, TPriceType* type, TPriceSpecies species,
                               const std::string& text) {
  if (PriceCalcQueueSizeHook() > 0) ProcessErrorDescr(ePriceRecalcInProgress, {});
  if (type == nullptr) return;
  const std::string amount = text.substr(0, text.find('%'));
  int64_t value = text.empty() ? kNoPrice : StrToFixedPoint(amount, 2);
  // One value goes to every item: it keeps its sign only when each item's
  // class allows a price below zero.
  bool allMayBeNegative = true;
  bool allPriced = species == psDish || species == psModifier || species == psModifierCombo;
  for (TReferentItem* item : items) {
    allMayBeNegative = allMayBeNegative && PriceMayBeNegative(item, species);
    allPriced = allPriced && (DescendsFrom(item, "TVQ7MenuItem") || DescendsFrom(item, "TModifier"));
  }
  if (value != kNoPrice && value < 0 && !allMayBeNegative) value = -value;
  if (value == kNoPrice && !allPriced) value = 0;
  CheckPriceValues(items, type, value, species);
  if (TReferentCollection* types = GetCollectionByRefNo(kPriceTypesRefNo, true, false)) {
    std::vector<int32_t> children;
    for (int32_t i = 0; i < types->GetCount(); ++i)
      if (auto* child = ObjectAs<TPriceType>(types->Item(i)))
        if (child->FParentPriceType.Value() == type->GetIdent()) children.push_back(child->GetIdent());
    std::vector<TCommonPriceValue*> owns;
    for (TReferentItem* item : items)
      for (int32_t child : children)
        if (TCommonPriceValue* own = FindPriceValue(item->GetIdent(), child, species)) owns.push_back(own);
    // Every own price is locked before the first goes, so a price another
    // station holds refuses the whole setting rather than a part of it.
    // Inside a transaction no server lock can be taken: the server checks
    // each deletion's lock at the commit, which then fails as a whole.
    std::vector<TCommonPriceValue*> locked;
    ScopeFail unlock([&] {
      for (TCommonPriceValue* own : locked) own->UnlockRecord(0);
    });
    for (TCommonPriceValue* own : owns) {
      TReferentCollection* prices = own->GetCollection();
      // A server-synchronised item flagged locked is this station's already.
      if (own->HasFlag(TReferentItem::rfNew) ||
          (prices->IsServerSynchronised() && (own->HasFlag(TReferentItem::rfLocked) || IsRefTransactionActive())))
        continue;
      if (!own->LockRecord(false, 0)) {
        std::string owner = prices->IsServerSynchronised() ? LastLockOwner() : own->GetLockOwner(false);
        ProcessErrorDescr(
            eLockedBy, {TVarRec(own->GetItemName()), TVarRec(own->GetCodeStr()), TVarRec(prices->GetCollectionName()),
                        TVarRec(owner), TVarRec(GetStationDisplayName(owner))});
      }
      locked.push_back(own);
    }
    for (TCommonPriceValue* own : owns) own->Delete(0, false);
  }
  for (TReferentItem* item : items) SetPriceFor(item, type, value, species);
}

// --- the editor

TPriceValueProperty::~TPriceValueProperty() = default;

TPriceRowValues& TPriceValueProperty::Values() {
  if (!values_) values_ = std::make_unique<TPriceRowValues>(Dialogs());
  return *values_;
}

TPriceType* TPriceValueProperty::PriceType() const {
  const TPropInfo* prop = GetPropInfo();
  return prop ? ObjectAs<TPriceType>(FindItemByRefNo(kPriceTypesRefNo, prop->Index, false)) : nullptr;
}

TPriceSpecies TPriceValueProperty::Species() const {
  return EffectivePriceSpecies(ObjectAs<TReferentItem>(GetComponent(0)), NamedSpecies());
}

TPriceSpecies TPriceValueProperty::NamedSpecies() const {
  const TPropInfo* prop = GetPropInfo();
  const std::string name = prop ? prop->Name : std::string();
  auto endsWith = [&](std::string_view tail) {
    return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  TPriceSpecies own = psNone;
  if (endsWith("(Consummation)")) own = psConsumation;
  if (endsWith("(Bonus)")) own = psBonus;
  if (endsWith("(LoLimit)")) own = psLoLimit;
  return own;
}

void TPriceValueProperty::FillColumnTexts(const std::vector<TObject*>& objects, TvqColumnFillCache& cache,
                                          std::vector<std::string>& texts) {
  const TPriceTable& table = cache.Get<TPriceTable>("prices", [] { return new TPriceTable; });
  TPriceType* type = PriceType();
  const TPriceSpecies named = NamedSpecies();
  for (std::size_t i = 0; i < objects.size(); ++i) {
    auto* item = ObjectAs<TReferentItem>(objects[i]);
    texts[i] = item ? table.ValueText(item, type, EffectivePriceSpecies(item, named)) : std::string();
  }
}

std::vector<TReferentItem*> TPriceValueProperty::Items() const {
  std::vector<TReferentItem*> items;
  for (int i = 0; i < PropCount; ++i)
    if (auto* item = ObjectAs<TReferentItem>(GetComponent(i))) items.push_back(item);
  return items;
}

void TPriceValueProperty::AddAffectedObjects(std::vector<TObject*>& objects) {
  TPriceType* type = PriceType();
  if (type == nullptr) return;
  const TPriceSpecies species = Species();
  for (TReferentItem* item : Items())
    if (TCommonPriceValue* own = FindPriceValue(item->GetIdent(), type->GetIdent(), species)) objects.push_back(own);
}

void TPriceValueProperty::GetValueText(std::string& text) {
  auto* item = ObjectAs<TReferentItem>(GetComponent(0));
  text = item ? Values().ValueText(item, PriceType(), Species()) : std::string();
}

void TPriceValueProperty::internalSetValue(const std::string& value) {
  Values().SetValue(Items(), PriceType(), Species(), value);
}

void TPriceValueProperty::GetEditorKey(std::string& key) {
  key.clear();
  auto* item = ObjectAs<TReferentItem>(GetComponent(0));
  TPriceModifiers modifiers;
  if (item && Values().GetPriceValue(item, PriceType(), modifiers, Species()) != kNoPrice)
    key = PriceModifierSuffix(modifiers);
}

bool TPriceValueProperty::AllEqual() {
  const std::vector<TReferentItem*> items = Items();
  if (items.size() < 2) return true;
  TPriceType* type = PriceType();
  const TPriceSpecies species = Species();
  TPriceModifiers first;
  const int64_t value = Values().GetPriceValue(items[0], type, first, species);
  for (size_t i = 1; i < items.size(); ++i) {
    TPriceModifiers modifiers;
    if (Values().FindPriceFor(items[i], type, false, species) == nullptr) return false;
    if (Values().GetPriceValue(items[i], type, modifiers, species) != value || modifiers != first) return false;
  }
  return true;
}

bool TPriceValueProperty::GetAttribute(int attribute) {
  switch (attribute) {
    case paDialog:
      return !GetAttribute(paReadOnly);
    case paMultiSelect:
    case paNotMovable:
      return true;
    case paReadOnly: {
      TPriceType* type = PriceType();
      return type == nullptr || Values().IsPriceReadOnly(Items(), type, Species()) ||
             TFloatInInt64Property::GetAttribute(attribute);
    }
    case paNotRecorded: {
      auto* item = ObjectAs<TReferentItem>(GetComponent(0));
      TReferentCollection* collection = item ? item->GetCollection() : nullptr;
      return (collection && collection->HasExternalSource()) || !ManualPriceSaveHook();
    }
    case paHidden: {
      // A price type that usage filters keep for other restaurants.
      TPriceType* type = PriceType();
      return (type != nullptr && KeptSecretHere(ftPriceType, type->GetIdent())) ||
             TFloatInInt64Property::GetAttribute(attribute);
    }
    default:
      return TFloatInInt64Property::GetAttribute(attribute);
  }
}

void RegisterPriceRowEditors() {
  RegisterPropertyEditor(TypeInfo_TPriceValue(), nullptr, "", TPriceValueProperty::StaticEditorClass());
  RegisterPropertyEditor(TypeInfo_TPriceValueMain(), nullptr, "", TPriceValueProperty::StaticEditorClass());
}

}  // namespace vq
