// The DB-sync side of the login: with DB sync configured, the station's
// copies of the reference database and of "local_db" are brought up to date
// from the server (download, install, apply) before the references load from
// them, and the threads that keep them in step are left running.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {

class IDBSyncApplier;
class IDBSyncConf;
class IDBSyncOnDownloadStop;
class IReloadForTransaction;
class TCustomIniFile;
class TDBSyncStartStopManager;

struct TDBSyncLoginArgs {
  std::string BasePath;  // with a trailing separator
  std::string ClientName, ServerName;
  std::string DataBaseKind;
  // Shows a step of the bootstrap to the user (untranslated text).
  std::function<void(const std::string& text)> ShowStep;
  // Where the server is reached, for "<AUTOUPLINK>"; may be empty.
  std::function<bool(const std::string& server, std::string& ip, int& port, bool& tls)> Uplink;
  // Called now and then on the calling thread while the bootstrap waits for
  // the server or a transfer: lets the program's windows run. Its false
  // (the user gave up) ends the bootstrap with EAbort. May be empty.
  std::function<bool()> KeepAlive;
};

// The stop action RestartApp (a broken journal sequence with a fresh backup
// to start from): the program ends and starts again. Called from a DB-sync
// thread; the default does nothing, so the program sets it.
inline Hook<void()> DBSyncRestartProgramHook{[] {}};
// The login starts the DB-sync session whose stop action may restart the program.
inline const TRequiredHook kDBSyncRestartProgramRequired{"DBSyncRestartProgramHook", DBSyncRestartProgramHook,
                                                         TRequiredOf::AttendedPrograms};

// What the bootstrap leaves running for the rest of the session.
struct TDBSyncSession {
  std::shared_ptr<IDBSyncConf> Conf;
  std::shared_ptr<TDBSyncStartStopManager> Manager;
  std::shared_ptr<IDBSyncOnDownloadStop> ConfUpdater;
  std::shared_ptr<IDBSyncApplier> RefsApplier;
  // Null when "local_db" could not be opened or does not fit.
  std::shared_ptr<IDBSyncApplier> LocalApplier;
  // The item reloaders the appliers tell of each applied journal.
  std::shared_ptr<IReloadForTransaction> RefsReload, LocalReload;
  std::string RefsFile, LocalFile;
  ~TDBSyncSession();
};

// Null when the ini has no [DBSync] section or switches DB sync off. Otherwise the reference
// loader is set to load from the local reference database (opened under its
// alias) and "local_db" is opened. Raises ENoConnection (2042) when the
// server is needed and cannot be reached, 732 for a database too new, EAbort
// when the keep-alive gave up.
std::unique_ptr<TDBSyncSession> PrepareDBSyncDatabases(const TCustomIniFile& ini, const TDBSyncLoginArgs& args);

// After the references loaded from the copies: each applier starts its
// thread with an item reloader on its alias (the reference alias when the
// loader reads the local database, "local_db" when it is open), so what a
// journal changes reaches the items in memory. Nothing without a session.
void StartDBSyncAppliers();

// "<AUTOUPLINK>" of the manager: the server's address on the process's
// network connection (connecting when it is down), the port the station
// reaches it at and whether the connection runs over TLS; false without a
// station, an address or a connection.
bool ResolveManagerUplink(const std::string& server, std::string& ip, int& port, bool& tls);

// The server replaced its reference database (a restore this station asked
// for): the DB-sync copy takes the server's newest backup now and every
// collection of the load order reloads from it, so the open windows show the
// restored data. Nothing without a session.
void ReloadReferencesFromServerBackup();

// The session of this process (null without DB sync); StopAll ends it.
std::unique_ptr<TDBSyncSession>& CurrentDBSyncSession();
// Stops the session's downloaders and appliers, waiting at most 10 s.
void StopDBSyncSession();
// Closes the local references copy a session opened and forgets its driver:
// collections made later are bound to no copy. Call once the collections
// bound to it are freed.
void CloseLocalReferencesBase();

// The version recorded in a database file under baseName; -1 when the file
// is missing or cannot be read.
std::int64_t ReadFileDataVersion(const std::string& file, const std::string& password, const std::string& baseName);

}  // namespace vq
