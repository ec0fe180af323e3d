#include "cashscreen/screenhost.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "rtl/clock.h"
#include "ui/languageevent.h"

namespace vq {

TScreenHostWidget::TScreenHostWidget(std::unique_ptr<TVisualComponent> root, QWidget* parent)
    : QWidget(parent), root_(std::move(root)) {
  root_->SetHost(this);
  setFixedSize(std::max(1, root_->Width()), std::max(1, root_->Height()));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(false);
  ticker_ = new QTimer(this);
  ticker_->setInterval(50);
  connect(ticker_, &QTimer::timeout, this, [this] { RunDueTimers(); });
}

TScreenHostWidget::~TScreenHostWidget() {
  ticker_->stop();
  root_.reset();
}

void TScreenHostWidget::InvalidateRect(const TScreenRect& r) { update(r.Left, r.Top, r.Width(), r.Height()); }

bool TScreenHostWidget::SetActiveControl(TVisualComponent* control) {
  if (control == active_) return true;
  if (control && !control->CanFocus()) return false;
  TVisualComponent* old = active_;
  active_ = control;
  if (old) old->DoExit();
  if (active_ == control && control) control->DoEnter();
  return active_ == control;
}

void TScreenHostWidget::PostMessage(TVisualComponent* target, const TScreenMessage& message) {
  posted_.push_back({target, message});
  QTimer::singleShot(0, this, [this] { DeliverPosted(); });
}

void TScreenHostWidget::DeliverPosted() {
  while (!posted_.empty()) {
    Posted p = std::move(posted_.front());
    posted_.pop_front();
    if (p.Target) p.Target->Perform(p.Message);
  }
}

void TScreenHostWidget::StartTimer(TVisualComponent* target, int id, int ms) {
  StopTimer(target, id);
  timers_.push_back({target, id, ms, CurrentClock().NowMs() + ms});
  if (!ticker_->isActive()) ticker_->start();
}

void TScreenHostWidget::StopTimer(TVisualComponent* target, int id) {
  std::erase_if(timers_, [&](const Timer& t) { return t.Target == target && t.Id == id; });
  if (timers_.empty()) ticker_->stop();
}

void TScreenHostWidget::RunDueTimers() {
  const std::int64_t now = CurrentClock().NowMs();
  // A timer's handler may start or stop timers: walk a copy, check each is still there.
  const std::vector<Timer> snapshot = timers_;
  for (const Timer& t : snapshot) {
    auto it = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& x) { return x.Target == t.Target && x.Id == t.Id; });
    if (it == timers_.end() || it->Due > now) continue;
    it->Due = now + it->Period;
    t.Target->Timer(t.Id);
  }
}

void TScreenHostWidget::Forget(TVisualComponent* component) {
  if (active_ == component) active_ = nullptr;
  if (captured_ == component) captured_ = nullptr;
  for (Posted& p : posted_)
    if (p.Target == component) p.Target = nullptr;
  std::erase_if(timers_, [&](const Timer& t) { return t.Target == component; });
}

// --- input

void TScreenHostWidget::MousePress(int x, int y) {
  TVisualComponent* hit = ComponentAt(root_.get(), x, y);
  captured_ = hit;
  capturedLeft_ = false;
  if (!hit) return;
  std::int32_t ox, oy;
  hit->Origin(ox, oy);
  hit->DoMouseDown(x - ox, y - oy);
}

void TScreenHostWidget::MouseMove(int x, int y) {
  TVisualComponent* c = captured_;
  if (!c) return;
  std::int32_t ox, oy;
  c->Origin(ox, oy);
  const bool inside = TScreenRect::Bounds(ox, oy, c->Width(), c->Height()).Contains(x, y);
  if (!inside && !capturedLeft_) {
    capturedLeft_ = true;
    c->DoMouseLeave(0, 0);
    if (captured_ != c) return;
  }
  c->DoMouseMove(x - ox, y - oy);
}

