#include "domain/menu/modifiers.h"

#include <vector>

#include "core/text/localize.h"
#include "domain/menu/itemprops.h"
#include "domain/model/helpers_p.h"
#include "domain/model/itemedit.h"
#include "refs/items/refregistry.h"

namespace vq {

tErrorDescr eLimitsOrder{
    .Code = 548, .Raise = 1, .NoLastError = 1, .Format = "Upper limit must be greater or equal lower limit."};
tErrorDescr eComboNoMenuItem{
    .Code = 4108, .Raise = 1, .NoLastError = 1, .Format = "Can not activate modifier '%s': menu item is not assigned"};

namespace {

template <class Kind, class Classes>
TClass ClassOfKind(Kind kind, const Classes& classes) {
  return classes[size_t(kind) < std::size(classes) ? size_t(kind) : 0]();
}

template <class Kind, class Classes>
Kind KindOfClass(TClass cls, const Classes& classes) {
  for (size_t i = std::size(classes); i-- > 0;)
    if (cls->InheritsFrom(classes[i]())) return Kind(i);
  return Kind(0);
}

constexpr TClass (*kGroupClasses[])() = {TModiGroupUsual::StaticClass, TModiGroupCombo::StaticClass,
                                         TModiGroupUsualContainer::StaticClass, TModiGroupComboContainer::StaticClass};
constexpr TClass (*kSchemeClasses[])() = {TModiSchemeUsual::StaticClass, TModiSchemeCombo::StaticClass,
                                          TModiSchemeUsualContainer::StaticClass,
                                          TModiSchemeComboContainer::StaticClass};

}  // namespace

// --- modifiers

bool TModifier::IsCombo() const {
  TReferentItem* group = FindIn(kModiGroupsRefNo, FParent);
  return group && group->GetRealClass()->InheritsFrom(TModiGroupCombo::StaticClass());
}

TClass TModifier::GetRealClass() const {
  return IsCombo() ? TModifierCombo::StaticClass() : TModifierUsual::StaticClass();
}

void TModifier::InitNew() {
  inherited::InitNew();
  FMaxOneDish = 1;
  FFlags = TModiOptions{moSaveInCheck, moLimitedQnt};
}

void TModifier::RefreshDerived() {
  inherited::RefreshDerived();
  if (IsCombo() && FDish.Value() == 0) ProcessErrorDescr(eComboNoMenuItem, {FName.Value()});
}

void TModifier::SetParent(TLinkToModiGroup value) { SetParentPropValue(this, "Parent", FParent, value.Value()); }

void TModifier::ApplyOption(TModiOption option, bool on) {
  if (on) {
    if (option == moLimitedQnt && FMaxOneDish == 0) return;
    if (option == moAddToName) FFlags.Exclude(moReplaceName);
    if (option == moReplaceName) FFlags.Exclude(moAddToName);
    if (option == moFormatInputName) FFlags.Include(moInputName);
    FFlags.Include(option);
  } else {
    if (option == moSaveInCheck) FFlags.Exclude(moAddToName).Exclude(moReplaceName);
    if (option == moInputName) FFlags.Exclude(moFormatInputName);
    FFlags.Exclude(option);
  }
}

void TModifier::SetOption(TModiOption option, bool on) {
  if (!InLoadedCollection()) {
    on ? FFlags.Include(option) : FFlags.Exclude(option);
    return;
  }
  ApplyOption(option, on);
}

void TModifier::SetFlags(TModiOptions value) {
  if (!InLoadedCollection()) {
    FFlags = value;
    return;
  }
  for (int bit = 0; bit <= int(moAddMenuItemPrice); ++bit)
    ApplyOption(TModiOption(bit), value.Contains(TModiOption(bit)));
}

tModifiers::tModifiers() : TPriorityCollection(TModifierUsual::StaticClass(), 64, 64) {
  Notifications().Add(false, NotifyMethod<&tModifiers::AfterChange>(this));
}

tModifiers::~tModifiers() { Notifications().RemoveAllOf(this); }

void tModifiers::AfterChange(const TNotifyArgs& args) {
  if (args.ChangeType == nAddedAsChild && IsLoaded()) ClearDefaultModifier(args.Ident, args.Origin == 0);
}

void tModifiers::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TModifierUsual::StaticClass());
  list.push_back(TModifierCombo::StaticClass());
}

TModifier* tModifiers::At(int32_t index) const {
  return index >= 0 && index < GetCount() ? static_cast<TModifier*>(GetItem(index)) : nullptr;
}

void ClearDefaultModifier(int32_t modifier, bool ownChange) {
  TReferentCollection* details = CollectionByRefNo(kModiSchemeDetailsRefNo);
  std::vector<TModiSchemeDetail*> naming;
  for (int32_t i = 0; details && modifier != 0 && i < details->GetCount(); ++i) {
    auto* detail = ObjectAs<TModiSchemeDetail>(static_cast<TObject*>(details->GetItem(i)));
    if (detail && detail->FDefaultModifier == modifier) naming.push_back(detail);
  }
  for (TModiSchemeDetail* detail : naming) {
    if (ownChange)
      EditAndPost(detail, [detail] { detail->SetDefaultModifier(0); });
    else
      detail->SetDefaultModifier(0);
  }
}

