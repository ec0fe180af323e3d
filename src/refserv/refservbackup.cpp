#include "refserv/refservbackup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/system/tasks.h"
#include "core/values/varrecut.h"
#include "kernel/taskkernel.h"
#include "localdb/base/dataset.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/dbsync/refdbconfig.h"
#include "refload/refloader.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/serverfuncs.h"
#include "refs/server/servertransactions.h"
#include "refserv/backuparchive.h"
#include "refserv/refservexportaliases.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eBackupName{
    .Code = 5161, .Raise = 1, .NoLastError = 1, .Format = "%s: \"%s\" is not a backup file of this server"};
tErrorDescr eNoUploadedBackup{
    .Code = 5162, .Raise = 1, .NoLastError = 1, .Format = "%s: no backup file was uploaded on this connection"};
tErrorDescr eUploadTooLarge{
    .Code = 5163, .Raise = 1, .NoLastError = 1, .Format = "%s: the upload passes its limit of %d MiB"};
tErrorDescr eBadBackup{
    .Code = 5164, .Raise = 1, .NoLastError = 1, .Format = "%s: the backup file can not be restored: %s"};

namespace {

namespace fs = std::filesystem;

const TvqdbSQLiteCMN& BackupDriver() { return TvqdbSQLiteCMN::Class(); }

// Archive folders of the items.
constexpr const char* kRefsMember = "refs/";
constexpr const char* kLogMember = "log/";
constexpr const char* kSettingsMember = "settings/";
constexpr const char* kLanguageMember = "languages/";
constexpr const char* kUsersFile = "users.ini";
// Names a killed operation may leave in "%DB%"; removed at the start.
constexpr const char* kTempSuffix = ".tmp";
// The most of a backup file one call reads back.
constexpr std::size_t kBackupDownloadPart = std::size_t(1) << 20;

std::atomic<std::uint64_t> gSerial{0};

std::string TempName(const std::string& folder, const std::string& stem) {
  return (fs::path(folder) / (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++gSerial) + kTempSuffix))
      .string();
}

void SyncFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

// Commits wait while the scope lives (they run one at a time under this lock).
class TCommitPause {
 public:
  TCommitPause() { EnterTaskCriticalSection(ServerTransactions()->Lock, -1, false, true); }
  ~TCommitPause() { LeaveTaskCriticalSection(ServerTransactions()->Lock); }
  TCommitPause(const TCommitPause&) = delete;
  TCommitPause& operator=(const TCommitPause&) = delete;
};

bool IsFile(const std::string& file) {
  std::error_code ec;
  return !file.empty() && fs::is_regular_file(file, ec);
}

std::string FileName(const std::string& file) { return fs::path(file).filename().string(); }

// The settings files of the items' bit 16, by member name.
std::vector<std::pair<std::string, std::string>> SettingsFiles(const TRefServBackupSettings& s) {
  std::vector<std::pair<std::string, std::string>> out;
  if (IsArchiveMemberName(kSettingsMember + FileName(s.IniFile)))
    out.emplace_back(kSettingsMember + FileName(s.IniFile), s.IniFile);
  out.emplace_back(std::string(kSettingsMember) + kUsersFile, (fs::path(s.DataFolder) / kUsersFile).string());
  return out;
}

std::vector<std::pair<std::string, std::string>> LanguageFiles(const TRefServBackupSettings& s) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& file : {s.MainDataDict, s.AltDataDict})
    if (!file.empty() && IsArchiveMemberName(kLanguageMember + FileName(file)))
      out.emplace_back(kLanguageMember + FileName(file), file);
  return out;
}

std::string JoinLines(const std::string& first, const std::vector<std::string>& rest) {
  std::string text = first;
  for (const std::string& line : rest) text += "\r\n" + line;
  return text;
}

// --- uploads, one per connection

struct TUpload {
  std::string Part;  // the file being written
  std::string Done;  // the completed upload, until a restore takes it
  std::uint64_t Bytes = 0;
  bool Open = false;
  // The privilege the open upload was allowed under; an export's column
  // descriptions go by name into Descriptions instead of Done.
  std::int32_t Privilege = kPrivBackupRestore;
  std::string DescriptionName;
  std::map<std::string, std::string> Descriptions;
};

