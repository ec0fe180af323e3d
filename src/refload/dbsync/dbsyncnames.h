// Names of DB-sync files and folders: journals and backups are named by the
// data version they bring the database to, and journals are grouped in
// subfolders of a thousand versions. Local disk and remote listings use the
// same names; a listed name only ever becomes a version, and a local name is
// rebuilt from that version, so no name from outside becomes a path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// Paths are built with "/"; a base path taken from outside may use "\".
struct TJournalDirectoryTools {
  static std::string JournalFolderName() { return "Journal"; }
  static std::string JournalExtension(bool compressed) { return compressed ? ".dat" : ".xml"; }
  static std::string JournalSubPath(const std::string& alias, bool withDelimiter);
  static std::string JournalFolder(const std::string& base, const std::string& alias);
  // Creates JournalFolder with its missing parents; raises the system's error.
  static void ForceJournalFolder(const std::string& base, const std::string& alias);
  // "%.16d" of version div 1,000.
  static std::string JournalSubfolderName(std::int64_t version);
  // The first version of a 16-digit subfolder name; -1 for any other name.
  static std::int64_t JournalSubfolderVersion(std::string_view name);
  // base (ending with a delimiter) + subfolder + "/" + "%.19d" + extension.
  static std::string JournalFilePath(const std::string& base, std::int64_t version, bool compressed);
  // The version of a 23-character "<19 digits>.dat|.xml" name; -1 otherwise.
  static std::int64_t JournalVersionFromFileName(std::string_view fileName);
};

struct TBackupDirectoryTools {
  static std::string BackupsFolderName() { return "Backups"; }
  static std::string BackupSubPath(const std::string& path, bool withDelimiter);
  static std::string BackupFolder(const std::string& base, const std::string& alias);
  static void ForceBackupFolder(const std::string& base, const std::string& alias);
  static std::string BackupFileName(std::int64_t version);
  // The version of a 23-character "<19 digits>.dat|.tmp" name; -1 otherwise.
  static std::int64_t BackupVersionFromFileName(std::string_view fileName);
};

// "\" turned into "/" and a trailing "/" added (nothing for an empty path).
std::string DBSyncPathWithDelimiter(std::string_view path);
// The file name without its folder (either delimiter).
std::string_view DBSyncNameOnly(std::string_view path);

}  // namespace vq
