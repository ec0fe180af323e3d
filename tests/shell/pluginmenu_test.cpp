// The menu's GUID table and the entries plug-ins make by GUID.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <set>
#include <string>
#include <vector>

#include "shell/frame/mainframe.h"
#include "shell/menus/pluginmenu.h"
#include "shell/menus/refmenu.h"
#include "shell/menus/refmenuview.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

TEST(MenuGuids, TheBuiltInTableNamesMenuEntriesOnceEach) {
  const auto rows = BuiltInMenuGuids();
  EXPECT_EQ(rows.size(), 170u);
  std::set<std::string> guids;
  int unnamed = 0, linked = 0;
  for (const TMenuGuid& row : rows) {
    EXPECT_TRUE(guids.insert(row.Guid).second) << row.Guid;
    if (*row.Name == '\0')
      ++unnamed;
    else if (TRefMenuModel::Find(row.Name) != nullptr)
      ++linked;
  }
  EXPECT_EQ(unnamed, 1);
  // A few named entries are declared by the menu but linked nowhere.
  EXPECT_GE(linked, 150);
  TMenuGuidTable table;
  table.AddBuiltIns();
  table.AddBuiltIns();
  EXPECT_EQ(table.Size(), 170u) << "building again adds nothing";
  EXPECT_EQ(table.FindItemByGuid("{72b3609d-6bd1-4b11-9ff7-a1d892ca9fc5}").value_or(""), "bsMenu");
  EXPECT_EQ(table.FindGuidByItem("bbSyncRefsRequests").value_or(""), "{2F5117EE-8055-46AD-9602-86AE383D10FD}");
  EXPECT_FALSE(table.FindGuidByItem("").has_value());
  EXPECT_FALSE(table.Add("{72B3609D-6BD1-4B11-9FF7-A1D892CA9FC5}", "other")) << "the first entry stays";
  EXPECT_EQ(table.FindItemByGuid("{72B3609D-6BD1-4B11-9FF7-A1D892CA9FC5}").value_or(""), "bsMenu");
}

TEST(MenuGuids, PluginEntryNamesCarryTheirGuidInEitherCase) {
  struct Case {
    const char* name;
    const char* guid;
  };
  const Case cases[] = {
      {"bbPluginMenuItemGUID0D68C77359C5418DAEF6B3790E5514BC", "{0D68C773-59C5-418D-AEF6-B3790E5514BC}"},
      {"BBPLUGINMENUITEMGUID0d68c77359c5418daef6b3790e5514bc", "{0d68c773-59c5-418d-aef6-b3790e5514bc}"},
      {"bbPluginMenuItemGUID0D68C77359C5418DAEF6B3790E5514B", ""},
      {"bbPluginMenuItemGUID0D68C77359C5418DAEF6B3790E5514BX", ""},
      {"bbPluginButton0001", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GuidOfPluginMenuItem(c.name), c.guid) << c.name;
  EXPECT_EQ(PluginMenuItemName("{0d68c773-59c5-418d-aef6-b3790e5514bc}"),
            "bbPluginMenuItemGUID0d68c77359c5418daef6b3790e5514bc");
}

class PluginMenu : public uitest::GuiFixture {};

TEST_F(PluginMenu, SameGuidGivesOneItemWithTwoLinksAndItsClickOpensThePlugin) {
  TfmMain frame;
  TRefMenu menu(frame, {"vq7man"}, "");
  menu.UpdateMenuState();
  EXPECT_EQ(menu.FindMenuItemByGuid("{0D68C773-59C5-418D-AEF6-B3790E5514BC}"), menu.Action("bbMenu"));
  EXPECT_EQ(menu.FindMenuItemByGuid(kShowTradeGroupGuid), nullptr) << "named, not built";
  QMenu* service = menu.Menu("bsService");
  QMenu* money = menu.Menu("sbMoney");
  const std::string guid = "{11111111-2222-3333-4444-555555555555}";
  QAction* first = menu.MakeMainMenuItem(guid, service, 8);
  QAction* second = menu.MakeMainMenuItem(guid, money, 0);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(service->actions().contains(first));
  EXPECT_TRUE(money->actions().contains(first));
  EXPECT_EQ(menu.FindMenuItemByGuid(guid), first);
  EXPECT_EQ(menu.Guids().Size(), 172u);
  std::vector<std::string> opened;
  menu.SetPluginOpener([&opened](const std::string& name, const std::string&) { opened.push_back(name); });
  first->trigger();
  EXPECT_EQ(opened, std::vector<std::string>{guid});
  QAction* sub = menu.MakeMainMenuItem("{AAAAAAAA-2222-3333-4444-555555555555}", nullptr, 16);
  EXPECT_NE(sub->menu(), nullptr);
}

TEST_F(PluginMenu, ExtensionsShowNoPluginsLoadedAndHideUnderTheSwitch) {
  TfmMain frame;
  TRefMenu plain(frame, {"vq7man"}, "");
  plain.UpdateMenuState();
  EXPECT_TRUE(plain.Action("bsPlugins")->isVisible());
  EXPECT_EQ(plain.Action("bbPluginsDummyButton")->text(), "No plugins loaded");
  TfmMain other;
  TRefMenu disabled(other, {"vq7man", "/DISABLEPLUGINS"}, "");
  disabled.UpdateMenuState();
  EXPECT_FALSE(disabled.Action("bsPlugins")->isVisible());
}

}  // namespace
}  // namespace vq::test
