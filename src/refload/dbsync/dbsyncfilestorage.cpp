#include "refload/dbsync/dbsyncfilestorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "refload/dbsync/dbsyncnames.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq {

namespace {

[[noreturn]] void RaiseRenameError(const char* operation, const std::string& from, const std::string& to, int error) {
  throw EDBSyncFilesError(Format("%s: Can not rename file \"%s\" to \"%s\", error %d", {operation, from, to, error}));
}

// Renames without replacing an existing target, as the stations' file
// system did: a move onto a file that is already there fails.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

TDateTime LocalDateTime(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

}  // namespace

bool DBSyncStreamsEqual(TStream& a, TStream& b) {
  char bufA[4096], bufB[4096];
  for (;;) {
    std::int64_t na = a.Read(bufA, sizeof bufA);
    std::int64_t nb = b.Read(bufB, sizeof bufB);
    if (na != nb) return false;
    if (na == 0) return true;
    if (std::memcmp(bufA, bufB, static_cast<std::size_t>(na)) != 0) return false;
  }
}

tCommonFiles::tCommonFiles(const std::string& folder, bool useTempFiles)
    : Folder(DBSyncPathWithDelimiter(folder)), UseTempFiles(useTempFiles) {}

void tCommonFiles::ForceFolder(std::int64_t) {
  if (FolderCreated.load()) return;
  std::error_code ec;
  std::filesystem::create_directories(Folder, ec);
  if (ec) RaiseLastOSError(ec.value());
  FolderCreated.store(true);
}

bool tCommonFiles::FileExists(std::int64_t version) {
  struct stat st {};
  return ::stat(GenerateExternalFileName(version).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::unique_ptr<TStream> tCommonFiles::OpenFile(std::int64_t version) {
  return std::make_unique<TFileStream>(GenerateExternalFileName(version), fmOpenRead | fmShareDenyWrite);
}

void tCommonFiles::PutFile(TStream& stream, std::int64_t version) {
  std::lock_guard put(putLock_);
  std::shared_lock folders(foldersLock_);
  const std::string target = GenerateExternalFileName(version);
  const std::string work = UseTempFiles ? std::filesystem::path(target).replace_extension(".tmp").string() : target;
  ScopeFail removeWork([&] {
    if (UseTempFiles) ::unlink(work.c_str());
  });
  ForceFolder(version);
  {
    TFileStream file(work, fmCreate);
    // No sync: a file cut short by a crash fails its archive's checks and
    // is handled as a bad journal, then fetched again.
    file.CopyFrom(stream, 0);
  }
  if (UseTempFiles && ::rename(work.c_str(), target.c_str()) != 0)
    RaiseRenameError("tFiles.PutFile", work, target, errno);
}

void tCommonFiles::DeleteFile(std::int64_t version) {
  const std::string path = GenerateExternalFileName(version);
  if (::unlink(path.c_str()) != 0)
    throw EDBSyncFilesError(Format("tCommonFiles.DeleteFile: Can not delete file \"%s\", error %d", {path, errno}));
}

void tCommonFiles::DeleteUpTo(std::int64_t version) {
  std::vector<tDirInfo> dirs;
  std::vector<tFileInfo> files;
  Enumerate(&dirs, false, 0, version, files);
  for (const tFileInfo& f : files) {
    // A file another thread moved or deleted meanwhile is gone as asked.
    const std::string path = GenerateExternalFileName(f.Version);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
      throw EDBSyncFilesError(Format("tCommonFiles.DeleteFile: Can not delete file \"%s\", error %d", {path, errno}));
  }
  std::unique_lock folders(foldersLock_);
  bool removed = false;
  for (const tDirInfo& d : dirs) {
    if (d.Version + 999 > version) continue;
    std::error_code ec;
    std::filesystem::remove_all(d.Path, ec);
    if (ec) RaiseLastOSError(ec.value());
    removed = true;
  }
  if (removed) FoldersRemoved();
}

TDBSyncFileInfoArray tCommonFiles::CreateFileList(std::int64_t fromVersion, std::int64_t toVersion) {
  std::vector<tFileInfo> files;
  Enumerate(nullptr, false, fromVersion, toVersion, files);
  std::sort(files.begin(), files.end(), [](const tFileInfo& a, const tFileInfo& b) { return a.Version < b.Version; });
  TDBSyncFileInfoArray result;
  result.reserve(files.size());
  for (const tFileInfo& f : files)
    result.push_back({f.Version, f.Size, false, LocalDateTime(f.ModifiedSeconds), GenerateFileName(f.Version)});
  return result;
}

TDBSyncFileInfoArray tCommonFiles::GetDirInfos() {
  std::vector<tDirInfo> dirs;
  std::vector<tFileInfo> files;
  Enumerate(&dirs, true, 0, INT64_MAX, files);
  std::sort(dirs.begin(), dirs.end(), [](const tDirInfo& a, const tDirInfo& b) { return a.Version < b.Version; });
  TDBSyncFileInfoArray result;
  for (const tDirInfo& d : dirs)
    result.push_back({d.Version, 0, true, TDateTime{}, TJournalDirectoryTools::JournalSubfolderName(d.Version)});
  return result;
}

std::int64_t tCommonFiles::GetSizeOfFile(std::int64_t version) {
  const std::string path = GenerateExternalFileName(version);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) RaiseLastOSError();
  return st.st_size;
}

void tCommonFiles::CopyFrom(IDBSyncSimpleStorage& source, std::int64_t version) {
  auto* sourcePath = dynamic_cast<IDBSyncFilePath*>(&source);
  if (sourcePath == nullptr || UseTempFiles) {
    std::unique_ptr<TStream> in = source.OpenFile(version);
    PutFile(*in, version);
    return;
  }
  std::shared_lock folders(foldersLock_);
  ForceFolder(version);
  const std::string from = sourcePath->GetFilePath(version);
  const std::string to = GenerateExternalFileName(version);
  std::error_code ec;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) RaiseRenameError("tCommonFiles.CopyFrom", from, to, ec.value());
}

void tCommonFiles::MoveFrom(IDBSyncSimpleStorage& source, std::int64_t version) {
  if (auto* sourcePath = dynamic_cast<IDBSyncFilePath*>(&source)) {
    std::shared_lock folders(foldersLock_);
    ForceFolder(version);
    const std::string from = sourcePath->GetFilePath(version);
    const std::string to = GenerateExternalFileName(version);
    if (int error = RenameNoReplace(from, to); error != 0) RaiseRenameError("tFiles.MoveFrom", from, to, error);
    return;
  }
  CopyFrom(source, version);
  ScopeFail undo([&] { ::unlink(GenerateExternalFileName(version).c_str()); });
  source.DeleteFile(version);
}

bool tCommonFiles::IsEqual(IDBSyncSimpleStorage& other, std::int64_t version) {
  std::unique_ptr<TStream> mine = OpenFile(version);
  std::unique_ptr<TStream> theirs;
  if (auto* otherPath = dynamic_cast<IDBSyncFilePath*>(&other))
    theirs = std::make_unique<TFileStream>(otherPath->GetFilePath(version), fmOpenRead | fmShareDenyWrite);
  else
    theirs = other.OpenFile(version);
  return DBSyncStreamsEqual(*mine, *theirs);
}

tFiles::tFiles(const std::string& folder, const std::string& extension, bool useTempFiles, bool useSubfolders)
    : tCommonFiles(folder, useTempFiles), UseSubfolders(useSubfolders), Extension(extension) {
  if (UseTempFiles) ForceFolder(-1);
}

void tFiles::Reset() {
  tCommonFiles::Reset();
  LastSubfolder.store(-1);
}

void tFiles::FoldersRemoved() {
  tCommonFiles::FoldersRemoved();
  LastSubfolder.store(-1);
}

std::string tFiles::GenerateExternalFileName(std::int64_t version) {
  if (UseSubfolders)
    return Format("%s%s/%.19d%s", {Folder, TJournalDirectoryTools::JournalSubfolderName(version), version, Extension});
  return Format("%s%.19d%s", {Folder, version, Extension});
}

std::string tFiles::GenerateFileName(std::int64_t version) { return Format("%.19d%s", {version, Extension}); }

void tFiles::ForceFolder(std::int64_t version) {
  if (!UseSubfolders || version < 0) return tCommonFiles::ForceFolder(version);
  const std::int64_t group = version / 1000;
  if (group == LastSubfolder.load()) return;
  std::error_code ec;
  std::filesystem::create_directories(Folder + TJournalDirectoryTools::JournalSubfolderName(version), ec);
  if (ec) RaiseLastOSError(ec.value());
  LastSubfolder.store(group);
  FolderCreated.store(true);
}

void tFiles::Enumerate(std::vector<tDirInfo>* dirList, bool onlyDirs, std::int64_t fromVersion, std::int64_t toVersion,
                       std::vector<tFileInfo>& files) {
  auto addFile = [&](const std::filesystem::directory_entry& entry) {
    std::int64_t v = TJournalDirectoryTools::JournalVersionFromFileName(entry.path().filename().string());
    if (v < 0 || v < fromVersion || v > toVersion) return;
    std::error_code ec;
    auto size = entry.file_size(ec);
    if (ec) return;  // gone meanwhile
    struct stat st {};
    std::int64_t modified = ::stat(entry.path().c_str(), &st) == 0 ? st.st_mtime : 0;
    files.push_back({v, static_cast<std::int64_t>(size), modified});
  };
  std::error_code ec;
  std::filesystem::directory_iterator it(Folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_directory(typeEc)) {
      if (!UseSubfolders) continue;
      std::int64_t v = TJournalDirectoryTools::JournalSubfolderVersion(it->path().filename().string());
      if (v < 0 || !(v + 1000 > fromVersion && v <= toVersion)) continue;
      if (dirList) dirList->push_back({it->path().string(), v});
      if (onlyDirs) continue;
      std::error_code subEc;
      std::filesystem::directory_iterator sub(it->path(), subEc);
      for (; !subEc && sub != end; sub.increment(subEc))
        if (sub->is_regular_file(typeEc)) addFile(*sub);
    } else if (!UseSubfolders && !onlyDirs && it->is_regular_file(typeEc)) {
      addFile(*it);
    }
  }
}

