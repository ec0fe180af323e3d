#include "designers/printlayout/pdtoolwindow.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "kernel/programcontext.h"
#include "print/pdmain.h"
#include "rtl/classes.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

std::string ToolCaption(std::string_view title, std::string_view objectName) {
  return Format("%s - [%s]", {Translate(title), std::string(objectName)});
}

bool IsIdentifierName(std::string_view name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  return true;
}

TToolForm::TToolForm(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("ToolForm"));
  setSizeGripEnabled(true);
}

void TToolForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

// --- collection editor

TCollEdModel::TCollEdModel(TObject* owner, TItemEditClass editor, bool readOnly, std::string caption,
                           std::string itemProp, const std::string& collectionProp, TUserDialogs& dialogs)
    : dialogs_(dialogs),
      owner_(owner),
      editor_(editor),
      readOnly_(readOnly),
      caption_(std::move(caption)),
      itemProp_(std::move(itemProp)) {
  auto* asCollection = dynamic_cast<TCollection*>(owner);
  if (!collectionProp.empty() || !asCollection) {
    const TPropInfo* prop = owner ? owner->ClassType()->FindProperty(collectionProp) : nullptr;
    if (prop && prop->Kind == tkClass) collection_ = dynamic_cast<TCollection*>(GetObjectProp(owner, prop));
  } else {
    collection_ = asCollection;
  }
  if (collection_)
    for (int i = 0; i < collection_->Count(); ++i) lines_.push_back(LineOf(i));
}

std::string TCollEdModel::LineOf(int index) const {
  TCollectionItem* item = collection_->Items(index);
  const TPropInfo* prop = item->ClassType()->FindProperty(itemProp_);
  if (!prop || !tkStrings.Contains(prop->Kind)) return {};
  return GetStrProp(item, prop);
}

void TCollEdModel::Select(int index) { selected_ = index >= 0 && index < static_cast<int>(lines_.size()) ? index : -1; }

void TCollEdModel::Edit() {
  if (!CanEdit() || !editor_) return;
  if (editor_(owner_, collection_->Items(selected_), dialogs_))
    lines_[static_cast<size_t>(selected_)] = LineOf(selected_);
}

void TCollEdModel::Add() {
  if (!CanAdd() || !collection_ || !editor_) return;
  TCollectionItem* item = collection_->Add();
  const int index = collection_->Count() - 1;
  if (!editor_(owner_, item, dialogs_)) {
    collection_->Delete(index);
    return;
  }
  lines_.push_back(LineOf(index));
  selected_ = index;
}

void TCollEdModel::Delete() {
  if (!CanDelete()) return;
  if (!dialogs_.AskYesNo(Translate("Are you sure you want to delete this item?"))) return;
  collection_->Delete(selected_);
  lines_.erase(lines_.begin() + selected_);
  if (selected_ >= static_cast<int>(lines_.size())) selected_ = static_cast<int>(lines_.size()) - 1;
}

void TCollEdModel::Activate() {
  if (selected_ < 0)
    Add();
  else
    Edit();
}

TfrmCollEd::TfrmCollEd(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfrmCollEd"));
  setMinimumSize(290, 275);
  listBox_ = new QListWidget(this);
  listBox_->setObjectName(QStringLiteral("ListBox"));
  btnClose_ = new QPushButton(QString::fromStdString(Translate("Close")), this);
  btnReplace_ = new QPushButton(QString::fromStdString(Translate("Edit")), this);
  btnAdd_ = new QPushButton(QString::fromStdString(Translate("Add")), this);
  btnDelete_ = new QPushButton(QString::fromStdString(Translate("Delete")), this);
  for (QPushButton* button : {btnClose_, btnReplace_, btnAdd_, btnDelete_}) button->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnReplace_);
  buttons->addWidget(btnAdd_);
  buttons->addWidget(btnDelete_);
  buttons->addStretch();
  buttons->addWidget(btnClose_);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(listBox_, 1);
  layout->addLayout(buttons);
  resize(320, 300);

  connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnReplace_, &QPushButton::clicked, this, [this] { Run(&TCollEdModel::Edit); });
  connect(btnAdd_, &QPushButton::clicked, this, [this] { Run(&TCollEdModel::Add); });
  connect(btnDelete_, &QPushButton::clicked, this, [this] { Run(&TCollEdModel::Delete); });
  connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this,
          [this] { Run(&TCollEdModel::Edit); });
  connect(new QShortcut(QKeySequence(Qt::Key_Insert), this), &QShortcut::activated, this,
          [this] { Run(&TCollEdModel::Add); });
  connect(new QShortcut(QKeySequence(Qt::Key_Delete), this), &QShortcut::activated, this,
          [this] { Run(&TCollEdModel::Delete); });
  connect(listBox_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (model_ && !filling_) {
      model_->Select(row);
      Refresh();
    }
  });
  connect(listBox_, &QListWidget::itemDoubleClicked, this, [this] { Run(&TCollEdModel::Activate); });
}

