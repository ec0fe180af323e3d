// Timing objects for slow steps: a named start on the process clock, and the
// line logged when a step took at least its threshold. Every library from
// core up uses them (script runs, the HTTP server's log writers).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace vq {

class TVarRec;
struct tErrorDescr;

// 6500 "%s>> %s": the start of a timed step (a label and a name); the
// editor window's notification queue logs its raised intervals with it too.
extern tErrorDescr eProfilerStart;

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

}  // namespace vq
