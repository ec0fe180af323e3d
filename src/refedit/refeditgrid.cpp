// The editor window's table view on the object grid.
#include <algorithm>
#include <string>
#include <vector>

#include "inspector/objgrid.h"
#include "refedit/aliascache.h"
#include "refedit/refeditform.h"
#include "refs/referent.h"
#include "rtl/sysutils.h"
#include "ui/editorhooks.h"

namespace vq {

bool TfmRefEdit::SetupGrid(TvqObjectGrid& grid) {
  grid.EnterAction = gridNavigation_;
  std::vector<TObject*> objects;
  std::vector<TClass> classes;
  std::vector<TObject*> firsts;
  objects.reserve(listItems_.size());
  for (const TListRow& row : listItems_) {
    objects.push_back(row.first);
    if (std::find(classes.begin(), classes.end(), row.first->ClassType()) != classes.end()) continue;
    classes.push_back(row.first->ClassType());
    firsts.push_back(row.first);
  }
  if (!LoadObjectsAliases(firsts, grid.Aliases(), true, RefPropertyFilter())) {
    grid.SetObjects({});
    return false;
  }
  // The grid hides only what every shown class hides.
  std::vector<std::string> hidden;
  for (size_t i = 0; i < firsts.size(); ++i) {
    const std::vector<std::string> names = HiddenPropertiesHook(firsts[i], false);
    if (i == 0) {
      hidden = names;
      continue;
    }
    std::erase_if(hidden, [&](const std::string& n) {
      return std::none_of(names.begin(), names.end(), [&](const std::string& m) { return SameText(m, n); });
    });
  }
  std::vector<std::string> readOnly;
  FillReadOnlyProps(classes, readOnly);
  grid.SetHiddenProps(hidden);
  grid.SetReadOnlyProps(readOnly);
  grid.SetObjects(objects);
  return true;
}

}  // namespace vq
