#include "refload/dbsync/dbsyncstartstop.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/system/errors.h"
#include "core/system/notifications.h"
#include "core/system/tasks.h"
#include "localdb/base/dbintf.h"
#include "localdb/qdb/qdbcopylog.h"
#include "refload/dbsync/dbsyncapplier.h"
#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncerrors.h"
#include "refload/dbsync/dbsyncintf.h"
#include "refload/dbsync/dbsyncnames.h"
#include "refload/dbsync/dbsyncwebdav.h"
#include "rtl/clock.h"
#include "rtl/clockwait.h"
#include "rtl/format.h"
#include "rtl/processstate.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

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
tErrorDescr eCannotRename{
    .Code = 674, .Raise = 1, .NoLastError = 1, .Format = "Can not rename %s to %s due to error with code %d"};
tErrorDescr eCannotCopy{.Code = 7212, .NoLastError = 1, .Format = "Can not Copy %s to %s. Error Message: %s."};
tErrorDescr eCorrupted{.Code = 736, .NoLastError = 1, .Format = "Database \"%s\" is corrupted. Renaming to \"%s\"."};

constexpr std::int64_t kServerWaitMs = 5000;
// With a keep-alive, the waits for the server let the windows run this often.
constexpr std::int64_t kKeepAliveSliceMs = 100;
constexpr std::int64_t kRefetchWaitMs = 60000;
// The problem count of a file no driver can open (as the drivers count it).
constexpr int kUnreadableDatabase = 1000;

namespace fs = std::filesystem;

// The manager of the process and its guard.
std::mutex gManagerLock;
std::shared_ptr<TDBSyncStartStopManager> gManager;
const TProcessStateReset kManagerReset{[] { TDBSyncStartStopManager::DoneStartStopManager(); }};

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

// The integrity check of a database file: its problem count, 0 for a
// missing file. A file no driver recognises cannot hold a sound database.
int CheckDatabaseFile(const std::string& file) {
  try {
    return CheckLocalDB(file);
  } catch (const EVQDBIntfUnsupportedDbFormat&) {
    return kUnreadableDatabase;
  }
}

std::string BadFileName(const std::string& file) { return fs::path(file).replace_extension(".bad").string(); }

