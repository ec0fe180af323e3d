#include "kernel/closeonexec.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>

namespace vq {

int OpenCloseOnExecSocket(int family, int type, int protocol) {
  const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
  return fd;
}

void SetCloseOnExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0)
    throw std::system_error(errno, std::generic_category(), "fcntl FD_CLOEXEC");
}

}  // namespace vq
