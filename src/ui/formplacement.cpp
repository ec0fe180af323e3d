#include "ui/formplacement.h"

#include <QApplication>
#include <QScreen>

namespace vq {

namespace {
TvqFormComponent*& MainFormSlot() {
  static TvqFormComponent* form = nullptr;
  return form;
}
std::vector<TvqFormComponent*>& Forms() {
  static std::vector<TvqFormComponent*> forms;
  return forms;
}
QScreen* ScreenOf(const QWidget* w) { return w && w->screen() ? w->screen() : QGuiApplication::primaryScreen(); }
}  // namespace

VQ_BEGIN_CLASS(TvqWidgetComponent)
VQ_PROP(Left, &Self::GetLeft, &Self::SetLeft);
VQ_PROP(Top, &Self::GetTop, &Self::SetTop);
VQ_PROP(Width, &Self::GetWidth, &Self::SetWidth);
VQ_PROP(Height, &Self::GetHeight, &Self::SetHeight);
VQ_END_CLASS
VQ_BEGIN_CLASS(TvqFormComponent)
VQ_END_CLASS

TvqWidgetComponent::TvqWidgetComponent(TComponent* owner, QWidget* window) : TComponent(owner), window_(window) {}
TvqFormComponent::TvqFormComponent(TComponent* owner, QWidget* window) : TvqWidgetComponent(owner, window) {
  Forms().push_back(this);
}

TvqFormComponent::~TvqFormComponent() {
  std::erase(Forms(), this);
  if (MainFormSlot() == this) MainFormSlot() = nullptr;
}

std::vector<TvqFormComponent*> TvqFormComponent::AllForms() { return Forms(); }

TvqFormComponent* TvqFormComponent::MainForm() { return MainFormSlot(); }
void TvqFormComponent::SetMainForm(TvqFormComponent* form) { MainFormSlot() = form; }

bool TvqFormComponent::IsMainForm() const { return MainFormSlot() == this || MainFormSlot() == nullptr; }

TFormWindowState TvqFormComponent::WindowState() const {
  if (!window_) return TFormWindowState::Normal;
  if (window_->isMinimized()) return TFormWindowState::Minimized;
  if (window_->isMaximized()) return TFormWindowState::Maximized;
  return TFormWindowState::Normal;
}

void TvqFormComponent::SetWindowState(TFormWindowState state) {
  if (!window_) return;
  Qt::WindowStates s = window_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == TFormWindowState::Minimized) s |= Qt::WindowMinimized;
  if (state == TFormWindowState::Maximized) s |= Qt::WindowMaximized;
  window_->setWindowState(s);
}

TWindowPlacementRec TvqFormComponent::GetPlacement() const {
  TWindowPlacementRec p;
  if (!window_) return p;
  const QRect normal = WindowState() == TFormWindowState::Normal || !window_->normalGeometry().isValid()
                           ? window_->geometry()
                           : window_->normalGeometry();
  p.Left = normal.x();
  p.Top = normal.y();
  p.Right = normal.x() + normal.width();
  p.Bottom = normal.y() + normal.height();
  switch (WindowState()) {
    case TFormWindowState::Minimized:
      p.ShowCmd = 2;
      break;
    case TFormWindowState::Maximized:
      p.ShowCmd = 3;
      break;
    default:
      p.ShowCmd = 1;
      break;
  }
  return p;
}

void TvqFormComponent::SetPlacement(const TWindowPlacementRec& p) {
  if (!window_) return;
  const QRect rect(p.Left, p.Top, p.Right - p.Left, p.Bottom - p.Top);
  if (WindowState() == TFormWindowState::Normal) {
    window_->setGeometry(rect);
  } else {
    // Qt keeps the restored rectangle of a maximised window only through a
    // round trip to the normal state.
    const Qt::WindowStates state = window_->windowState();
    window_->setWindowState(state & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    window_->setGeometry(rect);
    window_->setWindowState(state);
  }
}

int TvqFormComponent::ScreenPixelsPerInch() const {
  QScreen* s = ScreenOf(window_);
  return s ? qRound(s->logicalDotsPerInch()) : 96;
}
int TvqFormComponent::ScreenWidth() const {
  QScreen* s = ScreenOf(window_);
  return s ? s->geometry().width() : 0;
}
int TvqFormComponent::ScreenHeight() const {
  QScreen* s = ScreenOf(window_);
  return s ? s->geometry().height() : 0;
}

bool TvqFormComponent::ApplicationMinimized() const {
  TvqFormComponent* main = MainFormSlot();
  return main && main->window_ && main->window_->isMinimized();
}

void TvqFormComponent::MinimizeApplication() {
  TvqFormComponent* main = MainFormSlot() ? MainFormSlot() : this;
  if (main->window_) main->window_->showMinimized();
}

void TvqFormComponent::UpdateNow() {
  if (window_) window_->update();
}

std::int32_t TvqWidgetComponent::GetLeft() const { return window_ ? window_->x() : 0; }
void TvqWidgetComponent::SetLeft(std::int32_t v) {
  if (window_) window_->move(v, window_->y());
}
std::int32_t TvqWidgetComponent::GetTop() const { return window_ ? window_->y() : 0; }
void TvqWidgetComponent::SetTop(std::int32_t v) {
  if (window_) window_->move(window_->x(), v);
}
std::int32_t TvqWidgetComponent::GetWidth() const { return window_ ? window_->width() : 0; }
void TvqWidgetComponent::SetWidth(std::int32_t v) {
  if (window_) window_->resize(v, window_->height());
}
std::int32_t TvqWidgetComponent::GetHeight() const { return window_ ? window_->height() : 0; }
void TvqWidgetComponent::SetHeight(std::int32_t v) {
  if (window_) window_->resize(window_->width(), v);
}

}  // namespace vq
