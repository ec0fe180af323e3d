#include "refedit/window/refeditrows.h"

#include <algorithm>

#include "refs/items/referent.h"

namespace vq {

int TRefEditRows::RowOf(const TReferentItem* item) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].first == item || rows_[i].second == item) return static_cast<int>(i);
  return -1;
}

TReferentItem* TRefEditRows::RowItemOf(TReferentItem* item) const {
  for (const TListRow& row : rows_)
    if (row.first == item) return row.second;
  return item;
}

void TRefEditRows::SelectRows(const std::vector<int>& rows, bool selected) {
  for (int row : rows) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) continue;
    // The shown item: a link tab's target, not the link.
    TReferentItem* item = rows_[size_t(row)].first;
    selected_.erase(std::remove(selected_.begin(), selected_.end(), item), selected_.end());
    if (selected && !multiSelect_) selected_.clear();
    if (selected) selected_.push_back(item);
  }
}

bool TRefEditRows::Removed(const TReferentItem* item) const {
  return item != nullptr && std::find(removed_.begin(), removed_.end(), item) != removed_.end();
}

bool TRefEditRows::KeepListedSelection() {
  std::vector<TReferentItem*> kept;
  for (TReferentItem* item : selected_)
    if (RowOf(item) >= 0) kept.push_back(item);
  if (kept.size() == selected_.size()) return false;
  selected_ = std::move(kept);
  return true;
}

void TRefEditRows::ApplyFind(const std::function<std::string(TReferentItem*)>& caption) {
  if (!find_.Active() || find_.Text().empty()) return;
  std::erase_if(rows_, [&](const TListRow& row) { return !find_.Matches(caption(row.first), row.first); });
}

}  // namespace vq
