#include "refs/items/childreferent.h"

#include "rtl/scopeguard.h"

#include <algorithm>

#include "core/system/errors.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {

tErrorDescr eParentLoop{.Code = 410,
                        .Raise = 1,
                        .NoLastError = 1,
                        .Format = "Can't add item %d as child of item %d, parent loop in collection %s"};
tErrorDescr eParentLoopLoading{
    .Code = 464, .NoLastError = 1, .Format = "Can't add item %d as child of item %d, parent loop in collection %s"};

constexpr const char* kChildReferentUnit = "STANDART/ChildReferent";

TClassifierItem* NodeOf(TClassifier* classifier, int32_t ident) {
  if (classifier == nullptr) return nullptr;
  return ObjectAs<TClassifierItem>(classifier->FindItem(ident));
}

}  // namespace

VQ_BEGIN_CLASS(TCustomChildReferentCollectionHelper)
VQ_IMPLEMENTS(IChildCollectionHelper);
VQ_IMPLEMENTS(IIndexWithClassifier);
VQ_END_CLASS

VQ_BEGIN_CLASS(TChildReferentCollectionHelper)
VQ_END_CLASS

// --- TCustomChildReferentCollectionHelper

TCustomChildReferentCollectionHelper::TCustomChildReferentCollectionHelper(TClassifier* classifier,
                                                                           TReferentCollection* collection)
    : TRefCollectionIndex(nullptr), Classifier(classifier) {
  // Built by the first query: the keys come from the concrete class.
  RegisterUnowned(collection);
  if (Classifier) AddHelper(Classifier, this, false);
}

TCustomChildReferentCollectionHelper::~TCustomChildReferentCollectionHelper() {
  if (Classifier) RemoveHelper(Classifier, this);
}

int32_t TCustomChildReferentCollectionHelper::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

TReferentItem* TCustomChildReferentCollectionHelper::FindItem(TReferentCollection* collection, int32_t ident,
                                                              bool raise) {
  return vq::FindItem(collection, ident, raise);
}

TReferentCollection* TCustomChildReferentCollectionHelper::GetClassifier() { return Classifier; }

int32_t TCustomChildReferentCollectionHelper::GetParentLink(TReferentItem* item, TReferentItem*& parent) {
  int32_t ident = 0;
  GetParent(item, ident, parent);
  return ident;
}

bool TCustomChildReferentCollectionHelper::AcceptsItem(TReferentItem* item) {
  return item != nullptr && item->GetIdent() > 0;
}

std::string TCustomChildReferentCollectionHelper::ChildKey(int32_t parentIdent, int32_t childIdent) {
  const uint64_t v = MakePriorityKey(parentIdent, childIdent);
  std::string key(8, '\0');
  for (int i = 0; i < 8; ++i) key[size_t(i)] = static_cast<char>(v >> (56 - 8 * i));
  return key;
}

void TCustomChildReferentCollectionHelper::GetItemKey(TReferentItem* item, std::string& key) {
  key = ChildKey(GetParentIdent(item), item->GetIdent());
}

bool TCustomChildReferentCollectionHelper::NeedsRebuild() const {
  if (stale_) return true;
  if (Collection == nullptr) return false;
  // Items entering a loading or bulk-filling collection reach no index.
  return (!Collection->IsLoaded() || Collection->IsUpdating()) && builtStamp_ != Collection->GetItemsStamp();
}

void TCustomChildReferentCollectionHelper::Rebuild() {
  pending_.clear();
  if (Collection == nullptr) {
    TRefCollectionIndex::Clear();
    stale_ = false;
    return;
  }
  TRefCollectionIndex::Rebuild();
  stale_ = false;
  builtStamp_ = Collection->GetItemsStamp();
}

void TCustomChildReferentCollectionHelper::Clear() {
  TRefCollectionIndex::Clear();
  pending_.clear();
  stale_ = true;
}

void TCustomChildReferentCollectionHelper::EnsureIndex() {
  if (NeedsRebuild()) {
    Rebuild();
    return;
  }
  if (pending_.empty()) return;
  const std::vector<TReferentItem*> pending = std::move(pending_);
  pending_.clear();
  for (TReferentItem* item : pending) TRefCollectionIndex::Place(item);
}

void TCustomChildReferentCollectionHelper::Place(TReferentItem* item) {
  // A rebuild due anyway takes the item as it is then.
  if (item == nullptr || NeedsRebuild()) return;
  if (std::find(pending_.begin(), pending_.end(), item) != pending_.end()) return;
  // Past a share of the entries, one rebuild costs less than placing each.
  if (pending_.size() > 64 + size_t(Count) / 8) {
    Invalidate();
    pending_.clear();
    return;
  }
  pending_.push_back(item);
}

bool TCustomChildReferentCollectionHelper::RemoveItem(TReferentItem* item) {
  std::erase(pending_, item);
  return TRefCollectionIndex::RemoveItem(item);
}

