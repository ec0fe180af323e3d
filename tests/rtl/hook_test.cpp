#include "rtl/hook.h"

#include <gtest/gtest.h>

#include <string>

namespace vq::test {
namespace {

Hook<int(int)> doubled{[](int v) { return 2 * v; }};
Hook<void(std::string&)> decorate{[](std::string& text) { text += "!"; }};

TEST(Hook, DefaultRunsUntilSetAndAfterReset) {
  EXPECT_FALSE(doubled.IsSet());
  EXPECT_EQ(doubled(4), 8);
  int calls = 0;
  doubled.Set([&](int v) { return ++calls, v + 1; });
  EXPECT_TRUE(doubled.IsSet());
  EXPECT_EQ(doubled(4), 5);
  doubled.Reset();
  EXPECT_EQ(doubled(4), 8);
  EXPECT_EQ(calls, 1);
  // An empty function is no behaviour: the default stays.
  doubled.Set(nullptr);
  EXPECT_FALSE(doubled.IsSet());
  EXPECT_EQ(doubled(1), 2);
}

TEST(Hook, ArgumentsPassByReferenceAndResetHooksRestoresEveryHook) {
  std::string text = "a";
  decorate(text);
  EXPECT_EQ(text, "a!");
  decorate.Set([](std::string& t) { t = "[" + t + "]"; });
  doubled.Set([](int) { return 0; });
  decorate(text);
  EXPECT_EQ(text, "[a!]");
  ResetHooks();
  EXPECT_FALSE(decorate.IsSet());
  EXPECT_FALSE(doubled.IsSet());
  EXPECT_EQ(doubled(3), 6);
  // A hook set again after a reset is reset by the next one too.
  doubled.Set([](int) { return 0; });
  ResetHooks();
  EXPECT_EQ(doubled(3), 6);
}

}  // namespace
}  // namespace vq::test
