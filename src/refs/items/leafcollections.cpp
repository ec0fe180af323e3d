#include "refs/items/leafcollections.h"

#include <algorithm>

#include "refs/items/classif.h"
#include "refs/items/refcollection.h"

namespace vq {

namespace {
constexpr const char* kLeafCollectionsUnit = "STANDART/classif";
}  // namespace

VQ_BEGIN_CLASS(TFlatTreeClassifierHelper)
VQ_IMPLEMENTS(IChildCollectionHelper);
VQ_END_CLASS

// --- TLeafCollections

TReferentCollection* TLeafCollections::GetCollection(int32_t index) const {
  return index >= 0 && index < Count() ? list_[size_t(index)] : nullptr;
}

TReferentCollection* TLeafCollections::FindByRefNo(int32_t refNo) const {
  for (TReferentCollection* c : list_)
    if (c->GetRefID() == refNo || c->GetRefID() == refNo + 1000) return c;
  return nullptr;
}

int32_t TLeafCollections::IndexOf(const TReferentCollection* collection) const {
  auto it = std::find(list_.begin(), list_.end(), collection);
  return it == list_.end() ? -1 : static_cast<int32_t>(it - list_.begin());
}

int32_t TLeafCollections::AddCollection(TReferentCollection* collection) {
  if (collection == nullptr) AssertFailed("AddCollection: not a reference collection", kLeafCollectionsUnit, __LINE__);
  if (int32_t at = IndexOf(collection); at >= 0) return at;
  list_.push_back(collection);
  if (!Removing) Added(collection);
  return Count() - 1;
}

void TLeafCollections::Delete(int32_t index) {
  TReferentCollection* collection = Extract(index);
  if (collection != nullptr) Removed(collection);
}

TReferentCollection* TLeafCollections::Extract(int32_t index) {
  if (index < 0 || index >= Count()) return nullptr;
  TReferentCollection* collection = list_[size_t(index)];
  list_.erase(list_.begin() + index);
  return collection;
}

void TLeafCollections::Clear() {
  for (int32_t i = Count() - 1; i >= 0; --i) Delete(i);
}

void TLeafCollections::Added(TReferentCollection* collection) {
  collection->AddUsingClassifier(Classifier);
  if (Classifier->LeafChildMode == 2) Classifier->CreateOwnedHelper(Classifier->ParentFieldName, collection);
  TClassifierItem* root = Classifier->GetRoot();
  if (Classifier->IsLoaded() && Classifier->FlatTree && root != nullptr && (Classifier->Options & 2) != 0)
    for (int32_t i = 0; i < collection->GetCount(); ++i) root->LinkChild(collection->Item(i));
}

void TLeafCollections::Removed(TReferentCollection* collection) {
  const bool wasRemoving = Removing;
  Removing = true;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{Removing, wasRemoving};
  collection->RemoveUsingClassifier(Classifier);
  if (Classifier->LeafChildMode != 2) return;
  for (IChildCollectionHelper* h : Classifier->GetHelpers()) {
    auto* helper = dynamic_cast<TChildReferentCollectionHelper*>(h);
    if (helper != nullptr && helper->GetCollection() == collection) {
      RemoveHelper(Classifier, helper);
      helper->DetachClassifier();
      Classifier->FreeOwnedHelper(helper);
      break;
    }
  }
}

// --- TFlatTreeClassifierHelper

TFlatTreeClassifierHelper::TFlatTreeClassifierHelper(TReferentCollection* collection, TClassifier* classifier)
    : Collection(collection), Classifier(classifier) {
  SkipCount = (collection == classifier ? 1 : 0) + (IsCashesList() ? 1 : 0);
  if (Classifier) AddHelper(Classifier, this, true);
}

TFlatTreeClassifierHelper::~TFlatTreeClassifierHelper() {
  if (Classifier) RemoveHelper(Classifier, this);
}

int32_t TFlatTreeClassifierHelper::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

bool TFlatTreeClassifierHelper::IsCashesList() const {
  return Collection != nullptr && Collection->ClassName() == "TCashesList";
}

void TFlatTreeClassifierHelper::Refuse(int32_t parentIdent, int32_t childIdent, int line) const {
  AssertFailed((Classifier ? Classifier->GetDebugName() : std::string("nil")) + " - " + std::to_string(parentIdent) +
                   " - " + std::to_string(childIdent),
               kLeafCollectionsUnit, line);
}

int32_t TFlatTreeClassifierHelper::GetChildCount(TReferentItem* parent) {
  if (parent == nullptr || parent->GetIdent() != 0) return 0;
  return std::max(0, Collection->GetCount() - SkipCount);
}

TReferentItem* TFlatTreeClassifierHelper::GetChildAt(TReferentItem* parent, int32_t index) {
  if (parent == nullptr || parent->GetIdent() != 0 || index < 0) return nullptr;
  auto skip = [&](int32_t ident) {
    int32_t position = 0;
    if (!Collection->SearchIdent(ident, position))
      AssertFailed(Collection->GetDebugName() + ": no item " + std::to_string(ident), kLeafCollectionsUnit, __LINE__);
    if (index >= position) ++index;
  };
  if (IsCashesList()) skip(-1);
  if (Collection == Classifier) skip(0);
  return Collection->Item(index);
}

void TFlatTreeClassifierHelper::ForEachChild(TReferentItem* parent, std::span<const TVarRec> args, bool& stop,
                                             TChildCallback callback, void* data) {
  if (parent == nullptr || parent->GetIdent() != 0 || callback == nullptr) return;
  const bool cashes = IsCashesList();
  const bool own = Collection == Classifier;
  std::vector<TReferentItem*> children;
  for (int32_t i = 0; i < Collection->GetCount(); ++i) {
    auto* item = Collection->Item(i);
    if ((cashes && item->GetIdent() == -1) || (own && item->GetIdent() == 0)) continue;
    children.push_back(item);
  }
  for (TReferentItem* child : children) {
    callback(data, parent, child, stop, args);
    if (stop) break;
  }
}

bool TFlatTreeClassifierHelper::IsChildOf(TReferentItem* parent, TReferentItem* child) {
  if (parent == nullptr || child == nullptr || parent->GetIdent() != 0) return false;
  return child->GetCollection() == Collection;
}

void TFlatTreeClassifierHelper::ClearChildParent(TReferentItem* parent, TReferentItem* child, bool) {
  Refuse(parent ? parent->GetIdent() : 0, child ? child->GetIdent() : 0, __LINE__);
}

void TFlatTreeClassifierHelper::SetChildParent(TReferentItem* parent, TReferentItem* child) {
  if (parent == nullptr || parent->GetIdent() != 0)
    Refuse(parent ? parent->GetIdent() : 0, child ? child->GetIdent() : 0, __LINE__);
  if (auto* node = ObjectAs<TClassifierItem>(parent)) {
    node->BeforeAddChild(child, nLeafChildAdded, true, 0);
    node->AfterAddChild(child, nLeafChildAdded, true, 0);
  }
}

}  // namespace vq
