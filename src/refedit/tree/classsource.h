// The tree's view of a real classifier: children through the classifier
// nodes' child lists, levels by the leaf collections below the classifier,
// statuses, captions and codes of the domain, and the item-access hook.
// Without a classifier it answers only about the items themselves.
#pragma once

#include <unordered_map>

#include "refedit/tree/classtree.h"

namespace vq {

class TClassifier;
class TReferentCollection;

class TClassifierTreeSource : public ITreeSource {
 public:
  explicit TClassifierTreeSource(TClassifier& classifier);
  // Without classifier: the items' own texts and keys for a window without tree.
  TClassifierTreeSource() = default;

  TReferentItem* Root() override;
  void ClassifierItems(std::vector<TReferentItem*>& out) override;
  void Children(TReferentItem* item, std::vector<TReferentItem*>& out) override;
  TReferentItem* Parent(TReferentItem* item) override;
  int Level(TReferentItem* item) override;
  TClass DeclaredClass(TReferentItem* item) override;
  bool Allowed(TReferentItem* item) override;
  bool HasStatus(TReferentItem* item) override;
  bool StatusDeleted(TReferentItem* item) override;
  std::string Caption(TReferentItem* item) override;
  std::string Name(TReferentItem* item) override;
  std::string AltName(TReferentItem* item) override;
  int64_t Code(TReferentItem* item) override;
  int Status(TReferentItem* item) override;
  TListingFacts ListingFacts(TReferentItem* item) override;

 private:
  void AddLevels(TClassifier& classifier, int level);
  TClassifier* classifier_ = nullptr;
  std::unordered_map<const TReferentCollection*, int> levels_;
};

}  // namespace vq
