#include "refedit/wait/processwindow.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/dialogs.h"

namespace vq {
namespace {

struct TModule {
  TProcessWindowState state;
  QPointer<QTimer> timer;
  QPointer<QDialog> window;
  // The windows the process window disabled, enabled again when it goes.
  std::vector<QPointer<QWidget>> disabled;
  QPointer<QWidget> previouslyActive;
  // Where the keys went, given back with the activation: inside a frame of
  // several windows it is what makes the window of the work active again.
  QPointer<QWidget> previousFocus;
};

TModule& Module() {
  static TModule module;
  return module;
}

void CloseWindow() {
  TModule& m = Module();
  for (QPointer<QWidget>& w : m.disabled)
    if (w) w->setEnabled(true);
  m.disabled.clear();
  if (m.window) {
    m.window->hide();
    // Deleted by the loop that posted it, not inside a nested one.
    m.window->deleteLater();
    m.window.clear();
  }
  if (m.previouslyActive) m.previouslyActive->activateWindow();
  if (m.previousFocus && m.previousFocus->isEnabled() && m.previousFocus->isVisible())
    m.previousFocus->setFocus(Qt::ActiveWindowFocusReason);
  m.previouslyActive.clear();
  m.previousFocus.clear();
  m.state.SetShown(false);
}

void KillTimer() {
  TModule& m = Module();
  if (m.timer) {
    m.timer->stop();
    m.timer->deleteLater();
    m.timer.clear();
  }
}

void ShowWindow() {
  TModule& m = Module();
  auto* window = new QDialog(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  window->setObjectName("fmProcess");
  window->setWindowTitle(QObject::tr("Please wait"));
  window->setMinimumSize(300, 118);
  window->setCursor(Qt::WaitCursor);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(7, 7, 7, 7);
  auto* caption = new QLabel(TranslateToWide(m.state.Caption()), window);
  caption->setObjectName("lblCaption");
  caption->setMinimumHeight(20);
  layout->addWidget(caption);
  auto* bar = new QProgressBar(window);
  bar->setObjectName("pbProgress");
  bar->setTextVisible(false);
  bar->setMaximum(m.state.Maximum());
  bar->setValue(m.state.Position());
  bar->setVisible(m.state.BarVisible());
  layout->addStretch();
  layout->addWidget(bar);
  m.previouslyActive = QApplication::activeWindow();
  m.previousFocus = QApplication::focusWidget();
  // As if modal: every other window of the program waits.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == window || !w->isEnabled() || !w->isVisible()) continue;
    w->setEnabled(false);
    m.disabled.emplace_back(w);
  }
  m.window = window;
  window->show();
  window->raise();
  window->activateWindow();
  m.state.SetShown(true);
}

}  // namespace

void TProcessWindowState::Start(const std::string& caption, int aviKind, const std::string& aviName, int maximum) {
  position_ = 0;
  maximum_ = maximum;
  caption_ = caption;
  aviKind_ = aviKind;
  aviName_ = aviName;
  armed_ = true;
}

TProcessWindowState::TShowing TProcessWindowState::DelayElapsed(int modalDialogs) {
  if (!armed_) return psNone;
  if (modalDialogs > 0) return psWait;
  armed_ = false;
  if (2 * position_ > maximum_) return psNone;
  return psShow;
}

void TProcessWindowState::Stop() { armed_ = false; }

void StartProcessWindow(const std::string& caption, int aviKind, int delayMs, const std::string& aviName, int maximum) {
  TModule& m = Module();
  KillTimer();
  m.state.Start(caption, aviKind, aviName, maximum);
  if (delayMs == 0) {
    ProcessWindowDelayElapsed();
    return;
  }
  auto* timer = new QTimer();
  timer->setInterval(delayMs);
  QObject::connect(timer, &QTimer::timeout, [] { ProcessWindowDelayElapsed(); });
  m.timer = timer;
  timer->start();
}

void ProcessWindowDelayElapsed() {
  TModule& m = Module();
  switch (m.state.DelayElapsed(ModalDialogNesting())) {
    case TProcessWindowState::psWait:
      return;
    case TProcessWindowState::psNone:
      KillTimer();
      CloseWindow();
      return;
    case TProcessWindowState::psShow:
      KillTimer();
      CloseWindow();
      ShowWindow();
      return;
  }
}

void StepProcessWindow() {
  TModule& m = Module();
  m.state.Step();
  if (m.window)
    if (auto* bar = m.window->findChild<QProgressBar*>("pbProgress")) bar->setValue(m.state.Position());
}

void StopProcessWindow() {
  KillTimer();
  Module().state.Stop();
  CloseWindow();
}

const TProcessWindowState& ProcessWindowState() { return Module().state; }

QWidget* ProcessWindowWidget() { return Module().window.data(); }

}  // namespace vq
