#include "refservlogin.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "core/errors.h"
#include "core/rpc.h"
#include "core/varrecut.h"
#include "domain/manuser.h"
#include "kernel/netkernel.h"
#include "refs/logindigest.h"
#include "refs/netwriter.h"
#include "refs/versionstr.h"
#include "rtl/inifiles.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "shell/serverfuncs.h"

namespace vq {

// One message for an unknown user and a wrong password: the answer does not
// tell which names exist.
tErrorDescr eLoginRefused{5102, 1, 0, 0, 1, 0, "Wrong user name or password for user %s", 0};
tErrorDescr eClientTooOld{5110, 1, 0, 0, 1, 0, "Manager Station version %s is too old, need %s or higher", 0};

namespace {

struct TServerUser {
  std::int32_t Ident = 0;
  std::string Name;
  std::int32_t Role = 0;
  bool Admin = false;
  // The connection the login came on: the session ends with it, so a station
  // that reconnects (or another process under its name) logs in again.
  std::uint64_t Connection = 0;
};

std::mutex gMutex;
std::string gDataFolder;
std::map<std::string, TServerUser> gSessions;  // upper-case station name -> user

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

// The user logged in on the calling station.
TServerUser SessionUser() {
  const std::string caller = Caller();
  std::lock_guard<std::mutex> lock(gMutex);
  auto it = gSessions.find(caller);
  if (it != gSessions.end() && it->second.Connection != CurrentRPCConnection()) {
    gSessions.erase(it);
    it = gSessions.end();
  }
  if (it == gSessions.end()) throw ENetError(kNetErrRefused, "Station " + caller + " has not logged in");
  return it->second;
}

// A user's own settings file; another user's only for an administrator.
TServerUser CheckUserIdent(std::int32_t ident) {
  TServerUser user = SessionUser();
  if (ident != user.Ident && !user.Admin)
    throw ENetError(kNetErrRefused, "User " + user.Name + " can not use the settings of user " + std::to_string(ident));
  return user;
}

std::string UserRecord(const TServerUser& user) {
  TManUserInfo info;
  info.FIdent = user.Ident;
  info.FName = user.Name;
  info.FRole = user.Role;
  if (user.Admin)
    for (int32_t i = 0; i < 256; ++i) info.GetPrivileges()->Include(i);
  return ObjectToNetString(&info);
}

void DoUserLogin(const TArrayOfConst& args, TArrayOfConst& results) {
  const std::string caller = Caller();
  const std::string name = GetConstArgStr(args, 0, "");
  const std::string credential = GetConstArgStr(args, 1, "");
  const std::string version = GetConstArgStr(args, 3, "");
  const std::string digest = GetConstArgStr(args, 6, "");
  if (CompareVersionStr(version, kMinManagerVersion) < 0)
    ProcessErrorDescr(eClientTooOld, {TVarRec(version), TVarRec(kMinManagerVersion)});
  TMemIniFile ini(UsersFile(gDataFolder));
  TStringList sections;
  ini.ReadSections(sections);
  for (int i = 0; i < sections.Count(); ++i) {
    const std::string section = sections.Get(i);
    if (!SameText(ini.ReadString(section, "Name", ""), name)) continue;
    TServerUser user;
    user.Ident = ini.ReadInteger(section, "Ident", 0);
    user.Name = ini.ReadString(section, "Name", "");
    user.Role = ini.ReadInteger(section, "Role", 0);
    user.Admin = ini.ReadBool(section, "Admin", false);
    const std::string stored = ini.ReadString(section, "Digest", "");
    // The digest proves the credential arrived as sent; the stored digest
    // proves the password.
    if (user.Ident <= 0 || stored.empty() || !SameText(StoredPasswordDigest(user.Ident, credential), stored) ||
        !SameText(LoginDigest(name, credential), digest))
      break;
    user.Connection = CurrentRPCConnection();
    {
      std::lock_guard<std::mutex> lock(gMutex);
      gSessions[caller] = user;
    }
    results.emplace_back(UserRecord(user));
    results.emplace_back(std::string(kRefServerVersion));
    return;
  }
  ProcessErrorDescr(eLoginRefused, {TVarRec(name)});
}

}  // namespace

void RegisterLoginFunctions(const std::string& dataFolder) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gDataFolder = dataFolder;
    gSessions.clear();
  }
  RegisterOwnServerFunction(kRefDoUserLogin, DoUserLogin);
  RegisterOwnServerFunction(kRefGetManUserInfo,
                            [](const TArrayOfConst&, TArrayOfConst& results) {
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
    SessionUser();
    if (GetConstArgInt(args, 0, 0) == 0)
      results.emplace_back(ReadAll(IniFileOf("tmpl.ini")));
    else
      WriteAll(IniFileOf("tmpl.ini"), GetConstArgStr(args, 1, ""));
  });
}

void ClearLoginSessions() {
  std::lock_guard<std::mutex> lock(gMutex);
  gSessions.clear();
}

void WriteServerUser(const std::string& dataFolder, std::int32_t ident, const std::string& name,
                     const std::string& password, bool administrator) {
  TMemIniFile ini(UsersFile(dataFolder));
  const std::string section = "User" + std::to_string(ident);
  ini.WriteInteger(section, "Ident", ident);
  ini.WriteString(section, "Name", name);
  ini.WriteInteger(section, "Role", administrator ? 1 : 0);
  ini.WriteBool(section, "Admin", administrator);
  ini.WriteString(section, "Digest", StoredPasswordDigest(ident, password));
  ini.UpdateFile();
}

}  // namespace vq