// The newest ("*.dat" of the greatest name) file in folder; empty for none.
std::string NewestBackup(const std::string& folder) {
  std::string newest;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || it->path().extension() != ".dat") continue;
    const std::string name = it->path().string();
    if (newest.empty() || it->path().filename().string() > fs::path(newest).filename().string()) newest = name;
  }
  return newest;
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
  // The appliers' stop requests already announced ("ALIAS=..\r\nTRANSACTION=..");
  // an applier repeats its request on every pass until a backup is installed.
  std::set<std::string> AnnouncedRequests;
  // Set by StopAll: ends the initial updates' waits for the server.
  std::atomic<bool> Stopping{false};
  std::mutex WaitLock;
  std::condition_variable WaitCv;

  // The initial updates' keep-alive and the thread it serves; Cancelled once
  // it answered no. Guarded by KeepAliveLock.
  std::mutex KeepAliveLock;
  std::function<bool()> KeepAliveCall;
  std::thread::id KeepAliveThread;
  std::atomic<bool> Cancelled{false};

  bool HasKeepAlive() {
    std::lock_guard lock(KeepAliveLock);
    return KeepAliveCall && KeepAliveThread == std::this_thread::get_id();
  }
  bool KeepAlive() {
    std::function<bool()> call;
    {
      std::lock_guard lock(KeepAliveLock);
      if (!KeepAliveCall || KeepAliveThread != std::this_thread::get_id()) return true;
      call = KeepAliveCall;
    }
    if (Cancelled.load()) return false;
    TaskYield();
    if (!call()) Cancelled.store(true);
    return !Cancelled.load();
  }
  void RaiseIfCancelled() const {
    if (Cancelled.load()) throw EAbort("Operation aborted");
  }

  // One wait for the server; false when a stop ended it. With a keep-alive
  // the wait runs in slices between which the windows run; the user giving
  // up ends it with EAbort.
  bool WaitForServer() {
    if (!HasKeepAlive()) {
      std::unique_lock lock(WaitLock);
      return !ClockWait(lock, WaitCv, kServerWaitMs, [this] { return Stopping.load(); });
    }
    const std::int64_t deadline = CurrentClock().NowMs() + kServerWaitMs;
    for (;;) {
      if (!KeepAlive()) RaiseIfCancelled();
      const std::int64_t now = CurrentClock().NowMs();
      if (now >= deadline) return true;
      std::unique_lock lock(WaitLock);
      if (ClockWait(lock, WaitCv, std::min(kKeepAliveSliceMs, deadline - now), [this] { return Stopping.load(); }))
        return false;
    }
  }
  // A refetch waits until the stop action ran (or a stop came).
  bool WaitForStopAction() {
    std::unique_lock lock(WaitLock);
    return ClockWait(lock, WaitCv, kRefetchWaitMs, [this] { return StopDone.load() || Stopping.load(); });
  }
  void WakeWaits() {
    { std::lock_guard lock(WaitLock); }
    WaitCv.notify_all();
  }
  std::shared_ptr<IMessageWindow> RestartWindow;
  std::uint32_t RestartMessage = 0;
  std::function<std::vector<std::string>()> ReloadNames;
  TReloaderFactory MakeReloader;
  // ReloadAfterBackup: a worker runs its passes; a request during a pass
  // asks for another one. Guarded by Lock.
  bool ReloadRunning = false;
  bool ReloadAgain = false;
  std::thread ReloadWorker;
};

TDBSyncStartStopManager::TDBSyncStartStopManager(std::shared_ptr<IDBSyncConf> conf, TReloaderFactory makeReloader)
    : d_(new TPrivate) {
  d_->Conf = std::move(conf);
  d_->MakeReloader = std::move(makeReloader);
}

TDBSyncStartStopManager::~TDBSyncStartStopManager() {
  // The worker holds the manager while it runs: when it let go last, this
  // runs on it.
  if (d_->ReloadWorker.joinable()) {
    if (d_->ReloadWorker.get_id() == std::this_thread::get_id())
      d_->ReloadWorker.detach();
    else
      d_->ReloadWorker.join();
  }
}

std::shared_ptr<TDBSyncStartStopManager> TDBSyncStartStopManager::Create(std::shared_ptr<IDBSyncConf> conf,
                                                                         TReloaderFactory makeReloader) {
  std::shared_ptr<TDBSyncStartStopManager> manager(
      new TDBSyncStartStopManager(std::move(conf), std::move(makeReloader)));
  RegisterSysNotificationListener(std::make_shared<TManagerListener>(manager));
  return manager;
}

std::shared_ptr<TDBSyncStartStopManager> TDBSyncStartStopManager::InitStartStopManager(
    std::shared_ptr<IDBSyncConf> conf, TReloaderFactory makeReloader) {
  std::lock_guard lock(gManagerLock);
  if (gManager) AssertFailed("TDBSyncStartStopManager repeated Init", __FILE__, __LINE__);
  gManager = Create(std::move(conf), std::move(makeReloader));
  return gManager;
}

bool TDBSyncStartStopManager::IsStartStopManagerInitialized() {
  std::lock_guard lock(gManagerLock);
  return gManager != nullptr;
}

std::shared_ptr<TDBSyncStartStopManager> TDBSyncStartStopManager::GetStartStopManager() {
  std::lock_guard lock(gManagerLock);
  if (!gManager) AssertFailed("TDBSyncStartStopManager not initialized", __FILE__, __LINE__);
  return gManager;
}

std::shared_ptr<TDBSyncStartStopManager> TDBSyncStartStopManager::FindStartStopManager() {
  std::lock_guard lock(gManagerLock);
  return gManager;
}

