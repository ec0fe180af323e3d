#include "olap/filters/dimattrsform.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// Links may lead back to where they came from (an employee's role's
// employees ...): opening at start stops at this depth; the user may go on.
constexpr int kMaxOpenedDepth = 16;

std::string DimCaption(const IPtr<ICubeDim>& dim) { return UpperCase(dim ? dim->GetCaption() : ""); }

}  // namespace

TOLAPDimAttrsModel::TOLAPDimAttrsModel(std::vector<IPtr<ICubeDim>> dims, TStringList& chosen)
    : dims_(std::move(dims)), chosen_(chosen) {
  const bool several = dims_.size() > 1;
  for (const IPtr<ICubeDim>& dim : dims_) {
    TDimAttrNode* dimNode = nullptr;
    if (several) {
      roots_.push_back(std::make_unique<TDimAttrNode>());
      dimNode = roots_.back().get();
      dimNode->Text = DimCaption(dim);
    }
    IPtr<IDimAttrs> attrs = dim ? dim->GetAttrs() : IPtr<IDimAttrs>();
    for (int32_t i = 0; attrs && i < attrs->Count(); ++i) AddAttributeNode(dimNode, attrs->GetAttr(i), 0);
    if (dimNode != nullptr) {
      dimNode->Expanded = true;
      dimNode->Image = NodeState(dimNode);
    }
  }
}

std::string TOLAPDimAttrsModel::Caption() const { return Translate("Attributes"); }

TDimAttrNode* TOLAPDimAttrsModel::AddAttributeNode(TDimAttrNode* parent, IPtr<IDimAttr> attr, int depth) {
  auto owned = std::make_unique<TDimAttrNode>();
  TDimAttrNode* node = owned.get();
  node->Text = attr ? attr->GetName() : "";
  node->Attr = std::move(attr);
  node->Parent = parent;
  (parent ? parent->Children : roots_).push_back(std::move(owned));
  if (node->Attr && node->Attr->HasLink()) {
    auto placeholder = std::make_unique<TDimAttrNode>();
    placeholder->Parent = node;
    node->Children.push_back(std::move(placeholder));
    bool inside = false;
    for (int i = 0; !inside && i < chosen_.Count() && !node->Text.empty(); ++i)
      inside = chosen_.Strings(i).find(node->Text) != std::string::npos;
    if (inside && depth < kMaxOpenedDepth) AddChildren(node, depth + 1);
  }
  node->Image = NodeState(node);
  return node;
}

void TOLAPDimAttrsModel::AddChildren(TDimAttrNode* node, int depth) {
  if (node == nullptr || !node->HasOnlyPlaceholder()) return;
  node->Children.clear();
  node->Expanded = true;
  IPtr<IDimAttrs> attrs = node->Attr->GetAttrs();
  for (int32_t i = 0; attrs && i < attrs->Count(); ++i) AddAttributeNode(node, attrs->GetAttr(i), depth);
}

void TOLAPDimAttrsModel::Expand(TDimAttrNode* node) {
  if (node == nullptr) return;
  node->Expanded = true;
  AddChildren(node, node->Level());
}

std::string TOLAPDimAttrsModel::FullPath(const TDimAttrNode* node) const {
  std::string path = node->Text;
  for (const TDimAttrNode* p = node->Parent; p != nullptr; p = p->Parent) path = p->Text + "." + path;
  if (dims_.size() == 1) path = DimCaption(dims_[0]) + "." + path;
  return path;
}

int TOLAPDimAttrsModel::NodeState(const TDimAttrNode* node) const {
  if (node->Children.empty()) {
    const std::string path = FullPath(node);
    for (int i = 0; i < chosen_.Count(); ++i)
      if (SameText(chosen_.Strings(i), path)) return imChosen;
    return imAttr;
  }
  int full = 0, partly = 0, none = 0;
  if (node->HasOnlyPlaceholder()) {
    const std::string prefix = FullPath(node) + ".";
    for (int i = 0; i < chosen_.Count(); ++i) ++(chosen_.Strings(i).rfind(prefix, 0) == 0 ? full : none);
  } else {
    for (const auto& child : node->Children) {
      if (child->Image == imFull || child->Image == imChosen)
        ++full;
      else if (child->Image == imPartly)
        ++partly;
      else
        ++none;
    }
  }
  if (full == 0 && partly == 0) return imGroup;
  if (full == 0) return imPartly;
  return partly == 0 && none == 0 ? imFull : imPartly;
}

void TOLAPDimAttrsModel::ToggleNode(TDimAttrNode* node) {
  if (node == nullptr || !node->Children.empty() || node->IsPlaceholder()) return;
  node->Image = node->Image == imAttr ? imChosen : imAttr;
  for (TDimAttrNode* p = node->Parent; p != nullptr; p = p->Parent) p->Image = NodeState(p);
}

void TOLAPDimAttrsModel::MouseDown(TDimAttrNode* node, TNodeHit hit) {
  downNode_ = node;
  downHit_ = hit;
  if (hit == TNodeHit::Icon) ToggleNode(node);
}

void TOLAPDimAttrsModel::DoubleClick() {
  if (downHit_ == TNodeHit::Label) ToggleNode(downNode_);
}

