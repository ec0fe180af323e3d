#include "localdb/base/sharemode.h"

#include <fcntl.h>

#include <cerrno>

namespace vq {

namespace {

constexpr off_t kShareBase = off_t(1) << 60;
constexpr off_t kShareGuard = kShareBase;        // held while an opener checks and registers
constexpr off_t kShareAny = kShareBase + 1;      // read-locked by every opener
constexpr off_t kShareWriter = kShareBase + 2;   // read-locked by openers with write access
constexpr off_t kShareDenyW = kShareBase + 3;    // read-locked by openers that deny writers
constexpr off_t kShareDenyAll = kShareBase + 4;  // read-locked by exclusive openers

int ShareLock(int fd, short type, off_t start, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    return errno;
  }
}

bool ShareHeld(int fd, off_t start, off_t length = 1) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

}  // namespace

int RegisterShareMode(int fd, bool fdWritable, bool write, TShareDeny deny) {
  const bool denyWrite = deny != TShareDeny::None;
  const bool denyAll = deny == TShareDeny::All;
  if (const int err = ShareLock(fd, fdWritable ? F_WRLCK : F_RDLCK, kShareGuard, true); err != 0) return err;
  bool refused = false;
  if (!write && denyWrite && !denyAll) {
    // A reader that keeps writers out, as most opens are: one query over
    // writer..deny-all finds both free; only a hit (it may be another
    // reader's deny-writers byte between them) asks byte by byte.
    refused = ShareHeld(fd, kShareWriter, kShareDenyAll - kShareWriter + 1) &&
              (ShareHeld(fd, kShareDenyAll) || ShareHeld(fd, kShareWriter));
  } else {
    refused = ShareHeld(fd, kShareDenyAll) || (write && ShareHeld(fd, kShareDenyW)) ||
              (denyWrite && ShareHeld(fd, kShareWriter)) || (denyAll && ShareHeld(fd, kShareAny));
  }
  if (!refused)
    refused = ShareLock(fd, F_RDLCK, kShareAny, false) != 0 ||
              (write && ShareLock(fd, F_RDLCK, kShareWriter, false) != 0) ||
              (denyWrite && ShareLock(fd, F_RDLCK, kShareDenyW, false) != 0) ||
              (denyAll && ShareLock(fd, F_RDLCK, kShareDenyAll, false) != 0);
  ShareLock(fd, F_UNLCK, kShareGuard, false);
  return refused ? EBUSY : 0;
}

}  // namespace vq
