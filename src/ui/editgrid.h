// TEditGrid: a table whose cells are edited in place by editor widgets the
// owner supplies through events. The owner fills the cells, decides per cell
// whether and with which widget it may be edited, and stores the value when
// the edit ends; a new row can be edited below the last one. Up and Down end
// an edit and then move the selection, Escape ends it as escaped.
//
// GUI thread only.
#pragma once

#include <QTableWidget>

#include <functional>
#include <vector>

class QLineEdit;

namespace vq {

class TEditGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit TEditGrid(QWidget* parent = nullptr);

  // Asked before an edit starts: byPressChar tells whether a key started it;
  // the handler sets permit, supplies the editor and may change the character.
  std::function<void(TEditGrid* sender, bool byPressChar, QChar& pressed, bool& permit, QWidget*& editor)>
      OnEditQueryStart;
  // The edit starts; the handler may replace the editor.
  std::function<void(TEditGrid* sender, QWidget*& editor)> OnEditStart;
  // The editor was left; escaped when Escape ended the edit.
  std::function<void(TEditGrid* sender, bool escaped, QWidget* editor)> OnEditFinish;
  bool EndEditOnUp = true;
  bool EndEditOnDown = true;
  bool EndEditOnReturn = true;

  // Asks OnEditQueryStart (only when assigned) and starts the edit it permits on the current cell.
  bool QueryEdit(bool byKey, QChar pressed);
  // The cell's rectangle from the grid's origin, ignoring scrolling.
  QRect GetCellRectAbs(int column, int row) const;
  // Column count and widths in characters ("X" wide); answers the width the
  // control needs to show them all.
  int SetColumnWidths(const std::vector<int>& widths);
  // Starts editing the cell with the editor (typing pressed into it when not
  // null); false when the editor cannot be used or the cell cannot be shown.
  bool StartEdit(int column, int row, QWidget* editor, QChar pressed);
  // Edits a new row below the last (added unless rowExists; removed again
  // when the edit does not start or ends).
  bool AppendRowEdit(int column, bool rowExists, QWidget* editor);
  bool Editing() const { return editing_; }
  int EditColumn() const { return editColumn_; }
  int EditRow() const { return editRow_; }
  // The plain edit created with the grid (flat, without frame) for owners to lend.
  QLineEdit* PlainEdit() const { return plainEdit_; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateDefaultRowHeight();
  void EndEdit();
  void FinishEdit();
  void PlaceEditor();

  QLineEdit* plainEdit_;
  QWidget* editor_ = nullptr;
  int editColumn_ = -1;
  int editRow_ = -1;
  bool editing_ = false;
  bool appending_ = false;
  bool rowAdded_ = false;
  bool escaped_ = false;
  int replayKey_ = 0;
};

}  // namespace vq
