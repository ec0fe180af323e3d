#include "shell/refeditmessages.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QWidget>

#include "refedit/refeditform.h"
#include "shell/mainframe.h"

namespace vq {
namespace {

bool& EditorCloseRequested() {
  static bool requested = false;
  return requested;
}

TfmMain* EditorMainFrame() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* frame = qobject_cast<TfmMain*>(w)) return frame;
  return nullptr;
}

void PostFormMessage(QObject* target, int message) {
  QCoreApplication::postEvent(target, new QEvent(static_cast<QEvent::Type>(message)));
}

}  // namespace

void PostToEveryForm(int message) {
  for (QWidget* w : QApplication::allWidgets()) {
    // An MDI child's form sits inside its sub-window, which is no window of its own.
    const bool mdiForm = qobject_cast<QMdiSubWindow*>(w->parentWidget()) != nullptr;
    if (w->isWindow() || mdiForm) PostFormMessage(w, message);
  }
}

bool CloseMainOnce(bool queryOnly) {
  if (queryOnly || EditorCloseRequested()) return EditorCloseRequested();
  EditorCloseRequested() = true;
  if (TfmMain* frame = EditorMainFrame()) QMetaObject::invokeMethod(frame, "close", Qt::QueuedConnection);
  return true;
}

void ResetCloseRequest() { EditorCloseRequested() = false; }

void InstallRefEditMessages() {
  RefEditSavedHook.Set([] {
    if (TfmMain* frame = EditorMainFrame()) PostFormMessage(frame, kMsgMenuState);
  });
  NotifyAllFormsHook.Set([] { PostToEveryForm(wmAllFormsNotify); });
  RequestApplicationCloseHook.Set([] { CloseMainOnce(false); });
  ApplicationClosingHook.Set([] { return CloseMainOnce(true); });
}

}  // namespace vq
