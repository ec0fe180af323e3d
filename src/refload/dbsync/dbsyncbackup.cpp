#include "refload/dbsync/dbsyncbackup.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>

#include "core/system/errors.h"
#include "localdb/base/dbintf.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncnames.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "refload/dbsync/dbsyncstoragetools.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq {

namespace {

tErrorDescr eBackupFailed{.Code = 2039, .NoLastError = 1, .Format = "Exception %s(%s) on backup"};

constexpr const char* kCheckAlias = "tempbackupdb";

}  // namespace

void RemoveDatabaseFile(const std::string& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix, ec);
}

int MoveDatabaseFile(const std::string& from, const std::string& to) {
  RemoveDatabaseFile(to);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ec;
    if (!std::filesystem::exists(from + suffix, ec)) continue;
    std::filesystem::rename(from + suffix, to + suffix, ec);
    if (ec) return ec.value();
  }
  return 0;
}

bool DBSyncBackupDue(std::int64_t journalBytesSinceBackup, std::int64_t lastBackupSize, std::int32_t sizeMultiplier,
                     std::int64_t currentVersion, std::int64_t lastBackupVersion, std::int32_t versionsDelta,
                     bool atStart) {
  if (atStart && lastBackupVersion <= 0) return true;
  if (journalBytesSinceBackup > lastBackupSize * sizeMultiplier / 100) return true;
  return currentVersion - lastBackupVersion > versionsDelta;
}

std::int64_t MakeDBSyncBackup(const TVQDBIntf& driver, const std::string& alias, const std::string& baseName,
                              const std::string& workFolder, IDBSyncSimpleStorage& backups) {
  const std::string tmp = DBSyncPathWithDelimiter(workFolder) + "backup.tmp";
  // Each alias checks its copy under a name of its own: two aliases may back
  // up at the same time.
  const std::string checkAlias = std::string(kCheckAlias) + "_" + alias;
  try {
    std::filesystem::create_directories(DBSyncPathWithDelimiter(workFolder));
    RemoveDatabaseFile(tmp);
    driver.backupDataBase(alias, tmp);
    std::int64_t version = -1;
    {
      driver.OpenDBAlias(tmp, "", checkAlias);
      bool open = true;
      ScopeExit close([&] {
        if (open) driver.CloseDBAlias(checkAlias);
      });
      auto check = driver.executeQuery(checkAlias, "PRAGMA integrity_check", {});
      std::string verdict;
      if (check && !check->IsEmpty()) {
        check->First();
        verdict = check->Fields(0).AsString();
      }
      if (verdict != "ok") {
        driver.CloseDBAlias(checkAlias);
        open = false;
        RemoveDatabaseFile(tmp + ".bad");
        std::filesystem::rename(tmp, tmp + ".bad");
        throw EDBSyncStorageError("Malformed backup created: renamed to " + tmp + ".bad");
      }
      auto rows = driver.executeQuery(
          checkAlias, SQLLines("SELECT [DataVersion] FROM [VERSION] WHERE [QDBNAME] = ? COLLATE NOCASE"), {baseName});
      if (rows && !rows->IsEmpty()) {
        rows->First();
        version = rows->Fields(0).AsLargeInt();
      }
    }
    if (version < 0) throw EDBSyncStorageError("The backup holds no data version of " + baseName);
    {
      TFileStream in(tmp, fmOpenRead | fmShareDenyWrite);
      backups.PutFile(in, version);
    }
    RemoveDatabaseFile(tmp);
    return version;
  } catch (const std::exception& e) {
    ProcessErrorDescr(eBackupFailed, {TVarRec(std::string(typeid(e).name())), TVarRec(std::string(e.what()))});
    throw;
  }
}

namespace {

class TSQLiteBackupManager final : public ISQLiteBackupManager {
 public:
  TSQLiteBackupManager(IDBSyncConfPtr conf, const TVQDBIntf& driver, IDBSyncStoragesPtr storages, std::string baseName,
                       std::string alias)
      : conf_(std::move(conf)),
        driver_(driver),
        storages_(std::move(storages)),
        baseName_(std::move(baseName)),
        alias_(std::move(alias)),
        output_(conf_->GetOutputConf()->GetOutputPath()),
        folder_(TBackupDirectoryTools::BackupFolder(output_, alias_)) {
    TBackupDirectoryTools::ForceBackupFolder(output_, alias_);
  }

  ~TSQLiteBackupManager() override {
    std::unique_lock lock(lock_);
    idle_.wait(lock, [&] { return !busy_; });
    lock.unlock();
    if (thread_.joinable()) thread_.join();
  }

