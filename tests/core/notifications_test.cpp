#include "core/system/notifications.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <stdexcept>
#include <thread>

#include "core/system/errors.h"
#include "kernel/errorkernel.h"

namespace vq::test {
namespace {

struct Received {
  std::string listener;
  int kind;
  std::string key;
  std::string payload;
};

class Recorder : public ISysNotificationListener {
 public:
  Recorder(std::string name, std::vector<Received>& log) : name_(std::move(name)), log_(log) {}
  void Notify(uint8_t kind, const std::string& key, TObject*, const std::string& payload) override {
    log_.push_back({name_, kind, key, payload});
    if (throwStd) throw std::runtime_error("not ours");
    if (throwVq) throw Exception("listener broke");
  }
  std::string GetListenerName() override { return name_; }
  bool throwVq = false;
  bool throwStd = false;

 private:
  std::string name_;
  std::vector<Received>& log_;
};

class NotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DoneSysNotifications();
    ErrorKernel().Reset();
  }
  void TearDown() override {
    DoneSysNotifications();
    ErrorKernel().Reset();
  }
  std::vector<Received> log_;
};

TEST_F(NotificationsTest, DeliveredInSlotOrder) {
  SendSysNotification(0, "nobody", nullptr, "listens");  // no listener yet: nothing happens
  auto first = std::make_shared<Recorder>("first", log_);
  auto second = std::make_shared<Recorder>("second", log_);
  EXPECT_EQ(RegisterSysNotificationListener(first), 0);
  EXPECT_EQ(RegisterSysNotificationListener(second), 1);
  SendSysNotification(2, "vq7.app.error.normal", nullptr, "payload");
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0].listener, "first");
  EXPECT_EQ(log_[1].listener, "second");
  EXPECT_EQ(log_[1].kind, 2);
  EXPECT_EQ(log_[1].key, "vq7.app.error.normal");
  EXPECT_EQ(log_[1].payload, "payload");
}

TEST_F(NotificationsTest, ListenerFailureStopsDeliveryAsError2343) {
  auto first = std::make_shared<Recorder>("first", log_);
  auto second = std::make_shared<Recorder>("second", log_);
  RegisterSysNotificationListener(first);
  RegisterSysNotificationListener(second);
  first->throwVq = true;
  try {
    SendSysNotification(1, "7", nullptr, "x");
    FAIL() << "no error";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 2343);
    EXPECT_NE(e.Message().find("TSysNotification.Notify exception: listener broke (name=first, kind=1, RoutingKey=7"),
              std::string::npos)
        << e.Message();
  }
  EXPECT_EQ(log_.size(), 1u);
  // The lock was released: another thread can deliver.
  first->throwVq = false;
  std::thread([] { SendSysNotification(0, "again", nullptr, ""); }).join();
  EXPECT_EQ(log_.size(), 3u);
  // Exceptions from outside the Exception family pass unchanged.
  first->throwStd = true;
  EXPECT_THROW(SendSysNotification(0, "k", nullptr, ""), std::runtime_error);
}

TEST(TestSupp, CommandLine) {
  struct Case {
    std::vector<std::string> params;
    bool mode;
    uint16_t port;
  };
  const Case cases[] = {
      {{"/TESTPORT:5000"}, false, 5000},
      {{"-testmode", "testport:abc"}, true, 0},
      {{"/TestMode", "x", "--testport:12", "testport:13"}, true, 12},
      {{"testMode"}, false, 0},
      {{"-testmodeX", "testport:70000"}, false, 0},
      {{}, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TTestSupp::ParseTestMode(c.params), c.mode) << ::testing::PrintToString(c.params);
    EXPECT_EQ(TTestSupp::ParseTestPort(c.params), c.port) << ::testing::PrintToString(c.params);
  }
}

