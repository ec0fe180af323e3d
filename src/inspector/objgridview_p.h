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

#include "inspector/objgrid.h"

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

 private:
  TvqObjectGrid& grid_;
  std::vector<TvqPropertyColumn*> columns_;
  int shownRows_ = 0;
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

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
  bool event(QEvent* e) override;

 private:
  TvqObjectGridItemModel& model_;
};

class TvqObjectGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TvqObjectGridDelegate(TvqObjectGridItemModel& model, QObject* parent);
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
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
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Reset();
  void PlaceFrozen();
  int FrozenWidth() const;
  QTableView* frozen_ = nullptr;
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
