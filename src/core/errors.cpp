#include "core/errors.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <strings.h>

#include "kernel/clock.h"
#include "kernel/errorkernel.h"

namespace vq {

namespace {

constexpr size_t kShortText = 255;
constexpr size_t kLongText = 2048;
constexpr size_t kFullText = 4096;

std::string Cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

std::mutex gHookMutex;
TErrorReportHook gHook;

// Fills code, OS error and the texts of the exception being handled.
TNewErrorInfo FillErrorInfo(int32_t code, bool takeLastError, void* raiseAddress) {
  TNewErrorInfo rec;
  rec.Code = code;
  if (code < 100) return rec;
  if (takeLastError) rec.LastOSError = static_cast<uint32_t>(errno);
  rec.RaiseAddress = reinterpret_cast<uintptr_t>(raiseAddress);
  if (std::exception_ptr e = std::current_exception()) {
    if (!IsExceptionClass(e, "EAbort")) {
      std::string text = GetExceptionText();
      rec.ExceptionAddress = 0;
      rec.ExceptionMessage = Cut(text, kShortText);
      rec.LongExceptionText = Cut(text, kLongText);
    }
  }
  return rec;
}

class RaisedError : public ProcessErrorException {
 public:
  RaisedError(int32_t code, std::string message) : ProcessErrorException(Raw{}, code, std::move(message)) {}
};

enum class Mode { AlwaysRaise, NeverRaise, KernelDecides };

void ReportErrorInfo(TNewErrorInfo& rec, Mode mode) {
  TErrorKernel& kernel = ErrorKernel();
  bool need = kernel.NeedProcessForCode(rec.Code);
  if (rec.FullMessage.empty()) rec.FullMessage = Cut(rec.MessageFormat, kFullText);
  bool raise = false;
  TErrorReportHook hook;
  {
    std::lock_guard<std::mutex> lock(gHookMutex);
    hook = gHook;
  }
  if (hook) {
    try {
      hook(rec, raise);
    } catch (...) {
    }
  }
  kernel.ProcessFormatErrorRec(rec, raise);
  if (need) CutErrorLogIfDue();
  if (mode == Mode::AlwaysRaise || (mode == Mode::KernelDecides && raise)) {
    kernel.ErrorInfo().Byte256 = kernel.ErrorInfo().Byte258;
    throw RaisedError(rec.Code, rec.FullMessage);
  }
}

}  // namespace

ProcessErrorException::ProcessErrorException(int32_t code, std::string_view text)
    : Exception(ErrorMessageOf(code, text)), Code(code) {}

LastErrorException::LastErrorException()
    : ProcessErrorException(Raw{}, ErrorKernel().LastError(), ErrorKernel().LastErrorMessage()) {}

void ProcessErrorDescrNoArgs(tErrorDescr& descr) {
  TNewErrorInfo rec = FillErrorInfo(descr.Code, descr.NoLastError == 0, __builtin_return_address(0));
  rec.Level = descr.Level ? descr.Level : descr.Code < 100 ? 6 : descr.Repeat >= 1 ? 4 : 3;
  rec.MessageFormat = Cut(descr.Format ? descr.Format : "", kShortText);
  rec.FullMessage = Cut(descr.Format ? descr.Format : "", kFullText);
  bool need = ErrorKernel().NeedProcessForCode(descr.Code);
  if (!descr.Raise && !need) return;
  if (descr.Code >= 100 && need) {
    if (descr.Repeat > 1)
      --descr.Repeat;
    else if (descr.Repeat == 1)
      rec.IgnoreFromNow = true;
  }
  rec.Flags = 8 | (descr.KernelFlagA ? 4 : 0) | (descr.KernelFlagB ? 16 : 0);
  ReportErrorInfo(rec, descr.Raise && descr.Code >= 100 ? Mode::AlwaysRaise : Mode::NeverRaise);
}

void ProcessErrorMsg(int32_t code, std::string_view text) {
  TNewErrorInfo rec = FillErrorInfo(code, true, __builtin_return_address(0));
  rec.MessageFormat = Cut(text, kShortText);
  rec.FullMessage = Cut(text, kFullText);
  rec.Level = code >= 100 ? 3 : 6;
  ReportErrorInfo(rec, Mode::KernelDecides);
}

void WriteToLog(int level, std::string_view text) { ErrorKernel().OutStringToLog(level, text); }

void RegisterExceptErrors(std::initializer_list<int32_t> codes) {
  for (int32_t c : codes) ErrorKernel().ExceptError(c);
}

void IgnoreErrors(std::initializer_list<int32_t> codes) {
  for (int32_t c : codes) ErrorKernel().IgnoreError(c);
}

void ApplyErrorCodeList(std::string_view text) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    std::string item(text.substr(start, end - start));
    start = end + 1;
    size_t b = item.find_first_not_of(" \t");
    size_t e = item.find_last_not_of(" \t");
    if (b == std::string::npos) continue;
    item = item.substr(b, e - b + 1);
    char* stop = nullptr;
    errno = 0;
    long n = std::strtol(item.c_str(), &stop, 10);
    if (errno || stop == item.c_str() || *stop || n == 0 || n > INT32_MAX || n < -INT32_MAX) continue;
    if (n < 0)
      ErrorKernel().IgnoreError(static_cast<int32_t>(-n));
    else
      ErrorKernel().ClearErrorSpecials(static_cast<int32_t>(n));
  }
}

