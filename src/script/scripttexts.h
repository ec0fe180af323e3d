// The texts through which compile and run-time errors of scripts reach the
// user: one line per compile error, lines counted from the first line of the
// user's own script (the executor's generated prefix is subtracted).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace vq {
class TVarRec;
}

namespace vq::script {

class TScriptEngine;

// One line per error message of the last compilation, each ending in CR LF:
// "[Error] Unknown identifier Foo at line 3." (translated). A message on a
// line above lineOffset carries no line number and ends in ".".
void ScriptCompileErrorsText(const TScriptEngine& compiler, int lineOffset, std::string& text);

// The text of the last run-time error: "Exception: %s" for script and native
// exceptions, "Cannot Import %s" for routines this program does not provide,
// the engine's own text otherwise, each with " at line %d." or ".".
void ScriptRuntimeErrorText(const TScriptEngine& executor, int lineOffset, std::string& text);

// A named timing object: its start on the process clock, in milliseconds as
// a 32-bit tick count.
class tProfilerInfo {
 public:
  tProfilerInfo(std::string name, uint32_t startTick) : name_(std::move(name)), startTick_(startTick) {}
  const std::string& Name() const { return name_; }
  uint32_t StartTick() const { return startTick_; }

 private:
  std::string name_;
  uint32_t startTick_;
};

// The name is the format applied to the arguments (the text as it is without
// any); a non-empty name logs 6500 "%s>> %s".
std::shared_ptr<tProfilerInfo> NewProfilerInfoFmt(std::string_view format, std::initializer_list<TVarRec> args);
// An unnamed timing object, without a log line.
std::shared_ptr<tProfilerInfo> NewProfilerInfo();
// Logs 6501 "%s<< %s (%d msecs)" when the elapsed time (a 32-bit tick
// difference) reached the threshold; the name, or the object's when empty.
void LogSlowOperation(const tProfilerInfo& info, int32_t thresholdMs, std::string_view name);

// The value with its four bytes in reverse order.
constexpr uint32_t SwapBytes32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace vq::script
