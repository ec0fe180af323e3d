// The old report filter dialog: one row of controls per filter item (the
// companion collection's rows first), "Clear all" or "Cube", OK and Cancel
// below, the report's last confirmed values taken from the history and
// written back on OK. The model places and fills the controls and reads
// them back into the items; TFilterDialogView shows it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/datetime.h"

class QWidget;

namespace vq {

class TFilterHistory;
class TFilterItem;
class TOLAPDictFilterModel;
class TFilterItems;

enum class TFilterControlKind { Label, Edit, Combo, DatePicker, TimePicker, CheckBox, Button };

struct TFilterControl {
  TFilterControlKind Kind = TFilterControlKind::Label;
  int Left = 0, Top = 0, Width = 110, Height = 19;
  std::string Text;   // labels, edits, combo boxes, check boxes
  TDateTime Value{};  // pickers
  bool Checked = false;
  bool Enabled = true;
  bool ReadOnly = false;             // edits that only show a choice made elsewhere
  std::vector<std::string> Choices;  // combo boxes
};

struct TFilterRow {
  TFilterItem* Item = nullptr;
  bool Companion = false;
  std::vector<TFilterControl> Controls;
};

enum class TFilterButtonRole { ClearAll, Cube, Ok, Cancel };

struct TFilterButton {
  TFilterButtonRole Role = TFilterButtonRole::Ok;
  std::string Caption;
  int Left = 0, Top = 0, Width = 75, Height = 20;
};

// What pressing a button did.
enum class TFilterDialogResult { Stay, Ok, Cancel };

class TFilterDialogModel {
 public:
  static constexpr int kClientWidth = 336;  // a 342-pixel dialog inside its frame

  // cubeButton: "Cube" takes the place of "Clear all".
  TFilterDialogModel(TFilterItems& items, TFilterItems* companion = nullptr, bool cubeButton = false);

  // The values a dimension takes, for the combo box of a value filter.
  std::function<std::vector<std::string>(TFilterItem*)> ValuesOf = [](TFilterItem*) {
    return std::vector<std::string>();
  };

  // The report's last confirmed values from the history into the items;
  // a stored form that cannot be read leaves them as they were. Call
  // before Build.
  void LoadHistory(TFilterHistory& history, const std::string& reportName);
  // Lays the rows and buttons out from the items.
  void Build();

  std::string Caption() const;
  const std::vector<TFilterRow>& Rows() const { return rows_; }
  const std::vector<TFilterButton>& Buttons() const { return buttons_; }
  int ClientHeight() const { return clientHeight_; }
  bool CubeChosen() const { return cubeChosen_; }

  // What the user does to a control of a row.
  void SetText(int row, int control, const std::string& text);
  // Dates follow each other: a start after the end moves the end, an end
  // before the start moves the start.
  void SetValue(int row, int control, TDateTime value);
  void SetChecked(int row, int control, bool checked);
  // Leaving a free range edit whose text is not a number empties it.
  void LeaveEdit(int row, int control);
  // The Delete key on a control: clears its item, except in an edit that
  // holds text; true when consumed.
  bool DeleteKey(int row, int control);
  // "Clear all" keeps the dialog open; "Cube" closes it with OK and marks
  // the choice; OK reads the controls into the items and saves them in the
  // history of the report named at LoadHistory (when one was).
  TFilterDialogResult Press(TFilterButtonRole role);
  // Every own item's values from its row, then the companion's.
  void ReadAllControls();
  // The "..." of a dictionary row: the selection dialog, loaded from the
  // item's members with its choice checked, is run by run; on OK (true)
  // the checked members become the choice and the edit shows it.
  void EditSelection(int row, const std::function<bool(TOLAPDictFilterModel&)>& run);

 private:
  TFilterRow MakeRow(TFilterItem* item, int top, bool companion);
  void ShowValues(TFilterRow& row);
  void ReadControls(TFilterRow& row);

  TFilterItems& items_;
  TFilterItems* companion_;
  bool cubeButton_;
  bool cubeChosen_ = false;
  TFilterHistory* history_ = nullptr;
  std::string reportName_;
  std::vector<TFilterRow> rows_;
  std::vector<TFilterButton> buttons_;
  int clientHeight_ = 0;
};

// The model's dialog (a QDialog): OK accepts it, Cancel rejects it.
std::unique_ptr<QWidget> MakeFilterDialogView(TFilterDialogModel& model, QWidget* parent = nullptr);
// Shows the model's dialog modally: whether it was left with OK (or Cube).
// Reports run it through the program's dialogs, which tests script by it.
bool ShowFilterDialog(TFilterDialogModel* model);

}  // namespace vq
