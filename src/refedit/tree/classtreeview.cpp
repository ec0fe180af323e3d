#include "refedit/tree/classtreeview.h"

#include <QPixmap>
#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace vq {

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kIconKeyRole = Qt::UserRole + 2;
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

QTreeWidgetItem* TvqClassTreeView::SubtreeNode() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  if (selected.size() != 1) return nullptr;
  QTreeWidgetItem* node = selected.front();
  const bool hasChildren = node->childCount() > 0 || node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
  return hasChildren ? node : nullptr;
}

void TvqClassTreeView::SetSubtreeExpanded(bool expanded) {
  QTreeWidgetItem* top = SubtreeNode();
  if (top == nullptr) return;
  // Expanding makes a node's children, so each level is walked after its expansion.
  std::vector<QTreeWidgetItem*> pending{top};
  while (!pending.empty()) {
    QTreeWidgetItem* node = pending.back();
    pending.pop_back();
    node->setExpanded(expanded);
    for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
  }
}

QTreeWidgetItem* TvqClassTreeView::AddNode(QTreeWidgetItem* parent, TvqClassTree::TNode* node) {
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  item->setData(0, kNodeRole, QVariant::fromValue(static_cast<void*>(node)));
  ShowNode(item, node);
  for (auto& child : node->Children) AddNode(item, child.get());
  return item;
}

void TvqClassTreeView::ShowNode(QTreeWidgetItem* item, TvqClassTree::TNode* node) {
  const QString text = QString::fromStdString(node->Text);
  if (item->text(0) != text) item->setText(0, text);
  // Children not made yet still show the expand mark.
  item->setChildIndicatorPolicy(node->HasChildren ? QTreeWidgetItem::ShowIndicator
                                                  : QTreeWidgetItem::DontShowIndicator);
  const bool root = tree_.IsRootNode(node);
  // The root's key never changes; a group's says when its picture must be made again.
  const QVariant key =
      root ? QVariant(QStringLiteral("root")) : QVariant::fromValue<qulonglong>(IconKeyOf ? IconKeyOf(node->Item) : 0);
  if (item->data(0, kIconKeyRole) == key) return;
  item->setData(0, kIconKeyRole, key);
  if (root)
    item->setIcon(0, RootIcon());
  else
    item->setIcon(0, IconOf ? IconOf(node->Item) : QIcon());
}

QIcon TvqClassTreeView::RootIcon() const {
  const QImage image = TreeRootImageHook();
  return image.isNull() ? style()->standardIcon(QStyle::SP_DirIcon) : QIcon(QPixmap::fromImage(image));
}

void TvqClassTreeView::RefreshNodes() {
  for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it)
    if (TvqClassTree::TNode* node = NodeOfItem(*it)) ShowNode(*it, node);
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
