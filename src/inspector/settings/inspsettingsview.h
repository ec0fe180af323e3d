// The Inspector Settings window's thin Qt view: the "Text Options" page
// (groups and their properties with "System Name", "Caption" and
// "Description", cells that differ from the reference in bold) and the
// "Access Rights" page (groups, their "Editable"/"Viewable" options and
// those of their properties), over TvqInspectorSettingsModel; over a
// TvqInspectorSettingsController also the tool bar with the level buttons,
// save and undo, the language, object type and role selectors, and the
// status line naming where the focused property is declared. The text page's
// commands add, delete and clear groups, search the cells and move a
// property by dragging it onto another group; the rights page sets a
// group's expand / collapse state.
#pragma once

#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "domain/staff/aliasoptions.h"
#include "rtl/hook.h"

class QTabWidget;
class QTreeWidget;
class QListWidget;
class QCheckBox;
class QComboBox;
class QLabel;
class QAction;
class QImage;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QTreeWidgetItem;

namespace vq {

class TvqInspectorSettingsModel;
class TvqInspectorSettingsController;

// The picture of an icon name (the program's image list; none by default).
extern Hook<QImage(const std::string& name)> ObjectTypeImageHook;

class TfmInspectorSettings : public QWidget {
  Q_OBJECT
 public:
  // Shows model, which must outlive the window.
  explicit TfmInspectorSettings(TvqInspectorSettingsModel& model, QWidget* parent = nullptr);
  // Shows the controller's level, which must outlive the window.
  explicit TfmInspectorSettings(TvqInspectorSettingsController& controller, QWidget* parent = nullptr);
  ~TfmInspectorSettings() override;
  // Fills both pages from the model again.
  void Reload();
  QTabWidget* Pages() const { return pages_; }
  QTreeWidget* TextTree() const { return text_; }
  QTreeWidget* RightsTree() const { return rights_; }
  QComboBox* ObjectTypes() const { return types_; }
  QComboBox* Roles() const { return roles_; }
  QLabel* Status() const { return status_; }
  QWidget* SearchPanel() const { return searchPanel_; }
  QLineEdit* SearchEdit() const { return searchEdit_; }

 protected:
  bool event(QEvent* event) override;
  // A property row dropped on another group's row moves into that group.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  void BuildToolBar();
  void FillSelectors();
  void LoadRights();
  // Data cells, the group list and the help label in the chosen language's
  // dictionary font, the headers in the interface's.
  void ApplyDictionaryFonts();
  void SetOption(bool group, const std::string& name, TvqAliasOption option, bool on);
  // Which commands show and may run for the page, the focused row and the
  // search text.
  void UpdateCommands();
  void AddGroup();
  void DeleteGroup();
  void FindNext();
  TvqInspectorSettingsModel& model_;
  TvqInspectorSettingsController* controller_ = nullptr;
  QComboBox* languages_ = nullptr;
  QComboBox* types_ = nullptr;
  QComboBox* roles_ = nullptr;
  QAction* previous_ = nullptr;
  QAction* next_ = nullptr;
  QAction* save_ = nullptr;
  QAction* undo_ = nullptr;
  QAction* newGroup_ = nullptr;
  QAction* deleteGroup_ = nullptr;
  QAction* search_ = nullptr;
  QAction* clear_ = nullptr;
  std::vector<QAction*> roleSelector_;
  QWidget* searchPanel_ = nullptr;
  QLineEdit* searchEdit_ = nullptr;
  QPushButton* findNext_ = nullptr;
  QCheckBox* caseSensitive_ = nullptr;
  QGroupBox* behaviorBox_ = nullptr;
  QRadioButton* behaviors_[3] = {};
  // The text page's items in the order of the model's text rows.
  std::vector<QTreeWidgetItem*> rowItems_;
  // The names of the group rows the user expanded.
  std::set<std::string> expanded_;
  QLabel* status_ = nullptr;
  QTabWidget* pages_;
  QTreeWidget* text_;
  QListWidget* groups_;
  QCheckBox* editable_;
  QCheckBox* viewable_;
  QTreeWidget* rights_;
  bool loading_ = false;
};

}  // namespace vq
