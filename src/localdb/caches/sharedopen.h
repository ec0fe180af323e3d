// Share modes of open files between processes and within one: each opener
// registers its access and what it denies others with OFD read locks on
// bytes far beyond any data (the same bytes the QDB files use), so an open
// that conflicts with another opener's registration is refused.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace vq {

enum class TShareDeny { None, Write, All };

// Registers an open descriptor's access (write) and what it denies with the
// share-mode locks, under the guard byte so two openers cannot both pass the
// check: 0, EBUSY on a sharing violation, or the guard lock's error.
// fdWritable: the descriptor itself is open for writing.
int RegisterShareMode(int fd, bool fdWritable, bool write, TShareDeny deny);

// open(2) of path with flags, registered with deny; -1 with errno EBUSY on a
// sharing violation (nothing stays open), else open's own failure.
int OpenShared(const std::string& path, int flags, TShareDeny deny, mode_t mode = 0644);

// OpenShared tried again every 100 ms while the sharing violation lasts and
// less than waitMs have passed on the current clock.
int OpenSharedWaiting(const std::string& path, int flags, TShareDeny deny, std::int64_t waitMs, mode_t mode = 0644);

}  // namespace vq
