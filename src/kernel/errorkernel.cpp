#include "kernel/errorkernel.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "kernel/errorkernel_p.h"
#include "kernel/taskkernel.h"
#include "rtl/clock.h"

namespace vq {

namespace {

enum class Special { Except, Ignore };

struct TaskErrorState;

// Every thread's state, so that the stacks of other tasks can be printed.
struct StateRegistry {
  std::mutex m;
  std::map<uint64_t, TaskErrorState*> byThread;
};

// Never destroyed: threads that end during static destruction (a function-
// local static's worker joined at exit) still unregister their state here.
StateRegistry& Registry() {
  static StateRegistry* registry = new StateRegistry;
  return *registry;
}

struct TaskErrorState {
  TaskErrorState() : threadId(static_cast<uint64_t>(::syscall(SYS_gettid))) {
    std::lock_guard<std::mutex> lock(Registry().m);
    Registry().byThread[threadId] = this;
  }
  ~TaskErrorState() {
    std::lock_guard<std::mutex> lock(Registry().m);
    Registry().byThread.erase(threadId);
  }
  TaskErrorState(const TaskErrorState&) = delete;
  TaskErrorState& operator=(const TaskErrorState&) = delete;

  void Clear() {
    depth = 0;
    block = TErrorBlock{};
  }
  std::vector<std::string> Frames() const { return {frames.begin(), frames.begin() + depth}; }

  uint64_t threadId;
  // Popped frames keep their buffers, so pushing a frame in a hot path does
  // not allocate once the stack has been that deep.
  std::vector<std::string> frames;
  size_t depth = 0;
  TErrorBlock block;
};

// Tasks are OS threads, so the per-task state is the thread's.
thread_local TaskErrorState tState;

// Keeps the newest lines of a file, about keep bytes, starting at a line.
void CutFile(const std::string& name, int64_t keep) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  if (static_cast<int64_t>(data.size()) <= keep) return;
  size_t from = data.size() - static_cast<size_t>(keep);
  size_t nl = data.find('\n', from);
  from = nl == std::string::npos ? data.size() : nl + 1;
  std::string tmp = name + ".cut";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(data.data() + from, static_cast<std::streamsize>(data.size() - from));
    if (!out) return;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, name, ec);
}

}  // namespace

// A level's log file, kept open between lines and shared by the levels that
// name the same file, so their lines stay in order. Traces are buffered and
// reach the file when the buffer fills or a second after the last flush;
// errors (codes from 100), fatal-log lines and lines written on their own
// (OutStringToLog) are flushed at once. CutErrorFileIfNeed cuts the file
// with the handle closed, which the next line opens again.
struct TOpenLogFile {
  explicit TOpenLogFile(std::string name) : fileName(std::move(name)) {}
  ~TOpenLogFile() { Close(); }
  TOpenLogFile(const TOpenLogFile&) = delete;
  TOpenLogFile& operator=(const TOpenLogFile&) = delete;

  static constexpr size_t kBuffer = 64 * 1024;
  static constexpr int64_t kFlushAfterMs = 1000;

  bool Open() {
    if (file) return true;
    file = std::fopen(fileName.c_str(), "ab");
    if (!file) return false;
    std::setvbuf(file, nullptr, _IOFBF, kBuffer);
    struct stat st {};
    size = ::stat(fileName.c_str(), &st) == 0 ? st.st_size : 0;
    lastFlushMs = CurrentClock().NowMs();
    return true;
  }
  void Close() {
    if (file) std::fclose(file);
    file = nullptr;
  }
  void Flush() {
    if (file) std::fflush(file);
    lastFlushMs = CurrentClock().NowMs();
  }
  void Append(std::string_view line, bool urgent) {
    if (!Open()) return;
    std::fwrite(line.data(), 1, line.size(), file);
    size += int64_t(line.size());
    if (urgent || CurrentClock().NowMs() - lastFlushMs >= kFlushAfterMs) Flush();
  }

  std::string fileName;
  std::FILE* file = nullptr;
  int64_t size = 0;  // while open: what was written, flushed or not
  int64_t lastFlushMs = 0;
};

// The levels with a destination in the process-wide kernel (bit n: level n).
std::atomic<uint32_t> gProcessLogged{0};

struct TErrorKernel::Impl {
  mutable std::mutex m;
  std::map<int32_t, Special> specials;
  std::function<std::string(int32_t, const std::string&)> translator;
  struct Level {
    std::string fileName;
    int64_t maxSize = 0;
    std::shared_ptr<ILogWriter> writer;
    std::shared_ptr<TOpenLogFile> file;
  };
  Level levels[kLogLevels];
  uint32_t logged = 0;

