#include "refload/dbsync/dbsyncapplier.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/system/errors.h"
#include "core/system/notifications.h"
#include "localdb/base/dbintf.h"
#include "localdb/base/dbtrans.h"
#include "localdb/sqlite/sqlitedrv.h"
#include "refload/dbsync/dbchecker.h"
#include "refload/dbsync/dbsyncbackup.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncdownloader.h"
#include "refload/dbsync/dbsyncintf.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/dbsyncstoragetools.h"
#include "rtl/clock.h"
#include "rtl/clockwait.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq {

namespace {

tErrorDescr eJournalDoesNotFollow{.Code = 722,
                                  .Raise = 1,
                                  .NoLastError = 1,
                                  .Format = "DBSync: journal does not follow the transaction of database %s"};
tErrorDescr eApplyTry{.Code = 4164, .NoLastError = 1, .Format = "File %s: %s. Try %d"};
tErrorDescr eJournalGivenUp{
    .Code = 4156, .NoLastError = 1, .Format = "DBSync: can not apply journal \"%d\", journal synchronization stopped"};

tErrorDescr eDataNewerHere{
    .Code = 721,
    .NoLastError = 1,
    .Format = "DBSync: WARNING! Data version here (%d in %s) is newer, than on the server (%d in %s%s)!"};
tErrorDescr eWrongBackup{
    .Code = 725,
    .NoLastError = 1,
    .Format =
        "DBSync: wrong backup file \"%s\"! Remove database \"%s\" and DBSync folder for makeing full "
        "resync, or connect to proper server."};
tErrorDescr eBackupTooNew{.Code = 730,
                          .NoLastError = 1,
                          .Format = "DBSync: Backup file \"%s\" too new for this application to replace \"%s\""};
tErrorDescr eBackupTooOld{.Code = 731,
                          .NoLastError = 1,
                          .Format = "DBSync: Backup file \"%s\" too old for this application to replace \"%s\""};
tErrorDescr eNoNeedToReplace{.Code = 4169,
                             .NoLastError = 1,
                             .Format = "Actual DB version %d, backup version %d. No need to replace DB by backup"};
tErrorDescr eCannotReplace{.Code = 4170, .NoLastError = 1, .Format = "Can not replace DB file \"%s\" with backup %s"};

VQ_DECLARE_EXCEPTION(eSkipPhantomFile, Exception);

namespace fs = std::filesystem;

// MoveDatabaseFile, raising where a move fails: the backup's replacement
// then reports 4170.
void MoveDatabaseFileOrRaise(const std::string& from, const std::string& to) {
  if (const int code = MoveDatabaseFile(from, to); code != 0)
    throw std::system_error(code, std::generic_category(), "move " + from + " to " + to);
}

// The stop flag of the applier loop the calling thread runs; null elsewhere.
thread_local const std::atomic<bool>* tLoopStopped = nullptr;

constexpr std::int64_t kHousekeepingMs = 300000;
constexpr std::int64_t kBadJournalWaitMs = 300000;
constexpr std::int64_t kBadJournalPollMs = 200;
constexpr std::int64_t kThreadStepMs = 500;

// Parameter values for a failure message: numbers as they are, text and
// bytes only by their length, since rows carry passwords.
std::string RenderParams(const TArrayOfConst& params) {
  std::string out;
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) out += ", ";
    const TVarRec& p = params[i];
    switch (p.VType) {
      case vtInteger:
        out += std::to_string(p.VInteger());
        break;
      case vtInt64:
        out += std::to_string(p.VInt64());
        break;
      case vtBoolean:
        out += p.VBoolean() ? "True" : "False";
        break;
      case vtExtended:
        out += Format("%g", {static_cast<double>(p.VExtended())});
        break;
      case vtCurrency:
        out += std::to_string(p.VCurrency().Value / 10000.0);
        break;
      case vtString:
      case vtPChar:
      case vtAnsiString:
        out += "<" + std::to_string(p.VString().size()) + " bytes>";
        break;
      case vtWideString:
      case vtPWideChar:
        out += "<" + std::to_string(p.VWideString().size() * 2) + " bytes>";
        break;
      case vtChar:
      case vtWideChar:
        out += "<1 bytes>";
        break;
      default:
        out += "<value>";
        break;
    }
  }
  return out;
}

