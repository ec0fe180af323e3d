#include "refedit/views/rowlist.h"

#include <algorithm>

#include <QItemSelection>
#include <QItemSelectionModel>

#include "refedit/transfer/clipboard.h"
#include "refedit/window/refeditform.h"
#include "rtl/scopeguard.h"
#include "ui/dialogs.h"

namespace vq {
namespace {

// The state a row shows for an item a change report removed (not yet dropped from the rows).
constexpr int kDeletedState = 6;
// The state of a cut item, drawn faded.
constexpr int kCutState = 5;

}  // namespace

TRefEditRowModel::TRefEditRowModel(TfmRefEdit& window, TIconOf iconOf, QObject* parent)
    : QAbstractListModel(parent), window_(window), iconOf_(std::move(iconOf)) {}

int TRefEditRowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TRefEditRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const auto& [shown, source] = rows_[size_t(index.row())];
  // A removed item may be gone already: its row is read no further.
  const bool removed = window_.Rows().Removed(shown) || window_.Rows().Removed(source);
  switch (role) {
    case Qt::DisplayRole:
      return removed ? QString() : DataStrToWide(window_.GetItemCaption(shown));
    case Qt::DecorationRole:
      return removed || !iconOf_ ? QVariant() : QVariant(iconOf_(shown, GetItemStateWithCut(source, true)));
    case Qt::UserRole:
      return removed ? kDeletedState : GetItemStateWithCut(source, true);
    case Qt::ForegroundRole:
      if (!removed && GetItemStateWithCut(source, true) == kCutState) return cutColour_;
      return {};
    default:
      return {};
  }
}

Qt::ItemFlags TRefEditRowModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Read-only rows: captions are never edited in place.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void TRefEditRowModel::Reload(const QColor& cutColour) {
  cutColour_ = cutColour;
  const std::vector<TListRow>& rows = window_.Rows().Rows();
  if (rows.size() == rows_.size() && std::equal(rows.begin(), rows.end(), rows_.begin())) {
    // The same rows: the view asks again for those in sight.
    if (!rows_.empty()) emit dataChanged(index(0), index(static_cast<int>(rows_.size()) - 1));
    return;
  }
  beginResetModel();
  rows_.assign(rows.begin(), rows.end());
  rowOf_.clear();
  indexed_ = false;
  ++resets_;
  endResetModel();
}

int TRefEditRowModel::RowOf(const TReferentItem* item) const {
  if (item == nullptr) return -1;
  if (!indexed_) {
    // Built on the first question after a reset; the first row of an item wins.
    rowOf_.reserve(rows_.size() * 2);
    for (size_t i = 0; i < rows_.size(); ++i) {
      rowOf_.try_emplace(rows_[i].first, static_cast<int>(i));
      rowOf_.try_emplace(rows_[i].second, static_cast<int>(i));
    }
    indexed_ = true;
  }
  const auto found = rowOf_.find(item);
  return found == rowOf_.end() ? -1 : found->second;
}

// --- the list

TRefEditRowList::TRefEditRowList(TfmRefEdit& window, TRefEditRowModel::TIconOf iconOf, QWidget* parent)
    : QListView(parent), window_(window), model_(new TRefEditRowModel(window, std::move(iconOf), this)) {
  setModel(model_);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One line each: the view lays out twenty thousand rows without asking them.
  setUniformItemSizes(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
}

TRefEditRowList::~TRefEditRowList() = default;

int TRefEditRowList::count() const { return model_->rowCount(); }

TRefEditRowList::TRow* TRefEditRowList::item(int row) {
  if (row < 0 || row >= count()) return nullptr;
  while (static_cast<int>(handles_.size()) <= row)
    handles_.push_back(std::make_unique<TRow>(*this, static_cast<int>(handles_.size())));
  return handles_[size_t(row)].get();
}

void TRefEditRowList::Reload(const QColor& cutColour) {
  showing_ = true;
  ScopeExit shown([this] { showing_ = false; });
  model_->Reload(cutColour);
  std::vector<int> rows;
  for (TReferentItem* item : window_.Rows().Selected())
    if (const int row = model_->RowOf(item); row >= 0) rows.push_back(row);
  const int first = rows.empty() ? -1 : rows.front();
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Runs of rows become one range each: selecting all costs one range.
  QItemSelection selection;
  for (size_t i = 0; i < rows.size();) {
    size_t end = i;
    while (end + 1 < rows.size() && rows[end + 1] == rows[end] + 1) ++end;
    selection.select(model_->index(rows[i]), model_->index(rows[end]));
    i = end + 1;
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (first >= 0 && currentIndex().row() != first)
    selectionModel()->setCurrentIndex(model_->index(first), QItemSelectionModel::NoUpdate);
}

void TRefEditRowList::ScrollSelectionIntoView() {
  int row = currentIndex().isValid() ? currentIndex().row() : -1;
  const std::vector<TReferentItem*>& selected = window_.Rows().Selected();
  if (!selected.empty() && (row < 0 || !selectionModel()->isRowSelected(row, QModelIndex())))
    row = model_->RowOf(selected.front());
  if (row < 0) return;
  // A line above and below shows too, as far as there are lines.
  if (row > 0) scrollTo(model_->index(row - 1));
  if (row + 1 < count()) scrollTo(model_->index(row + 1));
  scrollTo(model_->index(row));
}

// --- a row by its place

QString TRefEditRowList::TRow::text() const { return data(Qt::DisplayRole).toString(); }

QIcon TRefEditRowList::TRow::icon() const { return data(Qt::DecorationRole).value<QIcon>(); }

QVariant TRefEditRowList::TRow::data(int role) const { return list_.model_->data(list_.model_->index(row_), role); }

bool TRefEditRowList::TRow::isSelected() const { return list_.selectionModel()->isRowSelected(row_, QModelIndex()); }

void TRefEditRowList::TRow::setSelected(bool on) {
  list_.selectionModel()->select(list_.model_->index(row_),
                                 on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

}  // namespace vq
