#include "refs/childreferent.h"

#include "rtl/scopeguard.h"

#include <algorithm>

#include "core/errors.h"
#include "refs/classif.h"
#include "refs/refcollection.h"
#include "refs/referrors.h"

namespace vq {

namespace {

tErrorDescr eParentLoop{410, 1, 0, 0, 1, 0, "Can't add item %d as child of item %d, parent loop in collection %s"};
tErrorDescr eParentLoopLoading{464, 0, 0, 0, 1, 0,
                               "Can't add item %d as child of item %d, parent loop in collection %s"};

constexpr const char* kUnit = "STANDART/ChildReferent";

TClassifierItem* NodeOf(TClassifier* classifier, int32_t ident) {
  if (classifier == nullptr) return nullptr;
  return ObjectAs<TClassifierItem>(classifier->FindItem(ident));
}

}  // namespace

VQ_BEGIN_CLASS(TCustomChildReferentCollectionHelper)
  VQ_IMPLEMENTS(IChildCollectionHelper);
VQ_END_CLASS

VQ_BEGIN_CLASS(TChildReferentCollectionHelper)
VQ_END_CLASS

// --- TCustomChildReferentCollectionHelper

TCustomChildReferentCollectionHelper::TCustomChildReferentCollectionHelper(TClassifier* classifier,
                                                                           TReferentCollection* collection)
    : Classifier(classifier), Collection(collection) {
  if (Classifier) AddHelper(Classifier, this, false);
}

TCustomChildReferentCollectionHelper::~TCustomChildReferentCollectionHelper() {
  if (Classifier) RemoveHelper(Classifier, this);
}

int32_t TCustomChildReferentCollectionHelper::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

bool TCustomChildReferentCollectionHelper::AcceptsItem(TReferentItem* item) {
  return item != nullptr && item->GetIdent() > 0;
}

void TCustomChildReferentCollectionHelper::EnsureIndex() {
  if (builtStamp_ == Collection->ItemsStamp) return;
  entries_.clear();
  entries_.reserve(static_cast<size_t>(Collection->GetCount()));
  for (int32_t i = 0; i < Collection->GetCount(); ++i) {
    auto* item = static_cast<TReferentItem*>(Collection->GetItem(i));
    if (AcceptsItem(item)) entries_.push_back({MakePriorityKey(GetParentIdent(item), item->GetIdent()), item});
  }
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.Key < b.Key; });
  builtStamp_ = Collection->ItemsStamp;
}

void TCustomChildReferentCollectionHelper::ParentRange(int32_t parentIdent, size_t& first, size_t& last) {
  EnsureIndex();
  const uint64_t low = MakePriorityKey(parentIdent, INT32_MIN);
  const uint64_t high = low | 0xFFFFFFFFu;
  auto byKey = [](const Entry& e, uint64_t k) { return e.Key < k; };
  first = static_cast<size_t>(std::lower_bound(entries_.begin(), entries_.end(), low, byKey) - entries_.begin());
  last = static_cast<size_t>(
      std::upper_bound(entries_.begin(), entries_.end(), high, [](uint64_t k, const Entry& e) { return k < e.Key; }) -
      entries_.begin());
}

bool TCustomChildReferentCollectionHelper::FindFirstChild(int32_t parentIdent, int32_t& position) {
  size_t first = 0, last = 0;
  ParentRange(parentIdent, first, last);
  position = static_cast<int32_t>(first);
  return first < last;
}

int32_t TCustomChildReferentCollectionHelper::GetChildCount(TReferentItem* parent) {
  if (parent == nullptr) return 0;
  size_t first = 0, last = 0;
  ParentRange(parent->GetIdent(), first, last);
  return static_cast<int32_t>(last - first);
}

TReferentItem* TCustomChildReferentCollectionHelper::GetChildAt(TReferentItem* parent, int32_t index) {
  if (parent == nullptr || index < 0) return nullptr;
  size_t first = 0, last = 0;
  ParentRange(parent->GetIdent(), first, last);
  const size_t at = first + static_cast<size_t>(index);
  return at < last ? ChildToItem(entries_[at].Item) : nullptr;
}

