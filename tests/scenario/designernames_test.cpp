// The designers name what they show as a user knows it: the form designer's
// palette and inspector by the components' captions ("Panel", "Button",
// "(Badge)"), the layout designer's pointer hints and inspector rows by the
// kind of object and the layout's lists ("memTax : Memo", "Variables"), never
// by class or property names.
#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scenario.h"

namespace vq::test {
namespace {

std::vector<std::string> Split(const std::string& answer) {
  std::vector<std::string> parts;
  std::istringstream in(answer.substr(answer.rfind("OK ", 0) == 0 ? 3 : 0));
  for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
  return parts;
}

// A class name where a caption belongs: "TGPanel", "(TPDMemo)", "memTax : TPDMemo".
bool NamesAClass(const std::string& text) {
  static const std::regex name("(^|[ (:])T[A-Z][A-Za-z]+($|[ )])");
  return std::regex_search(text, name);
}

class DesignerNamesScenario : public Scenario {};

TEST_F(DesignerNamesScenario, TheFormDesignerShowsComponentCaptions) {
  // The demo's order form instance with its pay button.
  ASSERT_TRUE(A().Do({"menu Options/User Interface/Forms", "tree User forms/Order form", "row 1024 x 768 #2"}));
  const std::string opened = A().Ask("edit Form");
  ASSERT_TRUE(StartsWith(opened, "OK dialog Form Instance")) << opened;
  const std::vector<std::string> buttons = Split(A().Ask("buttons"));
  for (const char* cell : {"Panel", "Label", "Button"})
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), cell), buttons.end()) << cell << " not in the palette";
  for (const std::string& caption : buttons) EXPECT_FALSE(NamesAClass(caption)) << caption;
  // The pay button picked on the form: its rows name their sub-objects by caption.
  ASSERT_TRUE(A().Do({"drag 60,40 60,40", "until 5 inspect Name => btnPay"}));
  const std::vector<std::string> rows = Split(A().Ask("props"));
  ASSERT_GT(rows.size(), 10u);
  for (const std::string& row : rows) EXPECT_FALSE(NamesAClass(row)) << row;
  EXPECT_NE(std::find(rows.begin(), rows.end(), "B label=(Badge)"), rows.end());
  EXPECT_TRUE(A().Do({"button Cancel"}));
}

TEST_F(DesignerNamesScenario, TheLayoutDesignerNamesObjectsAndListsAsTheUserKnowsThem) {
  ASSERT_TRUE(A().Do(
      {"menu Options/Printing/Documents and Layouts", "tree Fiscal receipt", "tab Maket", "row Fiscal receipt"}));
  const std::string opened = A().Ask("edit Maket");
  ASSERT_TRUE(StartsWith(opened, "OK dialog Maket designer")) << opened;
  ASSERT_TRUE(A().Do({"tab Properties"}));
  // The pointer's hint over a memo and over the page.
  int x = 0, y = 0, width = 0, height = 0;
  const std::string spotted = A().Ask("spot memTax");
  ASSERT_EQ(std::sscanf(spotted.c_str(), "OK %d,%d %dx%d", &x, &y, &width, &height), 4) << spotted;
  EXPECT_EQ(A().Ask("hover " + std::to_string(x) + "," + std::to_string(y)), "OK memTax : Memo");
  EXPECT_EQ(A().Ask("hover 2,2"), "OK Sheet1 : Page");
  // The page's rows: its lists by the designer's names for them.
  const std::vector<std::string> rows = Split(A().Ask("props"));
  for (const char* list : {"Variables", "Parameters", "Union Tables"})
    EXPECT_NE(std::find_if(rows.begin(), rows.end(), [&](const std::string& row) { return StartsWith(row, list); }),
              rows.end())
        << list << " not among the page's rows";
  for (const std::string& row : rows) {
    EXPECT_FALSE(NamesAClass(row)) << row;
    for (const char* property : {"IVars=", "RepParams=", "UnionTables="})
      EXPECT_FALSE(StartsWith(row, property)) << row;
  }
  EXPECT_TRUE(A().Do({"button Cancel"}));
}

}  // namespace
}  // namespace vq::test
