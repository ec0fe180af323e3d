// Who is behind a loopback connection. The station's HTTP server listens on
// loopback, where every client has the same address: its per-peer share
// counts the connections of each local user instead, found in the kernel's
// table of TCP sockets (the user owning the client's end).
#pragma once

#include <string>
#include <string_view>

struct sockaddr;

namespace vq {

// Whether an end is on this machine's loopback (a v4-mapped one included).
bool IsLoopbackEndpoint(const sockaddr& address);

// An endpoint as the kernel's socket tables write it ("0100007F:1F90" for
// 127.0.0.1:8080, IPv6 in 32 digits); a v4-mapped IPv6 address as IPv4.
// Empty for other families.
std::string SocketTableEndpoint(const sockaddr& address);

// The owner's uid of the socket whose local end is local and remote end is
// remote, from the text of such a table; -1 when it has none.
long FindSocketOwner(std::string_view table, std::string_view local, std::string_view remote);

// What a connection's share is counted by: for a loopback peer the local
// user owning the peer's socket ("user 1000"), else (or when that user is
// not found) the peer's address.
std::string ConnectionShareKey(int socket, const std::string& peerAddress);

// The same for many connections, one after another: the kernel is asked over
// one socket kept open between them. One thread's (the server's accepting
// thread).
class TConnectionShareKeys {
 public:
  TConnectionShareKeys() = default;
  ~TConnectionShareKeys();
  TConnectionShareKeys(const TConnectionShareKeys&) = delete;
  TConnectionShareKeys& operator=(const TConnectionShareKeys&) = delete;
  // local and remote: the connection's ends when the caller knows them
  // (from accept; the socket is then not used), else null and asked of the
  // socket.
  std::string Of(int socket, const std::string& peerAddress, const sockaddr* local = nullptr,
                 const sockaddr* remote = nullptr);

 private:
  int link_ = -1;
  unsigned sequence_ = 0;
};

}  // namespace vq
