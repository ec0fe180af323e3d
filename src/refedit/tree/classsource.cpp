#include "refedit/tree/classsource.h"

#include <unordered_set>

#include "domain/staff/access.h"
#include "refs/items/classif.h"
#include "refs/items/leafcollections.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "ui/editorhooks.h"

namespace vq {

TClassifierTreeSource::TClassifierTreeSource(TClassifier& classifier) : classifier_(&classifier) {
  AddLevels(classifier, 0);
}

void TClassifierTreeSource::AddLevels(TClassifier& classifier, int level) {
  if (!levels_.emplace(&classifier, level).second) return;
  TLeafCollections& leaves = classifier.GetLeafCollections();
  for (int32_t i = 0; i < leaves.Count(); ++i) {
    TReferentCollection* leaf = leaves.GetCollection(i);
    if (leaf == nullptr || leaf == &classifier) continue;
    if (auto* sub = dynamic_cast<TClassifier*>(leaf))
      AddLevels(*sub, level + 1);
    else
      levels_.emplace(leaf, level + 1);
  }
}

TReferentItem* TClassifierTreeSource::Root() { return classifier_ != nullptr ? classifier_->GetRoot() : nullptr; }

void TClassifierTreeSource::ClassifierItems(std::vector<TReferentItem*>& out) {
  if (classifier_ == nullptr) return;
  for (int32_t i = 0; i < classifier_->GetCount(); ++i) out.push_back(classifier_->Item(i));
}

void TClassifierTreeSource::Children(TReferentItem* item, std::vector<TReferentItem*>& out) {
  if (item == nullptr && classifier_ == nullptr) return;
  auto* node = dynamic_cast<TClassifierItem*>(item != nullptr ? item : classifier_->GetRoot());
  if (node == nullptr) return;
  // A node's child list can hold a child twice (once per way it is linked);
  // the tree and the list show it once.
  const int32_t count = node->GetChildCountIntf();
  std::unordered_set<const TReferentItem*> seen;
  for (int32_t i = 0; i < count; ++i) {
    TReferentItem* child = node->GetChildIntf(i);
    if (child != nullptr && seen.insert(child).second) out.push_back(child);
  }
}

TReferentItem* TClassifierTreeSource::Parent(TReferentItem* item) {
  if (item == nullptr || classifier_ == nullptr) return nullptr;
  // The window's classifier first: a leaf collection may be a classifier of
  // its own (with its own parents) that this tree does not show.
  if (TReferentItem* parent = classifier_->GetParentItem(item)) return parent;
  auto* own = dynamic_cast<TClassifier*>(item->GetCollection());
  return own != nullptr && own != classifier_ && levels_.count(own) != 0 ? own->GetParentItem(item) : nullptr;
}

int TClassifierTreeSource::Level(TReferentItem* item) {
  auto it = levels_.find(item->GetCollection());
  return it == levels_.end() ? -1 : it->second;
}

// The class the item stands for (a price type holds its kind in a field, not in its class).
TClass TClassifierTreeSource::DeclaredClass(TReferentItem* item) { return item->GetRealClass(); }
bool TClassifierTreeSource::Allowed(TReferentItem* item) { return ItemAllowedHook(item); }
bool TClassifierTreeSource::HasStatus(TReferentItem* item) { return HasItemStatus(item); }
bool TClassifierTreeSource::StatusDeleted(TReferentItem* item) { return IsItemDeleted(item); }
std::string TClassifierTreeSource::Caption(TReferentItem* item) { return item->GetItemName(); }
std::string TClassifierTreeSource::Name(TReferentItem* item) { return item->GetCaption(false); }
std::string TClassifierTreeSource::AltName(TReferentItem* item) { return item->GetAltName(); }
int64_t TClassifierTreeSource::Code(TReferentItem* item) { return GetItemCode(item); }
ITreeSource::TListingFacts TClassifierTreeSource::ListingFacts(TReferentItem* item) {
  const bool hasStatus = HasItemStatus(item);
  return {Level(item), ItemAllowedHook(item), hasStatus, hasStatus && IsItemDeleted(item)};
}

int TClassifierTreeSource::Status(TReferentItem* item) { return static_cast<int>(GetItemStatus(item)); }

}  // namespace vq
