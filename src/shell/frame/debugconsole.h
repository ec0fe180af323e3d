// The debug console window: a time-stamped trace with nested timed blocks.
// While it is open it is the program's current console (ui/debugconsole.h);
// closing it puts the do-nothing console back. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/debugconsole.h"
#include "ui/vqform.h"

class QPlainTextEdit;

namespace vq {

// The console's lines without a window: tests and the window share it.
class TDebugConsoleLog : public IDebugConsole {
 public:
  static constexpr int kMaxBlocks = 1024;
  // timeText answers "hh:nn:ss" (default: the local time of day).
  explicit TDebugConsoleLog(std::function<std::string()> timeText = {});
  void logDebug(std::string_view format, std::initializer_list<TVarRec> args) override;
  // With 1,024 blocks open raises EAssertionFailed.
  void logDebugInit(std::string_view format, std::initializer_list<TVarRec> args) override;
  void logDebugDone() override;
  const std::vector<std::string>& Lines() const { return lines_; }
  int OpenBlocks() const { return static_cast<int>(blocks_.size()); }
  // Called with each new line.
  std::function<void(const std::string&)> OnLine;

 private:
  void AddLine(const std::string& text);
  struct Block {
    std::uint32_t StartTick;
    std::string Text;
  };
  std::function<std::string()> timeText_;
  std::vector<Block> blocks_;
  std::vector<std::string> lines_;
};

class TfmViewDebugConsole : public TvqUnicodeForm {
  Q_OBJECT

 public:
  // Becomes the current console at once.
  explicit TfmViewDebugConsole(QWidget* parent = nullptr, std::function<std::string()> timeText = {});
  // Puts the do-nothing console back.
  ~TfmViewDebugConsole() override;
  TDebugConsoleLog& Log() { return log_; }
  QPlainTextEdit* Memo() const { return memoLog_; }

 private:
  TDebugConsoleLog log_;
  QPlainTextEdit* memoLog_;
};

}  // namespace vq
