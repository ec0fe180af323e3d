#include "core/system/errors.h"

#include <strings.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/system/tracecheck.h"
#include "core/system/varray.h"
#include "kernel/errorkernel.h"
#include "kernel/errorkernel_p.h"
#include "rtl/classes.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/streams.h"

namespace vq {

namespace {

constexpr size_t kShortText = 255;
constexpr size_t kLongText = 2048;
constexpr size_t kFullText = 4096;

std::string Cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

std::mutex gHookMutex;
TErrorReportHook gHook;
std::atomic<bool> gHookSet{false};
std::atomic<TTracesWanted> gTracesWanted{nullptr};
TErrorArgTranslateHook gArgTranslateHook;

template <class T>
T Guarded(const T& value) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  return value;
}

// Saved details of the exception caught first. Reports come from tasks and
// OS threads alike, so each thread keeps its own.
thread_local TNewErrorInfo tSavedInfo;
thread_local bool tSavedPending = false;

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

// The record of a new report: the saved details when a handler saved them
// for a code from 100 up, else fresh ones.
TNewErrorInfo NewErrorInfo(int32_t code, bool takeLastError, void* raiseAddress) {
  if (code >= 100 && tSavedPending) {
    TNewErrorInfo rec = tSavedInfo;
    rec.Code = code;
    return rec;
  }
  return FillErrorInfo(code, takeLastError, raiseAddress);
}

class RaisedError : public ProcessErrorException {
 public:
  RaisedError(int32_t code, std::string message, std::unique_ptr<tVarRecsStorage> storage)
      : ProcessErrorException(Raw{}, code, std::move(message)) {
    SetArgs(std::move(storage));
  }
};

enum class Mode { AlwaysRaise, NeverRaise, KernelDecides };

void ReportErrorInfo(TNewErrorInfo& rec, std::span<const TVarRec> args, Mode mode,
                     std::unique_ptr<tVarRecsStorage> storage) {
  tSavedPending = false;
  TErrorKernel& kernel = ErrorKernel();
  bool need = kernel.NeedProcessForCode(rec.Code);
  if (rec.FullMessage.empty() && (need || mode != Mode::NeverRaise))
    rec.FullMessage =
        Cut(args.empty() ? rec.MessageFormat : FormatErrorText(rec.Code, rec.MessageFormat, args), kFullText);
  bool raise = false;
  if (TErrorReportHook hook = Guarded(gHook)) {
    try {
      hook(rec, raise);
    } catch (...) {
    }
  }
  kernel.ProcessFormatErrorRec(rec, raise);
  if (need) CutErrorLogIfDue();
  if (mode == Mode::AlwaysRaise || (mode == Mode::KernelDecides && raise)) {
    if (!storage) storage = std::make_unique<tVarRecsStorage>(rec.Code, args, rec.MessageFormat);
    kernel.ErrorInfo().Byte256 = kernel.ErrorInfo().Byte258;
    std::string message = rec.FullMessage.empty() ? kernel.ErrorInfo().LastMessage : rec.FullMessage;
    throw RaisedError(rec.Code, std::move(message), std::move(storage));
  }
}

// A trace (a code below 100 that cannot raise) that no log level writes and
// no report hook sees is dropped before anything is formatted: traces sit
// on hot paths and are mostly switched off. It leaves the error block as it
// was, so the last error stays the one being handled.
void ProcessErrorCore(tErrorDescr& descr, std::span<const TVarRec> args, std::unique_ptr<tVarRecsStorage> storage,
                      void* raiseAddress) {
  if (!descr.Raise && TraceGoesNowhere(descr.Code, descr.Level ? descr.Level : 6)) return;
  TNewErrorInfo rec = NewErrorInfo(descr.Code, descr.NoLastError == 0, raiseAddress);
  rec.Level = descr.Level ? descr.Level : descr.Code < 100 ? 6 : descr.Repeat >= 1 ? 4 : 3;
  rec.MessageFormat = Cut(descr.Format ? descr.Format : "", kShortText);
  if (args.empty()) rec.FullMessage = Cut(descr.Format ? descr.Format : "", kFullText);
  tSavedPending = false;
  bool need = ErrorKernel().NeedProcessForCode(descr.Code);
  if (!descr.Raise && !need) return;
  if (descr.Code >= 100 && need) {
    if (descr.Repeat > 1)
      --descr.Repeat;
    else if (descr.Repeat == 1)
      rec.IgnoreFromNow = true;
  }
  rec.Flags = 8 | (descr.KernelFlagA ? 4 : 0) | (descr.KernelFlagB ? 16 : 0);
  bool raising = descr.Raise && descr.Code >= 100;
  if (raising && !storage) storage = std::make_unique<tVarRecsStorage>(descr.Code, args, rec.MessageFormat);
  ReportErrorInfo(rec, args, raising ? Mode::AlwaysRaise : Mode::NeverRaise, std::move(storage));
}

}  // namespace

