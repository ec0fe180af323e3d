// The one object of the process that knows every synchronised alias: runs
// each alias's initial download and installation at login (waiting for the
// server or failing as asked), registers their downloaders and appliers,
// listens to the downloaders' states and the appliers' notifications, and
// runs the configured stop action when a broken journal sequence has a fresh
// backup to restart from: once for the downloaders' reports, each time an
// applier asks. It also repairs a damaged database from the station's newest
// good backup. Waits run on the injectable clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "refload/dbsync/dbsyncdownloader.h"

namespace vq {

class IDBSyncApplier;
class IDBSyncConf;
class IDBSyncStorages;
class IReloadForTransaction;
class ISQLiteBackupManager;
class IVQDatabaseConfig;
class TVQDBIntf;

// Makes the item reloader of an alias, with its row-change receiver
// installed (the reference loader's, given by whoever makes the manager).
using TReloaderFactory =
    std::function<std::shared_ptr<IReloadForTransaction>(const TVQDBIntf& driver, const std::string& alias)>;

// A window that takes posted messages. Posting must return at once: a
// DB-sync thread posts.
class IMessageWindow {
 public:
  virtual ~IMessageWindow() = default;
  virtual void PostMessage(std::uint32_t message) = 0;
};

// The mode flags of the initial download.
enum : std::uint8_t {
  ssmWaitForServer = 1,  // with ssmRaiseErrors: try again every 5 s until it succeeds
  ssmRaiseErrors = 2     // download errors reach the caller
};

class TDBSyncStartStopManager final : public IDBSyncOnDownloadStop,
                                      public IDBSyncDownloadProgress,
                                      public std::enable_shared_from_this<TDBSyncStartStopManager> {
 public:
  // A manager of its own, registered with the system notifications;
  // makeReloader serves SetupReloadOnDBChange.
  static std::shared_ptr<TDBSyncStartStopManager> Create(std::shared_ptr<IDBSyncConf> conf,
                                                         TReloaderFactory makeReloader = nullptr);
  ~TDBSyncStartStopManager() override;

  // The manager of the process. A second InitStartStopManager before
  // DoneStartStopManager raises EAssertionFailed "TDBSyncStartStopManager
  // repeated Init"; GetStartStopManager before it "TDBSyncStartStopManager
  // not initialized". Safe for concurrent use.
  static std::shared_ptr<TDBSyncStartStopManager> InitStartStopManager(std::shared_ptr<IDBSyncConf> conf,
                                                                       TReloaderFactory makeReloader);
  static bool IsStartStopManagerInitialized();
  static std::shared_ptr<TDBSyncStartStopManager> GetStartStopManager();
  // The manager of the process, null when there is none.
  static std::shared_ptr<TDBSyncStartStopManager> FindStartStopManager();
  // Forgets the process's manager (only when it is only, when given): the
  // session that made it ended.
  static void DoneStartStopManager(const TDBSyncStartStopManager* only = nullptr);

  // Asked whether to go on after a failed attempt (attempt number, 100).
  using TContinueCallback = std::function<bool(int attempt, int total)>;

  // DownloadBeforeUpdating until it succeeds or the mode says to stop; then
  // the downloader is registered and its threads start. Raises 2042 when it
  // cannot go on without the server, 732 when the local database is too new.
  void StartDownloaderInitialUpdate(const IDBSyncDownloaderPtr& downloader, const TContinueCallback& canContinue,
                                    bool& backupLoaded, bool syncOnReload, std::uint8_t modeFlags,
                                    std::int32_t appStructure, std::int32_t localStructure,
                                    std::int32_t localMinCompatible, std::int64_t localVersion);
  // The applier's installation before loading (mode, applyJournals), then
  // it is registered; without waitAllowed a missing server raises 2042.
  void StartApplierInitialUpdate(const std::shared_ptr<IDBSyncApplier>& applier, int mode, bool applyJournals,
                                 bool waitAllowed, std::int64_t localVersion);

  void RegisterDownloader(const IDBSyncDownloaderPtr& downloader);
  // Also registers the applier's own backup manager, when it has one.
  void RegisterApplier(const std::shared_ptr<IDBSyncApplier>& applier);
  void RegisterBackupManager(const std::shared_ptr<ISQLiteBackupManager>& manager);
  // A backup for transaction is wanted for alias: the alias's backup manager
  // makes it when its database reached it, else the downloader fetches or
  // requests one (4160 for an unknown alias, 4161 when nothing can bring one).
  void EnsureBackupFor(const std::string& alias, std::int64_t transaction);
  // The server replaced the alias's database (a restore): its newest backup
  // is fetched now and takes the local database's place, and the named
  // collections reload from it. Nothing without the alias's downloader and
  // applier; raises when the backup can not be fetched.
  void ReplaceByServerBackup(const std::string& alias, const std::vector<std::string>& collections);
  // Stops every downloader and applier; waits at most timeoutMs for them.
  // Answers whether all stopped in time. An initial update waiting for the
  // server ends at once with its connection error.
  bool StopAll(std::int64_t timeoutMs = 10000);
  // The stop action RestartApp posts message to window; without either it
  // posts nothing.
  void SetRestartMessage(std::shared_ptr<IMessageWindow> window, std::uint32_t message);
  // The stop action ReloadReferences: names answers the collections in load
  // order; the appliers of the aliases whose broken sequence a local backup
  // covers replace their databases by it and reload them (ReplaceByNewerBackup).
  // A worker thread runs the passes; a request during one asks for another.
  // Without names the action reloads nothing.
  void SetReloadCollections(std::function<std::vector<std::string>()> names);
  // While the initial updates run on the calling thread, keepAlive is called
  // from it now and then (between slices of the waits for the server, after
  // each journal, while a transfer waits) to let the program's windows run;
  // its false ends the update with EAbort. Empty: the updates just wait.
  void SetKeepAlive(std::function<bool()> keepAlive);
  // The keep-alive's answer on its own thread; true elsewhere or without one.
  bool KeepAlive();
  bool StopDone() const;
  // A task waits for a version the server already has (an edit's lock after
  // a save): every downloader looks for new journals now, and the applier
  // of each alias takes what its downloader brings as it arrives
  // (JournalsFetched), not at the end of their intervals.
  void FetchNow();

  // Makes the item reloader of the applier's alias through driver, starts
  // the applier with it and its thread, and answers the reloader. Raises
  // when the manager was made without a way to make one.
  std::shared_ptr<IReloadForTransaction> SetupReloadOnDBChange(const std::shared_ptr<IDBSyncApplier>& applier,
                                                               const TVQDBIntf& driver);

  // For an alias with a downloader, whose database is open under alias: the
  // downloader is asked for a backup of the database's data version (kept
  // under baseName); once the stop action ran, a minute passed or StopAll
  // came, the alias is closed and fileName deleted with its "-wal" and
  // "-shm". Nothing happens for an alias without a downloader.
  void RefetchDatabase(const TVQDBIntf& driver, const std::string& alias, const std::string& baseName,
                       const std::string& fileName);

  // The database of config (its alias closed) passes the integrity check
  // (true; a missing file passes), or is repaired from the newest outgoing
  // backup of alias when that passes: the damaged file is kept as ".bad",
  // the backup copied in its place and the stored journals applied (true).
  // Otherwise the damaged file becomes ".bad" (error 736 logged; false).
  // Raises 674 when the damaged file cannot be moved aside; a failed copy
  // logs 7212 and answers false.
  bool IntCheckRepairDatabase(const std::string& alias, const std::shared_ptr<const IVQDatabaseConfig>& config,
                              const std::shared_ptr<IDBSyncStorages>& storages);

  void DownloadStopped(IDBSyncDownloader& downloader, IDBSyncDownloadConf& conf, std::uint8_t state) override;
  void JournalsFetched(IDBSyncDownloader& downloader) override;
  void Progress(const std::string& alias, std::uint8_t kind, std::int64_t localVersion, std::int64_t version,
                std::int64_t endVersion) override;
  // From the system notifications.
  void Notify(std::uint8_t kind, const std::string& name, const std::string& text);

 private:
  struct TPrivate;
  TDBSyncStartStopManager(std::shared_ptr<IDBSyncConf> conf, TReloaderFactory makeReloader);
  // Sends the restart notice, then posts the restart or reloads as configured.
  // request is an applier's stop text (empty for the downloaders): the same
  // text again repeats the action without the notice.
  void DoStopAction(const std::string& request = {});
  void ReloadAfterBackup();
  void ReloadPasses();
  std::unique_ptr<TPrivate> d_;
};

}  // namespace vq
