#include "cashscreen/timer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "rtl/clock.h"
#include "rtl/filer.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

// The running timers, in the order they started.
std::vector<TTimer*>& RunningTimers() {
  static std::vector<TTimer*> timers;
  return timers;
}

// Checks the running timers as often as the screen host checks its
// components' timers; it belongs to the application and goes with it.
void UpdateTicker() {
  static QPointer<QTimer> ticker;
  const bool wanted = !RunningTimers().empty();
  if (!ticker) {
    if (!wanted || !QCoreApplication::instance()) return;
    ticker = new QTimer(QCoreApplication::instance());
    ticker->setInterval(50);
    QObject::connect(ticker, &QTimer::timeout, [] { TTimer::RunDueTimers(); });
  }
  if (wanted && !ticker->isActive()) ticker->start();
  if (!wanted && ticker->isActive()) ticker->stop();
}

}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  std::erase(RunningTimers(), this);
  UpdateTicker();
}

void TTimer::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t value) {
  if (value == interval_) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent value) {
  OnTimer = value;
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  std::erase(RunningTimers(), this);
  running_ = enabled_ && interval_ != 0 && static_cast<bool>(OnTimer);
  if (running_) {
    due_ = CurrentClock().NowMs() + interval_;
    RunningTimers().push_back(this);
  }
  UpdateTicker();
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

void TTimer::RunDueTimers() {
  const std::int64_t now = CurrentClock().NowMs();
  // Handlers may start, stop or free timers: walk a copy and check that each
  // one still runs before firing it.
  const std::vector<TTimer*> snapshot = RunningTimers();
  for (TTimer* timer : snapshot) {
    const std::vector<TTimer*>& running = RunningTimers();
    if (std::find(running.begin(), running.end(), timer) == running.end() || timer->due_ > now) continue;
    timer->due_ = now + timer->interval_;
    timer->Timer();
  }
}

void TTimer::ReadLeft(TReader& reader) { designLeft_ = static_cast<std::int32_t>(reader.ReadInteger()); }
void TTimer::WriteLeft(TWriter& writer) { writer.WriteInteger(designLeft_); }
void TTimer::ReadTop(TReader& reader) { designTop_ = static_cast<std::int32_t>(reader.ReadInteger()); }
void TTimer::WriteTop(TWriter& writer) { writer.WriteInteger(designTop_); }

void TTimer::DefineProperties(TFiler& filer) {
  TComponent::DefineProperties(filer);
  const bool placed = designLeft_ != 0 || designTop_ != 0;
  filer.DefineProperty("Left", MethodOf<&TTimer::ReadLeft>(this), MethodOf<&TTimer::WriteLeft>(this), placed);
  filer.DefineProperty("Top", MethodOf<&TTimer::ReadTop>(this), MethodOf<&TTimer::WriteTop>(this), placed);
}

VQ_BEGIN_CLASS(TTimer)
VQ_PROP(Enabled, &Self::Enabled, &Self::SetEnabled).Default(true);
VQ_PROP(Interval, &Self::Interval, &Self::SetInterval).Default(1000);
VQ_PROP(OnTimer, &Self::OnTimer, &Self::SetOnTimer);
VQ_END_CLASS

void RegisterTimerClass() { RegisterClass(TTimer::StaticClass()); }

}  // namespace vq
