#include "ui/mdiform.h"

#include <QEvent>
#include <QMdiSubWindow>
#include <QToolBar>

namespace vq {

TMdiForm::TMdiForm(QWidget* parent) : TvqUnicodeForm(parent, Qt::Widget) {}

void TMdiForm::SetMergedBar(QToolBar* bar) {
  if (bar == mergedBar_) return;
  mergedBar_ = bar;
  MergedBarChanged();
}

bool TMdiForm::IsStandAlone() const {
  const bool mdiChild = qobject_cast<QMdiSubWindow*>(parentWidget()) != nullptr;
  const bool modal = isModal() && isVisible();
  return !mdiChild && !modal && !GetOwnToolBar();
}

void TMdiForm::changeEvent(QEvent* event) {
  TvqUnicodeForm::changeEvent(event);
  if (event->type() == QEvent::WindowTitleChange)
    if (QToolBar* bar = GetOwnToolBar()) bar->setWindowTitle(windowTitle());
}

}  // namespace vq