void TCustomChildReferentCollectionHelper::ParentRange(int32_t parentIdent, int32_t& first, int32_t& last) {
  EnsureIndex();
  Find(ChildKey(parentIdent, INT32_MIN), first);
  if (parentIdent == INT32_MAX) {
    last = Count;
    return;
  }
  Find(ChildKey(parentIdent + 1, INT32_MIN), last);
}

bool TCustomChildReferentCollectionHelper::FindFirstChild(int32_t parentIdent, int32_t& position) {
  int32_t last = 0;
  ParentRange(parentIdent, position, last);
  return position < last;
}

int32_t TCustomChildReferentCollectionHelper::GetChildCount(TReferentItem* parent) {
  if (parent == nullptr) return 0;
  int32_t first = 0, last = 0;
  ParentRange(parent->GetIdent(), first, last);
  return last - first;
}

TReferentItem* TCustomChildReferentCollectionHelper::GetChildAt(TReferentItem* parent, int32_t index) {
  if (parent == nullptr || index < 0) return nullptr;
  int32_t first = 0, last = 0;
  ParentRange(parent->GetIdent(), first, last);
  return index < last - first ? ChildToItem(ItemAt(first + index)) : nullptr;
}

void TCustomChildReferentCollectionHelper::ForEachChild(TReferentItem* parent, std::span<const TVarRec> args,
                                                        bool& stop, TChildCallback callback, void* data) {
  if (parent == nullptr || callback == nullptr) return;
  int32_t first = 0, last = 0;
  ParentRange(parent->GetIdent(), first, last);
  std::vector<TReferentItem*> children;
  children.reserve(size_t(last - first));
  for (int32_t i = first; i < last; ++i) children.push_back(ChildToItem(ItemAt(i)));
  for (TReferentItem* child : children) {
    callback(data, parent, child, stop, args);
    if (stop) break;
  }
}

bool TCustomChildReferentCollectionHelper::IsChildOf(TReferentItem* parent, TReferentItem* child) {
  if (parent == nullptr || child == nullptr) return false;
  EnsureIndex();
  int32_t position;
  return Find(ChildKey(parent->GetIdent(), child->GetIdent()), position);
}

void TCustomChildReferentCollectionHelper::Rekey(TReferentItem* child, int32_t oldParent, int32_t newParent) {
  if (NeedsRebuild() || !AcceptsItem(child)) return;
  int32_t position;
  if (Find(ChildKey(oldParent, child->GetIdent()), position) && ItemAt(position) == child) {
    AtDelete(position);
  } else if (const int32_t at = IndexOf(child); at >= 0) {
    AtDelete(at);  // under a value written behind the index
  }
  std::string key = ChildKey(newParent, child->GetIdent());
  if (Find(key, position) && ItemAt(position) != child) {
    // Another item under the same key cannot be: the index is not current.
    Invalidate();
    return;
  }
  InsertSorted(child);
}

// --- TChildReferentCollectionHelper

TChildReferentCollectionHelper::TChildReferentCollectionHelper(TClassifier* classifier, std::string_view parentPropName,
                                                               TReferentCollection* collection)
    : TCustomChildReferentCollectionHelper(nullptr, collection) {
  if (classifier == nullptr || collection == nullptr)
    AssertFailed("no classifier or collection", kChildReferentUnit, __LINE__);
  if (classifier->LeafChildMode != 2 && collection != classifier)
    AssertFailed("leaf child mode is not 2", kChildReferentUnit, __LINE__);
  TClass itemClass = collection->GetItemClass();
  const TPropInfo* prop = itemClass ? itemClass->FindProperty(parentPropName) : nullptr;
  if (prop == nullptr || prop->Kind != tkInteger)
    AssertFailed(itemClass ? itemClass->ClassName() : std::string("nil"), kChildReferentUnit, __LINE__);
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

bool TChildReferentCollectionHelper::ServesProperty(std::string_view name) { return ParentPropInfo->Name == name; }

void TChildReferentCollectionHelper::GetParent(TReferentItem* child, int32_t& parentIdent, TReferentItem*& parent) {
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
  const bool loaded = Collection != nullptr && Collection->IsLoaded();
  const std::string colName = Collection ? Collection->GetCollectionName() : std::string();
  if (newParent != nullptr && static_cast<TReferentItem*>(newParent) == child) {
    if (loaded) RaiseRefError(eParentLoop, {child->GetIdent(), newValue, colName});
    ProcessErrorDescr(eParentLoopLoading, {child->GetIdent(), newValue, colName});
    return;
  }
  const int32_t origin = loaded ? 0 : (Collection && Collection->IsLoadingFromServer() ? 1 : 0);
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
    AssertFailed("No setter for " + ParentPropInfo->Name + " in class " + child->ClassName(), kChildReferentUnit,
                 __LINE__);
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
  std::vector<TRefCollectionIndex*> serving;
  if (collection && collection->GetIndexes())
    for (int32_t i = 0; i < collection->GetIndexes()->Count(); ++i)
      if (TRefCollectionIndex* index = collection->GetIndexes()->At(i); index->ServesProperty(propName))
        serving.push_back(index);
  if (serving.empty()) {
    stored = value;
    return;
  }
  // Each index sees the old value, so each re-keys its own entry; the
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
