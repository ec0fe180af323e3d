// Addresses ordered by route: the ranking over a table of routes, and the
// kernel's own routing table asked for this machine's addresses.
#include "kernel/routeorder.h"

#include <gtest/gtest.h>

#include <map>

namespace vq::test {
namespace {

TEST(RouteOrder, DirectRoutesComeFirstThenGatewaysByMetricAndUnroutedAddressesGo) {
  const std::map<std::string, std::optional<TRouteRank>> routes = {
      {"10.0.0.5", TRouteRank{false, 100}},   {"192.168.1.9", TRouteRank{true, 0}},
      {"172.16.0.1", TRouteRank{false, 20}},  {"203.0.113.7", std::nullopt},
      {"10.0.0.6", TRouteRank{false, 100}},   {"192.168.1.10", TRouteRank{true, 0}},
      {"198.51.100.1", TRouteRank{false, 0}},
  };
  auto lookup = [&](const std::string& a) { return routes.at(a); };
  const struct {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"10.0.0.5", "192.168.1.9", "172.16.0.1", "203.0.113.7"}, {"192.168.1.9", "172.16.0.1", "10.0.0.5"}},
      // Equal ranks keep their order.
      {{"10.0.0.6", "10.0.0.5", "192.168.1.10", "192.168.1.9"},
       {"192.168.1.10", "192.168.1.9", "10.0.0.6", "10.0.0.5"}},
      // A gateway with metric 0 still comes after a direct route.
      {{"198.51.100.1", "192.168.1.9"}, {"192.168.1.9", "198.51.100.1"}},
      {{"203.0.113.7"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> out{"left over"};
    EXPECT_EQ(OrderAddressesByRoute(c.in, out, lookup), !c.out.empty());
    EXPECT_EQ(out, c.out);
  }
}

TEST(RouteOrder, TheSystemReachesItsOwnAddressesDirectlyAndDropsWhatCannotBeResolved) {
  const std::optional<TRouteRank> loopback = BestRouteTo("127.0.0.1");
  ASSERT_TRUE(loopback.has_value());
  EXPECT_TRUE(loopback->Direct);
  EXPECT_EQ(loopback->Metric, 0u);
  EXPECT_TRUE(BestRouteTo("localhost").has_value());
  EXPECT_FALSE(BestRouteTo("no-such-host.invalid").has_value());
  EXPECT_FALSE(BestRouteTo("").has_value());
  EXPECT_FALSE(BestRouteTo("300.1.1.1x").has_value());
  std::vector<std::string> out;
  EXPECT_TRUE(OrderAddressesByRoute({"no-such-host.invalid", "127.0.0.1"}, out));
  EXPECT_EQ(out, std::vector<std::string>{"127.0.0.1"});
}

}  // namespace
}  // namespace vq::test
