#include "kernel/errorkernel.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "kernel/taskkernel.h"

namespace vq {

namespace {

enum class Special { Except, Ignore };

struct TaskErrorState;

// Every thread's state, so that the stacks of other tasks can be printed.
struct StateRegistry {
  std::mutex m;
  std::map<uint64_t, TaskErrorState*> byThread;
};

StateRegistry& Registry() {
  static StateRegistry registry;
  return registry;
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

struct TErrorKernel::Impl {
  mutable std::mutex m;
  std::map<int32_t, Special> specials;
  std::function<std::string(int32_t, const std::string&)> translator;
  struct Level {
    std::string fileName;
    int64_t maxSize = 0;
    std::shared_ptr<ILogWriter> writer;
  };
  Level levels[kLogLevels];

  void Write(int level, std::string_view text) {
    if (level < 0 || level >= kLogLevels) return;
    std::shared_ptr<ILogWriter> writer;
    {
      std::lock_guard<std::mutex> lock(m);
      Level& l = levels[level];
      writer = l.writer;
      if (!writer) {
        if (l.fileName.empty()) return;
        // Appending whole lines under the lock keeps lines of different
        // threads apart.
        if (std::FILE* f = std::fopen(l.fileName.c_str(), "ab")) {
          std::string line = LogTimestamp() + " " + std::string(text) + "\n";
          std::fwrite(line.data(), 1, line.size(), f);
          std::fclose(f);
        }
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

  std::ostringstream line;
  line << "[" << GetTaskHandle() << "] L" << int(rec.Level) << " " << rec.Code << ": " << message;
  if (!rec.ExceptionMessage.empty() && message.find(rec.ExceptionMessage) == std::string::npos)
    line << " (exception: " << rec.ExceptionMessage << ")";
  if (tState.depth > 0) {
    line << " | protocol stack:";
    for (size_t i = 0; i < tState.depth; ++i) line << (i ? " > " : " ") << tState.frames[i];
  }
  std::string text = line.str();
  impl_->Write(0, text);
  if (rec.Code >= 100) impl_->Write(1, text);
  if (rec.Level == 1) impl_->Write(kFatalLog, text);
  if (rec.IgnoreFromNow) IgnoreError(rec.Code);
}

void TErrorKernel::EnterProtocolStack(std::string_view name) {
  if (tState.depth < tState.frames.size())
    tState.frames[tState.depth].assign(name);
  else
    tState.frames.emplace_back(name);
  ++tState.depth;
}

void TErrorKernel::LeaveProtocolStack() {
  if (tState.depth == 0) return;
  --tState.depth;
  // The error stack describes the failure of one outermost operation.
  if (tState.depth == 0 && !tState.block.ErrorStack.empty()) tState.block.ErrorStack.clear();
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

void TErrorKernel::OutStringToLog(int level, std::string_view text) { impl_->Write(level, text); }

void TErrorKernel::SetLogFileInfo(int level, const std::string& fileName, int64_t maxSize) {
  if (level < 0 || level >= kLogLevels) return;
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->levels[level].fileName = fileName;
  impl_->levels[level].maxSize = maxSize;
}

void TErrorKernel::SetLogFileInterface(int level, std::shared_ptr<ILogWriter> writer) {
  if (level < 0 || level >= kLogLevels) return;
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->levels[level].writer = std::move(writer);
}

void TErrorKernel::CutErrorFileIfNeed() {
  std::lock_guard<std::mutex> lock(impl_->m);
  for (auto& l : impl_->levels) {
    if (l.fileName.empty() || l.maxSize <= 0) continue;
    struct stat st {};
    if (::stat(l.fileName.c_str(), &st) != 0 || st.st_size <= l.maxSize) continue;
    CutFile(l.fileName, l.maxSize / 2);
  }
}

void TErrorKernel::SendSysErrorInfo(const std::string& text) { impl_->Write(kFatalLog, "System error: " + text); }

void TErrorKernel::Reset() {
  std::lock_guard<std::mutex> lock(impl_->m);
  impl_->specials.clear();
  impl_->translator = nullptr;
  for (auto& l : impl_->levels) l = Impl::Level{};
  tState.Clear();
}

TErrorKernel& ErrorKernel() {
  static TErrorKernel kernel;
  return kernel;
}

std::string LogTimestamp(TTimestampLayout layout) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[80];
  if (layout == TTimestampLayout::TestHarness)
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d:%03d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

}  // namespace vq
