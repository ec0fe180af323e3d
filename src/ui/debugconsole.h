// The program-wide trace console: code anywhere writes time-stamped lines and
// opens and closes timed blocks; while no console window is open the current
// console does nothing, so tracing costs almost nothing. GUI thread only.
#pragma once

#include <initializer_list>
#include <string_view>

#include "rtl/varrec.h"

namespace vq {

class IDebugConsole {
 public:
  virtual ~IDebugConsole() = default;
  // One line: "[hh:nn:ss] " and the formatted text.
  virtual void logDebug(std::string_view format, std::initializer_list<TVarRec> args) = 0;
  // Opens a block: "-> " and the text, indented by the blocks open.
  virtual void logDebugInit(std::string_view format, std::initializer_list<TVarRec> args) = 0;
  // Closes the innermost block: "<- text (seconds s)"; nothing when none is open.
  virtual void logDebugDone() = 0;
};

// The current console; a do-nothing console unless one was set.
IDebugConsole& DebugConsole();
// Sets the current console (nullptr: the do-nothing one again).
void SetDebugConsole(IDebugConsole* console);

// A block that closes itself.
class TDebugBlock {
 public:
  TDebugBlock(std::string_view format, std::initializer_list<TVarRec> args) {
    DebugConsole().logDebugInit(format, args);
    console_ = &DebugConsole();
  }
  ~TDebugBlock() {
    if (console_ == &DebugConsole()) console_->logDebugDone();
  }
  TDebugBlock(const TDebugBlock&) = delete;
  TDebugBlock& operator=(const TDebugBlock&) = delete;

 private:
  IDebugConsole* console_;
};

}  // namespace vq
