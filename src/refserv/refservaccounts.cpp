#include "refserv/refservaccounts.h"

#include <cctype>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/model/itemsof.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "localdb/base/dataset.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"

namespace vq {

// The texts name the employee, never the code or the password.
tErrorDescr eCardCodeTaken{
    .Code = 5121, .Raise = 1, .NoLastError = 1, .Format = "The card code for employee %d is given to another employee"};
tErrorDescr eCardCodeRejected{
    .Code = 5122,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "The card code for employee %d is not accepted by the card-reader algorithms of the employees"};
tErrorDescr eBadEmployeePassword{
    .Code = 5123, .Raise = 1, .NoLastError = 1, .Format = "The password for employee %d must have 1 to %d characters"};
tErrorDescr eAccountAboveCaller{.Code = 5124,
                                .Raise = 1,
                                .NoLastError = 1,
                                .Format = "User %s can not change the account of employee %d, who holds more rights"};
tErrorDescr eCardCodeAboveCaller{.Code = 5124,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format = "User %s can not read the card code of employee %d, who holds more rights"};

namespace {

const TVQDBIntf& AccountsDb() { return TvqdbSQLiteCMN::Class(); }

// The secret travels as the call's text value; a code of digits may come as a number.
std::string SecretArg(const TArrayOfConst& args) {
  if (args.size() <= 2) return {};
  return args[2].VType == vtInteger ? std::to_string(args[2].VInteger()) : RPCArgToStr(args[2]);
}

TEmployee* EmployeeOrFail(const char* function, std::int32_t ident) {
  auto* employee = RefItemOf<TEmployee>(kEmployeesRefNo, ident);
  if (employee == nullptr) ProcessErrorDescr(eNoEmployee, {TVarRec(function), TVarRec("employee"), ident});
  return employee;
}

// An account is changed only by a user who holds everything its owner
// holds: a manager with the password privilege does not take over an
// administrator's login.
void CheckAccountBelowCaller(const TServerUser& user, TEmployee* employee, tErrorDescr& refusal = eAccountAboveCaller) {
  if (user.Admin) return;
  bool above = ServerUserIsAdmin(employee->GetIdent());
  if (TRole* role = employee->GetRole()) {
    TLongSet* held = role->GetPrivileges();
    for (std::int32_t bit = 0; !above && bit <= held->GetMaxIndex(); ++bit)
      above = held->Contains(bit) && !SessionUserHasPrivilege(bit);
  }
  if (above) ProcessErrorDescr(refusal, {TVarRec(user.Name), TVarRec(employee->GetIdent())});
}

std::string StoredCardCode(std::int32_t employee) {
  auto rows = AccountsDb().executeQuery(
      TRefsBaseIntf::GetAlias(), "SELECT [CODE] FROM [PRIV].[CARDCODES] WHERE [IDENT] = :I", {TVarRec(employee)});
  rows->First();
  return rows->Eof() ? std::string() : rows->Fields(0).AsString();
}

// The masks of the usable employee algorithms that check a mask; none:
// every code of digits and capitals is accepted.
bool AlgorithmsAccept(const std::string& code) {
  bool anyMask = false;
  if (TReferentCollection* algorithms = CollectionByRefNo(kMcrAlgorithmsRefNo)) {
    for (std::int32_t i = 0; i < algorithms->GetCount(); ++i) {
      auto* a = ObjectAs<TMcrAlgorithm>(static_cast<TObject*>(algorithms->Item(i)));
      if (a == nullptr || a->FObjType != mtEmployee || a->FAlgType != mcrCheckMask || !a->GetActiveHierarchy())
        continue;
      anyMask = true;
      if (CardMaskAccepts(a->FMCRMask.Value(), code)) return true;
    }
  }
  if (anyMask) return false;
  for (char c : code)
    if (!std::isdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

void CheckCardCode(std::int32_t employee, const std::string& code) {
  if (code.empty()) return;
  if (code.size() > kMaxAccountText || !AlgorithmsAccept(code))
    ProcessErrorDescr(eCardCodeRejected, {TVarRec(employee)});
  auto rows = AccountsDb().executeQuery(TRefsBaseIntf::GetAlias(),
                                        "SELECT [IDENT] FROM [PRIV].[CARDCODES] WHERE [CODE] = :C AND [IDENT] <> :I",
                                        {TVarRec(code), TVarRec(employee)});
  rows->First();
  if (!rows->Eof()) ProcessErrorDescr(eCardCodeTaken, {TVarRec(employee)});
}

void WriteCardCode(std::int32_t employee, const std::string& code) {
  if (code.empty()) {
    AccountsDb().executeCommand(TRefsBaseIntf::GetAlias(), "DELETE FROM [PRIV].[CARDCODES] WHERE [IDENT] = :I",
                                {TVarRec(employee)});
    return;
  }
  AccountsDb().executeCommand(TRefsBaseIntf::GetAlias(),
                              "INSERT OR REPLACE INTO [PRIV].[CARDCODES] ([IDENT], [CODE]) VALUES (:I, :C)",
                              {TVarRec(employee), TVarRec(code)});
}

// (employee) -> the card code, empty when none. Reading it takes the
// standing that setting it does: the code logs its holder in.
void GetEmployeeCardCode(const TArrayOfConst& args, TArrayOfConst& results) {
  const TServerUser user = CheckSessionPrivilege(kPrivEmployeeCardCode);
  TEmployee* employee = EmployeeOrFail("RefGetEmployeeCardCode", GetConstArgInt(args, 0, 0));
  CheckAccountBelowCaller(user, employee, eCardCodeAboveCaller);
  results.emplace_back(StoredCardCode(employee->GetIdent()));
}

// (employee, session text, code): an empty code takes the card away.
void SetEmployeeCardCode(const TArrayOfConst& args, TArrayOfConst&) {
  const TServerUser user = CheckSessionPrivilege(kPrivEmployeeCardCode);
  TEmployee* employee = EmployeeOrFail("RefSetEmployeeCardCode", GetConstArgInt(args, 0, 0));
  CheckAccountBelowCaller(user, employee);
  const std::string code = SecretArg(args);
  CheckCardCode(employee->GetIdent(), code);
  WriteCardCode(employee->GetIdent(), code);
}

// (employee, session text, password): the employee's login digest.
void SetEmployeePassword(const TArrayOfConst& args, TArrayOfConst&) {
  const TServerUser user = CheckSessionPrivilege(kPrivEmployeePassword);
  TEmployee* employee = EmployeeOrFail("RefSetEmployeePassword", GetConstArgInt(args, 0, 0));
  CheckAccountBelowCaller(user, employee);
  const std::string password = SecretArg(args);
  if (password.empty() || password.size() > kMaxAccountText)
    ProcessErrorDescr(eBadEmployeePassword, {TVarRec(employee->GetIdent()), TVarRec(int32_t(kMaxAccountText))});
  SetServerUserPassword(employee->GetIdent(), employee->GetName(), password);
}

bool IsMaskLiteral(char c) {
  return c == '+' || c == '-' || c == '/' || c == '=' || std::isdigit(static_cast<unsigned char>(c)) ||
         std::isupper(static_cast<unsigned char>(c));
}

}  // namespace

void SetEmployeeSid(std::int32_t ident, const std::string& sid) {
  const TServerUser user = SessionUser();
  TEmployee* employee = EmployeeOrFail(kUserSidProp, ident);
  TReferentCollection* employees = CollectionByRefNo(kEmployeesRefNo);
  if (ident != user.Ident && !SessionUserHasPrivilege(employees->GetUpdateRight()))
    ProcessErrorDescr(eNoUpdateRight, {TVarRec(user.Name), TVarRec(employees->GetCollectionName())});
  CheckAccountBelowCaller(user, employee);
  if (sid.empty()) {
    AccountsDb().executeCommand(TRefsBaseIntf::GetAlias(), "DELETE FROM [PRIV].[EMPLOYEESIDS] WHERE [IDENT] = :I",
                                {TVarRec(ident)});
    return;
  }
  bool valid = sid.size() > 4 && sid.size() <= 184 && sid.compare(0, 2, "S-") == 0 && sid.back() != '-';
  for (std::size_t i = 2; valid && i < sid.size(); ++i)
    valid = std::isdigit(static_cast<unsigned char>(sid[i])) || (sid[i] == '-' && sid[i - 1] != '-');
  if (!valid) ProcessErrorDescr(eBadRequest, {TVarRec(kUserSidProp)});
  // One account, one employee: the SID leaves whoever held it.
  AccountsDb().executeCommand(TRefsBaseIntf::GetAlias(), "DELETE FROM [PRIV].[EMPLOYEESIDS] WHERE [SID] = :S",
                              {TVarRec(sid)});
  AccountsDb().executeCommand(TRefsBaseIntf::GetAlias(),
                              "INSERT OR REPLACE INTO [PRIV].[EMPLOYEESIDS] ([IDENT], [SID]) VALUES (:I, :S)",
                              {TVarRec(ident), TVarRec(sid)});
}

std::int32_t EmployeeOfSid(const std::string& sid) {
  auto rows = AccountsDb().executeQuery(TRefsBaseIntf::GetAlias(),
                                        "SELECT [IDENT] FROM [PRIV].[EMPLOYEESIDS] WHERE [SID] = :S", {TVarRec(sid)});
  rows->First();
  return rows->Eof() ? 0 : rows->Fields(0).AsInteger();
}

bool CardMaskAccepts(const std::string& mask, const std::string& input) {
  if (mask.empty() || mask.front() == '*') return true;
  const std::size_t star = mask.find('*');
  const std::string compared = mask.substr(0, star);
  if (star == std::string::npos ? input.size() != compared.size() : input.size() < compared.size()) return false;
  std::string fields[26];
  for (std::size_t i = 0; i < compared.size(); ++i) {
    const char m = compared[i];
    if (IsMaskLiteral(m)) {
      if (input[i] != m) return false;
    } else if ((m >= 'a' && m <= 'f') || (m >= 'i' && m <= 'n')) {
      fields[m - 'a'] += input[i];
    } else if (m != '?') {
      return false;
    }
  }
  for (char letter = 'i'; letter <= 'n'; ++letter) {
    const std::string& digits = fields[letter - 'a'];
    if (digits.empty()) continue;
    if (digits.size() > 18) return false;
    for (char c : digits)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

void StoreEmployeeCardCode(std::int32_t employee, const std::string& code) {
  CheckCardCode(employee, code);
  WriteCardCode(employee, code);
}

void RegisterAccountFunctions() {
  RegisterOwnServerFunction("RefGetEmployeeCardCode", GetEmployeeCardCode);
  RegisterOwnServerFunction("RefSetEmployeeCardCode", SetEmployeeCardCode);
  RegisterOwnServerFunction("RefSetEmployeePassword", SetEmployeePassword);
}

}  // namespace vq
