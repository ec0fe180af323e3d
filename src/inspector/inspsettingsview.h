// The Inspector Settings window's thin Qt view: the "Text Options" page
// (groups and their properties with "System Name", "Caption" and
// "Description", cells that differ from the reference in bold) and the
// "Access Rights" page (groups, their "Editable"/"Viewable" options and
// those of their properties), over TvqInspectorSettingsModel.
#pragma once

#include <QWidget>

class QTabWidget;
class QTreeWidget;
class QListWidget;
class QCheckBox;

namespace vq {

class TvqInspectorSettingsModel;

class TfmInspectorSettings : public QWidget {
  Q_OBJECT
 public:
  // Shows model, which must outlive the window.
  explicit TfmInspectorSettings(TvqInspectorSettingsModel& model, QWidget* parent = nullptr);
  // Fills both pages from the model again.
  void Reload();
  QTabWidget* Pages() const { return pages_; }
  QTreeWidget* TextTree() const { return text_; }
  QTreeWidget* RightsTree() const { return rights_; }

 private:
  void LoadRights();
  TvqInspectorSettingsModel& model_;
  QTabWidget* pages_;
  QTreeWidget* text_;
  QListWidget* groups_;
  QCheckBox* editable_;
  QCheckBox* viewable_;
  QTreeWidget* rights_;
  bool loading_ = false;
};

}  // namespace vq