std::int64_t tFiles::LastTransactionVersionInFileNames() {
  std::error_code ec;
  std::filesystem::directory_iterator end;
  auto greatestIn = [&](const std::filesystem::path& folder) {
    std::int64_t best = -1;
    std::error_code e;
    for (std::filesystem::directory_iterator it(folder, e); !e && it != end; it.increment(e))
      best = std::max(best, TJournalDirectoryTools::JournalVersionFromFileName(it->path().filename().string()));
    return best;
  };
  if (!UseSubfolders) return greatestIn(Folder);
  std::vector<std::pair<std::int64_t, std::filesystem::path>> groups;
  for (std::filesystem::directory_iterator it(Folder, ec); !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_directory(typeEc)) continue;
    std::int64_t v = TJournalDirectoryTools::JournalSubfolderVersion(it->path().filename().string());
    if (v >= 0) groups.emplace_back(v, it->path());
  }
  std::sort(groups.begin(), groups.end(), [](auto& a, auto& b) { return a.first > b.first; });
  for (auto& [v, path] : groups)
    if (std::int64_t best = greatestIn(path); best >= 0) return best;
  return -1;
}

tFixedFiles::tFixedFiles(const std::string& folder, std::vector<std::string> fileNames, bool useTempFiles)
    : tCommonFiles(folder, useTempFiles), FileNames(std::move(fileNames)) {
  if (UseTempFiles) ForceFolder(-1);
}