[[gnu::hot]] bool TraceGoesNowhere(int32_t code, uint8_t level) {
  if (code >= 100) return false;
  if (gHookSet.load(std::memory_order_relaxed)) {
    const TTracesWanted wanted = gTracesWanted.load(std::memory_order_relaxed);
    if (wanted == nullptr || wanted()) return false;
  }
  return !ErrorLogWritesAnyOf(1u | (level == 1 ? 1u << TErrorKernel::kFatalLog : 0u));
}

namespace {

void ProcessTextCore(int32_t code, std::string_view text, std::span<const TVarRec> args, void* raiseAddress) {
  if (TraceGoesNowhere(code, 6)) return;
  TNewErrorInfo rec = NewErrorInfo(code, true, raiseAddress);
  rec.MessageFormat = Cut(text, kShortText);
  if (args.empty()) rec.FullMessage = Cut(text, kFullText);
  rec.Level = code >= 100 ? 3 : 6;
  ReportErrorInfo(rec, args, Mode::KernelDecides, nullptr);
}

}  // namespace

void SetErrorArgTranslateHook(TErrorArgTranslateHook hook) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gArgTranslateHook = std::move(hook);
}

std::string FormatErrorText(int32_t code, std::string_view format, std::span<const TVarRec> args) {
  if (!format.empty() && format[0] == '\x01') format.remove_prefix(1);
  std::string translated = ErrorKernel().TranslateErrorMessage(code, std::string(format));
  try {
    if (TErrorArgTranslateHook hook = Guarded(gArgTranslateHook)) {
      TArrayOfConst translatedArgs(args.begin(), args.end());
      for (size_t i = 0; i < translatedArgs.size(); ++i) {
        TVarRec& a = translatedArgs[i];
        if (a.VType != vtString && a.VType != vtPChar && a.VType != vtAnsiString) continue;
        std::string text = a.VString();
        hook(code, static_cast<int>(i), text);
        a = TVarRec(std::move(text));
      }
      return Format(translated, translatedArgs);
    }
    return Format(translated, args);
  } catch (const Exception&) {
    static constexpr std::string_view kIllegal = "** Illegal parameters **";
    if (translated.find(kIllegal) == std::string::npos) translated += kIllegal;
    return translated;
  }
}

tVarRecsStorage::tVarRecsStorage() = default;