class TDBSyncApplier final : public IDBSyncApplier, public std::enable_shared_from_this<TDBSyncApplier> {
 public:
  TDBSyncApplier(IDBSyncConfPtr conf, bool compressed, const TVQDBIntf& driver, IDBSyncStoragesPtr storages,
                 IVQDatabaseConfigPtr databaseConfig, std::string alias)
      : conf_(std::move(conf)),
        compressed_(compressed),
        driver_(driver),
        storages_(std::move(storages)),
        databaseConfig_(std::move(databaseConfig)),
        alias_(std::move(alias)),
        journal_(conf_->GetInputConf() ? conf_->GetInputConf()->GetInputPath() : std::string(), alias_,
                 databaseConfig_->Password()) {
    if (const IDBSyncInputConf* in = conf_->GetInputConf()) journal_.SetMaxUnpackSize(in->GetMaxJournalUnpackSize());
    // A station with an output side backs its database up itself, unless it
    // passes on the backups it downloads.
    const IDBSyncOutputConf* out = conf_->GetOutputConf();
    IDBSyncDownloadConf* download = conf_->GetDownloadConf();
    if (out != nullptr && !out->GetOutputPath().empty() &&
        !(download != nullptr && download->GetReqToDownloadBackups()))
      backupManager_ = CreateSQLiteBackupManager(conf_, driver_, storages_, databaseConfig_->BaseName(), alias_);
  }

  std::shared_ptr<ISQLiteBackupManager> GetBackupManager() const override { return backupManager_; }

  ~TDBSyncApplier() override {
    destroying_.store(true);
    Stop();
    // Only when the last owner lets go on the applier's own thread: that
    // thread cannot be waited for here.
    for (std::thread& t : retired_) t.detach();
  }

  void Start(std::shared_ptr<IReloadForTransaction> reload, bool startThread) override {
    reload_ = std::move(reload);
    const std::int64_t version = GetDataVersion();
    Notify(0, Format(kVersionAppliedNotification, {alias_}), std::to_string(version));
    if (RemoveProcessed()) {
      TBackupStorageTools::PassIncomingBackups(*storages_, true, version, Stopping());
      TJournalStorageTools::PassAppliedJournals(*storages_, true, version, Stopping());
    }
    if (backupManager_) {
      backupManager_->StartBackups();
    } else if (const IDBSyncOutputConf* out = conf_->GetOutputConf(); out != nullptr && !out->GetOutputPath().empty()) {
      housekeepingMs_ = CurrentClock().NowMs();
      TJournalStorageTools::CleanOutput(out, *storages_);
    }
    if (startThread) StartThread();
  }

  void Stop() override {
    std::thread current;
    std::vector<std::thread> retired;
    {
      std::lock_guard lock(threadLock_);
      {
        std::lock_guard wait(waitLock_);
        terminated_.store(true);
        if (run_.Stopped) run_.Stopped->store(true);
      }
      current = std::move(run_.Thread);
      retired.swap(retired_);
    }
    waitCv_.notify_all();
    JoinOrRetire(std::move(current));
    for (std::thread& t : retired) JoinOrRetire(std::move(t));
  }

  void ApplyNow() override {
    {
      std::lock_guard lock(waitLock_);
      applyWanted_ = true;
    }
    waitCv_.notify_all();
  }

  void ProcessJournal() override {
    std::string stopText;
    {
      std::unique_lock lock(lock_);
      driver_.setSyncMode(alias_, true);
      std::int64_t next = GetDataVersion() + 1;
      std::int64_t total = 0;
      bool applied = false;
      ScopeExit after([&] {
        try {
          AfterPass(applied, next, total, stopText);
        } catch (...) {
          // The pass's own exception, if any, is the one to report.
        }
      });
      std::int64_t size = 0;
      while (!Ending() && ProcessJournalFile(size, 0, next)) {
        total += size;
        ++next;
        applied = true;
      }
    }
    if (!stopText.empty()) Notify(3, kApplierStopRestartReady, stopText);
  }

