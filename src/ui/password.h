// Password strength and the password dialog's rules: the weight function
// (built in; a weight above 90 means strong), the strong-password test, and
// the headless model of the dialog in which a password (and, for employees,
// a card code) is entered twice and checked against the password policy.
// The dialog widget (TfmLoginEdit) only shows this model.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace vq {

// The weight function: 0 with the weight, 1 when no weigher is available, 2
// when it offers no weight function.
struct TPasswordWeight {
  int Result = 1;
  int Weight = 0;
};

// The built-in weigher: 5 points per distinct character and 10 per class of
// characters used (lower case, upper case, digits, others).
int BuiltInPasswordWeight(const std::u16string& password);

class TVQ7PasswordGateway {
 public:
  // The program's gateway, made on first use with the built-in weigher.
  static TVQ7PasswordGateway& Instance();

  TPasswordWeight PasswordWeight(const std::string& password) const;
  // True when the list is null or lacks the password and the weight is above 90.
  bool StrongPassword(const std::string& password, const std::vector<std::string>* exclusions) const;

  // Replaces the weigher; loaded false stands for a missing library, a null
  // function for a library without the weight function.
  void SetWeigher(bool loaded, std::function<int(const std::u16string&)> weigher);
  void Reset();

 private:
  bool loaded_ = true;
  std::function<int(const std::u16string&)> weigher_ = BuiltInPasswordWeight;
};

// Bits of the change flags.
inline constexpr int kPasswordEnteredTwice = 1;
inline constexpr int kCodeChanged = 2;

// The error the dialog reports for two different passwords.
inline constexpr int kPasswordsDifferCode = 507;

// Supplies the dialog's three events. The base commit hands code text and
// password to the employee-password hook; the prepare steps do nothing.
class TLoginInfoUpdateHelper {
 public:
  virtual ~TLoginInfoUpdateHelper() = default;
  virtual void Commit(const std::string& codeText, const std::string& password, int flags);
  // Told the maximum length an edit takes (0: no limit).
  virtual void PreparePasswordEdit(int& maxLength) {}
  virtual void PrepareCodeEdit(int& maxLength) {}
};

// The program's helper: passwords and codes up to 50 characters.
class TVQ7LoginInfoUpdateHelper : public TLoginInfoUpdateHelper {
 public:
  void PreparePasswordEdit(int& maxLength) override { maxLength = 50; }
  void PrepareCodeEdit(int& maxLength) override { maxLength = 50; }
};

// (code text, password): sets the employee's password on the server (the
// code text is the current password when users change their own). A
// required hook, filled by the program at start-up; without it a commit raises.
void SetEmployeePasswordHook(std::function<void(const std::string&, const std::string&)> hook);

// The dialog's state and rules.
class TLoginEditModel {
 public:
  int Mode = 0;  // 1: the logged-in user changes the own password; 0: an employee's account
  std::string UserName;
  TLoginInfoUpdateHelper* Helper = nullptr;
  // Set when an employee is edited: whether the strong-password policy binds
  // that employee (system parameter 358 on, operation 227 not allowed).
  std::function<bool()> PolicyBindsEmployee;

  // What the dialog shows.
  std::string Caption;
  std::string CodeLabel = "Code";
  std::string GroupCaption = "Password";
  bool CodeIsPassword = false;
  std::string Pass1, Pass2, Code;
  std::string PassCheckText;
  bool PassCheckOk = false;
  int PasswordMaxLength = 0, CodeMaxLength = 0;
  // Whether the password edits and the code edit take input (the user's privileges).
  bool PasswordEnabled = true, CodeEnabled = true;
  enum class Focus { None, Pass1, Code } FocusTo = Focus::None;

  // Results.
  std::string Password;
  int ChangeFlags = 0;
  bool PasswordTyped = false;
  bool PolicyMet = true;

  void SetCode(const std::string& text);
  void SetPassword(const std::string& text);
  // The dialog is being shown: captions (translated), flags, prepare events.
  void Show();
  void Pass1Changed(const std::string& text, bool byUser);
  void Pass2Changed(const std::string& text, bool byUser);
  void CodeChanged(const std::string& text, bool byUser);
  void CheckPolicy();
  bool OkEnabled() const { return PasswordTyped && PolicyMet; }
  // Runs OK: false (with the error shown through showError) when the
  // passwords differ or the commit fails; true when committed.
  bool Ok(const std::function<void(std::exception_ptr)>& showError);
};

}  // namespace vq
