#include "core/data/fileutils.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/data/fileutils_p.h"
#include "core/text/strlstut.h"
#include "kernel/taskkernel.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/workfiles.h"

namespace vq {

namespace {

namespace fs = std::filesystem;

std::string ErrorText(int code) { return std::strerror(code); }

// Restores errno on scope exit, for clean-up that must not hide the failure.
class KeepErrno {
 public:
  KeepErrno() : saved_(errno) {}
  ~KeepErrno() { errno = saved_; }

 private:
  int saved_;
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  int Close() {
    int r = 0;
    if (fd_ >= 0) {
      KeepErrno keep;
      r = ::close(fd_);
    }
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

std::function<void(int)>& ReplaceHook() {
  static std::function<void(int)> hook;
  return hook;
}

void ReplaceStep(int step) {
  if (ReplaceHook()) ReplaceHook()(step);
}

// Splits a mask into its folder (with trailing '/', or empty) and pattern.
void SplitMask(std::string_view mask, std::string& folder, std::string& pattern) {
  auto slash = mask.rfind('/');
  folder = slash == std::string_view::npos ? std::string() : std::string(mask.substr(0, slash + 1));
  pattern = std::string(slash == std::string_view::npos ? mask : mask.substr(slash + 1));
}

bool MatchesAll(const std::string& pattern) { return pattern.empty() || pattern == "*" || pattern == "*.*"; }

bool Matches(const std::string& pattern, const std::string& name) {
  return MatchesAll(pattern) || fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

struct Entry {
  TFileSearchRec rec;
  bool descend = false;
};

// The entries of one folder in name order, "." and ".." left out.
std::vector<Entry> ReadFolder(const std::string& folder, uint8_t flags) {
  std::vector<Entry> out;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return out;
  while (dirent* d = ::readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    std::string path = folder + name;
    struct stat st {};
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0) continue;
    bool link = S_ISLNK(lst.st_mode);
    if (::stat(path.c_str(), &st) != 0) st = lst;
    Entry e;
    e.rec.Name = name;
    e.rec.IsFolder = S_ISDIR(st.st_mode);
    e.rec.Size = e.rec.IsFolder ? 0 : st.st_size;
    e.rec.Attr = st.st_mode;
    e.rec.Time = st.st_mtime;
    e.rec.WalkFlags = flags;
    e.descend = e.rec.IsFolder && !link;
    out.push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.rec.Name < b.rec.Name; });
  return out;
}

void Walk(const std::string& folder, const std::string& pattern, uint8_t flags, const TWalkCallback& callback) {
  for (const Entry& e : ReadFolder(folder, flags)) {
    if (e.descend && (flags & wfRecursive)) Walk(folder + e.rec.Name + "/", "*", flags, callback);
    if (!Matches(pattern, e.rec.Name)) continue;
    if (!e.rec.IsFolder || (flags & wfReportFolders)) callback(folder, e.rec);
  }
}

// Syncs the folder of path so a rename in it survives a crash.
void SyncFolderOf(const std::string& path) {
  KeepErrno keep;
  std::string folder = fs::path(path).parent_path().string();
  Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.ok()) ::fsync(dir.get());
}

// Copies the bytes, mode and modification time of source to destination in
// the calling thread and syncs them to disk. False with errno set; a
// destination this call created or truncated is removed on failure.
bool CopyFileNow(const std::string& source, const std::string& destination, bool failIfExists) {
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) return false;
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  int oflags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
  Fd out(::open(destination.c_str(), oflags, st.st_mode & 07777));
  if (!out.ok()) return false;
  auto fail = [&] {
    KeepErrno keep;
    out.Close();
    ::unlink(destination.c_str());
    return false;
  };
  std::vector<char> buf(1 << 18);
  for (;;) {
    ssize_t n = ::read(in.get(), buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out.get(), buf.data() + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail();
      }
      done += w;
    }
  }
  ::fchmod(out.get(), st.st_mode & 07777);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  ::futimens(out.get(), times);
  if (::fsync(out.get()) != 0) return fail();
  if (out.Close() != 0) return fail();
  return true;
}

// Runs the copy in its own OS thread and waits for it with the baton given
// up, so other tasks run meanwhile; the thread's result stands for the exit code.
bool CopyInOwnThread(const std::string& source, const std::string& destination, bool failIfExists) {
  bool result = false;
  int error = 0;
  std::thread worker([&] {
    pthread_setname_np(pthread_self(), "vqFileUt.CopyFi");
    result = CopyFileNow(source, destination, failIfExists);
    error = errno;
  });
  {
    TBatonRelease release;
    worker.join();
  }
  errno = error;
  return result;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::mutex tempFolderLock;
std::string tempFolder;

// A new work file beside target (stale ones of a killed run removed first);
// false with errno set when it cannot be made.
bool NewWorkFile(const std::string& target, std::string& work) {
  try {
    ::close(CreateWorkFile(target, work));
    return true;
  } catch (const EFCreateError&) {
    if (errno == 0) errno = EIO;
    return false;
  }
}

// Copies source to a new file beside target and renames it over target.
bool CopyOver(const std::string& source, const std::string& target, int stepAfterCopy) {
  std::string work;
  if (!NewWorkFile(target, work)) return false;
  bool ok = CopyFileNow(source, work, false);
  if (ok) {
    {
      ScopeFail undo([&] { ::unlink(work.c_str()); });
      if (stepAfterCopy) ReplaceStep(stepAfterCopy);
    }
    ok = ::rename(work.c_str(), target.c_str()) == 0;
  }
  if (!ok) {
    KeepErrno keep;
    ::unlink(work.c_str());
    return false;
  }
  SyncFolderOf(target);
  return true;
}

}  // namespace

