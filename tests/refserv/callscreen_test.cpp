// The reference server's call screen, asked as the network thread asks it:
// a connection without a login reaches only the login and the calls every
// station answers; what it may reach is screened further like any server's
// call.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "kernel/netkernel.h"
#include "refs/server/serverfuncs.h"
#include "refserv/refservlogin.h"

namespace vq {
namespace {

TEST(RefServCallScreen, AConnectionWithoutALoginReachesOnlyTheLogin) {
  TNetSettings settings;
  settings.StationName = "S";
  const TNetKernel kernel(settings);
  const std::string caller = "A";
  const TNetBytes args;
  // No function is registered here: one the login gate lets through is then
  // refused as unknown (403), one it stops as not logged in (221).
  struct Case {
    std::string function;
    std::int32_t code;
  } cases[] = {
      {kRefLoginChallenge, kNetErrUnknownFunction}, {kRefDoUserLogin, kNetErrUnknownFunction},
      {"rpcping", kNetErrUnknownFunction},          {"RPCGetDateTime", kNetErrUnknownFunction},
      {"RefGetCollection", kNetErrRefused},         {"RefCommit", kNetErrRefused},
      {kRefGetManUserInfo, kNetErrRefused},         {"NoSuchFunction", kNetErrRefused},
  };
  for (const Case& c : cases) {
    const std::optional<TNetErrorInfo> refused =
        ScreenRefServCall(kernel, TNetScreenedCall{caller, 987654321u, c.function, args});
    ASSERT_TRUE(refused.has_value()) << c.function;
    EXPECT_EQ(refused->Code, c.code) << c.function;
    EXPECT_EQ(refused->Stack, std::vector<std::int32_t>{c.code}) << c.function;
    if (c.code == kNetErrRefused) {
      EXPECT_EQ(refused->Message, "Station A has not logged in");
    }
  }
}

}  // namespace
}  // namespace vq
