#include "inspector/domainrows/accounteditors.h"

#include <QApplication>

#include "core/security/windowsauth.h"
#include "core/text/localize.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "ui/loginedit.h"
#include "ui/messageform.h"
#include "ui/password.h"

namespace vq {

namespace {

// The domain that employees' account names belong to.
constexpr int32_t kParamAuthDomain = 239;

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
  Dialogs().RunModal(&RunLoginEdit, model);
  RaisePropertyUnchanged();
}

bool TUserNameWithSIDProperty::GetAttribute(int attribute) {
  return attribute != paMultiSelect && TvqStringProperty::GetAttribute(attribute);
}

void TUserNameWithSIDProperty::internalSetValue(const std::string& value) {
  std::string sid;
  if (!value.empty()) {
    try {
      TWindowsAuth::LookupAccountSid(SystemName, value, sid, Domain);
    } catch (const Exception& e) {
      throw Exception(e.Message() + "\n" + Domain + "\n" + value);
    }
  }
  TvqStringProperty::internalSetValue(value);
  SetUserSID(GetComponent(0), sid);
}

void TUserNameWithSIDProperty::SetUserSID(TObject*, const std::string& sid) { UserSidMessageHook(sid); }

TEmployeeAuthUserNameProperty::TEmployeeAuthUserNameProperty(TObject* owner, int count, TvqPropertyEditor* parent)
    : TUserNameWithSIDProperty(owner, count, parent) {
  Domain = GetParameterStringValue(kParamAuthDomain, "");
}

void TEmployeeAuthUserNameProperty::SetUserSID(TObject* object, const std::string& sid) {
  auto* employee = ObjectAs<TEmployee>(object);
  if (employee == nullptr) return;
  if (employee->IsEditing()) employee->Post();
  SetServerCustProp(employee, "USersSID", sid, EffectiveShortTimeout());
}

void RegisterAccountEditors() {
  static bool done = false;
  if (done) return;
  done = true;
  if (const TPropInfo* prop = TEmployee::StaticClass()->FindProperty("LoginInfo"))
    RegisterPropertyEditor(prop->PropType, TEmployee::StaticClass(), "LoginInfo", TLoginInfoEdit::StaticEditorClass());
  if (const TPropInfo* prop = TEmployee::StaticClass()->FindProperty("AuthUserName"))
    RegisterPropertyEditor(prop->PropType, TEmployee::StaticClass(), "AuthUserName",
                           TEmployeeAuthUserNameProperty::StaticEditorClass());
}

}  // namespace vq