  void UpdateBeforeLoading(int mode, bool applyJournals, std::int64_t localVersion, bool raiseIfMissing,
                           IDBSyncDownloadProgress* progress) override {
    const std::string prefix = "TDBSyncApplier.UpdateBeforeLoading " + alias_ + ": ";
    const std::string file = databaseConfig_->FileName();
    const std::string input = conf_->GetInputConf() ? conf_->GetInputConf()->GetInputPath() : std::string();
    ProcessErrorMsg(33, prefix + "\"" + file + "\" sync with \"" + input + alias_ + "\"");
    if (localVersion != -1 && mode == 0 && !applyJournals) return;
    if (mode != 0 || localVersion == -1) {
      std::int64_t backup = -1;
      if (IDBSyncSimpleStoragePtr backups = storages_->GetIncomingBackups())
        backup = backups->LastTransactionVersionInFileNames();
      if (localVersion == -1 && backup == -1) {
        if (!raiseIfMissing) return;
        throw ENoConnection(Format("DBSync: no database file (%s) and no database backup found (at %s for %s, %s)",
                                   {file, input, alias_, databaseConfig_->BaseName()}));
      }
      if (backup > localVersion) {
        if (CheckAndReplaceBackup(mode == 2, true, backup)) {
          localVersion = backup;
        } else if (mode != 2) {
          if (!raiseIfMissing) return;
          throw ENoConnection(
              Format("DBSync: wrong backup file \"%s\"! Remove database \"%s\" and DBSync folder for "
                     "makeing full resync, or connect to proper server.",
                     {storages_->GetIncomingBackups()->GetExternalFileName(backup), file}));
        }
      }
    }
    if (!applyJournals) return;
    IDBSyncSimpleStoragePtr incoming = storages_->GetIncomingJournals();
    std::int64_t last = TJournalStorageTools::GetLocalJournalRange(*incoming, localVersion, -1).LastVersion;
    if (last <= localVersion) {
      const std::int64_t newest = incoming->LastTransactionVersionInFileNames();
      if (newest >= 0 && newest < localVersion) last = newest;
    }
    if (last > localVersion) {
      driver_.OpenDBAlias(file, databaseConfig_->Password(), alias_);
      ScopeExit close([&] { driver_.CloseDBAlias(alias_); });
      driver_.setSyncMode(alias_, true);
      std::int32_t number = 0, minCompatible = 0;
      driver_.getVersionManager(alias_)->GetStructureVersion(databaseConfig_->BaseName(), number, minCompatible);
      const std::int32_t structure = databaseConfig_->Tag();
      if (structure >= 0 && structure > number)
        throw ENoConnection(prefix + Format("Database \"%s\" have structure version %d, but server needs %d",
                                            {file, number, structure}));
      if (structure >= 0 && structure < minCompatible)
        throw ENoConnection(prefix + Format("Database \"%s\" have structure version %d with minimal compatible %d, "
                                            "but application can work with %d",
                                            {file, number, minCompatible, structure}));
      ProcessErrorMsg(33, prefix + Format("Applying journal from %d till %d", {localVersion + 1, last}));
      const std::int64_t first = localVersion + 1;
      std::int64_t next = first, size = 0;
      std::lock_guard lock(lock_);
      while (!Ending() && ProcessJournalFile(size, 0, next)) {
        ++next;
        if (progress != nullptr) progress->Progress(alias_, 1, first, next, last);
      }
      ProcessErrorMsg(33, prefix + Format("finished with version %d", {next - 1}));
    } else if (last >= 0 && last < localVersion) {
      ProcessErrorDescr(eDataNewerHere, {localVersion, file, last, input, alias_});
    } else {
      ProcessErrorMsg(
          33, prefix + Format("No journal files to apply. Actual version %d, last journal %d", {localVersion, last}));
    }
  }