void TfrmCollEd::Bind(TCollEdModel* model) {
  model_ = model;
  setWindowTitle(QString::fromStdString(Translate(model->Caption())));
  Refresh();
}

void TfrmCollEd::Refresh() {
  if (!model_) return;
  filling_ = true;
  listBox_->clear();
  for (const std::string& line : model_->Lines()) listBox_->addItem(QString::fromStdString(line));
  listBox_->setCurrentRow(model_->Selected());
  filling_ = false;
  btnReplace_->setEnabled(model_->CanEdit());
  btnAdd_->setEnabled(model_->CanAdd());
  btnDelete_->setEnabled(model_->CanDelete());
}

void TfrmCollEd::Run(void (TCollEdModel::*command)()) {
  if (!model_) return;
  (model_->*command)();
  Refresh();
}

void TfrmCollEd::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Run(&TCollEdModel::Activate);
    return;
  }
  TToolForm::keyPressEvent(event);
}

bool ShowCollEd(TCollEdModel& model) { return ShowToolForm<TfrmCollEd>(model); }

bool TfrmCollEd::EditCollection(TUserDialogs& dialogs, TObject* owner, TItemEditClass editor, bool readOnly,
                                const std::string& caption, const std::string& itemProp,
                                const std::string& collectionProp) {
  TCollEdModel model(owner, editor, readOnly, caption, itemProp, collectionProp, dialogs);
  return dialogs.RunModal(&ShowCollEd, model);
}

// --- variable dialog

TVariableItemModel::TVariableItemModel(TPDVariable& variable, TUserDialogs& dialogs)
    : Name(variable.Name()), dialogs_(dialogs), variable_(&variable) {
  const auto& types = Types();
  for (size_t i = 0; i < types.size(); ++i)
    if (SameText(types[i], variable.TypeStr())) Type = static_cast<int>(i);
}

const std::vector<std::string>& TVariableItemModel::Types() {
  static const std::vector<std::string> types{"string", "integer", "double", "boolean"};
  return types;
}

bool TVariableItemModel::CloseQuery() {
  if (IsIdentifierName(Name)) return true;
  dialogs_.ShowMessage(TMessageKind::Error, Format(Translate("Invalid name identifier: %s"), {Name}));
  return false;
}

void TVariableItemModel::Store() {
  variable_->SetName(Name);
  variable_->UserName = Name;
  variable_->SetTypeStr(Type >= 0 ? Types()[static_cast<size_t>(Type)] : std::string());
}

TfrmVariableItem::TfrmVariableItem(QWidget* parent) : TToolForm(parent) {
  setObjectName(QStringLiteral("TfrmVariableItem"));
  setWindowTitle(QString::fromStdString(Translate("Variables")));
  edtName_ = new QLineEdit(this);
  cbxType_ = new QComboBox(this);
  for (const std::string& type : TVariableItemModel::Types()) cbxType_->addItem(QString::fromStdString(type));
  btnOk_ = new QPushButton(QString::fromStdString(Translate("Ok")), this);
  btnCancel_ = new QPushButton(QString::fromStdString(Translate("Cancel")), this);
  btnOk_->setDefault(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Name")), this), 0, 0);
  grid->addWidget(edtName_, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QString::fromStdString(Translate("Type")), this), 1, 0);
  grid->addWidget(cbxType_, 1, 1, 1, 2);
  grid->addWidget(btnOk_, 2, 1);
  grid->addWidget(btnCancel_, 2, 2);
  connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(edtName_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (model_) model_->Name = text.toStdString();
    UpdateOk();
  });
  connect(cbxType_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (model_) model_->Type = index;
    UpdateOk();
  });
}

void TfrmVariableItem::Bind(TVariableItemModel* model) {
  model_ = nullptr;
  edtName_->setText(QString::fromStdString(model->Name));
  cbxType_->setCurrentIndex(model->Type);
  model_ = model;
  UpdateOk();
}

void TfrmVariableItem::UpdateOk() { btnOk_->setEnabled(model_ && model_->CanOk()); }

void TfrmVariableItem::done(int result) {
  if (result != QDialog::Rejected && model_ && !model_->CloseQuery()) {
    edtName_->setFocus();
    return;
  }
  TToolForm::done(result);
}

bool ShowVariableItem(TVariableItemModel& model) { return ShowToolForm<TfrmVariableItem>(model); }

bool TfrmVariableItem::EditItem(TObject*, TCollectionItem* item, TUserDialogs& dialogs) {
  auto* variable = dynamic_cast<TPDVariable*>(item);
  if (!variable) return false;
  TVariableItemModel model(*variable, dialogs);
  if (!dialogs.RunModal(&ShowVariableItem, model)) return false;
  model.Store();
  return true;
}

}  // namespace vq
