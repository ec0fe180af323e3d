// The please-wait window: a message and an optional progress bar, shown on
// the GUI thread once the delay has passed while a long operation runs (the
// work runs in a kernel task, so the loop keeps the window painted). Nested
// Show/Hide pairs share one window. It stays hidden while an error box or a
// question is open. GUI thread only.
#pragma once

#include <QRect>
#include <QString>

class QWidget;

namespace vq {

// The window's state, without the window.
class TWaitWindowState {
 public:
  // Raises the nesting; only the outermost call sets text, delay and steps.
  // Answers true when that call started a showing.
  bool Show(const QString& text, int delay, int steps);
  // Lowers the nesting; true when it reached 0 (the window goes).
  bool Hide();
  // Only while shown: n != 0 adds n to the position, 0 adds the step size.
  void Step(int n);
  // The delay has passed: the window appears unless a dialog is open.
  bool DelayElapsed(int modalDialogs);

  int Nesting() const { return nesting_; }
  int Position() const { return position_; }
  void SetPosition(int position) { position_ = position; }
  int StepSize() const { return stepSize_; }
  int Delay() const { return delay_; }
  bool Active() const { return active_; }
  const QString& Text() const { return text_; }

  // The progress strip within the window (8 pixels inset, 8 high, at the
  // bottom) and its filled part; empty when the position is outside 0..1000.
  static QRect BarRect(const QRect& window);
  QRect FilledRect(const QRect& window) const;

 private:
  int nesting_ = 0;
  int position_ = -1;
  int stepSize_ = 0;
  int delay_ = 10;
  bool active_ = false;
  QString text_;
};

inline constexpr const char* kWaitWindowText = "Пожалуйста, подождите...";

// The module-level procedures. parent centres a 300 x 120 window on it.
void ShowWaitWindow(const QString& text, int animationKind, int delay, QWidget* parent, int steps);
void HideWaitWindow();
void StepWaitWindow(int n);
// The state and window of the current showing (tests, screenshots).
const TWaitWindowState& WaitWindowState();
QWidget* WaitWindowWidget();

}  // namespace vq
