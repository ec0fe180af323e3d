// The object grid's Qt classes: the table model over TvqObjectGrid, the
// two-row band header, the cell delegate and the customisation form.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <vector>

#include "inspector/grid/objgrid.h"

class QListWidget;
class QTabWidget;

namespace vq {

class TvqObjectGridItemModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TvqObjectGridItemModel(TvqObjectGrid& grid, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  TvqPropertyColumn* Column(int section) const;
  int SectionOf(const TvqPropertyColumn* column) const;
  // Takes the grid's bands and columns again.
  void Reset();
  TvqObjectGrid& Grid() const { return grid_; }
  std::vector<QPixmap> Images;
  // While a cell value is applied: rows may reorder but columns stay.
  bool Committing = false;
  // While a typed change is applied with the editor staying open.
  bool Typing = false;
  // The row count the view was last reset with.
  int ShownRows() const { return shownRows_; }
  // Rows of the model under grouping: the grid's data row of a model row (-1
  // for a group row), the group of a group row, and back.
  int DataRow(int modelRow) const;
  const TvqGridGroup* GroupAt(int modelRow) const;
  // The group whose footer a model row is, or null.
  const TvqGridGroup* FooterAt(int modelRow) const;
  int ModelRow(int dataRow) const;
  int ModelRowOfGroup(const std::string& path) const;
  const std::vector<TvqGridGroup>& Groups() const { return groups_; }

 private:
  TvqObjectGrid& grid_;
  std::vector<TvqPropertyColumn*> columns_;
  std::vector<TvqGridGroup> groups_;
  std::vector<TvqGridViewRow> rows_;
  std::vector<int> modelRowOf_;  // by data row; empty while nothing is grouped
  int shownRows_ = 0;
};

// The box above the header naming the grouped columns, outermost first. A
// column header dropped on it groups by that column at the place dropped; an
// entry dragged to another place in the box regroups at that level, dragged
// out of the box (or double-clicked) it ungroups, and its column returns
// among the data columns.
class TvqGroupByBox : public QWidget {
  Q_OBJECT
 public:
  TvqGroupByBox(TvqObjectGrid& grid, QWidget* parent);
  // The entries' places, one per grouped column, in the box's coordinates.
  std::vector<QRect> EntryRects() const;
  // The level a column dropped at x takes.
  int LevelAt(int x) const;
  QSize sizeHint() const override;
  // The entry being dragged, or -1.
  int DraggedEntry() const { return dragging_ ? pressed_ : -1; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int EntryAt(QPoint at) const;
  void Regroup(int entry, int level);
  TvqObjectGrid& grid_;
  int pressed_ = -1;
  QPoint pressedAt_, dragAt_;
  bool dragging_ = false;
};

// Band captions above the column captions.
class TvqBandHeader : public QHeaderView {
  Q_OBJECT
 public:
  TvqBandHeader(TvqObjectGridItemModel& model, QWidget* parent);
  QSize sizeHint() const override;
  // The hint of a section: its caption only when it does not fit.
  QString HintText(int logical) const;
  // Pixels at the left covered by the fixed columns' view: band captions
  // centre in what is left.
  int Covered = 0;
  // Pixels at the top under the group-by box.
  int Reserved = 0;
  // A section dragged up into the group-by box and dropped there (the point
  // in the header's coordinates); the section does not move.
  std::function<void(int logical, QPoint at)> OnGroupDrop;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
  bool event(QEvent* e) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TvqObjectGridItemModel& model_;
  int pressed_ = -1;
  QPoint pressedAt_;
};

class TvqObjectGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TvqObjectGridDelegate(TvqObjectGridItemModel& model, QObject* parent);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  // A group row beside fixed columns: its text starts right of them in the
  // scrolling view, and the fixed view shows only the open/closed sign.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool eventFilter(QObject* object, QEvent* event) override;
  // A closed editor ends the edit in progress, so rebuilds run again.
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
  // Commits and closes the open editor, if any.
  void CloseOpenEditor();

 private:
  mutable QPointer<QWidget> open_;
  TvqObjectGridItemModel& model_;
};

class TvqObjectGridCustomizationForm;

class TvqObjectGridView : public QTableView {
  Q_OBJECT
 public:
  TvqObjectGridView(TvqObjectGrid& grid, QWidget* parent);
  ~TvqObjectGridView() override;
  TvqObjectGridItemModel& Model() { return model_; }
  TvqBandHeader& BandHeader() { return *header_; }
  // After Enter in a cell editor: moves by the grid's EnterAction and opens
  // the editor there when the focus moved.
  void EnterAfterEdit();
  // The customisation form over this view (one at a time), refreshed after
  // every layout change; it brings a hovered column's band into sight.
  TvqObjectGridCustomizationForm* OpenCustomizationForm();
  // Scrolls so that the band's first shown column is in sight.
  void ShowBand(const TvqGridBand* band);
  // The columns of the fixed and images bands stay in place over the left
  // of the view while the rest scrolls: a second view over the same model
  // and selection shows them (hidden when there are none).
  QTableView& FrozenView() { return *frozen_; }
  int FrozenColumns() const { return frozenCount_; }
  int FrozenWidth() const;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  TvqGroupByBox& GroupByBox() { return *groupBox_; }
  // A click on a group row: focuses it and opens or closes it.
  void ToggleGroupRow(int modelRow);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void resizeEvent(QResizeEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Reset();
  void PlaceFrozen();
  bool GroupRowKey(QKeyEvent* event);
  void ShowFocus();
  QTableView* frozen_ = nullptr;
  TvqGroupByBox* groupBox_ = nullptr;
  QPointer<TvqObjectGridCustomizationForm> customization_;
  int frozenCount_ = 0;
  QPoint pressedAt_;
  bool pressed_ = false;
  TvqObjectGrid& grid_;
  TvqObjectGridItemModel model_;
  TvqBandHeader* header_;
  std::function<void()> previous_;
  bool resetting_ = false;
  bool resetQueued_ = false;
};

class TvqObjectGridCustomizationForm : public QDialog {
  Q_OBJECT
 public:
  TvqObjectGridCustomizationForm(TvqObjectGrid& grid, QWidget* parent);
  // Lists what the user hid; nothing happens while a layout update runs.
  void Refresh();
  // The mouse over an entry of the columns list: the view brings that
  // column's band into sight.
  std::function<void(TvqGridBand* band)> OnShowBand;
  QTabWidget* pcPages;
  QListWidget* Bands;
  QListWidget* Columns;

 private:
  TvqObjectGrid& grid_;
};

}  // namespace vq
