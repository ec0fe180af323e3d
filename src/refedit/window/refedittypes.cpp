#include "refedit/window/refedittypes.h"

#include <algorithm>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "refedit/tree/chooser.h"
#include "refedit/window/refeditform.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/prioritycol.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_BEGIN_CLASS(TInternalClassifier)
VQ_END_CLASS

TInternalClassifier::TInternalClassifier() : TClassifier(TClassifierItem::StaticClass(), 16, 16) {
  // Its leaves hang flat under the root through their helpers, not through a parent property.
  LeafChildMode = 0;
  FlatTree = true;
}

TInternalClassifier::~TInternalClassifier() { helpers_.clear(); }

TInternalClassifier* TInternalClassifier::CreateInternalClassifier(const std::string& name) {
  auto* classifier = new TInternalClassifier;
  classifier->SetSynchronizer(nullptr);
  classifier->SetRemoteSource(false);
  if (TAllReferences* registry = AllReferences()) {
    int n = 0;
    std::string unique = Format("%s-%d", {TVarRec(name), TVarRec(n)});
    while (registry->IndexOf(unique) >= 0) unique = Format("%s-%d", {TVarRec(name), TVarRec(++n)});
    classifier->SetName(unique);
    classifier->LoadFromProvider(true);
  } else {
    classifier->MarkLoaded();
  }
  classifier->FindRoot();
  // The owner's reference keeps it alive past the registry's stop.
  classifier->_AddRef();
  classifier->refs_ = 1;
  return classifier;
}

void TInternalClassifier::AddLeafCollection(TReferentCollection* collection) {
  helpers_.push_back(std::make_unique<TFlatTreeClassifierHelper>(collection, this));
  GetLeafCollections().AddCollection(collection);
}

void TInternalClassifier::Release() {
  if (--refs_ > 0) return;
  Free();
}

void TInternalClassifier::LoadFromServer(bool reloadAll, const std::string& reason) { FindRoot(); }

// --- TvqTab: link tabs, add commands and orders

namespace {

// An integer (or, with enums, enumeration) property of the class, or null.
const TPropInfo* FindTabProperty(TClass cls, const std::string& name, bool enums) {
  if (cls == nullptr || name.empty()) return nullptr;
  const TPropInfo* p = cls->FindProperty(name);
  if (p == nullptr) return nullptr;
  const TTypeKind kind = GetPropKind(p);
  return kind == tkInteger || (enums && kind == tkEnumeration) ? p : nullptr;
}

bool TabClassInherits(TClass cls, TClass ancestor) {
  return cls != nullptr && ancestor != nullptr && cls->InheritsFrom(ancestor);
}

void TabAssert(bool ok, const char* message, int line) {
  if (!ok) AssertFailed(message, "RefIntf", line);
}

}  // namespace

void TvqTab::SetLinkPropName(const std::string& name) {
  if (name == linkPropName_) return;
  linkProp_ = FindTabProperty(ItemClass, name, false);
  linkPropName_ = linkProp_ != nullptr ? name : std::string();
}

void TvqTab::SetTagPropName(const std::string& name) {
  if (name == tagPropName_) return;
  tagProp_ = FindTabProperty(ItemClass, name, true);
  tagPropName_ = tagProp_ != nullptr ? name : std::string();
}

void TvqTab::AddRefInfo(int32_t refNo, TClass itemClass, std::function<bool(TReferentItem*)> filter,
                        int32_t refInfoTag) {
  TReferentCollection* collection = refNo != 0 ? CollectionByRefNo(refNo) : nullptr;
  TabAssert(collection != nullptr, "Assertion failure", 1);
  TabAssert(linkProp_ != nullptr && (refInfos_.empty() || tagProp_ != nullptr), "Assertion failure", 2);
  if (itemClass == nullptr) itemClass = collection->GetItemClass();
  for (const TTabRefInfo& info : refInfos_) {
    if (info.RefNo == refNo && info.ItemClass == itemClass) return;
    TabAssert(info.RefInfoTag != refInfoTag, "Same RefInfoTag in TvqTab.AddRefInfo", 3);
  }
  refInfos_.push_back(TTabRefInfo{refNo, collection, refInfoTag, itemClass, std::move(filter)});
  if (Owner != nullptr) Owner->RegisterLinkSource(collection, true);
}

void TvqTab::ClearRefInfos() {
  std::vector<TTabRefInfo> old = std::move(refInfos_);
  refInfos_.clear();
  if (Owner != nullptr)
    for (const TTabRefInfo& info : old) Owner->RegisterLinkSource(info.Collection, false);
}

bool TvqTab::IsRefInfoCollection(const TReferentCollection* collection) const {
  for (const TTabRefInfo& info : refInfos_)
    if (info.Collection == collection && IsTagShown(info.RefInfoTag)) return true;
  return false;
}

bool TvqTab::CanLinkItem(TReferentItem* item) const {
  if (item == nullptr) return false;
  for (const TTabRefInfo& info : refInfos_)
    if (info.Collection == item->GetCollection() && IsTagShown(info.RefInfoTag) && (!info.Filter || info.Filter(item)))
      return true;
  return false;
}