std::string ErrorMessageOf(int32_t code, std::string_view text) {
  if (!text.empty() && text[0] == '\x01') return std::string(text.substr(1));
  return "OVALISERR(" + std::to_string(code) + "):" + std::string(text);
}

void CutErrorLogIfDue() {
  // Reports come from tasks and OS threads alike, so the counter is guarded.
  static std::mutex m;
  static int count = 0;
  static bool started = false;
  static int64_t lastCut = 0;
  bool cut = false;
  {
    std::lock_guard<std::mutex> lock(m);
    int64_t now = CurrentClock().NowMs();
    if (!started) {
      started = true;
      lastCut = now;
      return;
    }
    if (++count >= 101 || now - lastCut > 30000) {
      count = 0;
      lastCut = now;
      cut = true;
    }
  }
  if (cut) ErrorKernel().CutErrorFileIfNeed();
}

void SetErrorReportHook(TErrorReportHook hook) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gHook = std::move(hook);
}

std::unique_ptr<TSavedErrorInfo> SaveErrorInfo() {
  auto saved = std::make_unique<TSavedErrorInfo>();
  saved->block = ErrorKernel().ErrorInfo();
  if (std::exception_ptr e = std::current_exception()) saved->block.ParkedException = e;
  return saved;
}

void RestoreErrorInfo(std::unique_ptr<TSavedErrorInfo> saved, bool raise) {
  if (!saved) return;
  std::exception_ptr parked = saved->block.ParkedException;
  ErrorKernel().ErrorInfo() = std::move(saved->block);
  ErrorKernel().ErrorInfo().ParkedException = nullptr;
  if (raise && parked) std::rethrow_exception(parked);
}

TProtocolFrame::TProtocolFrame(std::string_view name) { ErrorKernel().EnterProtocolStack(name); }

TProtocolFrame::~TProtocolFrame() { ErrorKernel().LeaveProtocolStack(); }

bool IsExceptionClass(std::exception_ptr e, std::string_view name) {
  if (!e) return false;
  try {
    std::rethrow_exception(e);
  } catch (const Exception& ex) {
    std::string own = ex.ClassName();
    return own.size() == name.size() && ::strncasecmp(own.data(), name.data(), name.size()) == 0;
  } catch (...) {
    return false;
  }
}

std::string GetExceptionText() {
  std::exception_ptr e = std::current_exception();
  if (!e) return "";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace vq
