#include "http/localpeer.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vq {

namespace {

std::string Hex32(const unsigned char* bytes) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);  // the tables print the word as it lies in memory
  char text[9];
  std::snprintf(text, sizeof text, "%08X", word);
  return text;
}

std::string Port(std::uint16_t networkOrder) {
  char text[6];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(ntohs(networkOrder)));
  return text;
}

bool SameHex(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// Asks the kernel over link for the one socket with these ends (an exact
// look-up, not a walk of every socket); -1 when it cannot tell. An answer
// is taken only when it is this question's (its sequence number), so a late
// answer to an earlier question that timed out is never taken for it.
long AskSocketOwner(int link, unsigned sequence, const sockaddr_storage& local, const sockaddr_storage& remote) {
  struct {
    nlmsghdr Header;
    inet_diag_req_v2 Request;
  } ask{};
  ask.Header.nlmsg_len = sizeof ask;
  ask.Header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.Header.nlmsg_flags = NLM_F_REQUEST;
  ask.Header.nlmsg_seq = sequence;
  ask.Request.sdiag_family = static_cast<std::uint8_t>(local.ss_family);
  ask.Request.sdiag_protocol = IPPROTO_TCP;
  ask.Request.idiag_states = ~0u;
  ask.Request.id.idiag_cookie[0] = ask.Request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  if (local.ss_family == AF_INET) {
    const auto& l = reinterpret_cast<const sockaddr_in&>(local);
    const auto& r = reinterpret_cast<const sockaddr_in&>(remote);
    ask.Request.id.idiag_sport = l.sin_port;
    ask.Request.id.idiag_dport = r.sin_port;
    std::memcpy(ask.Request.id.idiag_src, &l.sin_addr, sizeof l.sin_addr);
    std::memcpy(ask.Request.id.idiag_dst, &r.sin_addr, sizeof r.sin_addr);
  } else {
    const auto& l = reinterpret_cast<const sockaddr_in6&>(local);
    const auto& r = reinterpret_cast<const sockaddr_in6&>(remote);
    ask.Request.id.idiag_sport = l.sin6_port;
    ask.Request.id.idiag_dport = r.sin6_port;
    std::memcpy(ask.Request.id.idiag_src, &l.sin6_addr, sizeof l.sin6_addr);
    std::memcpy(ask.Request.id.idiag_dst, &r.sin6_addr, sizeof r.sin6_addr);
  }
  if (::send(link, &ask, sizeof ask, 0) != static_cast<ssize_t>(sizeof ask)) return -1;
  alignas(nlmsghdr) char answer[1024];
  while (true) {
    const ssize_t got = ::recv(link, answer, sizeof answer, 0);
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    if (got < static_cast<ssize_t>(sizeof(nlmsghdr)) || !NLMSG_OK(header, static_cast<unsigned>(got))) return -1;
    if (header->nlmsg_seq != sequence) continue;  // a late answer to an earlier question
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return -1;
    return static_cast<const inet_diag_msg*>(NLMSG_DATA(header))->idiag_uid;
  }
}

int OpenDiagLink() {
  const int link = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (link < 0) return -1;
  timeval wait{1, 0};
  ::setsockopt(link, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  return link;
}

// A v4-mapped IPv6 end as the IPv4 end it is.
sockaddr_storage Unmapped(const sockaddr_storage& address) {
  if (address.ss_family != AF_INET6) return address;
  const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
  if (!IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) return address;
  sockaddr_storage result{};
  auto& in = reinterpret_cast<sockaddr_in&>(result);
  in.sin_family = AF_INET;
  in.sin_port = in6.sin6_port;
  std::memcpy(&in.sin_addr, in6.sin6_addr.s6_addr + 12, 4);
  return result;
}

}  // namespace

bool IsLoopbackEndpoint(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
  }
  if (address.sa_family == AF_INET6) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr)) return true;
    return IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr) && in6.sin6_addr.s6_addr[12] == 127;
  }
  return false;
}

std::string SocketTableEndpoint(const sockaddr& address) {
  if (address.sa_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address);
    return Hex32(reinterpret_cast<const unsigned char*>(&in.sin_addr.s_addr)) + ":" + Port(in.sin_port);
  }
  if (address.sa_family != AF_INET6) return {};
  const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
  const unsigned char* bytes = in6.sin6_addr.s6_addr;
  if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) return Hex32(bytes + 12) + ":" + Port(in6.sin6_port);
  return Hex32(bytes) + Hex32(bytes + 4) + Hex32(bytes + 8) + Hex32(bytes + 12) + ":" + Port(in6.sin6_port);
}

long FindSocketOwner(std::string_view table, std::string_view local, std::string_view remote) {
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    // sl local remote st queues timer retransmits uid ...
    std::istringstream fields(line);
    std::string slot, l, r, state, queues, timer, retransmits;
    long uid = -1;
    if (!(fields >> slot >> l >> r >> state >> queues >> timer >> retransmits >> uid)) continue;
    if (SameHex(l, local) && SameHex(r, remote)) return uid;
  }
  return -1;
}

std::string ConnectionShareKey(int socket, const std::string& peerAddress) {
  TConnectionShareKeys keys;
  return keys.Of(socket, peerAddress);
}

TConnectionShareKeys::~TConnectionShareKeys() {
  if (link_ >= 0) ::close(link_);
}

std::string TConnectionShareKeys::Of(int socket, const std::string& peerAddress, const sockaddr* local,
                                     const sockaddr* remote) {
  sockaddr_storage mine{}, theirs{};
  socklen_t mineSize = sizeof mine, theirsSize = sizeof theirs;
  if (socket < 0 && (!local || !remote)) return peerAddress;
  if (local)
    std::memcpy(&mine, local, local->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
  else if (::getsockname(socket, reinterpret_cast<sockaddr*>(&mine), &mineSize) != 0)
    return peerAddress;
  if (remote)
    std::memcpy(&theirs, remote, remote->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in));
  else if (::getpeername(socket, reinterpret_cast<sockaddr*>(&theirs), &theirsSize) != 0)
    return peerAddress;
  const auto& peer = reinterpret_cast<const sockaddr&>(theirs);
  if (!IsLoopbackEndpoint(peer)) return peerAddress;
  const std::string client = SocketTableEndpoint(peer);
  const std::string server = SocketTableEndpoint(reinterpret_cast<const sockaddr&>(mine));
  if (client.empty() || server.empty()) return peerAddress;
  // The client's end: its local address is our peer, its remote one is us.
  if (link_ < 0) link_ = OpenDiagLink();
  long uid = link_ >= 0 ? AskSocketOwner(link_, ++sequence_, Unmapped(theirs), Unmapped(mine)) : -1;
  if (uid >= 0) return "user " + std::to_string(uid);
  const char* file = client.size() > 13 ? "/proc/net/tcp6" : "/proc/net/tcp";
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  uid = FindSocketOwner(text.str(), client, server);
  return uid >= 0 ? "user " + std::to_string(uid) : peerAddress;
}

}  // namespace vq
