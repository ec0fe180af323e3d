// The inspector's thin Qt view: a two-column tree (caption, value) over the
// headless row model, with in-place editors chosen from the editors'
// settings classes, check boxes for check-box rows, edit buttons that open
// the editors' dialogs, value drag between rows of one settings class, and
// the integer time control. Logic stays in TvqInspectorModel.
//
// GUI thread only.
#pragma once

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTreeView>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "inspector/editors/inttimeedit.h"
#include "rtl/hook.h"

namespace vq {

class TvqInspectorModel;
struct TvqInspectorRow;
class TvqInspectorItemModel;
class TvqPropertyEditor;
struct TvqEditPropertiesRec;

// The in-place control of a settings class that needs one of its own (the
// inspector's and the object grid's cells): made for the cell's editor;
// buttonClick(i), when given, runs the editor's button i. A combo box
// commits its current text, a line edit its text.
using TvqInPlaceEditorFactory = QWidget* (*)(QWidget* parent, TvqPropertyEditor* editor,
                                             const std::function<void(int button)>& buttonClick);
void RegisterInPlaceEditor(const TvqEditPropertiesRec* settings, TvqInPlaceEditorFactory factory);
// Null when the settings class has no control of its own.
QWidget* CreateInPlaceEditor(const TvqEditPropertiesRec* settings, QWidget* parent, TvqPropertyEditor* editor,
                             const std::function<void(int button)>& buttonClick);
// A fixed list's value that none of its entries names: the list shows no
// entry and keeps the value in this property; ComboEditValue answers it
// (else the current text), so that closing the list writes nothing new.
inline constexpr const char* kComboEditValue = "vqEditValue";
// A combo whose entries carry their values as item data (a link's idents
// behind its items' names) sets this property: its value is the current
// entry's data, and a value is shown by the entry of that data.
inline constexpr const char* kComboValueData = "vqValueData";
QString ComboEditValue(const QComboBox& combo);
// Shows value in combo: the entry that names it, else the typed text of an
// editable combo, else no entry with the value kept as above.
void SetComboEditValue(QComboBox& combo, const QString& value);
// The picture a cell of the settings class shows beside its value text.
using TvqValueDecoration = QVariant (*)(const std::string& text);
void RegisterValueDecoration(const TvqEditPropertiesRec* settings, TvqValueDecoration decoration);
QVariant ValueDecoration(const TvqEditPropertiesRec* settings, const std::string& text);
// The text a cell of the settings class shows for its value (a colour's
// name for its number); the value itself when the class has none.
using TvqValueText = std::string (*)(const std::string& value);
void RegisterValueText(const TvqEditPropertiesRec* settings, TvqValueText text);
std::string ShownValueText(const TvqEditPropertiesRec* settings, const std::string& value);

// Shows an error of a commit or a dialog in the program's error box; a modal
// window of the program's dialogs.
void ShowInspectorError(std::exception_ptr error);

// Posted to the view: 1535 refreshes the rows (wParam: rebuild), 1534
// updates the control state.
inline constexpr int kInspectorRefreshMessage = 1535;
inline constexpr int kInspectorStateMessage = 1534;
class TvqInspectorMessage : public QEvent {
 public:
  TvqInspectorMessage(int message, std::intptr_t wParam)
      : QEvent(QEvent::Type(QEvent::User + message)), Message(message), WParam(wParam) {}
  int Message;
  std::intptr_t WParam;
};

// A line edit that types times of day through the integer time rules.
class TvqIntTimeEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TvqIntTimeEdit(QWidget* parent = nullptr);
  TvqCustomIntTimeEditProperties& Properties() { return properties_; }
  std::int64_t Value() const { return properties_.TextToValue(text().toStdString()); }
  void SetValue(std::int64_t value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TvqCustomIntTimeEditProperties properties_;
};

class tvqObjectInspector : public QTreeView {
  Q_OBJECT
 public:
  // The view shows model, which must outlive it.
  explicit tvqObjectInspector(TvqInspectorModel& model, QWidget* parent = nullptr);
  ~tvqObjectInspector() override;
  TvqInspectorModel& Model() { return model_; }
  // The index of a row's cell (column 0 caption, 1 value); invalid when hidden.
  QModelIndex IndexOf(TvqInspectorRow* row, int column) const;
  // Drops the value of one row onto another (as a value drag does).
  bool DropValue(TvqInspectorRow* from, TvqInspectorRow* to);
  // Drops one row on another as a row drag does: it moves among its siblings.
  bool DropRow(TvqInspectorRow* from, TvqInspectorRow* to);
  // The edit button of the focused row (a double click presses button 0).
  void EditButtonClick(int buttonIndex);
  // Rows the owner disables: shown greyed, not focused, edited, checked nor pressed.
  void SetRowDisabledQuery(std::function<bool(const TvqInspectorRow*)> query);
  bool RowDisabled(const TvqInspectorRow* row) const;

 protected:
  bool event(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A commit that changes the shown rows resets the model under the editor
  // that made it, and the view lets that editor go; what the delegate sends
  // for it afterwards (Enter's close, a list's choice) concerns no editor of
  // the view and is left out.
  void commitData(QWidget* editor) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  // Widens the caption column to its longest caption (up to two thirds of
  // the view) after each rebuild, until a width is set for it (by the user
  // or a store).
  void FitCaptionColumn();

  TvqInspectorModel& model_;
  std::unique_ptr<TvqInspectorItemModel> items_;
  bool fittingCaptions_ = false;
  bool captionWidthSet_ = false;
};

}  // namespace vq
