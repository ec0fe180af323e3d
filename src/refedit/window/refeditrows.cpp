#include "refedit/window/refeditrows.h"

#include <algorithm>
#include <cstdint>

#include "domain/staff/access.h"
#include "refedit/transfer/moving.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditpolicy.h"
#include "refedit/window/refedittabs.h"
#include "refs/items/prioritycol.h"
#include "refs/items/referent.h"
#include "ui/editorhooks.h"

namespace vq {

void TRefEditRows::Fill() {
  rows_.clear();
  TvqTab* tab = host_.CurrentTab();
  // A child tab without a collection of its own lists its parent tab's.
  TReferentCollection* c = TvqTab::GetCollection(tab);
  if (tab == nullptr || !tab->Enabled || c == nullptr) return;
  const auto shown = [this, tab](TReferentItem* item) { return RowShown(item, *tab); };
  ITreeSource& source = host_.RowSource();
  if (TvqClassTree* tree = host_.Tree()) {
    tree->Rule().RecycleBin = host_.RecycleBin();
    TRowQuery query;
    query.Kind = tab->Kind;
    query.Overview = overview_;
    query.IncludeSubtrees = includeSubtrees_;
    query.Groups = tree->SelectedGroups();
    if (tab->Kind != 1 || overview_)
      for (int32_t i = 0; i < c->GetCount(); ++i) query.CollectionItems.push_back(c->Item(i));
    CollectRows(*tree, source, query, shown, rows_);
  } else {
    for (int32_t i = 0; i < c->GetCount(); ++i) {
      auto* item = c->Item(i);
      if (shown(item)) rows_.emplace_back(item, item);
    }
  }
  IRefEditRowPolicy& rules = host_.RowRules();
  rules.FillTabItems(*tab, rows_);
  if (tab->ShowLinkTargets) MapLinkRows(*tab);
  // The find panel admits a row by the shown item's caption or fields.
  ApplyFind([&source](TReferentItem* item) { return source.Caption(item); });
  // A priority collection shows its sequence; other rows go by caption.
  std::function<int64_t(TReferentItem*)> priorityKey;
  if (dynamic_cast<TCustomPriorityCollection*>(c) != nullptr)
    priorityKey = [](TReferentItem* item) { return static_cast<int64_t>(PriorityPosition(item)); };
  if (!rules.SortItems(rows_, ArrangeStyle(), priorityKey)) SortViewRows(source, rows_, ArrangeStyle(), priorityKey);
}

bool TRefEditRows::RowShown(TReferentItem* item, const TvqTab& tab) {
  // Ident 0 is the collection's root, never a row.
  if (item == nullptr || item->GetIdent() == 0 || item->GetCollection() != TvqTab::GetCollection(&tab)) return false;
  if (!host_.RecycleBin() && IsItemDeleted(item)) return false;
  IRefEditRowPolicy& rules = host_.RowRules();
  if (!rules.ItemVisible(item) || !ItemAllowedHook(item) || !rules.ItemOnTab(item, tab)) return false;
  // A row that shows a link's target asks about the target (MapLinkRows).
  return tab.ShowLinkTargets || rules.TabShowItem(item, tab);
}

void TRefEditRows::MapLinkRows(const TvqTab& tab) {
  std::vector<TListRow> mapped;
  mapped.reserve(rows_.size());
  TvqClassTree* tree = host_.Tree();
  for (const TListRow& row : rows_) {
    TReferentItem* target = tab.GetLinkTarget(row.second);
    if (target == nullptr || !ItemAllowedHook(target)) continue;
    const bool listed =
        tree != nullptr ? tree->IsItemListed(target, nullptr, true) : host_.RecycleBin() || !IsItemDeleted(target);
    if (listed && host_.RowRules().TabShowItem(target, tab)) mapped.emplace_back(target, row.second);
  }
  rows_ = std::move(mapped);
}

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
