#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/errors.h"
#include "core/log_capture.h"
#include "kernel/clock.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

class ErrorsTest : public ::testing::Test {
 protected:
  ErrorsTest() : log_(std::make_shared<LogCapture>()) {
    ErrorKernel().Reset();
    ErrorKernel().SetLogFileInterface(0, log_);
  }
  ~ErrorsTest() override { ErrorKernel().Reset(); }
  std::shared_ptr<LogCapture> log_;
};

TEST_F(ErrorsTest, RepeatCountLogsThreeTimesThenStaysSilent) {
  tErrorDescr descr{500, 0, 0, 0, 1, 3, "Limited report", 0};
  for (int i = 0; i < 5; ++i) ProcessErrorDescrNoArgs(descr);
  EXPECT_EQ(log_->Count("500: Limited report"), 3);
  EXPECT_EQ(descr.Repeat, 1);
  EXPECT_FALSE(ErrorKernel().NeedProcessForCode(500));
}

TEST_F(ErrorsTest, IgnoredCodesAreSilentButARaisingDescriptorStillRaises) {
  IgnoreErrors({501});
  tErrorDescr quiet{501, 0, 0, 0, 1, 0, "Quiet", 0};
  EXPECT_NO_THROW(ProcessErrorDescrNoArgs(quiet));
  tErrorDescr raising{501, 1, 0, 0, 1, 0, "Loud", 0};
  try {
    ProcessErrorDescrNoArgs(raising);
    ADD_FAILURE() << "a raising descriptor raises";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 501);
    EXPECT_EQ(e.Message(), "Loud");
  }
  EXPECT_TRUE(log_->Lines().empty());
  // Not ignored: a raising descriptor logs and raises.
  tErrorDescr logged{502, 1, 0, 0, 1, 0, "Logged and raised", 0};
  EXPECT_THROW(ProcessErrorDescrNoArgs(logged), ProcessErrorException);
  EXPECT_EQ(log_->Count("502: Logged and raised"), 1);
}

TEST_F(ErrorsTest, ALoggedErrorShowsItsProtocolStackInOrder) {
  {
    TProtocolFrame outer("LoadCollection");
    TProtocolFrame middle("ReadItem");
    try {
      TProtocolFrame inner("ReadProperty");
      ProcessErrorMsg(150, "Broken property");
      throw ProcessErrorException(151, "passes the frames");
    } catch (const ProcessErrorException&) {
    }
    EXPECT_EQ(ErrorKernel().ProtocolStack().size(), 2u) << "the frame is popped when an exception passes";
  }
  EXPECT_TRUE(ErrorKernel().ProtocolStack().empty());
  EXPECT_EQ(log_->Count("150: Broken property | protocol stack: LoadCollection > ReadItem > ReadProperty"), 1);
}

TEST_F(ErrorsTest, MessagesByCodeRaiseOnlyWhenMarked) {
  std::vector<int> levels;
  SetErrorReportHook([&](const TNewErrorInfo& rec, bool&) { levels.push_back(rec.Level); });
  ProcessErrorMsg(7, "trace");
  ProcessErrorMsg(150, "not marked");
  RegisterExceptErrors({150});
  EXPECT_THROW(ProcessErrorMsg(150, "marked"), ProcessErrorException);
  SetErrorReportHook(nullptr);
  EXPECT_EQ(levels, (std::vector<int>{6, 3, 3}));
  LastErrorException last;
  EXPECT_EQ(last.Code, 150);
  EXPECT_EQ(last.Message(), "marked");
}

TEST_F(ErrorsTest, CodeListsAndMessageTexts) {
  RegisterExceptErrors({6});
  ApplyErrorCodeList("-5, 6 ,x,0,,-7y");
  EXPECT_FALSE(ErrorKernel().NeedProcessForCode(5));
  EXPECT_FALSE(ErrorKernel().IsExceptCode(6)) << "a positive number clears the marks";
  EXPECT_TRUE(ErrorKernel().NeedProcessForCode(7));
  struct Case {
    int code;
    const char* text;
    const char* expected;
  } cases[] = {{5,
                "\x01"
                "abc",
                "abc"},
               {5, "abc", "OVALISERR(5):abc"},
               {150, "", "OVALISERR(150):"}};
  for (auto& c : cases) EXPECT_EQ(ErrorMessageOf(c.code, c.text), c.expected) << c.text;
}

TEST_F(ErrorsTest, LogFilesAreCutToTheirNewestLines) {
  ManualClock clock;
  ScopedClock scope(clock);
  test::TTempFolder folder("vq_errors_cut");
  const std::filesystem::path file = folder.File("cut.log");
  ErrorKernel().SetLogFileInterface(0, nullptr);
  ErrorKernel().SetLogFileInfo(0, file.string(), 1000);
  for (int i = 0; i < 40; ++i) WriteToLog(0, "line " + std::to_string(i) + " of the main log");
  ASSERT_GT(std::filesystem::file_size(file), 1000u);
  CutErrorLogIfDue();
  clock.Advance(30001);
  CutErrorLogIfDue();
  EXPECT_LE(std::filesystem::file_size(file), 500u);
  std::ifstream in(file);
  std::string first, last, line;
  std::getline(in, first);
  while (std::getline(in, line)) last = line;
  EXPECT_NE(first.find("line "), std::string::npos) << "the cut starts at a whole line";
  EXPECT_NE(last.find("line 39 "), std::string::npos);
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace vq::test
