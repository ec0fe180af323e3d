// The editor window's row list: the rows of the current tab, the items
// selected among them, and the modes that decide which rows show and how
// (browse mode, the find panel's filter, the arrange style, the view mode).
// The window fills the rows from its tab; this part keeps them and answers
// about them without knowing tabs or views. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "refedit/views/findpanel.h"
#include "refedit/views/itemviews.h"

namespace vq {

class TReferentItem;

// A row of the list: the item shown and the item it stands for.
using TListRow = std::pair<TReferentItem*, TReferentItem*>;

class TRefEditRows {
 public:
  std::vector<TListRow>& Rows() { return rows_; }
  const std::vector<TListRow>& Rows() const { return rows_; }
  // The shown items selected, in selection order.
  std::vector<TReferentItem*>& Selected() { return selected_; }
  const std::vector<TReferentItem*>& Selected() const { return selected_; }

  // The row of item (shown or source); -1 when not listed.
  int RowOf(const TReferentItem* item) const;
  // The source item of the row that shows item; the item itself when no row shows it.
  TReferentItem* RowItemOf(TReferentItem* item) const;
  // Selects (or deselects) the shown item of each row in range; a
  // single-selection list holds the row selected last.
  void SelectRows(const std::vector<int>& rows, bool selected);
  // Drops selected items that no row lists any more; true when any went.
  bool KeepListedSelection();
  // Items a change report deleted while their rows wait for the next batch:
  // such a row shows empty and its item is not read (it may be gone).
  void MarkRemoved(TReferentItem* item) { removed_.push_back(item); }
  bool Removed(const TReferentItem* item) const;
  void ClearRemoved() { removed_.clear(); }
  void SetMultiSelect(bool on) { multiSelect_ = on; }
  bool MultiSelect() const { return multiSelect_; }

  // Browse mode: the selected groups alone, with their subtrees, or every
  // item of the tab's collection (overview).
  bool Overview() const { return overview_; }
  void SetOverview(bool on) { overview_ = on; }
  bool IncludeSubtrees() const { return includeSubtrees_; }
  void SetIncludeSubtrees(bool on) { includeSubtrees_ = on; }
  TBrowseMode BrowseMode() const { return overview_ ? bmOverview : includeSubtrees_ ? bmSubtrees : bmUsual; }
  void SetBrowseMode(TBrowseMode mode) {
    overview_ = mode == bmOverview;
    includeSubtrees_ = mode == bmSubtrees;
  }

  // The find panel; while active with a text it filters the rows.
  TFindPanel& Find() { return find_; }
  const TFindPanel& Find() const { return find_; }
  // Drops the rows whose shown item the find text does not match by caption or fields.
  void ApplyFind(const std::function<std::string(TReferentItem*)>& caption);
  int FindColour() const { return find_.Colour(rows_.empty()); }

  // The arrange style: the table view with an order of its own reads asCustom.
  TArrangeSetting& Arrange() { return arrange_; }
  const TArrangeSetting& Arrange() const { return arrange_; }
  TvqArrangeStyle ArrangeStyle() const { return arrange_.Read(viewMode_ == vmTable, gridOwnOrder_); }
  void SetGridOwnOrder(bool on) { gridOwnOrder_ = on; }
  bool GridOwnOrder() const { return gridOwnOrder_; }
  TvqViewMode ViewMode() const { return viewMode_; }
  void SetViewMode(TvqViewMode mode) { viewMode_ = mode; }

 private:
  std::vector<TListRow> rows_;
  std::vector<TReferentItem*> selected_;
  std::vector<TReferentItem*> removed_;
  bool multiSelect_ = true;
  bool overview_ = false;
  bool includeSubtrees_ = false;
  TFindPanel find_;
  TArrangeSetting arrange_;
  bool gridOwnOrder_ = false;
  TvqViewMode viewMode_ = vmList;
};

}  // namespace vq
