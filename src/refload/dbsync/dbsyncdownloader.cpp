#include "refload/dbsync/dbsyncdownloader.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/system/errors.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncintf.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/dbsyncstoragetools.h"
#include "refload/dbsync/dbsyncwebdav.h"
#include "rtl/clock.h"
#include "rtl/clockwait.h"
#include "rtl/format.h"

namespace vq {

namespace {

constexpr std::int64_t kRemoteCheckMs = 5 * 60 * 1000;
// A FetchNow makes up to this many looks, the first at once and the others
// this far apart, until one finds a journal: the server publishes a journal
// some milliseconds after its commit, and the station may ask in between.
constexpr int kFollowUpLooks = 4;
constexpr std::int64_t kFollowUpMs = 250;

const char* YesNo(bool b) { return b ? "True" : "False"; }

std::string ClassOf(const std::exception& e) {
  if (const auto* v = dynamic_cast<const Exception*>(&e)) return v->ClassName();
  return "Exception";
}

class TDBSyncDownloader final : public IDBSyncDownloader,
                                public IDBSyncConfigUpdateProcessor,
                                public std::enable_shared_from_this<TDBSyncDownloader> {
 public:
  TDBSyncDownloader(IDBSyncDownloadConf& conf, std::string alias, IDBSyncRemoteFilesClientPtr client,
                    IDBSyncStoragesPtr storages)
      : conf_(conf), client_(std::move(client)), alias_(std::move(alias)), storages_(std::move(storages)) {}

  ~TDBSyncDownloader() override {
    std::lock_guard lock(handlersLock_);
    handlers_.clear();
    StopThreads();
  }

  void AddOnStopHandler(std::weak_ptr<IDBSyncOnDownloadStop> handler) override {
    std::lock_guard lock(handlersLock_);
    handlers_.push_back(std::move(handler));
  }

  void DownloadBeforeUpdating(bool& backupLoaded, std::uint8_t flags, IDBSyncDownloadProgress* progress,
                              std::int64_t localVersion) override {
    const std::string prefix = "TDBSyncDownloader.DownloadBeforeUpdating " + alias_ + ": ";
    bool swallow = false;
    backupLoaded = false;
    try {
      std::int64_t newestBackup = -1;
      if (IDBSyncSimpleStoragePtr out = storages_->GetOutgoingBackups())
        newestBackup = out->LastTransactionVersionInFileNames();
      std::int64_t achievable = TJournalStorageTools::LastLocalAchievableVersion(*storages_, localVersion);
      if (achievable >= 0 && TJournalStorageTools::IsInBadJournalArchive(*storages_, achievable + 1)) achievable = -1;
      SetVersions(achievable, newestBackup);
      ProcessErrorMsg(33, prefix + Format("local achievable version %d", {achievable}));

      if (conf_.GetResolvedURL() == kAutoUplink) {
        ProcessErrorMsg(33, prefix + "ReqSourceURL not yet resolved.");
        SetConnected(false);
        NotifyDownloadStop(dssFailed);
        if (conf_.GetResolvedURL() == kAutoUplink) throw ENoConnection(prefix + "ReqSourceURL resolving failed.");
      }
      client_->GetFilterFile();
      ProcessErrorMsg(33, prefix + Format("\"%s\" sync with \"%s\", syncOnReload=%d",
                                          {conf_.GetInputPath(), client_->GetDescription(),
                                           static_cast<std::int32_t>((flags & dbfSyncOnReload) != 0)}));
      std::int64_t remoteBackup = -1, remoteSize = 0;
      client_->GetLastRemoteBackup(remoteBackup, remoteSize);
      ProcessErrorMsg(21, prefix + Format("last remote backup version %d, %d bytes", {remoteBackup, remoteSize}));

      TDBSyncJournalRange range;
      if (achievable != -1 && achievable < remoteBackup) {
        range = client_->GetJournalRange(achievable, remoteBackup);
        ProcessErrorMsg(
            33, prefix + Format("remote journal files from local till remote backup: %d files (%d bytes) till %d, "
                                "IsBrokenSequence=%s",
                                {range.Count, range.TotalSize, range.LastVersion, YesNo(range.IsBrokenSequence)}));
      } else if (achievable == -1) {
        ProcessErrorMsg(33, prefix + "no local db file, skip journal checking");
        range.IsBrokenSequence = true;
      } else if ((flags & dbfNoOutputSide) != 0) {
        range = client_->GetJournalRange(remoteBackup, achievable);
        if (achievable > range.LastVersion) {
          ProcessErrorMsg(
              33, prefix + "local achievable file version greater remote version, delete tree " + conf_.GetInputPath());
          storages_->ClearAll();
          client_->GetFilterFile();
          range.IsBrokenSequence = true;
        } else {
          ProcessErrorMsg(33, prefix + "local db file version greater or equal than backup, skip journal checking");
          range.Count = 0;
          range.TotalSize = 0;
        }
      } else {
        ProcessErrorMsg(33, prefix + "local db file version greater or equal than backup, skip journal checking");
        range = {};
      }

      // From here on only the caller's flag makes a failure its business.
      swallow = (flags & dbfRaiseErrors) == 0;
      const bool syncOnReload = (flags & dbfSyncOnReload) != 0;
      bool useBackup = false;
      if (syncOnReload && achievable < remoteBackup) {
        const std::int64_t multiplier = conf_.GetReqStartLoadBackupMultiplier();
        useBackup = remoteSize * multiplier / 100 < range.TotalSize;
      }
      if (range.IsBrokenSequence || useBackup) {
        ProcessErrorMsg(33, prefix + Format("Downloading backup %d", {remoteBackup}));
        client_->GetBackupFile(*storages_->GetIncomingBackups(), remoteBackup);
        achievable = remoteBackup;
        SetVersions(remoteBackup, remoteBackup);
        backupLoaded = true;
      } else {
        if (range.Count >= 1) {
          ProcessErrorMsg(21, prefix + Format("Downloading journals till %d", {remoteBackup}));
          achievable = FetchJournals(achievable, remoteBackup, progress, prefix, true);
        }
        if (IDBSyncSimpleStoragePtr in = storages_->GetIncomingBackups()) {
          const std::int64_t v = in->LastTransactionVersionInFileNames();
          std::lock_guard lock(versionsLock_);
          newestLocalBackup_ = std::max(newestLocalBackup_, v);
        }
      }
      range = client_->GetJournalRange(achievable, -1);
      ProcessErrorMsg(
          21, prefix + Format("remote journal files from local achievable till end: %d files (%d bytes) till %d, "
                              "IsBrokenSequence=%s",
                              {range.Count, range.TotalSize, range.LastVersion, YesNo(range.IsBrokenSequence)}));
      if (syncOnReload && achievable < range.LastVersion) {
        ProcessErrorMsg(33, prefix + Format("Downloading journals till %d", {range.LastVersion}));
        achievable = FetchJournals(achievable, range.LastVersion, progress, prefix, false);
        range = client_->GetJournalRange(achievable, -1);
      }
      ProcessErrorMsg(
          33, prefix + Format("%d reached, further IsBrokenSequence=%s", {achievable, YesNo(range.IsBrokenSequence)}));
      std::lock_guard lock(versionsLock_);
      localAchievable_ = achievable;
      if (range.IsBrokenSequence) brokenSequence_ = range.LastVersion + 1;
    } catch (const EAbort&) {
      return;
    } catch (const ENoConnection&) {
      throw;
    } catch (const std::exception& e) {
      ProcessErrorMsg(
          4166, Format("TDBSyncDownloader.DownloadBeforeUpdating %s exception %s(%s)", {alias_, ClassOf(e), e.what()}));
      if (!swallow) throw;
    }
  }

  void SetRequiredBackupVersion(std::int64_t version) override {
    std::lock_guard lock(versionsLock_);
    requiredBackup_ = version;
  }
  void SetBrokenSequenceVersion(std::int64_t version) override {
    std::lock_guard lock(versionsLock_);
    brokenSequence_ = version;
  }

  void StartThreads() override {
    std::lock_guard lock(threadsLock_);
    if (stopped_.load() || journalThread_.joinable()) return;
    backupClient_ = client_->Clone();
    journalThread_ = std::thread([this] { JournalLoop(); });
    backupThread_ = std::thread([this] { BackupLoop(); });
  }

  void Stop() override { StopThreads(); }

  void FetchNow() override {
    {
      std::lock_guard lock(waitLock_);
      fetchWanted_ = true;
    }
    waitCv_.notify_all();
  }

  std::int64_t FetchNewestBackup() override {
    // A handle of its own: the threads' clients are theirs alone.
    IDBSyncRemoteFilesClientPtr client = client_->Clone();
    std::int64_t remote = -1, size = 0;
    client->GetLastRemoteBackup(remote, size);
    std::int64_t newest;
    {
      std::lock_guard lock(versionsLock_);
      newest = newestLocalBackup_;
    }
    if (remote > newest) {
      client->GetBackupFile(*storages_->GetIncomingBackups(), remote);
      newest = remote;
    }
    std::lock_guard lock(versionsLock_);
    newestLocalBackup_ = std::max(newestLocalBackup_, newest);
    // The journals before the backup are not looked for any more.
    localAchievable_ = std::max(localAchievable_, newestLocalBackup_);
    return newestLocalBackup_;
  }

  std::string GetAlias() const override { return alias_; }

  std::int64_t GetLocalAchievableVersion() const override {
    std::lock_guard lock(versionsLock_);
    return localAchievable_;
  }

  void ConfigUpdated() override {
    if (conf_.GetReqSourceURL() == kAutoUplink) {
      const std::string url = conf_.GetResolvedURL() + "/" + alias_ + "/";
      client_->SetURL(url);
      std::lock_guard lock(threadsLock_);
      if (backupClient_) backupClient_->SetURL(url);
    }
    SetConnected(true);
  }

 private:
  void SetVersions(std::int64_t achievable, std::int64_t newestBackup) {
    std::lock_guard lock(versionsLock_);
    localAchievable_ = achievable;
    newestLocalBackup_ = newestBackup;
  }

  std::int64_t FetchJournals(std::int64_t achievable, std::int64_t till, IDBSyncDownloadProgress* progress,
                             const std::string& prefix, bool reportFailure) {
    for (std::int64_t v = achievable + 1; v <= till; ++v) {
      if (stopped_.load()) throw EAbort("Operation aborted");
      if (progress != nullptr) progress->Progress(alias_, 0, achievable, v, till + 1);
      ProcessErrorMsg(21, prefix + Format("Try get journal %d", {v}));
      if (!DownloadJournal(true, false, v)) {
        if (reportFailure) ProcessErrorMsg(33, prefix + Format("Try get journal %d failed", {v}));
        break;
      }
      achievable = v;
    }
    return achievable;
  }

  bool DownloadJournal(bool raiseIfExists, bool retryBad, std::int64_t version) {
    if (retryBad) {
      ProcessErrorMsg(21, Format("JournalDownloaderThread %s at %d: Retry download bad file", {alias_, version}));
      client_->Reconnect();
    }
    IDBSyncSimpleStoragePtr incoming = storages_->GetIncomingJournals();
    if (incoming->FileExists(version)) {
      if (raiseIfExists)
        throw EDBSyncDowloaderError("TJournalDownloaderThread.GetJournalFile: File " +
                                    incoming->GetExternalFileName(version) + " already exists");
      FinishBad(retryBad, version, true);
      return true;
    }
    if (client_->GetJournalFile(*incoming, version)) {
      FinishBad(retryBad, version, true);
      return true;
    }
    if (retryBad) {
      {
        std::lock_guard lock(versionsLock_);
        if (localAchievable_ == version) --localAchievable_;
      }
      FinishBad(true, version, false);
    }
    return false;
  }

  void FinishBad(bool retryBad, std::int64_t version, bool success) {
    if (!retryBad) return;
    IDBSyncSimpleStoragePtr bad = storages_->GetBadJournals();
    if (!bad || !bad->FileExists(version)) return;
    if (success)
      TJournalStorageTools::DeleteBadJournal(*storages_, version);
    else
      TJournalStorageTools::ArchiveBadJournal(*storages_, version);
  }

  std::uint8_t ComputeState(bool failed, bool atNext) const {
    std::lock_guard lock(versionsLock_);
    std::uint8_t state = 0;
    if (failed) state |= dssFailed;
    if (atNext) state |= dssAtNextJournal;
    if (brokenSequence_ >= 0) state |= dssBrokenSequence;
    if (newestLocalBackup_ >= 0 && newestLocalBackup_ >= brokenSequence_) state |= dssBackupCoversBreak;
    return state;
  }

  void NotifyDownloadStop(std::uint8_t state) {
    std::vector<std::weak_ptr<IDBSyncOnDownloadStop>> handlers;
    {
      std::lock_guard lock(handlersLock_);
      handlers = handlers_;
    }
    for (auto& weak : handlers) {
      if (stopped_.load()) return;
      if (auto handler = weak.lock()) handler->DownloadStopped(*this, conf_, state);
    }
  }

  void NotifyJournalsFetched() {
    std::vector<std::weak_ptr<IDBSyncOnDownloadStop>> handlers;
    {
      std::lock_guard lock(handlersLock_);
      handlers = handlers_;
    }
    for (auto& weak : handlers) {
      if (stopped_.load()) return;
      if (auto handler = weak.lock()) handler->JournalsFetched(*this);
    }
  }

  void SetConnected(bool connected) {
    bool was;
    {
      std::lock_guard lock(waitLock_);
      was = connected_;
      connected_ = connected;
    }
    if (!connected) return;
    waitCv_.notify_all();
    if (!was) {
      ProcessErrorMsg(
          33, Format("TDBSyncDownloader %s: ReqSourceURL resolved to \"%s\"", {alias_, conf_.GetResolvedURL()}));
      client_->GetFilterFile();
    }
  }
  bool IsConnected() {
    std::lock_guard lock(waitLock_);
    return connected_;
  }
  // Waits on the clock until connected or stopped; answers whether connected.
  bool WaitConnected(std::int64_t ms) {
    std::unique_lock lock(waitLock_);
    ClockWait(lock, waitCv_, std::max<std::int64_t>(ms, 0), [this] { return connected_ || stopped_.load(); });
    return connected_;
  }
  // Sleeps on the clock; a stop ends the sleep at once.
  void Sleep(std::int64_t ms) {
    std::unique_lock lock(waitLock_);
    ClockWait(lock, waitCv_, std::max<std::int64_t>(ms, 0), [this] { return stopped_.load(); });
  }
  // The journal thread's wait between passes: Sleep or, with untilConnected,
  // WaitConnected, either also ended by FetchNow. Answers whether FetchNow
  // asked for a pass (one asked for while the pass ran ends it at once).
  bool JournalWait(std::int64_t ms, bool untilConnected) {
    std::unique_lock lock(waitLock_);
    ClockWait(lock, waitCv_, std::max<std::int64_t>(ms, 0),
              [&] { return stopped_.load() || fetchWanted_ || (untilConnected && connected_); });
    return std::exchange(fetchWanted_, false);
  }
  std::int64_t IntervalMs() const { return std::max<std::int64_t>(1, conf_.GetReqInterval()) * 1000; }

  void ComputeNext(std::int64_t& next, bool& retry) {
    {
      std::lock_guard lock(versionsLock_);
      next = localAchievable_ + 1;
    }
    retry = false;
    std::int64_t bad = -1;
    if (TJournalStorageTools::NewestBadJournal(*storages_, bad)) {
      next = bad;
      retry = true;
    }
  }

  void JournalLoop() {
    ProcessErrorMsg(33, Format("TJournalDownloaderThread %s started", {alias_}));
    std::int64_t lastRemoteCheck = CurrentClock().NowMs() - 5 * 60 * 60 * 1000;
    // Short looks still owed to a FetchNow that found nothing yet.
    int followUps = 0;
    while (!stopped_.load()) {
      std::int64_t next = -1;
      try {
        bool retry = false;
        ComputeNext(next, retry);
        bool fetched = false;
        while (DownloadJournal(false, retry, next)) {
          SetConnected(true);
          fetched = true;
          {
            std::lock_guard lock(versionsLock_);
            if (next == localAchievable_ + 1) localAchievable_ = next;
          }
          ComputeNext(next, retry);
          if (stopped_.load()) return;
        }
        if (fetched) {
          followUps = 0;
          NotifyJournalsFetched();
          if (stopped_.load()) return;
        } else if (followUps > 0) {
          --followUps;
        }
        if (CurrentClock().NowMs() - lastRemoteCheck >= kRemoteCheckMs) {
          lastRemoteCheck = CurrentClock().NowMs();
          const TDBSyncJournalRange range = client_->GetJournalRange(next - 1, -1);
          SetConnected(true);
          // A server that replaced its database (a restore) went on from a
          // backup past this station's next journal, which never comes.
          std::int64_t remoteBackup = -1;
          if (!range.IsBrokenSequence && range.Count == 0) {
            std::int64_t size = 0;
            client_->GetLastRemoteBackup(remoteBackup, size);
          }
          std::uint8_t state;
          {
            std::lock_guard lock(versionsLock_);
            if (remoteBackup >= next && next > brokenSequence_) {
              brokenSequence_ = next;
              ProcessErrorMsg(4157, Format("DBSync: JournalDownloaderThread %s at %d: sequence broken in %d",
                                           {alias_, next, brokenSequence_}));
            }
            if (range.IsBrokenSequence && range.LastVersion >= brokenSequence_) {
              brokenSequence_ = range.LastVersion + 1;
              if (next < localAchievable_ + 1)
                ProcessErrorMsg(4158,
                                Format("DBSync: JournalDownloaderThread %s at %d: can not reload bad file - deleted on "
                                       "server",
                                       {alias_, next}));
              else
                ProcessErrorMsg(4157, Format("DBSync: JournalDownloaderThread %s at %d: sequence broken in %d",
                                             {alias_, next, brokenSequence_}));
            }
            state = ComputeState(false, next == localAchievable_ + 1);
            if (localAchievable_ + 1 == brokenSequence_ && newestLocalBackup_ > localAchievable_)
              localAchievable_ = newestLocalBackup_;
          }
          NotifyDownloadStop(state);
          if (stopped_.load()) return;
        }
        const std::int64_t wait = followUps > 0 ? std::min(kFollowUpMs, IntervalMs()) : IntervalMs();
        if (JournalWait(wait, false)) followUps = kFollowUpLooks;
      } catch (const std::exception& e) {
        bool atNext;
        {
          std::lock_guard lock(versionsLock_);
          atNext = next == localAchievable_ + 1;
        }
        NotifyDownloadStop(ComputeState(true, atNext));
        if (IsConnected() && dynamic_cast<const EWebDAVDefaultURLException*>(&e) == nullptr)
          ProcessErrorMsg(
              4163, Format("JournalDownloaderThread %s at %d exception %s(%s)", {alias_, next, ClassOf(e), e.what()}));
        SetConnected(false);
        if (stopped_.load()) return;
        if (JournalWait(IntervalMs() * 15, true)) followUps = kFollowUpLooks;
      }
    }
  }

  void BackupLoop() {
    ProcessErrorMsg(33, Format("TBackupDownloaderThread %s started", {alias_}));
    while (!stopped_.load()) {
      std::int64_t remote = -1;
      try {
        std::int64_t required, newest, broken;
        {
          std::lock_guard lock(versionsLock_);
          required = requiredBackup_;
          newest = newestLocalBackup_;
          broken = brokenSequence_;
        }
        const std::uint8_t state = ComputeState(false, false);
        const bool uncovered = (state & dssBrokenSequence) != 0 && (state & dssBackupCoversBreak) == 0;
        if (conf_.GetReqToDownloadBackups() || uncovered || required > newest) {
          std::int64_t size = 0;
          backupClient_->GetLastRemoteBackup(remote, size);
          SetConnected(true);
          if (newest < remote) {
            backupClient_->GetBackupFile(*storages_->GetIncomingBackups(), remote);
            {
              std::lock_guard lock(versionsLock_);
              newestLocalBackup_ = remote;
            }
            NotifyDownloadStop(ComputeState(false, false));
          } else if (required > newest) {
            backupClient_->RequestNewBackup(required);
          } else if (uncovered) {
            backupClient_->RequestNewBackup(broken);
          }
        }
        Sleep(IntervalMs());
      } catch (const std::exception& e) {
        if (IsConnected())
          ProcessErrorMsg(
              33, Format("BackupDownloaderThread %s at %d exception %s (%s)", {alias_, remote, ClassOf(e), e.what()}));
        SetConnected(false);
        if (stopped_.load()) return;
        WaitConnected(IntervalMs() * 30);
      }
    }
  }

  void StopThreads() {
    {
      std::lock_guard lock(waitLock_);
      stopped_.store(true);
      connected_ = true;
    }
    waitCv_.notify_all();
    std::thread journal, backup;
    {
      std::lock_guard lock(threadsLock_);
      journal = std::move(journalThread_);
      backup = std::move(backupThread_);
    }
    // A stop handler may stop the downloader from one of its own threads.
    for (std::thread* t : {&journal, &backup}) {
      if (!t->joinable()) continue;
      if (t->get_id() == std::this_thread::get_id())
        t->detach();
      else
        t->join();
    }
  }

  IDBSyncDownloadConf& conf_;
  IDBSyncRemoteFilesClientPtr client_;
  const std::string alias_;
  IDBSyncStoragesPtr storages_;

  mutable std::recursive_mutex versionsLock_;
  std::int64_t brokenSequence_ = -1;
  std::int64_t localAchievable_ = -1;
  std::int64_t newestLocalBackup_ = -1;
  std::int64_t requiredBackup_ = -1;

  std::atomic<bool> stopped_{false};
  std::mutex waitLock_;
  std::condition_variable waitCv_;
  bool connected_ = true;
  // FetchNow asked for a journal pass; guarded by waitLock_.
  bool fetchWanted_ = false;

  std::mutex handlersLock_;
  std::vector<std::weak_ptr<IDBSyncOnDownloadStop>> handlers_;

  std::mutex threadsLock_;
  IDBSyncRemoteFilesClientPtr backupClient_;
  std::thread journalThread_, backupThread_;
};

}  // namespace

IDBSyncDownloaderPtr CreateDBSyncDownloader(IDBSyncDownloadConf& conf, const std::string& alias,
                                            std::shared_ptr<IDBSyncRemoteFilesClient> client,
                                            std::shared_ptr<IDBSyncStorages> storages,
                                            std::weak_ptr<IDBSyncOnDownloadStop> stopHandler) {
  auto downloader = std::make_shared<TDBSyncDownloader>(conf, alias, std::move(client), std::move(storages));
  conf.AddUpdateProcessor(std::weak_ptr<IDBSyncConfigUpdateProcessor>(downloader));
  if (!stopHandler.expired()) downloader->AddOnStopHandler(std::move(stopHandler));
  return downloader;
}

}  // namespace vq
