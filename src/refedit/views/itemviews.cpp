#include "refedit/views/itemviews.h"

#include <algorithm>
#include <map>

#include "core/text/localize.h"
#include "core/text/strlstut.h"
#include "rtl/format.h"
#include "rtl/processstate.h"

namespace vq {

void SortViewRows(ITreeSource& source, std::vector<TViewRow>& rows, TvqArrangeStyle style,
                  const std::function<int64_t(TReferentItem*)>& priorityKey) {
  if (style == asCustom || style == asNone) return;
  if (style == asAuto && priorityKey) {
    // One key read per row, not per comparison.
    std::vector<std::pair<int64_t, size_t>> keys(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) keys[i] = {priorityKey(rows[i].second), i};
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TViewRow> sorted;
    sorted.reserve(rows.size());
    for (const auto& k : keys) sorted.push_back(rows[k.second]);
    rows = std::move(sorted);
    return;
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const TViewRow& a, const TViewRow& b) {
    return CompareByArrangeStyle(source, a.first, b.first, style) < 0;
  });
}

void CollectRows(TvqClassTree& tree, ITreeSource& source, const TRowQuery& query,
                 const std::function<bool(TReferentItem*)>& shown, std::vector<TViewRow>& rows) {
  rows.clear();
  const auto offer = [&](TReferentItem* item, TReferentItem* group) {
    if (tree.IsItemListed(item, group, true) && (!shown || shown(item))) rows.emplace_back(item, item);
  };
  const int kind = query.Overview || (query.Kind == 1 && query.NoTree) ? 3 : query.Kind;
  if (kind == 1) {
    std::vector<TReferentItem*> children;
    for (TReferentItem* selected : query.Groups) {
      TReferentItem* group = selected != nullptr ? selected : source.Root();
      std::vector<TReferentItem*> pending{group};
      while (!pending.empty()) {
        TReferentItem* at = pending.back();
        pending.pop_back();
        children.clear();
        source.Children(at, children);
        for (TReferentItem* child : children) {
          offer(child, at);
          if (query.IncludeSubtrees && source.Level(child) == 0 && tree.IsItemListed(child, at, false))
            pending.push_back(child);
        }
      }
    }
  } else if (kind == 2) {
    // "All" alone (a nil group) lists nothing on such a tab.
    const bool nilGroup = std::find(query.Groups.begin(), query.Groups.end(), nullptr) != query.Groups.end();
    if (query.Groups.size() > 1 || !nilGroup)
      for (TReferentItem* item : query.CollectionItems) offer(item, nullptr);
  } else if (kind == 3) {
    for (TReferentItem* item : query.CollectionItems) offer(item, nullptr);
  }
}

bool TArrangeSetting::Write(TvqArrangeStyle style, bool priorityCollection, bool& beep) {
  beep = false;
  const TvqArrangeStyle stored = style == asCustom ? asAuto : style;
  if (stored == stored_) return false;
  if (stored_ == asAuto && priorityCollection) beep = true;
  stored_ = stored;
  return true;
}

TSequenceHeader SequenceHeader(TvqArrangeStyle style, bool gridView, int autoImage) {
  if (style == asAuto) return {Translate("Items sequence editing mode"), autoImage};
  if (gridView) return {Translate("Custom sort order (click to proceed to sequence editing mode)"), 1};
  return {Format(Translate("Sort order %s (click to proceed to sequence editing mode)"),
                 {TVarRec(Translate(ArrangeStyleName(style)))}),
          1};
}

TButtonGrid LayoutButtons(int panelWidth, int rowCount) {
  TButtonGrid layout;
  layout.Columns = std::max(1, panelWidth / 100);
  layout.Rows = (std::max(0, rowCount) + layout.Columns - 1) / layout.Columns;
  layout.Height = layout.Rows * 50;
  return layout;
}

TMoveState MoveState(const TMoveFacts& f, bool up) {
  TMoveState state;
  state.Visible = f.AreaCounts && f.PriorityCollection;
  if (!state.Visible || !f.OrderShown || f.RecycleBin || f.Overview || f.SelectedCount != 1 || !f.InCollection ||
      !f.HasNeighbour)
    return state;
  if (up)
    state.Enabled = f.Position >= 1 && !(f.DefaultFirst && f.PreviousIsDefault);
  else
    state.Enabled = f.Position < f.CollectionCount - 1 && !(f.DefaultFirst && f.ObjectIsDefault);
  return state;
}

void TGroupHistory::Record(const TGroups& groups) {
  if (navigating_ || groups.empty()) return;
  if (index_ >= 0 && index_ + 1 < static_cast<int>(entries_.size())) entries_.resize(size_t(index_ + 1));
  if (index_ >= 0 && entries_[size_t(index_)] == groups) return;
  entries_.push_back(groups);
  index_ = static_cast<int>(entries_.size()) - 1;
}

bool TGroupHistory::Step(int delta, const std::function<bool(const TGroups&)>& select) {
  if (delta < 0 ? !CanPrevious() : !CanNext()) return false;
  navigating_ = true;
  const bool ok = select(entries_[size_t(index_ + delta)]);
  navigating_ = false;
  if (ok) index_ += delta;
  return ok;
}

namespace {
std::map<std::string, TRefEditState>& States() {
  static std::map<std::string, TRefEditState> states;
  return states;
}
}  // namespace

TRefEditState& RememberedState(const std::string& formClass) { return States()[formClass]; }
bool HasRememberedState(const std::string& formClass) { return States().count(formClass) != 0; }
void ClearRememberedStates() { States().clear(); }

namespace {
// The windows of a new session start on their first nodes.
const TProcessStateReset kRememberedStatesReset{&ClearRememberedStates};
}  // namespace

std::string ConfirmDeleteText(const std::string& namesText, const std::vector<std::string>& subitemClassCaptions) {
  std::string text;
  if (subitemClassCaptions.empty()) {
    text = Translate("Following items will be deleted:");
  } else {
    std::string classes;
    for (const std::string& caption : subitemClassCaptions) {
      if (!classes.empty()) classes += ", ";
      classes += Translate(caption);
    }
    text = Format(Translate("Following items and their respective subitems of types [%s] will be deleted:"),
                  {TVarRec(classes)});
  }
  return text + "\n\n" + namesText + "\n\n" + Translate("Proceed with the operation?");
}

std::string ConfirmRecoverText(const std::string& namesText) {
  return Translate("Following items and their respective main parents will be recovered:") + "\n\n" + namesText +
         "\n\n" + Translate("Proceed with the operation?");
}

}  // namespace vq
