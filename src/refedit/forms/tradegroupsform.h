// The trade groups window: the tree of trade groups and, for the selected
// groups and one kind of trade object chosen in a combo, the objects they
// include, exclude and finally contain. GUI thread only.
#pragma once

#include <string_view>
#include <vector>

#include "domain/menu/tradegrouprules.h"
#include "refedit/window/refeditreg.h"

namespace vq {

// The kind combo of the trade groups window, as its view and tests drive it.
class ITradeKindCombo {
 public:
  virtual ~ITradeKindCombo() = default;
  // The entries for the selected groups and the current tab.
  virtual std::vector<TTradeKindEntry> KindEntries() = 0;
  // The selected entry's kind; toNone when none is selected.
  virtual TTradeObj GetSelectedKind() const = 0;
  // The user picked kind in the combo: the tabs follow it.
  virtual void KindChanged(TTradeObj kind) = 0;
};

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindTradeGroupsForm(std::string_view name);

}  // namespace vq
