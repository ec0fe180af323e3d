#include "refload/dbsync/dbsyncstoragetools.h"

#include <algorithm>

#include "core/system/errors.h"
#include "core/system/tasks.h"
#include "refload/dbsync/dbsyncconf.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncstorages.h"
#include "rtl/datetime.h"

namespace vq {

namespace {

tErrorDescr eCannotCopyToOutput{
    .Code = 723, .NoLastError = 1, .Format = "DBSync: can not copy file %s to output path %s, try %d"};
tErrorDescr eCleanOutputFailed{.Code = 724, .NoLastError = 1, .Format = "DBSync: exception cleaning output folder %s"};
tErrorDescr eOutputFileExists{
    .Code = 726,
    .Raise = 1,
    .NoLastError = 1,
    .Format = "DBSync: can not move file %s to output. Another file with the same name already exists."};
tErrorDescr eTraceAlreadyEqual{
    .Code = 33,
    .NoLastError = 1,
    .Format = "JournalStorageTools.FileWasProcessed: file \"%s\" already exists and is equal to \"%s\"."};
tErrorDescr eTraceArchived{
    .Code = 33, .NoLastError = 1, .Format = "Corrupted journal file \"%s\" was moved to archive \"%s\""};

}  // namespace

std::int32_t TJournalStorageTools::RetryPause(int attempts) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(attempts - 1) * 1000, 0, 60000));
}

void TJournalStorageTools::FileWasProcessed(IDBSyncSimpleStorage& source, IDBSyncSimpleStorage* dest,
                                            std::int64_t version, bool removeProcessed, bool patient,
                                            const TDBSyncStopping& stopping) {
  if (dest == nullptr) {
    if (removeProcessed) source.DeleteFile(version);
    return;
  }
  for (int attempts = 1;; ++attempts) {
    try {
      if (removeProcessed)
        dest->MoveFrom(source, version);
      else
        dest->CopyFrom(source, version);
      return;
    } catch (const std::exception&) {
      // Counted below; the transfer is tried again.
    }
    if (attempts == 1) {
      if (dest->FileExists(version)) {
        if (source.IsEqual(*dest, version)) {
          ProcessErrorDescr(eTraceAlreadyEqual,
                            {dest->GetExternalFileName(version), source.GetExternalFileName(version)});
          if (removeProcessed) source.DeleteFile(version);
          return;
        }
        if (!patient) ProcessErrorDescr(eOutputFileExists, {source.GetExternalFileName(version)});
      }
    } else {
      const TVarRec args[] = {source.GetExternalFileName(version), dest->GetExternalFileName(version), attempts};
      // The last try's report raises: the next pass starts again from the
      // database's version.
      ProcessErrorOverride(eCannotCopyToOutput, attempts >= kMaxAttempts, 0, args, nullptr);
    }
    if (stopping && stopping()) Abort();
    TaskSleep(RetryPause(attempts));
    if (stopping && stopping()) Abort();
  }
}

void TJournalStorageTools::CheckProcessedCopy(IDBSyncSimpleStorage& incoming, IDBSyncSimpleStorage* outgoing,
                                              std::int64_t version) {
  if (outgoing && outgoing->FileExists(version) && !incoming.IsEqual(*outgoing, version))
    ProcessErrorDescr(eOutputFileExists, {incoming.GetExternalFileName(version)});
}

void TJournalStorageTools::PassAppliedJournals(IDBSyncStorages& storages, bool removeProcessed,
                                               std::int64_t upToVersion, const TDBSyncStopping& stopping) {
  IDBSyncSimpleStoragePtr incoming = storages.GetIncomingJournals();
  if (upToVersion > 0 && incoming) {
    TDBSyncFileInfoArray list = incoming->CreateFileList(0, upToVersion);
    IDBSyncSimpleStoragePtr outgoing = storages.GetOutgoingJournals();
    if (!list.empty() && outgoing) {
      for (const TDBSyncFileInfo& f : list)
        if (!outgoing->FileExists(f.Version))
          FileWasProcessed(*incoming, outgoing.get(), f.Version, removeProcessed, true, stopping);
    }
    if (removeProcessed) incoming->DeleteUpTo(upToVersion);
  }
  if (IDBSyncSimpleStoragePtr bad = storages.GetBadJournals()) bad->DeleteUpTo(upToVersion - 1);
}

void TJournalStorageTools::CleanOutput(const IDBSyncOutputConf* outputConf, IDBSyncStorages& storages) {
  try {
    std::int64_t newestSize = 0, oldestKept = -1;
    TBackupStorageTools::LimitBackups(outputConf, storages.GetOutgoingBackups().get(), newestSize, oldestKept);
    if (newestSize != 0)
      CleanOutgoingJournals(outputConf, storages.GetOutgoingJournals().get(), newestSize, oldestKept);
  } catch (const std::exception&) {
    // The folder, not a name formatted from version -1.
    IDBSyncSimpleStoragePtr journals = storages.GetOutgoingJournals();
    std::string where;
    if (auto* files = dynamic_cast<tCommonFiles*>(journals.get()))
      where = files->GetFolder();
    else if (journals)
      where = journals->GetExternalFileName(0);
    ProcessErrorDescr(eCleanOutputFailed, {where});
  }
}

