// Copying an item together with its children: the copy gets a new ident in
// the source's collection, each child a new ident in its own collection and
// a place under the copy of its parent.
#pragma once

#include <functional>
#include <vector>

namespace vq {

class TReferentItem;

struct TCopyWithChildren {
  // Called with each (copy, source) after the copy took its values (and,
  // for a child, its place under its parent's copy), before its post.
  std::function<void(TReferentItem* copy, TReferentItem* source)> Adjust;
  // The children of a copied child to copy under its copy. A level is
  // copied only after the whole level above it.
  std::function<std::vector<TReferentItem*>(TReferentItem* source)> ChildrenOf;
  // The last step, with the copy of the top item, after every copy is posted.
  std::function<void(TReferentItem* copy)> Complete;
};

// Copies source and the given children (each pasted into its own
// collection) and answers the copy of source. The usual checks of creating,
// posting and adding a child apply. The posts of server-synchronised
// collections go out in one reference transaction (a transaction already
// open takes them instead). Any failure, the steps' included, leaves
// nothing behind: the copies made so far are withdrawn (the transaction
// rolled back) and the failure is passed on.
TReferentItem* CopyItemWithChildren(TReferentItem* source, const std::vector<TReferentItem*>& children,
                                    const TCopyWithChildren& steps = {});

}  // namespace vq
