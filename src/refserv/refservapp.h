// The reference server program: reads its ini file, starts the station and
// the reference-manager server, creates every reference collection of the
// domain as the server's own and serves them from its SQLite references
// database, where each commit is written at once; stops on request. Further
// collections the ini names are kept as net-stream files, their commits in
// the commit log until a checkpoint writes the files (refservfilekept.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "refserv/refservfilekept.h"

namespace vq {

class TFileKeptCollections;
class TNetKernel;
class TRefServDatabase;
class TRefServDBSync;
class TRefServRelay;
class TServerEventJournal;
struct TNotifyArgs;

// Settings of the [RefServer] section. Relative paths count from the ini
// file's folder.
struct TRefServAppSettings {
  std::string DataFolder = ".";
  std::string LogFile;
  // LogLevel 0: errors only; 1: every detail line as well. The log rotates
  // at LogSize bytes into MaxArchiveLogs archives.
  int LogLevel = 0;
  int LogSize = 10485760;
  int MaxArchiveLogs = 2;
  // The references database; default vq7.sqlite in the data folder.
  std::string Database;
  std::string MainDataDict, AltDataDict;
  // The work-module descriptions (refservmodules.h); default "modules" in
  // the data folder.
  std::string ModulesFolder;
  // [Collections]: further collections (name = item class name) kept as
  // net-stream files of the data folder, beside the domain's, with their
  // rights of [CollectionRights].
  std::vector<TKeptCollectionSetting> Collections;
  // [RefServer] MaxBlobSize: the largest blob a station may write, in MiB.
  int MaxBlobMiB = 64;
  // [RefServer] MaxBackupUploadSize: the largest backup file a station may
  // upload for a restore, in MiB.
  int MaxBackupUploadMiB = 4096;
  // The work folder of the WebDAV server that serves the DB-sync output
  // (scripts/dbsync-webdav): its address and password hashes, for the
  // HTTP relay on the station port (refservrelay.h). Default "webdav".
  std::string WebDAVFolder;
  // [RefServer] SQLServerLink: the reporting database's connection
  // parameters for the report server's configuration; never logged.
  std::string SQLServerLink;
};

// Counts of the start, for the log and the benchmark.
struct TRefServLoadInfo {
  int Collections = 0;
  int Items = 0;
  int CreatedTables = 0;
  int WorkModules = 0;
};

class TRefServApp {
 public:
  // Reads the ini file (EIniFileException and friends when unusable).
  explicit TRefServApp(const std::string& iniFile);
  ~TRefServApp();
  // Takes the data folder (one server per folder: a lock the system drops
  // when the process ends; raises naming the holder's process when another
  // server has it), then starts the station and the server and loads the
  // collections; raises on failure.
  void Start();
  // The port the station listens on.
  int Port() const;
  const TRefServAppSettings& Settings() const { return settings_; }
  const TRefServLoadInfo& LoadInfo() const { return info_; }
  // A checkpoint of the file-kept collections: writes each (a temporary file
  // renamed over the old one) and drops the commit log the files now hold;
  // with changedOnly only those that changed since their files were written.
  // Commits do not wait for it: theirs are durable in the log already, which
  // keeps them when the checkpoint fails (logged, not raised).
  void SaveFiles(bool changedOnly = false);
  // Saves the file-kept collections, stops the server and the station and
  // closes the database.
  void Stop();

 private:
  void HoldDataFolder();
  // What a commit keeps besides its database transaction: the history rows
  // and the file-kept collections' record, in one SQLite transaction with
  // the log's append; answers the point its answer waits for.
  uint64_t KeepCommit(bool undone);
  // A change of the scheduled reports re-registers their events.
  void ScheduledReportsChanged(const TNotifyArgs& args);

  std::string iniFile_;
  TRefServAppSettings settings_;
  TRefServLoadInfo info_;
  std::unique_ptr<TNetKernel> kernel_;
  std::unique_ptr<TRefServDatabase> database_;
  std::unique_ptr<TRefServDBSync> dbsync_;
  std::unique_ptr<TRefServRelay> relay_;
  std::unique_ptr<TServerEventJournal> journal_;
  std::unique_ptr<TFileKeptCollections> files_;
  bool started_ = false;
  int folderLock_ = -1;
  // History rows of this many commits go into the store together.
  static constexpr std::size_t kHistoryBatch = 256;
};

// The lock file of a data folder, held by the server that serves it; it
// holds that server's process id.
inline constexpr const char* kDataFolderLockName = "vq7refserv.lock";

}  // namespace vq
