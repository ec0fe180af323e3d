// The driver list window ("Drivers") over TDriverListModel: module classes
// on the left, drawn as the branches of one tree, the offered modules of the
// current class on the right, from which modules are dragged into a device
// tree or copied. One window for the whole program; it hides when it loses
// the activation, takes the module list again when the program announces a
// change of it and its texts when the language changes. GUI thread only.
#pragma once

#include <QWidget>

#include "designers/devices/driverlist.h"

class QListWidget;

namespace vq {

// The drag's data kind; the module itself travels in CurrentDragContainer.
inline constexpr const char* kModuleMimeType = "application/x-vq7-module";
// The program's broadcast about the work modules (PostToAllForms).
inline constexpr int kMsgWorkModules = 1075;

class TCashDriversForm : public QWidget {
  Q_OBJECT

 public:
  explicit TCashDriversForm(QWidget* parent = nullptr);
  TDriverListModel& Model() { return model_; }
  // Both lists from the model.
  void Refresh();
  QListWidget* ClassList() const { return tree_; }
  QListWidget* ModuleList() const { return grid_; }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void TranslateTexts();

  TDriverListModel model_;
  QListWidget* tree_;
  QListWidget* grid_;
  QAction* copy_;
  bool filling_ = false;
};

// The window, made on first use; a given filter and its device tree
// replace the stored ones. Rebuilt lists, not shown.
TCashDriversForm* DriverListWindow(TWModFilter filter = nullptr, const void* owner = nullptr);
// The window when it was made; null otherwise.
TCashDriversForm* ExistingDriverListWindow();
// A device tree that goes drops its filter from the window, if it was the
// one that set it: the window's lists are rebuilt without it.
void ForgetDriverListFilterOf(const void* owner);

}  // namespace vq
