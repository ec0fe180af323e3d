// The password dialog: shows a TLoginEditModel and forwards the typing.
#pragma once

#include "ui/password.h"
#include "ui/vqform.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace vq {

class TvqUnicodeEdit;

class TfmLoginEdit : public TvqUnicodeForm {
  Q_OBJECT
 public:
  explicit TfmLoginEdit(TLoginEditModel& model, QWidget* parent = nullptr);

  TvqUnicodeEdit* Pass1() const { return pass1_; }
  TvqUnicodeEdit* Pass2() const { return pass2_; }
  TvqUnicodeEdit* CodeEdit() const { return code_; }
  QPushButton* OkButton() const { return ok_; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Enter and Down move to the next field, Up to the one before; Enter in
  // the confirmation runs OK.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();
  void RunOk();

  TLoginEditModel& model_;
  QGroupBox* group_ = nullptr;
  QLabel* codeLabel_ = nullptr;
  QLabel* check_ = nullptr;
  TvqUnicodeEdit* pass1_ = nullptr;
  TvqUnicodeEdit* pass2_ = nullptr;
  TvqUnicodeEdit* code_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// The change-password procedure for the logged-in user: the dialog in mode 1
// with the program's helper; true when the new password was sent.
bool ChangePassword(const std::string& userDisplayName);

}  // namespace vq
