// The status bar of a cash screen, which shows a message for five seconds
// and then its default caption again, and the clock label, whose colons
// blink once a second. Both run on window timers of the screen host, so on
// the kernel clock. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "cashscreen/bbuttons.h"

namespace vq {

class TGStatusBar : public TGCustomButton {
  VQ_OBJECT(TGStatusBar, TGCustomButton)

 public:
  static constexpr int kMessageTimer = 5;
  static constexpr int kMessageMs = 5000;

  explicit TGStatusBar(TComponent* owner = nullptr);
  ~TGStatusBar() override;

  const std::string& Caption() const { return Text(); }
  // A text other than DefCaption, set outside loading, is a message.
  void SetCaption(const std::string& value);
  const std::string& DefCaption() const { return defCaption_; }
  void SetDefCaption(const std::string& value);
  bool FontBold() const { return TextFont().Bold(); }
  void SetFontBold(bool value) { SetTextBold(value); }
  bool MessageShown() const { return messageShown_; }
  // Ends a shown message: the saved font colour and DefCaption return.
  void RestoreDefault();
  void Timer(int id) override;

 private:
  std::string defCaption_;
  std::uint32_t expiry_ = 0;
  std::int32_t savedFontColor_ = static_cast<std::int32_t>(clNone);
  bool messageShown_ = false;
};

class TTimeLabel : public TGLabel {
  VQ_OBJECT(TTimeLabel, TGLabel)

 public:
  static constexpr int kClockTimer = 6;

  explicit TTimeLabel(TComponent* owner = nullptr) : TGLabel(owner) {}

  bool Blink() const { return blink_; }
  void SetBlink(bool value) { blink_ = value; }
  const std::string& Format() const { return format_; }
  void SetFormat(const std::string& value) { format_ = value; }
  // Starts the clock on the first paint.
  void PaintFrame() override;
  void Timer(int id) override;

 private:
  bool blink_ = true;
  std::string format_;
  bool timerStarted_ = false;
  std::string lastText_;
};

// The time in format (the short time format when empty) at the program
// clock's now; the format itself in test mode; with blink, the colons are
// spaces in odd seconds.
std::string FormatTime(bool blink, const std::string& format);

}  // namespace vq
