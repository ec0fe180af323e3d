// The cube window of our engine: the pivot of a cube as a table (vertical
// members down, horizontal members and facts across), the report's buttons,
// export to HTML, and a double-click on a figure handing its members to the
// report's drill-down. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vq {

class ICubeStruct;
class tdCubeData;

// The table the window shows, made from a cube tree.
struct TPivotView {
  struct TRow {
    int Level = 0;  // 0: the grand total
    std::string Caption;
    // The vertical members of the row by field name.
    std::map<std::string, std::string> Members;
    std::vector<std::string> Cells;
  };
  // One per tree column and visible fact, in that order.
  std::vector<std::string> Headers;
  // The horizontal members of each table column by field name.
  std::vector<std::map<std::string, std::string>> ColumnMembers;
  std::vector<TRow> Rows;
};

// caption(dimension field, member key) gives the text a member shows.
using TMemberCaption = std::function<std::string(const std::string& dim, const std::string& key)>;
TPivotView BuildPivotView(tdCubeData& tree, ICubeStruct& structure, const TMemberCaption& caption);

// The view as an HTML table (UTF-8).
std::string PivotViewHtml(const TPivotView& view, const std::string& title);

// Shows the window of the engine's cube handle (CubeWindowHook).
void ShowCubeWindow(int32_t handle, bool modal);
// The program's start-up: the engine shows this window.
void InstallCubeWindow();

}  // namespace vq
