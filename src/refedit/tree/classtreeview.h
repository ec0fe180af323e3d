// The classifier tree on Qt: a tree widget that shows the headless tree's
// nodes, makes a node's children when the user expands it, and reports the
// groups of the selected nodes. GUI thread only.
#pragma once

#include <QIcon>
#include <QImage>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "refedit/tree/classtree.h"
#include "rtl/hook.h"

namespace vq {

// The picture of the node that stands for the whole classifier (its root
// item, "All" or "Others"); null for the style's own. The shell binds the
// common images' root picture.
inline Hook<QImage()> TreeRootImageHook{[] { return QImage(); }};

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
  // class); none when unset. The root, "All" and "Others" nodes show the
  // root picture instead.
  std::function<QIcon(TReferentItem* group)> IconOf;
  // What a group's icon depends on (its class and state, say): a node whose
  // key changed gets its icon again from RefreshNodes.
  std::function<uint64_t(TReferentItem* group)> IconKeyOf;
  // The shown nodes' texts and, where their keys changed, icons again,
  // without rebuilding the nodes.
  void RefreshNodes();
  // The root picture (TreeRootImageHook, else the style's folder).
  QIcon RootIcon() const;
  // Told after a selection change.
  std::function<void(const std::vector<TReferentItem*>& groups)> OnGroupsChanged;
  // "&Collapse" and "E&xpand": the one selected node with all its
  // descendants (made on demand when expanding). The node, when exactly one
  // is selected and it has children; null otherwise.
  QTreeWidgetItem* SubtreeNode() const;
  void SetSubtreeExpanded(bool expanded);

 private:
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, TvqClassTree::TNode* node);
  // The widget item of the group's node, its ancestors expanded; null without node.
  QTreeWidgetItem* ItemOf(TReferentItem* group);
  void Expanding(QTreeWidgetItem* item);
  void ShowNode(QTreeWidgetItem* item, TvqClassTree::TNode* node);
  TvqClassTree& tree_;
};

}  // namespace vq
