#include "ui/waitwindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cmath>

#include "ui/dialogs.h"

namespace vq {

bool TWaitWindowState::Show(const QString& text, int delay, int steps) {
  if (++nesting_ != 1) return false;
  text_ = text.isEmpty() ? QString::fromUtf8(kWaitWindowText) : text;
  delay_ = delay;
  active_ = false;
  position_ = -1;
  stepSize_ = 0;
  if (steps > 0) {
    position_ = 0;
    stepSize_ = 1000 / steps;
  }
  return true;
}

bool TWaitWindowState::Hide() {
  if (nesting_ <= 0) return false;
  if (--nesting_ > 0) return false;
  active_ = false;
  return true;
}

void TWaitWindowState::Step(int n) {
  if (nesting_ <= 0) return;
  position_ += n != 0 ? n : stepSize_;
}

bool TWaitWindowState::DelayElapsed(int modalDialogs) {
  active_ = nesting_ > 0 && modalDialogs == 0;
  return active_;
}

QRect TWaitWindowState::BarRect(const QRect& window) {
  const QRect inner = window.adjusted(8, 8, -8, -8);
  return QRect(inner.left(), inner.bottom() - 7, inner.width(), 8);
}

QRect TWaitWindowState::FilledRect(const QRect& window) const {
  if (position_ < 0 || position_ > 1000) return {};
  const QRect bar = BarRect(window).adjusted(1, 1, -1, -1);
  const int width = static_cast<int>(std::lround(bar.width() * position_ / 1000.0));
  return QRect(bar.left(), bar.top(), width, bar.height());
}

namespace {

class TWaitWidget : public QWidget {
 public:
  explicit TWaitWidget(const TWaitWindowState& state)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), state_(state) {
    setObjectName("vqwaitwnd");
    setWindowTitle("Wait");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QGuiApplication::font());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect all = rect();
    p.fillRect(all, palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(all.adjusted(0, 0, -1, -1));
    const QRect inner = all.adjusted(8, 8, -8, -8);
    if (state_.Position() >= 0 && state_.Position() <= 1000) {
      const QRect bar = TWaitWindowState::BarRect(all);
      p.setPen(palette().color(QPalette::Dark));
      p.drawRect(bar.adjusted(0, 0, -1, -1));
      p.fillRect(state_.FilledRect(all), palette().color(QPalette::Light));
    }
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(inner.adjusted(48, 0, 0, -12), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, state_.Text());
  }

 private:
  const TWaitWindowState& state_;
};

struct TWaitModule {
  TWaitWindowState state;
  QPointer<TWaitWidget> widget;
  QPointer<QTimer> timer;
  QRect placement;
};

TWaitModule& Module() {
  static TWaitModule module;
  return module;
}

}  // namespace

void ShowWaitWindow(const QString& text, int animationKind, int delay, QWidget* parent, int steps) {
  TWaitModule& m = Module();
  if (!m.state.Show(text, delay, steps)) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect full = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  m.placement = QRect((full.width() - 300) / 2, (full.height() - 58) / 4, 300, 120);
  if (parent) m.placement.moveCenter(parent->geometry().center());
  m.timer = new QTimer;
  m.timer->setSingleShot(true);
  QObject::connect(m.timer, &QTimer::timeout, [] {
    TWaitModule& mod = Module();
    if (!mod.state.DelayElapsed(ModalDialogNesting())) return;
    mod.widget = new TWaitWidget(mod.state);
    mod.widget->setGeometry(mod.placement);
    mod.widget->show();
  });
  m.timer->start(std::max(0, delay));
}

void HideWaitWindow() {
  TWaitModule& m = Module();
  if (!m.state.Hide()) return;
  delete m.timer;
  delete m.widget;
}

void StepWaitWindow(int n) {
  TWaitModule& m = Module();
  m.state.Step(n);
  if (m.widget) m.widget->update();
}

const TWaitWindowState& WaitWindowState() { return Module().state; }

QWidget* WaitWindowWidget() { return Module().widget; }

}  // namespace vq
