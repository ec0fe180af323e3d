// The rules by which DB-sync files travel between an alias's storages: pass
// processed files on to the output side, trim the output side to its limits,
// and answer questions about consecutive journals and bad files. Stateless;
// callers serialise per alias (the applier's lock, the downloader's thread).
#pragma once

#include <cstdint>
#include <functional>

#include "refload/dbsync/dbsyncintf.h"

namespace vq {

class IDBSyncOutputConf;
class IDBSyncStorages;

// A run of consecutive journals after FirstVersion.
struct TDBSyncJournalRange {
  std::int64_t FirstVersion = -1;
  std::int64_t LastVersion = -1;
  std::int32_t Count = 0;
  std::int64_t TotalSize = 0;
  // The run stopped at a missing journal before the requested end.
  bool IsBrokenSequence = false;
};

// Answers true when the caller is stopping; a wait between tries then ends
// the transfer with EAbort.
using TDBSyncStopping = std::function<bool()>;

struct TJournalStorageTools {
  // Transfers after this many failed tries give up: 723 is raised.
  static constexpr int kMaxAttempts = 20;
  // The pause before try attempts + 1: (attempts - 1) s, at most 60 s.
  static std::int32_t RetryPause(int attempts);

  // Hands a processed file from source to dest (moved with removeProcessed,
  // else copied); without dest, removeProcessed deletes it. Retries with a
  // growing pause; a different file already in dest raises 726 unless
  // patient; an equal one counts as done.
  static void FileWasProcessed(IDBSyncSimpleStorage& source, IDBSyncSimpleStorage* dest, std::int64_t version,
                               bool removeProcessed, bool patient, const TDBSyncStopping& stopping = {});
  // Raises 726 when outgoing holds version with other bytes than incoming.
  static void CheckProcessedCopy(IDBSyncSimpleStorage& incoming, IDBSyncSimpleStorage* outgoing, std::int64_t version);
  static void PassAppliedJournals(IDBSyncStorages& storages, bool removeProcessed, std::int64_t upToVersion,
                                  const TDBSyncStopping& stopping = {});
  // Never raises: a failure is logged as 724.
  static void CleanOutput(const IDBSyncOutputConf* outputConf, IDBSyncStorages& storages);
  static void CleanOutgoingJournals(const IDBSyncOutputConf* outputConf, IDBSyncSimpleStorage* journals,
                                    std::int64_t newestBackupSize, std::int64_t oldestKeptBackup);
  // toVersion -1: no end.
  static TDBSyncJournalRange GetLocalJournalRange(IDBSyncSimpleStorage& storage, std::int64_t afterVersion,
                                                  std::int64_t toVersion);
  static std::int64_t LastLocalAchievableVersion(IDBSyncStorages& storages, std::int64_t fromVersion);
  static bool NewestBadJournal(IDBSyncStorages& storages, std::int64_t& version);
  static bool IsInBadJournalArchive(IDBSyncStorages& storages, std::int64_t version);
  static void MoveToBadJournals(IDBSyncStorages& storages, std::int64_t version);
  static void DeleteBadJournal(IDBSyncStorages& storages, std::int64_t version);
  static void ArchiveBadJournal(IDBSyncStorages& storages, std::int64_t version);
};

struct TBackupStorageTools {
  // Passes every incoming backup up to upToVersion except the newest.
  static void PassIncomingBackups(IDBSyncStorages& storages, bool removeProcessed, std::int64_t upToVersion,
                                  const TDBSyncStopping& stopping = {});
  static void LimitBackups(const IDBSyncOutputConf* outputConf, IDBSyncSimpleStorage* backups, std::int64_t& newestSize,
                           std::int64_t& oldestKept);
  static void LastBackupInfo(IDBSyncSimpleStorage* storage, std::int64_t& version, std::int64_t& size);
};

}  // namespace vq