int32_t TvqTab::GetRefInfoTagFor(TReferentItem* item) const {
  if (item == nullptr) return 0;
  const TClass cls = item->ClassType();
  for (const TTabRefInfo& info : refInfos_)
    if (info.ItemClass == cls && info.RefInfoTag != 0) return info.RefInfoTag;
  for (const TTabRefInfo& info : refInfos_)
    if (TabClassInherits(cls, info.ItemClass)) return info.RefInfoTag;
  return 0;
}

TReferentCollection* TvqTab::GetTargetCollection(TReferentItem* linkItem) const {
  TReferentCollection* own = GetCollection(this);
  if (linkItem == nullptr || own == nullptr || linkItem->GetCollection() != own) return nullptr;
  const int64_t tag = tagProp_ != nullptr ? GetOrdProp(linkItem, tagProp_) : -1;
  for (const TTabRefInfo& info : refInfos_)
    if (tag == -1 || info.RefInfoTag == tag) return info.Collection;
  return nullptr;
}

TReferentItem* TvqTab::GetLinkTarget(TReferentItem* linkItem) const {
  if (linkProp_ == nullptr) return nullptr;
  TReferentCollection* target = GetTargetCollection(linkItem);
  if (target == nullptr) return nullptr;
  return target->Find(static_cast<int32_t>(GetOrdProp(linkItem, linkProp_)));
}

TReferentItem* TvqTab::FindLinkTo(TReferentItem* target, TReferentItem* group) const {
  TReferentCollection* own = GetCollection(this);
  if (target == nullptr || own == nullptr || linkProp_ == nullptr) return nullptr;
  const int32_t tag = GetRefInfoTagFor(target);
  if (tag < 0) return nullptr;
  for (int32_t i = 0; i < own->GetCount(); ++i) {
    TReferentItem* item = own->Item(i);
    if (GetOrdProp(item, linkProp_) != target->GetIdent()) continue;
    if (tagProp_ != nullptr && GetOrdProp(item, tagProp_) != tag) continue;
    if (group != nullptr && !ItemHasChild(group, item)) continue;
    return item;
  }
  return nullptr;
}

bool TvqTab::ChooseLinkedItems(TUserDialogs& dialogs, bool single) {
  if (!IsLinkTab()) return false;
  LinkedItems.clear();
  std::vector<const TTabRefInfo*> entries;
  std::vector<std::string> lines;
  for (const TTabRefInfo& info : refInfos_) {
    if (!IsTagShown(info.RefInfoTag)) continue;
    entries.push_back(&info);
    lines.push_back(GetClassCaption(info.ItemClass));
  }
  const int chosen = ChooseString(dialogs, Translate("Choose Items Type"), lines);
  if (chosen < 0 || chosen >= static_cast<int>(entries.size())) return true;
  const TTabRefInfo& info = *entries[size_t(chosen)];
  TRefEditFormClass form = FindRefEditFormClass(info.ItemClass, kRefEditModeChoose);
  if (form != nullptr && info.Collection != nullptr)
    ChooseItems(dialogs, form, info.ItemClass, &LinkedItems, info.Filter, single);
  return true;
}

const TvqTab* TvqTab::ParentTab() const {
  if (Owner == nullptr || ParentIndex < 0 || ParentIndex == Index) return nullptr;
  const std::vector<TvqTab>& tabs = Owner->TabSet().List();
  return ParentIndex < static_cast<int>(tabs.size()) ? &tabs[size_t(ParentIndex)] : nullptr;
}

TReferentCollection* TvqTab::GetCollection(const TvqTab* tab) {
  // A cycle of parents would never end; a walk longer than the tabs has one.
  for (size_t steps = 0; tab != nullptr; ++steps) {
    const TvqTab* parent = tab->ParentTab();
    if (tab->Collection != nullptr || parent == nullptr || steps > tab->Owner->TabSet().List().size())
      return tab->Collection;
    tab = parent;
  }
  return nullptr;
}

TClass TvqTab::GetItemClass(const TvqTab* tab) {
  for (size_t steps = 0; tab != nullptr; ++steps) {
    const TvqTab* parent = tab->ParentTab();
    if (tab->ItemClass != nullptr || parent == nullptr || steps > tab->Owner->TabSet().List().size())
      return tab->ItemClass;
    tab = parent;
  }
  return nullptr;
}

bool TvqTab::SuitableAddAction(const TvqAddAction* action) const {
  TabAssert(action != nullptr, "TvqTab.SuitableAddAction: illegal action parameter", 4);
  const bool ownTab = action->TabIndex == Index || (ParentIndex >= 0 && action->TabIndex == ParentIndex);
  return ownTab && TabClassInherits(action->ItemClass, GetItemClass(this));
}

void TvqTab::SortItems(ITreeSource& source, std::vector<TReferentItem*>& items, TvqArrangeStyle style) {
  if (style == asCustom || style == asNone) return;
  std::stable_sort(items.begin(), items.end(), [&](TReferentItem* a, TReferentItem* b) {
    if (style == asAuto) {
      auto* pa = a != nullptr ? ObjectAs<TCustomPriorityCollection>(a->GetCollection()) : nullptr;
      auto* pb = b != nullptr ? ObjectAs<TCustomPriorityCollection>(b->GetCollection()) : nullptr;
      if (pa != nullptr && pa == pb) return pa->GetOrder().IndexOf(a) < pa->GetOrder().IndexOf(b);
    }
    return CompareByArrangeStyle(source, a, b, style) < 0;
  });
}

}  // namespace vq
