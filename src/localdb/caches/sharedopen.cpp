#include "localdb/caches/sharedopen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/system/tasks.h"
#include "rtl/clock.h"

namespace vq {

int OpenShared(const std::string& path, int flags, TShareDeny deny, mode_t mode) {
  return OpenSharedAt(AT_FDCWD, path, flags, deny, mode);
}

int OpenSharedAt(int folder, const std::string& path, int flags, TShareDeny deny, mode_t mode) {
  const int fd = ::openat(folder, path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  const bool write = (flags & O_ACCMODE) != O_RDONLY;
  if (RegisterShareMode(fd, write, write, deny) != 0) {
    ::close(fd);
    errno = EBUSY;
    return -1;
  }
  return fd;
}

int OpenSharedWaiting(const std::string& path, int flags, TShareDeny deny, std::int64_t waitMs, mode_t mode) {
  const std::int64_t start = CurrentClock().NowMs();
  for (;;) {
    const int fd = OpenShared(path, flags, deny, mode);
    if (fd >= 0 || errno != EBUSY || CurrentClock().NowMs() - start >= waitMs) return fd;
    TaskSleep(100);
  }
}

}  // namespace vq