  bool CheckAndReplaceBackup(bool acceptUnproved, bool raiseOnError, std::int64_t version) override {
    const std::string file = databaseConfig_->FileName();
    IDBSyncSimpleStoragePtr backups = storages_->GetIncomingBackups();
    const std::string backupName = backups->GetExternalFileName(version);
    ProcessErrorMsg(33, Format("TDBSyncApplier.CheckAndReplaceBackup %s: Get new database \"%s\" as \"%s\"",
                               {alias_, backupName, file}));
    const std::string tmp = file + ".tmp";
    bool result = false;
    try {
      fs::create_directories(fs::path(file).parent_path());
      RemoveDatabaseFile(tmp);
      {
        std::unique_ptr<TStream> source = backups->OpenFile(version);
        TFileStream target(tmp, fmCreate);
        target.CopyFrom(*source, 0);
      }
      result = IsBackupCompatible(tmp, acceptUnproved);
      if (result) {
        MoveDatabaseFileOrRaise(file, fs::path(file).replace_extension(".bak").string());
        MoveDatabaseFileOrRaise(tmp, file);
        Notify(0, Format(kVersionDbNotification, {alias_}), std::to_string(version));
        badJournalVersion_.store(-1);
      } else {
        RemoveDatabaseFile(tmp);
        ProcessErrorDescr(eCannotReplace, {file, backupName});
      }
    } catch (...) {
      ProcessErrorDescr(eCannotReplace, {file, backupName});
      RemoveDatabaseFile(tmp);
      if (raiseOnError) throw;
      result = false;
    }
    return result;
  }

  void ReplaceByNewerBackup(const std::vector<std::string>& collectionNames) override {
    IDBSyncSimpleStoragePtr backups = storages_->GetIncomingBackups();
    const std::int64_t backup = backups ? backups->LastTransactionVersionInFileNames() : -1;
    const std::int64_t current = GetDataVersion();
    if (current >= backup) {
      ProcessErrorDescr(eNoNeedToReplace, {current, backup});
      return;
    }
    bool threadRuns = false, ownThread = false;
    {
      std::lock_guard lock(threadLock_);
      threadRuns = run_.Thread.joinable() && !run_.Stopped->load();
      ownThread = threadRuns && run_.Thread.get_id() == std::this_thread::get_id();
    }
    // Asked on the applier's own thread (a stop action it reported), the
    // thread is between passes: the database is replaced here and its loop
    // goes on. Stopping and starting it from itself would leave two loops.
    if (!ownThread) Stop();
    bool replaced = false;
    {
      std::lock_guard lock(lock_);
      driver_.CloseDBAlias(alias_);
      replaced = CheckAndReplaceBackup(false, false, backup);
      if (replaced) driver_.OpenDBAlias(databaseConfig_->FileName(), databaseConfig_->Password(), alias_);
    }
    if (!replaced) {
      // The alias stays closed: the applier stops, also its own loop.
      if (ownThread) Stop();
      return;
    }
    if (reload_) reload_->ReloadCollections(collectionNames);
    Start(reload_, threadRuns && !ownThread);
  }

  std::int64_t GetDataVersion() override {
    return driver_.getVersionManager(alias_)->ReadDataVersion(databaseConfig_->BaseName());
  }

  std::string GetAlias() const override { return alias_; }

  std::int64_t GetBadJournalVersion() const override { return badJournalVersion_.load(); }

 private:
  bool RemoveProcessed() const { return conf_->GetInputConf() && conf_->GetInputConf()->GetRemoveProcessed(); }
  // Also true on a thread whose loop was told to end, whatever a later
  // Start did: a restart never revives a loop that was stopped.
  bool Ending() const {
    return destroying_.load() || terminated_.load() || (tLoopStopped != nullptr && tLoopStopped->load());
  }

