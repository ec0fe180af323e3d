// The reference server's backup and restore ("RefBackupRestore") and the
// upload of a backup file ("RefFileOperation"), both for users holding the
// backup privilege. "%DB%" is the owner-only "backup" folder of the data
// folder, which nothing publishes. A backup copies the references database
// through SQLite's online backup API between commits while the server goes
// on serving, and archives it with the files the items byte asks for as a
// gzip-compressed tar, written under a temporary name and then renamed. A
// restore takes the archive the same connection uploaded, checks it and its
// database first, replaces the live database between commits and reloads
// every collection, which tells every connected manager to reload it; a bad
// archive changes nothing. Asked before, the server answers what a restore
// of the uploaded archive would replace, replacing nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vq {

struct tErrorDescr;

// 5161 for a name that is not a backup file of "%DB%", 5162 for a restore
// without an upload on the connection, 5163 for an upload past its limit,
// 5164 for an archive or database that can not be restored.
extern tErrorDescr eBackupName;
extern tErrorDescr eNoUploadedBackup;
extern tErrorDescr eUploadTooLarge;
extern tErrorDescr eBadBackup;

// Bits of the items byte.
enum : std::uint8_t {
  kBackupEventsLog = 1,
  kBackupLogDB = 2,
  kBackupChecksDB = 4,
  kBackupReferencesDB = 8,
  kBackupIniSettings = 16,
  kBackupLanguageFiles = 32,
};

struct TRefServBackupSettings {
  std::string DataFolder;
  std::string Database;  // the references database, open under the references alias
  std::string LogFile;
  std::string IniFile;
  std::string MainDataDict, AltDataDict;
  std::uint64_t MaxUploadBytes = std::uint64_t(4) << 30;
  // The most a restored archive may unpack to.
  std::uint64_t MaxRestoreBytes = std::uint64_t(16) << 30;
  int CompressionLevel = 6;
  // Creates the tables a restored older database lacks; run between commits.
  std::function<void()> EnsureTables;
  // Told, between commits, that the references database was replaced (the
  // DB-sync output then publishes a backup its followers start again from).
  std::function<void()> DatabaseReplaced;
};

// The "%DB%" folder of a data folder.
std::string BackupFolderOf(const std::string& dataFolder);
// The file a "%DB%\<name>" path names, or "" unless name is "backup", alone
// or with an extension of up to 16 letters and digits ("backup.VQ7BAK").
std::string ResolveBackupPath(const std::string& dataFolder, const std::string& path);

// Writes the backup of the items byte as archive (a temporary file renamed
// over it at the end); answers the member names in their order, and in
// unarchived the bits of the items the server had nothing of. The
// references database is copied between commits; the rest runs without the
// baton.
std::vector<std::string> WriteServerBackup(const TRefServBackupSettings& settings, std::uint8_t items,
                                           const std::string& archive, std::uint8_t* unarchived = nullptr);

// Copies the references database to target between commits.
void CopyReferencesDatabase(const std::string& target);

// Makes the "%DB%" folder (0700), removes what a killed backup, upload or
// restore left there, and registers "RefBackupRestore" and "RefFileOperation".
void RegisterBackupFunctions(const TRefServBackupSettings& settings);
// Forgets the uploads of every connection.
void ClearBackupUploads();

}  // namespace vq
