#include "refserv/refservlogin.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "core/errors.h"
#include "core/rpc.h"
#include "core/tasks.h"
#include "core/varrecut.h"
#include "core/version.h"
#include "domain/access.h"
#include "domain/employees.h"
#include "domain/itemsof.h"
#include "domain/manuser.h"
#include "kernel/netkernel.h"
#include "refs/logindigest.h"
#include "refs/netwriter.h"
#include "refs/refserver.h"
#include "refs/serverfuncs.h"
#include "refs/versionstr.h"
#include "rtl/inifiles.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

// One message for an unknown user and a wrong password: the answer does not
// tell which names exist.
tErrorDescr eLoginRefused{5102, 1, 0, 0, 1, 0, "Wrong user name or password for user %s", 0};
tErrorDescr eClientTooOld{5110, 1, 0, 0, 1, 0, "Manager Station version %s is too old, need %s or higher", 0};
tErrorDescr eNoPrivilege{610, 1, 0, 0, 1, 0, "User %s should have the privilege %d to perform this operation.", 0};
tErrorDescr eTraceLoginRefused{33, 0, 0, 0, 1, 0, "Login of user %s from %s refused (%d in a row)", 0};
tErrorDescr eEmptyPassword{5111, 1, 0, 0, 1, 0, "The new password of user %s is empty", 0};

namespace {

std::mutex gMutex;
std::string gDataFolder;
// By the connection the login came over: a later connection under the same
// station name, and the late clean-up of the old one, never meet.
std::map<std::uint64_t, TServerUser> gSessions;

// A settings file a station may store: one user's window layouts and lists.
constexpr std::size_t kMaxSettingsFileSize = 4u << 20;

std::string UsersFile(const std::string& folder) { return (std::filesystem::path(folder) / kUsersFileName).string(); }

std::string IniFileOf(const std::string& name) {
  return (std::filesystem::path(gDataFolder) / "manini" / name).string();
}

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  if (in) s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& file, const std::string& bytes) {
  if (bytes.size() > kMaxSettingsFileSize)
    throw ENetError(kNetErrRefused, "A settings file of " + std::to_string(bytes.size()) +
                                        " bytes is over the limit of " + std::to_string(kMaxSettingsFileSize));
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  const std::string temp = file + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) throw EWriteError("Cannot write " + temp);
  }
  std::filesystem::rename(temp, file);
}

std::string Caller() {
  std::string caller = CurrentRPCFromServer();
  if (caller.empty()) throw ENetError(kNetErrRefused, "Login functions serve authenticated stations only");
  return UpperCase(caller);
}

// A user's own settings file; another user's only for an administrator.
TServerUser CheckUserIdent(std::int32_t ident) {
  TServerUser user = SessionUser();
  if (ident <= 0) throw ENetError(kNetErrRefused, "No settings of user " + std::to_string(ident));
  if (ident != user.Ident && !user.Admin)
    throw ENetError(kNetErrRefused, "User " + user.Name + " can not use the settings of user " + std::to_string(ident));
  return user;
}

// The users.ini section of the named user; empty when none.
std::string SectionOf(TMemIniFile& ini, const std::string& name) {
  TStringList sections;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i)
    if (SameText(ini.ReadString(sections.Get(i), "Name", ""), name)) return sections.Get(i);
  return {};
}

TServerUser ReadUser(TMemIniFile& ini, const std::string& section) {
  TServerUser user;
  user.Ident = ini.ReadInteger(section, "Ident", 0);
  user.Name = ini.ReadString(section, "Name", "");
  user.Role = ini.ReadInteger(section, "Role", 0);
  user.Admin = ini.ReadBool(section, "Admin", false);
  return user;
}

// The role that grants the user's privileges: the employee's of the same
// ident when the server holds employees, else the role users.ini names.
TRole* RoleOf(const TServerUser& user) {
  if (auto* employee = RefItemOf<TEmployee>(kEmployeesRefNo, user.Ident)) return employee->GetRole();
  return RefItemOf<TRole>(kRolesRefNo, user.Role);
}

bool UserHasPrivilege(const TServerUser& user, std::int32_t privilege) {
  if (privilege == 0 || user.Admin) return true;
  TRole* role = RoleOf(user);
  return role != nullptr && role->GetPrivileges()->Contains(privilege);
}

bool UserHasRight(const TServerUser& user, std::int32_t right) {
  if (right == 0 || user.Admin) return true;
  TRole* role = RoleOf(user);
  return role != nullptr && role->GetRights()->Contains(right);
}

std::string UserRecord(const TServerUser& user) {
  TManUserInfo info;
  FillUserInfo(user, info);
  return ObjectToNetString(&info);
}

