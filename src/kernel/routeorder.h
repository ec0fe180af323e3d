// Addresses ordered by how this machine would reach them: for each the
// system's best route (asked of the kernel's routing table over rtnetlink); a
// destination reached directly (a connected network, or this machine itself)
// ranks 0, one through a gateway by the route's priority (its metric), and an
// address without a route, or whose route refuses traffic (unreachable,
// blackhole, prohibit), is dropped. Used to pick the address of a server that
// publishes several. Safe for concurrent use.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vq {

struct TRouteRank {
  bool Direct = false;
  std::uint32_t Metric = 0;  // the route's priority; 0 for a direct route
};

// The best route to address (an IPv4 or IPv6 literal, or a host name, which
// is resolved first); nullopt when there is none or it refuses traffic.
std::optional<TRouteRank> BestRouteTo(const std::string& address);

using TRouteLookup = std::function<std::optional<TRouteRank>(const std::string& address)>;

// out: the addresses that have a route, by rank ascending (direct ones first,
// then by metric; equal ranks keep their order); true when out is not empty.
bool OrderAddressesByRoute(const std::vector<std::string>& addresses, std::vector<std::string>& out,
                           const TRouteLookup& lookup = BestRouteTo);

}  // namespace vq