  // Which levels have a destination, published for the process-wide kernel.
  void UpdateLogged(const TErrorKernel* kernel) {
    uint32_t mask = 0;
    for (int i = 0; i < kLogLevels; ++i)
      if (levels[i].writer || !levels[i].fileName.empty()) mask |= 1u << i;
    logged = mask;
    if (kernel == &ErrorKernel()) gProcessLogged.store(mask, std::memory_order_relaxed);
  }

  // The open file of that name another level already has, or a new one.
  std::shared_ptr<TOpenLogFile> FileFor(int level, const std::string& name) {
    for (int i = 0; i < kLogLevels; ++i)
      if (i != level && levels[i].file && levels[i].fileName == name) return levels[i].file;
    return std::make_shared<TOpenLogFile>(name);
  }

  void Write(int level, std::string_view text, bool urgent) {
    if (level < 0 || level >= kLogLevels) return;
    std::shared_ptr<ILogWriter> writer;
    {
      std::lock_guard<std::mutex> lock(m);
      Level& l = levels[level];
      writer = l.writer;
      if (!writer) {
        if (!l.file) return;
        // Whole lines under the lock keep lines of different threads apart.
        std::string line = LogTimestamp();
        line.reserve(line.size() + text.size() + 2);
        line += ' ';
        line += text;
        line += '\n';
        l.file->Append(line, urgent);
        return;
      }
    }
    writer->WriteLine(text);
  }
};

TErrorKernel::TErrorKernel() : impl_(std::make_unique<Impl>()) {}
TErrorKernel::~TErrorKernel() = default;

bool TErrorKernel::NeedProcessForCode(int32_t code) const {
  std::lock_guard<std::mutex> lock(impl_->m);
  auto it = impl_->specials.find(code);
  return it == impl_->specials.end() || it->second != Special::Ignore;
}

void TErrorKernel::ExceptError(int32_t code) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->specials[code] = Special::Except;
}

void TErrorKernel::IgnoreError(int32_t code) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->specials[code] = Special::Ignore;
}

void TErrorKernel::ClearErrorSpecials(int32_t code) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->specials.erase(code);
}

bool TErrorKernel::IsExceptCode(int32_t code) const {
  std::lock_guard<std::mutex> lock(impl_->m);
  auto it = impl_->specials.find(code);
  return it != impl_->specials.end() && it->second == Special::Except;
}

void TErrorKernel::ProcessFormatErrorRec(TNewErrorInfo& rec, bool& raise) {
  raise = rec.Code >= 100 && IsExceptCode(rec.Code);
  if (!NeedProcessForCode(rec.Code)) return;
  std::string message = rec.FullMessage.empty() ? rec.MessageFormat : rec.FullMessage;
  if (rec.FullMessage.empty()) rec.FullMessage = message;
  TErrorBlock& block = tState.block;
  block.LastCode = rec.Code;
  block.LastMessage = message;
  if (rec.Code >= 100) {
    block.ErrorStack.push_front(rec.Code);
    if (block.ErrorStack.size() > TErrorBlock::kStackDepth) block.ErrorStack.pop_back();
  }

  const bool urgent = rec.Code >= 100 || rec.Level == 1;
  const uint32_t levels = 1u << 0 | (rec.Code >= 100 ? 1u << 1 : 0u) | (rec.Level == 1 ? 1u << kFatalLog : 0u);
  bool logged;
  {
    std::lock_guard<std::mutex> lock(impl_->m);
    logged = (impl_->logged & levels) != 0;
  }
  if (logged) {
    std::string text;
    text.reserve(message.size() + 48);
    text += '[';
    text += std::to_string(GetTaskHandle());
    text += "] L";
    text += std::to_string(int(rec.Level));
    text += ' ';
    text += std::to_string(rec.Code);
    text += ": ";
    text += message;
    if (!rec.ExceptionMessage.empty() && message.find(rec.ExceptionMessage) == std::string::npos) {
      text += " (exception: ";
      text += rec.ExceptionMessage;
      text += ')';
    }
    if (tState.depth > 0) {
      text += " | protocol stack:";
      for (size_t i = 0; i < tState.depth; ++i) {
        text += i ? " > " : " ";
        text += tState.frames[i];
      }
    }
    impl_->Write(0, text, urgent);
    if (rec.Code >= 100) impl_->Write(1, text, urgent);
    if (rec.Level == 1) impl_->Write(kFatalLog, text, true);
  }
  if (rec.IgnoreFromNow) IgnoreError(rec.Code);
}

[[gnu::hot]] void TErrorKernel::EnterProtocolStack(std::string_view name) {
  // One look-up of the thread's state: each access of it checks its set-up.
  TaskErrorState& state = tState;
  if (state.depth < state.frames.size()) [[likely]] {
    // A frame entered again (one per written item in a commit) keeps its text.
    std::string& frame = state.frames[state.depth];
    if (frame.size() != name.size() || std::memcmp(frame.data(), name.data(), name.size()) != 0) frame.assign(name);
  } else {
    state.frames.emplace_back(name);
  }
  ++state.depth;
}

