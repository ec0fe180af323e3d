#include "refserv/refservlogin.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "core/security/passwordkeys.h"
#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/system/tasks.h"
#include "core/values/varrecut.h"
#include "core/values/version.h"
#include "domain/model/itemsof.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "kernel/netkernel.h"
#include "refs/items/domainhooks.h"
#include "refs/server/refserver.h"
#include "refs/server/serverfuncs.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/logindigest.h"
#include "refs/sync/netsecrets.h"
#include "refs/sync/versionstr.h"
#include "refserv/refservxmlexchange.h"
#include "rtl/inifiles.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

// One message for an unknown user and a wrong password: the answer does not
// tell which names exist.
tErrorDescr eLoginRefused{
    .Code = 5102, .Raise = 1, .NoLastError = 1, .Format = "Wrong user name or password for user %s"};
tErrorDescr eClientTooOld{
    .Code = 5110, .Raise = 1, .NoLastError = 1, .Format = "Manager Station version %s is too old, need %s or higher"};
tErrorDescr eNoPrivilege{.Code = 610,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Format = "User %s should have the privilege %d to perform this operation."};
tErrorDescr eTraceLoginRefused{
    .Code = 33, .NoLastError = 1, .Format = "Login of user %s from %s refused (%d in a row)"};
tErrorDescr eWeakStoredPassword{
    .Code = 5120,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "The new password of user %s must come as a salted digest of at least %d rounds"};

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
  if (privilege < 0) return false;
  TRole* role = RoleOf(user);
  return role != nullptr && role->GetPrivileges()->Contains(privilege);
}

bool UserHasRight(const TServerUser& user, std::int32_t right) {
  if (right == 0 || user.Admin) return true;
  if (right < 0) return false;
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

// The challenge a connection was given, kept until its login answers it.
struct TPendingChallenge {
  std::string Name;
  TLoginChallenge Challenge;
};
std::map<std::uint64_t, TPendingChallenge> gChallenges;
// Salts of names no user has: the same name gets the same salt, so the
// answer does not tell which names exist.
const std::string& UnknownUserKey() {
  static const std::string key = RandomBytes(32);
  return key;
}

// (user name): the salt, rounds and ident of the user's stored form with a
// fresh nonce for this connection; an empty name asks for the session's user
// (the password change). An old unsalted stored form gets a fresh salt,
// which the next successful login keeps.
void LoginChallenge(const TArrayOfConst& args, TArrayOfConst& results) {
  Caller();
  const std::string name = GetConstArgStr(args, 0, "");
  const std::string userName = name.empty() ? SessionUser().Name : name;
  TPendingChallenge pending{name, {}};
  TLoginChallenge& challenge = pending.Challenge;
  challenge.Nonce = BytesToHex(RandomBytes(24));
  std::string stored;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    TMemIniFile ini(UsersFile(gDataFolder));
    const std::string section = SectionOf(ini, userName);
    if (!section.empty()) {
      challenge.Ident = ini.ReadInteger(section, "Ident", 0);
      stored = ini.ReadString(section, "Digest", "");
    }
  }
  std::string storedKey;
  if (!ParseSaltedStoredPassword(stored, challenge.Salt, challenge.Rounds, storedKey)) {
    challenge.Rounds = kStoredPasswordRounds;
    challenge.Salt = BytesToHex(RandomBytes(16));
  }
  if (challenge.Ident <= 0) {
    const std::string fake = HmacSha256(UnknownUserKey(), UpperCase(userName));
    challenge.Salt = BytesToHex(fake.substr(0, 16));
    challenge.Ident = 1000 + static_cast<unsigned char>(fake[16]) * 256 + static_cast<unsigned char>(fake[17]);
  }
  results = {TVarRec(challenge.Nonce), TVarRec(challenge.Salt), TVarRec(challenge.Rounds), TVarRec(challenge.Ident)};
  std::lock_guard<std::mutex> lock(gMutex);
  gChallenges[CurrentRPCConnection()] = std::move(pending);
}

// Takes the challenge this connection was given for name (one use); false
// when there is none.
bool TakeChallenge(const std::string& name, TLoginChallenge& challenge) {
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gChallenges.find(CurrentRPCConnection());
  if (it == gChallenges.end()) return false;
  const bool same = SameText(it->second.Name, name);
  challenge = it->second.Challenge;
  gChallenges.erase(it);
  return same;
}

// Whether proof answers challenge for the user's stored form. An old
// unsalted form is checked through the salted form it would have with the
// challenge's salt, and that form replaces it once the proof holds.
bool ProofHolds(TMemIniFile& ini, const std::string& section, const std::string& name, const TLoginChallenge& challenge,
                const std::string& proof) {
  const std::string stored = ini.ReadString(section, "Digest", "");
  if (stored.empty()) return false;
  std::string saltHex, storedKey;
  std::int32_t rounds = 0;
  if (ParseSaltedStoredPassword(stored, saltHex, rounds, storedKey))
    return saltHex == challenge.Salt && rounds == challenge.Rounds &&
           CheckLoginProof(stored, name, challenge.Nonce, proof);
  const std::string salted = SaltedStoredFromDigest(stored, challenge.Salt, challenge.Rounds);
  if (!CheckLoginProof(salted, name, challenge.Nonce, proof)) return false;
  ini.WriteString(section, "Digest", salted);
  ini.UpdateFile();
  return true;
}