void TOLAPDimAttrsModel::KeyDown(int key, TDimAttrNode* selected) {
  if (key == ' ') ToggleNode(selected);
}

TDimAttrNode* TOLAPDimAttrsModel::Find(const std::string& path) const {
  const std::vector<std::unique_ptr<TDimAttrNode>>* level = &roots_;
  TDimAttrNode* found = nullptr;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t dot = path.find('.', start);
    const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    found = nullptr;
    for (const auto& node : *level)
      if (node->Text == part) found = node.get();
    if (found == nullptr || dot == std::string::npos) return found;
    level = &found->Children;
    start = dot + 1;
  }
  return found;
}

void TOLAPDimAttrsModel::Collect(const std::string& path, const TDimAttrNode* node) {
  if (node->Attr && !node->Children.empty()) {
    for (const auto& child : node->Children) Collect(path + node->Text + ".", child.get());
  } else if (node->Children.empty() && node->Image == imChosen) {
    chosen_.Add(path + node->Text);
  }
}

void TOLAPDimAttrsModel::Accept() {
  chosen_.Clear();
  if (dims_.empty()) return;
  if (dims_.size() == 1) {
    for (const auto& node : roots_) Collect(DimCaption(dims_[0]) + ".", node.get());
    return;
  }
  for (const auto& dimNode : roots_)
    for (const auto& node : dimNode->Children) Collect(dimNode->Text + ".", node.get());
}

// --- the view

namespace {

Qt::CheckState CheckStateOf(int image) {
  if (image == TOLAPDimAttrsModel::imChosen || image == TOLAPDimAttrsModel::imFull) return Qt::Checked;
  if (image == TOLAPDimAttrsModel::imPartly) return Qt::PartiallyChecked;
  return Qt::Unchecked;
}

class TfmOLAPDimAttrs : public QDialog {
 public:
  TfmOLAPDimAttrs(TOLAPDimAttrsModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QString::fromStdString(model.Caption()));
    resize(300, 360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("tvAttrs");
    tree_->setHeaderHidden(true);
    layout->addWidget(tree_);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* row = new QHBoxLayout(panel);
    row->addStretch();
    auto* ok = new QPushButton(QString::fromStdString(Translate("OK")), panel);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), panel);
    cancel->setObjectName("btnCancel");
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addWidget(panel);
    connect(ok, &QPushButton::clicked, this, [this] {
      model_.Accept();
      accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
      if (refreshing_) return;
      TDimAttrNode* node = nodes_[item];
      if (node == nullptr || !node->HasOnlyPlaceholder()) return;
      model_.Expand(node);
      QMetaObject::invokeMethod(
          this, [this] { Rebuild(); }, Qt::QueuedConnection);
    });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
      if (!refreshing_ && nodes_[item] != nullptr) nodes_[item]->Expanded = false;
    });
    // The check box is the node's icon: a click on it toggles a leaf.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
      if (refreshing_) return;
      model_.MouseDown(nodes_[item], TNodeHit::Icon);
      QMetaObject::invokeMethod(
          this, [this] { Rebuild(); }, Qt::QueuedConnection);
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
      model_.MouseDown(nodes_[item], TNodeHit::Label);
      model_.DoubleClick();
      QMetaObject::invokeMethod(
          this, [this] { Rebuild(); }, Qt::QueuedConnection);
    });
    tree_->installEventFilter(this);
    Rebuild();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == tree_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
      model_.KeyDown(' ', nodes_[tree_->currentItem()]);
      Rebuild();
      return true;
    }
    return QDialog::eventFilter(watched, event);
  }

 private:
  void Add(QTreeWidgetItem* parent, const TDimAttrNode* node) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    nodes_[item] = const_cast<TDimAttrNode*>(node);
    item->setText(0, QString::fromStdString(node->Text));
    if (!node->IsPlaceholder()) item->setCheckState(0, CheckStateOf(node->Image));
    for (const auto& child : node->Children) Add(item, child.get());
    item->setExpanded(node->Expanded);
  }

  void Rebuild() {
    refreshing_ = true;
    tree_->clear();
    nodes_.clear();
    for (const auto& node : model_.Roots()) Add(nullptr, node.get());
    refreshing_ = false;
  }

  TOLAPDimAttrsModel& model_;
  QTreeWidget* tree_ = nullptr;
  std::map<QTreeWidgetItem*, TDimAttrNode*> nodes_;
  bool refreshing_ = false;
};

}  // namespace

std::unique_ptr<QWidget> MakeOLAPDimAttrsView(TOLAPDimAttrsModel& model, QWidget* parent) {
  return std::make_unique<TfmOLAPDimAttrs>(model, parent);
}

bool ShowOLAPDimAttrs(TOLAPDimAttrsModel* model) {
  std::unique_ptr<QWidget> view = MakeOLAPDimAttrsView(*model);
  return static_cast<QDialog*>(view.get())->exec() == QDialog::Accepted;
}

bool ExecuteOLAPDimAttrs(std::vector<IPtr<ICubeDim>> dims, TStringList& chosen, TUserDialogs& dialogs) {
  TOLAPDimAttrsModel model(std::move(dims), chosen);
  return dialogs.RunModal(&ShowOLAPDimAttrs, &model);
}

}  // namespace vq
