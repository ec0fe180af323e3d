#include "kernel/routeorder.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vq {

namespace {

struct TAddress {
  int Family = AF_UNSPEC;
  unsigned char Bytes[16] = {};
  std::size_t Size = 0;
};

std::optional<TAddress> Parse(const std::string& text) {
  TAddress a;
  if (inet_pton(AF_INET, text.c_str(), a.Bytes) == 1) {
    a.Family = AF_INET;
    a.Size = 4;
    return a;
  }
  if (inet_pton(AF_INET6, text.c_str(), a.Bytes) == 1) {
    a.Family = AF_INET6;
    a.Size = 16;
    return a;
  }
  if (text.empty() || text.size() > 253) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  std::optional<TAddress> out;
  if (found->ai_family == AF_INET) {
    a.Family = AF_INET;
    a.Size = 4;
    std::memcpy(a.Bytes, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, 4);
    out = a;
  } else if (found->ai_family == AF_INET6) {
    a.Family = AF_INET6;
    a.Size = 16;
    std::memcpy(a.Bytes, &reinterpret_cast<sockaddr_in6*>(found->ai_addr)->sin6_addr, 16);
    out = a;
  }
  freeaddrinfo(found);
  return out;
}

class TNetlinkSocket {
 public:
  TNetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    if (fd_ < 0) return;
    timeval timeout{2, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  ~TNetlinkSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  TNetlinkSocket(const TNetlinkSocket&) = delete;
  TNetlinkSocket& operator=(const TNetlinkSocket&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

std::atomic<std::uint32_t> gSequence{1};

// NLMSG_OK with its three comparisons in one signedness: left stays signed,
// so the step past the last message leaves it below zero.
bool MessageFits(const nlmsghdr* header, int left) {
  return left >= int(sizeof(nlmsghdr)) && header->nlmsg_len >= sizeof(nlmsghdr) && header->nlmsg_len <= unsigned(left);
}

}  // namespace

std::optional<TRouteRank> BestRouteTo(const std::string& text) {
  const std::optional<TAddress> address = Parse(text);
  if (!address) return std::nullopt;
  TNetlinkSocket socket;
  if (socket.Fd() < 0) return std::nullopt;
  struct {
    nlmsghdr Header;
    rtmsg Route;
    char Attributes[64];
  } request{};
  const std::uint32_t sequence = gSequence++;
  request.Header.nlmsg_type = RTM_GETROUTE;
  request.Header.nlmsg_flags = NLM_F_REQUEST;
  request.Header.nlmsg_seq = sequence;
  request.Route.rtm_family = static_cast<unsigned char>(address->Family);
  request.Route.rtm_dst_len = static_cast<unsigned char>(address->Size * 8);
  auto* attribute = reinterpret_cast<rtattr*>(request.Attributes);
  attribute->rta_type = RTA_DST;
  attribute->rta_len = static_cast<unsigned short>(RTA_LENGTH(address->Size));
  std::memcpy(RTA_DATA(attribute), address->Bytes, address->Size);
  request.Header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_ALIGN(attribute->rta_len);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket.Fd(), &request, request.Header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) < 0)
    return std::nullopt;
  alignas(nlmsghdr) char answer[8192];
  for (;;) {
    const ssize_t n = ::recv(socket.Fd(), answer, sizeof answer, 0);
    if (n <= 0) return std::nullopt;
    int left = static_cast<int>(n);
    for (auto* header = reinterpret_cast<nlmsghdr*>(answer); MessageFits(header, left);
         header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_seq != sequence) continue;
      // An error answer (no route: ENETUNREACH and friends) drops the address.
      if (header->nlmsg_type == NLMSG_ERROR || header->nlmsg_type == NLMSG_DONE) return std::nullopt;
      if (header->nlmsg_type != RTM_NEWROUTE) continue;
      const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
      if (route->rtm_type != RTN_UNICAST && route->rtm_type != RTN_LOCAL) return std::nullopt;
      TRouteRank rank;
      bool gateway = false;
      int length = static_cast<int>(RTM_PAYLOAD(header));
      for (auto* a = RTM_RTA(route); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
        if (a->rta_type == RTA_GATEWAY || a->rta_type == RTA_VIA) gateway = true;
        if (a->rta_type == RTA_PRIORITY && RTA_PAYLOAD(a) >= sizeof(std::uint32_t))
          std::memcpy(&rank.Metric, RTA_DATA(a), sizeof(std::uint32_t));
      }
      rank.Direct = !gateway;
      if (rank.Direct) rank.Metric = 0;
      return rank;
    }
  }
}

bool OrderAddressesByRoute(const std::vector<std::string>& addresses, std::vector<std::string>& out,
                           const TRouteLookup& lookup) {
  struct TRanked {
    std::uint64_t Rank;
    std::size_t Order;
    const std::string* Address;
  };
  std::vector<TRanked> ranked;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::optional<TRouteRank> route = lookup(addresses[i]);
    if (!route) continue;
    // Every direct route before any through a gateway, whatever its metric.
    const std::uint64_t rank = route->Direct ? 0 : std::uint64_t(route->Metric) + 1;
    ranked.push_back({rank, i, &addresses[i]});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const TRanked& a, const TRanked& b) { return a.Rank < b.Rank; });
  out.clear();
  for (const TRanked& r : ranked) out.push_back(*r.Address);
  return !out.empty();
}

}  // namespace vq
