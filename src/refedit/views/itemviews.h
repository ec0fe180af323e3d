// The item views' rules, headless: the list arrange style as the window
// stores it and the sequence header it shows, the rows sorted by style,
// the button panel's layout and the interface of the button panel the
// buttons view draws on, the Move Up/Down rules, the group history with
// the selection remembered per form class, and the delete question.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "refedit/tree/classtree.h"
#include "refedit/window/refeditstate.h"

class QWidget;

namespace vq {

class TReferentItem;

enum TvqViewMode : uint8_t { vmList = 0, vmTable = 1, vmButtons = 2 };

// A row: the item shown and the item of the tab's collection it stands for.
using TViewRow = std::pair<TReferentItem*, TReferentItem*>;

// Which rows a tab lists (drawListItems): kind 1 the subitems of the
// selected groups (a nil group is the root), descending into sub-groups in
// "Include Subtrees" mode; kind 2 every item of the collection unless "All"
// alone is selected; kind 3 every item. Overview mode, and kind 1 without a
// tree, count as kind 3. shown adds the window's own tests.
struct TRowQuery {
  int Kind = 1;
  bool Overview = false;
  bool NoTree = false;
  bool IncludeSubtrees = false;
  std::vector<TReferentItem*> Groups;
  std::vector<TReferentItem*> CollectionItems;
};
void CollectRows(TvqClassTree& tree, ITreeSource& source, const TRowQuery& query,
                 const std::function<bool(TReferentItem*)>& shown, std::vector<TViewRow>& rows);

// SortListItems: asAuto sorts a priority collection's rows by priorityKey
// of their source items (when given), other rows by caption; asCustom and
// asNone keep the collection order.
void SortViewRows(ITreeSource& source, std::vector<TViewRow>& rows, TvqArrangeStyle style,
                  const std::function<int64_t(TReferentItem*)>& priorityKey = {});

// The list's arrange style. Reading in grid view gives asCustom while the
// grid has an order of its own.
class TArrangeSetting {
 public:
  TvqArrangeStyle Read(bool gridView, bool gridHasOwnOrder) const {
    return gridView && gridHasOwnOrder ? asCustom : stored_;
  }
  // False when nothing changed. beep is set when leaving asAuto on a
  // priority collection hides the sequence order. asCustom stores asAuto.
  bool Write(TvqArrangeStyle style, bool priorityCollection, bool& beep);
  TvqArrangeStyle Stored() const { return stored_; }

 private:
  TvqArrangeStyle stored_ = asAuto;
};

// The sequence header of a priority collection: its text and image.
struct TSequenceHeader {
  std::string Text;
  int Image = 0;
};
TSequenceHeader SequenceHeader(TvqArrangeStyle style, bool gridView, int autoImage = 2);

// The button panel's grid: width / 100 columns (at least one), rows of 50 pixels.
struct TButtonGrid {
  int Columns = 1;
  int Rows = 0;
  int Height = 0;
};
TButtonGrid LayoutButtons(int panelWidth, int rowCount);

// The cash-screen button panel the buttons view draws on.
class IButtonPanel {
 public:
  virtual ~IButtonPanel() = default;
  // The window that shows the panel (its parent owns it).
  virtual QWidget* Widget() = 0;
  virtual void SetGrid(int columns, int rows) = 0;
  virtual void SetHeight(int pixels) = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  // Recreates the buttons from the items the view gives.
  virtual void Rebuild() = 0;
  virtual TReferentItem* FocusedItem() const = 0;
  virtual bool FocusItem(TReferentItem* item) = 0;
  virtual void RepaintItem(TReferentItem* item) = 0;
  // Events: the items to show, whether an item connects to a button (its
  // face), the chosen item, whether the selection may change, a press.
  std::function<std::vector<TReferentItem*>()> OnGetChilds;
  std::function<bool(TReferentItem* item)> OnConnectObject;
  std::function<void(TReferentItem* item)> OnSelectItem;
  std::function<bool()> OnCanChangeSelection;
  std::function<void(TReferentItem* item)> OnButtonPressed;
};

// Move Up/Down: what the focused area shows about the one selected object.
struct TMoveFacts {
  bool AreaCounts = false;          // a focused area
  bool PriorityCollection = false;  // its collection keeps a priority order
  bool OrderShown = false;          // asAuto (items) or the group-sequence header (tree)
  bool RecycleBin = false;
  bool Overview = false;
  int SelectedCount = 0;
  bool InCollection = false;  // the row item belongs to the collection
  bool HasNeighbour = false;  // PriorityNeighbour in the direction
  int Position = 0;           // place in the order
  int CollectionCount = 0;
  bool DefaultFirst = false;       // the collection keeps its default item first
  bool PreviousIsDefault = false;  // Move Up: the previous item is its group's default
  bool ObjectIsDefault = false;    // Move Down: the object is its group's default
};
struct TMoveState {
  bool Visible = false;
  bool Enabled = false;
};
TMoveState MoveState(const TMoveFacts& facts, bool up);

// The history of group selections of a tree, walked back and forth.
class TGroupHistory {
 public:
  using TGroups = std::vector<TReferentItem*>;
  // A selection change; ignored while navigating. An equal entry is dropped,
  // entries after the current one go.
  void Record(const TGroups& groups);
  bool CanPrevious() const { return index_ > 0 && entries_.size() > 1; }
  bool CanNext() const { return index_ >= 0 && index_ + 1 < static_cast<int>(entries_.size()); }
  // Selects the entry before (after) the current one through select; the
  // index moves only when select succeeded.
  bool Previous(const std::function<bool(const TGroups&)>& select) { return Step(-1, select); }
  bool Next(const std::function<bool(const TGroups&)>& select) { return Step(1, select); }
  void Clear() {
    entries_.clear();
    index_ = -1;
  }
  int Index() const { return index_; }
  const std::vector<TGroups>& Entries() const { return entries_; }

 private:
  bool Step(int delta, const std::function<bool(const TGroups&)>& select);
  std::vector<TGroups> entries_;
  int index_ = -1;
  bool navigating_ = false;
};

// The remembered state of a form class (made on first use).
TRefEditState& RememberedState(const std::string& formClass);
bool HasRememberedState(const std::string& formClass);
void ClearRememberedStates();

// The delete question: the names (cut as ItemsText cuts them) under the
// header for plain items or for items with subitems of the given class captions.
std::string ConfirmDeleteText(const std::string& namesText, const std::vector<std::string>& subitemClassCaptions);
// The recover question.
std::string ConfirmRecoverText(const std::string& namesText);

}  // namespace vq
