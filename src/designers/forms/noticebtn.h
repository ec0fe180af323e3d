// The notice button: a cash-screen button that asks its notice source for
// the picture to show on a timer of the kernel clock, and may hide itself
// while there is nothing to notice. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "cashscreen/bbuttons.h"

namespace vq {

class TNoticePanelButton : public TGCustomButton {
  VQ_OBJECT(TNoticePanelButton, TGCustomButton)

 public:
  static constexpr int kNoticeTimer = 1;

  explicit TNoticePanelButton(TComponent* owner = nullptr);

  std::uint32_t Interval() const { return interval_; }
  // Also the period of the next ticks.
  void SetInterval(std::uint32_t value);
  bool ToggleVisible() const { return toggleVisible_; }
  void SetToggleVisible(bool value) { toggleVisible_ = value; }
  // The enabled state, and the timer with it.
  void SetNoticeEnabled(bool value);

  // The image index to show; the manager station has nothing to notice (0).
  std::function<std::int32_t()> NoticeSource;

  // The press inside a debug scope naming the button.
  void DoButtonPress() override;
  void Timer(int id) override;
  void PaintFrame() override;

 private:
  void StartTimer();
  void SetImageIndexLogged(std::int32_t value);

  std::uint32_t interval_ = 1000;
  bool toggleVisible_ = false;
  bool timerRunning_ = false;
};

// Registers the notice button for streaming (once).
void RegisterNoticeButton();

}  // namespace vq
