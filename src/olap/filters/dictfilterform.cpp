#include "olap/filters/dictfilterform.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "olap/filters/filteritems.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

// The UTF-8 form of a key code: a Latin capital, or the code page 1251
// capital (А to Я) for 192 to 223.
std::string KeyCharacter(int key) {
  if (key >= 'A' && key <= 'Z') return std::string(1, char(key));
  const unsigned code = 0x410u + unsigned(key - 192);
  return {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
}

}  // namespace

void TOLAPDictFilterModel::Load(const TStringList& items, const TStringList* selected) {
  nodes_.clear();
  for (int i = 0; i < items.Count(); ++i) {
    TDictFilterNode node;
    node.Text = items.Strings(i);
    node.Ident = ObjectIdent(items.Objects(i));
    node.Image = selected != nullptr && selected->IndexOf(node.Text) >= 0 ? kChecked : kUnchecked;
    node.SelectedImage = node.Image;
    nodes_.push_back(node);
  }
  selected_ = nodes_.empty() ? -1 : 0;
}

void TOLAPDictFilterModel::SetCheck(int node, TCheckMode mode) {
  auto apply = [mode](TDictFilterNode& n) {
    if (mode == cmCheck) n.Image = kChecked;
    if (mode == cmUncheck) n.Image = kUnchecked;
    if (mode == cmInvert) n.Image = n.Image == kChecked ? kUnchecked : kChecked;
    n.SelectedImage = n.Image;
  };
  if (node < 0) {
    for (TDictFilterNode& n : nodes_) apply(n);
  } else if (node < int(nodes_.size())) {
    apply(nodes_[size_t(node)]);
  }
}

void TOLAPDictFilterModel::KeyPress(char key) {
  if (key == '*') AsteriskClick();
  if (key == '+') PlusClick();
  if (key == '-') MinusClick();
}

void TOLAPDictFilterModel::MouseDown(int node, TNodeHit hit) {
  downNode_ = node;
  downHit_ = hit;
  if (node >= 0 && hit == TNodeHit::Icon) SetCheck(node, cmInvert);
}

void TOLAPDictFilterModel::DoubleClick() {
  if (downNode_ >= 0 && downHit_ == TNodeHit::Label) SetCheck(downNode_, cmInvert);
}

void TOLAPDictFilterModel::KeyDown(int key) {
  if (key == ' ') {
    if (selected_ >= 0) SetCheck(selected_, cmInvert);
    return;
  }
  if (!((key >= 65 && key <= 90) || (key >= 192 && key <= 223))) return;
  const std::string start = KeyCharacter(key);
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].Text.compare(0, start.size(), start) == 0) {
      selected_ = int(i);
      return;
    }
}

void TOLAPDictFilterModel::CheckedItems(TStringList& list) const {
  list.Clear();
  for (const TDictFilterNode& n : nodes_)
    if (n.Image == kChecked) list.AddObject(n.Text, IdentObject(n.Ident));
}

// --- the view

namespace {

class TfmOLAPDictFilter : public QDialog {
 public:
  TfmOLAPDictFilter(TOLAPDictFilterModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QString::fromStdString(model.Caption()));
    resize(260, 320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("TreeView");
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    for (const TDictFilterNode& node : model.Nodes()) new QTreeWidgetItem(tree_, {QString::fromStdString(node.Text)});
    layout->addWidget(tree_);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    auto* row = new QHBoxLayout(panel);
    auto speed = [&](const char* name, const char* text, const char* hint, void (TOLAPDictFilterModel::*click)()) {
      auto* b = new QToolButton(panel);
      b->setObjectName(name);
      b->setText(text);
      b->setToolTip(QString::fromStdString(Translate(hint)));
      b->setAutoRaise(true);
      row->addWidget(b);
      connect(b, &QToolButton::clicked, this, [this, click] {
        (model_.*click)();
        Refresh();
      });
    };
    speed("sbtnPlus", "+", "Select all", &TOLAPDictFilterModel::PlusClick);
    speed("sbtnMinus", "-", "Clear all", &TOLAPDictFilterModel::MinusClick);
    speed("sbtnAsterisk", "*", "Invert", &TOLAPDictFilterModel::AsteriskClick);
    row->addStretch();
    auto* ok = new QPushButton(QString::fromStdString(Translate("OK")), panel);
    ok->setObjectName("btnOk");
    auto* cancel = new QPushButton(QString::fromStdString(Translate("Cancel")), panel);
    cancel->setObjectName("btnCancel");
    ok->setDefault(true);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addWidget(panel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The check box is the node's icon: a click on it toggles the node.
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
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
      if (!refreshing_) model_.Select(tree_->indexOfTopLevelItem(item));
    });
    tree_->installEventFilter(this);
    Refresh();
    tree_->setFocus();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      if (text == "*" || text == "+" || text == "-") {
        model_.KeyPress(text.toLatin1().at(0));
      } else if (key->key() == Qt::Key_Space) {
        model_.KeyDown(' ');
      } else if (!text.isEmpty()) {
        const char16_t ch = text.toUpper().at(0).unicode();
        if (ch >= u'A' && ch <= u'Z') model_.KeyDown(int(ch));
        if (ch >= 0x410 && ch <= 0x42F) model_.KeyDown(int(ch - 0x410 + 192));
        if (!((ch >= u'A' && ch <= u'Z') || (ch >= 0x410 && ch <= 0x42F))) return QDialog::eventFilter(watched, event);
      } else {
        return QDialog::eventFilter(watched, event);
      }
      Refresh();
      return true;
    }
    return QDialog::eventFilter(watched, event);
  }

 private:
  void Refresh() {
    refreshing_ = true;
    const auto& nodes = model_.Nodes();
    for (int i = 0; i < int(nodes.size()); ++i)
      tree_->topLevelItem(i)->setCheckState(
          0, nodes[size_t(i)].Image == TOLAPDictFilterModel::kChecked ? Qt::Checked : Qt::Unchecked);
    if (model_.Selected() >= 0) tree_->setCurrentItem(tree_->topLevelItem(model_.Selected()));
    refreshing_ = false;
  }

  TOLAPDictFilterModel& model_;
  QTreeWidget* tree_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace

std::unique_ptr<QWidget> MakeOLAPDictFilterView(TOLAPDictFilterModel& model, QWidget* parent) {
  return std::make_unique<TfmOLAPDictFilter>(model, parent);
}

}  // namespace vq
