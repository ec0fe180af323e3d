#include "ui/password.h"

#include <algorithm>
#include <set>

#include "core/system/errors.h"
#include "core/text/localize.h"
#include "rtl/format.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

tErrorDescr PasswordsDiffer{
    .Code = kPasswordsDifferCode, .Raise = 1, .NoLastError = 1, .Format = "Passwords entered are not the same."};

// The one path by which the password dialog sets a password: the program
// installs the server call at start-up.
Hook<void(const std::string&, const std::string&)> EmployeePasswordHook{
    [](const std::string&, const std::string&) { throw Exception("No employee password setter is installed"); }};
const TRequiredHook kEmployeePasswordRequired{"EmployeePasswordHook", EmployeePasswordHook};

}  // namespace

int BuiltInPasswordWeight(const std::u16string& password) {
  std::set<char16_t> distinct(password.begin(), password.end());
  bool lower = false, upper = false, digit = false, other = false;
  for (char16_t c : password) {
    if (c >= 'a' && c <= 'z')
      lower = true;
    else if (c >= 'A' && c <= 'Z')
      upper = true;
    else if (c >= '0' && c <= '9')
      digit = true;
    else
      other = true;
  }
  const int classes = int(lower) + int(upper) + int(digit) + int(other);
  return 5 * static_cast<int>(distinct.size()) + 10 * classes;
}

TVQ7PasswordGateway& TVQ7PasswordGateway::Instance() {
  static TVQ7PasswordGateway gateway;
  return gateway;
}

TPasswordWeight TVQ7PasswordGateway::PasswordWeight(const std::string& password) const {
  if (!loaded_) return {1, 0};
  if (!weigher_) return {2, 0};
  return {0, weigher_(Utf8ToWide(password))};
}

bool TVQ7PasswordGateway::StrongPassword(const std::string& password,
                                         const std::vector<std::string>* exclusions) const {
  if (exclusions && std::find(exclusions->begin(), exclusions->end(), password) != exclusions->end()) return false;
  const TPasswordWeight w = PasswordWeight(password);
  return w.Result == 0 && w.Weight > 90;
}

void TVQ7PasswordGateway::SetWeigher(bool loaded, std::function<int(const std::u16string&)> weigher) {
  loaded_ = loaded;
  weigher_ = std::move(weigher);
}

void TVQ7PasswordGateway::Reset() { SetWeigher(true, BuiltInPasswordWeight); }

void SetEmployeePasswordHook(std::function<void(const std::string&, const std::string&)> hook) {
  EmployeePasswordHook.Set(std::move(hook));
}

void TLoginInfoUpdateHelper::Commit(const std::string& codeText, const std::string& password, int) {
  EmployeePasswordHook(codeText, password);
}

void TLoginEditModel::SetCode(const std::string& text) { Code = text; }

void TLoginEditModel::SetPassword(const std::string& text) {
  if (!text.empty()) {
    Pass1 = Pass2 = "********";
    GroupCaption = " " + Translate("[Password is NOT empty]") + " ";
  } else {
    GroupCaption = " " + Translate("[Password is empty]") + " ";
  }
  Password = text;
}

void TLoginEditModel::Show() {
  PassCheckText.clear();
  // An employee's password shown as set counts as typed: a new card code
  // alone can be confirmed, and the password is sent only when typed twice.
  PasswordTyped = Mode == 0 && !Pass1.empty();
  PolicyMet = true;
  if (Helper) {
    Helper->PreparePasswordEdit(PasswordMaxLength);
    Helper->PrepareCodeEdit(CodeMaxLength);
  }
  if (Mode == 1) {
    Caption = Format(Translate("Change password for '%s'"), {TVarRec(UserName)});
    CodeLabel = Translate("Password");
    GroupCaption = Translate("New password");
    CodeIsPassword = true;
  }
}

void TLoginEditModel::Pass1Changed(const std::string& text, bool byUser) {
  Pass1 = text;
  PasswordTyped = true;
  if (PolicyBindsEmployee) CheckPolicy();
  if (byUser && Pass1 == Pass2) {
    Password = Pass1;
    ChangeFlags |= kPasswordEnteredTwice;
  }
}

void TLoginEditModel::Pass2Changed(const std::string& text, bool byUser) {
  Pass2 = text;
  if (byUser && Pass1 == Pass2) {
    Password = Pass2;
    ChangeFlags |= kPasswordEnteredTwice;
  }
}

void TLoginEditModel::CodeChanged(const std::string& text, bool byUser) {
  Code = text;
  if (byUser) ChangeFlags |= kCodeChanged;
}

void TLoginEditModel::CheckPolicy() {
  PolicyMet = true;
  if (!PolicyBindsEmployee || !PolicyBindsEmployee()) return;
  PolicyMet = TVQ7PasswordGateway::Instance().StrongPassword(Pass1, nullptr);
  PassCheckOk = PolicyMet;
  PassCheckText = Translate(PolicyMet ? "Password meets the policy" : "Password does not meet policy");
}

bool TLoginEditModel::Ok(const std::function<void(std::exception_ptr)>& showError) {
  if (Pass1 != Pass2) {
    try {
      ProcessErrorDescrNoArgs(PasswordsDiffer);
    } catch (...) {
      showError(std::current_exception());
    }
    Pass1.clear();
    Pass2.clear();
    FocusTo = Focus::Pass1;
    return false;
  }
  try {
    if (Helper) Helper->Commit(Code, Password, ChangeFlags);
  } catch (...) {
    showError(std::current_exception());
    FocusTo = Focus::Code;
    return false;
  }
  return true;
}

}  // namespace vq