// --- groups

TClass TModiGroup::GetRealClass() const {
  return Ident == 0 ? TModiGroup::StaticClass() : ClassOfKind(FModiGroupType, kGroupClasses);
}

void TModiGroup::InitNew() {
  inherited::InitNew();
  FModiGroupType = KindOfClass<TModiGroupType>(ClassType(), kGroupClasses);
}

uint8_t TModiGroup::GetPresetLocks() const {
  return FModiGroupType == mgtUsualContainer || FModiGroupType == mgtComboContainer ? 0x08 : 0x04;
}

bool TModiGroup::HasChilds(std::string& collectionName) {
  if (inherited::HasChilds(collectionName)) return true;
  TReferentCollection* details = CollectionByRefNo(kModiSchemeDetailsRefNo);
  for (int32_t i = 0; details && i < details->GetCount(); ++i) {
    auto* detail = ObjectAs<TModiSchemeDetail>(static_cast<TObject*>(details->GetItem(i)));
    if (detail && detail->FModiGroup == Ident) {
      collectionName = details->GetCollectionName();
      return true;
    }
  }
  return false;
}

void TModiGroup::SetParent(TLinkToModiGroup value) { SetParentPropValue(this, "Parent", FParent, value.Value()); }

TModiGroups::TModiGroups() : TClassifier(TModiGroupUsual::StaticClass(), 32, 32) {
  ParentFieldName = "Parent";
  SetChildMode(2);
}

void TModiGroups::CollectItemClasses(std::vector<TClass>& list) {
  for (auto cls : kGroupClasses) list.push_back(cls());
}

// --- schemes

TClass TModiScheme::GetRealClass() const {
  return Ident == 0 ? TModiScheme::StaticClass() : ClassOfKind(FModiSchemeType, kSchemeClasses);
}

void TModiScheme::InitNew() {
  inherited::InitNew();
  FModiSchemeType = KindOfClass<TModiSchemeType>(ClassType(), kSchemeClasses);
}

uint8_t TModiScheme::GetPresetLocks() const {
  return FModiSchemeType == mstUsualContainer || FModiSchemeType == mstComboContainer ? 0x08 : 0x04;
}

void TModiScheme::SetParent(TLinkToModiSchemeUsual value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

TModiSchemes::TModiSchemes() : TClassifier(TModiSchemeUsual::StaticClass(), 32, 32) {
  ParentFieldName = "Parent";
  SetChildMode(2);
}

void TModiSchemes::CollectItemClasses(std::vector<TClass>& list) {
  for (auto cls : kSchemeClasses) list.push_back(cls());
}

// --- scheme details

bool TModiSchemeDetail::IsComboDetail() const {
  TReferentItem* scheme = FindIn(kModiSchemesRefNo, FModiScheme);
  return scheme && scheme->GetRealClass()->InheritsFrom(TModiSchemeCombo::StaticClass());
}

TClass TModiSchemeDetail::GetRealClass() const {
  return IsComboDetail() ? TModiSchemeDetailCombo::StaticClass() : TModiSchemeDetailUsual::StaticClass();
}

TReferentItem* TModiSchemeDetail::GetModiGroupItem() const {
  return FindItemByRefNo(kModiGroupsRefNo, FModiGroup, true);
}

std::string TModiSchemeDetail::GetCaption(bool alternative) {
  if (FModiGroup == 0) return Translate("Undefined");
  try {
    if (TReferentItem* group = GetModiGroupItem()) return group->GetCaption(alternative);
  } catch (const Exception&) {
  }
  return inherited::GetCaption(alternative);
}

void TModiSchemeDetail::Validate() {
  inherited::Validate();
  if (GetUseUpLimit() && GetUseDownLimit() && FUpLimit < FDownLimit) ProcessErrorDescr(eLimitsOrder, {});
}

void TModiSchemeDetail::SetDefaultModifier(int32_t value) {
  if (!HasFlag(rfLoading)) SetReplaceDefModifier(value != 0);
  FDefaultModifier = value;
}

void TModiSchemeDetail::SetModiScheme(TLinkToModiScheme value) {
  SetParentPropValue(this, "ModiScheme", FModiScheme, value.Value());
}

TModiSchemeDetails::TModiSchemeDetails() : TPriorityCollection(TModiSchemeDetailUsual::StaticClass(), 64, 64) {}

void TModiSchemeDetails::CollectItemClasses(std::vector<TClass>& list) {
  list.push_back(TModiSchemeDetailUsual::StaticClass());
  list.push_back(TModiSchemeDetailCombo::StaticClass());
}

// --- registrations

int TModifier::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  AppendModifierRefProps(types);
  return static_cast<int>(types.size());
}

