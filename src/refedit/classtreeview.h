// The classifier tree on Qt: a tree widget that shows the headless tree's
// nodes, makes a node's children when the user expands it, and reports the
// groups of the selected nodes. GUI thread only.
#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <functional>
#include <vector>

#include "refedit/classtree.h"

namespace vq {

class TvqClassTreeView : public QTreeWidget {
  Q_OBJECT
 public:
  TvqClassTreeView(TvqClassTree& tree, QWidget* parent = nullptr);
  // Shows the tree's nodes again (after drawTreeItems).
  void Reload();
  // The items of the selected nodes.
  std::vector<TReferentItem*> SelectedGroups() const;
  // Selects the node of item, made on demand; false when it has none.
  bool SelectGroup(TReferentItem* item);
  // Selects the nodes of the groups alone (made on demand) without telling
  // OnGroupsChanged; false when one has no node.
  bool ShowSelection(const std::vector<TReferentItem*>& groups);
  // The group of a widget item (null for none or "All"), and the widget
  // item of a group's node (made on demand, its ancestors expanded).
  TReferentItem* GroupOf(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* NodeItemOf(TReferentItem* group) { return ItemOf(group); }
  // The icon of a group's node (the image of the command that adds its
  // class); none when unset.
  std::function<QIcon(TReferentItem* group)> IconOf;
  // Told after a selection change.
  std::function<void(const std::vector<TReferentItem*>& groups)> OnGroupsChanged;

 private:
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, TvqClassTree::TNode* node);
  // The widget item of the group's node, its ancestors expanded; null without node.
  QTreeWidgetItem* ItemOf(TReferentItem* group);
  void Expanding(QTreeWidgetItem* item);
  TvqClassTree& tree_;
};

}  // namespace vq
