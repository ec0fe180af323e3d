#include "refload/dbsync/dbsyncnames.h"

#include <filesystem>
#include <system_error>

#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

bool HasExtension(std::string_view name, std::string_view ext) {
  if (name.size() < ext.size()) return false;
  std::string_view tail = name.substr(name.size() - ext.size());
  for (std::size_t i = 0; i < ext.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ext[i]) return false;
  }
  return true;
}

// Digits only (no sign, no blanks); -1 when not a number or above Int64.
std::int64_t DigitsToVersion(std::string_view digits) {
  std::int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    int d = c - '0';
    if (value > (INT64_MAX - d) / 10) return -1;
    value = value * 10 + d;
  }
  return value;
}

std::int64_t VersionFromName(std::string_view fileName, std::string_view ext1, std::string_view ext2) {
  std::string_view name = DBSyncNameOnly(fileName);
  if (name.size() != 23) return -1;
  if (!HasExtension(name, ext1) && !HasExtension(name, ext2)) return -1;
  return DigitsToVersion(name.substr(0, 19));
}

void ForceFolder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) RaiseLastOSError(ec.value());
}

}  // namespace

std::string DBSyncPathWithDelimiter(std::string_view path) {
  std::string result(path);
  for (char& c : result)
    if (c == '\\') c = '/';
  if (!result.empty() && result.back() != '/') result += '/';
  return result;
}

std::string_view DBSyncNameOnly(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string TJournalDirectoryTools::JournalSubPath(const std::string& alias, bool withDelimiter) {
  return alias + "/" + JournalFolderName() + (withDelimiter ? "/" : "");
}

std::string TJournalDirectoryTools::JournalFolder(const std::string& base, const std::string& alias) {
  return DBSyncPathWithDelimiter(base) + JournalSubPath(alias, true);
}

void TJournalDirectoryTools::ForceJournalFolder(const std::string& base, const std::string& alias) {
  ForceFolder(JournalFolder(base, alias));
}

std::string TJournalDirectoryTools::JournalSubfolderName(std::int64_t version) {
  return Format("%.16d", {version / 1000});
}

std::int64_t TJournalDirectoryTools::JournalSubfolderVersion(std::string_view name) {
  name = DBSyncNameOnly(name);
  if (name.size() != 16) return -1;
  std::int64_t group = DigitsToVersion(name);
  if (group < 0) return -1;
  if (group > INT64_MAX / 1000) throw EIntOverflow("Integer overflow");
  return group * 1000;
}

std::string TJournalDirectoryTools::JournalFilePath(const std::string& base, std::int64_t version, bool compressed) {
  return Format("%s%s/%.19d%s",
                {DBSyncPathWithDelimiter(base), JournalSubfolderName(version), version, JournalExtension(compressed)});
}

std::int64_t TJournalDirectoryTools::JournalVersionFromFileName(std::string_view fileName) {
  return VersionFromName(fileName, ".dat", ".xml");
}

std::string TBackupDirectoryTools::BackupSubPath(const std::string& path, bool withDelimiter) {
  return DBSyncPathWithDelimiter(path) + BackupsFolderName() + (withDelimiter ? "/" : "");
}

std::string TBackupDirectoryTools::BackupFolder(const std::string& base, const std::string& alias) {
  return DBSyncPathWithDelimiter(base) + BackupSubPath(alias, true);
}

void TBackupDirectoryTools::ForceBackupFolder(const std::string& base, const std::string& alias) {
  ForceFolder(BackupFolder(base, alias));
}

std::string TBackupDirectoryTools::BackupFileName(std::int64_t version) { return Format("%.19d%s", {version, ".dat"}); }

std::int64_t TBackupDirectoryTools::BackupVersionFromFileName(std::string_view fileName) {
  return VersionFromName(fileName, ".dat", ".tmp");
}

}  // namespace vq