VQ_BEGIN_CLASS(TModifier)
VQ_PROP(SortNum, &Self::FSortNum, &Self::FSortNum);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(ShortName, &Self::FShortName, &Self::FShortName);
VQ_PROP(AltShortName, &Self::FAltShortName, &Self::FAltShortName);
VQ_PROP(MaxOneDish, &Self::FMaxOneDish, &Self::FMaxOneDish);
VQ_PROP(Flags, &Self::FFlags, &Self::SetFlags);
VQ_PROP(Comment, &Self::FComment, &Self::FComment);
VQ_PROP(Format, &Self::FFormat, &Self::FFormat);
VQ_PROP(Weight, &Self::FWeight, &Self::FWeight);
VQ_PROP(Kurs, &Self::FKurs, &Self::FKurs);
VQ_PROP(Dish, &Self::FDish, &Self::FDish);
VQ_PROP(MInterface, &Self::FMInterface, &Self::FMInterface);
VQ_PROP(LargeImagePath, &Self::FLargeImagePath, &Self::FLargeImagePath);
VQ_PROP(SaveInCheck, &Self::GetSaveInCheck, &Self::SetSaveInCheck).Stored(false);
VQ_PROP(AddToName, &Self::GetAddToName, &Self::SetAddToName).Stored(false);
VQ_PROP(ReplaceName, &Self::GetReplaceName, &Self::SetReplaceName).Stored(false);
VQ_PROP(InputName, &Self::GetInputName, &Self::SetInputName).Stored(false);
VQ_PROP(AddMenuItemPrice, &Self::GetAddMenuItemPrice, &Self::SetAddMenuItemPrice).Stored(false);
VQ_PROP(UseLimitedQnt, &Self::GetUseLimitedQnt, &Self::SetUseLimitedQnt).Stored(false);
VQ_PROP(UseFormatInput, &Self::GetUseFormatInput, &Self::SetUseFormatInput).Stored(false);
VQ_PROP(UseKurs, &Self::GetUseKurs, &Self::SetUseKurs).Stored(false);
VQ_END_CLASS
VQ_BEGIN_CLASS(TModifierUsual)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModifierCombo)
VQ_END_CLASS
VQ_BEGIN_CLASS(tModifiers)
VQ_END_CLASS

VQ_BEGIN_CLASS(TModiGroup)
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(Prompt, &Self::FPrompt, &Self::FPrompt);
VQ_PROP(AltPrompt, &Self::FAltPrompt, &Self::FAltPrompt);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(ModiGroupType, &Self::FModiGroupType, &Self::FModiGroupType);
VQ_PROP(CommonModifier, &Self::GetCommonModifier, &Self::SetCommonModifier).Stored(false);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiGroupUsual)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiGroupCombo)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiGroupUsualContainer)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiGroupComboContainer)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiGroups)
VQ_END_CLASS

VQ_BEGIN_CLASS(TModiScheme)
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(ModiSchemeType, &Self::FModiSchemeType, &Self::FModiSchemeType);
VQ_PROP(AutoOpen, &Self::GetAutoOpen, &Self::SetAutoOpen).Stored(false);
VQ_PROP(IgnoreDefaultForKitchen, &Self::GetIgnoreDefaultForKitchen, &Self::SetIgnoreDefaultForKitchen).Stored(false);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiSchemeUsual)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiSchemeCombo)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiSchemeUsualContainer)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiSchemeComboContainer)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiSchemes)
VQ_END_CLASS

VQ_BEGIN_CLASS(TModiSchemeDetail)
VQ_PROP(Name, &Self::GetDetailName, &Self::SetName);
VQ_PROP(ReadOnlyName, &Self::GetReadOnlyName, nullptr).Stored(true);
VQ_PROP(ModiScheme, &Self::GetModiScheme, &Self::SetModiScheme);
VQ_PROP(ModiGroup, &Self::FModiGroup, &Self::FModiGroup);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(UpLimit, &Self::FUpLimit, &Self::FUpLimit);
VQ_PROP(DownLimit, &Self::FDownLimit, &Self::FDownLimit);
VQ_PROP(SortNum, &Self::FSortNum, &Self::FSortNum);
VQ_PROP(DefaultModifier, &Self::FDefaultModifier, &Self::SetDefaultModifier);
VQ_PROP(CBQuantity, &Self::FCBQuantity, &Self::FCBQuantity);
VQ_PROP(FreeCount, &Self::FFreeCount, &Self::FFreeCount);
VQ_PROP(AddUntilUpperLimit, &Self::FAddUntilUpperLimit, &Self::FAddUntilUpperLimit);
VQ_PROP(ReplaceDefModifier, &Self::GetReplaceDefModifier, &Self::SetReplaceDefModifier).Stored(false);
VQ_PROP(ChangesPrice, &Self::GetChangesPrice, &Self::SetChangesPrice).Stored(false);
VQ_PROP(UseUpLimit, &Self::GetUseUpLimit, &Self::SetUseUpLimit).Stored(false);
VQ_PROP(UseDownLimit, &Self::GetUseDownLimit, &Self::SetUseDownLimit).Stored(false);
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiSchemeDetailUsual)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiSchemeDetailCombo)
VQ_END_CLASS
VQ_BEGIN_CLASS(TModiSchemeDetails)
VQ_END_CLASS

}  // namespace vq
