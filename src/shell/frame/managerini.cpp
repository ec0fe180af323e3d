#include "shell/frame/managerini.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "kernel/errorkernel.h"
#include "rtl/format.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"
#include "ui/about.h"

namespace vq {

tErrorDescr eCanNotCreateDirectory{
    .Code = 703, .Raise = 1, .NoLastError = 1, .Format = "Can not create directory: '%s' (error code: %s)"};

namespace {
constexpr const char* kRefEdit = "REFEDIT";
constexpr const char* kConfig = "Config";
constexpr const char* kCustomSettings = "CustomSettings";
constexpr int kMaxCustomServers = 11;

// Ini values may be written with the other system's separators.
std::string Slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string CustomServerKey(int i) { return Format("CustomServer%.2x", {TVarRec(i)}); }

TManagerIniSettings& LastSettings() {
  static TManagerIniSettings settings;
  return settings;
}

struct LockState {
  std::string folder;
  int managerFd = -1;
  std::string managerPath;  // set while this process holds the lock: its file goes at release
};
LockState& Locks() {
  static LockState state;
  return state;
}

std::string LockFolder() {
  if (!Locks().folder.empty()) return Locks().folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return std::string(runtime) + "/vq7";
  return (std::filesystem::temp_directory_path() / ("vq7-" + std::to_string(::getuid()))).string();
}

const char* KindName(int kind) {
  switch (kind) {
    case 1:
      return "VQ7REFSERV";
    case 2:
      return "VQ7MIDSERV";
    case 3:
      return "VQ7WINCASH";
    case 4:
      return "VQ7MANAGER";
    case 5:
      return "VQ7REPSERV";
    default:
      return nullptr;
  }
}
}  // namespace

std::string ReadManIniString(const TCustomIniFile& ini, const std::string& key, const std::string& fallback) {
  return ini.ReadString(kConfig, key, ini.ReadString(kRefEdit, key, fallback));
}
bool ReadManIniBool(const TCustomIniFile& ini, const std::string& key, bool fallback) {
  return ini.ReadBool(kConfig, key, ini.ReadBool(kRefEdit, key, fallback));
}
std::int32_t ReadManIniInteger(const TCustomIniFile& ini, const std::string& key, std::int32_t fallback) {
  return ini.ReadInteger(kConfig, key, ini.ReadInteger(kRefEdit, key, fallback));
}

TLoginSettings ReadLoginSettings(const TCustomIniFile& ini, const std::string& userName) {
  TLoginSettings s;
  s.Server = ReadManIniString(ini, "Server", s.Server);
  s.CustomServers = ReadManIniBool(ini, "CustomServers", s.CustomServers);
  s.Client = ReadManIniString(ini, "Client", s.Client);
  s.LockOnEdit = ReadManIniBool(ini, "LockOnEdit", s.LockOnEdit);
  s.AsteriskAsEmptyName = ReadManIniBool(ini, "AsteriskAsEmptyName", s.AsteriskAsEmptyName);
  s.SimpleButtons = ReadManIniBool(ini, "SimpleButtons", s.SimpleButtons);
  s.ShowStatusBar = ReadManIniBool(ini, "ShowStatusBar", s.ShowStatusBar);
  s.ShowAccessViolation = ReadManIniBool(ini, "ShowAccessViolation", s.ShowAccessViolation);
  s.MainDict = ReadManIniString(ini, "MainDict", s.MainDict);
  s.AltDict = ReadManIniString(ini, "AltDict", s.AltDict);
  s.ShowItemsAlways = ReadManIniBool(ini, "ShowItemsAlways", s.ShowItemsAlways);
  s.ShortTimeout = ReadManIniInteger(ini, "ShortTimeout", s.ShortTimeout);
  s.LongTimeout = ini.ReadInteger(kRefEdit, "LongTimeout", s.LongTimeout);
  s.UseItalicFontFix = ReadManIniBool(ini, "UseItalicFontFix", s.UseItalicFontFix);
  s.UserName = ReadManIniString(ini, "UserName", userName);
  s.SecretFilterSwitch = ReadManIniBool(ini, "SecretFilterSwitch", s.SecretFilterSwitch);
  s.TerminateProcessForExit = ReadManIniBool(ini, "TerminateProcessForExit", s.TerminateProcessForExit);
  s.AutoLogin = ReadManIniBool(ini, "AutoLogin", s.AutoLogin);
  s.StackFile = ini.ReadString(kRefEdit, "StackFile", s.StackFile);
  s.ErrorLogSize = ini.ReadInteger(kRefEdit, "ErrorLogSize", ini.ReadInteger(kConfig, "ErrorLogSize", s.ErrorLogSize));
  s.MaxArchiveLogs =
      ini.ReadInteger(kRefEdit, "MaxArchiveLogs", ini.ReadInteger(kConfig, "MaxArchiveLogs", s.MaxArchiveLogs));
  s.LogLevel = ini.ReadInteger(kRefEdit, "LogLevel", ini.ReadInteger(kConfig, "LogLevel", s.LogLevel));
  s.ManualPriceSave = ini.ReadBool(kRefEdit, "ManualPriceSave", s.ManualPriceSave);
  s.HTTPPort = ini.ReadInteger(kRefEdit, "HTTPPORT", s.HTTPPort);
  s.HTTPKeyPassPhrase = ini.ReadString(kRefEdit, "HTTPKeyPassPhrase", s.HTTPKeyPassPhrase);
  s.HTTPTestFileList = ini.ReadBool(kRefEdit, "HTTPTestFileList", s.HTTPTestFileList);
  s.PluginsFolder = ini.ReadString(kRefEdit, "PluginsFolder", s.PluginsFolder);
  s.PortalRedirector = ini.ReadString(kRefEdit, "PortalRedirector", s.PortalRedirector);
  s.PortalBaseAddress = ini.ReadString(kRefEdit, "PortalBaseAddress", s.PortalBaseAddress);
  s.PortalCertHost = ini.ReadString(kRefEdit, "PortalCertHost", s.PortalCertHost);
  s.PortalCAFile = ini.ReadString(kRefEdit, "PortalCAFile", s.PortalCAFile);
  s.StaticHTTPUserPass = ini.ReadString(kRefEdit, "StaticHTTPUserPass", s.StaticHTTPUserPass);
  s.RemoteSupportCommand = ini.ReadString(kRefEdit, "RemoteSupportCommand", s.RemoteSupportCommand);
  s.ProductWebAddress = ini.ReadString(kRefEdit, "ProductWebAddress", kProductWebAddress);
  return s;
}

TManagerIniSettings LoadManagerIni(const TCustomIniFile& ini, const std::string& serverName) {
  TManagerIniSettings s;
  // Only the folder part counts: a value without a trailing separator loses its last name.
  const std::string cubes = Slashes(ini.ReadString(kRefEdit, "CubeBufferPath", "Cubes\\"));
  const std::size_t slash = cubes.rfind('/');
  s.CubeBufferPath = slash == std::string::npos ? "" : cubes.substr(0, slash + 1);
  if (!s.CubeBufferPath.empty() && !std::filesystem::is_directory(s.CubeBufferPath)) {
    std::error_code ec;
    std::filesystem::create_directories(s.CubeBufferPath, ec);
    if (ec && !std::filesystem::is_directory(s.CubeBufferPath))
      ProcessErrorDescr(eCanNotCreateDirectory, {TVarRec(s.CubeBufferPath), TVarRec(std::to_string(ec.value()))});
  }
  s.CollFileCache = ini.ReadBool(kRefEdit, "CollFileCache", false);
  s.CacheDataPath = Slashes(ini.ReadString(kRefEdit, "CacheDataPath", ".\\DataCache\\"));
  if (s.CacheDataPath.empty() || s.CacheDataPath.back() != '/') s.CacheDataPath += '/';
  // The server's name is one folder below the cache path, never a path of its own.
  if (IsPlainPathComponent(serverName)) s.CacheDataPath += serverName + "/";
  s.SQLServerLink = ini.ReadString(kRefEdit, "SQLServerLink", "");
  s.ExecSQLRepOnServ = ini.ReadBool(kRefEdit, "ExecSQLRepOnServ", true);
  s.Reporting = ini.ReadBool(kRefEdit, "Reporting", true);
  s.DebugMessages = ini.ReadString(kRefEdit, "DebugMessages", "");
  std::string item;
  for (char c : s.DebugMessages + ",") {
    if (c != ',') {
      item += c;
      continue;
    }
    const std::int32_t code = StrToIntDef(Trim(item), 0);
    item.clear();
    if (code > 0) ErrorKernel().ClearErrorSpecials(code);
    if (code < 0) ErrorKernel().IgnoreError(-code);
  }
  LastSettings() = s;
  return s;
}

const TManagerIniSettings& ManagerIniSettings() { return LastSettings(); }

void ForgetManagerIniSettings() { LastSettings() = TManagerIniSettings(); }

std::vector<std::string> ReadCustomServers(const TCustomIniFile& ini) {
  std::vector<std::string> servers;
  for (int i = 0; i < kMaxCustomServers; ++i) {
    const std::string name = ini.ReadString(kCustomSettings, CustomServerKey(i), "");
    if (name.empty()) continue;
    bool seen = false;
    for (const auto& s : servers) seen = seen || SameText(s, name);
    if (!seen) servers.push_back(name);
  }
  return servers;
}

void SaveCustomServers(TCustomIniFile& ini, const std::vector<std::string>& servers, const std::string& typed) {
  std::vector<std::string> list;
  auto add = [&](const std::string& name) {
    if (name.empty()) return;
    for (const auto& s : list)
      if (SameText(s, name)) return;
    list.push_back(name);
  };
  bool typedListed = false;
  for (const auto& s : servers) typedListed = typedListed || SameText(s, typed);
  if (!typedListed) add(typed);
  for (const auto& s : servers) add(s);
  for (int i = 0; i < static_cast<int>(list.size()) && i < kMaxCustomServers; ++i)
    ini.WriteString(kCustomSettings, CustomServerKey(i), list[static_cast<std::size_t>(i)]);
}

std::string StationLockPath(int kind, const std::string& networkName) {
  const char* kindName = KindName(kind);
  if (!kindName || networkName.empty()) return "";
  std::string safe;
  for (unsigned char c : networkName) safe += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? char(c) : '_';
  if (safe.find_first_not_of('.') == std::string::npos) safe = "_" + safe;
  return LockFolder() + "/" + kindName + "_" + safe + ".lock";
}

void SetStationLockFolder(const std::string& folder) { Locks().folder = folder; }

bool CreateManagerMutex(const std::string& networkName) {
  const std::string path = StationLockPath(kStationKindManager, networkName);
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) == 0;  // a second holder still gets its handle
  ReleaseManagerMutex();
  Locks().managerFd = fd;
  Locks().managerPath = held ? path : "";
  return true;
}

void ReleaseManagerMutex() {
  // The holder removes the file while it still holds it, so no one is left
  // locking a file that is gone.
  if (!Locks().managerPath.empty()) ::unlink(Locks().managerPath.c_str());
  if (Locks().managerFd >= 0) ::close(Locks().managerFd);
  Locks().managerFd = -1;
  Locks().managerPath.clear();
}

bool IsStationRunning(int kind, const std::string& networkName) {
  const std::string path = StationLockPath(kind, networkName);
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

void RemoveDeadTrayIcons() {}

}  // namespace vq
