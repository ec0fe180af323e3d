// The DB-sync configuration of one synchronised database, read once at login
// from the [DBSync] section of the manager's ini file and handed to the
// downloader, the WebDAV client, the storages, the applier and the backup
// manager through the partial interfaces each of them needs.
// Safe for concurrent use: only the resolved URL and the server interval
// change after creation, and each is exchanged whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vq {

class TCustomIniFile;

enum class TDBSyncStopAction : std::uint8_t { Nothing = 0, RestartApp = 1, ReloadReferences = 2 };

// Gives the URL that SetResolvedURL takes.
class IDBSyncExtConf {
 public:
  virtual ~IDBSyncExtConf() = default;
  virtual std::string GetURL() const = 0;
};

// Told when the resolved URL changed.
class IDBSyncConfigUpdateProcessor {
 public:
  virtual ~IDBSyncConfigUpdateProcessor() = default;
  virtual void ConfigUpdated() = 0;
};

class IDBSyncInputConf {
 public:
  virtual ~IDBSyncInputConf() = default;
  virtual std::string GetInputPath() const = 0;
  virtual bool GetRemoveProcessed() const = 0;
  virtual TDBSyncStopAction GetStopSyncAction() const = 0;
  virtual std::int32_t GetNoJournalMinutesStopSync() const = 0;
  // The largest size a compressed journal may unpack to, in bytes.
  virtual std::int64_t GetMaxJournalUnpackSize() const = 0;
};

class IDBSyncOutputConf {
 public:
  virtual ~IDBSyncOutputConf() = default;
  virtual std::string GetOutputPath() const = 0;
  virtual std::int32_t GetBackupCountLimit() const = 0;
  virtual std::int32_t GetBackupMaxTotalSizeMultiplier() const = 0;
  virtual std::int32_t GetMinSaveJournalHours() const = 0;
};

class IDBSyncBackupConf {
 public:
  virtual ~IDBSyncBackupConf() = default;
  virtual std::int32_t GetBackupOnVersionsDelta() const = 0;
  virtual std::int32_t GetBackupOnJournalSizeMultiplier() const = 0;
  virtual const IDBSyncOutputConf* GetOutputConf() const = 0;
  virtual std::string GetClientName() const = 0;
};

class IDBSyncServerConf {
 public:
  virtual ~IDBSyncServerConf() = default;
  // Holds a password: never log or show it.
  virtual std::string GetServerLoginInfo() const = 0;
  virtual bool GetNginxDebug() const = 0;
  virtual std::string GetNginxPrefix() const = 0;
  virtual std::string GetOutputPath() const = 0;
};

class IDBSyncDownloadConf {
 public:
  virtual ~IDBSyncDownloadConf() = default;
  virtual std::string GetResolvedURL() const = 0;
  virtual std::string GetReqSourceURL() const = 0;
  // "user:password": never log or show it.
  virtual std::string GetLoginInfo() const = 0;
  virtual void SetServerInterval(std::int32_t seconds) = 0;
  virtual std::int32_t GetReqInterval() const = 0;
  virtual std::int32_t GetReqStartLoadBackupMultiplier() const = 0;
  virtual bool GetReqToDownloadBackups() const = 0;
  virtual std::string GetInputPath() const = 0;
  virtual std::string GetServerName() const = 0;
  virtual std::string GetClientName() const = 0;
  // Takes the external configuration's URL, then tells every update
  // processor, in the order they were added.
  virtual void SetResolvedURL(const IDBSyncExtConf& ext) = 0;
  // Processors are held weakly: one that is gone is skipped.
  virtual void AddUpdateProcessor(std::weak_ptr<IDBSyncConfigUpdateProcessor> processor) = 0;
  virtual void ClearUpdateProcessors() = 0;
};

class IDBSyncConf {
 public:
  virtual ~IDBSyncConf() = default;
  // Null for a side that was not requested.
  virtual const IDBSyncInputConf* GetInputConf() const = 0;
  virtual const IDBSyncOutputConf* GetOutputConf() const = 0;
  // Null when the source URL is empty: downloading is off.
  virtual IDBSyncDownloadConf* GetDownloadConf() = 0;
  virtual const IDBSyncBackupConf* GetBackupConf() const = 0;
  virtual const IDBSyncServerConf* GetServerConf() const = 0;
  virtual bool GetJournalInDB() const = 0;
};
using IDBSyncConfPtr = std::shared_ptr<IDBSyncConf>;

// The sides a caller requests.
enum : std::uint8_t { dbsInput = 1, dbsOutput = 2 };

// "<AUTOUPLINK>": the source URL is derived from the connection to the server.
inline constexpr const char* kAutoUplink = "<AUTOUPLINK>";

// Reads the [DBSync] section. basePath is the server's database folder. Null
// when UseDBSync is off. Raises 727, 728, 734 or 735 from the folder-owner
// checks; missing or malformed keys take their defaults.
IDBSyncConfPtr ReadDBSyncConf(const std::string& basePath, const TCustomIniFile& ini, std::uint8_t sides,
                              const std::string& clientName, const std::string& serverName);

// The same object from explicit values (input and output sides present, the
// interval counting as configured), with the same folder-owner checks.
IDBSyncConfPtr NewDBSyncConf(const std::string& inputPath, bool removeProcessed, const std::string& outputPath,
                             std::int32_t backupCountLimit, std::int32_t backupMaxTotalSizeMultiplier,
                             const std::string& sourceURL, std::int32_t interval,
                             std::int32_t startLoadBackupMultiplier, bool downloadBackups,
                             std::int32_t backupOnVersionsDelta, std::int32_t backupOnJournalSizeMultiplier,
                             const std::string& sourceLoginInfo, bool nginxDebug);

// The login of the source built from the station's name and a configured
// value: no colon: client + ":" + value; leading colon: client + value; else
// the value as it stands.
std::string ComposeDBSyncLogin(const std::string& clientName, const std::string& loginInfo);

}  // namespace vq
