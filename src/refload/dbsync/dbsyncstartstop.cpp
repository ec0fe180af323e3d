#include "refload/dbsync/dbsyncstartstop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/system/errors.h"
#include "core/system/notifications.h"
#include "kernel/clockwait.h"
#include "refload/dbsync/dbsyncapplier.h"
#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncerrors.h"
#include "refload/dbsync/dbsyncintf.h"
#include "refload/dbsync/dbsyncwebdav.h"
#include "rtl/format.h"

namespace vq {

namespace {

tErrorDescr eDatabaseTooNew{
    .Code = 732,
    .Raise = 1,
    .NoLastError = 1,
    .Format =
        "DBSync: Database \"%s\" too new for this application (minimal structure version %d, application structure "
        "version %d)"};
tErrorDescr eAliasNotFound{.Code = 4160, .Raise = 1, .NoLastError = 1, .Format = "Database alias %s is not found"};
tErrorDescr eNoBackupFor{
    .Code = 4161, .Raise = 1, .NoLastError = 1, .Format = "Can not get backup for transaction %d for alias %s"};
tErrorDescr eStopped{
    .Code = 4162, .NoLastError = 1, .Format = "DBSync: synchronization stopped, new backup loaded, ready for restart"};

constexpr std::int64_t kServerWaitMs = 5000;

void Trace(const std::string& text) { ProcessErrorMsg(33, text); }

// The manager hears notifications while it lives; the service keeps its
// listeners for the program's life, so this one holds it weakly.
class TManagerListener final : public ISysNotificationListener {
 public:
  explicit TManagerListener(std::weak_ptr<TDBSyncStartStopManager> manager) : manager_(std::move(manager)) {}
  void Notify(uint8_t kind, const std::string& name, TObject*, const std::string& text) override {
    if (auto m = manager_.lock()) m->Notify(kind, name, text);
  }
  std::string GetListenerName() override { return "TIntDBSyncStartStopManager"; }

