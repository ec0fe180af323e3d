// The employee's account row of the inspector (LoginInfo): its dialog button
// opens the login-edit dialog on the employee's card code (read from the
// server) and a password shown as set; what the dialog commits goes to the
// server at once (the password, then the card code), so the row itself
// never changes. The password fields need privilege 4, the code field
// privilege 92; without either the row has no button.
#pragma once

#include <string>

#include "inspector/editors/stdeditors.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

class TEmployee;
class TLoginEditModel;
class TLoginInfoUpdateHelper;

inline constexpr int32_t kPrivPasswords = 4;
inline constexpr int32_t kPrivCardCodes = 92;

// The dialog's model for an employee: caption, code label, the code from
// the server ("N/A" when it can not be read), the password shown as set,
// the fields enabled by the user's privileges; helper commits to employee.
void PrepareLoginEdit(TEmployee* employee, TLoginEditModel& model, TLoginInfoUpdateHelper& helper);
// Shows TfmLoginEdit modally; true when it was confirmed. The row runs it
// through the program's dialogs (RunModal), which a test or station scripts.
bool RunLoginEdit(TLoginEditModel& model);

class TLoginInfoEdit : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TLoginInfoEdit, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void Edit(bool readOnly) override;
  // The button opens the login-edit dialog, not the string form.
  void ButtonClick(TEditInfo& info) override { Edit(info.ReadOnly); }
};

// An account name of this system's account database whose security
// identifier is looked up as the name is set; SetUserSID receives it (empty
// for an empty name). The default shows it through UserSidMessageHook.
class TUserNameWithSIDProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TUserNameWithSIDProperty, TvqStringProperty);
  bool GetAttribute(int attribute) override;
  void internalSetValue(const std::string& value) override;
  virtual void SetUserSID(TObject* object, const std::string& sid);
  std::string Domain;
  std::string SystemName;  // empty: this system
};
inline Hook<void(const std::string& sid)> UserSidMessageHook{[](const std::string&) {}};
// Without it the SID is never seen.
inline const TRequiredHook kUserSidMessageRequired{"UserSidMessageHook", UserSidMessageHook,
                                                   TRequiredOf::AttendedPrograms};

// The employee's account name (AuthUserName), in the domain of system
// parameter 239; the SID goes to the server as the employee's "USersSID".
class TEmployeeAuthUserNameProperty : public TUserNameWithSIDProperty {
  VQ_PROPERTY_EDITOR_CLASS(TEmployeeAuthUserNameProperty, TUserNameWithSIDProperty);
  TEmployeeAuthUserNameProperty(TObject* owner, int count, TvqPropertyEditor* parent);
  void SetUserSID(TObject* object, const std::string& sid) override;
};

// Registers TLoginInfoEdit for TEmployee.LoginInfo and the account-name
// editor for TEmployee.AuthUserName, once.
void RegisterAccountEditors();

}  // namespace vq