std::mutex gUploadsLock;
std::map<std::uint64_t, TUpload> gUploads;

void RemoveQuietly(const std::string& file) {
  std::error_code ec;
  if (!file.empty()) fs::remove(file, ec);
}

void DropUpload(TUpload& upload) {
  RemoveQuietly(upload.Part);
  RemoveQuietly(upload.Done);
  for (const auto& [name, file] : upload.Descriptions) RemoveQuietly(file);
  upload = TUpload{};
}

// Uploads of connections that have ended are removed with their files.
void DropEndedUploads() {
  for (auto it = gUploads.begin(); it != gUploads.end();) {
    if (RPCConnectionOpen(it->first)) {
      ++it;
      continue;
    }
    DropUpload(it->second);
    it = gUploads.erase(it);
  }
}

void AppendToFile(const std::string& file, const std::string& data) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open " + file + ": " + std::strerror(errno));
  ScopeExit close([fd] { ::close(fd); });
  for (std::size_t done = 0; done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError("Cannot write " + file + ": " + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

// (4, "%DB%\backup.<extension>", offset, length): at most length bytes (and
// at most kBackupDownloadPart) of that backup file from offset, "" at its
// end; with the backup privilege.
void ReadBackupPart(const TRefServBackupSettings& settings, const TArrayOfConst& args, TArrayOfConst& results) {
  CheckSessionPrivilege(kPrivBackupRestore);
  const std::string name = GetConstArgStr(args, 1, "");
  const std::string source = ResolveBackupPath(settings.DataFolder, name);
  if (source.empty() || !IsFile(source)) ProcessErrorDescr(eBackupName, {TVarRec(kRefFileOperation), TVarRec(name)});
  const std::int64_t offset = GetConstArgInt64(args, 2, -1);
  const std::int32_t length = GetConstArgInt(args, 3, 0);
  if (offset < 0 || length <= 0) ProcessErrorDescr(eBadRequest, {TVarRec(kRefFileOperation)});
  std::string part(std::min(kBackupDownloadPart, static_cast<std::size_t>(length)), '\0');
  std::size_t got = 0;
  {
    TBatonRelease release;
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFOpenError("Cannot open " + source + ": " + std::strerror(errno));
    ScopeExit close([fd] { ::close(fd); });
    while (got < part.size()) {
      const ssize_t n = ::pread(fd, part.data() + got, part.size() - got, static_cast<off_t>(offset) + got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EReadError("Cannot read " + source + ": " + std::strerror(errno));
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  part.resize(got);
  results.emplace_back(std::move(part));
}

// (1, destination) opens, (2, bytes) appends, (3) closes an upload of the
// calling connection; only "%DB%\backup.<extension>" may be written. (4, ...)
// reads a backup file back (ReadBackupPart).
void FileOperation(const TRefServBackupSettings& settings, const TArrayOfConst& args, TArrayOfConst& results) {
  const std::uint64_t connection = CurrentRPCConnection();
  const std::int32_t operation = GetConstArgInt(args, 0, 0);
  if (operation == 4) {
    ReadBackupPart(settings, args, results);
    return;
  }
  const std::string destination = operation == 1 ? GetConstArgStr(args, 1, "") : std::string();
  const std::string description = ExportDescriptionUploadName(destination);
  {
    // The export's descriptions need the export privilege, the rest the backup
    // one; the later parts of an upload the privilege it was opened under.
    std::int32_t privilege = description.empty() ? kPrivBackupRestore : kPrivExports;
    if (operation != 1) {
      std::lock_guard<std::mutex> g(gUploadsLock);
      auto it = gUploads.find(connection);
      if (it != gUploads.end() && it->second.Open) privilege = it->second.Privilege;
    }
    CheckSessionPrivilege(privilege);
  }
  std::lock_guard<std::mutex> g(gUploadsLock);
  DropEndedUploads();
  TUpload& upload = gUploads[connection];
  switch (operation) {
    case 1: {
      const std::string target = description.empty() ? ResolveBackupPath(settings.DataFolder, destination) : "";
      if (target.empty() && description.empty())
        ProcessErrorDescr(eBackupName, {TVarRec(kRefFileOperation), TVarRec(destination)});
      const std::string folder = BackupFolderOf(settings.DataFolder);
      RemoveQuietly(upload.Part);
      upload.Part.clear();
      upload.Bytes = 0;
      upload.DescriptionName = description;
      upload.Privilege = description.empty() ? kPrivBackupRestore : kPrivExports;
      if (description.empty()) {
        RemoveQuietly(upload.Done);
        upload.Done = (fs::path(folder) / ("upload-" + std::to_string(connection) + "-" + FileName(target))).string();
      }
      upload.Part = TempName(folder, "upload-" + std::to_string(connection));
      const int fd = ::open(upload.Part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0) throw EFOpenError("Cannot create " + upload.Part + ": " + std::strerror(errno));
      ::close(fd);
      upload.Open = true;
      return;
    }
    case 2: {
      if (!upload.Open) ProcessErrorDescr(eNoUploadedBackup, {TVarRec(kRefFileOperation)});
      const std::string data = GetConstArgStr(args, 1, "");
      const std::uint64_t limit = upload.DescriptionName.empty() ? settings.MaxUploadBytes : kMaxDescriptionUploadBytes;
      if (data.size() > limit - std::min(upload.Bytes, limit)) {
        if (upload.DescriptionName.empty()) {
          DropUpload(upload);
        } else {
          RemoveQuietly(upload.Part);
          upload.Part.clear();
          upload.Open = false;
        }
        ProcessErrorDescr(eUploadTooLarge,
                          {TVarRec(kRefFileOperation), TVarRec(static_cast<std::int32_t>(limit >> 20))});
      }
      AppendToFile(upload.Part, data);
      upload.Bytes += data.size();
      return;
    }
    case 3:
      // Also sent after a failed open: nothing is open then.
      if (!upload.Open) return;
      if (!upload.DescriptionName.empty()) {
        const std::string done = (fs::path(BackupFolderOf(settings.DataFolder)) /
                                  ("upload-" + std::to_string(connection) + "-" + upload.DescriptionName))
                                     .string();
        fs::rename(upload.Part, done);
        upload.Descriptions[upload.DescriptionName] = done;
      } else {
        fs::rename(upload.Part, upload.Done);
      }
      upload.Part.clear();
      upload.DescriptionName.clear();
      upload.Open = false;
      return;
    default:
      ProcessErrorDescr(eBadRequest, {TVarRec(kRefFileOperation)});
  }
}

// The completed upload of the calling connection ("" for none); taken from
// the table unless only looked at (a taker removes the file).
std::string CompletedUpload(bool take) {
  std::lock_guard<std::mutex> g(gUploadsLock);
  auto it = gUploads.find(CurrentRPCConnection());
  if (it == gUploads.end() || it->second.Open || it->second.Done.empty() || !IsFile(it->second.Done)) return {};
  std::string file = it->second.Done;
  if (take) it->second.Done.clear();
  return file;
}

}  // namespace

std::string TakeExportDescriptionUpload(const std::string& name) {
  std::lock_guard<std::mutex> g(gUploadsLock);
  auto it = gUploads.find(CurrentRPCConnection());
  if (it == gUploads.end()) return {};
  auto file = it->second.Descriptions.find(name);
  if (file == it->second.Descriptions.end()) return {};
  std::string taken = file->second;
  it->second.Descriptions.erase(file);
  return IsFile(taken) ? taken : std::string();
}

namespace {

// --- restore

// A staged database passes when SQLite finds it sound and it holds the
// references' bookkeeping.
std::string CheckStagedDatabase(const std::string& file) {
  if (!BackupDriver().isVQDBFormat(file)) return "its database is not an SQLite database";
  const std::string alias = "restorecheck" + std::to_string(++gSerial);
  try {
    BackupDriver().OpenDBAlias(file, "", alias);
  } catch (const Exception& e) {
    return "its database can not be opened: " + e.Message();
  }
  ScopeExit close([&] { BackupDriver().CloseDBAlias(alias); });
  try {
    auto rows = BackupDriver().executeQuery(alias, "PRAGMA integrity_check", {});
    std::string verdict;
    for (rows->First(); !rows->Eof(); rows->Next())
      verdict += (verdict.empty() ? "" : "; ") + rows->Fields(0).AsString();
    if (verdict != "ok") return "its database is damaged: " + verdict;
    auto version = BackupDriver().executeQuery(
        alias, "SELECT COUNT(*) FROM [sqlite_master] WHERE [name] = 'VERSION' COLLATE NOCASE", {});
    version->First();
    if (version->Eof() || version->Fields(0).AsInteger() == 0) return "its database holds no references";
  } catch (const Exception& e) {
    return "its database can not be read: " + e.Message();
  }
  return {};
}

// Every collection the references database keeps reads it again under a
// version none of its clients holds, and tells them to reload.
void ReloadDatabaseCollections() {
  std::vector<TReferentCollection*> order;
  for (const std::string& name : BuildLoadOrder())
    if (TReferentCollection* c = FindCollectionByName(name, false, false)) order.push_back(c);
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i)
    if (std::find(order.begin(), order.end(), all->GetCollection(i)) == order.end())
      order.push_back(all->GetCollection(i));
  for (TReferentCollection* c : order) {
    if (!c->IsLoaded() || !GetItemSaveLoadIntf(c)) continue;
    const std::uint32_t before = c->GetVersionValue();
    c->LoadFromServer(true, "RefBackupRestore");
    c->SetVersion(std::max(before, c->GetVersionValue()) + 1);
    c->AnnounceCollectionChange(true);
  }
}

// Copies source over target through a temporary file renamed over it.
void ReplaceFile(const std::string& source, const std::string& target) {
  const std::string temp = target + kTempSuffix;
  fs::copy_file(source, temp, fs::copy_options::overwrite_existing);
  {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
  }
  fs::rename(temp, target);
  SyncFolder(fs::path(target).parent_path().string());
}

// What a restore of an archive's members replaces: the references database
// and the settings and language files this server keeps, by their own names.
struct TRestorePlan {
  const TArchiveMember* Database = nullptr;
  std::vector<std::pair<const TArchiveMember*, std::string>> Files;
};

TRestorePlan PlanRestore(const TRefServBackupSettings& settings, const std::vector<TArchiveMember>& members) {
  TRestorePlan plan;
  const auto settingsFiles = SettingsFiles(settings);
  const auto languageFiles = LanguageFiles(settings);
  for (const TArchiveMember& m : members) {
    if (m.Name.rfind(kRefsMember, 0) == 0) {
      if (plan.Database != nullptr)
        ProcessErrorDescr(eBadBackup, {TVarRec(kRefBackupRestore), TVarRec(std::string("two references databases"))});
      plan.Database = &m;
      continue;
    }
    for (const auto* known : {&settingsFiles, &languageFiles})
      for (const auto& [name, target] : *known)
        if (m.Name == name) plan.Files.emplace_back(&m, target);
  }
  return plan;
}

// The answer of a restore: where the restored files are, then what was put back.
std::string RestoreAnswer(const TRefServBackupSettings& settings, const TRestorePlan& plan) {
  std::vector<std::string> restored;
  if (plan.Database != nullptr) restored.push_back(kRefsMember + FileName(settings.Database));
  for (const auto& entry : plan.Files) restored.push_back(entry.first->Name);
  return JoinLines(fs::absolute(settings.DataFolder).lexically_normal().string(), restored);
}

// The members of an archive, read with the baton released; a fault is the
// restore's error 5164.
std::vector<TArchiveMember> ReadUploadedArchive(const TRefServBackupSettings& settings, const std::string& uploaded,
                                                const std::string* stage) {
  std::vector<TArchiveMember> members;
  std::string unreadable;
  {
    TBatonRelease release;
    try {
      members = stage != nullptr ? ExtractBackupArchive(uploaded, *stage, settings.MaxRestoreBytes)
                                 : ListBackupArchive(uploaded, settings.MaxRestoreBytes);
    } catch (const Exception& e) {
      unreadable = e.Message();
    }
  }
  if (!unreadable.empty()) ProcessErrorDescr(eBadBackup, {TVarRec(kRefBackupRestore), TVarRec(unreadable)});
  return members;
}

// What a restore of the uploaded archive would answer, with nothing replaced
// and the upload left for the restore.
std::string PreviewRestore(const TRefServBackupSettings& settings) {
  const std::string uploaded = CompletedUpload(false);
  if (uploaded.empty()) ProcessErrorDescr(eNoUploadedBackup, {TVarRec(kRefBackupRestore)});
  const std::vector<TArchiveMember> members = ReadUploadedArchive(settings, uploaded, nullptr);
  return RestoreAnswer(settings, PlanRestore(settings, members));
}

std::string Restore(const TRefServBackupSettings& settings) {
  const std::string uploaded = CompletedUpload(true);
  if (uploaded.empty()) ProcessErrorDescr(eNoUploadedBackup, {TVarRec(kRefBackupRestore)});
  ScopeExit removeUpload([&] { RemoveQuietly(uploaded); });
  const std::string stage = TempName(BackupFolderOf(settings.DataFolder), "restore");
  fs::create_directory(stage);
  ScopeExit removeStage([&] {
    std::error_code ec;
    fs::remove_all(stage, ec);
  });
  const std::vector<TArchiveMember> members = ReadUploadedArchive(settings, uploaded, &stage);
  const TRestorePlan plan = PlanRestore(settings, members);
  if (plan.Database != nullptr) {
    std::string fault;
    {
      TBatonRelease release;
      fault = CheckStagedDatabase(plan.Database->File);
    }
    if (!fault.empty()) ProcessErrorDescr(eBadBackup, {TVarRec(kRefBackupRestore), TVarRec(fault)});
    TCommitPause pause;
    // The data version goes on from where it was, so that no journal number
    // published before is used again for other data.
    IDBVersionManagerPtr versions = BackupDriver().getVersionManager(TRefsBaseIntf::GetAlias());
    const std::int64_t before = versions->ReadDataVersion(kRefsBaseName);
    BackupDriver().restoreDataBase(TRefsBaseIntf::GetAlias(), plan.Database->File);
    if (versions->ReadDataVersion(kRefsBaseName) <= before) versions->WriteDataVersion(kRefsBaseName, before + 1);
    if (settings.EnsureTables) settings.EnsureTables();
    ReloadDatabaseCollections();
    // After the collections stepped their versions: the backup the stations
    // that follow the DB-sync output start again from holds them.
    if (settings.DatabaseReplaced) settings.DatabaseReplaced();
  }
  for (const auto& [member, target] : plan.Files) ReplaceFile(member->File, target);
  return RestoreAnswer(settings, plan);
}

}  // namespace

std::string BackupFolderOf(const std::string& dataFolder) { return (fs::path(dataFolder) / "backup").string(); }

std::string ResolveBackupPath(const std::string& dataFolder, const std::string& path) {
  static constexpr std::string_view kPrefix = "%DB%";
  if (path.size() <= kPrefix.size() + 1 || !SameText(path.substr(0, kPrefix.size()), std::string(kPrefix))) return {};
  const char separator = path[kPrefix.size()];
  if (separator != '\\' && separator != '/') return {};
  const std::string name = path.substr(kPrefix.size() + 1);
  if (!SameText(name.substr(0, 6), "backup")) return {};
  // A chosen file without an extension goes up as "backup" alone.
  if (name.size() == 6) return (fs::path(BackupFolderOf(dataFolder)) / name).string();
  if (name[6] != '.') return {};
  const std::string extension = name.substr(7);
  if (extension.empty() || extension.size() > 16) return {};
  for (char c : extension)
    if (!std::isalnum(static_cast<unsigned char>(c))) return {};
  return (fs::path(BackupFolderOf(dataFolder)) / name).string();
}

void CopyReferencesDatabase(const std::string& target) {
  {
    TCommitPause pause;
    BackupDriver().backupDataBase(TRefsBaseIntf::GetAlias(), target);
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) RemoveQuietly(target + suffix);
}

std::vector<std::string> WriteServerBackup(const TRefServBackupSettings& settings, std::uint8_t items,
                                           const std::string& archive, std::uint8_t* unarchived) {
  const std::string folder = fs::path(archive).parent_path().string();
  std::vector<std::pair<std::string, std::string>> sources;
  std::string copy;
  ScopeExit removeCopy([&] { RemoveQuietly(copy); });
  if (items & kBackupReferencesDB) {
    copy = TempName(folder, "refs");
    CopyReferencesDatabase(copy);
    sources.emplace_back(kRefsMember + FileName(settings.Database), copy);
  }
  // The server has no log or checks database: those bits archive nothing.
  if ((items & kBackupEventsLog) && IsFile(settings.LogFile))
    sources.emplace_back(kLogMember + FileName(settings.LogFile), settings.LogFile);
  if (items & kBackupIniSettings)
    for (const auto& entry : SettingsFiles(settings))
      if (IsFile(entry.second)) sources.push_back(entry);
  if (items & kBackupLanguageFiles)
    for (const auto& entry : LanguageFiles(settings))
      if (IsFile(entry.second)) sources.push_back(entry);
  if (unarchived != nullptr) {
    // Each asked item that gave no member, by the folders of the members.
    const auto gave = [&](const char* member) {
      return std::any_of(sources.begin(), sources.end(),
                         [&](const auto& source) { return source.first.rfind(member, 0) == 0; });
    };
    const std::pair<std::uint8_t, const char*> kinds[] = {{kBackupEventsLog, kLogMember},
                                                          {kBackupLogDB, nullptr},
                                                          {kBackupChecksDB, nullptr},
                                                          {kBackupReferencesDB, kRefsMember},
                                                          {kBackupIniSettings, kSettingsMember},
                                                          {kBackupLanguageFiles, kLanguageMember}};
    *unarchived = 0;
    for (const auto& [bit, member] : kinds)
      if ((items & bit) && (member == nullptr || !gave(member))) *unarchived |= bit;
  }
  std::vector<std::string> names;
  const std::string temp = TempName(folder, "archive");
  ScopeExit removeTemp([&] { RemoveQuietly(temp); });
  {
    TBatonRelease release;
    TBackupArchiveWriter writer(temp, settings.CompressionLevel);
    for (const auto& [name, source] : sources) {
      writer.AddFile(name, source);
      names.push_back(name);
    }
    writer.Finish();
  }
  fs::rename(temp, archive);
  SyncFolder(folder);
  return names;
}

void RegisterBackupFunctions(const TRefServBackupSettings& settings) {
  const std::string folder = BackupFolderOf(settings.DataFolder);
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // SQLite's own files of a copy carry the suffix inside their names.
    const bool temporary = name.find(kTempSuffix) != std::string::npos;
    if (temporary || name.rfind("upload-", 0) == 0) {
      std::error_code ec;
      fs::remove_all(entry.path(), ec);
    }
  }
  ClearBackupUploads();
  RegisterOwnServerFunction(kRefFileOperation, [settings](const TArrayOfConst& args, TArrayOfConst& results) {
    FileOperation(settings, args, results);
  });
  // (type 0 backup / 1 restore / 2 what a restore would replace, items,
  // "%DB%\backup.VQ7BAK") -> the location line, then the archived or
  // restored members, as one text of lines; a backup's value 1 is the items
  // byte of what it had nothing of.
  RegisterOwnServerFunction(kRefBackupRestore, [settings](const TArrayOfConst& args, TArrayOfConst& results) {
    CheckSessionPrivilege(kPrivBackupRestore);
    const std::int32_t type = GetConstArgInt(args, 0, -1);
    const std::int32_t items = GetConstArgInt(args, 1, 0);
    const std::string path = GetConstArgStr(args, 2, "");
    const std::string archive = ResolveBackupPath(settings.DataFolder, path);
    if (archive.empty()) ProcessErrorDescr(eBackupName, {TVarRec(kRefBackupRestore), TVarRec(path)});
    if (type == kBackupProcess) {
      std::uint8_t unarchived = 0;
      const std::vector<std::string> names =
          WriteServerBackup(settings, static_cast<std::uint8_t>(items & 0xFF), archive, &unarchived);
      results.emplace_back(JoinLines(fs::absolute(archive).lexically_normal().string(), names));
      // Value 1: the asked items the server had nothing of.
      results.emplace_back(static_cast<std::int32_t>(unarchived));
    } else if (type == kRestoreProcess) {
      results.emplace_back(Restore(settings));
    } else if (type == kRestorePreview) {
      results.emplace_back(PreviewRestore(settings));
    } else {
      ProcessErrorDescr(eBadRequest, {TVarRec(kRefBackupRestore)});
    }
  });
}

void ClearBackupUploads() {
  std::lock_guard<std::mutex> g(gUploadsLock);
  for (auto& [connection, upload] : gUploads) DropUpload(upload);
  gUploads.clear();
}

}  // namespace vq
