// Share modes of open files between processes and within one: each opener
// registers its access and what it denies others with OFD read locks on
// bytes far beyond any data, so an open that conflicts with another opener's
// registration is refused. QDB files and the shared opener both use it.
#pragma once

namespace vq {

enum class TShareDeny { None, Write, All };

// Registers an open descriptor's access (write) and what it denies with the
// share-mode locks, under the guard byte so two openers cannot both pass the
// check: 0, EBUSY on a sharing violation, or the guard lock's error.
// fdWritable: the descriptor itself is open for writing.
int RegisterShareMode(int fd, bool fdWritable, bool write, TShareDeny deny);

}  // namespace vq
