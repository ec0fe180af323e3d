// The error kernel: decides per code whether a report is logged, ignored or
// raised, keeps each task's protocol stack and current error block, and
// writes log lines to per-level files or writers with size limits. The
// reporting routines of the core library build on it.
#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// One report as the program hands it to the kernel.
struct TNewErrorInfo {
  static constexpr int32_t kRecordSize = 6693;
  int32_t Size = kRecordSize;
  int32_t Code = 0;
  std::string MessageFormat;     // at most 255 bytes
  std::string ExceptionMessage;  // at most 255 bytes
  uintptr_t RaiseAddress = 0;
  uintptr_t ExceptionAddress = 1;  // 1 when no exception was being handled
  uint32_t LastOSError = 0;
  uint8_t Flags = 0;  // 8 from a descriptor, 4 and 16 the descriptor's kernel flags
  uint8_t Level = 0;
  std::string LongExceptionText;  // at most 2048 bytes
  std::string FullMessage;        // the formatted message, at most 4096 bytes
  bool IgnoreFromNow = false;     // the kernel ignores the code after this report
};

// The per-task state of the error being handled.
struct TErrorBlock {
  static constexpr size_t kStackDepth = 10;
  int32_t LastCode = 0;
  std::string LastMessage;
  uint8_t Byte256 = 0;
  uint8_t Byte258 = 0;
  uint8_t Flags259 = 0;
  std::exception_ptr ParkedException;  // the exception slot
  std::deque<int32_t> ErrorStack;      // codes reported, the latest first
};

// Destination of a log level's lines.
class ILogWriter {
 public:
  virtual ~ILogWriter() = default;
  // Writes one line (without line end); must be safe to call from any thread.
  virtual void WriteLine(std::string_view line) = 0;
};

class TErrorKernel {
 public:
  static constexpr int kVersion = 20;
  static constexpr int kLogLevels = 6;
  static constexpr int kFatalLog = 3;

  TErrorKernel();
  ~TErrorKernel();

  // False when the code is marked ignored.
  bool NeedProcessForCode(int32_t code) const;
  // Mark a code as raising, as ignored, or neither.
  void ExceptError(int32_t code);
  void IgnoreError(int32_t code);
  void ClearErrorSpecials(int32_t code);
  bool IsExceptCode(int32_t code) const;

  // Logs rec unless its code is ignored, pushes the code on the task's error
  // stack, records it as the last error and sets raise when the code is
  // marked raising. Honours rec.IgnoreFromNow after logging.
  void ProcessFormatErrorRec(TNewErrorInfo& rec, bool& raise);

  // Push and pop a frame of the calling task's protocol stack. The stack is
  // the calling thread's own: no kernel object is needed to reach it.
  static void EnterProtocolStack(std::string_view name);
  static void LeaveProtocolStack();
  // The calling task's frames, outermost first.
  std::vector<std::string> ProtocolStack() const;
  // The frames of the thread with that OS thread id, outermost first; nullopt
  // for a thread that never used the error kernel. The stack may only be
  // read while its thread cannot change it: a task that does not hold the
  // baton while the caller does.
  std::optional<std::vector<std::string>> ProtocolStackOfThread(uint64_t threadId) const;

  // The calling task's current error block.
  TErrorBlock& ErrorInfo();
  int32_t LastError();
  std::string LastErrorMessage();

  // The format in the user's language (the installed translator, or fmt).
  std::string TranslateErrorMessage(int32_t code, const std::string& fmt) const;
  void SetTranslator(std::function<std::string(int32_t, const std::string&)> translator);

  // Writes text as one line to the destinations of level (0 to 5).
  void OutStringToLog(int level, std::string_view text);
  // The file of a level; an empty name switches it off. maxSize 0: no limit.
  void SetLogFileInfo(int level, const std::string& fileName, int64_t maxSize);
  // A writer for a level in place of its file; null removes it.
  void SetLogFileInterface(int level, std::shared_ptr<ILogWriter> writer);
  // Cuts every log file over its size limit to its newest lines, about half
  // the limit.
  void CutErrorFileIfNeed();
  // Passes the current error on to the system-error channel (the fatal log).
  void SendSysErrorInfo(const std::string& text);

  // Forgets marks, files, writers and the translator (tests, shut-down).
  void Reset();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The process-wide error kernel.
TErrorKernel& ErrorKernel();

// The local time to the millisecond. Log lines start with the log layout
// "yyyy-mm-dd hh:nn:ss.zzz"; the test harness reads "dd.mm.yyyy hh:nn:ss:zzz".
enum class TTimestampLayout { Log, TestHarness };
std::string LogTimestamp(TTimestampLayout layout = TTimestampLayout::Log);

}  // namespace vq
