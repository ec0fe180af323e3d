#include "core/system/errormanager.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>

#include "core/data/queuedfile.h"
#include "core/system/errors.h"
#include "core/system/notifications.h"
#include "core/system/tracecheck.h"
#include "kernel/errorkernel.h"

namespace vq {

namespace {

constexpr int32_t kLogRing = 1 << 20;

// The main log: each line goes into the queue in one Write, so lines of
// different threads never mix.
class QueuedLogWriter final : public ILogWriter {
 public:
  QueuedLogWriter(const std::string& fileName, int32_t maxSize, int32_t archiveCount)
      : file_(fileName, maxSize, archiveCount, kLogRing, qwfDropOnError) {}
  void WriteLine(std::string_view line) override {
    std::string text = LogTimestamp() + " " + std::string(line) + "\n";
    file_.Write(text.data(), static_cast<int32_t>(text.size()));
  }

 private:
  TQueuedWriteFile file_;
};

// The record arrives with its message already formatted with the report's
// arguments ("** Illegal parameters **" appended when they did not fit).
void ReportHook(const TNewErrorInfo& rec, bool&) {
  const std::string& text = rec.FullMessage.empty() ? rec.MessageFormat : rec.FullMessage;
  const std::string code = std::to_string(rec.Code);
  if (rec.Code >= 100) {
    SendSysNotification(2, code, nullptr, text);
    const char* key = rec.Level == 1   ? "vq7.app.error.fatal"
                      : rec.Level == 2 ? "vq7.app.error.severe"
                      : rec.Level == 3 ? "vq7.app.error.normal"
                                       : nullptr;
    if (key) SendSysNotification(0, key, nullptr, ErrorMessageOf(rec.Code, text));
  } else {
    SendSysNotification(1, code, nullptr, text);
  }
  SendTestMessage(rec.Code, text);
}

// The hook's only uses of a trace: a listener's notification and the test
// harness's message.
[[gnu::hot]] bool TracesReachSomeone() {
  return SysNotificationsListened() || (TTestSupp::TestMode() && TTestSupp::TestPort() != 0);
}

}  // namespace

std::string TvqErrorManager::FatalLogName(const std::string& fileName) {
  if (fileName.empty()) return {};
  std::filesystem::path p(fileName);
  if (!p.has_extension()) return fileName + ".fatal";
  std::string ext = p.extension().string();
  return p.replace_extension(".fatal" + ext).string();
}

void TvqErrorManager::Start(const std::string& fileName, int32_t maxSize, int32_t archiveCount, int level) {
  SetErrorReportHook(ReportHook);
  SetReportHookTracesWanted(TracesReachSomeone);
  MarkKernelErrorInfo();
  TErrorKernel& kernel = ErrorKernel();
  kernel.SetLogFileInfo(TErrorKernel::kFatalLog, FatalLogName(fileName), maxSize);
  if (!fileName.empty()) {
    // Level 0 receives the errors as well: one writer on both would write them twice.
    const int main = level <= 0 ? 0 : 1;
    SetLogWriter(main, std::make_shared<QueuedLogWriter>(fileName, maxSize, archiveCount));
    SetLogWriter(1 - main, nullptr);
    kernel.SetLogFileInfo(1 - main, "", maxSize);
    return;
  }
  for (int level : {0, 1}) {
    SetLogWriter(level, nullptr);
    kernel.SetLogFileInfo(level, "", maxSize);
  }
}

void TvqErrorManager::Stop() {
  TErrorKernel& kernel = ErrorKernel();
  kernel.SetLogFileInfo(TErrorKernel::kFatalLog, "", 0);
  SetErrorReportHook(nullptr);
  SetLogWriter(0, nullptr);
  SetLogWriter(1, nullptr);
}

}  // namespace vq
