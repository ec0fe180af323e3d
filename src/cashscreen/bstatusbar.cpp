#include "cashscreen/bstatusbar.h"

#include <algorithm>

#include "core/system/notifications.h"
#include "kernel/programcontext.h"
#include "rtl/clock.h"
#include "rtl/datetime.h"

namespace vq {

namespace {

std::uint32_t Tick() { return static_cast<std::uint32_t>(ProgramContext().Time().NowMs()); }

}  // namespace

// --- TGStatusBar

TGStatusBar::TGStatusBar(TComponent* owner) : TGCustomButton(owner) { SetButtonLayout(blFlat); }

TGStatusBar::~TGStatusBar() {
  if (messageShown_)
    if (TScreenHost* host = Host()) host->StopTimer(this, kMessageTimer);
}

void TGStatusBar::SetCaption(const std::string& value) {
  if (value == Text()) return;
  SetText(value);
  TScreenHost* host = Host();
  if (host) host->StopTimer(this, kMessageTimer);
  if (value == defCaption_) {
    savedFontColor_ = FontColor().Value();
    return;
  }
  if (LoadingOrReading()) return;
  expiry_ = Tick() + kMessageMs;
  if (host) host->StartTimer(this, kMessageTimer, kMessageMs);
  messageShown_ = true;
}

void TGStatusBar::SetDefCaption(const std::string& value) {
  if (value == defCaption_) return;
  if (Text() == defCaption_ || !messageShown_) SetText(value);
  defCaption_ = value;
}

void TGStatusBar::RestoreDefault() {
  if (!messageShown_) return;
  if (TScreenHost* host = Host()) host->StopTimer(this, kMessageTimer);
  messageShown_ = false;
  if (savedFontColor_ != static_cast<std::int32_t>(clNone)) SetFontColor(screen::TColor(savedFontColor_));
  SetText(defCaption_);
}

void TGStatusBar::Timer(int id) {
  // Due at the expiry itself too: a timer that fires on time ends the message.
  if (id == kMessageTimer && TickCountDiff(expiry_, Tick()) >= 0) RestoreDefault();
}

// --- TTimeLabel

std::string FormatTime(bool blink, const std::string& format) {
  std::string f = format.empty() ? FormatSettings().ShortTimeFormat : format;
  if (TTestSupp::TestMode()) return f;
  const TDateTime now = ProgramNow();
  int hour, minute, second, msec;
  DecodeTime(now, hour, minute, second, msec);
  if (blink && second % 2 == 1) std::replace(f.begin(), f.end(), ':', ' ');
  return FormatDateTime(f, now);
}

void TTimeLabel::PaintFrame() {
  if (!timerStarted_) {
    lastText_ = FormatTime(blink_, format_);
    SetCaption(lastText_);
    if (TScreenHost* host = Host()) {
      host->StartTimer(this, kClockTimer, 1000);
      timerStarted_ = true;
    }
  }
  TGLabel::PaintFrame();
}

void TTimeLabel::Timer(int id) {
  if (id != kClockTimer || !Visible()) return;
  const std::string text = FormatTime(blink_, format_);
  if (text == lastText_) return;
  lastText_ = text;
  SetCaption(text);
}

// --- registration, in stream order

VQ_BEGIN_CLASS(TGStatusBar)
VQ_PROP(DefCaption, &TGStatusBar::DefCaption, &TGStatusBar::SetDefCaption);
VQ_PROP(HorAlign, &TGStatusBar::HorAlign, &TGStatusBar::SetHorAlign);
VQ_PROP(VerAlign, &TGStatusBar::VerAlign, &TGStatusBar::SetVerAlign);
VQ_PROP(Caption, &TGStatusBar::Caption, &TGStatusBar::SetCaption);
VQ_PROP(PanelStyle, &TGStatusBar::PanelStyle, &TGStatusBar::SetPanelStyle);
VQ_PROP(FontBold, &TGStatusBar::FontBold, &TGStatusBar::SetFontBold);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTimeLabel)
VQ_PROP(Blink, &TTimeLabel::Blink, &TTimeLabel::SetBlink).Default(true);
VQ_PROP(Format, &TTimeLabel::Format, &TTimeLabel::SetFormat);
VQ_PROP(Caption, &TTimeLabel::Caption, &TTimeLabel::SetCaption).Stored(false);
VQ_END_CLASS

}  // namespace vq
