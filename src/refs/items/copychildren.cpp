#include "refs/items/copychildren.h"

#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/sync/transactions.h"

namespace vq {

namespace {

// Withdraws the copies, the last made first: one still new goes with its
// cancel, a posted one is deleted.
void Withdraw(std::vector<TReferentItem*>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    TReferentItem* copy = *it;
    try {
      if (copy->HasFlag(TReferentItem::rfNew)) {
        copy->Cancel();
        continue;
      }
      if (copy->IsEditing()) copy->Cancel();
      copy->Delete(0, true);
    } catch (...) {
      // The first failure is the one the caller hears of.
    }
  }
  made.clear();
}

TReferentItem* Paste(TReferentItem* source, TClassifierItem* parent, const TCopyWithChildren& steps,
                     std::vector<TReferentItem*>& made) {
  TReferentCollection* collection = source->GetCollection();
  if (collection == nullptr) throw EBaseReferentException("Can not copy " + source->GetItemName() + ": no collection");
  TReferentItem* copy = collection->PasteItem(source, 0);
  made.push_back(copy);
  // Children of the parent's own collection are nodes; others are leaves.
  if (parent != nullptr) parent->AddChild(copy, copy->GetCollection() == parent->GetCollection() ? 0 : 1);
  if (steps.Adjust) steps.Adjust(copy, source);
  copy->Post();
  return copy;
}

TClassifierItem* AsParent(TReferentItem* copy, TReferentItem* source) {
  auto* parent = ObjectAs<TClassifierItem>(copy);
  if (parent == nullptr)
    throw EBaseReferentException("Can not copy children of " + source->GetItemName() + ": not a tree node");
  return parent;
}

}  // namespace

TReferentItem* CopyItemWithChildren(TReferentItem* source, const std::vector<TReferentItem*>& children,
                                    const TCopyWithChildren& steps) {
  if (source == nullptr) return nullptr;
  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  TReferentCollection* collection = source->GetCollection();
  const bool ownTransaction =
      manager != nullptr && !manager->Active && collection != nullptr && collection->IsServerSynchronised();
  if (ownTransaction) SetRefTransactionActive(true);
  std::vector<TReferentItem*> made;
  try {
    TReferentItem* copy = Paste(source, nullptr, steps, made);
    // (source, copy of its parent) of the level being copied.
    std::vector<std::pair<TReferentItem*, TClassifierItem*>> level;
    for (TReferentItem* child : children)
      if (child != nullptr) level.emplace_back(child, AsParent(copy, source));
    while (!level.empty()) {
      std::vector<std::pair<TReferentItem*, TClassifierItem*>> next;
      for (const auto& [child, parent] : level) {
        TReferentItem* childCopy = Paste(child, parent, steps, made);
        if (!steps.ChildrenOf) continue;
        for (TReferentItem* grandChild : steps.ChildrenOf(child))
          if (grandChild != nullptr) next.emplace_back(grandChild, AsParent(childCopy, child));
      }
      level = std::move(next);
    }
    if (steps.Complete) steps.Complete(copy);
    if (ownTransaction) {
      manager->Commit();
      SetRefTransactionActive(false);
    }
    return copy;
  } catch (...) {
    if (ownTransaction) {
      // A copy still new has no action yet: it goes with its cancel; the
      // rollback takes back every posted one.
      if (!made.empty() && made.back()->HasFlag(TReferentItem::rfNew)) {
        std::vector<TReferentItem*> last{made.back()};
        Withdraw(last);
      }
      made.clear();
      manager->Rollback();
      SetRefTransactionActive(false);
    }
    Withdraw(made);
    throw;
  }
}

}  // namespace vq