void TJournalStorageTools::CleanOutgoingJournals(const IDBSyncOutputConf* outputConf, IDBSyncSimpleStorage* journals,
                                                 std::int64_t newestBackupSize, std::int64_t oldestKeptBackup) {
  if (outputConf == nullptr || journals == nullptr || oldestKeptBackup < 0) return;
  if (outputConf->GetBackupMaxTotalSizeMultiplier() < 0) return;
  const std::int64_t maxTotal = newestBackupSize * outputConf->GetBackupMaxTotalSizeMultiplier() / 100;
  const double threshold = Now().Value() - outputConf->GetMinSaveJournalHours() / 24.0 + 2.0 / 86400.0;
  TDBSyncFileInfoArray list = journals->CreateFileList(0, INT64_MAX);
  std::int64_t sum = 0;
  for (std::size_t i = list.size(); i-- > 0;) {
    if (list[i].Version > 0) sum += list[i].Size;
    if (sum <= maxTotal || list[i].FileDate.Value() >= threshold) continue;
    for (std::size_t k = i + 1; k-- > 0;) {
      if (list[k].Version <= oldestKeptBackup) {
        journals->DeleteUpTo(list[k].Version);
        break;
      }
    }
    return;
  }
}

TDBSyncJournalRange TJournalStorageTools::GetLocalJournalRange(IDBSyncSimpleStorage& storage, std::int64_t afterVersion,
                                                               std::int64_t toVersion) {
  TDBSyncJournalRange range;
  range.FirstVersion = range.LastVersion = afterVersion;
  for (std::int64_t v = afterVersion + 1; toVersion == -1 || v <= toVersion; ++v) {
    if (!storage.FileExists(v)) {
      range.IsBrokenSequence = toVersion != -1;
      break;
    }
    range.TotalSize += storage.GetSizeOfFile(v);
    range.LastVersion = v;
  }
  return range;
}

std::int64_t TJournalStorageTools::LastLocalAchievableVersion(IDBSyncStorages& storages, std::int64_t fromVersion) {
  std::int64_t backup = -1, size = 0;
  TBackupStorageTools::LastBackupInfo(storages.GetIncomingBackups().get(), backup, size);
  if (backup < fromVersion) backup = fromVersion;
  if (backup == -1) return -1;
  IDBSyncSimpleStoragePtr journals = storages.GetIncomingJournals();
  if (!journals) return backup;
  return GetLocalJournalRange(*journals, backup, -1).LastVersion;
}

bool TJournalStorageTools::NewestBadJournal(IDBSyncStorages& storages, std::int64_t& version) {
  IDBSyncSimpleStoragePtr bad = storages.GetBadJournals();
  version = bad ? bad->LastTransactionVersionInFileNames() : -1;
  return version > 0;
}

bool TJournalStorageTools::IsInBadJournalArchive(IDBSyncStorages& storages, std::int64_t version) {
  IDBSyncSimpleStoragePtr archive = storages.GetBadJournalArchive();
  return archive && archive->FileExists(version);
}

void TJournalStorageTools::MoveToBadJournals(IDBSyncStorages& storages, std::int64_t version) {
  storages.GetBadJournals()->MoveFrom(*storages.GetIncomingJournals(), version);
}

void TJournalStorageTools::DeleteBadJournal(IDBSyncStorages& storages, std::int64_t version) {
  storages.GetBadJournals()->DeleteFile(version);
}

void TJournalStorageTools::ArchiveBadJournal(IDBSyncStorages& storages, std::int64_t version) {
  IDBSyncSimpleStoragePtr bad = storages.GetBadJournals();
  IDBSyncSimpleStoragePtr archive = storages.GetBadJournalArchive();
  archive->MoveFrom(*bad, version);
  ProcessErrorDescr(eTraceArchived, {bad->GetExternalFileName(version), archive->GetExternalFileName(version)});
}

void TBackupStorageTools::PassIncomingBackups(IDBSyncStorages& storages, bool removeProcessed, std::int64_t upToVersion,
                                              const TDBSyncStopping& stopping) {
  IDBSyncSimpleStoragePtr incoming = storages.GetIncomingBackups();
  if (!incoming) return;
  TDBSyncFileInfoArray list = incoming->CreateFileList(0, INT64_MAX);
  IDBSyncSimpleStoragePtr outgoing = storages.GetOutgoingBackups();
  for (std::size_t i = 0; i + 1 < list.size(); ++i)
    if (list[i].Version <= upToVersion)
      TJournalStorageTools::FileWasProcessed(*incoming, outgoing.get(), list[i].Version, removeProcessed, true,
                                             stopping);
}

void TBackupStorageTools::LimitBackups(const IDBSyncOutputConf* outputConf, IDBSyncSimpleStorage* backups,
                                       std::int64_t& newestSize, std::int64_t& oldestKept) {
  newestSize = 0;
  oldestKept = -1;
  if (backups == nullptr || outputConf == nullptr || outputConf->GetBackupCountLimit() <= 0) return;
  TDBSyncFileInfoArray list = backups->CreateFileList(0, INT64_MAX);
  if (list.empty()) return;
  const std::size_t keep = static_cast<std::size_t>(outputConf->GetBackupCountLimit());
  std::size_t first = list.size() > keep ? list.size() - keep : 0;
  for (std::size_t i = 0; i < first; ++i) backups->DeleteFile(list[i].Version);
  oldestKept = list[first].Version;
  newestSize = list.back().Size;
}

void TBackupStorageTools::LastBackupInfo(IDBSyncSimpleStorage* storage, std::int64_t& version, std::int64_t& size) {
  version = -1;
  size = 0;
  if (storage == nullptr) return;
  TDBSyncFileInfoArray list = storage->CreateFileList(0, INT64_MAX);
  if (list.empty()) return;
  version = list.back().Version;
  size = list.back().Size;
}

}  // namespace vq
