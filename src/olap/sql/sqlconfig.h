// The settings item "SQL Settings": the SQL login of a role, entered and
// tested through a link check its creator supplies; OK only after a
// successful test of the values shown. GUI thread only.
#pragma once

#include <string>

#include "core/values/vqclass.h"
#include "inspector/settings/settingsitem.h"
#include "rtl/intf.h"

namespace vq {

// Tests an SQL login; raises the connection layer's error when it fails.
class ILinkChck : public IInterface {
 public:
  VQ_INTERFACE_GUID("{0ADA45F9-75CB-448E-8B98-30FFD0209332}");
  virtual void CheckLink(const std::string& userName, const std::string& password) = 0;

 protected:
  ~ILinkChck() = default;
};

class TSQLConfig : public TSettingsItem {
  VQ_OBJECT(TSQLConfig, TSettingsItem)

 public:
  TSQLConfig();
  // The user name, the password and the link check (an interface); all three required.
  void SetArgs(const TArrayOfConst& args) override;
  std::string GetDictionaryPrefix() override { return "configSQLConfig"; }
  bool CanApply() override { return checked_; }
  void StoreProperty(const std::string&, bool& store) override { store = false; }

  const std::string& GetUserNameStr() const { return userName_; }
  void SetUserNameStr(const std::string& value);
  TPasswordString GetPasswordStr() const { return TPasswordString(password_); }
  void SetPasswordStr(const TPasswordString& value);
  bool Checked() const { return checked_; }

  // The action "Test": checked when the link check passes; its error passes on.
  void CheckADOLink();

 private:
  std::string userName_;
  std::string password_;
  ILinkChck* linkCheck_ = nullptr;
  IPtr<IInterface> linkHolder_;
  bool checked_ = false;
};

// The link check of a role's SQL login: a driver of configuration
// configIdent with "User ID" and "Password" set opens its connection.
class TSQLBaseLinkCheck final : public ILinkChck {
 public:
  explicit TSQLBaseLinkCheck(int configIdent) : configIdent_(configIdent) {}
  void CheckLink(const std::string& userName, const std::string& password) override;
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return ++refs_; }
  std::int32_t _Release() override;

 private:
  int configIdent_;
  std::int32_t refs_ = 0;
};

// Registers TSQLConfig for the role SQL-login row and points the row's
// connection test at the role's external base configuration (TSQLBaseLinkCheck).
void InstallRoleSQLLinkCheck();

}  // namespace vq
