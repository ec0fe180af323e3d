#include "olap/sql/sqlconfig.h"

#include "domain/staff/employees.h"
#include "inspector/domainrows/dialogeditors.h"
#include "localdb/base/dataset.h"
#include "olap/sql/sqlbasemngr.h"

namespace vq {

TSQLConfig::TSQLConfig() {
  Caption = "SQL Settings";
  AddAction("CheckADOLink", "Test", [this] { CheckADOLink(); });
}

void TSQLConfig::SetArgs(const TArrayOfConst& args) {
  if (args.size() < 3 || args[2].VType != vtInterface || !args[2].VInterface())
    throw EConvertError("SQL Settings need the user name, the password and the link check");
  userName_ = args[0].VString();
  password_ = args[1].VString();
  void* found = nullptr;
  if (!InterfaceSupports(args[2].VInterface(), ILinkChck::IID, &found) || !found)
    throw EConvertError("SQL Settings: the third argument is no link check");
  linkCheck_ = static_cast<ILinkChck*>(found);
  linkHolder_ = IPtr<IInterface>::Adopt(linkCheck_);
  checked_ = false;
}

void TSQLConfig::SetUserNameStr(const std::string& value) {
  userName_ = value;
  checked_ = false;
}

void TSQLConfig::SetPasswordStr(const TPasswordString& value) {
  password_ = value.Value();
  checked_ = false;
}

void TSQLConfig::CheckADOLink() {
  if (!linkCheck_) return;
  checked_ = false;
  linkCheck_->CheckLink(userName_, password_);
  checked_ = true;
}

void TSQLBaseLinkCheck::CheckLink(const std::string& userName, const std::string& password) {
  std::unique_ptr<TVQ7dbSQL> db = CreateSQLBase(configIdent_);
  db->SetConnectionParam("User ID", userName);
  db->SetConnectionParam("Password", password);
  db->OpenTable("");
}

std::int32_t TSQLBaseLinkCheck::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == ILinkChck::IID || iid == IInterface::IID) {
    *obj = static_cast<ILinkChck*>(this);
    _AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

std::int32_t TSQLBaseLinkCheck::_Release() {
  std::int32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

VQ_BEGIN_CLASS(TSQLConfig)
VQ_PROP(UserNameStr, &Self::GetUserNameStr, &Self::SetUserNameStr);
VQ_PROP(PasswordStr, &Self::GetPasswordStr, &Self::SetPasswordStr);
VQ_END_CLASS

void InstallRoleSQLLinkCheck() {
  RegisterClass(TSQLConfig::StaticClass());
  RoleSQLLinkCheckHook.Set([](TRole* role) {
    return IPtr<IInterface>(static_cast<ILinkChck*>(new TSQLBaseLinkCheck(role->FExtBaseConf.Value())));
  });
}

}  // namespace vq
