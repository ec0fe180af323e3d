#include "localdb/base/sharemode.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "localdb/base/sharemode_p.h"

namespace vq {

namespace {

// Each opener's registration is a single lock whose conflicts are exactly
// the sharing rules, so the kernel checks and registers in one step:
// - every opener that keeps all others out write-locks kShareAny and the
//   whole writer range; any other opener that keeps writers out read-locks
//   the writer range, and one that keeps no one out read-locks kShareAny;
// - a writer that lets other writers in write-locks one byte of the writer
//   range (a slot of its own, so writers do not refuse each other), a writer
//   that keeps them out the whole range.
// Every holder of a writer-range lock thereby also refuses exclusive openers.

int SetLock(int fd, short type, off_t start, off_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    // A lock held by another opener; anything else is the lock call's own failure.
    return errno == EAGAIN || errno == EACCES ? EBUSY : errno;
  }
}

// The lock another opener holds on the slot: a slot of another writer (true)
// or a lock over the whole writer range or none (false, with unlocked set
// when the holder has gone meanwhile).
bool SlotOfAnotherWriter(int fd, off_t slot, bool& unlocked) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = slot;
  fl.l_len = 1;
  unlocked = false;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  unlocked = fl.l_type == F_UNLCK;
  return !unlocked && fl.l_len == 1;
}

// A writer that lets other writers in: the first free slot from one that
// differs between processes and between opens.
int RegisterSharedWriter(int fd) {
  static std::atomic<unsigned> opens{0};
  off_t slot = off_t((unsigned(::getpid()) * 2654435761u + opens.fetch_add(1) * 40503u) % kSlotCount);
  for (off_t tried = 0; tried < kSlotCount; ++tried) {
    const int err = SetLock(fd, F_WRLCK, kShareSlots + slot, 1);
    if (err != EBUSY) return err;
    bool unlocked = false;
    if (SlotOfAnotherWriter(fd, kShareSlots + slot, unlocked))
      slot = (slot + 1) % kSlotCount;
    else if (!unlocked)
      return EBUSY;
  }
  return EBUSY;
}

}  // namespace

int RegisterShareMode(int fd, bool fdWritable, bool write, TShareDeny deny) {
  if ((write || deny == TShareDeny::All) && !fdWritable) return EBADF;
  if (deny == TShareDeny::All) return SetLock(fd, F_WRLCK, kShareAny, 1 + kSlotCount);
  if (deny == TShareDeny::Write) return SetLock(fd, write ? F_WRLCK : F_RDLCK, kShareSlots, kSlotCount);
  if (write) return RegisterSharedWriter(fd);
  return SetLock(fd, F_RDLCK, kShareAny, 1);
}

}  // namespace vq
