// The manager's answers to the framework's questions: the login on the
// reference server (credential, digest, version check), the station's
// network start with its client-name macros, the server-kept settings files,
// and the small tables the editors ask. InitManagerHooks fills the hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/system/errors.h"
#include "refs/sync/logindigest.h"
#include "shell/frame/shellhooks.h"

namespace vq {

class TCustomIniFile;
class TManUserInfo;
class TNetKernel;

inline constexpr const char* kMinRefServerVersion = "7.6.3.0";
inline constexpr const char* kManagerErrorCaption = "Tessary 7 Error";
inline constexpr const char* kManagerAppTitle = "Tessary 7 Manager Station";

extern tErrorDescr eIllegalServerVersion;   // 5101
extern tErrorDescr eSameNetworkName;        // 5109
extern tErrorDescr eRPCInitError;           // 493
extern tErrorDescr eManagerStationStarted;  // 5104, a log line

// Program-wide values of the shell: the login form and the hooks set them.
struct TShellState {
  std::string IniFileName = "./vq7man.ini";
  std::string StartFolder;
  std::string ServerName;  // the reference server, at most 31 characters
  std::string ClientName;  // this station's own network name
  std::int32_t ShortTimeout = 20000;
  std::int32_t LongTimeout = 200000;
  bool ShowItemsAlways = false;
  bool LockOnEdit = false;
  // Whether a price row's change locks and records the dish ("ManualPriceSave").
  bool ManualPriceSave = true;
  // Whether usage filters keep trade groups secret from other restaurants ("SecretFilterSwitch").
  bool SecretFilterSwitch = true;
  // The about box's link ("ProductWebAddress"); empty: the product's own.
  std::string ProductWebAddress;
  // The program's arguments (the loader's switches SkipLoaderErrors and SaveCollectionsToXML).
  std::vector<std::string> CommandLine;
  std::string BasePath;  // of the local databases, with a trailing separator
  // The logged-in user's password and its stored digest, kept for the
  // re-login; never written to a log, a trace or the console.
  std::string UserName;
  std::string UserPassword;
  std::string PasswordDigest;
  bool LoginSucceeded = false;
  bool AllReferencesLoaded = false;
};
TShellState& ShellState();

// What the client-name macros stand for; an empty value leaves its macro.
struct TClientNameValues {
  std::string Random;  // 8 hexadecimal digits
  std::string Time;    // hhmmss
  std::string ComputerName;
  std::string UserName;
};
TClientNameValues CurrentClientNameValues();
// Replaces %RANDOM%, %TIME%, %COMPUTERNAME% and %USERNAME% without regard to case.
std::string ExpandClientName(std::string name, const TClientNameValues& values);

// The login's credential for user and password.
std::string LoginCredential(const std::string& user, const std::string& password, bool allLoaded);

// "RefDoUserLogin" with its eight arguments on server; fills record from the
// first result. A server below 7.6.3.0 is disconnected and 5101 raised; a
// failed call raises the remote-call exception. The arguments never reach a trace.
void DoUserLogin(const std::string& server, const std::string& user, const std::string& password, TManUserInfo& record,
                 std::int32_t shortTimeout);
// "RefGetManUserInfo": reads record again from the server.
void RefreshUserInfo(const std::string& server, TManUserInfo& record);

// Server-kept settings files, written to and read from fileName. A download
// that fails writes an empty file and marks the file, so the upload at exit
// does not wipe the user's server copy with it; an empty answer is a real
// empty file. Uploads of missing files (and of an empty tmpl.ini) are skipped;
// their failures go to ReportShellError (at exit, to the log only).
void DownloadUserIni(const std::string& server, std::int32_t userIdent, const std::string& fileName);
void DownloadDfltIni(const std::string& server, const std::string& fileName);
void DownloadTmplIni(const std::string& server, const std::string& fileName);
// show: a failed upload is shown (ReportShellError); otherwise only logged.
void UploadUserIni(const std::string& server, std::int32_t userIdent, const std::string& fileName, bool show = true);
void UploadTmplIni(const std::string& server, const std::string& fileName, bool show = true);
// Forgets the downloads of the last login, failed or not (a new login).
void ClearFailedDownloads();
// The logged-in user's user.ini, dflt.ini and tmpl.ini from the server into
// the current folder, and user.ini and tmpl.ini back at the end: only those
// this login fetched, so an old local file never overwrites the server copy.
void FetchServerSettingsFiles();
void SendServerSettingsFiles();

// Starts this station under clientName with the network settings of the ini
// file, checks that the server does not already know the name (5109; other
// start failures 493), takes the manager's lock file and logs 5104. The
// station belongs to the shell until StopManagerNetKernel.
void InitManagerNetKernel(const std::string& clientName, const std::string& iniFile);
void StopManagerNetKernel();
TNetKernel* ManagerNetKernel();
// The manager ini loader's keys for the current server, and the object
// grids' italic font fix.
void LoadManagerIniSettings(const TCustomIniFile& ini);
// The error manager's files: the stack file (a full path), the size at which
// the log rotates and the archives kept; an empty name closes them. Log
// level 0 keeps errors only (codes from 100), 1 every detail line as well.
void SetManagerErrorFiles(const std::string& stackFile, std::int32_t maxSize, std::int32_t archives,
                          std::int32_t logLevel = 0);

// The connection check's time-out: a server that holds the connection but
// does not answer (stopped, hung) counts as gone within one watcher period.
inline constexpr std::int32_t kPingTimeout = 3000;
// The server answers a call within timeoutMs (an answer that refuses the
// call counts: the server is there); an open connection alone is not enough.
bool RPCPing(const std::string& server, std::int32_t timeoutMs = kPingTimeout);

// The property the reference editor focuses after an error of that code; empty for none.
std::string ErrorCodePropertyName(std::int32_t code);
// Whether a property is edited in the alternative dictionary's language: one
// of the alternative-language properties, or, while the alternative data
// language is active, any but the main-language ones.
bool IsEditedInAltLanguage(std::string_view name, bool altLanguageActive);

// Whether the logged-in user's employee (collection 63, by the user's ident,
// after its load) may run the operation; false without such an employee.
// Scripts' cash user asks this.
bool LoggedInEmployeeCanRunOperation(std::int32_t operation);

// The login's local databases: the base path from the ini ([REFEDIT] BasePath,
// else CommonBasePath plus the server's name) into ShellState().BasePath and,
// with a [DBSync] section, the DB-sync copies built and their session started
// (CurrentDBSyncSession); showStep shows each bootstrap step. keepAlive runs
// the windows while the bootstrap waits; its false gives the bootstrap up
// (EAbort). A running session is kept.
void PrepareManagerLocalDatabases(const std::string& iniFile, const std::function<void(const std::string&)>& showStep,
                                  const std::function<bool()>& keepAlive = nullptr);

// Ends what a login started: the DB-sync session stops, then the work-module
// client, then the reference manager with every collection; the loader, the
// session's loaded flag and the manager ini settings return to their
// defaults. The program's last shutdown step, and the start of a login tried
// again in the same form.
void CloseLoginSession();

// Fills the framework's hooks with the manager's answers. Call once at start-up.
void InitManagerHooks();
// The manager's steps around its login form: the station's network, the image
// lists, the login on the reference server, the collections' creation, load and
// synchronisation, the preparation after the load. The edit station and the
// tests that log in as the form does run them too.
TLoginSteps ManagerLoginSteps();

// The manager's whole start-up routine: the domain model, the loader and the
// manager's hooks. Then every required hook must be set: else raises an
// Exception naming the hooks that are not. Needs the GUI bridge installed.
void StartManagerProgram();

}  // namespace vq
