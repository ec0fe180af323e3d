#include "rtl/scopeguard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "rtl/stringlist.h"

namespace vq::test {
namespace {

TEST(ScopeGuard, ExitRunsOnBothPathsUnlessReleasedAndFailRunsOnlyOnUnwind) {
  int exits = 0, fails = 0;
  {
    ScopeExit exit([&] { ++exits; });
    ScopeFail fail([&] { ++fails; });
  }
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(fails, 0);
  EXPECT_THROW(
      {
        ScopeExit exit([&] { ++exits; });
        ScopeFail fail([&] { ++fails; });
        throw std::runtime_error("step failed");
      },
      std::runtime_error);
  EXPECT_EQ(exits, 2);
  EXPECT_EQ(fails, 1);
  {
    ScopeExit exit([&] { ++exits; });
    exit.Release();
  }
  EXPECT_EQ(exits, 2);
}

TEST(ScopeGuard, CleanupFailureSurfacesOnNormalExitButNeverHidesTheFirstError) {
  auto failingCleanup = [] { throw std::logic_error("cleanup failed"); };
  EXPECT_THROW({ ScopeExit exit(failingCleanup); }, std::logic_error);
  try {
    ScopeExit exit(failingCleanup);
    throw std::runtime_error("step failed");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "step failed");
  }
  // A guard made while another exception unwinds judges by its own scope.
  int ran = 0;
  struct Unwinder {
    int& ran;
    ~Unwinder() {
      try {
        ScopeFail fail([&] { ++ran; });
      } catch (...) {
      }
    }
  };
  try {
    Unwinder u{ran};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ran, 0);
}

TEST(ScopeGuard, RestoreOnExitGivesBackTheValueOnBothPaths) {
  std::string mode = "idle";
  {
    RestoreOnExit keep(mode, "busy");
    EXPECT_EQ(mode, "busy");
    EXPECT_EQ(keep.Saved(), "idle");
  }
  EXPECT_EQ(mode, "idle");
  EXPECT_THROW(
      {
        RestoreOnExit keep(mode);
        mode = "half done";
        throw std::runtime_error("step failed");
      },
      std::runtime_error);
  EXPECT_EQ(mode, "idle");
}

// A list that counts its ended updates: an update scope must end the update
// once, on both paths, so the list is not left in update state.
class TCountingList : public TStringList {
 public:
  int ended = 0;

 protected:
  void SetUpdateState(bool updating) override {
    TStringList::SetUpdateState(updating);
    if (!updating) ++ended;
  }
};

TEST(ScopeGuard, UpdateScopeEndsTheUpdateOnBothPaths) {
  TCountingList list;
  {
    UpdateScope update(list);
    list.Add("a");
    EXPECT_EQ(list.UpdateCount(), 1);
  }
  EXPECT_EQ(list.UpdateCount(), 0);
  EXPECT_EQ(list.ended, 1);
  EXPECT_THROW(
      {
        UpdateScope update(list);
        list.Add("b");
        throw std::runtime_error("step failed");
      },
      std::runtime_error);
  EXPECT_EQ(list.UpdateCount(), 0);
  EXPECT_EQ(list.ended, 2);
}

}  // namespace
}  // namespace vq::test