std::string tFixedFiles::GenerateExternalFileName(std::int64_t version) {
  if (version < 0 || version >= static_cast<std::int64_t>(FileNames.size()))
    AssertFailed(Format("tFixedFiles.GenerateExternalFileName: bad file identifier %d", {version}), __FILE__, __LINE__);
  return Folder + FileNames[static_cast<std::size_t>(version)];
}

std::string tFixedFiles::GenerateFileName(std::int64_t version) {
  if (version < 0 || version >= static_cast<std::int64_t>(FileNames.size()))
    AssertFailed(Format("tFixedFiles.GenerateFileName: bad file identifier %d", {version}), __FILE__, __LINE__);
  return std::string(DBSyncNameOnly(FileNames[static_cast<std::size_t>(version)]));
}

void tFixedFiles::Enumerate(std::vector<tDirInfo>*, bool onlyDirs, std::int64_t, std::int64_t,
                            std::vector<tFileInfo>& files) {
  if (onlyDirs) return;
  for (std::size_t i = 0; i < FileNames.size(); ++i) {
    struct stat st {};
    if (::stat((Folder + FileNames[i]).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      files.push_back({static_cast<std::int64_t>(i), st.st_size, st.st_mtime});
  }
}

std::int64_t tFixedFiles::LastTransactionVersionInFileNames() {
  throw EDBSyncFilesError("tFixedFiles.LastTransactionVersionInFileNames not implemented");
}

}  // namespace vq
