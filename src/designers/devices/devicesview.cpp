#include "designers/devices/devicesview.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/text/localize.h"
#include "designers/devices/devices.h"
#include "designers/devices/deviceview.h"
#include "designers/devices/driverlistwindow.h"
#include "refedit/window/refeditview.h"

namespace vq {

namespace {

// The box layout that holds widget, searched below layout.
QBoxLayout* LayoutHolding(QLayout* layout, QWidget* widget) {
  if (layout == nullptr) return nullptr;
  if (layout->indexOf(widget) >= 0) return qobject_cast<QBoxLayout*>(layout);
  for (int i = 0; i < layout->count(); ++i)
    if (QBoxLayout* found = LayoutHolding(layout->itemAt(i)->layout(), widget)) return found;
  return nullptr;
}

// A colour of the form's (0x00BBGGRR) as Qt's.
QColor FromBGR(int32_t colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

}  // namespace

TfmDrivers* EmbedDeviceTree(TfmDevices& form, TfmRefEditView& view) {
  QListView* list = view.List();
  auto* drivers = new TfmDrivers(form.DeviceTree(), &view);
  if (QBoxLayout* rows = LayoutHolding(view.layout(), list)) rows->insertWidget(rows->indexOf(list) + 1, drivers, 1);

  // The tree's bar joins the main window's: "&Devices" with the tree's
  // commands, and the two template submenus, shown while the Drivers tab is.
  QToolBar* bar = view.ToolBar();
  auto* devicesMenu = new QMenu(QString::fromStdString(Translate("&Devices")), &view);
  devicesMenu->setObjectName("bsiDevices");
  devicesMenu->menuAction()->setObjectName("bsiDevices");
  for (QAction* action : {drivers->DriverListAction(), drivers->DeleteAction(), drivers->CopyAction(),
                          drivers->PasteAction(), drivers->UsingListAction()})
    devicesMenu->addAction(action);
  QList<QAction*> merged = {devicesMenu->menuAction(), drivers->SaveSettingsMenu()->menuAction(),
                            drivers->LoadSettingsMenu()->menuAction()};
  if (bar != nullptr) {
    QAction* separator = bar->addSeparator();
    for (QAction* action : merged) {
      bar->addAction(action);
      if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
        button->setPopupMode(QToolButton::InstantPopup);
    }
    drivers->ToolBar()->hide();
    merged.prepend(separator);
  }

  QLabel* help = view.ItemHelp();
  QFont font = help->font();
  font.setPointSize(TfmDevices::kRestrictionFontSize);
  help->setFont(font);
  QPalette palette = help->palette();
  palette.setColor(QPalette::WindowText, FromBGR(TfmDevices::kRestrictionColour));
  help->setPalette(palette);

  view.RowsCovered = [&form] { return form.DriversTabActive(); };
  const auto show = [&form, &view, drivers, list, help, merged] {
    const bool active = form.DriversTabActive();
    drivers->setVisible(active);
    for (QAction* action : merged) {
      action->setVisible(active);
      action->setEnabled(active);
    }
    // The list or the table, as the window's view mode has it, where the tree is not.
    const bool table = form.Rows().ViewMode() == vmTable;
    list->setVisible(!active && !table);
    view.TableView()->setVisible(!active && table);
    if (active) {
      drivers->raise();
      drivers->RefreshView();
    }
    help->setVisible(form.Policies().Inspect->HasItemHelp());
    help->setText(QString::fromStdString(form.Policies().Inspect->GetItemHelp()));
  };
  form.OnDriversViewChanged = show;
  // While the Drivers tab shows, "&Devices" serves the tree's grid: enabled
  // when the grid takes the focus, disabled when it leaves it. Menus that
  // pop up take no focus from it.
  QObject::connect(qApp, &QApplication::focusChanged, drivers,
                   [&form, drivers, devicesMenu](QWidget* before, QWidget* now) {
                     if (!form.DriversTabActive()) return;
                     if (now == drivers->Grid())
                       devicesMenu->menuAction()->setEnabled(true);
                     else if (before == drivers->Grid())
                       devicesMenu->menuAction()->setEnabled(false);
                   });
  form.DriverListVisible = [] {
    TCashDriversForm* window = ExistingDriverListWindow();
    return window != nullptr && window->isVisible();
  };
  form.ShowDriverList = [drivers](bool visible) {
    if (visible)
      drivers->ShowDriverList();
    else if (TCashDriversForm* window = ExistingDriverListWindow())
      window->hide();
  };
  // The view's own reload first; the tree follows the edited item.
  std::function<void()> reload = form.OnViewChanged;
  form.OnViewChanged = [reload, drivers, &form] {
    if (reload) reload();
    if (form.DriversTabActive()) drivers->RefreshView();
  };
  QObject::connect(drivers, &QObject::destroyed, [&form] {
    form.OnDriversViewChanged = nullptr;
    form.DriverListVisible = [] { return false; };
    form.ShowDriverList = [](bool) {};
  });
  show();
  return drivers;
}

}  // namespace vq