// The answers are read once, when first asked; a command line set later
// (before or after that first question) still decides every later answer.
TEST(TestSupp, ASetCommandLineDecidesTheAnswersAfterTheFirstQuestion) {
  TTestSupp::TestMode();  // asked first: the once-read has happened
  struct Case {
    std::vector<std::string> params;
    bool mode;
    uint16_t port;
  };
  const Case cases[] = {
      {{"-testMode", "testport:4321"}, true, 4321},
      {{"testport:80"}, false, 80},
      {{"/testmode"}, true, 0},
      {{}, false, 0},
  };
  for (const auto& c : cases) {
    TTestSupp::SetCommandLine(c.params);
    EXPECT_EQ(TTestSupp::TestMode(), c.mode) << ::testing::PrintToString(c.params);
    EXPECT_EQ(TTestSupp::TestPort(), c.port) << ::testing::PrintToString(c.params);
  }
}

// A harness on an ephemeral loopback port.
class Harness {
 public:
  Harness() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 4);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ~Harness() {
    if (conn_ >= 0) ::close(conn_);
    ::close(listen_);
  }
  // Whether a connection or data is waiting, without blocking.
  bool Pending() {
    pollfd p{conn_ >= 0 ? conn_ : listen_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  // One line, or what arrived before a 5 s limit: a lost line fails the test instead of hanging it.
  std::string ReadLine() {
    std::string line;
    if (conn_ < 0) {
      if (!Readable(listen_)) return line;
      conn_ = ::accept(listen_, nullptr, nullptr);
    }
    char c;
    while (Readable(conn_) && ::recv(conn_, &c, 1, 0) == 1) {
      line += c;
      if (c == '\n') break;
    }
    return line;
  }
  uint16_t port = 0;

 private:
  static bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) > 0;
  }
  int listen_ = -1;
  int conn_ = -1;
};

TEST(TestSupp, SendsOnlyInTestModeToTheLocalHarness) {
  ErrorKernel().Reset();
  Harness harness;
  const std::string port = "testport:" + std::to_string(harness.port);
  TTestSupp::SetCommandLine({port});
  SendTestMessage(150, "without the switch");
  EXPECT_FALSE(harness.Pending());

  TTestSupp::SetCommandLine({"-testMode", port});
  ErrorKernel().IgnoreError(77);
  SendTestMessage(77, "ignored code");
  EXPECT_FALSE(harness.Pending());
  ErrorKernel().IgnoreError(43);
  SendTestMessage(43, "always sent");
  EXPECT_TRUE(
      std::regex_match(harness.ReadLine(), std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d:\d{3} 43: always sent\n)")));
  SendTestMessage(150, "second");
  EXPECT_NE(harness.ReadLine().find(" 150: second\n"), std::string::npos);

  TTestSupp::SetCommandLine({});
  ErrorKernel().Reset();
}

TEST(ColourHelpers, ClampAndFade) {
  EXPECT_EQ(ClampInt(300, 0, 255), 255);
  EXPECT_EQ(ClampInt(-5, 0, 255), 0);
  EXPECT_EQ(ClampInt(7, 0, 255), 7);
  struct Case {
    uint32_t colour, target;
    int steps, step;
    uint32_t result;
  };
  const Case cases[] = {
      {0x000000, 0xFFFFFF, 10, 10, 0xFFFFFF},
      {0x000000, 0xFFFFFF, 10, 5, 0x7F7F7F},  // halfway, toward the first colour
      {0xFFFFFF, 0x000000, 10, 5, 0x808080},
      {0x102030, 0xF0E0D0, 0, 5, 0x102030},
      {0x102030, 0xF0E0D0, 10, 0, 0x102030},
      {0xAA000000 | 0x10, 0x20, 1, 1, 0x20},  // the fourth byte is dropped
  };
  for (const auto& c : cases)
    EXPECT_EQ(FadeColor(c.colour, c.target, c.steps, c.step), c.result) << std::hex << c.colour << " " << c.target;
}

}  // namespace
}  // namespace vq::test
