#include "inspector/accounteditors.h"

#include <QApplication>

#include "core/localize.h"
#include "domain/access.h"
#include "domain/employees.h"
#include "inspector/propreg.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "ui/loginedit.h"
#include "ui/messageform.h"
#include "ui/password.h"

namespace vq {

namespace {

// Password first, then the card code: a refused code leaves a set password set.
class TEmployeeLoginHelper final : public TVQ7LoginInfoUpdateHelper {
 public:
  explicit TEmployeeLoginHelper(TEmployee* employee) : employee_(employee) {}
  void Commit(const std::string& code, const std::string& password, int flags) override {
    if (flags & kPasswordEnteredTwice) employee_->SetPassword(password);
    if (flags & kCodeChanged) employee_->SetCardCode(code);
  }

 private:
  TEmployee* employee_;
};

}  // namespace

void PrepareLoginEdit(TEmployee* employee, TLoginEditModel& model, TLoginInfoUpdateHelper& helper) {
  model.Mode = 0;
  model.Helper = &helper;
  model.Caption = Format(Translate("Change account info for employee '%s'"), {employee->GetName()});
  model.CodeLabel = Translate("Card Code");
  model.PasswordEnabled = UserHasPrivilege(kPrivPasswords);
  model.CodeEnabled = UserHasPrivilege(kPrivCardCodes);
  model.SetCode(model.CodeEnabled ? employee->GetCardCodeOrDefault(Translate("N/A")) : Translate("N/A"));
  // Shown as set, so that the dialog may be confirmed for a new code alone.
  model.SetPassword("********");
}

bool RunLoginEdit(TLoginEditModel& model) {
  TfmLoginEdit dialog(model);
  return ExecModal(dialog, false) == QDialog::Accepted;
}

bool TLoginInfoEdit::GetAttribute(int attribute) {
  if (attribute == paReadOnly) return true;
  if (attribute == paDialog) return UserHasPrivilege(kPrivPasswords) || UserHasPrivilege(kPrivCardCodes);
  return TvqStringProperty::GetAttribute(attribute);
}

void TLoginInfoEdit::Edit(bool) {
  auto* employee = ObjectAs<TEmployee>(GetComponent(0));
  if (employee == nullptr) RaisePropertyUnchanged();
  TEmployeeLoginHelper helper(employee);
  TLoginEditModel model;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ScopeExit restore([] { QApplication::restoreOverrideCursor(); });
    PrepareLoginEdit(employee, model, helper);
  }
  RunLoginEditHook(model);
  RaisePropertyUnchanged();
}

void RegisterAccountEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  if (const TPropInfo* prop = TEmployee::StaticClass()->FindProperty("LoginInfo"))
    RegisterPropertyEditor(prop->PropType, TEmployee::StaticClass(), "LoginInfo", TLoginInfoEdit::StaticEditorClass());
}

}  // namespace vq
