// The find panel and browse modes: which items a search text admits (the
// caption, then the searchable fields), the find edit's colour, the mode
// commands and the reset question.
#include <gtest/gtest.h>

#include "domain/money/currencies.h"
#include "refedit/views/findpanel.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq::test {
namespace {

TEST(FindPanel, CaptionThenSearchableFields) {
  TCurrency euro(7);
  SetStrProp(&euro, euro.ClassType()->FindProperty("Name"), "Euro");
  euro.FCode = 978;
  TFindPanel find;
  struct Case {
    const char* what;
    bool active;
    const char* text;
    const char* caption;
    bool matches;
  } cases[] = {
      {"inactive admits all", false, "zzz", "Euro", true},
      {"empty text admits all", true, "", "Euro", true},
      {"caption, any case", true, "EUR", "Euro", true},
      {"caption only part", true, "ur", "Euro", true},
      {"code found by its digits", true, "97", "something else", true},
      {"neither", true, "dollar", "Euro", false},
      {"the shown caption counts, not only Name", true, "978 E", "978 Euro", true},
  };
  for (const Case& c : cases) {
    find.SetActive(c.active);
    find.SetText(c.text);
    EXPECT_EQ(find.Matches(c.caption, &euro), c.matches) << c.what;
  }
  // A class without searchable fields is found by its caption only.
  TObject plain;
  find.SetActive(true);
  find.SetText("97");
  EXPECT_FALSE(find.Matches("Euro", &plain));
  EXPECT_FALSE(MatchesSearchFields(nullptr, "97"));
}

TEST(FindPanel, ColourAndModes) {
  TFindPanel find;
  EXPECT_EQ(find.Colour(true), -1) << "no text";
  find.SetText("x");
  EXPECT_EQ(find.Colour(true), 6711039);
  EXPECT_EQ(find.Colour(false), -1);

  struct Case {
    TBrowseMode mode;
    bool noTree, overview;
    TModeCommand usual, group, scan;
  } cases[] = {
      {bmUsual, false, true, {true, true, true}, {true, true, false}, {true, true, false}},
      {bmSubtrees, false, true, {true, true, false}, {true, true, true}, {true, true, false}},
      {bmOverview, false, true, {true, true, false}, {true, true, false}, {true, true, true}},
      {bmUsual, true, true, {true, true, true}, {false, false, false}, {false, false, false}},
      {bmUsual, false, false, {true, true, true}, {true, true, false}, {false, false, false}},
  };
  const auto same = [](TModeCommand a, TModeCommand b) {
    return a.Visible == b.Visible && a.Enabled == b.Enabled && a.Checked == b.Checked;
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(same(UsualModeCommand(c.mode), c.usual)) << int(c.mode);
    EXPECT_TRUE(same(GroupModeCommand(c.mode, c.noTree), c.group)) << int(c.mode) << c.noTree;
    EXPECT_TRUE(same(ScanModeCommand(c.mode, c.noTree, c.overview), c.scan)) << int(c.mode) << c.overview;
  }
  EXPECT_EQ(GroupModeTarget(bmSubtrees), bmUsual);
  EXPECT_EQ(GroupModeTarget(bmOverview), bmSubtrees);
  EXPECT_EQ(ScanModeTarget(bmOverview), bmUsual);
  EXPECT_EQ(ScanModeTarget(bmSubtrees), bmOverview);
  // Closing the panel in "Include Subtrees" returns to the usual mode.
  EXPECT_EQ(ModeAfterFindClosed(bmSubtrees), bmUsual);
  EXPECT_EQ(ModeAfterFindClosed(bmOverview), bmOverview);
}

TEST(FindPanel, ResetBeforeACommand) {
  static std::string asked;
  static bool answer = false;
  const auto ask = [](const std::string& question) {
    asked = question;
    return answer;
  };
  TFindPanel find;
  asked.clear();
  EXPECT_TRUE(ConfirmSearchReset(find, ask));
  EXPECT_TRUE(asked.empty()) << "no filter, no question";
  find.SetActive(true);
  find.SetText("eu");
  EXPECT_FALSE(ConfirmSearchReset(find, ask));
  EXPECT_EQ(asked, kSearchResetQuestion);
  EXPECT_TRUE(find.Active()) << "No keeps the filter";
  answer = true;
  EXPECT_TRUE(ConfirmSearchReset(find, ask));
  EXPECT_FALSE(find.Active());
  EXPECT_TRUE(find.Text().empty());
}

}  // namespace
}  // namespace vq::test
