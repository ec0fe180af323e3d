// Error reporting over the error kernel: every failure and trace message goes
// through a descriptor (code, raise flag, repeat count, severity, format) or
// a code with a text; raised reports become ProcessErrorException. Protocol-
// stack frames bracket significant operations so a logged error shows where
// it happened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/errorkernel.h"
#include "rtl/sysutils.h"

namespace vq {

// One error a unit reports, declared once beside the code that uses it.
// Writable: Repeat counts down in place.
struct tErrorDescr {
  int32_t Code = 0;
  uint8_t Raise = 0;        // 1: report and raise (codes from 100 up)
  uint8_t KernelFlagA = 0;  // passed on as flag 4
  uint8_t KernelFlagB = 0;  // passed on as flag 16
  uint8_t NoLastError = 0;  // 0: the OS error number travels with the report
  uint16_t Repeat = 0;      // 0: unlimited; n: logged at most n times
  const char* Format = "";
  uint8_t Level = 0;  // 0: derived; 1 fatal, 2 severe, 3 normal
};

// A raised report: the code and the formatted message.
class ProcessErrorException : public Exception {
 public:
  // Code and the message from ErrorMessageOf(code, text).
  ProcessErrorException(int32_t code, std::string_view text);
  const char* ClassName() const noexcept override { return "ProcessErrorException"; }
  virtual int32_t GetErrorCode() const { return Code; }

  int32_t Code;

 protected:
  struct Raw {};
  ProcessErrorException(Raw, int32_t code, std::string message) : Exception(std::move(message)), Code(code) {}
};

// The kernel's last error of the calling task as an exception.
class LastErrorException : public ProcessErrorException {
 public:
  LastErrorException();
  const char* ClassName() const noexcept override { return "LastErrorException"; }
};

// Reports a descriptor without arguments (its format is the message).
void ProcessErrorDescrNoArgs(tErrorDescr& descr);

// Reports code with a finished text; raises ProcessErrorException only when
// the kernel marks the code raising. Level 3 from code 100 up, else 6.
void ProcessErrorMsg(int32_t code, std::string_view text);

// Writes a line to the log of level.
void WriteToLog(int level, std::string_view text);

// Mark codes as raising or as ignored.
void RegisterExceptErrors(std::initializer_list<int32_t> codes);
void IgnoreErrors(std::initializer_list<int32_t> codes);

// A comma-separated list of integers: -n ignores code n, n clears its marks;
// 0 and anything that is not a number are skipped.
void ApplyErrorCodeList(std::string_view text);

// Text beginning with character 1 without it; otherwise "OVALISERR(code):text".
std::string ErrorMessageOf(int32_t code, std::string_view text);

// Counts reports and cuts the log files on the 101st since the last cut or
// after 30,000 ms of the clock (the first call only notes the time).
void CutErrorLogIfDue();

// A hook that sees every report before the kernel (installed by the error
// manager); it may set raise.
using TErrorReportHook = std::function<void(const TNewErrorInfo& rec, bool& raise)>;
void SetErrorReportHook(TErrorReportHook hook);

// A saved copy of the calling task's error block, restored at the end of
// nested error handling.
class TSavedErrorInfo {
 public:
  TErrorBlock block;
};
std::unique_ptr<TSavedErrorInfo> SaveErrorInfo();
// Puts the block back; with raise the parked exception is raised again.
void RestoreErrorInfo(std::unique_ptr<TSavedErrorInfo> saved, bool raise);

// One frame of the calling task's protocol stack for the lifetime of the
// object; the frame is popped also when an exception passes.
class TProtocolFrame {
 public:
  explicit TProtocolFrame(std::string_view name);
  ~TProtocolFrame();
  TProtocolFrame(const TProtocolFrame&) = delete;
  TProtocolFrame& operator=(const TProtocolFrame&) = delete;
};

// The name of the exception being handled (its ClassName when it is an
// Exception) equals name, case-insensitively; false outside a handler.
bool IsExceptionClass(std::exception_ptr e, std::string_view name);

// The message of the exception being handled, "Unknown exception" when it
// cannot be read.
std::string GetExceptionText();

}  // namespace vq
