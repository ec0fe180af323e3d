// Timing objects of slow steps on the test clock: the start line of a named
// object, and the slow-step line from its threshold on.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/system/profiler.h"
#include "kernel/errorkernel.h"
#include "kernel/kernel_test_support.h"
#include "rtl/varrec.h"

namespace vq::test {
namespace {

class ProfilerLines : public ILogWriter {
 public:
  void WriteLine(std::string_view line) override {
    std::lock_guard<std::mutex> g(m_);
    lines_.emplace_back(line);
  }
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> g(m_);
    return lines_;
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> lines_;
};

class ProfilerTest : public KernelFixture {
 protected:
  ProfilerTest() : log_(std::make_shared<ProfilerLines>()) { ErrorKernel().SetLogFileInterface(0, log_); }
  ~ProfilerTest() override { ErrorKernel().SetLogFileInterface(0, nullptr); }
  std::string All() const {
    std::string all;
    for (const auto& l : log_->Get()) all += l + "\n";
    return all;
  }
  std::shared_ptr<ProfilerLines> log_;
};

TEST_F(ProfilerTest, SlowOperationsAreLoggedFromTheirThreshold) {
  auto info = NewProfilerInfoFmt("Fill %s", {std::string("Orders")});
  EXPECT_EQ(info->Name(), "Fill Orders");
  EXPECT_NE(All().find(">> Fill Orders"), std::string::npos) << All();
  clock_.Advance(499);
  LogSlowOperation(*info, 500, "");
  EXPECT_EQ(All().find("<<"), std::string::npos) << All();
  clock_.Advance(1);
  LogSlowOperation(*info, 500, "");
  EXPECT_NE(All().find("<< Fill Orders (500 msecs)"), std::string::npos) << All();
  LogSlowOperation(*info, 500, "Other");
  EXPECT_NE(All().find("<< Other (500 msecs)"), std::string::npos) << All();
}

TEST_F(ProfilerTest, UnnamedObjectsLogNoStart) {
  auto info = NewProfilerInfo();
  auto empty = NewProfilerInfoFmt("", {});
  EXPECT_EQ(info->Name(), "");
  EXPECT_EQ(All(), "");
}

}  // namespace
}  // namespace vq::test
