#include "ui/languageevent.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "core/text/datalangs.h"
#include "core/text/localize.h"

namespace vq {

void ChangeInterfaceLanguage(int index) {
  TDictList& dicts = DictList();
  if (index < 0 || index >= dicts.GetDictCount() || index == dicts.GetActiveDictIndex()) return;
  dicts.SetActiveDictIndex(index, true);
  const std::string layout = dicts.GetDictKbdName(index);
  if (!layout.empty()) ActivateKeyboardLayoutByName(layout);
  SendLanguageChanged();
}

void SendLanguageChanged() {
  // A window may close or create others while it retranslates: walk guarded
  // pointers to the widgets that were open when the change came.
  QList<QPointer<QWidget>> widgets;
  for (QWidget* w : QApplication::allWidgets()) widgets.append(w);
  for (const QPointer<QWidget>& w : widgets) {
    if (w.isNull()) continue;
    QEvent event(kLanguageChangedEvent);
    QApplication::sendEvent(w.data(), &event);
  }
}

}  // namespace vq
