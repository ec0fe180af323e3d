// The manager's ini settings: the keys the login form reads (section
// REFEDIT, overridden by Config except where noted), the keys of the manager
// ini loader, the custom server list, and the lock files by which the
// system's programs announce themselves on this machine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/system/errors.h"

namespace vq {

class TCustomIniFile;

extern tErrorDescr eCanNotCreateDirectory;  // 703

// Read from REFEDIT with fallback, then from Config with that result as its
// fallback: Config overrides REFEDIT.
std::string ReadManIniString(const TCustomIniFile& ini, const std::string& key, const std::string& fallback);
bool ReadManIniBool(const TCustomIniFile& ini, const std::string& key, bool fallback);
std::int32_t ReadManIniInteger(const TCustomIniFile& ini, const std::string& key, std::int32_t fallback);

// The keys the login form reads at creation, with their defaults.
struct TLoginSettings {
  std::string Server = "VQ7SRV";
  bool CustomServers = false;
  std::string Client = "DefaultRefEditor";
  bool LockOnEdit = false;
  bool AsteriskAsEmptyName = false;
  bool SimpleButtons = false;
  bool ShowStatusBar = true;  // where "Disconnected" is seen at once
  bool ShowAccessViolation = false;
  std::string MainDict;
  std::string AltDict;
  bool ShowItemsAlways = false;
  std::int32_t ShortTimeout = 20000;
  std::int32_t LongTimeout = 200000;  // REFEDIT only
  bool UseItalicFontFix = true;
  std::string UserName;
  bool SecretFilterSwitch = true;
  bool TerminateProcessForExit = true;
  bool AutoLogin = false;
  std::string StackFile = "vq7man.stk";  // REFEDIT only
  std::int32_t ErrorLogSize = 10485760;  // REFEDIT overrides Config
  std::int32_t MaxArchiveLogs = 2;       // REFEDIT overrides Config
  // 0: the log keeps errors only (codes from 100); 1: every detail line as
  // well, as the server's LogLevel. REFEDIT overrides Config.
  std::int32_t LogLevel = 0;
  bool ManualPriceSave = true;  // REFEDIT only
  std::int32_t HTTPPort = 0;    // REFEDIT only; 0: a port the system chooses
  // Enciphers the HTTP server's generated key; REFEDIT only, never logged.
  std::string HTTPKeyPassPhrase = "lupnirat";
  // Serves "httpTestFileList.txt" (any URL to any local file); REFEDIT only.
  bool HTTPTestFileList = false;
  // The editor plug-ins' folder; empty: "plugins" beside the program. REFEDIT only.
  std::string PluginsFolder;
  // The start page's portal: its redirector, the base address of pages shown
  // as text, its certificate's CN and CA file; empty: no start page. REFEDIT only.
  std::string PortalRedirector, PortalBaseAddress, PortalCertHost, PortalCAFile;
  // The password every run hands to the plug-ins under the StaticHTTPUserPass
  // switch; REFEDIT only, never logged.
  std::string StaticHTTPUserPass = "{5D2E7A91-4C6B-4F0E-9A3D-1B8C6E2F7A04}";
  // The remote-support program the menu runs, without a shell or arguments;
  // REFEDIT only, empty (off) by default.
  std::string RemoteSupportCommand;
  // The web address the about box links to; REFEDIT only. ReadLoginSettings
  // gives the product's own address when the key is missing.
  std::string ProductWebAddress;
};
// userName is the account text the login form's store restored.
TLoginSettings ReadLoginSettings(const TCustomIniFile& ini, const std::string& userName);

// The keys of the manager ini loader (section REFEDIT).
struct TManagerIniSettings {
  std::string CubeBufferPath;  // the folder part only, with its trailing separator
  bool CollFileCache = false;
  std::string CacheDataPath;  // with the server name and a separator appended
  std::string SQLServerLink;
  bool ExecSQLRepOnServ = true;
  std::string DebugMessages;
  // Off for an installation without SQL reporting (the demo): the login
  // then does not warn that no report server is linked to a database.
  bool Reporting = true;
};
// Reads the keys, creates the cube folder (703 when that fails) and applies
// DebugMessages to the error kernel: a positive code clears its specials, a
// negative one is ignored from now on, 0 and non-numbers are skipped.
TManagerIniSettings LoadManagerIni(const TCustomIniFile& ini, const std::string& serverName);
// The settings the loader read last.
const TManagerIniSettings& ManagerIniSettings();
// Back to the defaults: the settings read for a closed session's server (its
// file cache, its folders) do not carry over to the next session.
void ForgetManagerIniSettings();

// Section CustomSettings, keys "CustomServer%.2x" 0..10, empties and repeats skipped.
std::vector<std::string> ReadCustomServers(const TCustomIniFile& ini);
// The list without repeats, typed put first when missing, at most 11 entries,
// written from CustomServer00 on.
void SaveCustomServers(TCustomIniFile& ini, const std::vector<std::string>& servers, const std::string& typed);

// -- station lock files -----------------------------------------------------------

// Station kinds with a lock name: 1 reference server, 2 middle server, 3 cash
// station, 4 manager, 5 report server.
inline constexpr int kStationKindRefServer = 1;
inline constexpr int kStationKindManager = 4;
// The lock file of a station: <folder>/<kind>_<name>.lock, the folder being
// $XDG_RUNTIME_DIR/vq7 (else the temporary folder's vq7-<uid>); empty for an
// unknown kind or an empty name. Names are cut to safe file-name characters.
std::string StationLockPath(int kind, const std::string& networkName);
// The folder for lock files; tests point it elsewhere (empty: the default).
void SetStationLockFolder(const std::string& folder);
// Takes the manager's lock for networkName and holds it for the life of the
// process; nothing for an empty name. True when a lock file was opened
// (another holder does not refuse the manager, as the named mutex did not).
bool CreateManagerMutex(const std::string& networkName);
// Drops the manager's lock (tests, shutdown).
void ReleaseManagerMutex();
// True when a live process holds the lock of that station.
bool IsStationRunning(int kind, const std::string& networkName);

// Notification-area icons of dead windows: there is no such registry here,
// so nothing is left to remove.
void RemoveDeadTrayIcons();

}  // namespace vq