[[gnu::hot]] void TErrorKernel::LeaveProtocolStack() {
  TaskErrorState& state = tState;
  if (state.depth == 0) return;
  // The error stack describes the failure of one outermost operation.
  if (--state.depth == 0 && !state.block.ErrorStack.empty()) [[unlikely]]
    state.block.ErrorStack.clear();
}

std::vector<std::string> TErrorKernel::ProtocolStack() const { return tState.Frames(); }

std::optional<std::vector<std::string>> TErrorKernel::ProtocolStackOfThread(uint64_t threadId) const {
  std::lock_guard<std::mutex> lock(Registry().m);
  auto it = Registry().byThread.find(threadId);
  if (it == Registry().byThread.end()) return std::nullopt;
  return it->second->Frames();
}

TErrorBlock& TErrorKernel::ErrorInfo() { return tState.block; }

int32_t TErrorKernel::LastError() { return tState.block.LastCode; }

std::string TErrorKernel::LastErrorMessage() { return tState.block.LastMessage; }

std::string TErrorKernel::TranslateErrorMessage(int32_t code, const std::string& fmt) const {
  std::function<std::string(int32_t, const std::string&)> translator;
  {
    std::lock_guard<std::mutex> lock(impl_->m);
    translator = impl_->translator;
  }
  std::string result = translator ? translator(code, fmt) : fmt;
  if (result.size() > 2047) result.resize(2047);
  return result;
}

void TErrorKernel::SetTranslator(std::function<std::string(int32_t, const std::string&)> translator) {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->translator = std::move(translator);
}

void TErrorKernel::OutStringToLog(int level, std::string_view text) { impl_->Write(level, text, true); }

void TErrorKernel::SetLogFileInfo(int level, const std::string& fileName, int64_t maxSize) {
  if (level < 0 || level >= kLogLevels) return;
  std::lock_guard<std::mutex> lock(impl_->m);
  Impl::Level& l = impl_->levels[level];
  if (l.file) l.file->Flush();
  l.file.reset();
  l.fileName = fileName;
  l.maxSize = maxSize;
  if (!fileName.empty()) l.file = impl_->FileFor(level, fileName);
  impl_->UpdateLogged(this);
}

void TErrorKernel::SetLogFileInterface(int level, std::shared_ptr<ILogWriter> writer) {
  if (level < 0 || level >= kLogLevels) return;
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->levels[level].writer = std::move(writer);
  impl_->UpdateLogged(this);
}

void TErrorKernel::CutErrorFileIfNeed() {
  std::lock_guard<std::mutex> lock(impl_->m);
  for (auto& l : impl_->levels) {
    if (l.fileName.empty() || l.maxSize <= 0) continue;
    if (l.file && l.file->file) {
      // An open file knows its size; it is closed only to be cut.
      if (l.file->size <= l.maxSize) continue;
      l.file->Close();
    }
    struct stat st {};
    if (::stat(l.fileName.c_str(), &st) != 0 || st.st_size <= l.maxSize) continue;
    CutFile(l.fileName, l.maxSize / 2);
  }
}

void TErrorKernel::SendSysErrorInfo(const std::string& text) { impl_->Write(kFatalLog, "System error: " + text, true); }

void TErrorKernel::Reset() {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->specials.clear();
  impl_->translator = nullptr;
  for (auto& l : impl_->levels) l = Impl::Level{};
  impl_->UpdateLogged(this);
  tState.Clear();
}

[[gnu::hot]] bool ErrorLogWritesAnyOf(uint32_t levelMask) {
  return (gProcessLogged.load(std::memory_order_relaxed) & levelMask) != 0;
}

TErrorKernel& ErrorKernel() {
  static TErrorKernel kernel;
  return kernel;
}

std::string LogTimestamp(TTimestampLayout layout) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  // Lines come many to a second: the local time of the second is worked out
  // once per thread and layout, the milliseconds appended.
  struct TSecond {
    std::time_t time = -1;
    char text[80] = {};
  };
  thread_local TSecond seconds[2];
  TSecond& second = seconds[layout == TTimestampLayout::TestHarness ? 1 : 0];
  if (second.time != t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    if (layout == TTimestampLayout::TestHarness)
      std::snprintf(second.text, sizeof second.text, "%02d.%02d.%04d %02d:%02d:%02d:", tm.tm_mday, tm.tm_mon + 1,
                    tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    else
      std::snprintf(second.text, sizeof second.text, "%04d-%02d-%02d %02d:%02d:%02d.", tm.tm_year + 1900, tm.tm_mon + 1,
                    tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    second.time = t;
  }
  std::string stamp(second.text);
  stamp += char('0' + ms / 100);
  stamp += char('0' + ms / 10 % 10);
  stamp += char('0' + ms % 10);
  return stamp;
}

}  // namespace vq
