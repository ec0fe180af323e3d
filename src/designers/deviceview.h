// The device tree window (TfmDrivers) over TDeviceTreeModel: one row per
// node drawn with its tree lines, slot index, slot icon and module text,
// drops from the driver list and other trees, and the "&Devices" actions.
// It holds no rules of its own. GUI thread only.
#pragma once

#include <QWidget>

#include <memory>

#include "designers/devicetree.h"

class QAction;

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

 private:
  void Build();
  std::unique_ptr<TDeviceTreeModel> ownModel_;
  TDeviceTreeModel* model_;
  TDeviceTreeGrid* grid_;
  QAction* aDrvList_;
  QAction* aDelDev_;
  QAction* aCopyDev_;
  QAction* aPasteDev_;
  QAction* aUsingList_;
};

}  // namespace vq
