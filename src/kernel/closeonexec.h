// Descriptors of the network kernel's and the HTTP server's sockets, made so
// that a program they start (curl, a browser) does not inherit them and keep
// a port open after the server stops. Plain descriptors: no Asio here.
#pragma once

namespace vq {

// A new socket closed on exec from its creation, so no fork in another
// thread can copy it; raises std::system_error when none can be made.
int OpenCloseOnExecSocket(int family, int type, int protocol);

// Marks an open descriptor (an accepted connection) closed on exec; raises
// std::system_error when it cannot.
void SetCloseOnExec(int fd);

}  // namespace vq