// Wrong passwords in a row, per user name and per address: each further one
// is answered later (200 ms doubling, at most 12.8 s), so guessing is slow
// on one connection and on many.
std::map<std::string, int> gLoginFailures;

int LoginDelayMs(int failures) { return failures <= 0 ? 0 : 200 << std::min(failures - 1, 6); }

void LoginRefused(const std::string& name, const std::string& address) {
  int failures = 0;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gLoginFailures.size() > 10000) gLoginFailures.clear();
    failures = std::max(++gLoginFailures["U" + UpperCase(name)], ++gLoginFailures["A" + address]);
  }
  // The log names the user and the address, never what was typed.
  ProcessErrorDescr(eTraceLoginRefused, {TVarRec(name), TVarRec(address), TVarRec(failures)});
  TaskSleep(LoginDelayMs(failures));
  ProcessErrorDescr(eLoginRefused, {TVarRec(name)});
}

void DoUserLogin(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string caller = Caller();
  const std::string name = GetConstArgStr(args, 0, "");
  const std::string credential = GetConstArgStr(args, 1, "");
  const std::string version = GetConstArgStr(args, 3, "");
  const std::string digest = GetConstArgStr(args, 6, "");
  if (CompareVersionStr(version, kMinManagerVersion) < 0)
    ProcessErrorDescr(eClientTooOld, {TVarRec(version), TVarRec(kMinManagerVersion)});
  TServerUser user;
  std::string stored;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    TMemIniFile ini(UsersFile(gDataFolder));
    const std::string section = SectionOf(ini, name);
    if (!section.empty()) {
      user = ReadUser(ini, section);
      stored = ini.ReadString(section, "Digest", "");
    }
  }
  // The digest proves the credential arrived as sent; the stored digest
  // proves the password.
  TNetKernel* kernel = NetKernel();
  const std::string address = kernel ? kernel->PeerAddress(caller) : std::string();
  if (user.Ident <= 0 || stored.empty() || !SameText(StoredPasswordDigest(user.Ident, credential), stored) ||
      !SameText(LoginDigest(name, credential), digest))
    LoginRefused(name, address);
  user.Connection = CurrentRPCConnection();
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gSessions[user.Connection] = user;
    gLoginFailures.erase("U" + UpperCase(name));
    gLoginFailures.erase("A" + address);
  }
  if (kernel) kernel->SetStationUserId(caller, user.Ident);
  results.emplace_back(UserRecord(user));
  results.emplace_back(std::string(kProgramVersion));
}

// (current password, new password): the session user's own password; the
// current one must prove the change. Neither is ever logged.
void SetEmpPassword(const TArrayOfConst& args, TArrayOfConst&) {
  const TServerUser user = SessionUser();
  const std::string current = GetConstArgStr(args, 0, "");
  const std::string fresh = GetConstArgStr(args, 1, "");
  std::lock_guard<std::mutex> lock(gMutex);
  TMemIniFile ini(UsersFile(gDataFolder));
  const std::string section = SectionOf(ini, user.Name);
  if (section.empty() || !SameText(ini.ReadString(section, "Digest", ""), StoredPasswordDigest(user.Ident, current)))
    ProcessErrorDescr(eLoginRefused, {TVarRec(user.Name)});
  if (fresh.empty()) ProcessErrorDescr(eEmptyPassword, {TVarRec(user.Name)});
  ini.WriteString(section, "Digest", StoredPasswordDigest(user.Ident, fresh));
  ini.UpdateFile();
}

// The station kernel's check of a right for a station's user.
// Right 0 asks for any logged-in user: user 0, or a user without a session,
// holds no right at all.
bool StationUserHasRight(std::int32_t userIdent, std::int32_t right) {
  if (userIdent <= 0) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  for (const auto& [station, user] : gSessions)
    if (user.Ident == userIdent) return UserHasRight(user, right);
  return false;
}

}  // namespace

TServerUser SessionUser() {
  const std::string caller = Caller();
  std::lock_guard<std::mutex> lock(gMutex);
  // A session ends with the connection its login came on: a station that
  // reconnects, or another process under its name, logs in again.
  auto it = gSessions.find(CurrentRPCConnection());
  if (it == gSessions.end()) throw ENetError(kNetErrRefused, "Station " + caller + " has not logged in");
  return it->second;
}

void FillUserInfo(const TServerUser& user, TManUserInfo& info) {
  info.FIdent = user.Ident;
  info.FName = user.Name;
  info.FRole = user.Role;
  if (user.Admin) {
    for (int32_t i = 0; i < 256; ++i) info.GetPrivileges()->Include(i);
    for (int32_t i = 0; i < 2040; ++i) info.GetRights()->Include(i);
    return;
  }
  if (TRole* role = RoleOf(user)) {
    info.FRole = role->GetIdent();
    info.SetPrivileges(role->GetPrivileges());
    info.SetRights(role->GetRights());
    info.SetReports(role->GetReports());
  }
}

