// The editor window's row list: the rows of the current tab, the items
// selected among them, and the modes that decide which rows show and how
// (browse mode, the find panel's filter, the arrange style, the view mode).
// It lists the current tab's rows itself, asking the window only for what
// it cannot own (IRefEditRowsHost): the tab, the tree, the recycle bin and
// the form's row rules. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "refedit/views/findpanel.h"
#include "refedit/views/itemviews.h"

namespace vq {

class IRefEditRowPolicy;
class ITreeSource;
class TReferentItem;
class TvqClassTree;
struct TvqTab;

// A row of the list: the item shown and the item it stands for.
using TListRow = std::pair<TReferentItem*, TReferentItem*>;

// What the row list needs of its window to list the current tab's rows.
class IRefEditRowsHost {
 public:
  virtual ~IRefEditRowsHost() = default;
  // The current tab; null without one.
  virtual TvqTab* CurrentTab() = 0;
  // The classifier's tree; null for a window without one.
  virtual TvqClassTree* Tree() = 0;
  // What rows are found and sorted by (captions, codes, states).
  virtual ITreeSource& RowSource() = 0;
  // Whether deleted items list too (the recycle bin).
  virtual bool RecycleBin() const = 0;
  // The form's rules for the rows.
  virtual IRefEditRowPolicy& RowRules() = 0;
};

class TRefEditRows {
 public:
  explicit TRefEditRows(IRefEditRowsHost& host) : host_(host) {}
  TRefEditRows(const TRefEditRows&) = delete;
  TRefEditRows& operator=(const TRefEditRows&) = delete;

  // Lists the current tab's rows (none without an enabled tab with a
  // collection): the selected groups' items, or the whole collection in
  // overview mode or without tree, each admitted by the recycle bin and the
  // row rules; then the form's extra rows, link rows mapped to their
  // targets, the find filter, and the order of the rules or of the arrange
  // style (a priority collection by its sequence). The selection is left
  // as it was.
  void Fill();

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
  // Whether the item of the tab's collection lists as a row of tab.
  bool RowShown(TReferentItem* item, const TvqTab& tab);
  // The rows of a tab that shows its links' targets become (target, link);
  // a link without a shown target is no row.
  void MapLinkRows(const TvqTab& tab);

  IRefEditRowsHost& host_;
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
