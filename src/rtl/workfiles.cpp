#include "rtl/workfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

// Folder of path with its trailing '/', empty for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string HostTag() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "host";
  std::string tag;
  // Dots and slashes would blur the name's fields.
  for (const char* p = host; *p && tag.size() < 32; ++p) tag += (*p == '.' || *p == '/') ? '_' : *p;
  return tag;
}

// ".<target name>.vqwork.<host>." — the process id and a random part follow.
std::string WorkPrefix(const std::string& target) {
  const size_t slash = target.rfind('/');
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // Room for the rest of the name within the file system's 255 bytes.
  if (base.size() > 120) base.resize(120);
  return "." + base + ".vqwork." + HostTag() + ".";
}

[[noreturn]] void CannotCreate(const std::string& target, int error) {
  throw EFCreateError("Cannot create file \"" + target + "\". " + std::strerror(error));
}

// Writes all of data to fd, then syncs it when asked; the errno of the first
// failure, else 0.
int WriteAllTo(int fd, std::string_view data, TFileSync sync) {
  for (size_t done = 0; done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  if (sync == TFileSync::Yes && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

void SyncFolder(const std::string& file) {
  const std::string folder = FolderOf(file);
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

// A device or pipe takes the bytes where it is; nothing can be renamed over it.
void WriteInPlace(const std::string& target, std::string_view data, TFileSync sync) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) CannotCreate(target, errno);
  int error = WriteAllTo(fd, data, sync);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) CannotCreate(target, error);
}

}  // namespace

void WriteFileDurably(const std::string& given, std::string_view data, TFileSync sync, unsigned newFileMode) {
  std::string target = given;
  struct stat st {};
  const bool exists = ::stat(given.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return WriteInPlace(given, data, sync);
  // The file a link names is the one replaced; the link stays.
  std::error_code failed;
  if (exists && std::filesystem::is_symlink(given, failed)) {
    const std::filesystem::path real = std::filesystem::canonical(given, failed);
    if (failed) CannotCreate(given, failed.value());
    target = real.string();
  }
  std::string work;
  int fd = CreateWorkFile(target, work);
  ScopeExit removeWork([&] {
    if (fd >= 0) ::close(fd);
    ::unlink(work.c_str());
  });
  // The work file is created 0600: keep the mode of the file being replaced.
  ::fchmod(fd, exists ? (st.st_mode & 07777) : (newFileMode & 07777));
  int error = WriteAllTo(fd, data, sync);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(work.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) CannotCreate(given, error);
  removeWork.Release();
  if (sync == TFileSync::Yes) SyncFolder(target);
}

int RemoveStaleWorkFiles(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string prefix = WorkPrefix(target);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.substr(0, prefix.size()) != prefix) continue;
    // "<pid>.<random>"
    const std::string rest(name.substr(prefix.size()));
    char* end = nullptr;
    const long pid = std::strtol(rest.c_str(), &end, 10);
    if (pid <= 0 || end == rest.c_str() || *end != '.') continue;
    if (pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    stale.emplace_back(name);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : stale)
    if (::unlink((folder + name).c_str()) == 0) ++removed;
  return removed;
}

int CreateWorkFile(const std::string& target, std::string& name) {
  RemoveStaleWorkFiles(target);
  name = FolderOf(target) + WorkPrefix(target) + std::to_string(::getpid()) + ".XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    EFCreateError failure("Cannot create file \"" + target + "\". " + std::strerror(error));
    errno = error;  // callers that answer false report it
    throw failure;
  }
  return fd;
}

}  // namespace vq
