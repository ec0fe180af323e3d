// The Inspector Settings core: one level edited against its reference.
#include <gtest/gtest.h>

#include "domain/staff/manuser.h"
#include "inspector/settings/inspsettings.h"
#include "inspector/settings/inspsettingsctl.h"

namespace vq::test {
namespace {

class InspectorSettings : public ::testing::Test {
 protected:
  InspectorSettings() {
    CurrentManUser().GetPrivileges()->Include(5);
    CurrentManUser().GetPrivileges()->Include(1);
    TvqAliases reference, edited;
    reference.SetAsText("[Main=Main data]//basics\nName=Dish name\nCode\n[Extra=More]\nComment=Remark//free text\n");
    edited.SetAsText("[Main=Main data]//basics\nName=Dish name\nCode\n[Extra=More]\nComment=Remark//free text\n");
    model_.Load(reference, edited, false, {"Code"});
  }
  TvqInspectorSettingsModel model_;
};

TEST_F(InspectorSettings, OnlyDifferingLinesAreSaved) {
  EXPECT_EQ(model_.LevelAliasText(), "");
  ASSERT_EQ(model_.TextRows().size(), 4u);  // Code is hidden
  model_.SetText(false, "Name", TvqInspectorSettingsModel::colCaption, "Meal");
  EXPECT_TRUE(model_.Differs(false, "Name", TvqInspectorSettingsModel::colCaption));
  EXPECT_FALSE(model_.Differs(false, "Name", TvqInspectorSettingsModel::colDescription));
  EXPECT_EQ(model_.LevelAliasText(), "[Main]\nName=Meal");
  // Emptied, the caption is the inherited one again and no line is written.
  model_.SetText(false, "Name", TvqInspectorSettingsModel::colCaption, "");
  EXPECT_EQ(model_.Edited().FindProp("Name")->Caption, "Dish name");
  EXPECT_EQ(model_.LevelAliasText(), "");
  // A moved property writes its name alone under its new group.
  EXPECT_TRUE(model_.MoveProperty("Comment", "Main"));
  EXPECT_EQ(model_.LevelAliasText(), "[Main]\nComment");
  model_.SetText(true, "Main", TvqInspectorSettingsModel::colDescription, "new help");
  EXPECT_EQ(model_.LevelAliasText(), "[Main]//new help\nComment");
  EXPECT_TRUE(model_.Modified());
}

// A property that only the edited level names is written whole, so saving
// the level never drops it.
TEST(InspectorSettingsLevel, APropertyOnlyTheLevelNamesIsKept) {
  TvqAliases reference, edited;
  reference.SetAsText("[Main=Main data]\nName=Name");
  edited.SetAsText("[Main=Main data]\nName=Name\nPrice=Cost//per piece\nMode");
  TvqInspectorSettingsModel model;
  model.Load(reference, edited, false);
  EXPECT_EQ(model.LevelAliasText(), "[Main]\nPrice=Cost//per piece\n[Main]\nMode");
}

TEST_F(InspectorSettings, NewGroupsRightsAndPrivileges) {
  EXPECT_EQ(model_.NewGroup(), "UserDefined.3.1");
  EXPECT_EQ(model_.NewGroup(), "UserDefined.3.2");
  EXPECT_FALSE(model_.Edited().FindBand("UserDefined.3.1")->Visible());
  EXPECT_TRUE(model_.DeleteGroup("UserDefined.3.1"));
  EXPECT_FALSE(model_.DeleteGroup("Main"));  // the reference holds it
  EXPECT_EQ(model_.NewGroup(), "UserDefined.3.1");

  model_.SetOption(false, "Name", aoVisible, false);
  EXPECT_EQ(model_.Edited().FindProp("Name")->Options, TvqAliasOptions{});
  model_.SetOption(false, "Name", aoEnabled, true);
  EXPECT_EQ(model_.Edited().FindProp("Name")->Options, (TvqAliasOptions{aoEnabled, aoVisible}));

  EXPECT_TRUE(model_.CanEdit("Name", TvqInspectorSettingsModel::colCaption));
  EXPECT_FALSE(model_.CanEdit("Groups^3", TvqInspectorSettingsModel::colCaption));
  EXPECT_TRUE(model_.CanEdit("Groups^3", TvqInspectorSettingsModel::colDescription));
  CurrentManUser().GetPrivileges()->Exclude(1);
  EXPECT_FALSE(model_.CanEdit("Name", TvqInspectorSettingsModel::colCaption));
  CurrentManUser().GetPrivileges()->Exclude(5);
  EXPECT_FALSE(model_.CanEdit("Name", TvqInspectorSettingsModel::colDescription));
}

TEST_F(InspectorSettings, AFailedSaveAsksWhetherToUndo) {
  model_.SetText(false, "Name", TvqInspectorSettingsModel::colCaption, "Meal");
  std::string asked;
  auto failing = [](const std::string&) { throw Exception("server gone"); };
  // No: the edits and the mark stay, and the caller stops.
  EXPECT_FALSE(model_.Save(failing, [&](const std::string& q) { return asked = q, false; }));
  EXPECT_EQ(asked, "Following errors occured while sending:\n\nserver gone\n\nUndo changes and continue?");
  EXPECT_TRUE(model_.Modified());
  EXPECT_EQ(model_.Edited().FindProp("Name")->Caption, "Meal");
  // Yes: the edits go and the caller goes on.
  EXPECT_TRUE(model_.Save(failing, [](const std::string&) { return true; }));
  EXPECT_FALSE(model_.Modified());
  EXPECT_EQ(model_.Edited().FindProp("Name")->Caption, "Dish name");
  // A working store receives the level's text.
  model_.SetText(false, "Comment", TvqInspectorSettingsModel::colDescription, "spicy?");
  std::string stored;
  EXPECT_TRUE(model_.Save([&](const std::string& t) { stored = t; }, nullptr));
  EXPECT_EQ(stored, "[Extra]\nComment//spicy?");
  EXPECT_FALSE(model_.Modified());
}

// A dictionary's keyboard picks the font family its texts need: only a
// Georgian layout (primary language 55 in the low 10 bits) takes the menu's.
TEST(InspectorSettingsFonts, AGeorgianKeyboardTakesTheMenuFont) {
  const struct {
    const char* kbd;
    const char* family;
  } cases[] = {{"00000437", "Menu"}, {"437", "Menu"}, {"00010437", "Menu"}, {"00000409", ""},  {"00000419", ""},
               {"00000837", "Menu"}, {"", ""},        {"0000043G", ""},     {"123456789", ""}, {"00000037", "Menu"},
               {"00000036", ""}};
  for (const auto& c : cases) EXPECT_EQ(DictionaryFontFamily(c.kbd, "Menu"), c.family) << c.kbd;
}

}  // namespace
}  // namespace vq::test
