#include "designers/forms/noticebtn.h"

#include "cashscreen/bshared.h"
#include "core/system/errors.h"

namespace vq {

namespace {

std::string OwnerClassName(const TComponent* c) { return c->Owner() ? c->Owner()->ClassName() : std::string(); }

}  // namespace

TNoticePanelButton::TNoticePanelButton(TComponent* owner) : TGCustomButton(owner) {}

void TNoticePanelButton::SetInterval(std::uint32_t value) {
  interval_ = value;
  if (timerRunning_) StartTimer();
}

void TNoticePanelButton::SetNoticeEnabled(bool value) {
  SetEnabled(value);
  if (value) {
    StartTimer();
  } else if (timerRunning_) {
    if (TScreenHost* host = Host()) host->StopTimer(this, kNoticeTimer);
    timerRunning_ = false;
  }
}

void TNoticePanelButton::StartTimer() {
  TScreenHost* host = Host();
  if (!host || !Enabled() || Designing()) return;
  host->StartTimer(this, kNoticeTimer, static_cast<int>(interval_));
  timerRunning_ = true;
}

void TNoticePanelButton::PaintFrame() {
  // The timer starts once the button is on a screen.
  if (!timerRunning_) StartTimer();
  TGCustomButton::PaintFrame();
}

void TNoticePanelButton::DoButtonPress() {
  TDebugMessageWriter scope(TDebugMessageWriter::kCode, "%s.%s.PressButton", {OwnerClassName(this), Name()});
  TGCustomButton::DoButtonPress();
}

void TNoticePanelButton::SetImageIndexLogged(std::int32_t value) {
  TDebugMessageWriter scope(TDebugMessageWriter::kCode, "%s.%s.OnTimer SetImageIndex %d->%d",
                            {OwnerClassName(this), Name(), ImageIndex(), value});
  SetImageIndex(value);
}

void TNoticePanelButton::Timer(int id) {
  if (id != kNoticeTimer) return;
  if (!Enabled()) {
    // Disabled through the plain setter: no ticks until enabled again.
    if (TScreenHost* host = Host()) host->StopTimer(this, kNoticeTimer);
    timerRunning_ = false;
    return;
  }
  const std::int32_t remembered = ImageIndex();
  const std::int32_t wanted = NoticeSource ? NoticeSource() : 0;
  if (wanted != ImageIndex()) SetImageIndexLogged(wanted);
  if (toggleVisible_) {
    const bool show = ImageIndex() != 0;
    if (show != Visible()) {
      ProcessErrorFmt(TDebugMessageWriter::kCode, "%s.%s.OnTimer Visible %d->%d",
                      {OwnerClassName(this), Name(), Visible() ? 1 : 0, show ? 1 : 0});
      SetVisible(show);
    }
  }
  if (remembered != 0 && ImageIndex() != 0) SetImageIndexLogged(0);
}

VQ_BEGIN_CLASS(TNoticePanelButton)
VQ_PROP(Interval, &Self::Interval, &Self::SetInterval).Default(1000);
VQ_PROP(ToggleVisible, &Self::ToggleVisible, &Self::SetToggleVisible).Default(false);
VQ_PROP(Enabled, &Self::Enabled, &Self::SetNoticeEnabled).Default(true);
VQ_END_CLASS

void RegisterNoticeButton() { RegisterClass(TNoticePanelButton::StaticClass()); }

}  // namespace vq
