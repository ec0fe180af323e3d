#include "designers/devicesview.h"

#include <QBoxLayout>
#include <QLabel>
#include <QListWidget>

#include "designers/devices.h"
#include "designers/deviceview.h"
#include "designers/driverlistwindow.h"
#include "refedit/refeditview.h"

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
  QListWidget* list = view.List();
  auto* drivers = new TfmDrivers(form.DeviceTree(), &view);
  if (QBoxLayout* rows = LayoutHolding(view.layout(), list)) rows->insertWidget(rows->indexOf(list) + 1, drivers, 1);

  QLabel* help = view.ItemHelp();
  QFont font = help->font();
  font.setPointSize(TfmDevices::kRestrictionFontSize);
  help->setFont(font);
  QPalette palette = help->palette();
  palette.setColor(QPalette::WindowText, FromBGR(TfmDevices::kRestrictionColour));
  help->setPalette(palette);

  view.RowsCovered = [&form] { return form.DriversTabActive(); };
  const auto show = [&form, &view, drivers, list, help] {
    const bool active = form.DriversTabActive();
    drivers->setVisible(active);
    // The list or the table, as the window's view mode has it, where the tree is not.
    const bool table = form.ViewMode() == vmTable;
    list->setVisible(!active && !table);
    view.TableView()->setVisible(!active && table);
    if (active) {
      drivers->raise();
      drivers->RefreshView();
    }
    help->setVisible(form.HasItemHelp());
    help->setText(QString::fromStdString(form.GetItemHelp()));
  };
  form.OnDriversViewChanged = show;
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
