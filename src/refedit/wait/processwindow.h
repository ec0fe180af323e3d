// The process window: the small "Please wait" window a wait service shows
// when its work outlasts a delay, with a progress bar when the number of
// steps is known. Shown as if modal (the program's other windows are
// disabled) without a modal loop of its own. One at a time; GUI thread only.
#pragma once

#include <string>

class QWidget;

namespace vq {

// The window's state without the window, driven by the delay timer.
class TProcessWindowState {
 public:
  enum TShowing { psWait, psNone, psShow };

  // Position 0, the maximum and texts kept; armed until the timer fires.
  void Start(const std::string& caption, int aviKind, const std::string& aviName, int maximum);
  // The delay has passed: wait while a message dialog is open; otherwise
  // disarm, and show unless more than half of the steps are done.
  TShowing DelayElapsed(int modalDialogs);
  void Step() { ++position_; }
  void Stop();
  void SetShown(bool shown) { shown_ = shown; }

  bool Armed() const { return armed_; }
  bool Shown() const { return shown_; }
  int Position() const { return position_; }
  int Maximum() const { return maximum_; }
  bool BarVisible() const { return maximum_ > 1; }
  const std::string& Caption() const { return caption_; }
  int AviKind() const { return aviKind_; }
  const std::string& AviName() const { return aviName_; }

 private:
  bool armed_ = false;
  bool shown_ = false;
  int position_ = 0;
  int maximum_ = 0;
  int aviKind_ = 0;
  std::string caption_ = "Executing operation ...";
  std::string aviName_;
};

// Arms the window; with delay 0 the showing step runs at once.
void StartProcessWindow(const std::string& caption, int aviKind, int delayMs, const std::string& aviName, int maximum);
void StepProcessWindow();
// Disarms and removes the window (deleted from the event loop, never inside
// the caller's nested loop).
void StopProcessWindow();
// The showing step of the delay timer, callable directly (tests).
void ProcessWindowDelayElapsed();

const TProcessWindowState& ProcessWindowState();
// The window while shown, else null.
QWidget* ProcessWindowWidget();

}  // namespace vq