std::int32_t tVarRecsStorage::QueryInterface(const TGUID& iid, void** obj) {
  if (iid == IErrorStackText::IID || iid == IInterface::IID) {
    *obj = static_cast<IErrorStackText*>(this);
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

tVarRecsStorage::tVarRecsStorage(int32_t code, std::span<const TVarRec> args, std::string_view format) {
  SetValues(format, args);
  std::exception_ptr handled = std::current_exception();
  if (handled) ExcMessage = GetExceptionText();
  std::string text = args.empty() ? std::string(format) : GetText(code);
  const TStrings* inherited = nullptr;
  if (handled) {
    try {
      std::rethrow_exception(handled);
    } catch (const ProcessErrorException& e) {
      inherited = e.GetArgsErrorStack();
      if (inherited) ErrorStack.Assign(*inherited);
    } catch (...) {
    }
  }
  if (!inherited) {
    const std::deque<int32_t>& stack = ErrorKernel().ErrorInfo().ErrorStack;
    size_t skip = 0;
    while (skip < stack.size() && stack[skip] == code) ++skip;
    if (skip == 0 && !stack.empty() && ((stack.size() > 1 && stack[0] == stack[1]) || stack[0] == 0)) skip = 1;
    for (size_t i = stack.size(); i > skip; --i)
      ErrorStack.Add(std::to_string(stack[i - 1]) + "=error " + std::to_string(stack[i - 1]));
    if (!ExcMessage.empty() && text.find(ExcMessage) == std::string::npos) text += ": " + ExcMessage;
  }
  ErrorStack.Add(std::to_string(code) + "=" + text);
}

void tVarRecsStorage::SetValues(std::string_view format, std::span<const TVarRec> args) {
  Mes = std::string(format);
  TMemoryStream stream;
  WriteVarArray(stream, args);
  stream.SetPosition(0);
  ReadValues(stream);
}

std::string tVarRecsStorage::GetText(int32_t code) const { return FormatErrorText(code, Mes, values_); }

void tVarRecsStorage::Assign(const tVarRecsStorage& source) {
  if (&source == this) return;
  TMemoryStream stream;
  source.WriteValues(stream);
  stream.SetPosition(0);
  ReadValues(stream);
  Mes = source.Mes;
  ErrorStack = source.ErrorStack;
  ExcMessage = source.ExcMessage;
}

void tVarRecsStorage::WriteValues(TStream& stream) const { WriteVarArray(stream, values_); }

void tVarRecsStorage::ReadValues(TStream& stream) {
  std::vector<std::unique_ptr<TObject>> objects;
  TArrayOfConst values = ReadVarArray(stream, objects, TPersistent::StaticClass());
  values_ = std::move(values);
  objects_ = std::move(objects);
}

ProcessErrorException::ProcessErrorException(int32_t code, std::string_view text)
    : Exception(ErrorMessageOf(code, text)), Code(code) {}

ProcessErrorException::ProcessErrorException(int32_t code, std::unique_ptr<tVarRecsStorage> storage,
                                             std::string_view text)
    : ProcessErrorException(code, text) {
  SetArgs(std::move(storage));
}

void ProcessErrorException::SetArgs(std::unique_ptr<tVarRecsStorage> storage) {
  argsData_.clear();
  args_.reset();
  if (!storage) return;
  auto write = ErrorObjectStreaming().WriteStorage;
  if (!write) {
    args_ = std::move(storage);
    return;
  }
  // Writing may report errors of its own; the error being raised stays the
  // task's current one.
  auto saved = SaveErrorInfo();
  TBytesStream stream;
  write(stream, *storage);
  argsData_.assign(stream.Bytes().begin(), stream.Bytes().begin() + stream.Size());
  RestoreErrorInfo(std::move(saved), false);
}

const tVarRecsStorage* ProcessErrorException::GetArgs() const {
  if (args_ || argsData_.empty()) return args_.get();
  if (auto read = ErrorObjectStreaming().ReadStorage) {
    TBytesStream stream(argsData_);
    args_ = read(stream);
  }
  return args_.get();
}

const TStrings* ProcessErrorException::GetArgsErrorStack() const {
  const tVarRecsStorage* args = GetArgs();
  return args ? &args->ErrorStack : nullptr;
}

void ProcessErrorException::SetArgsData(std::vector<uint8_t> data) {
  args_.reset();
  argsData_ = std::move(data);
}

LastErrorException::LastErrorException()
    : ProcessErrorException(Raw{}, ErrorKernel().LastError(), ErrorKernel().LastErrorMessage()) {}

void ProcessErrorDescr(tErrorDescr& descr, std::span<const TVarRec> args) {
  ProcessErrorCore(descr, args, nullptr, __builtin_return_address(0));
}

void ProcessErrorDescr(tErrorDescr& descr, std::initializer_list<TVarRec> args) {
  ProcessErrorCore(descr, std::span<const TVarRec>(args.begin(), args.size()), nullptr, __builtin_return_address(0));
}

void ProcessErrorDescrNoArgs(tErrorDescr& descr) { ProcessErrorCore(descr, {}, nullptr, __builtin_return_address(0)); }

void ProcessErrorWithStorage(tErrorDescr& descr, std::span<const TVarRec> args,
                             std::unique_ptr<tVarRecsStorage> storage) {
  ProcessErrorCore(descr, args, std::move(storage), __builtin_return_address(0));
}

void ProcessErrorOverride(const tErrorDescr& descr, bool raise, uint16_t repeat, std::span<const TVarRec> args,
                          std::unique_ptr<tVarRecsStorage> storage) {
  tErrorDescr copy = descr;
  copy.Raise = raise ? 1 : 0;
  copy.Repeat = repeat;
  ProcessErrorCore(copy, args, std::move(storage), __builtin_return_address(0));
}

void ProcessErrorLogged(const tErrorDescr& descr, std::initializer_list<TVarRec> args) {
  tErrorDescr copy = descr;
  copy.Raise = 0;
  copy.Repeat = 0;
  ProcessErrorCore(copy, std::span<const TVarRec>(args.begin(), args.size()), nullptr, __builtin_return_address(0));
}

void ProcessErrorMsg(int32_t code, std::string_view text) {
  ProcessTextCore(code, text, {}, __builtin_return_address(0));
}

void ProcessErrorFmt(int32_t code, std::string_view format, std::span<const TVarRec> args) {
  ProcessTextCore(code, format, args, __builtin_return_address(0));
}

void ProcessErrorFmt(int32_t code, std::string_view format, std::initializer_list<TVarRec> args) {
  ProcessTextCore(code, format, std::span<const TVarRec>(args.begin(), args.size()), __builtin_return_address(0));
}

void SaveExceptionErrorInfo(int /*skip*/, bool takeLastError) {
  if (tSavedPending || !std::current_exception()) return;
  tSavedInfo = FillErrorInfo(100, takeLastError, __builtin_return_address(0));
  if (!takeLastError) tSavedInfo.LastOSError = 0;
  tSavedPending = true;
}

void SetLogWriter(int level, std::shared_ptr<ILogWriter> writer) {
  ErrorKernel().SetLogFileInterface(level, std::move(writer));
}

void MarkKernelErrorInfo() { ErrorKernel().ErrorInfo().Flags259 |= 4; }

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
    // A clock that went back (another clock installed) leaves the interval
    // unknown: cut now rather than never.
    if (++count >= 101 || now - lastCut > 30000 || now < lastCut) {
      count = 0;
      lastCut = now;
      cut = true;
    }
  }
  if (cut) ErrorKernel().CutErrorFileIfNeed();
}

void SetReportHookTracesWanted(TTracesWanted wanted) { gTracesWanted.store(wanted, std::memory_order_relaxed); }

void SetErrorReportHook(TErrorReportHook hook) {
  std::lock_guard<std::mutex> lock(gHookMutex);
  gHook = std::move(hook);
  // A new hook sees every trace until its installer says otherwise.
  gTracesWanted.store(nullptr, std::memory_order_relaxed);
  gHookSet.store(static_cast<bool>(gHook), std::memory_order_relaxed);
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

[[gnu::hot]] TProtocolFrame::TProtocolFrame(std::string_view name) { TErrorKernel::EnterProtocolStack(name); }

[[gnu::hot]] TProtocolFrame::~TProtocolFrame() { TErrorKernel::LeaveProtocolStack(); }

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
