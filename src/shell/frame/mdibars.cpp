// The frame's bars for its MDI children: the tool bar of the active child
// shows as a bar of the frame, the bars of the other children are hidden.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include "shell/frame/mainframe.h"
#include "ui/mdiform.h"

namespace vq {

namespace {

IMdiToolBarForm* ToolBarFormOf(QMdiSubWindow* sub) {
  QWidget* child = sub != nullptr ? sub->widget() : nullptr;
  // The designers keep their bars in their own windows.
  if (child == nullptr || dynamic_cast<TMdiForm*>(child) != nullptr) return nullptr;
  return dynamic_cast<IMdiToolBarForm*>(child);
}

Qt::ToolBarArea DockingArea(std::int32_t style) {
  switch (style) {
    case 1:
      return Qt::LeftToolBarArea;
    case 3:
      return Qt::RightToolBarArea;
    case 4:
      return Qt::BottomToolBarArea;
    default:
      return Qt::TopToolBarArea;
  }
}

// A bar of the frame with the entries of own. An action shows in any number
// of bars; a control of own's cannot, so it moves to the copy (own is hidden
// while the copy shows) and its place in own keeps deciding whether it shows.
QToolBar* CopyToolBar(QToolBar& own, QWidget& frame) {
  auto* bar = new QToolBar(own.windowTitle(), &frame);
  bar->setIconSize(own.iconSize());
  bar->setToolButtonStyle(own.toolButtonStyle());
  bar->hide();
  for (QAction* action : own.actions()) {
    QWidget* shown = own.widgetForAction(action);
    auto* control = qobject_cast<QWidgetAction*>(action);
    if (control == nullptr) {
      bar->addAction(action);
      auto* from = qobject_cast<QToolButton*>(shown);
      if (auto* to = qobject_cast<QToolButton*>(bar->widgetForAction(action)); from != nullptr && to != nullptr)
        to->setPopupMode(from->popupMode());
      continue;
    }
    if (auto* button = qobject_cast<QToolButton*>(shown); button != nullptr && button->defaultAction() != nullptr) {
      bar->addAction(button->defaultAction());
      continue;
    }
    if (shown == nullptr) continue;
    QAction* moved = bar->addWidget(shown);
    moved->setVisible(control->isVisible());
    QObject::connect(control, &QAction::visibleChanged, moved,
                     [control, moved] { moved->setVisible(control->isVisible()); });
  }
  return bar;
}

}  // namespace

void TfmMain::MdiChildActivated(QMdiSubWindow* activated) {
  // Nothing active: another window of the program has the focus; the bars stay.
  IMdiToolBarForm* form = ToolBarFormOf(activated);
  if (activated == nullptr) return;
  if (form != nullptr && !form->IsStandAlone() && form->GetMergedBar() == nullptr && form->GetOwnToolBar() != nullptr) {
    QWidget* child = activated->widget();
    QToolBar* bar = CopyToolBar(*form->GetOwnToolBar(), *this);
    bar->setObjectName("tbMerged" + child->objectName());
    bar->setWindowTitle(child->windowTitle());
    connect(child, &QWidget::windowTitleChanged, bar, &QWidget::setWindowTitle);
    // The child's bar goes with the child.
    connect(child, &QObject::destroyed, this, [bar = QPointer<QToolBar>(bar)] { delete bar.data(); });
    addToolBarBreak(DockingArea(component_ != nullptr ? component_->FRefDockingStyle : 2));
    addToolBar(DockingArea(component_ != nullptr ? component_->FRefDockingStyle : 2), bar);
    form->SetMergedBar(bar);
  }
  if (form != nullptr && form->GetMergedBar() != nullptr) {
    QToolBar* bar = form->GetMergedBar();
    const Qt::ToolBarArea area = DockingArea(component_ != nullptr ? component_->FRefDockingStyle : 2);
    if (toolBarArea(bar) != area) addToolBar(area, bar);
    bar->show();
    if (QToolBar* own = form->GetOwnToolBar(); own != nullptr && own != bar) own->hide();
  }
  for (QMdiSubWindow* sub : area_->subWindowList())
    if (IMdiToolBarForm* other = ToolBarFormOf(sub); sub != activated && other != nullptr && other->GetMergedBar())
      other->GetMergedBar()->hide();
}

}  // namespace vq
