// The editor window's table view on the object grid.
#include <algorithm>
#include <string>
#include <vector>

#include "inspector/grid/objgrid.h"
#include "refedit/window/aliascache.h"
#include "refedit/window/refeditform.h"
#include "refs/items/referent.h"

namespace vq {

bool TfmRefEdit::SetupGrid(TvqObjectGrid& grid) {
  grid.EnterAction = gridNavigation_;
  std::vector<TObject*> objects;
  std::vector<TClass> classes;
  std::vector<TObject*> firsts;
  objects.reserve(rows_.Rows().size());
  for (const TListRow& row : rows_.Rows()) {
    // A row whose item was reported deleted waits for the batch to drop it;
    // its item may be freed already.
    if (rows_.Removed(row.first) || rows_.Removed(row.second)) continue;
    objects.push_back(row.first);
    if (std::find(classes.begin(), classes.end(), row.first->ClassType()) != classes.end()) continue;
    classes.push_back(row.first->ClassType());
    firsts.push_back(row.first);
  }
  if (!LoadObjectsAliases(firsts, grid.Aliases(), true, RefPropertyFilter()) ||
      !LoadExtraClassAliases(classes, grid.Aliases())) {
    grid.SetObjects({});
    return false;
  }
  // The grid hides only what every shown class hides.
  std::vector<std::string> hidden;
  FillHiddenProps(1, classes, hidden);
  std::vector<std::string> readOnly;
  policies_.Inspect->FillReadOnlyProps(classes, readOnly);
  grid.SetHiddenProps(hidden);
  grid.SetReadOnlyProps(readOnly);
  grid.SetObjects(objects);
  return true;
}

}  // namespace vq
