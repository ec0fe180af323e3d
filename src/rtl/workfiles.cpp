#include "rtl/workfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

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

}  // namespace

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