 private:
  std::weak_ptr<TDBSyncStartStopManager> manager_;
};

// "NAME=value" lines.
std::string LineValue(const std::string& text, const std::string& name) {
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

std::int64_t ToVersion(const std::string& text) {
  if (text.empty() || text.size() > 18) return -1;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

struct TDBSyncStartStopManager::TPrivate {
  struct TAlias {
    std::shared_ptr<IDBSyncApplier> Applier;
    IDBSyncDownloaderPtr Downloader;
    ISQLiteBackupManagerPtr BackupManager;
    std::uint8_t LastState = 0;
  };
  std::shared_ptr<IDBSyncConf> Conf;
  std::mutex Lock;
  std::map<std::string, TAlias> Aliases;
  std::atomic<bool> StopWanted{false};
  std::atomic<bool> StopDone{false};
  // Set by StopAll: ends the initial updates' waits for the server.
  std::atomic<bool> Stopping{false};
  std::mutex WaitLock;
  std::condition_variable WaitCv;

  // One wait for the server; false when a stop ended it.
  bool WaitForServer() {
    std::unique_lock lock(WaitLock);
    return !ClockWait(lock, WaitCv, kServerWaitMs, [this] { return Stopping.load(); });
  }
  std::function<void()> Restart;
  std::function<void(const std::string&)> Reload;
};

TDBSyncStartStopManager::TDBSyncStartStopManager(std::shared_ptr<IDBSyncConf> conf) : d_(new TPrivate) {
  d_->Conf = std::move(conf);
}

TDBSyncStartStopManager::~TDBSyncStartStopManager() = default;

std::shared_ptr<TDBSyncStartStopManager> TDBSyncStartStopManager::Create(std::shared_ptr<IDBSyncConf> conf) {
  std::shared_ptr<TDBSyncStartStopManager> manager(new TDBSyncStartStopManager(std::move(conf)));
  RegisterSysNotificationListener(std::make_shared<TManagerListener>(manager));
  return manager;
}

void TDBSyncStartStopManager::StartDownloaderInitialUpdate(const IDBSyncDownloaderPtr& downloader,
                                                           const TContinueCallback& canContinue, bool& backupLoaded,
                                                           bool syncOnReload, std::uint8_t modeFlags,
                                                           std::int32_t appStructure, std::int32_t localStructure,
                                                           std::int32_t localMinCompatible, std::int64_t localVersion) {
  std::uint8_t flags = 0;
  if ((modeFlags & ssmRaiseErrors) != 0) flags |= dbfRaiseErrors;
  const IDBSyncOutputConf* out = d_->Conf ? d_->Conf->GetOutputConf() : nullptr;
  if (out == nullptr || out->GetOutputPath().empty()) flags |= dbfNoOutputSide;
  if (syncOnReload) flags |= dbfSyncOnReload;
  const std::string server =
      d_->Conf && d_->Conf->GetDownloadConf() ? d_->Conf->GetDownloadConf()->GetServerName() : std::string();
  bool waited = false;
  int attempts = 0;
  for (;;) {
    try {
      downloader->DownloadBeforeUpdating(backupLoaded, flags, this, localVersion);
      break;
    } catch (const Exception& e) {
      const bool connection = dynamic_cast<const ENoConnection*>(&e) != nullptr ||
                              dynamic_cast<const EWebDAVClientException*>(&e) != nullptr;
      if (!connection) throw;
      bool wait = true;
      if ((modeFlags & ssmRaiseErrors) != 0) {
        if ((modeFlags & ssmWaitForServer) == 0) throw;
      } else {
        ++attempts;
        if (canContinue && !canContinue(attempts, 100)) throw;
        if (localStructure >= appStructure && localMinCompatible <= appStructure) break;  // go on without it
        if (localMinCompatible > appStructure)
          ProcessErrorDescr(eDatabaseTooNew, {downloader->GetAlias(), localMinCompatible, appStructure});
        if ((modeFlags & ssmWaitForServer) == 0)
          ProcessErrorDescr(eCannotContinue, {"StartDownloaderInitialUpdate", server, e.Message()});
      }
      if (wait) {
        // Said once; the server may be away for long.
        if (!waited) Trace(Format("Waiting for server %s connection. Error: %s", {server, e.Message()}));
        waited = true;
        if (!d_->WaitForServer()) throw;
      }
    }
  }
  if (localMinCompatible > appStructure)
    ProcessErrorDescr(eDatabaseTooNew, {downloader->GetAlias(), localMinCompatible, appStructure});
  RegisterDownloader(downloader);
  downloader->StartThreads();
  if (waited) Trace("StartDownloaderInitialUpdate: Connected succesfully. Downloader started");
}

void TDBSyncStartStopManager::StartApplierInitialUpdate(const std::shared_ptr<IDBSyncApplier>& applier, int mode,
                                                        bool applyJournals, bool waitAllowed,
                                                        std::int64_t localVersion) {
  const std::string server =
      d_->Conf && d_->Conf->GetDownloadConf() ? d_->Conf->GetDownloadConf()->GetServerName() : std::string();
  bool waited = false;
  for (;;) {
    try {
      applier->UpdateBeforeLoading(mode, applyJournals, localVersion, true, this);
      break;
    } catch (const ENoConnection& e) {
      if (!waitAllowed) ProcessErrorDescr(eCannotContinue, {"StartApplierInitialUpdate", server, e.Message()});
      if (!waited) Trace(Format("Waiting for server %s connection. Error: %s", {server, e.Message()}));
      waited = true;
      if (!d_->WaitForServer()) throw;
    }
  }
  if (waited) Trace("StartApplierInitialUpdate: Connected succesfully. DB updated.");
  RegisterApplier(applier);
}

void TDBSyncStartStopManager::RegisterDownloader(const IDBSyncDownloaderPtr& downloader) {
  {
    std::lock_guard lock(d_->Lock);
    d_->Aliases[downloader->GetAlias()].Downloader = downloader;
  }
  downloader->AddOnStopHandler(weak_from_this());
}

void TDBSyncStartStopManager::RegisterApplier(const std::shared_ptr<IDBSyncApplier>& applier) {
  {
    std::lock_guard lock(d_->Lock);
    d_->Aliases[applier->GetAlias()].Applier = applier;
  }
  if (ISQLiteBackupManagerPtr backups = applier->GetBackupManager()) RegisterBackupManager(backups);
}

void TDBSyncStartStopManager::RegisterBackupManager(const std::shared_ptr<ISQLiteBackupManager>& manager) {
  std::lock_guard lock(d_->Lock);
  d_->Aliases[manager->GetAlias()].BackupManager = manager;
}

void TDBSyncStartStopManager::EnsureBackupFor(const std::string& alias, std::int64_t transaction) {
  IDBSyncDownloaderPtr downloader;
  ISQLiteBackupManagerPtr backups;
  {
    std::lock_guard lock(d_->Lock);
    auto it = d_->Aliases.find(alias);
    if (it == d_->Aliases.end()) ProcessErrorDescr(eAliasNotFound, {alias});
    downloader = it->second.Downloader;
    backups = it->second.BackupManager;
  }
  if (backups) {
    if (backups->GetLastBackupVersion() >= transaction) return;
    // A backup is made only of a database that reached the version.
    if (backups->GetCurrentVersion() >= transaction) {
      backups->RequestBackup(transaction);
      return;
    }
  }
  if (!downloader) ProcessErrorDescr(eNoBackupFor, {transaction, alias});
  downloader->SetRequiredBackupVersion(transaction);
}

bool TDBSyncStartStopManager::StopAll(std::int64_t timeoutMs) {
  {
    std::lock_guard lock(d_->WaitLock);
    d_->Stopping.store(true);
  }
  d_->WaitCv.notify_all();
  std::vector<TPrivate::TAlias> aliases;
  {
    std::lock_guard lock(d_->Lock);
    for (auto& [name, info] : d_->Aliases) aliases.push_back(info);
  }
  // Threads that hang in a transfer must not keep the program from ending.
  auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto finished = std::make_shared<bool>(false);
  std::thread stopper([aliases, done, finished] {
    for (const auto& info : aliases) {
      if (info.Downloader) info.Downloader->Stop();
      if (info.Applier) info.Applier->Stop();
    }
    std::lock_guard lock(done->first);
    *finished = true;
    done->second.notify_all();
  });
  std::unique_lock lock(done->first);
  const bool inTime = ClockWait(lock, done->second, std::max<std::int64_t>(timeoutMs, 0), [&] { return *finished; });
  lock.unlock();
  if (inTime)
    stopper.join();
  else
    stopper.detach();
  return inTime;
}

void TDBSyncStartStopManager::SetRestartAction(std::function<void()> action) {
  std::lock_guard lock(d_->Lock);
  d_->Restart = std::move(action);
}

void TDBSyncStartStopManager::SetReloadAction(std::function<void(const std::string&)> action) {
  std::lock_guard lock(d_->Lock);
  d_->Reload = std::move(action);
}

bool TDBSyncStartStopManager::StopDone() const { return d_->StopDone.load(); }

void TDBSyncStartStopManager::DownloadStopped(IDBSyncDownloader& downloader, IDBSyncDownloadConf&, std::uint8_t state) {
  if ((state & dssBrokenSequence) != 0) d_->StopWanted.store(true);
  bool uncovered = false;
  {
    std::lock_guard lock(d_->Lock);
    for (auto& [name, info] : d_->Aliases)
      if (info.Downloader.get() == &downloader) info.LastState = state;
    for (auto& [name, info] : d_->Aliases)
      uncovered =
          uncovered || ((info.LastState & dssBrokenSequence) != 0 && (info.LastState & dssBackupCoversBreak) == 0);
  }
  if (d_->StopWanted.load() && !d_->StopDone.load() && !uncovered) DoStopAction();
}

void TDBSyncStartStopManager::Progress(const std::string&, std::uint8_t, std::int64_t, std::int64_t, std::int64_t) {
  // Only lets the other work of the program run; see the login's wait window.
}

void TDBSyncStartStopManager::Notify(std::uint8_t kind, const std::string& name, const std::string& text) {
  if (kind != 3) return;
  if (name == kApplierStopRestartReady) {
    DoStopAction();
  } else if (name == kApplierErrorJournal) {
    IDBSyncDownloaderPtr downloader;
    {
      std::lock_guard lock(d_->Lock);
      auto it = d_->Aliases.find(LineValue(text, "ALIAS"));
      if (it != d_->Aliases.end()) downloader = it->second.Downloader;
    }
    if (downloader) downloader->SetBrokenSequenceVersion(ToVersion(LineValue(text, "TRANSACTION")));
  }
}

void TDBSyncStartStopManager::DoStopAction() {
  // Runs once per process, whichever thread gets here first.
  if (d_->StopDone.exchange(true)) return;
  SendSysNotification(0, "vq.refs.need.restart", nullptr, "1");
  ProcessErrorDescrNoArgs(eStopped);
  const IDBSyncInputConf* input = d_->Conf ? d_->Conf->GetInputConf() : nullptr;
  const TDBSyncStopAction action = input ? input->GetStopSyncAction() : TDBSyncStopAction::Nothing;
  std::function<void()> restart;
  std::function<void(const std::string&)> reload;
  std::vector<std::string> covered;
  {
    std::lock_guard lock(d_->Lock);
    restart = d_->Restart;
    reload = d_->Reload;
    for (auto& [name, info] : d_->Aliases)
      if ((info.LastState & dssBrokenSequence) != 0 && (info.LastState & dssBackupCoversBreak) != 0)
        covered.push_back(name);
  }
  if (action == TDBSyncStopAction::RestartApp && restart) restart();
  if (action == TDBSyncStopAction::ReloadReferences && reload)
    for (const std::string& alias : covered) reload(alias);
}

}  // namespace vq