void TDBSyncStartStopManager::DoneStartStopManager(const TDBSyncStartStopManager* only) {
  // Released after the lock: the manager's end may take its time.
  std::shared_ptr<TDBSyncStartStopManager> manager;
  std::lock_guard lock(gManagerLock);
  if (only == nullptr || gManager.get() == only) manager.swap(gManager);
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
      // A download the user gave up ends quietly in the downloader.
      d_->RaiseIfCancelled();
      break;
    } catch (const Exception& e) {
      d_->RaiseIfCancelled();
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
      d_->RaiseIfCancelled();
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

void TDBSyncStartStopManager::ReplaceByServerBackup(const std::string& alias,
                                                    const std::vector<std::string>& collections) {
  IDBSyncDownloaderPtr downloader;
  std::shared_ptr<IDBSyncApplier> applier;
  {
    std::lock_guard lock(d_->Lock);
    auto it = d_->Aliases.find(alias);
    if (it == d_->Aliases.end()) return;
    downloader = it->second.Downloader;
    applier = it->second.Applier;
  }
  if (!downloader || !applier) return;
  downloader->FetchNewestBackup();
  applier->ReplaceByNewerBackup(collections);
}

bool TDBSyncStartStopManager::StopAll(std::int64_t timeoutMs) {
  {
    std::lock_guard lock(d_->WaitLock);
    d_->Stopping.store(true);
  }
  d_->WaitCv.notify_all();
  std::vector<TPrivate::TAlias> aliases;
  auto reloadWorker = std::make_shared<std::thread>();
  {
    std::lock_guard lock(d_->Lock);
    for (auto& [name, info] : d_->Aliases) aliases.push_back(info);
    *reloadWorker = std::move(d_->ReloadWorker);
  }
  // Threads that hang in a transfer must not keep the program from ending.
  auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
  auto finished = std::make_shared<bool>(false);
  std::thread stopper([aliases, reloadWorker, done, finished] {
    // A reload under way ends its pass first: it would start the appliers again.
    if (reloadWorker->joinable()) reloadWorker->join();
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

void TDBSyncStartStopManager::SetRestartMessage(std::shared_ptr<IMessageWindow> window, std::uint32_t message) {
  std::lock_guard lock(d_->Lock);
  d_->RestartWindow = std::move(window);
  d_->RestartMessage = message;
}

void TDBSyncStartStopManager::SetReloadCollections(std::function<std::vector<std::string>()> names) {
  std::lock_guard lock(d_->Lock);
  d_->ReloadNames = std::move(names);
}

void TDBSyncStartStopManager::SetKeepAlive(std::function<bool()> keepAlive) {
  std::lock_guard lock(d_->KeepAliveLock);
  d_->KeepAliveCall = std::move(keepAlive);
  d_->KeepAliveThread = std::this_thread::get_id();
  d_->Cancelled.store(false);
}

bool TDBSyncStartStopManager::KeepAlive() { return d_->KeepAlive(); }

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
  // Two downloaders reporting at once run it once.
  if (d_->StopWanted.load() && !uncovered && !d_->StopDone.exchange(true)) DoStopAction();
}

void TDBSyncStartStopManager::FetchNow() {
  std::vector<IDBSyncDownloaderPtr> downloaders;
  {
    std::lock_guard lock(d_->Lock);
    for (auto& [name, info] : d_->Aliases)
      if (info.Downloader) downloaders.push_back(info.Downloader);
  }
  for (const IDBSyncDownloaderPtr& downloader : downloaders) downloader->FetchNow();
}

void TDBSyncStartStopManager::JournalsFetched(IDBSyncDownloader& downloader) {
  std::shared_ptr<IDBSyncApplier> applier;
  {
    std::lock_guard lock(d_->Lock);
    for (auto& [name, info] : d_->Aliases)
      if (info.Downloader.get() == &downloader) applier = info.Applier;
  }
  if (applier) applier->ApplyNow();
}

void TDBSyncStartStopManager::Progress(const std::string&, std::uint8_t, std::int64_t, std::int64_t, std::int64_t) {
  // Lets the other work of the program run, the login's window among it.
  if (!d_->KeepAlive()) d_->RaiseIfCancelled();
}

void TDBSyncStartStopManager::Notify(std::uint8_t kind, const std::string& name, const std::string& text) {
  if (kind != 3) return;
  if (name == kApplierStopRestartReady) {
    DoStopAction(text);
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

void TDBSyncStartStopManager::DoStopAction(const std::string& request) {
  bool announce = true;
  if (!request.empty()) {
    std::lock_guard lock(d_->Lock);
    announce = d_->AnnouncedRequests.insert(request).second;
  }
  // A request repeated for the same journal runs the action again but says so once.
  if (announce) {
    SendSysNotification(0, "vq.refs.need.restart", nullptr, "1");
    ProcessErrorDescrNoArgs(eStopped);
  }
  const IDBSyncInputConf* input = d_->Conf ? d_->Conf->GetInputConf() : nullptr;
  const TDBSyncStopAction action = input ? input->GetStopSyncAction() : TDBSyncStopAction::Nothing;
  std::shared_ptr<IMessageWindow> window;
  std::uint32_t message = 0;
  {
    std::lock_guard lock(d_->Lock);
    window = d_->RestartWindow;
    message = d_->RestartMessage;
  }
  if (action == TDBSyncStopAction::RestartApp && window && message != 0) window->PostMessage(message);
  if (action == TDBSyncStopAction::ReloadReferences) ReloadAfterBackup();
  d_->StopDone.store(true);
  d_->WakeWaits();
}

void TDBSyncStartStopManager::ReloadAfterBackup() {
  // The request may come on an applier's own thread, inside the delivery of
  // its notification: the passes run on a worker of their own, which stops
  // and starts the appliers from outside.
  std::thread ended;
  {
    std::lock_guard lock(d_->Lock);
    if (d_->ReloadRunning) {
      d_->ReloadAgain = true;
      d_->StopWanted.store(true);
      return;
    }
    if (d_->Stopping.load() || !d_->ReloadNames) return;
    d_->ReloadRunning = true;
    ended = std::move(d_->ReloadWorker);
    d_->ReloadWorker = std::thread([self = shared_from_this()] { self->ReloadPasses(); });
  }
  // The worker before has done its passes already.
  if (ended.joinable()) ended.join();
}

void TDBSyncStartStopManager::ReloadPasses() {
  for (;;) {
    std::vector<std::shared_ptr<IDBSyncApplier>> appliers;
    std::function<std::vector<std::string>()> names;
    {
      std::lock_guard lock(d_->Lock);
      d_->ReloadAgain = false;
      names = d_->ReloadNames;
      for (auto& [name, info] : d_->Aliases)
        if (info.Applier && (info.LastState & dssBrokenSequence) != 0 && (info.LastState & dssBackupCoversBreak) != 0)
          appliers.push_back(info.Applier);
    }
    try {
      const std::vector<std::string> collections = names();
      for (const std::shared_ptr<IDBSyncApplier>& applier : appliers) applier->ReplaceByNewerBackup(collections);
    } catch (const std::exception& e) {
      const auto* ours = dynamic_cast<const Exception*>(&e);
      Trace(Format("TDBSyncStartStopManager.ReloadAfterBackup exception %s (%s)",
                   {ours ? ours->ClassName() : std::string("Exception"), e.what()}));
    } catch (...) {
      Trace("TDBSyncStartStopManager.ReloadAfterBackup exception");
    }
    std::lock_guard lock(d_->Lock);
    if (!d_->ReloadAgain || d_->Stopping.load()) {
      d_->ReloadRunning = false;
      return;
    }
  }
}

std::shared_ptr<IReloadForTransaction> TDBSyncStartStopManager::SetupReloadOnDBChange(
    const std::shared_ptr<IDBSyncApplier>& applier, const TVQDBIntf& driver) {
  if (!d_->MakeReloader) throw Exception("TDBSyncStartStopManager.SetupReloadOnDBChange: no item reloader");
  std::shared_ptr<IReloadForTransaction> reload = d_->MakeReloader(driver, applier->GetAlias());
  applier->Start(reload, true);
  return reload;
}

void TDBSyncStartStopManager::RefetchDatabase(const TVQDBIntf& driver, const std::string& alias,
                                              const std::string& baseName, const std::string& fileName) {
  IDBSyncDownloaderPtr downloader;
  {
    std::lock_guard lock(d_->Lock);
    auto it = d_->Aliases.find(alias);
    if (it != d_->Aliases.end()) downloader = it->second.Downloader;
  }
  // Without a downloader nothing could bring the database back.
  if (!downloader) return;
  downloader->SetBrokenSequenceVersion(driver.getVersionManager(alias)->ReadDataVersion(baseName));
  d_->WaitForStopAction();
  driver.CloseDBAlias(alias);
  RemoveDatabaseFile(fileName);
}

bool TDBSyncStartStopManager::IntCheckRepairDatabase(const std::string& alias,
                                                     const std::shared_ptr<const IVQDatabaseConfig>& config,
                                                     const std::shared_ptr<IDBSyncStorages>& storages) {
  const std::string file = config->FileName();
  const int errors = CheckDatabaseFile(file);
  if (errors == 0) return true;
  Trace(Format("IntCheckRepairDatabase: Integrity check: %d errors", {errors}));
  const std::string bad = BadFileName(file);
  const auto moveAside = [&] {
    if (const int code = MoveDatabaseFile(file, bad); code != 0) ProcessErrorDescr(eCannotRename, {file, bad, code});
  };
  const IDBSyncOutputConf* out = d_->Conf ? d_->Conf->GetOutputConf() : nullptr;
  std::string backup;
  if (out != nullptr && !out->GetOutputPath().empty())
    backup = NewestBackup(TBackupDirectoryTools::BackupFolder(out->GetOutputPath(), alias));
  if (!backup.empty() && CheckDatabaseFile(backup) != 0) {
    MoveDatabaseFile(backup, BadFileName(backup));
    backup.clear();
  }
  if (backup.empty()) {
    ProcessErrorDescr(eCorrupted, {file, bad});
    moveAside();
    return false;
  }
  Trace("IntCheckRepairDatabase: Good backup exists. Repairing...");
  moveAside();
  {
    std::error_code ec;
    fs::copy_file(backup, file, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      RemoveDatabaseFile(file);
      ProcessErrorDescr(eCannotCopy, {backup, file, std::to_string(ec.value())});
      return false;
    }
  }
  // The backup is as old as it is: the journals kept since bring it on.
  TVQDBIntfClass driver = TVQDBIntf::findVQDBFormat(file);
  std::int64_t version = -1;
  {
    driver->OpenDBAlias(file, config->Password(), alias);
    ScopeExit close([&] { driver->CloseDBAlias(alias); });
    version = driver->getVersionManager(alias)->ReadDataVersion(config->BaseName());
  }
  const IDBSyncInputConf* input = d_->Conf ? d_->Conf->GetInputConf() : nullptr;
  IDBSyncConfPtr journalsOnly =
      NewDBSyncConf(input ? input->GetInputPath() : std::string(), false, "", 0, 0, "", 0, 0, false, 0, 0, "", false);
  IDBSyncApplierPtr applier = CreateDBSyncApplier(journalsOnly, true, *driver, storages, config, alias);
  applier->UpdateBeforeLoading(0, true, version, false, nullptr);
  Trace("IntCheckRepairDatabase: Database seems repaired.");
  return true;
}

}  // namespace vq
