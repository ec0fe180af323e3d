#include "shell/menus/refeditmessages.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QWidget>

#include "domain/stations/workmodules.h"
#include "domain/sync/collnotify.h"
#include "refedit/forms/tgobjects.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refeditview.h"
#include "shell/frame/currentrest.h"
#include "shell/frame/datamodule.h"
#include "shell/frame/formmessage.h"
#include "shell/frame/mainframe.h"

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

void PostFormMessage(QObject* target, int message, int32_t wParam = 0, int32_t lParam = 0) {
  QCoreApplication::postEvent(target, new TFormMessageEvent(message, wParam, lParam));
}

}  // namespace

void PostToEveryForm(int message, int32_t wParam, int32_t lParam) {
  for (QWidget* w : QApplication::allWidgets()) {
    // An MDI child's form sits inside its sub-window, which is no window of its own.
    const bool mdiForm = qobject_cast<QMdiSubWindow*>(w->parentWidget()) != nullptr;
    if (w->isWindow() || mdiForm) PostFormMessage(w, message, wParam, lParam);
  }
}

void PostToMainFrame(int message) {
  if (TfmMain* frame = EditorMainFrame()) PostFormMessage(frame, message);
}

bool CloseMainOnce(bool queryOnly) {
  if (queryOnly || EditorCloseRequested()) return EditorCloseRequested();
  EditorCloseRequested() = true;
  if (TfmMain* frame = EditorMainFrame()) QMetaObject::invokeMethod(frame, "close", Qt::QueuedConnection);
  return true;
}

void ResetCloseRequest() { EditorCloseRequested() = false; }

void InstallRefEditMessages() {
  RefEditSavedHook.Set([] { PostToMainFrame(kMsgMenuState); });
  // A change of system parameter 112 or 10 updates the menu state the same way.
  PostCommonDataMessageHook.Set([] {
    if (TfmMain* frame = EditorMainFrame()) PostFormMessage(frame, kMsgMenuState);
  });
  NotifyAllFormsHook.Set([] { PostToEveryForm(wmAllFormsNotify); });
  AliasesChangedHook.Set([] { PostToEveryForm(kMsgAliasesChanged); });
  PostToAllFormsHook.Set([](int32_t wParam, int32_t lParam) { PostToEveryForm(kMsgAllForms, wParam, lParam); });
  RequestApplicationCloseHook.Set([] { CloseMainOnce(false); });
  ToolImageIndexHook.Set([](const std::string& name) { return CommonData().GetToolImageIndex(name); });
  CurRestaurantIdentHook.Set([] { return std::max<int32_t>(CurrentRestaurantIdent(), 0); });
  ToolImageHook.Set([](int index) {
    const std::vector<QImage>& images = CommonData().ToolsD.Images;
    return index >= 0 && index < static_cast<int>(images.size()) ? images[size_t(index)] : QImage();
  });
  ApplicationClosingHook.Set([] { return CloseMainOnce(true); });
  TreeRootImageHook.Set([] {
    const TdmCommon& data = CommonData();
    const int index = data.GetImageIndex("COMMON_ROOT", 0);
    return index >= 0 && size_t(index) < data.Images16.Images.size() ? data.Images16.Images[size_t(index)] : QImage();
  });
}

}  // namespace vq
