// The class library's timer that screen forms hold: while it is enabled, has
// an interval and an OnTimer handler, it calls OnTimer every Interval
// milliseconds of the kernel clock. As the screen host runs its components'
// timers, a coarse ticker of the GUI thread's event loop runs the timers
// that are due; tests move a manual clock and call RunDueTimers themselves.
// GUI thread only.
#pragma once

#include <cstdint>

#include "rtl/classes.h"

namespace vq {

class TTimer : public TComponent {
  VQ_OBJECT(TTimer, TComponent)

 public:
  explicit TTimer(TComponent* owner = nullptr);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  std::uint32_t Interval() const { return interval_; }
  void SetInterval(std::uint32_t value);
  void SetOnTimer(TNotifyEvent value);
  // Counting down: enabled, with a non-zero interval and a handler. Every
  // change of the three starts a new interval.
  bool Running() const { return running_; }

  TNotifyEvent OnTimer;

  // Fires, once each, the running timers whose interval has passed on the
  // kernel clock, and starts their next interval. A handler may create,
  // change or free timers, its own included.
  static void RunDueTimers();

  // Where a designer shows the timer on its form; stored as "Left" and "Top"
  // beside the published properties when either is not 0.
  std::int32_t DesignLeft() const { return designLeft_; }
  std::int32_t DesignTop() const { return designTop_; }
  void SetDesignPosition(std::int32_t left, std::int32_t top) {
    designLeft_ = left;
    designTop_ = top;
  }
  void DefineProperties(TFiler& filer) override;

 protected:
  // Calls OnTimer.
  virtual void Timer();

 private:
  void UpdateTimer();
  void ReadLeft(TReader& reader);
  void WriteLeft(TWriter& writer);
  void ReadTop(TReader& reader);
  void WriteTop(TWriter& writer);
  bool enabled_ = true;
  std::uint32_t interval_ = 1000;
  bool running_ = false;
  std::int64_t due_ = 0;
  std::int32_t designLeft_ = 0, designTop_ = 0;
};

// Registers the timer for streaming (part of RegisterCashScreenClasses).
void RegisterTimerClass();

}  // namespace vq