// (name, proof, 1, version, 0, 0, unused, time-out): the proof answers the
// challenge this connection was given for name.
void DoUserLogin(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string caller = Caller();
  const std::string name = GetConstArgStr(args, 0, "");
  const std::string proof = GetConstArgStr(args, 1, "");
  const std::string version = GetConstArgStr(args, 3, "");
  if (CompareVersionStr(version, kMinManagerVersion) < 0)
    ProcessErrorDescr(eClientTooOld, {TVarRec(version), TVarRec(kMinManagerVersion)});
  TNetKernel* kernel = NetKernel();
  const std::string address = kernel ? kernel->PeerAddress(caller) : std::string();
  TLoginChallenge challenge;
  if (!TakeChallenge(name, challenge)) LoginRefused(name, address);
  TServerUser user;
  bool proven = false;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    TMemIniFile ini(UsersFile(gDataFolder));
    const std::string section = SectionOf(ini, name);
    if (!section.empty()) {
      user = ReadUser(ini, section);
      proven = user.Ident > 0 && user.Ident == challenge.Ident && ProofHolds(ini, section, name, challenge, proof);
    }
  }
  if (!proven) LoginRefused(name, address);
  user.Connection = CurrentRPCConnection();
  user.Station = caller;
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

// (proof of the current password, new salted stored form): the session
// user's own password. The proof answers the challenge this connection was
// given for the session's user (asked with an empty name); the new password
// arrives only as its stored form.
void SetEmpPassword(const TArrayOfConst& args, TArrayOfConst&) {
  const TServerUser user = SessionUser();
  const std::string proof = GetConstArgStr(args, 0, "");
  const std::string fresh = GetConstArgStr(args, 1, "");
  TLoginChallenge challenge;
  const bool challenged = TakeChallenge("", challenge);
  std::lock_guard<std::mutex> lock(gMutex);
  TMemIniFile ini(UsersFile(gDataFolder));
  const std::string section = SectionOf(ini, user.Name);
  if (!challenged || section.empty() || challenge.Ident != user.Ident ||
      !ProofHolds(ini, section, "", challenge, proof))
    ProcessErrorDescr(eLoginRefused, {TVarRec(user.Name)});
  std::string saltHex, storedKey;
  std::int32_t rounds = 0;
  if (!ParseSaltedStoredPassword(fresh, saltHex, rounds, storedKey) || rounds < kStoredPasswordRounds)
    ProcessErrorDescr(eWeakStoredPassword, {TVarRec(user.Name), TVarRec(kStoredPasswordRounds)});
  ini.WriteString(section, "Digest", fresh);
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

bool ConnectionHasSession(std::uint64_t connection) {
  std::lock_guard<std::mutex> lock(gMutex);
  return gSessions.count(connection) != 0;
}

std::optional<TNetErrorInfo> ScreenRefServCall(const TNetKernel& kernel, const TNetScreenedCall& call) {
  static const char* const kOpenBeforeLogin[] = {kRefLoginChallenge, kRefDoUserLogin,   kRPCPing,
                                                 "RPCGetDateTime",   "RPCUpLinkIPAddr", "refGetCollectionsVersionList"};
  const bool open = std::any_of(std::begin(kOpenBeforeLogin), std::end(kOpenBeforeLogin),
                                [&](const char* name) { return SameText(call.Function, name); });
  if (!open && !ConnectionHasSession(call.Connection))
    return TNetErrorInfo{.Code = kNetErrRefused,
                         .Message = "Station " + call.Caller + " has not logged in",
                         .Stack = {kNetErrRefused},
                         .Args = {}};
  return ScreenServerCall(kernel, call);
}

TServerUser SessionUser() {
  const std::string caller = Caller();
  std::lock_guard<std::mutex> lock(gMutex);
  // A session ends with the connection its login came on: a station that
  // reconnects, or another process under its name, logs in again.
  auto it = gSessions.find(CurrentRPCConnection());
  if (it == gSessions.end()) throw ENetError(kNetErrRefused, "Station " + caller + " has not logged in");
  return it->second;
}

std::string StationUserName(const std::string& station) {
  std::lock_guard<std::mutex> lock(gMutex);
  for (const auto& [connection, user] : gSessions)
    if (SameText(user.Station, station) && RPCConnectionOpen(connection)) return user.Name;
  return {};
}

void FillUserInfo(const TServerUser& user, TManUserInfo& info) {
  info.FIdent = user.Ident;
  info.FName = user.Name;
  info.FRole = user.Role;
  // The collection of the user's item: the manager follows the item's changes.
  if (RefItemOf<TEmployee>(kEmployeesRefNo, user.Ident) != nullptr) info.SetRefNo(kEmployeesRefNo);
  if (user.Admin) {
    for (int32_t i = 0; i < 256; ++i) info.GetPrivileges()->Include(i);
    // Object rights are answered from Reports: the administrator holds them all too.
    for (int32_t i = 0; i < 2040; ++i) {
      info.GetRights()->Include(i);
      info.GetReports()->Include(i);
    }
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

bool SessionUserHasPrivilege(std::int32_t privilege) { return UserHasPrivilege(SessionUser(), privilege); }

void RegisterLoginFunctions(const std::string& dataFolder) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gDataFolder = dataFolder;
    gSessions.clear();
    gChallenges.clear();
  }
  if (TNetKernel* kernel = NetKernel()) kernel->SetSecurityCheck(StationUserHasRight);
  // A login lasts as long as the connection it came over, and so does the
  // XML data the connection loaded.
  StationConnectionLostHook.Set([](const std::string&) {
    {
      std::lock_guard<std::mutex> lock(gMutex);
      // Whichever connection closed, its session goes; a new connection of
      // the same station keeps its own. The kernel forgets the closed
      // connection's user itself.
      for (auto it = gSessions.begin(); it != gSessions.end();)
        it = RPCConnectionOpen(it->first) ? std::next(it) : gSessions.erase(it);
      for (auto it = gChallenges.begin(); it != gChallenges.end();)
        it = RPCConnectionOpen(it->first) ? std::next(it) : gChallenges.erase(it);
    }
    DropClosedXMLExchangeSets();
  });
  // A lock refused by the server names the user logged in on the station that holds it.
  StationDisplayNameHook.Set(&StationUserName);
  // The reference functions serve a logged-in user only, within that user's rights.
  CallerSessionHook.Set([] { SessionUser(); });
  CallerRightHook.Set([](std::int32_t right, const std::string& station) {
    // The server's own work (no call served) keeps the kernel's check; a
    // served call is held to the session user's privileges.
    return CurrentRPCConnection() == 0 ? StationHasKernelRight(right, station) : SessionUserHasPrivilege(right);
  });
  // The domain's checks inside the server (an item's edit against its
  // collection's privileges) hold a served call to the session user's
  // privileges, not to a station's logged-in user the server has none of;
  // the server's own work passes.
  PrivilegeHook.Set(
      [](std::int32_t privilege) { return CurrentRPCConnection() == 0 || SessionUserHasPrivilege(privilege); });
  RegisterOwnServerFunction(kRefLoginChallenge, LoginChallenge);
  RegisterOwnServerFunction(kRefDoUserLogin, DoUserLogin);
  RegisterOwnServerFunction(kRefSetEmpPassword, SetEmpPassword);
  RegisterOwnServerFunction(kRefGetManUserInfo, [](const TArrayOfConst&, TArrayOfConst& results) {
    results.emplace_back(UserRecord(SessionUser()));
  });
  // (station) -> the name of the user logged in there, "" for none: a refused
  // lock or save names who holds the item, not only the station.
  RegisterOwnServerFunction(kRefGetStationUser, [](const TArrayOfConst& args, TArrayOfConst& results) {
    SessionUser();
    results.emplace_back(StationUserName(GetConstArgStr(args, 0, "")));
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
  PrivilegeHook.Reset();
  std::lock_guard<std::mutex> lock(gMutex);
  gSessions.clear();
  gChallenges.clear();
}

namespace {

// The users.ini section of the user of that ident; empty when none.
std::string SectionOfIdent(TMemIniFile& ini, std::int32_t ident) {
  TStringList sections;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i)
    if (ini.ReadInteger(sections.Get(i), "Ident", 0) == ident) return sections.Get(i);
  return {};
}

}  // namespace

void SetServerUserPassword(std::int32_t ident, const std::string& name, const std::string& password) {
  std::lock_guard<std::mutex> lock(gMutex);
  TMemIniFile ini(UsersFile(gDataFolder));
  std::string section = SectionOfIdent(ini, ident);
  if (section.empty()) {
    section = "User" + std::to_string(ident);
    ini.WriteInteger(section, "Ident", ident);
    ini.WriteString(section, "Name", name);
  }
  ini.WriteString(section, "Digest", SaltedStoredPassword(ident, password));
  ini.UpdateFile();
}

bool ServerUserIsAdmin(std::int32_t ident) {
  std::lock_guard<std::mutex> lock(gMutex);
  TMemIniFile ini(UsersFile(gDataFolder));
  const std::string section = SectionOfIdent(ini, ident);
  return !section.empty() && ini.ReadBool(section, "Admin", false);
}

void WriteServerUser(const std::string& dataFolder, std::int32_t ident, const std::string& name,
                     const std::string& password, bool administrator, std::int32_t role) {
  TMemIniFile ini(UsersFile(dataFolder));
  const std::string section = "User" + std::to_string(ident);
  ini.WriteInteger(section, "Ident", ident);
  ini.WriteString(section, "Name", name);
  ini.WriteInteger(section, "Role", role);
  ini.WriteBool(section, "Admin", administrator);
  ini.WriteString(section, "Digest", SaltedStoredPassword(ident, password));
  ini.UpdateFile();
}

}  // namespace vq
