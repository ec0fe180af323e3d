#include "ui/loginedit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text/localize.h"
#include "ui/dialogs.h"
#include "ui/messageform.h"
#include "ui/qtext.h"
#include "ui/unicodeedit.h"

namespace vq {

TfmLoginEdit::TfmLoginEdit(TLoginEditModel& model, QWidget* parent) : TvqUnicodeForm(parent), model_(model) {
  setObjectName("fmLoginEdit");
  group_ = new QGroupBox(Tr("Password"), this);
  group_->setObjectName("gbPassword");
  pass1_ = new TvqUnicodeEdit(group_);
  pass1_->setObjectName("mePass1");
  pass1_->SetPasswordChar('*');
  pass2_ = new TvqUnicodeEdit(group_);
  pass2_->setObjectName("mePass2");
  pass2_->SetPasswordChar('*');
  check_ = new QLabel(group_);
  check_->setObjectName("lblPassCheck");
  auto* grid = new QGridLayout(group_);
  grid->addWidget(new QLabel(Tr("Enter"), group_), 0, 0);
  grid->addWidget(pass1_, 0, 1);
  grid->addWidget(new QLabel(Tr("Confirm"), group_), 1, 0);
  grid->addWidget(pass2_, 1, 1);
  grid->addWidget(check_, 2, 1);

  codeLabel_ = new QLabel(Tr("Code"), this);
  codeLabel_->setObjectName("lblEnterCode");
  code_ = new TvqUnicodeEdit(this);
  code_->setObjectName("meCode");
  ok_ = new QPushButton(Tr("OK"), this);
  ok_->setObjectName("btnOK");
  ok_->setDefault(true);
  auto* cancel = new QPushButton(Tr("Cancel"), this);
  cancel->setObjectName("btnCancel");

  auto* codeRow = new QHBoxLayout;
  codeRow->addWidget(codeLabel_);
  codeRow->addWidget(code_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(codeRow);
  layout->addWidget(group_);
  layout->addLayout(buttons);

  connect(pass1_, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_.Pass1Changed(t.toStdString(), true);
    Refresh();
  });
  connect(pass2_, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_.Pass2Changed(t.toStdString(), true);
    Refresh();
  });
  connect(code_, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_.CodeChanged(t.toStdString(), true);
    Refresh();
  });
  // The fields in the order they stand: the code (the current password when
  // users change their own) above the new password's two edits.
  setTabOrder(code_, pass1_);
  setTabOrder(pass1_, pass2_);
  setTabOrder(pass2_, ok_);
  setTabOrder(ok_, cancel);
  for (QWidget* edit : {static_cast<QWidget*>(code_), static_cast<QWidget*>(pass1_), static_cast<QWidget*>(pass2_)})
    edit->installEventFilter(this);
  connect(ok_, &QPushButton::clicked, this, [this] { RunOk(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmLoginEdit::showEvent(QShowEvent* event) {
  model_.Show();
  if (!model_.Caption.empty()) SetCaption(model_.Caption);
  if (model_.PasswordMaxLength > 0) {
    pass1_->setMaxLength(model_.PasswordMaxLength);
    pass2_->setMaxLength(model_.PasswordMaxLength);
  }
  if (model_.CodeMaxLength > 0) code_->setMaxLength(model_.CodeMaxLength);
  if (model_.CodeIsPassword) code_->SetPasswordChar('*');
  code_->SetText(model_.Code);
  code_->setEnabled(model_.CodeEnabled);
  pass1_->setEnabled(model_.PasswordEnabled);
  pass2_->setEnabled(model_.PasswordEnabled);
  pass1_->SetText(model_.Pass1);
  pass2_->SetText(model_.Pass2);
  Refresh();
  // Changing one's own password starts with the current one.
  if (model_.Mode == 1 && code_->isEnabled()) code_->setFocus();
  adjustSize();
  TvqUnicodeForm::showEvent(event);
}

bool TfmLoginEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return TvqUnicodeForm::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (enter && watched == pass2_) {
    RunOk();
    return true;
  }
  if (enter || key == Qt::Key_Down) {
    focusNextChild();
    return true;
  }
  if (key == Qt::Key_Up) {
    focusPreviousChild();
    return true;
  }
  return TvqUnicodeForm::eventFilter(watched, event);
}

void TfmLoginEdit::Refresh() {
  codeLabel_->setText(QString::fromStdString(model_.CodeLabel));
  group_->setTitle(QString::fromStdString(model_.GroupCaption));
  check_->setText(QString::fromStdString(model_.PassCheckText));
  check_->setStyleSheet(model_.PassCheckOk ? "color: green" : "color: red");
  ok_->setEnabled(model_.OkEnabled());
}

void TfmLoginEdit::RunOk() {
  if (!model_.OkEnabled()) return;
  const bool done = model_.Ok([this](std::exception_ptr e) { ShowErrorMessage(this, e, "", false); });
  if (!done) {
    pass1_->SetText(model_.Pass1);
    pass2_->SetText(model_.Pass2);
    (model_.FocusTo == TLoginEditModel::Focus::Pass1 ? pass1_ : code_)->setFocus();
    Refresh();
    return;
  }
  accept();
  if (model_.Mode == 1)
    MessageDlgW(TranslateToWide("Password successfully changed."), mtInformation, MsgButtons({mbOK}));
}

bool ChangePassword(const std::string& userDisplayName) {
  TVQ7LoginInfoUpdateHelper helper;
  TLoginEditModel model;
  model.Mode = 1;
  model.UserName = userDisplayName;
  model.Helper = &helper;
  TfmLoginEdit dialog(model);
  return ExecModal(dialog, false) == QDialog::Accepted;
}

}  // namespace vq
