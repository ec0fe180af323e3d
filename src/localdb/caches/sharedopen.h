// Share modes of open files between processes and within one: each opener
// registers its access and what it denies others with an OFD lock on bytes
// far beyond any data (the same bytes the QDB files use), so an open that
// conflicts with another opener's registration is refused.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "localdb/base/sharemode.h"

namespace vq {

// A file descriptor closed by its destructor.
struct TOwnedFd {
  int fd = -1;
  ~TOwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

// open(2) of path with flags, registered with deny; -1 with errno EBUSY on a
// sharing violation (nothing stays open), else open's own failure.
int OpenShared(const std::string& path, int flags, TShareDeny deny, mode_t mode = 0644);
// The same with a relative path looked up from the folder's descriptor.
int OpenSharedAt(int folder, const std::string& path, int flags, TShareDeny deny, mode_t mode = 0644);

// OpenShared tried again every 100 ms while the sharing violation lasts and
// less than waitMs have passed on the current clock.
int OpenSharedWaiting(const std::string& path, int flags, TShareDeny deny, std::int64_t waitMs, mode_t mode = 0644);

}  // namespace vq
