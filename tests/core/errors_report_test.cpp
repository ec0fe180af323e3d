#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/log_capture.h"
#include "core/system/errors.h"
#include "rtl/clock.h"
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
  tErrorDescr descr{.Code = 500, .NoLastError = 1, .Repeat = 3, .Format = "Limited report"};
  for (int i = 0; i < 5; ++i) ProcessErrorDescrNoArgs(descr);
  EXPECT_EQ(log_->Count("500: Limited report"), 3);
  EXPECT_EQ(descr.Repeat, 1);
  EXPECT_FALSE(ErrorKernel().NeedProcessForCode(500));
}

TEST_F(ErrorsTest, IgnoredCodesAreSilentButARaisingDescriptorStillRaises) {
  IgnoreErrors({501});
  tErrorDescr quiet{.Code = 501, .NoLastError = 1, .Format = "Quiet"};
  EXPECT_NO_THROW(ProcessErrorDescrNoArgs(quiet));
  tErrorDescr raising{.Code = 501, .Raise = 1, .NoLastError = 1, .Format = "Loud"};
  try {
    ProcessErrorDescrNoArgs(raising);
    ADD_FAILURE() << "a raising descriptor raises";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 501);
    EXPECT_EQ(e.Message(), "Loud");
  }
  EXPECT_TRUE(log_->Lines().empty());
  // Not ignored: a raising descriptor logs and raises.
  tErrorDescr logged{.Code = 502, .Raise = 1, .NoLastError = 1, .Format = "Logged and raised"};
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

// A frame entered again at the same depth reuses the slot of the one before:
// a name of the same length but other text, a shorter and a longer one each
// show as entered; an inner frame leaves the reported errors, the outermost
// clears them.
TEST_F(ErrorsTest, FramesEnteredAgainShowTheirOwnNameAndOnlyTheOutermostClearsTheErrors) {
  using Stack = std::vector<std::string>;
  {
    TProtocolFrame outer("Commit");
    for (const char* name : {"ReadItem", "ReadItem", "SaveItem", "Save", "WriteTheItem"}) {
      TProtocolFrame inner(name);
      EXPECT_EQ(ErrorKernel().ProtocolStack(), (Stack{"Commit", name}));
      ProcessErrorMsg(150, "reported inside");
    }
    EXPECT_EQ(ErrorKernel().ProtocolStack(), Stack{"Commit"});
    EXPECT_FALSE(ErrorKernel().ErrorInfo().ErrorStack.empty()) << "an inner frame's end keeps the errors";
  }
  EXPECT_TRUE(ErrorKernel().ProtocolStack().empty());
  EXPECT_TRUE(ErrorKernel().ErrorInfo().ErrorStack.empty()) << "the outermost frame's end clears them";
  EXPECT_EQ(log_->Count("150: reported inside | protocol stack: Commit > SaveItem"), 1);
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
  in.close();
  // The kernel keeps its log open: after the cut it writes to the new file.
  WriteToLog(0, "after the cut");
  std::ifstream again(file);
  last.clear();
  while (std::getline(again, line)) last = line;
  EXPECT_NE(last.find("after the cut"), std::string::npos);
  ErrorKernel().SetLogFileInfo(0, "", 0);
  std::filesystem::remove(file);
}

std::vector<std::string> FileLines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Traces are buffered in the open file; an error flushes them with it, in
// order, and two levels naming one file write through one handle.
TEST_F(ErrorsTest, LogFileKeepsTracesBufferedUntilAnErrorOrASecondPasses) {
  ManualClock clock;
  ScopedClock scope(clock);
  test::TTempFolder folder("vq_errors_open");
  const std::filesystem::path file = folder.File("main.log");
  ErrorKernel().SetLogFileInterface(0, nullptr);
  ErrorKernel().SetLogFileInfo(0, file.string(), 0);
  ErrorKernel().SetLogFileInfo(1, file.string(), 0);
  ProcessErrorFmt(21, "trace %d", {1});
  EXPECT_TRUE(FileLines(file).empty()) << "a trace waits in the buffer";
  ProcessErrorFmt(150, "error %s", {"two"});
  std::vector<std::string> lines = FileLines(file);
  ASSERT_EQ(lines.size(), 3u) << "the trace, then the error on levels 0 and 1";
  EXPECT_NE(lines[0].find("21: trace 1"), std::string::npos);
  EXPECT_NE(lines[1].find("150: error two"), std::string::npos);
  EXPECT_NE(lines[2].find("150: error two"), std::string::npos);
  ProcessErrorFmt(21, "trace %d", {3});
  EXPECT_EQ(FileLines(file).size(), 3u);
  clock.Advance(1000);
  ProcessErrorFmt(21, "trace %d", {4});
  lines = FileLines(file);
  ASSERT_EQ(lines.size(), 5u) << "a second after the last flush";
  EXPECT_NE(lines[4].find("21: trace 4"), std::string::npos);
  ProcessErrorFmt(21, "trace %d", {5});
  ErrorKernel().SetLogFileInfo(0, "", 0);
  ErrorKernel().SetLogFileInfo(1, "", 0);
  lines = FileLines(file);
  ASSERT_EQ(lines.size(), 6u) << "switching the file off writes out the rest";
  EXPECT_NE(lines[5].find("21: trace 5"), std::string::npos);
}

// A trace nobody writes is dropped before it is formatted and leaves the
// error being handled as the last one; where it goes somewhere, it is
// formatted and logged as before.
TEST_F(ErrorsTest, TracesAreFormattedOnlyWhereSomethingTakesThem) {
  struct Case {
    const char* what;
    bool mainWriter, errorWriter, hook;
    bool traceSeen;
  };
  const Case cases[] = {
      {"no destination", false, false, false, false},
      {"only the error level", false, true, false, false},
      {"the main log", true, false, false, true},
      {"a report hook", false, false, true, true},
  };
  for (const Case& c : cases) {
    ErrorKernel().Reset();
    auto main = std::make_shared<LogCapture>();
    auto errors = std::make_shared<LogCapture>();
    if (c.mainWriter) ErrorKernel().SetLogFileInterface(0, main);
    if (c.errorWriter) ErrorKernel().SetLogFileInterface(1, errors);
    std::vector<std::string> hooked;
    if (c.hook) SetErrorReportHook([&](const TNewErrorInfo& rec, bool&) { hooked.push_back(rec.FullMessage); });
    ProcessErrorFmt(150, "the error %d", {1});
    tErrorDescr trace{.Code = 33, .NoLastError = 1, .Format = "step %s(%d)"};
    ProcessErrorDescr(trace, {"write", 7});
    SetErrorReportHook(nullptr);
    const bool seen = main->Count("33: step write(7)") == 1 ||
                      std::find(hooked.begin(), hooked.end(), "step write(7)") != hooked.end();
    EXPECT_EQ(seen, c.traceSeen) << c.what;
    EXPECT_EQ(ErrorKernel().LastError(), c.traceSeen ? 33 : 150) << c.what;
    if (c.errorWriter) {
      EXPECT_EQ(errors->Count("150: the error 1"), 1) << c.what;
    }
  }
}

}  // namespace
}  // namespace vq::test