namespace detail {
void SetReplaceStepHook(std::function<void(int)> hook) { ReplaceHook() = std::move(hook); }
}  // namespace detail

void WalkFiles(std::string_view mask, uint8_t flags, const TWalkCallback& callback) {
  if (!callback) return;
  std::string folder, pattern;
  SplitMask(mask, folder, pattern);
  Walk(folder, pattern, flags, callback);
}

void ListFiles(std::string_view mask, uint8_t flags, std::vector<TListedFile>& list) {
  list.clear();
  WalkFiles(mask, flags, [&](const std::string& folder, const TFileSearchRec& rec) {
    TListedFile f;
    f.Path = folder + rec.Name;
    if (flags & wfWithSize) f.Size = static_cast<uint32_t>(rec.Size);
    list.push_back(std::move(f));
  });
}

bool DeleteFileChecked(const std::string& fileName, bool quiet) {
  if (::unlink(fileName.c_str()) == 0 || errno == ENOENT) return true;
  if (quiet) return false;
  RaiseLastOSErrorFmt<EvqFileUtError>(Format("Can not delete file %s due to error %%s", {fileName}));
}

bool ReplaceFileChecked(const std::string& target, const std::string& source, const std::string& backup, bool useCopy) {
  auto fail = [](const char* what, const std::string& name) {
    int code = errno;
    throw EvqFileUtError(
        "Can not " + std::string(what) + " file " + name + " due to error with code " + std::to_string(code), code);
  };
  if (!backup.empty() && Exists(backup)) {
    if (::unlink(backup.c_str()) != 0) fail("delete", backup);
    ReplaceStep(1);
  }
  if (!backup.empty() && Exists(target)) {
    // A second name for the old file keeps the target in place until the
    // new one is renamed over it.
    if (::link(target.c_str(), backup.c_str()) != 0 && !CopyFileNow(target, backup, true)) fail("rename", target);
    ReplaceStep(2);
  }
  if (useCopy) {
    if (!CopyOver(source, target, 3)) fail("rename", source);
    return true;
  }
  if (::rename(source.c_str(), target.c_str()) == 0) {
    SyncFolderOf(target);
    return true;
  }
  if (errno != EXDEV) fail("rename", source);
  // Another file system: copy beside the target, then drop the source.
  if (!CopyOver(source, target, 3)) fail("rename", source);
  ::unlink(source.c_str());
  return true;
}

bool CopyFileChecked(const std::string& source, const std::string& destination, uint8_t flags) {
  bool failIfExists = flags & cfFailIfExists;
  auto copy = [&](const std::string& to, bool exclusive) {
    return (flags & cfOwnThread) ? CopyInOwnThread(source, to, exclusive) : CopyFileNow(source, to, exclusive);
  };
  if (!(flags & cfThroughWorkFile)) return copy(destination, failIfExists);

  if (failIfExists && Exists(destination)) {
    errno = EEXIST;
    return false;
  }
  std::string work;
  if (!NewWorkFile(destination, work)) return false;
  bool ok = copy(work, false);
  if (ok) ok = ::rename(work.c_str(), destination.c_str()) == 0;
  if (!ok) {
    KeepErrno keep;
    ::unlink(work.c_str());
    return false;
  }
  SyncFolderOf(destination);
  return true;
}

bool FileMatchExists(std::string_view mask) {
  std::string name;
  return FindFirstFileName(mask, name);
}

bool FindFirstFileName(std::string_view mask, std::string& name) {
  name.clear();
  std::string folder, pattern;
  SplitMask(mask, folder, pattern);
  for (const Entry& e : ReadFolder(folder, 0)) {
    if (Matches(pattern, e.rec.Name)) {
      name = e.rec.Name;
      return true;
    }
  }
  return false;
}

std::string GetTempDir() {
  std::error_code ec;
  fs::path p = fs::temp_directory_path(ec);
  if (ec) throw EvqFileUtError(ec.message(), ec.value());
  std::string s = p.string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

std::string ProgramTempFolder() {
  std::lock_guard lock(tempFolderLock);
  return tempFolder;
}

void SetProgramTempFolder(std::string folder) {
  std::lock_guard lock(tempFolderLock);
  tempFolder = std::move(folder);
}

std::string CreateTempFileName(const std::string& folder, const std::string& subFolder, const std::string& prefix) {
  std::string dir = folder;
  if (dir.empty()) dir = ProgramTempFolder();
  if (dir.empty()) dir = GetTempDir();
  if (dir.back() != '/') dir += '/';
  if (!subFolder.empty()) {
    dir += subFolder;
    if (dir.back() != '/') dir += '/';
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw EvqFileUtError(ec.message() + " (" + dir + ")", ec.value());
  }
  std::string name = dir + prefix.substr(0, 3) + "XXXXXX.tmp";
  int fd = ::mkstemps(name.data(), 4);
  if (fd < 0) {
    int code = errno;
    throw EvqFileUtError(ErrorText(code) + " (" + name + ")", code);
  }
  ::close(fd);
  return name;
}

}  // namespace vq
