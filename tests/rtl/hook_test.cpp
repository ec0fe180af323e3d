#include "rtl/hook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/requiredhook.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

Hook<int(int)> doubled{[](int v) { return 2 * v; }};
Hook<void(std::string&)> decorate{[](std::string& text) { text += "!"; }};
Hook<bool(int)> askedFirst{[](int) { return false; }};
Hook<bool(int)> askedSecond{[](int) { return false; }};
const TRequiredHook firstRequired{"AskedFirstHook", askedFirst};
const TRequiredHook secondRequired{"AskedSecondHook", askedSecond};
Hook<void(const std::string&)> noticeShown{[](const std::string&) {}};
const TRequiredHook noticeRequired{"NoticeShownHook", noticeShown, TRequiredOf::AttendedPrograms};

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

TEST(Hook, RequiredHooksLeftUnsetAreNamedUntilSet) {
  ResetHooks();
  EXPECT_FALSE(askedFirst(1)) << "a required hook still has its default";
  EXPECT_EQ(UnsetRequiredHooks(), (std::vector<std::string>{"AskedFirstHook", "AskedSecondHook", "NoticeShownHook"}));
  try {
    CheckRequiredHooks("prog");
    ADD_FAILURE() << "no complaint";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "prog: required hooks are not set: AskedFirstHook, AskedSecondHook, NoticeShownHook");
  }
  askedFirst.Set([](int) { return true; });
  askedSecond.Set([](int) { return true; });
  noticeShown.Set([](const std::string&) {});
  EXPECT_NO_THROW(CheckRequiredHooks("prog"));
  ResetHooks();
  EXPECT_EQ(UnsetRequiredHooks().size(), 3u);
}

// A hook only a user's program needs is not asked of an unattended one that
// links it, and is of an attended one.
TEST(Hook, AnUnattendedProgramLeavesTheAttendedProgramsHooksAtTheirDefaults) {
  ResetHooks();
  EXPECT_EQ(UnsetRequiredHooks(TRequiredOf::EveryProgram),
            (std::vector<std::string>{"AskedFirstHook", "AskedSecondHook"}));
  askedFirst.Set([](int) { return true; });
  askedSecond.Set([](int) { return true; });
  EXPECT_NO_THROW(CheckRequiredHooks("server", TRequiredOf::EveryProgram));
  try {
    CheckRequiredHooks("prog", TRequiredOf::AttendedPrograms);
    ADD_FAILURE() << "no complaint";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "prog: required hooks are not set: NoticeShownHook");
  }
  ResetHooks();
}

}  // namespace
}  // namespace vq::test
