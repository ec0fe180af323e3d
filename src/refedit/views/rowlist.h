// The item list of an editor window ("lvList"): a virtual list whose model
// reads the window's rows in place and is asked for the caption and picture
// of the rows in sight only, so a click costs the same with ten rows or
// twenty thousand. The list shows the window's selection without building
// anything per row, and hands out a row by its place for callers that
// address rows so. GUI thread only.
#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QListView>

#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vq {

class TfmRefEdit;
class TReferentItem;

class TRefEditRowModel : public QAbstractListModel {
 public:
  // The picture of a shown item in a state (GetItemStateWithCut).
  using TIconOf = std::function<QIcon(TReferentItem* item, int state)>;
  TRefEditRowModel(TfmRefEdit& window, TIconOf iconOf, QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // Display: the window's caption of the shown item; decoration: its
  // picture; Qt::UserRole: its state (5 while cut, drawn faded).
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Takes the window's rows: the model is reset when they changed, else the
  // rows in sight are drawn again. The colour draws cut items.
  void Reload(const QColor& cutColour);
  // The row that shows item; -1 when none.
  int RowOf(const TReferentItem* item) const;
  // How many resets the rows took (a rebuild shows in it, a click does not).
  int Resets() const { return resets_; }

 private:
  TfmRefEdit& window_;
  TIconOf iconOf_;
  QColor cutColour_;
  // The rows as last taken: (shown item, source item).
  std::vector<std::pair<TReferentItem*, TReferentItem*>> rows_;
  mutable std::unordered_map<const TReferentItem*, int> rowOf_;
  mutable bool indexed_ = false;
  int resets_ = 0;
};

class TRefEditRowList : public QListView {
 public:
  // A row of the list by its place, as a list of widget items hands them out.
  class TRow {
   public:
    TRow(TRefEditRowList& list, int row) : list_(list), row_(row) {}
    QString text() const;
    QIcon icon() const;
    QVariant data(int role) const;
    bool isSelected() const;
    // Selects or deselects the row as a control-click does.
    void setSelected(bool on);

   private:
    TRefEditRowList& list_;
    int row_;
  };

  TRefEditRowList(TfmRefEdit& window, TRefEditRowModel::TIconOf iconOf, QWidget* parent);
  ~TRefEditRowList() override;

  TRefEditRowModel& Rows() { return *model_; }
  int count() const;
  // The row at a place; null past the last row. Valid while the list lives.
  TRow* item(int row);
  // The window's rows and selection shown again; the list's own selection
  // signal stays silent meanwhile.
  void Reload(const QColor& cutColour);
  // The focused row made visible, with a line above and below it.
  void ScrollSelectionIntoView();
  // True while Reload puts the window's selection on the list.
  bool Showing() const { return showing_; }

 private:
  TfmRefEdit& window_;
  TRefEditRowModel* model_;
  std::vector<std::unique_ptr<TRow>> handles_;
  bool showing_ = false;
};

}  // namespace vq