  // Starts the thread unless one runs; a loop told to end is replaced.
  void StartThread() {
    std::thread ended;
    {
      std::lock_guard lock(threadLock_);
      if (run_.Thread.joinable() && !run_.Stopped->load()) return;
      ended = std::move(run_.Thread);
      {
        std::lock_guard wait(waitLock_);
        terminated_.store(false);
      }
      run_.Stopped = std::make_shared<std::atomic<bool>>(false);
      run_.Thread = std::thread([this, stopped = run_.Stopped] { ThreadLoop(*stopped); });
    }
    JoinOrRetire(std::move(ended));
  }

  // A thread cannot wait for itself: a loop stopped from its own thread
  // ends when it returns there and is joined by the next Stop.
  void JoinOrRetire(std::thread t) {
    if (!t.joinable()) return;
    if (t.get_id() != std::this_thread::get_id()) {
      t.join();
      return;
    }
    std::lock_guard lock(threadLock_);
    retired_.push_back(std::move(t));
  }
  TDBSyncStopping Stopping() const {
    return [this] { return Ending(); };
  }

  void Notify(std::uint8_t kind, const std::string& name, const std::string& text) {
    SendSysNotification(kind, name, nullptr, text);
  }

  // Sleeps on the clock; false when the applier is ending.
  bool Sleep(std::int64_t ms) {
    std::unique_lock lock(waitLock_);
    return !ClockWait(lock, waitCv_, std::max<std::int64_t>(ms, 0), [this] { return Ending(); });
  }

  // The thread's step between passes, also ended by ApplyNow; false when
  // the applier is ending.
  bool Step() {
    std::unique_lock lock(waitLock_);
    ClockWait(lock, waitCv_, kThreadStepMs, [this] { return Ending() || applyWanted_; });
    applyWanted_ = false;
    return !Ending();
  }

  // Waits for a new copy of a journal the downloader may bring.
  bool WaitForJournalFile(IDBSyncSimpleStorage& incoming, std::int64_t version) {
    const std::int64_t deadline = CurrentClock().NowMs() + kBadJournalWaitMs;
    while (!Ending()) {
      if (incoming.FileExists(version)) return true;
      const std::int64_t now = CurrentClock().NowMs();
      if (now >= deadline) return false;
      if (!Sleep(std::min(kBadJournalPollMs, deadline - now))) return false;
    }
    return false;
  }

  // A backup may replace the database when it is sound, continues the
  // database's lineage (or unproved copies are accepted) and has a structure
  // this program works with.
  bool IsBackupCompatible(const std::string& backupFile, bool acceptUnproved) {
    const std::string file = databaseConfig_->FileName();
    const std::string backupAlias = alias_ + "bck";
    driver_.OpenDBAlias(backupFile, databaseConfig_->Password(), backupAlias);
    bool open = true;
    ScopeExit close([&] {
      if (open) driver_.CloseDBAlias(backupAlias);
    });
    // A damaged download must never replace a database that works.
    std::string verdict;
    try {
      auto check = driver_.executeQuery(backupAlias, "PRAGMA integrity_check", {});
      if (check && !check->IsEmpty()) {
        check->First();
        verdict = check->Fields(0).AsString();
      }
    } catch (const Exception& e) {
      verdict = e.Message();
    }
    if (verdict != "ok") {
      ProcessErrorMsg(33,
                      "IsBackupCompatible: backup file \"" + backupFile + "\" failed the integrity check: " + verdict);
      return false;
    }
    std::error_code ec;
    if (!fs::exists(file, ec)) return true;
    std::string lineage;
    bool readable = true;
    try {
      driver_.OpenDBAlias(file, databaseConfig_->Password(), alias_);
      ScopeExit closeCurrent([&] { driver_.CloseDBAlias(alias_); });
      lineage = TdbChecker::LastRecGUID(driver_, alias_);
    } catch (const Exception& e) {
      const std::string cls = e.ClassName();
      if (cls.find("SQLite") == std::string::npos && cls.find("vqdb") == std::string::npos) throw;
      ProcessErrorMsg(33, Format("IsBackupCompatible exception %s (%s)", {cls, e.Message()}));
      readable = false;
    }
    // An unreadable database is the case a backup is there to recover.
    if (!readable) return true;
    bool result = true;
    if (!TdbChecker::HasRecGUID(driver_, backupAlias, lineage)) {
      ProcessErrorDescr(eWrongBackup, {backupFile, file});
      if (!acceptUnproved) return false;
    }
    std::int32_t number = 0, minCompatible = 0;
    driver_.getVersionManager(backupAlias)->GetStructureVersion(databaseConfig_->BaseName(), number, minCompatible);
    const std::int32_t structure = databaseConfig_->Tag();
    if (structure >= 0 && structure < minCompatible) {
      ProcessErrorDescr(eBackupTooNew, {backupFile, file});
      result = false;
    } else if (structure >= 0 && number < structure) {
      ProcessErrorDescr(eBackupTooOld, {backupFile, file});
      result = false;
    }
    return result;
  }