TServerUser CheckSessionPrivilege(std::int32_t privilege) {
  TServerUser user = SessionUser();
  if (!UserHasPrivilege(user, privilege)) ProcessErrorDescr(eNoPrivilege, {TVarRec(user.Name), TVarRec(privilege)});
  return user;
}

bool SessionUserHasRight(std::int32_t right) { return UserHasRight(SessionUser(), right); }

void RegisterLoginFunctions(const std::string& dataFolder) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gDataFolder = dataFolder;
    gSessions.clear();
  }
  if (TNetKernel* kernel = NetKernel()) kernel->SetSecurityCheck(StationUserHasRight);
  // A login lasts as long as the connection it came over.
  StationConnectionLostHook.Set([](const std::string&) {
    {
      std::lock_guard<std::mutex> lock(gMutex);
      // Whichever connection closed, its session goes; a new connection of
      // the same station keeps its own. The kernel forgets the closed
      // connection's user itself.
      for (auto it = gSessions.begin(); it != gSessions.end();)
        it = RPCConnectionOpen(it->first) ? std::next(it) : gSessions.erase(it);
    }
  });
  // The reference functions serve a logged-in user only, within that user's rights.
  CallerSessionHook.Set([] { SessionUser(); });
  CallerRightHook.Set([](std::int32_t right, const std::string& station) {
    // The server's own work (no call served) keeps the kernel's check.
    return CurrentRPCConnection() == 0 ? StationHasKernelRight(right, station) : SessionUserHasRight(right);
  });
  RegisterOwnServerFunction(kRefDoUserLogin, DoUserLogin);
  RegisterOwnServerFunction(kRefSetEmpPassword, SetEmpPassword);
  RegisterOwnServerFunction(kRefGetManUserInfo, [](const TArrayOfConst&, TArrayOfConst& results) {
    results.emplace_back(UserRecord(SessionUser()));
  });
  // (ident) the user's file; (0, true) the default file every user reads.
  RegisterOwnServerFunction(kRefLoadManagerIniFile, [](const TArrayOfConst& args, TArrayOfConst& results) {
    if (args.size() > 1 && GetConstArgBool(args, 1, false)) {
      SessionUser();
      results.emplace_back(ReadAll(IniFileOf("dflt.ini")));
      return;
    }
    const TServerUser user = CheckUserIdent(GetConstArgInt(args, 0, 0));
    results.emplace_back(ReadAll(IniFileOf("user" + std::to_string(GetConstArgInt(args, 0, user.Ident)) + ".ini")));
  });
  RegisterOwnServerFunction(kRefSaveManagerIniFile, [](const TArrayOfConst& args, TArrayOfConst&) {
    const std::int32_t ident = GetConstArgInt(args, 0, 0);
    CheckUserIdent(ident);
    WriteAll(IniFileOf("user" + std::to_string(ident) + ".ini"), GetConstArgStr(args, 1, ""));
  });
  // (0) reads the shared templates file, (1, bytes) writes it.
  RegisterOwnServerFunction(kRefTemplatesFileOperation, [](const TArrayOfConst& args, TArrayOfConst& results) {
    const TServerUser user = SessionUser();
    if (GetConstArgInt(args, 0, 0) == 0) {
      results.emplace_back(ReadAll(IniFileOf("tmpl.ini")));
      return;
    }
    // Every user reads the shared file; only an administrator changes it.
    if (!user.Admin) throw ENetError(kNetErrRefused, "User " + user.Name + " can not change the shared templates");
    WriteAll(IniFileOf("tmpl.ini"), GetConstArgStr(args, 1, ""));
  });
}

void ClearLoginSessions() {
  StationConnectionLostHook.Reset();
  CallerSessionHook.Reset();
  CallerRightHook.Reset();
  std::lock_guard<std::mutex> lock(gMutex);
  gSessions.clear();
}

void WriteServerUser(const std::string& dataFolder, std::int32_t ident, const std::string& name,
                     const std::string& password, bool administrator, std::int32_t role) {
  TMemIniFile ini(UsersFile(dataFolder));
  const std::string section = "User" + std::to_string(ident);
  ini.WriteInteger(section, "Ident", ident);
  ini.WriteString(section, "Name", name);
  ini.WriteInteger(section, "Role", role);
  ini.WriteBool(section, "Admin", administrator);
  ini.WriteString(section, "Digest", StoredPasswordDigest(ident, password));
  ini.UpdateFile();
}

}  // namespace vq