void TCustomChildReferentCollectionHelper::ForEachChild(TReferentItem* parent, std::span<const TVarRec> args,
                                                        bool& stop, TChildCallback callback, void* data) {
  if (parent == nullptr || callback == nullptr) return;
  size_t first = 0, last = 0;
  ParentRange(parent->GetIdent(), first, last);
  std::vector<TReferentItem*> children;
  children.reserve(last - first);
  for (size_t i = first; i < last; ++i) children.push_back(ChildToItem(entries_[i].Item));
  for (TReferentItem* child : children) {
    callback(data, parent, child, stop, args);
    if (stop) break;
  }
}

bool TCustomChildReferentCollectionHelper::IsChildOf(TReferentItem* parent, TReferentItem* child) {
  if (parent == nullptr || child == nullptr) return false;
  EnsureIndex();
  const uint64_t key = MakePriorityKey(parent->GetIdent(), child->GetIdent());
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, uint64_t k) { return e.Key < k; });
  return it != entries_.end() && it->Key == key;
}

void TCustomChildReferentCollectionHelper::Rekey(TReferentItem* child, int32_t oldParent, int32_t newParent) {
  if (builtStamp_ != Collection->ItemsStamp) return;  // rebuilt on the next query anyway
  if (!AcceptsItem(child)) return;
  const uint64_t oldKey = MakePriorityKey(oldParent, child->GetIdent());
  auto byKey = [](const Entry& e, uint64_t k) { return e.Key < k; };
  auto it = std::lower_bound(entries_.begin(), entries_.end(), oldKey, byKey);
  while (it != entries_.end() && it->Key == oldKey && it->Item != child) ++it;
  if (it == entries_.end() || it->Item != child) {
    Invalidate();  // not where it should be: let the next query rebuild
    return;
  }
  entries_.erase(it);
  const uint64_t newKey = MakePriorityKey(newParent, child->GetIdent());
  entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), newKey,
                                   [](uint64_t k, const Entry& e) { return k < e.Key; }),
                  {newKey, child});
}

// --- TChildReferentCollectionHelper

TChildReferentCollectionHelper::TChildReferentCollectionHelper(TClassifier* classifier,
                                                               std::string_view parentPropName,
                                                               TReferentCollection* collection)
    : TCustomChildReferentCollectionHelper(nullptr, collection) {
  if (classifier == nullptr || collection == nullptr) AssertFailed("no classifier or collection", kUnit, __LINE__);
  if (classifier->LeafChildMode != 2 && collection != classifier)
    AssertFailed("leaf child mode is not 2", kUnit, __LINE__);
  TClass itemClass = collection->GetItemClass();
  const TPropInfo* prop = itemClass ? itemClass->FindProperty(parentPropName) : nullptr;
  if (prop == nullptr || prop->Kind != tkInteger)
    AssertFailed(itemClass ? itemClass->ClassName() : std::string("nil"), kUnit, __LINE__);
  ParentPropInfo = prop;
  Classifier = classifier;
  AddHelper(Classifier, this, false);
  IsLeafHelper = !IsOwnCollection(classifier);
}

std::string TChildReferentCollectionHelper::GetName() const {
  return ClassName() + ", childs of " + (Classifier ? Classifier->GetNameText() : std::string());
}

int32_t TChildReferentCollectionHelper::GetParentIdent(TReferentItem* item) {
  return static_cast<int32_t>(GetOrdProp(item, ParentPropInfo));
}

bool TChildReferentCollectionHelper::ServesProperty(std::string_view name) const {
  return ParentPropInfo->Name == name;
}

void TChildReferentCollectionHelper::GetParent(TReferentItem* child, int32_t& parentIdent,
                                               TReferentItem*& parent) {
  parentIdent = child ? GetParentIdent(child) : 0;
  parent = child ? NodeOf(Classifier, parentIdent) : nullptr;
}

bool TChildReferentCollectionHelper::IsChildOf(TReferentItem* parent, TReferentItem* child) {
  return parent != nullptr && child != nullptr && GetParentIdent(child) == parent->GetIdent();
}

