#include "refedit/classtreeview.h"

namespace vq {

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
TvqClassTree::TNode* NodeOfItem(const QTreeWidgetItem* item) {
  return item != nullptr ? static_cast<TvqClassTree::TNode*>(item->data(0, kNodeRole).value<void*>()) : nullptr;
}
}  // namespace

TReferentItem* TvqClassTreeView::GroupOf(const QTreeWidgetItem* item) const {
  const TvqClassTree::TNode* node = NodeOfItem(item);
  return node != nullptr ? node->Item : nullptr;
}

TvqClassTreeView::TvqClassTreeView(TvqClassTree& tree, QWidget* parent) : QTreeWidget(parent), tree_(tree) {
  setHeaderHidden(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(this, &QTreeWidget::itemExpanded, this, &TvqClassTreeView::Expanding);
  connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (OnGroupsChanged) OnGroupsChanged(SelectedGroups());
  });
}

QTreeWidgetItem* TvqClassTreeView::AddNode(QTreeWidgetItem* parent, TvqClassTree::TNode* node) {
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setText(0, QString::fromStdString(node->Text));
  item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
  if (IconOf && node->Item != nullptr) item->setIcon(0, IconOf(node->Item));
  // Children not made yet still show the expand mark.
  item->setChildIndicatorPolicy(node->HasChildren ? QTreeWidgetItem::ShowIndicator
                                                  : QTreeWidgetItem::DontShowIndicator);
  for (auto& child : node->Children) AddNode(item, child.get());
  return item;
}

void TvqClassTreeView::Reload() {
  const QSignalBlocker block(this);
  clear();
  for (auto& node : tree_.TopNodes()) AddNode(nullptr, node.get());
}

void TvqClassTreeView::Expanding(QTreeWidgetItem* item) {
  TvqClassTree::TNode* node = NodeOfItem(item);
  if (node == nullptr || item->childCount() != 0) return;
  tree_.Expand(node);  // nothing when a search made them already
  for (auto& child : node->Children) AddNode(item, child.get());
}

std::vector<TReferentItem*> TvqClassTreeView::SelectedGroups() const {
  std::vector<TReferentItem*> groups;
  for (QTreeWidgetItem* item : selectedItems())
    if (TvqClassTree::TNode* node = NodeOfItem(item)) groups.push_back(node->Item);
  return groups;
}

bool TvqClassTreeView::SelectGroup(TReferentItem* group) {
  QTreeWidgetItem* item = ItemOf(group);
  if (item == nullptr) return false;
  setCurrentItem(item);
  return true;
}

bool TvqClassTreeView::ShowSelection(const std::vector<TReferentItem*>& groups) {
  const QSignalBlocker block(this);
  clearSelection();
  bool all = true;
  for (TReferentItem* group : groups) {
    QTreeWidgetItem* item = ItemOf(group);
    if (item == nullptr) {
      all = false;
      continue;
    }
    if (group == groups.front()) setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setSelected(true);
  }
  return all;
}

QTreeWidgetItem* TvqClassTreeView::ItemOf(TReferentItem* group) {
  TvqClassTree::TNode* target = tree_.FindTreeNode(group);
  if (target == nullptr) return nullptr;
  // Shown path from the top: expand each ancestor, which adds its children.
  std::vector<TvqClassTree::TNode*> path;
  for (TvqClassTree::TNode* at = target; at != nullptr; at = at->Parent) path.insert(path.begin(), at);
  QTreeWidgetItem* item = nullptr;
  for (TvqClassTree::TNode* step : path) {
    QTreeWidgetItem* found = nullptr;
    const int count = item != nullptr ? item->childCount() : topLevelItemCount();
    for (int i = 0; i < count && found == nullptr; ++i) {
      QTreeWidgetItem* candidate = item != nullptr ? item->child(i) : topLevelItem(i);
      if (NodeOfItem(candidate) == step) found = candidate;
    }
    if (found == nullptr) return nullptr;
    if (step != target) found->setExpanded(true);
    item = found;
  }
  return item;
}

}  // namespace vq