void TScreenHostWidget::MouseRelease(int x, int y) {
  TVisualComponent* c = std::exchange(captured_, nullptr);
  if (!c) return;
  std::int32_t ox, oy;
  c->Origin(ox, oy);
  c->DoMouseUp(x - ox, y - oy);
}

std::uint32_t TScreenHostWidget::HeldModifiers() const {
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  return (held & Qt::ShiftModifier ? kKeyDataShift : 0u) | (held & Qt::ControlModifier ? kKeyDataCtrl : 0u);
}

void TScreenHostWidget::Key(int key, bool alt, bool press, std::uint32_t modifiers) {
  if (key == 0) return;
  TVisualComponent* target = active_ ? active_ : root_.get();
  const std::uint32_t keyData = 1u | (alt ? kKeyDataAlt : 0u) | (modifiers & (kKeyDataShift | kKeyDataCtrl));
  if (!press) {
    target->KeyUp(key, keyData);
    return;
  }
  const std::int64_t result = alt ? target->SysKeyDown(key, keyData) : target->KeyDown(key, keyData);
  // An unhandled Tab moves the focus on.
  if (result == 0 && key == 9 && !alt)
    if (TVisualComponent* next = FindNextTabStop(root_.get(), active_)) SetActiveControl(next);
}

int VirtualKeyOf(int qtKey, bool keypad) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return keypad ? 96 + (qtKey - Qt::Key_0) : 48 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 65 + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 112 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
      return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Space:
      return 32;
    case Qt::Key_PageUp:
      return 33;
    case Qt::Key_PageDown:
      return 34;
    case Qt::Key_End:
      return 35;
    case Qt::Key_Home:
      return 36;
    case Qt::Key_Left:
      return 37;
    case Qt::Key_Up:
      return 38;
    case Qt::Key_Right:
      return 39;
    case Qt::Key_Down:
      return 40;
    case Qt::Key_Insert:
      return 45;
    case Qt::Key_Delete:
      return 46;
    case Qt::Key_Comma:
      return 188;
    case Qt::Key_Period:
      return keypad ? 110 : 190;
    default:
      return 0;
  }
}

namespace {

void TellLanguageChanged(TVisualComponent* c) {
  for (int i = 0; i < c->ControlCount(); ++i) TellLanguageChanged(c->Controls(i));
  c->Perform(CM_LANGUAGECHANGED);
}

}  // namespace

bool TScreenHostWidget::event(QEvent* event) {
  if (event->type() != kLanguageChangedEvent) return QWidget::event(event);
  TellLanguageChanged(root_.get());
  update();
  return true;
}

void TScreenHostWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  TQtScreenCanvas canvas(painter);
  TScreenRegion region;
  for (const QRect& r : event->region()) region.push_back(TScreenRect::Bounds(r.x(), r.y(), r.width(), r.height()));
  PaintScreenTree(root_.get(), canvas, region);
}

void TScreenHostWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) MousePress(event->position().toPoint().x(), event->position().toPoint().y());
}
void TScreenHostWidget::mouseMoveEvent(QMouseEvent* event) {
  MouseMove(event->position().toPoint().x(), event->position().toPoint().y());
}
void TScreenHostWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) MouseRelease(event->position().toPoint().x(), event->position().toPoint().y());
}
void TScreenHostWidget::keyPressEvent(QKeyEvent* event) {
  const bool alt = event->modifiers() & Qt::AltModifier;
  const std::uint32_t modifiers = (event->modifiers() & Qt::ShiftModifier ? kKeyDataShift : 0u) |
                                  (event->modifiers() & Qt::ControlModifier ? kKeyDataCtrl : 0u);
  Key(VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier), alt && event->key() != Qt::Key_Alt, true,
      modifiers);
}
void TScreenHostWidget::keyReleaseEvent(QKeyEvent* event) {
  const bool alt = event->modifiers() & Qt::AltModifier;
  Key(VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier), alt, false);
}

}  // namespace vq