void TChildReferentCollectionHelper::ModifyProperty(TReferentItem* child, int32_t& stored, int32_t newValue) {
  SetterReached = true;
  if (newValue == stored && !(child->HasFlag(TReferentItem::rfNew) && newValue == 0)) return;
  const int32_t oldValue = stored;
  TClassifierItem* oldParent = NodeOf(Classifier, oldValue);
  TClassifierItem* newParent = NodeOf(Classifier, newValue);
  const bool loaded = Collection->IsLoaded();
  if (newParent != nullptr && static_cast<TReferentItem*>(newParent) == child) {
    if (loaded)
      RaiseRefError(eParentLoop, {child->GetIdent(), newValue, Collection->GetCollectionName()});
    ProcessErrorDescr(eParentLoopLoading, {child->GetIdent(), newValue, Collection->GetCollectionName()});
    return;
  }
  const int32_t origin = loaded ? 0 : (Collection->LoadingFromServer ? 1 : 0);
  const int32_t added = IsLeafHelper ? nLeafChildAdded : nTreeChildAdded;
  const int32_t removed = IsLeafHelper ? nLeafChildRemoved : nTreeChildRemoved;
  if (newParent) newParent->BeforeAddChild(child, added, IsLeafHelper, origin);
  if (oldParent) oldParent->BeforeRemoveChild(child, removed, origin);
  stored = newValue;
  if (loaded)
    Rekey(child, oldValue, newValue);
  else
    Invalidate();
  if (Classifier && Classifier->IsLoaded()) {
    if (oldParent) oldParent->AfterRemoveChild(child, removed, origin);
    if (newParent) newParent->AfterAddChild(child, added, IsLeafHelper, origin);
  }
}

void TChildReferentCollectionHelper::WriteParent(TReferentItem* child, int32_t value, bool direct) {
  SetterReached = false;
  if (direct) {
    SetOrdProp(child, ParentPropInfo, value);
  } else {
    // Outside an edit the change goes through the child's own edit cycle;
    // the cancel ends an edit the post did not (a failed set or post).
    child->BeginEdit();
    ScopeExit cancel([&] { child->Cancel(); });
    SetOrdProp(child, ParentPropInfo, value);
    child->Post();
  }
  if (!SetterReached)
    AssertFailed("No setter for " + ParentPropInfo->Name + " in class " + child->ClassName(), kUnit, __LINE__);
}

void TChildReferentCollectionHelper::SetChildParent(TReferentItem* parent, TReferentItem* child) {
  if (parent == nullptr || child == nullptr) return;
  if (GetParentIdent(child) == parent->GetIdent()) return;
  const bool direct = child->HasFlag(TReferentItem::rfEditing) || child->HasFlag(TReferentItem::rfNew);
  WriteParent(child, parent->GetIdent(), direct);
}

void TChildReferentCollectionHelper::ClearChildParent(TReferentItem* parent, TReferentItem* child,
                                                      bool alreadyEditing) {
  if (child == nullptr) return;
  const bool direct =
      alreadyEditing && (child->HasFlag(TReferentItem::rfEditing) || child->HasFlag(TReferentItem::rfNew));
  WriteParent(child, 0, direct);
}

// --- routing of parent-property writes

void SetParentPropValue(TReferentItem* item, std::string_view propName, int32_t& stored, int32_t value) {
  TReferentCollection* collection = item ? item->GetCollection() : nullptr;
  std::vector<TChildReferentCollectionHelper*> serving;
  auto collect = [&](TReferentCollection* c) {
    auto* classifier = ObjectAs<TClassifier>(c);
    if (classifier == nullptr) return;
    for (IChildCollectionHelper* h : classifier->GetHelpers()) {
      auto* helper = dynamic_cast<TChildReferentCollectionHelper*>(h);
      if (helper && helper->GetCollection() == collection && helper->ServesProperty(propName) &&
          std::find(serving.begin(), serving.end(), helper) == serving.end())
        serving.push_back(helper);
    }
  };
  if (collection) {
    collect(collection);
    for (int32_t i = 0; i < collection->UsingClassifierCount(); ++i) collect(collection->GetUsingClassifierAt(i));
  }
  if (serving.empty()) {
    stored = value;
    return;
  }
  // Each helper sees the old value, so each re-keys its own index; the
  // first one writes the item's field.
  const int32_t old = stored;
  for (size_t i = 0; i < serving.size(); ++i) {
    if (i == 0) {
      serving[i]->ModifyProperty(item, stored, value);
    } else {
      int32_t local = old;
      serving[i]->ModifyProperty(item, local, value);
    }
  }
}

}  // namespace vq
