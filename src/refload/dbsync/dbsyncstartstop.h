// The one object of the process that knows every synchronised alias: runs
// each alias's initial download and installation at login (waiting for the
// server or failing as asked), registers their downloaders and appliers,
// listens to the downloaders' states and the appliers' notifications, and
// runs the configured stop action once when a broken journal sequence has a
// fresh backup to restart from. Waits run on the injectable clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "refload/dbsync/dbsyncdownloader.h"

namespace vq {

class IDBSyncApplier;
class IDBSyncConf;
class ISQLiteBackupManager;

// The mode flags of the initial download.
enum : std::uint8_t {
  ssmWaitForServer = 1,  // with ssmRaiseErrors: try again every 5 s until it succeeds
  ssmRaiseErrors = 2     // download errors reach the caller
};

class TDBSyncStartStopManager final : public IDBSyncOnDownloadStop,
                                      public IDBSyncDownloadProgress,
                                      public std::enable_shared_from_this<TDBSyncStartStopManager> {
 public:
  // Registers with the system notifications; the restart action runs for
  // the stop action RestartApp.
  static std::shared_ptr<TDBSyncStartStopManager> Create(std::shared_ptr<IDBSyncConf> conf);
  ~TDBSyncStartStopManager() override;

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
  // Stops every downloader and applier; waits at most timeoutMs for them.
  // Answers whether all stopped in time. An initial update waiting for the
  // server ends at once with its connection error.
  bool StopAll(std::int64_t timeoutMs = 10000);
  void SetRestartAction(std::function<void()> action);
  // ReloadReferences: given the aliases whose broken sequence a local backup
  // covers, reloads them from it.
  void SetReloadAction(std::function<void(const std::string& alias)> action);
  bool StopDone() const;

  void DownloadStopped(IDBSyncDownloader& downloader, IDBSyncDownloadConf& conf, std::uint8_t state) override;
  void Progress(const std::string& alias, std::uint8_t kind, std::int64_t localVersion, std::int64_t version,
                std::int64_t endVersion) override;
  // From the system notifications.
  void Notify(std::uint8_t kind, const std::string& name, const std::string& text);

 private:
  struct TPrivate;
  explicit TDBSyncStartStopManager(std::shared_ptr<IDBSyncConf> conf);
  void DoStopAction();
  std::unique_ptr<TPrivate> d_;
};

}  // namespace vq