  // Each command is applied as it is read: a large journal's commands are
  // never all held (making and freeing them cost more than applying them).
  void ExecuteJournalCommands() {
    journal_.ForEachCommand([this](const TSQLQueryInfo& command, int i) {
      try {
        const int rows = driver_.executeScript(alias_, SQLLines(command.SQLText), command.Params);
        if (rows != static_cast<std::int64_t>(command.RowsUpdated))
          throw EDBSyncApplierError(Format("RowsUpdated differs: %d required, %d performed.",
                                           {static_cast<std::int64_t>(command.RowsUpdated), rows}));
      } catch (Exception& e) {
        e.SetMessage(Format("%s\r\nCommand %d:\r\n%s\r\nParams %s:",
                            {e.Message(), i, command.SQLText, RenderParams(command.Params)}));
        throw;
      }
    });
  }

  void ApplyLoaded(std::int64_t version) {
    const std::string baseName = databaseConfig_->BaseName();
    IDBVersionManagerPtr versions = driver_.getVersionManager(alias_);
    if (versions->ReadTransactionGUID(baseName) != journal_.OldTransactionGUID())
      ProcessErrorDescr(eJournalDoesNotFollow, {databaseConfig_->FileName()});
    IDBTransactionManagerPtr manager = driver_.getTransactionManager(alias_);
    manager->StartTransaction(true, "TDBSyncApplier.ProcessJournalFile");
    std::int64_t reached = -1;
    {
      ScopeFail undo([&] {
        try {
          if (manager->TransactionCount() > 0) manager->Rollback();
        } catch (...) {
          // The rollback of the outermost level reports nothing further.
        }
        if (reload_) reload_->Clear();
      });
      ExecuteJournalCommands();
      reached = versions->ReadDataVersion(baseName);
      if (reached != version)
        throw EDBSyncApplierError(
            Format("Journal file applied, but data version is not synchronized, now it %d", {reached}));
      try {
        manager->Commit();
      } catch (const Exception&) {
        // One more try after a pause while the engine still holds the
        // transaction (a reader may hold the file briefly). A commit it
        // refused outright has already ended and rolled back the transaction:
        // another Commit could only report that none is started.
        if (manager->TransactionCount() == 0) throw;
        Sleep(2000);  // a stop shortens the pause, not the try
        manager->Commit();
      }
    }
    // Listeners hear of the version only once it is committed.
    if (reached >= watchedBackupVersion_)
      watchedBackupVersion_ = -1;
    else
      watchStartMs_ = CurrentClock().NowMs();
    Notify(0, Format(kVersionDbNotification, {alias_}), std::to_string(reached));
    if (reload_) {
      reload_->LoadItems(reached);
      Notify(0, Format(kVersionAppliedNotification, {alias_}), std::to_string(reached));
    }
  }

