// Brings the journals and backups a server publishes for one alias into the
// alias's incoming storages, where the applier takes them: once before the
// local database is opened, then in a journal thread and a backup thread.
// Decides whether a run of journals or a backup is the cheaper way to catch
// up, notices broken sequences, fetches again journals the applier found bad
// and asks the server for a backup when no usable one exists. Every wait runs
// on the injectable clock and ends when the downloader stops; the journal
// thread's wait between passes also ends when asked (FetchNow).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vq {

class IDBSyncDownloadConf;
class IDBSyncRemoteFilesClient;
class IDBSyncStorages;
class IDBSyncDownloader;

// The state handed to stop handlers after each pass.
enum : std::uint8_t {
  dssFailed = 1,            // the pass failed with an exception
  dssAtNextJournal = 2,     // the journal asked for last follows the local achievable version
  dssBrokenSequence = 4,    // a version journals cannot reach is known
  dssBackupCoversBreak = 8  // the newest local backup is at or past that version
};

// The flags of DownloadBeforeUpdating.
enum : std::uint8_t {
  dbfNoOutputSide = 1,  // a local version ahead of the server empties the alias's storages
  dbfRaiseErrors = 2,   // errors of the download phase reach the caller
  dbfSyncOnReload = 4   // apply the backup rule and fetch the journals after the backup
};

class IDBSyncOnDownloadStop {
 public:
  virtual ~IDBSyncOnDownloadStop() = default;
  virtual void DownloadStopped(IDBSyncDownloader& downloader, IDBSyncDownloadConf& conf, std::uint8_t state) = 0;
  // The journal thread stored new journals: their applier may take them now
  // rather than at its next step.
  virtual void JournalsFetched(IDBSyncDownloader& /*downloader*/) {}
};

class IDBSyncDownloadProgress {
 public:
  virtual ~IDBSyncDownloadProgress() = default;
  virtual void Progress(const std::string& alias, std::uint8_t kind, std::int64_t localVersion, std::int64_t version,
                        std::int64_t endVersion) = 0;
};

class IDBSyncDownloader {
 public:
  virtual ~IDBSyncDownloader() = default;
  // Handlers are held weakly: one that is gone is skipped.
  virtual void AddOnStopHandler(std::weak_ptr<IDBSyncOnDownloadStop> handler) = 0;
  // localVersion: the version of the local database file, -1 without one.
  virtual void DownloadBeforeUpdating(bool& backupLoaded, std::uint8_t flags, IDBSyncDownloadProgress* progress,
                                      std::int64_t localVersion) = 0;
  virtual void SetRequiredBackupVersion(std::int64_t version) = 0;
  virtual void SetBrokenSequenceVersion(std::int64_t version) = 0;
  virtual void StartThreads() = 0;
  // The journal thread looks for new journals now instead of at the end of
  // its interval (one asked for during a pass makes another pass follow at
  // once). Someone waits for a version the server already has: while such a
  // look finds nothing (the server may not have published it yet), a few
  // more follow shortly before the interval holds again.
  virtual void FetchNow() = 0;
  // Fetches the server's newest backup now when it is newer than the newest
  // one stored here, and goes on with the journals after it; answers the
  // newest backup stored here (-1: none). Raises when the server can not be
  // asked.
  virtual std::int64_t FetchNewestBackup() = 0;
  // Ends both threads and waits for them.
  virtual void Stop() = 0;
  virtual std::string GetAlias() const = 0;
  // The highest version the stored journals reach (for tests and status).
  virtual std::int64_t GetLocalAchievableVersion() const = 0;
};
using IDBSyncDownloaderPtr = std::shared_ptr<IDBSyncDownloader>;

// conf must outlive the downloader.
IDBSyncDownloaderPtr CreateDBSyncDownloader(IDBSyncDownloadConf& conf, const std::string& alias,
                                            std::shared_ptr<IDBSyncRemoteFilesClient> client,
                                            std::shared_ptr<IDBSyncStorages> storages,
                                            std::weak_ptr<IDBSyncOnDownloadStop> stopHandler = {});

}  // namespace vq
