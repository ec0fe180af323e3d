#include "domain/halls/selectors.h"

#include <algorithm>
#include <unordered_map>

#include "core/system/rpc.h"
#include "core/text/localize.h"
#include "domain/halls/keyboards.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/model/helpers_p.h"
#include "domain/model/itemedit.h"
#include "domain/model/itemsof.h"
#include "domain/model/tradeobjkinds.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "domain/olap/reportitems.h"
#include "domain/periphery/guests.h"
#include "domain/periphery/receipts.h"
#include "domain/staff/access.h"
#include "domain/stations/cardreaders.h"
#include "refs/items/childreferent.h"
#include "refs/items/classif.h"
#include "refs/items/copychildren.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refs/sync/synchronizer.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eDefaultBehaviorWithButtons{
    .Code = 537,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "You must remove all Selector Page '%s' Buttons to enable default behavior."};
tErrorDescr eDeactivatePageFirst{
    .Code = 586,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "Deactivate Selector Page '%s' of Selector '%s' before changing Model Size."};
tErrorDescr eSelectorModelInvalid{
    .Code = 587, .Raise = 1, .NoLastError = 1, .Format = "Model of the Selector Page '%s' is invalid."};

namespace {

// The page whose preset locks keep the right to add buttons.
constexpr int32_t kOpenPresetPage = 11048;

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

void TSelectorGroup::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (prop->Name == "DefaultSelector") return;
  inherited::AssignProperty(source, prop);
}

void TSelectorGroup::Assign(TPersistent* source) {
  inherited::Assign(source);
  if (ObjectAs<TSelectorGroup>(source)) FDefaultSelector = 0;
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
  TSelectorHierarhy* node = RefItemOf<TSelectorHierarhy>(kSelectorHierarhiesRefNo, FParent.Value());
  return node ? node->FSelectorType.Value() : 0;
}