  bool ProcessJournalFile(std::int64_t& size, int retry, std::int64_t version) {
    IDBSyncSimpleStoragePtr incoming = storages_->GetIncomingJournals();
    size = 0;
    if (!incoming->FileExists(version)) return false;
    TJournalStorageTools::CheckProcessedCopy(*incoming, storages_->GetOutgoingJournals().get(), version);
    bool loaded = false;
    bool result = true;
    int commandCount = 0;
    try {
      size = incoming->GetSizeOfFile(version);
      // Open until the commands are applied: they are read from it as they go.
      std::unique_ptr<TStream> file = incoming->OpenFile(version);
      ScopeExit close([this] { journal_.Close(); });
      journal_.OpenFromStream(*file, compressed_);
      loaded = true;
      commandCount = journal_.OpenedCount();
      ProcessErrorMsg(
          21, Format("Apply journal file %s, %d commands", {incoming->GetExternalFileName(version), commandCount}));
      ApplyLoaded(version);
    } catch (const std::exception& e) {
      result = false;
      // A command whose values cannot be read makes the file unreadable, as
      // when the whole document did not parse: it failed before it was handed over.
      if (journal_.ReadFailed()) loaded = false;
      ProcessErrorDescr(eApplyTry, {incoming->GetExternalFileName(version), std::string(e.what()), retry + 1});
    }
    if (result) {
      TJournalStorageTools::FileWasProcessed(*incoming, storages_->GetOutgoingJournals().get(), version,
                                             RemoveProcessed(), false, Stopping());
      return true;
    }
    if (Ending()) return false;
    IDBSyncSimpleStoragePtr bad = storages_->GetBadJournals();
    if (retry == 0) {
      Sleep(1000);
    } else if (retry == 1) {
      Sleep(5000);
    } else if (retry <= 4) {
      if (incoming->FileExists(version)) TJournalStorageTools::MoveToBadJournals(*storages_, version);
      if (WaitForJournalFile(*incoming, version)) {
        if (bad->FileExists(version)) TJournalStorageTools::DeleteBadJournal(*storages_, version);
      } else {
        std::int64_t newestBad = -1;
        TJournalStorageTools::NewestBadJournal(*storages_, newestBad);
        if (loaded || newestBad == version) {
          retry = 5;
        } else {
          ProcessErrorMsg(33, Format("DBSyncApplier.ProcessJournalFile: bad file \"%s\" considered as phantom file",
                                     {bad->GetExternalFileName(version)}));
          throw eSkipPhantomFile("phantom journal " + std::to_string(version));
        }
      }
    }
    if (Ending()) return false;
    if (retry < 5) {
      ProcessErrorMsg(21, Format("TDBSyncApplier.ProcessJournalFile. File %s: retry %d",
                                 {incoming->GetExternalFileName(version), retry + 1}));
      return ProcessJournalFile(size, retry + 1, version);
    }
    if (bad->FileExists(version)) TJournalStorageTools::ArchiveBadJournal(*storages_, version);
    badJournalVersion_.store(version);
    Notify(3, kApplierErrorJournal, Format("ALIAS=%s\r\nTRANSACTION=%d", {alias_, version}));
    ProcessErrorDescr(eJournalGivenUp, {version});
    return false;
  }

  void AfterPass(bool applied, std::int64_t next, std::int64_t total, std::string& stopText) {
    if (applied) {
      ProcessErrorMsg(24, Format("TDBSyncApplier.ProcessJournal: now DB %s at version %d", {alias_, next - 1}));
      if (backupManager_) backupManager_->JournalApplied(total, next - 1);
    }
    const std::int64_t now = CurrentClock().NowMs();
    if (now - housekeepingMs_ >= kHousekeepingMs) {
      housekeepingMs_ = now;
      IDBSyncDownloadConf* download = conf_->GetDownloadConf();
      if ((download != nullptr && download->GetReqToDownloadBackups()) || RemoveProcessed())
        TBackupStorageTools::PassIncomingBackups(*storages_, RemoveProcessed(), next - 1, Stopping());
      if (const IDBSyncOutputConf* out = conf_->GetOutputConf();
          !backupManager_ && out != nullptr && !out->GetOutputPath().empty())
        TJournalStorageTools::CleanOutput(out, *storages_);
    }
    std::int64_t backup = -1;
    if (IDBSyncSimpleStoragePtr incoming = storages_->GetIncomingBackups())
      backup = incoming->LastTransactionVersionInFileNames();
    if (backup >= next) {
      const std::int64_t minutes = conf_->GetInputConf() ? conf_->GetInputConf()->GetNoJournalMinutesStopSync() : 0;
      if (badJournalVersion_.load() == next ||
          (watchedBackupVersion_ == backup && now - watchStartMs_ > minutes * 60000)) {
        stopText = Format("ALIAS=%s\r\nTRANSACTION=%d", {alias_, next});
        watchStartMs_ = now;
      } else if (backup > watchedBackupVersion_) {
        if (watchedBackupVersion_ == -1) watchStartMs_ = now;
        watchedBackupVersion_ = backup;
      }
    }
  }

