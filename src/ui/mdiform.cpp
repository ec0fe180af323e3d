#include "ui/mdiform.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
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

void ShowAsMdiChild(QWidget* form) {
  QMdiArea* area = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(top); main && main->isVisible() && area == nullptr)
      area = main->findChild<QMdiArea*>();
  form->setAttribute(Qt::WA_DeleteOnClose);
  if (area == nullptr) {
    form->show();
    return;
  }
  QMdiSubWindow* sub = area->addSubWindow(form);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->show();
}

}  // namespace vq