bool TSelectorGroup::IsEffectivelyActive() {
  return RefItemOf<TSelectorHierarhy>(kSelectorHierarhiesRefNo, FParent.Value()) != nullptr;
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
  return RefItemOf<TSelectorGroup>(kSelectorGroupsRefNo, FSelectorGroup.Value());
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

std::string TSelector::GetLayoutText() {
  if (!formCache_) {
    TStringStream stream;
    ReadBlobToStream("Form", stream);
    formCache_ = stream.DataString();
  }
  return *formCache_;
}

void TSelector::SaveForm(const std::vector<int32_t>& controls, const std::string& formText) {
  TRefSynchronizer* synchronizer = Collection ? GetSynchronizer() : nullptr;
  if (synchronizer == nullptr)
    throw EBaseReferentException(Format("%s: selector page %d has no reference server", {kRefSaveSelectorForm, Ident}));
  const std::string server = synchronizer->GetServerName();
  TRPCResults results;
  const bool done = RPCExecVarRec(server, kRefSaveSelectorForm,
                                  {TVarRec(Ident), TVarRec(PackControlIdents(controls)), TVarRec(formText)}, results,
                                  static_cast<int32_t>(EffectiveShortTimeout()));
  DropFormCache();
  if (!done)
    throw EBaseReferentException(
        Format("%s refused for selector page %d by %s", {kRefSaveSelectorForm, Ident, server}));
}

void TSelector::EndEdit(bool changed) {
  inherited::EndEdit(changed);
  DropFormCache();
}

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
  // A new item (its ident from the collection's generator, the server's
  // when served) that is posted: inside an editor's transaction it goes
  // with the next save, else at once; an item made but never posted would
  // be neither sent nor stored.
  TReferentCollection* details = GetCollectionByRefNo(kSelectorDetailsRefNo, true, true);
  auto* detail = ObjectAs<TSelectorDetail>(static_cast<TObject*>(details->CreateNewItem(0)));
  if (detail == nullptr) throw EBaseReferentException("SELECTORDETAILS makes no selector detail");
  ScopeFail cancel([detail] {
    if (detail->IsEditing()) detail->Cancel();
  });
  detail->FTradeObject = kind;
  detail->FObjectSifr = item->GetIdent();
  detail->SetSelector(TLinkToSelector(Ident));
  detail->Post();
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

void TSelector::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (prop->Name == "SelectorGroup") return;
  inherited::AssignProperty(source, prop);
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

void TSelectors::NotifyAfter(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                             TNotifyChangeType changeType) {
  if (changeType == nBlobChanged)
    if (auto* page = ObjectAs<TSelector>(static_cast<TObject*>(item))) page->DropFormCache();
  inherited::NotifyAfter(ident, item, value, other, origin, changeType);
}
TSelectorDetails::TSelectorDetails() : TPriorityCollection(TSelectorDetail::StaticClass(), 256, 256) {}

VQ_BEGIN_CLASS(TSelectorHierarhies)
VQ_END_CLASS
VQ_BEGIN_CLASS(TSelectorGroups)
VQ_END_CLASS
VQ_BEGIN_CLASS(TSelectors)
VQ_END_CLASS
VQ_BEGIN_CLASS(TSelectorDetails)
VQ_END_CLASS

int32_t ParameterCollectionOf(int32_t operation) {
  switch (operation) {
    case 400:
      return kCategListRefNo;
    case 401:
      return kModiGroupsRefNo;
    case 402:
      return kConsumTypesRefNo;
    case 403:
    case 423:
      return kDiscountTypesRefNo;
    case 405:
      return kSelectorHierarhiesRefNo;
    case 406:
      return kCurrencyTypesRefNo;
    case 419:
      return kOrderVoidsRefNo;
    case 929:
      return kDocumentMaketSchemeLinksRefNo;
    case 939:
      return kModiSchemesRefNo;
    default:
      return 0;
  }
}

namespace {

struct TFillEntry {
  std::string Caption;
  TReferentItem* Item;
};

// The children of node that stand for trade objects, into list; scheme
// nodes are walked through (document 0: any layout).
void CollectFillEntries(TReferentItem* node, bool throughGroups, int32_t document, std::vector<TFillEntry>& list,
                        int depth) {
  IPtr<IClassifierItem> tree;
  if (node == nullptr || depth > 64 || !Supports(node, tree)) return;
  for (int32_t i = 0; i < tree->GetChildCountIntf(); ++i) {
    TReferentItem* child = tree->GetChildIntf(i);
    if (child == nullptr || !IsItemUsable(child)) continue;
    if (throughGroups && child->GetCollection() == node->GetCollection()) {
      CollectFillEntries(child, throughGroups, document, list, depth + 1);
      continue;
    }
    TReferentItem* standsFor = child;
    if (auto* entry = ObjectAs<TModiSchemeDetail>(static_cast<TObject*>(child)))
      standsFor = FindItemByRefNo(kModiGroupsRefNo, entry->FModiGroup, false);
    else if (auto* detail = ObjectAs<TMaketSchemeDetail>(static_cast<TObject*>(child))) {
      TMaket* layout = detail->GetMaketItem();
      if (document != 0 && (layout == nullptr || layout->FDocument.Value() != document)) continue;
      standsFor = layout;
    }
    if (standsFor == nullptr || !IsItemUsable(standsFor) || GetTradeObjOf(standsFor) == toNone) continue;
    list.push_back({standsFor->GetCaption(false), standsFor});
  }
}

}  // namespace

bool TSelector::FillFromOperation(bool force) {
  const int32_t refNo = ParameterCollectionOf(FGoToOperation);
  if (refNo == 0 || (FParameter == 0 && !force)) return false;
  TReferentItem* item = FindItemByRefNo(refNo, FParameter, false);
  if (item == nullptr) return false;
  std::vector<TFillEntry> list;
  int32_t document = 0;
  if (auto* link = ObjectAs<TDocumentMaketSchemeLink>(static_cast<TObject*>(item))) {
    document = link->FDocumentItem.Value();
    item = FindItemByRefNo(kMaketSchemesRefNo, link->FMaketScheme.Value(), false);
  }
  const bool throughGroups = ObjectAs<TMaketScheme>(static_cast<TObject*>(item)) != nullptr ||
                             ObjectAs<TModiScheme>(static_cast<TObject*>(item)) != nullptr;
  CollectFillEntries(item, throughGroups, document, list, 0);
  if (TSelectorGroup* group = GetGroup())
    for (TSelector* page : group->GetPages())
      if (page != this && page->FGoToOperation == FGoToOperation && page->FParameter == FParameter)
        list.push_back({page->GetCaption(false), page});
  std::stable_sort(list.begin(), list.end(),
                   [](const TFillEntry& a, const TFillEntry& b) { return CompareText(a.Caption, b.Caption) < 0; });
  for (const TFillEntry& entry : list) AddDetailFor(entry.Item);
  return true;
}

std::string PackControlIdents(const std::vector<int32_t>& idents) {
  std::string text;
  text.reserve(idents.size() * 4);
  for (int32_t ident : idents) {
    const auto v = static_cast<uint32_t>(ident);
    for (int shift = 0; shift < 32; shift += 8) text.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  return text;
}

std::optional<std::vector<int32_t>> UnpackControlIdents(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<int32_t> idents;
  idents.reserve(text.size() / 4);
  for (size_t i = 0; i < text.size(); i += 4) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<uint8_t>(text[i + size_t(k)]);
    idents.push_back(static_cast<int32_t>(v));
  }
  return idents;
}

void StoreSelectorForm(TSelector* page, const std::vector<int32_t>& controls, const std::string& formText) {
  TStringStream stream(formText);
  page->WriteBlobFromStream("Form", stream, false);
  page->DropFormCache();
  for (TSelectorDetail* detail : page->GetDetails()) {
    const bool placed = std::find(controls.begin(), controls.end(), detail->GetIdent()) != controls.end();
    if (detail->GetPlacedOnForm() != placed) EditAndPost(detail, [&] { detail->SetPlacedOnForm(placed); });
  }
}

// --- copies

TSelectorGroup* TSelectorGroup::CopyWithPages() {
  std::vector<TReferentItem*> pages;
  for (TSelector* page : GetPages()) pages.push_back(page);
  return static_cast<TSelectorGroup*>(CopyWithChildren(pages));
}

TCustomNamedClassifierItem* TSelectorGroup::CopyWithChildren(const std::vector<TReferentItem*>& pages) {
  // Pages are copied before any button, so every button finds the copy of
  // the page it leads to.
  std::unordered_map<int32_t, int32_t> pageCopies;
  TCopyWithChildren steps;
  steps.ChildrenOf = [](TReferentItem* source) {
    std::vector<TReferentItem*> buttons;
    if (auto* page = ObjectAs<TSelector>(source))
      for (TSelectorDetail* d : page->GetDetails()) buttons.push_back(d);
    return buttons;
  };
  steps.Adjust = [&](TReferentItem* copy, TReferentItem* source) {
    if (ObjectAs<TSelector>(source)) pageCopies[source->GetIdent()] = copy->GetIdent();
    auto* button = ObjectAs<TSelectorDetail>(copy);
    if (button == nullptr || button->FTradeObject != toSelector) return;
    if (auto it = pageCopies.find(button->FObjectSifr); it != pageCopies.end()) button->FObjectSifr = it->second;
  };
  const int32_t defaultPage = FDefaultSelector;
  steps.Complete = [&](TReferentItem* copy) {
    auto it = pageCopies.find(defaultPage);
    if (it == pageCopies.end()) return;
    auto* group = static_cast<TSelectorGroup*>(copy);
    EditAndPost(group, [&] { group->FDefaultSelector = it->second; });
  };
  return static_cast<TSelectorGroup*>(CopyItemWithChildren(this, pages, steps));
}

TSelector* TSelector::CopyWithButtons() {
  std::vector<TReferentItem*> buttons;
  for (TSelectorDetail* d : GetDetails())
    if (d->FTradeObject != toSelector) buttons.push_back(d);
  return static_cast<TSelector*>(CopyWithChildren(buttons));
}

TCustomNamedClassifierItem* TSelector::CopyWithChildren(const std::vector<TReferentItem*>& buttons) {
  TCopyWithChildren steps;
  steps.Adjust = [this](TReferentItem* copy, TReferentItem* source) {
    if (source == this) static_cast<TSelector*>(copy)->SetSelectorGroup(FSelectorGroup);
  };
  return static_cast<TSelector*>(CopyItemWithChildren(this, buttons, steps));
}

}  // namespace vq
