// The device tree window (TfmDrivers) over TDeviceTreeModel: one row per
// node drawn with its tree lines, slot index, slot icon and module text,
// drops from the driver list and other trees, and the "&Devices" actions.
// It holds no rules of its own. GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

#include "designers/devices/devicetree.h"

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QWidgetAction;

namespace vq {

class TDeviceTreeGrid;

class TfmDrivers : public QWidget {
  Q_OBJECT

 public:
  explicit TfmDrivers(QWidget* parent = nullptr);
  // Shows model, which must outlive the window (the devices editor's tree).
  explicit TfmDrivers(TDeviceTreeModel& model, QWidget* parent = nullptr);
  ~TfmDrivers() override;
  TDeviceTreeModel& Model() { return *model_; }
  // Rows from the model again.
  void RefreshView();

  // The grid of the tree's rows.
  QWidget* Grid() const;
  QAction* DriverListAction() const { return aDrvList_; }
  QAction* DeleteAction() const { return aDelDev_; }
  QAction* CopyAction() const { return aCopyDev_; }
  QAction* PasteAction() const { return aPasteDev_; }
  QAction* UsingListAction() const { return aUsingList_; }
  // The actions' enabled states from the model.
  void UpdateActions();
  // "Driver &List ...": the reference group's modules, then the driver list
  // window with this tree's filter.
  void ShowDriverList();

  // "&Save Settings" and "&Load Settings": one action per template line,
  // named "DefActn%.4x%.4x" by submenu and line; defaults first.
  // The window's own bar; the devices editor merges its items into the
  // main window's bar and hides it.
  QToolBar* ToolBar() const { return bar_; }
  QMenu* SaveSettingsMenu() const { return saveMenu_; }
  QMenu* LoadSettingsMenu() const { return loadMenu_; }
  QLineEdit* TemplateEdit() const { return templateEdit_; }
  // The template actions again from the list last read from the server.
  void RebuildTemplateActions();
  // Each template action shown, named and enabled for the selected module.
  void UpdateTemplateActions(QMenu* menu);

 private:
  void Build();
  void BuildTemplateMenus(QToolBar* bar);
  void TemplateTyped();
  std::unique_ptr<TDeviceTreeModel> ownModel_;
  TDeviceTreeModel* model_;
  TDeviceTreeGrid* grid_;
  QAction* aDrvList_;
  QAction* aDelDev_;
  QAction* aCopyDev_;
  QAction* aPasteDev_;
  QAction* aUsingList_;
  QToolBar* bar_ = nullptr;
  QMenu* saveMenu_ = nullptr;
  QMenu* loadMenu_ = nullptr;
  QAction* saveMenuAction_ = nullptr;
  QAction* loadMenuAction_ = nullptr;
  QLineEdit* templateEdit_ = nullptr;
  QWidgetAction* templateAction_ = nullptr;
  int32_t saveMenuIndex_ = 0;
  int32_t loadMenuIndex_ = 0;
  bool templateEditing_ = false;
};

}  // namespace vq
