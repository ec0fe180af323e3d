#include "domain/selectors.h"

#include <algorithm>

#include "core/localize.h"
#include "domain/keyboards.h"
#include "domain/tradeobjkinds.h"
#include "refs/childreferent.h"
#include "domain/itemlookup.h"
#include "refs/refregistry.h"

namespace vq {

tErrorDescr eDefaultBehaviorWithButtons{537, 1, 0, 0, 1, 0,
                                        "You must remove all Selector Page '%s' Buttons to enable default behavior."};
tErrorDescr eDeactivatePageFirst{586, 1, 0, 0, 1, 0,
                                 "Deactivate Selector Page '%s' of Selector '%s' before changing Model Size."};
tErrorDescr eSelectorModelInvalid{587, 1, 0, 0, 1, 0, "Model of the Selector Page '%s' is invalid."};

namespace {

// The page whose preset locks keep the right to add buttons.
constexpr int32_t kOpenPresetPage = 11048;
// Groups of this selector type may hold sub-items even as presets.
constexpr int32_t kOpenPresetSelectorType = 53;



uint32_t WithBit(uint32_t bits, int32_t bit, bool value) {
  return value ? bits | (1u << bit) : bits & ~(1u << bit);
}

}  // namespace

// --- hierarchy and groups

void TSelectorHierarhy::SetParent(TLinkToSelectorHierarhy value) {
  SetParentPropValue(this, "Parent", FParent.Value(), value.Value());
}

VQ_BEGIN_CLASS(TSelectorHierarhy)
  VQ_PROP(SelectorType, &Self::FSelectorType, &Self::FSelectorType);
  VQ_PROP(Parent, &Self::FParent, &Self::SetParent);
  VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

void TSelectorGroup::InitNew() {
  inherited::InitNew();
  FFormWidth = 100;
  FFormHeight = 100;
}

void TSelectorGroup::SetParent(TLinkToSelectorHierarhy value) {
  SetParentPropValue(this, "Parent", FParent.Value(), value.Value());
}

std::vector<TSelector*> TSelectorGroup::GetPages() const {
  std::vector<TSelector*> pages;
  ForEachItem<TSelector>(kSelectorsRefNo, [&](TSelector* page) {
    if (page->FSelectorGroup.Value() == Ident) pages.push_back(page);
  });
  return pages;
}

void TSelectorGroup::CheckModelChange() {
  if (!InLoadedCollection()) return;
  for (TSelector* page : GetPages())
    if (page->GetStatus() == rsActive && page->FFlags.Contains(sfForm))
      ProcessErrorDescr(eDeactivatePageFirst, {page->GetCaption(false), GetCaption(false)});
}

void TSelectorGroup::SetFormWidth(int32_t value) {
  if (std::abs(value) == FFormWidth) return;
  CheckModelChange();
  FFormWidth = std::abs(value);
}

void TSelectorGroup::SetFormHeight(int32_t value) {
  if (std::abs(value) == FFormHeight) return;
  CheckModelChange();
  FFormHeight = std::abs(value);
}

void TSelectorGroup::SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

int32_t TSelectorGroup::GetSelectorType() const {
  TSelectorHierarhy* node = ItemOf<TSelectorHierarhy>(kSelectorHierarhiesRefNo, FParent.Value());
  return node ? node->FSelectorType.Value() : 0;
}

uint8_t TSelectorGroup::GetPresetLockFlags(TvqPresetMode callerLevel) {
  if (callerLevel >= FOvalisPreset) return 0x60;
  return GetSelectorType() == kOpenPresetSelectorType ? 0x75 : 0x7D;
}

VQ_BEGIN_CLASS(TSelectorGroup)
  VQ_PROP(Parent, &Self::FParent, &Self::SetParent);
  VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
  VQ_PROP(DefaultSelector, &Self::FDefaultSelector, &Self::FDefaultSelector);
  VQ_PROP(FormWidth, &Self::FFormWidth, &Self::SetFormWidth);
  VQ_PROP(FormHeight, &Self::FFormHeight, &Self::SetFormHeight);
  VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
  VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

// --- buttons

void TSelectorDetail::SetSelector(TLinkToSelector value) {
  SetParentPropValue(this, "Selector", FSelector.Value(), value.Value());
}

void TSelectorDetail::SetPlacedOnForm(bool value) {
  FFlags = TSelectorDetailFlags::FromBits(WithBit(FFlags.Bits(), sdfPlacedOnForm, value));
}

VQ_BEGIN_CLASS(TSelectorDetail)
  VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
  VQ_PROP(OrderNum, &Self::FOrderNum, &Self::FOrderNum);
  VQ_PROP(Selector, &Self::FSelector, &Self::SetSelector);
  VQ_PROP(PlacedOnForm, &Self::GetPlacedOnForm, &Self::SetPlacedOnForm).Stored(false);
VQ_END_CLASS

// --- pages

void TSelector::InitNew() {
  inherited::InitNew();
  FFormWidth = -1;
  FFormHeight = -1;
}

TSelectorGroup* TSelector::GetGroup() const {
  return ItemOf<TSelectorGroup>(kSelectorGroupsRefNo, FSelectorGroup.Value());
}

int32_t TSelector::GetSelectorType() const {
  TSelectorGroup* group = GetGroup();
  return group ? group->GetSelectorType() : 0;
}

void TSelector::SetSelectorGroup(TLinkToSelectorGroup value) {
  SetParentPropValue(this, "SelectorGroup", FSelectorGroup.Value(), value.Value());
}

void TSelector::RenumberPage() {
  TSelectorGroup* group = InLoadedCollection() ? GetGroup() : nullptr;
  if (group == nullptr) return;
  int32_t highest = -1;
  for (TSelector* other : group->GetPages())
    if (other != this && other->FGoToOperation == FGoToOperation && other->FParameter == FParameter)
      highest = std::max(highest, other->FPageNum);
  FPageNum = highest + 1;
}

void TSelector::SetGoToOperation(int32_t value) {
  if (value == FGoToOperation) return;
  FGoToOperation = value;
  FParameter = 0;
  RenumberPage();
}

void TSelector::SetRefParameter(int32_t value) {
  if (value == FParameter) return;
  FParameter = value;
  RenumberPage();
}

void TSelector::SetFlags(TSelectorFlags value) {
  if (value.Contains(sfForm) && !FFlags.Contains(sfForm)) value.Exclude(sfDefaultBehavior);
  FFlags = value;
}

bool TSelector::GetSelectorFlag(int32_t bit) const { return bit >= 0 && bit < 8 && (FFlags.Bits() >> bit) & 1u; }

void TSelector::SetSelectorFlag(int32_t bit, bool value) {
  if (bit < 0 || bit > 7) return;
  uint32_t bits = FFlags.Bits();
  if (bit == sfDefaultBehavior && value) {
    if (!GetDetails().empty()) ProcessErrorDescr(eDefaultBehaviorWithButtons, {GetCaption(false)});
    bits = WithBit(bits, sfForm, false);
  }
  FFlags = TSelectorFlags::FromBits(WithBit(bits, bit, value));
}

void TSelector::SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

std::string TSelector::GetFormText() const { return Translate("[Layout]"); }

std::vector<TSelectorDetail*> TSelector::GetDetails() const {
  std::vector<TSelectorDetail*> details;
  ForEachItem<TSelectorDetail>(kSelectorDetailsRefNo, [&](TSelectorDetail* d) {
    if (d->FSelector.Value() == Ident) details.push_back(d);
  });
  return details;
}

TSelectorDetail* TSelector::FindDetail(TReferentItem* item) const {
  const TTradeObj kind = GetTradeObjOf(item);
  if (kind == toNone) return nullptr;
  for (TSelectorDetail* d : GetDetails())
    if (d->FTradeObject == kind && d->FObjectSifr == item->GetIdent()) return d;
  return nullptr;
}

TSelectorDetail* TSelector::AddDetailFor(TReferentItem* item) {
  const TTradeObj kind = GetTradeObjOf(item);
  if (kind == toNone) return nullptr;
  if (TSelectorDetail* found = FindDetail(item)) return found;
  TReferentCollection* details = GetCollectionByRefNo(kSelectorDetailsRefNo, true, true);
  int32_t ident = 1;
  if (details->GetCount() > 0) ident = static_cast<TReferentItem*>(details->At(details->GetCount() - 1))->GetIdent() + 1;
  auto* detail = static_cast<TSelectorDetail*>(details->CreateItem(ident));
  detail->FTradeObject = kind;
  detail->FObjectSifr = item->GetIdent();
  detail->SetSelector(TLinkToSelector(Ident));
  return detail;
}

void TSelector::AddDefaultButtons(std::vector<TSelectorDetail*>& list) {
  list.clear();
  const int32_t type = GetSelectorType();
  ForEachItem<TVQ7FunctionKey>(kFunctionKeysRefNo, [&](TVQ7FunctionKey* key) {
    if (!key->GetSlctTypes()->Contains(type)) return;
    if (TSelectorDetail* detail = AddDetailFor(key)) list.push_back(detail);
  });
}

std::string TSelector::GetFullName() {
  TSelectorGroup* group = GetGroup();
  return GetClassCaption() + " \"" + (group ? group->GetCaption(false) : std::string()) + "\": " + GetCaption(false);
}

void TSelector::RefreshDerived() {
  inherited::RefreshDerived();
  if (!InLoadedCollection() || !FFlags.Contains(sfForm)) return;
  TSelectorGroup* group = GetGroup();
  if (group && (group->FFormWidth != FFormWidth || group->FFormHeight != FFormHeight))
    ProcessErrorDescr(eSelectorModelInvalid, {GetCaption(false)});
}

uint8_t TSelector::GetPresetLockFlags(TvqPresetMode callerLevel) {
  if (callerLevel >= FOvalisPreset) return FFlags.Contains(sfDefaultBehavior) ? 0x08 : 0;
  return Ident == kOpenPresetPage ? (0x7D & 0xB7) : (0x7D & 0xBF);
}

VQ_BEGIN_CLASS(TSelector)
  VQ_PROP(SelectorGroup, &Self::FSelectorGroup, &Self::SetSelectorGroup);
  VQ_PROP(GoToOperation, &Self::FGoToOperation, &Self::SetGoToOperation);
  VQ_PROP(Parameter, &Self::FParameter, &Self::FParameter);
  VQ_PROP(RefParameter, &Self::FParameter, &Self::SetRefParameter).Stored(false);
  VQ_PROP(PageNum, &Self::FPageNum, &Self::FPageNum);
  VQ_PROP(Form, &Self::GetFormText, nullptr).Stored(false);
  VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetOvalisPreset);
  VQ_PROP(FormWidth, &Self::FFormWidth, &Self::FFormWidth);
  VQ_PROP(FormHeight, &Self::FFormHeight, &Self::FFormHeight);
  VQ_PROP(Flags, &Self::FFlags, &Self::SetFlags);
  VQ_PROP(LargeImagePath, &Self::FLargeImagePath, &Self::FLargeImagePath);
  VQ_PROP(AlphabeticalSort, &Self::GetSelectorFlag, &Self::SetSelectorFlag).Index(sfAlphabet).Stored(false);
  VQ_PROP(ButtonTypeSort, &Self::GetSelectorFlag, &Self::SetSelectorFlag).Index(sfButtonType).Stored(false);
  VQ_PROP(ItemCodeSort, &Self::GetSelectorFlag, &Self::SetSelectorFlag).Index(sfSortByCode).Stored(false);
  VQ_PROP(FormFlag, &Self::GetSelectorFlag, &Self::SetSelectorFlag).Index(sfForm).Stored(false);
  VQ_PROP(DefaultBehavior, &Self::GetSelectorFlag, &Self::SetSelectorFlag).Index(sfDefaultBehavior).Stored(false);
  VQ_PROP(AutoTranslate, &Self::FAutoTranslate, &Self::FAutoTranslate);
  VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
  VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TSelectorTypeVSTradeObj)
  VQ_PROP(SelectorType, &Self::FSelectorType, &Self::FSelectorType);
  VQ_PROP(TradeObj, &Self::FTradeObj, &Self::FTradeObj);
VQ_END_CLASS

TSelectorHierarhies::TSelectorHierarhies() : TReferentCollection(TSelectorHierarhy::StaticClass(), 16, 16) {}
TSelectorGroups::TSelectorGroups() : TClassifier(TSelectorGroup::StaticClass(), 16, 16) {}
TSelectors::TSelectors() : TClassifier(TSelector::StaticClass(), 64, 64) {}
TSelectorDetails::TSelectorDetails() : TReferentCollection(TSelectorDetail::StaticClass(), 256, 256) {}

VQ_BEGIN_CLASS(TSelectorHierarhies)
VQ_END_CLASS
VQ_BEGIN_CLASS(TSelectorGroups)
VQ_END_CLASS
VQ_BEGIN_CLASS(TSelectors)
VQ_END_CLASS
VQ_BEGIN_CLASS(TSelectorDetails)
VQ_END_CLASS

}  // namespace vq
