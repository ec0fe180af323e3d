#include "refload/dbsync/dbsyncstorages.h"

#include <array>
#include <cstdint>

#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncnames.h"
#include "refload/dbsync/dbsyncsqlite.h"
#include "rtl/format.h"

namespace vq {

namespace {

class tDBSyncStorages final : public IDBSyncStorages {
 public:
  IDBSyncSimpleStoragePtr GetIncomingJournals() const override { return IncomingJournals; }
  IDBSyncSimpleStoragePtr GetOutgoingJournals() const override { return OutgoingJournals; }
  IDBSyncSimpleStoragePtr GetIncomingBackups() const override { return IncomingBackups; }
  IDBSyncSimpleStoragePtr GetOutgoingBackups() const override { return OutgoingBackups; }
  IDBSyncSimpleStoragePtr GetBadJournals() const override { return BadJournals; }
  IDBSyncSimpleStoragePtr GetBadJournalArchive() const override { return BadJournalArchive; }
  IDBSyncSimpleStoragePtr GetFilter() const override { return Filter; }
  void ClearAll() override {
    for (auto& s : All())
      if (s) s->DeleteUpTo(INT64_MAX);
  }
  void ResetAll() override {
    for (auto& s : All())
      if (s) s->Reset();
  }

  IDBSyncSimpleStoragePtr IncomingJournals, IncomingBackups, OutgoingJournals, OutgoingBackups, BadJournals,
      BadJournalArchive, Filter;

 private:
  std::array<IDBSyncSimpleStoragePtr, 7> All() const {
    return {IncomingJournals,  IncomingBackups, OutgoingJournals, OutgoingBackups, BadJournals,
            BadJournalArchive, Filter};
  }
};

std::string WithoutFinal(const std::string& path, const std::string& tail) {
  return path.ends_with(tail) ? path.substr(0, path.size() - tail.size()) : path;
}

IDBSyncSimpleStoragePtr Folder(const std::string& base, const std::string& alias, const std::string& name,
                               bool subfolders) {
  return std::make_shared<tFiles>(Format("%s%s/%s", {base, alias, name}), ".dat", true, subfolders);
}

}  // namespace

std::string DBSyncStorageFileName(const std::string& alias, IDBSyncConf& conf) {
  if (const IDBSyncOutputConf* out = conf.GetOutputConf(); out && !out->GetOutputPath().empty())
    return WithoutFinal(out->GetOutputPath(), "outgoing/") + alias + "_sync.SQLite";
  if (const IDBSyncInputConf* in = conf.GetInputConf(); in && !in->GetInputPath().empty() && in->GetRemoveProcessed())
    return WithoutFinal(in->GetInputPath(), "incoming/") + alias + "_sync.SQLite";
  return {};
}

IDBSyncStoragesPtr CreateDBSyncStorages(const std::string& alias, IDBSyncConf& conf) {
  auto s = std::make_shared<tDBSyncStorages>();
  const std::string fileName = DBSyncStorageFileName(alias, conf);
  const bool inDB = conf.GetJournalInDB() && !fileName.empty();
  if (const IDBSyncInputConf* in = conf.GetInputConf(); in && !in->GetInputPath().empty()) {
    const std::string base = in->GetInputPath();
    if (inDB) {
      s->IncomingJournals = CreateSQLiteStorage(alias, fileName, "incoming", "%.19d.dat", true);
      s->BadJournals = CreateSQLiteStorage(alias, fileName, "bad", "%.19d.dat", false);
    } else {
      s->IncomingJournals = Folder(base, alias, TJournalDirectoryTools::JournalFolderName(), true);
      s->BadJournals = Folder(base, alias, "BadJournal", false);
    }
    s->IncomingBackups = Folder(base, alias, TBackupDirectoryTools::BackupsFolderName(), false);
    s->BadJournalArchive = Folder(base, alias, "BadJournalArchive", false);
  }
  if (const IDBSyncOutputConf* out = conf.GetOutputConf(); out && !out->GetOutputPath().empty()) {
    const std::string base = out->GetOutputPath();
    s->Filter = std::make_shared<tFixedFiles>(base + alias, std::vector<std::string>{"filter.dat"}, true);
    if (conf.GetJournalInDB()) {
      if (fileName.empty()) AssertFailed("CreateDBSyncStorages: no storage file", __FILE__, __LINE__);
      s->OutgoingJournals = CreateSQLiteStorage(alias, fileName, "outgoing", "%.19d.dat", true);
    } else {
      s->OutgoingJournals = Folder(base, alias, TJournalDirectoryTools::JournalFolderName(), true);
    }
    s->OutgoingBackups = Folder(base, alias, TBackupDirectoryTools::BackupsFolderName(), false);
  }
  return s;
}

}  // namespace vq