  void StartBackups() override {
    TBackupDirectoryTools::ForceBackupFolder(output_, alias_);
    std::lock_guard lock(lock_);
    if (journalBytes_ == 0) {
      IDBSyncSimpleStoragePtr backups = storages_->GetOutgoingBackups();
      TBackupStorageTools::LastBackupInfo(backups.get(), lastVersion_, lastSize_);
      lastFile_ = lastVersion_ >= 0 ? backups->GetExternalFileName(lastVersion_) : std::string();
      currentVersion_ = driver_.getVersionManager(alias_)->ReadDataVersion(baseName_);
      const TDBSyncJournalRange since =
          TJournalStorageTools::GetLocalJournalRange(*storages_->GetOutgoingJournals(), lastVersion_, currentVersion_);
      if (since.IsBrokenSequence) {
        lastVersion_ = -1;
        journalBytes_ = 0;
      } else {
        journalBytes_ = since.TotalSize;
      }
    }
    if (DueLocked(true)) StartLocked();
  }

  std::string GetBackupFileName() override {
    std::unique_lock lock(lock_);
    if (busy_) {
      idle_.wait(lock, [&] { return !busy_; });
    } else if (lastVersion_ < currentVersion_) {
      busy_ = true;
      lock.unlock();
      MakeBackup();
      lock.lock();
    }
    return lastFile_;
  }

  void JournalApplied(std::int64_t size, std::int64_t version) override {
    std::lock_guard lock(lock_);
    journalBytes_ += size;
    currentVersion_ = version;
    if (DueLocked(false)) StartLocked();
  }

  std::int64_t GetCurrentVersion() override {
    std::lock_guard lock(lock_);
    return currentVersion_;
  }

  std::int64_t GetLastBackupVersion() override {
    std::lock_guard lock(lock_);
    return lastVersion_;
  }

  void RequestBackup(std::int64_t version) override {
    std::lock_guard lock(lock_);
    if (!busy_ && version <= currentVersion_ && lastVersion_ < version) StartLocked();
  }

  std::string GetAlias() const override { return alias_; }

 private:
  // Never while a backup runs: its outcome decides the next one.
  bool DueLocked(bool atStart) const {
    const IDBSyncBackupConf* rule = conf_->GetBackupConf();
    if (busy_ || rule == nullptr) return false;
    return DBSyncBackupDue(journalBytes_, lastSize_, rule->GetBackupOnJournalSizeMultiplier(), currentVersion_,
                           lastVersion_, rule->GetBackupOnVersionsDelta(), atStart);
  }

  void StartLocked() {
    if (busy_) return;
    busy_ = true;
    // The previous thread has set idle and is leaving.
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([this] {
      try {
        MakeBackup();
      } catch (...) {
        // Reported as 2039; the counters stay, the next journal decides again.
      }
    });
  }

  // Runs with busy_ set by the caller; clears it in every case.
  void MakeBackup() {
    ScopeExit idle([this] {
      {
        std::lock_guard lock(lock_);
        busy_ = false;
      }
      idle_.notify_all();
    });
    IDBSyncSimpleStoragePtr backups = storages_->GetOutgoingBackups();
    const std::int64_t version = MakeDBSyncBackup(driver_, alias_, baseName_, folder_, *backups);
    const std::int64_t size = backups->GetSizeOfFile(version);
    std::lock_guard lock(lock_);
    lastFile_ = backups->GetExternalFileName(version);
    lastSize_ = size;
    lastVersion_ = version;
    journalBytes_ = 0;
  }

  IDBSyncConfPtr conf_;
  const TVQDBIntf& driver_;
  IDBSyncStoragesPtr storages_;
  const std::string baseName_, alias_, output_, folder_;
  std::mutex lock_;
  std::condition_variable idle_;
  bool busy_ = false;
  std::thread thread_;
  std::int64_t journalBytes_ = 0, currentVersion_ = 0, lastVersion_ = -1, lastSize_ = 0;
  std::string lastFile_;
};

}  // namespace

ISQLiteBackupManagerPtr CreateSQLiteBackupManager(std::shared_ptr<IDBSyncConf> conf, const TVQDBIntf& driver,
                                                  std::shared_ptr<IDBSyncStorages> storages,
                                                  const std::string& baseName, const std::string& alias) {
  return std::make_shared<TSQLiteBackupManager>(std::move(conf), driver, std::move(storages), baseName, alias);
}

}  // namespace vq
