#include "olap/filters/filterfields.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "olap/cube/cubemodel.h"
#include "rtl/stringlist.h"

namespace vq {

TFilterFieldsModel::TFilterFieldsModel(tdCubeStruct& structure, TStringList& filterFields,
                                       std::function<TClass(tdCubeDim*)> itemClassFor)
    : filterFields_(filterFields) {
  for (int i = 0; i < structure.Dims()->Count(); ++i) {
    tdCubeDim* dim = structure.Dims()->Dim(i);
    if (!dim->FVisible || !itemClassFor || itemClassFor(dim) == nullptr) continue;
    nodes_.push_back({dim->FCaption, dim->FFieldName, filterFields.IndexOf(dim->FFieldName) >= 0 ? 1 : 0});
  }
}

std::string TFilterFieldsModel::Caption() const { return Translate("Report filters"); }

void TFilterFieldsModel::Toggle(int node) {
  if (node < 0 || node >= int(nodes_.size())) return;
  int& image = nodes_[size_t(node)].Image;
  image = image == 0 ? 1 : 0;
}

void TFilterFieldsModel::MouseDown(int node, TNodeHit hit) {
  downNode_ = node;
  downHit_ = hit;
  if (hit == TNodeHit::Icon) Toggle(node);
}

void TFilterFieldsModel::DoubleClick() {
  if (downHit_ == TNodeHit::Label) Toggle(downNode_);
}

void TFilterFieldsModel::KeyPress(int key, int selected) {
  if (key == ' ') Toggle(selected);
}

void TFilterFieldsModel::Accept() {
  filterFields_.Clear();
  for (const TFilterFieldNode& node : nodes_)
    if (node.Image == 1) filterFields_.Add(node.FieldName);
}

namespace {

class TFilterFieldsView : public QDialog {
 public:
  TFilterFieldsView(TFilterFieldsModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QString::fromStdString(model.Caption()));
    resize(TFilterFieldsModel::kWidth, TFilterFieldsModel::kHeight);
    setMinimumSize(TFilterFieldsModel::kMinWidth, TFilterFieldsModel::kMinHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    layout->addWidget(tree_);
    for (const TFilterFieldNode& node : model.Nodes()) {
      auto* item = new QTreeWidgetItem(tree_, {QString::fromStdString(node.Caption)});
      item->setData(0, Qt::UserRole, QString::fromStdString(node.FieldName));
    }
    auto* panel = new QWidget(this);
    panel->setFixedHeight(34);
    auto* buttons = new QHBoxLayout(panel);
    buttons->addStretch();
    auto* ok = new QPushButton(QString::fromStdString(Translate("OK")), panel);
    auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), panel);
    for (QPushButton* b : {ok, cancel}) {
      b->setFixedSize(75, 25);
      buttons->addWidget(b);
    }
    ok->setDefault(true);
    layout->addWidget(panel);
    connect(ok, &QPushButton::clicked, this, [this] {
      model_.Accept();
      accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A node's check box is its mark: a click on it (or Space) toggles the node.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
      if (refreshing_) return;
      model_.MouseDown(tree_->indexOfTopLevelItem(item), TNodeHit::Icon);
      Refresh();
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
      model_.MouseDown(tree_->indexOfTopLevelItem(item), TNodeHit::Label);
      model_.DoubleClick();
      Refresh();
    });
    Refresh();
  }

 private:
  void Refresh() {
    refreshing_ = true;
    const auto& nodes = model_.Nodes();
    for (int i = 0; i < int(nodes.size()); ++i)
      tree_->topLevelItem(i)->setCheckState(0, nodes[size_t(i)].Image ? Qt::Checked : Qt::Unchecked);
    refreshing_ = false;
  }

  TFilterFieldsModel& model_;
  QTreeWidget* tree_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace

std::unique_ptr<QWidget> MakeFilterFieldsView(TFilterFieldsModel& model, QWidget* parent) {
  return std::make_unique<TFilterFieldsView>(model, parent);
}

}  // namespace vq
