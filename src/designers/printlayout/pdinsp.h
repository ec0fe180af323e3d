// The object inspector of the print-layout designer: the property grid of the
// selected page, band or memo, and the assistant, a list of the names a
// layout can use (datasets, their fields, calculated fields, variables) whose
// pick arms the designer to create a band or memo. TObjInspModel holds the
// rules; TObjInsp shows it. GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace vq {

class TObject;
class TPDDocument;
class TPDListModel;
class TUserDialogs;
class TvqInspectorModel;
class tvqObjectInspector;

class TvqAliases;

// The program-wide property captions, and the layout objects' lists
// (IVars, RepParams, CalcFields, ...) under the designer's names for them.
void LoadLayoutAliases(TvqAliases& aliases);

// One name button of the assistant.
struct TAssistantEntry {
  std::string Key;      // "DataSet_...", "Field_...", "CalcField_...", "Predef_...", "Var_..."
  std::string Caption;  // the key after its first "_"
  uint32_t Color = 0;   // 0x00BBGGRR by the key's prefix
  TObject* Object = nullptr;
};

class TObjInspModel {
 public:
  enum TListMode { lmNone = 0, lmDataSets = 1, lmFields = 2, lmVariables = 3 };
  // The checked list button: none, datasets, fields, variables, show-all.
  enum TListButton { lbNone, lbDataSets, lbFields, lbVariables, lbShowAll };

  // The grid shows the inspected object; its events are taken over.
  explicit TObjInspModel(TvqInspectorModel& grid);

  void SetPageView(TPDListModel* view) { view_ = view; }
  TObject* Inspected() const { return inspected_; }
  TPDDocument* Page() const { return page_; }

  // Inspects object (or none); unless show-all is on, a band or memo lists
  // the dataset fields and anything else the datasets.
  void Inspect(TObject* object);
  void SetPage(TPDDocument* page);
  void SetReadOnly(bool readOnly);
  bool ReadOnly() const { return readOnly_; }
  void SetDatasetMode(bool datasetMode);
  // The pending pick and the page view's cursor (6 dataset, 5 a name, 0 none).
  void SetPick(const std::string& text);
  const std::string& Pick() const { return pick_; }
  bool PickIsDataSet() const { return pickIsDataSet_; }

  // Never switches between fields and variables by itself.
  void SetListMode(int mode);
  int ListMode() const { return listMode_; }
  bool ShowAll() const { return showAll_; }
  TListButton CheckedButton() const { return button_; }
  const std::string& Title() const { return title_; }
  bool ListCommandsEnabled() const { return !readOnly_; }

  // The tool bar's commands.
  void EditMode();
  void DataSetList();
  void FieldsList();
  void VariablesList();
  void ToggleShowAll();

  // Focuses the grid's row of that property; nothing for an empty name or a hidden row.
  void FocusProperty(const std::string& propName);
  // The grid's values read again (its rows rebuilt when asked); the panel follows.
  void Refresh(bool rebuild);
  void RebuildAssistant();
  const std::vector<TAssistantEntry>& Entries() const { return entries_; }
  // A click on entry index: arms the page view's creation mode.
  void PickEntry(int index);
  const std::string& HelpLine() const { return help_; }

  // Set by the designer.
  std::function<void(TObject* object)> OnValueChanged;
  std::function<void()> OnCreationModeChanged;
  // The grid's rows changed: the view refreshes.
  std::function<void(bool rebuild)> OnRefresh;

 private:
  void SetCursor(int cursor);

  TvqInspectorModel& grid_;
  TPDListModel* view_ = nullptr;
  TObject* inspected_ = nullptr;
  TPDDocument* page_ = nullptr;
  std::string pick_;
  bool pickIsDataSet_ = false;
  bool datasetMode_ = false;
  int listMode_ = lmNone;
  bool showAll_ = false;
  bool readOnly_ = false;
  TListButton button_ = lbDataSets;
  std::string title_;
  std::vector<TAssistantEntry> entries_;
  std::string help_;
  std::string changingProp_;
};

// The panel: "Properties" with the grid and "Assistant" with the name buttons.
class TObjInsp : public QWidget {
  Q_OBJECT

 public:
  // Its rows ask through dialogs (the designer's).
  explicit TObjInsp(TUserDialogs& dialogs, QWidget* parent = nullptr);
  ~TObjInsp() override;

  TObjInspModel& Model() { return *model_; }
  TvqInspectorModel& Grid() { return *grid_; }
  tvqObjectInspector* PropEditor() const { return view_; }
  QTabWidget* Tabs() const { return pcTabs_; }
  const std::vector<QToolButton*>& NameButtons() const { return buttons_; }

  // Rebuilds the grid rows and assistant buttons from the model.
  void Refresh(bool rebuild);
  // Shows the Properties page, focuses the row and presses its edit button;
  // errors are ignored.
  void EditPropertyByName(const std::string& propName);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowAssistant();
  void ShowButtons();

  std::unique_ptr<TvqInspectorModel> grid_;
  std::unique_ptr<TObjInspModel> model_;
  QTabWidget* pcTabs_;
  tvqObjectInspector* view_;
  QLabel *lblCaption_, *lblInspHelp_;
  QWidget* fieldsPanel_;
  QToolButton *tbtnArrow_, *tbtnMemo_, *tbtnBand_, *tbtnIVar_, *tbtnShowAll_;
  std::vector<QToolButton*> buttons_;
};

}  // namespace vq
