// Share modes of open files between processes and within one: each opener
// registers its access and what it denies others with one OFD lock on bytes
// far beyond any data, whose conflicts with the other openers' locks are the
// sharing rules, so an open that conflicts with another opener's
// registration is refused. QDB files and the shared opener both use it.
#pragma once

namespace vq {

enum class TShareDeny { None, Write, All };

// Registers an open descriptor's access (write) and what it denies with the
// share-mode lock, checked and taken in one step so two openers cannot both
// pass: 0, EBUSY on a sharing violation (nothing registered), or the lock
// call's own error. fdWritable: the descriptor itself is open for writing,
// which write access and TShareDeny::All need (EBADF without it).
int RegisterShareMode(int fd, bool fdWritable, bool write, TShareDeny deny);

}  // namespace vq
