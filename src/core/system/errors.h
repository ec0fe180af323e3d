// Error reporting over the error kernel: every failure and trace message goes
// through a descriptor (code, raise flag, repeat count, severity, format) or
// a code with a text; raised reports become ProcessErrorException. Protocol-
// stack frames bracket significant operations so a logged error shows where
// it happened.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/errorkernel.h"
#include "rtl/intf.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/varrec.h"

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

// The error-text interface of an error's stored arguments: its error stack.
class IErrorStackText : public IInterface {
 public:
  VQ_INTERFACE_GUID("{ADC5D395-8B97-4D0E-845A-B60AFBFBF141}");
  virtual TStrings* GetErrorStack() = 0;

 protected:
  ~IErrorStackText() = default;
};

// The stored arguments of one error: the message format, owned copies of the
// arguments, the error stack ("code=text" lines, outermost first, this error
// last) and the message of the exception being handled when it was made.
// Answers the error-text interface without counting references.
class tVarRecsStorage final : public IErrorStackText {
 public:
  // An empty storage.
  tVarRecsStorage();
  // Stores format and args for code, and builds the error stack from the
  // exception being handled (its stored stack) or the task's error stack.
  tVarRecsStorage(int32_t code, std::span<const TVarRec> args, std::string_view format);

  // Mes := format; the values are copied through their "VarArray" form, so
  // kinds that form cannot hold report 330.
  void SetValues(std::string_view format, std::span<const TVarRec> args);
  // The message translated for code and formatted with the values; the
  // translated format followed by "** Illegal parameters **" when it does
  // not fit them.
  std::string GetText(int32_t code) const;
  // A copy of source (values through their "VarArray" form).
  void Assign(const tVarRecsStorage& source);

  const TArrayOfConst& Values() const { return values_; }
  // The values in "VarArray" form, and replacing them from it (331 for an
  // unknown kind). Stored objects may be of any registered persistent class.
  void WriteValues(TStream& stream) const;
  void ReadValues(TStream& stream);

  std::string Mes;
  TStringList ErrorStack;
  std::string ExcMessage;

  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }
  TStrings* GetErrorStack() override { return &ErrorStack; }

 private:
  TArrayOfConst values_;
  std::vector<std::unique_ptr<TObject>> objects_;  // the objects values_ point to
};

// Called by GetText for each string argument with the code, the argument's
// position (0 first) and its text, which it may replace (the user interface
// translates a few). Installed by the user-interface layer; null removes it.
using TErrorArgTranslateHook = std::function<void(int32_t code, int position, std::string& text)>;
void SetErrorArgTranslateHook(TErrorArgTranslateHook hook);

// A raised report: the code, the formatted message and, optionally, the
// stored arguments, which travel with the error across remote calls.
class ProcessErrorException : public Exception {
 public:
  // Code and the message from ErrorMessageOf(code, text).
  ProcessErrorException(int32_t code, std::string_view text);
  // The same, then SetArgs(storage).
  ProcessErrorException(int32_t code, std::unique_ptr<tVarRecsStorage> storage, std::string_view text);
  const char* ClassName() const noexcept override { return "ProcessErrorException"; }
  virtual int32_t GetErrorCode() const { return Code; }

  // Replaces the stored arguments; with the object streaming installed they
  // are written to ArgsData, otherwise kept as they are. Null clears them.
  void SetArgs(std::unique_ptr<tVarRecsStorage> storage);
  // The stored arguments (read back from ArgsData once), or null.
  const tVarRecsStorage* GetArgs() const;
  // The error stack of the stored arguments, or null.
  const TStrings* GetArgsErrorStack() const;
  // The stored arguments in object-stream form, as remote calls move them.
  const std::vector<uint8_t>& ArgsData() const { return argsData_; }
  int32_t ArgsSize() const { return static_cast<int32_t>(argsData_.size()); }
  void SetArgsData(std::vector<uint8_t> data);

  int32_t Code;

 protected:
  struct Raw {};
  ProcessErrorException(Raw, int32_t code, std::string message) : Exception(std::move(message)), Code(code) {}

 private:
  std::vector<uint8_t> argsData_;
  mutable std::shared_ptr<const tVarRecsStorage> args_;
};

// The kernel's last error of the calling task as an exception.
class LastErrorException : public ProcessErrorException {
 public:
  LastErrorException();
  const char* ClassName() const noexcept override { return "LastErrorException"; }
};

// Reports a descriptor with its format applied to args. Nothing happens when
// the kernel ignores the code and the descriptor does not raise. Repeat counts
// down per logged report; the last one makes the kernel ignore the code. A
// raising descriptor (code from 100 up) raises ProcessErrorException carrying
// a tVarRecsStorage of the arguments.
void ProcessErrorDescr(tErrorDescr& descr, std::span<const TVarRec> args);
void ProcessErrorDescr(tErrorDescr& descr, std::initializer_list<TVarRec> args);
// Reports a descriptor without arguments (its format is the message).
void ProcessErrorDescrNoArgs(tErrorDescr& descr);
// As ProcessErrorDescr; a raised exception carries storage (when not null).
void ProcessErrorWithStorage(tErrorDescr& descr, std::span<const TVarRec> args,
                             std::unique_ptr<tVarRecsStorage> storage);
// Reports a copy of descr with Raise and Repeat replaced; descr is untouched.
void ProcessErrorOverride(const tErrorDescr& descr, bool raise, uint16_t repeat, std::span<const TVarRec> args,
                          std::unique_ptr<tVarRecsStorage> storage);

// Reports a raising descriptor as logged only, for a unit to which the error
// is not fatal; Repeat is not counted (the descriptor stays untouched).
void ProcessErrorLogged(const tErrorDescr& descr, std::initializer_list<TVarRec> args);

// Reports code with a finished text; raises ProcessErrorException only when
// the kernel marks the code raising. Level 3 from code 100 up, else 6.
void ProcessErrorMsg(int32_t code, std::string_view text);
// As ProcessErrorMsg with format applied to args (see tVarRecsStorage::GetText).
void ProcessErrorFmt(int32_t code, std::string_view format, std::span<const TVarRec> args);
void ProcessErrorFmt(int32_t code, std::string_view format, std::initializer_list<TVarRec> args);

// The message of a report: format translated for code and applied to args;
// the translated format followed by "** Illegal parameters **" when it does
// not fit them.
std::string FormatErrorText(int32_t code, std::string_view format, std::span<const TVarRec> args);

// Saves the details of the exception being handled (once, until a report of
// a code from 100 up takes them): a handler calls it first, and its later
// report carries the exception caught first. Nothing outside a handler.
void SaveExceptionErrorInfo(int skip, bool takeLastError);

// Sends the lines of a log level (0 to 5) to writer instead of its file; null
// gives the level back to its file.
void SetLogWriter(int level, std::shared_ptr<ILogWriter> writer);

// Marks the task's error block as configured by the error manager (bit 4 of
// its flag byte).
void MarkKernelErrorInfo();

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
