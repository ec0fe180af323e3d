#include "core/system/errormanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/system/errors.h"
#include "core/system/notifications.h"
#include "core/system/tracecheck.h"
#include "kernel/errorkernel.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

namespace fs = std::filesystem;

class Collector : public ISysNotificationListener {
 public:
  struct Item {
    int kind;
    std::string key, payload;
  };
  void Notify(uint8_t kind, const std::string& key, TObject* sender, const std::string& payload) override {
    EXPECT_EQ(sender, nullptr);
    items.push_back({kind, key, payload});
  }
  std::string GetListenerName() override { return "collector"; }
  std::vector<Item> items;
};

class ErrorManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoneSysNotifications();
    ErrorKernel().Reset();
    collector_ = std::make_shared<Collector>();
    RegisterSysNotificationListener(collector_);
  }
  void TearDown() override {
    TvqErrorManager::Stop();
    DoneSysNotifications();
    ErrorKernel().Reset();
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  test::TTempFolder folder_{"vqerrman"};
  std::string dir_ = folder_.Path() + "/";
  std::shared_ptr<Collector> collector_;
};

TEST_F(ErrorManagerTest, ReportsBecomeNotificationsBySeverity) {
  TvqErrorManager::Start(dir_ + "app.log", 0, 2);
  ProcessErrorMsg(150, "disk is full");
  ASSERT_EQ(collector_->items.size(), 2u);
  EXPECT_EQ(collector_->items[0].kind, 2);
  EXPECT_EQ(collector_->items[0].key, "150");
  EXPECT_EQ(collector_->items[0].payload, "disk is full");
  EXPECT_EQ(collector_->items[1].kind, 0);
  EXPECT_EQ(collector_->items[1].key, "vq7.app.error.normal");
  EXPECT_EQ(collector_->items[1].payload, ErrorMessageOf(150, "disk is full"));

  collector_->items.clear();
  ProcessErrorMsg(7, "a trace");
  ASSERT_EQ(collector_->items.size(), 1u);
  EXPECT_EQ(collector_->items[0].kind, 1);
  EXPECT_EQ(collector_->items[0].key, "7");

  collector_->items.clear();
  tErrorDescr fatal{.Code = 310, .NoLastError = 1, .Format = "engine stopped", .Level = 1};
  ProcessErrorDescrNoArgs(fatal);
  ASSERT_EQ(collector_->items.size(), 2u);
  EXPECT_EQ(collector_->items[1].key, "vq7.app.error.fatal");

  TvqErrorManager::Stop();
  collector_->items.clear();
  ProcessErrorMsg(151, "after stop");
  EXPECT_TRUE(collector_->items.empty());
}

// With the log of errors only, a trace is wanted by the hook only while a
// listener or the test harness can receive it; errors always reach it.
TEST_F(ErrorManagerTest, TracesReachTheHookOnlyWhileSomeoneListens) {
  DoneSysNotifications();
  TvqErrorManager::Start(dir_ + "errors.log", 0, 2, 1);
  EXPECT_TRUE(TraceGoesNowhere(7));
  EXPECT_FALSE(TraceGoesNowhere(150));
  ProcessErrorMsg(7, "nobody hears this");
  RegisterSysNotificationListener(collector_);
  EXPECT_FALSE(TraceGoesNowhere(7)) << "a listener registered later is seen at once";
  ProcessErrorMsg(7, "a heard trace");
  ASSERT_EQ(collector_->items.size(), 1u);
  EXPECT_EQ(collector_->items[0].kind, 1);
  EXPECT_EQ(collector_->items[0].payload, "a heard trace");
  DoneSysNotifications();
  EXPECT_TRUE(TraceGoesNowhere(7));
  TvqErrorManager::Start(dir_ + "all.log", 0, 2, 0);
  EXPECT_FALSE(TraceGoesNowhere(7)) << "a log of every line writes traces";
}

TEST_F(ErrorManagerTest, ReportsWithArgumentsCarryTheFormattedText) {
  TvqErrorManager::Start(dir_ + "app.log", 0, 2);
  EXPECT_NE(ErrorKernel().ErrorInfo().Flags259 & 4, 0);  // the block is marked as configured
  ProcessErrorFmt(150, "disk %s is %d%% full", {TVarRec("C:"), TVarRec(97)});
  ASSERT_EQ(collector_->items.size(), 2u);
  EXPECT_EQ(collector_->items[0].payload, "disk C: is 97% full");
  EXPECT_EQ(collector_->items[1].payload, ErrorMessageOf(150, "disk C: is 97% full"));

  // Arguments that do not fit leave the format with the marker, once.
  const std::pair<const char*, const char*> cases[] = {
      {"%d items", "%d items** Illegal parameters **"},
      {"%d items** Illegal parameters **", "%d items** Illegal parameters **"},
  };
  for (const auto& [format, payload] : cases) {
    collector_->items.clear();
    ProcessErrorFmt(7, format, {TVarRec("many")});
    ASSERT_EQ(collector_->items.size(), 1u);
    EXPECT_EQ(collector_->items[0].kind, 1);
    EXPECT_EQ(collector_->items[0].payload, payload);
  }
}

TEST_F(ErrorManagerTest, MainLogGoesThroughTheQueuedFileAndRotates) {
  TvqErrorManager::Start(dir_ + "app.log", 300, 2);
  for (int i = 0; i < 40; ++i) WriteToLog(0, "log line number " + std::to_string(i));
  TvqErrorManager::Stop();  // the queue is written out when the writer goes
  EXPECT_TRUE(fs::exists(dir_ + "app.tx1"));
  std::string newest = Read("app.log").empty() ? Read("app.tx1") : Read("app.log");
  EXPECT_NE(newest.find("log line number 39\n"), std::string::npos);
}

TEST(ErrorManagerNames, FatalLogBesideTheMainLog) {
  EXPECT_EQ(TvqErrorManager::FatalLogName("/var/log/x.log"), "/var/log/x.fatal.log");
  EXPECT_EQ(TvqErrorManager::FatalLogName("logs/vq7man"), "logs/vq7man.fatal");
  EXPECT_EQ(TvqErrorManager::FatalLogName(""), "");
}

}  // namespace
}  // namespace vq::test