  // Whether the alias's database was closed: its version manager cannot be
  // had, or the driver finds no open database behind it.
  bool IsDatabaseClosed() const {
    try {
      IDBVersionManagerPtr versions = driver_.getVersionManager(alias_);
      if (versions == nullptr) return true;
      versions->ReadDataVersion(databaseConfig_->BaseName());
      return false;
    } catch (const EvqdbIOintf&) {
      return true;
    } catch (const std::exception&) {
      // Another failure is the pass's to report.
      return false;
    }
  }

  void ThreadLoop(const std::atomic<bool>& stopped) {
    tLoopStopped = &stopped;
    ScopeExit forget([] { tLoopStopped = nullptr; });
    ProcessErrorMsg(33, Format("TDBSyncApplierThread %s started", {alias_}));
    while (!Ending()) {
      // A closed database has nothing left to bring up to date.
      if (IsDatabaseClosed()) break;
      try {
        ProcessJournal();
      } catch (const eSkipPhantomFile&) {
      } catch (const std::exception& e) {
        const auto* ours = dynamic_cast<const Exception*>(&e);
        ProcessErrorMsg(33, Format("DBSyncApplier.ProcessJournal exception %s (%s)",
                                   {ours ? ours->ClassName() : "Exception", e.what()}));
        if (!Sleep(120 * kThreadStepMs)) break;
      }
      if (!Step()) break;
    }
    ProcessErrorMsg(33, Format("TDBSyncApplierThread %s terminated", {alias_}));
  }

  IDBSyncConfPtr conf_;
  const bool compressed_;
  const TVQDBIntf& driver_;
  IDBSyncStoragesPtr storages_;
  IVQDatabaseConfigPtr databaseConfig_;
  const std::string alias_;
  TDBSyncJournal journal_;
  std::shared_ptr<IReloadForTransaction> reload_;
  ISQLiteBackupManagerPtr backupManager_;

  std::mutex lock_;
  std::atomic<bool> destroying_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<std::int64_t> badJournalVersion_{-1};
  std::int64_t watchedBackupVersion_ = -1;
  std::int64_t watchStartMs_ = 0;
  std::int64_t housekeepingMs_ = 0;

  std::mutex waitLock_;
  std::condition_variable waitCv_;
  // ApplyNow asked for a pass; guarded by waitLock_.
  bool applyWanted_ = false;
  // The running loop's thread and its own stop flag, and loops stopped
  // from their own thread that are still to be joined.
  struct TRun {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Stopped;
  };
  std::mutex threadLock_;
  TRun run_;
  std::vector<std::thread> retired_;
};

}  // namespace

IDBSyncApplierPtr CreateDBSyncApplier(std::shared_ptr<IDBSyncConf> conf, bool compressed, const TVQDBIntf& driver,
                                      std::shared_ptr<IDBSyncStorages> storages,
                                      std::shared_ptr<const IVQDatabaseConfig> databaseConfig,
                                      const std::string& alias) {
  return std::make_shared<TDBSyncApplier>(std::move(conf), compressed, driver, std::move(storages),
                                          std::move(databaseConfig), alias);
}

}  // namespace vq
