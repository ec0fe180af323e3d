// The reference-book menu's table and its state rules, without windows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "domain/money/currencies.h"
#include "domain/olap/extbases.h"
#include "domain/periphery/smallcolls.h"
#include "domain/stations/stations.h"
#include "refedit/forms/refforms.h"
#include "refs/items/refcollection.h"
#include "rtl/typinfo.h"
#include "shell/frame/currentrest.h"
#include "shell/menus/refmenu.h"

namespace vq::test {
namespace {

TEST(RefMenuTable, EntriesCarryTheirRefNoAndPrivilegeInTheTag) {
  struct Case {
    const char* name;
    uint16_t refNo, privilege;
    const char* target;
  };
  const Case cases[] = {
      {"bbMenu", 13, 0, "TfmCategEdit"},
      {"bbMenuItemsHierarchies", 0, 110, "TfmMenuTree"},
      {"bbRecalcCubes", 65535, 70, "!RecalcAllCubes"},
      {"bbRecalAllPrices", 19, 0, "!RecalcAllPrices"},
      {"bbFundsAccountingPlaces", 180, 0, "TfmFundsAccountingPlaces"},
      {"bbSyncRefsRequests", 0, 132, "!SyncRefsRequests"},
      {"bbEventLog", 0, 0, "TfmEventLog"},
      {"bbCurrencies", 50, 0, "TfmCurrencies"},
      {"bbDocumentsUs", 45, 0, "TfmFilterDocuments"},
      {"bbSystemInfo", 0, 102, "!SystemInfo"},
  };
  for (const Case& c : cases) {
    const TRefMenuEntry* e = TRefMenuModel::Find(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->Tag(), (uint32_t(c.privilege) << 16) | c.refNo) << c.name;
    EXPECT_STREQ(e->Target, c.target) << c.name;
  }
  EXPECT_EQ(TRefMenuModel::Find("bbInspector")->Mode, 1);
  EXPECT_EQ(TRefMenuModel::Find("bbMenu")->Mode, 0);
}

TEST(RefMenuTable, HasEveryEntryOnceExceptTheItemsLinkedTwice) {
  int buttons = 0, submenus = 0;
  std::multiset<std::string> names;
  for (const TRefMenuEntry& e : RefMenuEntries()) {
    if (e.Kind == TRefMenuKind::Separator) continue;
    (e.Kind == TRefMenuKind::Submenu ? submenus : buttons)++;
    names.insert(e.Name);
  }
  EXPECT_EQ(submenus, 28);
  EXPECT_EQ(buttons, 137);
  for (const std::string& name : names) {
    const bool twice = name == "bbPositions" || name == "bbFunctionKeys" || name == "bbReportingServers";
    EXPECT_EQ(names.count(name), twice ? 2u : 1u) << name;
  }
  // Depth grows one level at a time, under a submenu.
  int depth = 0;
  bool submenu = true;
  for (const TRefMenuEntry& e : RefMenuEntries()) {
    EXPECT_LE(e.Depth, depth + (submenu ? 1 : 0)) << e.Name;
    if (e.Kind != TRefMenuKind::Separator) {
      depth = e.Depth;
      submenu = e.Kind == TRefMenuKind::Submenu;
    }
  }
}

// Inputs where the user holds everything but what a case refuses.
TRefMenuInputs Everything() {
  TRefMenuInputs in;
  in.ParameterOn = [](int32_t) { return true; };
  in.SyncAllowed = true;
  in.DosingDevicesInUse = true;
  return in;
}

TEST(RefMenuModel, ReportsFollowPrivilege96WhateverParameter84Says) {
  for (const bool hideDisabled : {false, true}) {
    for (const bool held : {false, true}) {
      TRefMenuModel model;
      TRefMenuInputs in = Everything();
      in.HideDisabled = hideDisabled;
      in.HasPrivilege = [held](int32_t n) { return n != 96 || held; };
      model.UpdateMenuState(in);
      EXPECT_EQ(model.State("bsReports")->Visible, held) << hideDisabled;
      EXPECT_EQ(model.State("bsReports")->Enabled, held) << hideDisabled;
    }
  }
}

TEST(RefMenuModel, RightsPassGreysOrHidesAndLeavesTagZeroAlone) {
  struct Case {
    const char* name;
    bool hideDisabled;
    bool enabled, visible;
  };
  // Every right refused.
  const Case cases[] = {
      {"bbTaxes", false, false, true},
      {"bbTaxes", true, false, false},
      {"bbEventLog", true, true, true},        // Tag 0
      {"bbEventLogTool", false, true, false},  // Tag 0, never shown
      {"bbFundsAccountingPlaces", false, false, false},
      {"bbScheduledReports", false, true, false},
  };
  for (const Case& c : cases) {
    TRefMenuModel model;
    TRefMenuInputs in = Everything();
    in.HideDisabled = c.hideDisabled;
    in.TagAllowed = [](uint32_t) { return false; };
    model.UpdateMenuState(in);
    EXPECT_EQ(model.State(c.name)->Enabled, c.enabled) << c.name << " " << c.hideDisabled;
    EXPECT_EQ(model.State(c.name)->Visible, c.visible) << c.name << " " << c.hideDisabled;
  }
  TRefMenuModel model;
  model.UpdateMenuState(Everything());
  EXPECT_TRUE(model.State("bbFundsAccountingPlaces")->Visible) << "hidden in the form, shown once its rights hold";
}

TEST(RefMenuModel, ParameterItemsAreGreyedOrHiddenAndNeverOpenWhatRightsClose) {
  struct Case {
    bool parameter, hideDisabled, rights;
    bool enabled, visible;
  };
  const Case cases[] = {
      {false, false, true, false, true}, {false, true, true, false, false}, {true, false, true, true, true},
      {true, false, false, false, true}, {true, true, false, false, false},
  };
  for (const Case& c : cases) {
    TRefMenuModel model;
    TRefMenuInputs in = Everything();
    in.HideDisabled = c.hideDisabled;
    in.ParameterOn = [&c](int32_t n) { return n == 112 ? c.parameter : true; };
    in.TagAllowed = [&c](uint32_t tag) { return c.rights || (tag & 0xFFFF) != 70; };
    model.UpdateMenuState(in);
    const TRefMenuItemState* s = model.State("bbDrawersUs");
    EXPECT_EQ(s->Enabled, c.enabled) << c.parameter << c.hideDisabled << c.rights;
    EXPECT_EQ(s->Visible, c.visible) << c.parameter << c.hideDisabled << c.rights;
  }
}

TEST(RefMenuModel, SwitchesServerAndMissingTargets) {
  TRefMenuModel model;
  TRefMenuInputs in = Everything();
  model.UpdateMenuState(in);
  EXPECT_FALSE(model.State("bsiDebug")->Visible);
  EXPECT_FALSE(model.State("bbLocalRests")->Visible);
  EXPECT_FALSE(model.State("bbSyncRefsRequests")->Visible) << "connected to the reference server";
  EXPECT_TRUE(model.State("bbDataBackup")->Enabled);
  EXPECT_TRUE(model.State("bsPlugins")->Visible);
  EXPECT_TRUE(model.State("bbPluginsDummyButton")->Visible);
  EXPECT_STREQ(TRefMenuModel::Find("bbPluginsDummyButton")->Caption, "No plugins loaded");
  in.Debug = true;
  in.DisablePlugins = true;
  in.ConnectedServerIdent = 7;
  in.TargetAvailable = [](const TRefMenuEntry& e) { return std::string(e.Target) != "TfmTaxes"; };
  model.UpdateMenuState(in);
  EXPECT_TRUE(model.State("bsiDebug")->Visible);
  EXPECT_TRUE(model.State("bbLocalRests")->Visible);
  EXPECT_TRUE(model.State("bbSyncRefsRequests")->Visible);
  for (const char* name : {"bbDataBackup", "bbDataRestore"}) {
    EXPECT_FALSE(model.State(name)->Enabled) << name;
    EXPECT_FALSE(model.State(name)->Visible) << name;
  }
  EXPECT_FALSE(model.State("bbTaxes")->Enabled) << "a form the program lacks";
  EXPECT_TRUE(model.State("bbTaxes")->Visible) << "keeps its caption in the menu";
  EXPECT_TRUE(model.State("bbFiscalGroups")->Enabled);
  EXPECT_FALSE(model.State("bsPlugins")->Visible);
}

TEST(RefMenuModel, ForcedItemsHideWithoutTheirCondition) {
  TRefMenuModel model;
  TRefMenuInputs in = Everything();
  in.SyncAllowed = false;
  in.DosingDevicesInUse = false;
  in.HasPrivilege = [](int32_t n) { return n != 78 && n != 85; };
  model.UpdateMenuState(in);
  for (const char* name : {"bsSync", "bbDosingDevices", "bbCommonShifts"}) {
    EXPECT_FALSE(model.State(name)->Visible) << name;
    EXPECT_FALSE(model.State(name)->Enabled) << name;
  }
  TRefMenuModel held;
  in.HasPrivilege = [](int32_t n) { return n != 78; };
  held.UpdateMenuState(in);
  EXPECT_TRUE(held.State("bbCommonShifts")->Visible) << "privilege 85 is enough";
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST(RestaurantSelect, FiltersOnceAndSelectsTheLastNameStartingWithTheText) {
  TItemSelectModel model({{"BAR", 1}, {"ABC", 2}, {"Deli", 3}});
  model.ShowAll(3);
  ASSERT_EQ(model.Rows().size(), 3u);
  EXPECT_EQ(model.Rows()[0]->Name, "ABC") << "sorted by upper-cased name";
  EXPECT_EQ(model.Result(true), 3) << "preselected";
  struct Case {
    const char* text;
    bool applied;
    std::vector<std::string> rows;
    int32_t chosen;
  };
  const Case cases[] = {
      {"a", true, {"ABC", "BAR"}, 2}, {" A ", false, {"ABC", "BAR"}, 2},     {"b", true, {"ABC", "BAR"}, 1},
      {"zzz", true, {}, -1},          {"", true, {"ABC", "BAR", "Deli"}, 2}, {"del", true, {"Deli"}, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model.ApplyFilter(c.text), c.applied) << c.text;
    std::vector<std::string> rows;
    for (const TRestaurantChoice* r : model.Rows()) rows.push_back(r->Name);
    EXPECT_EQ(rows, c.rows) << c.text;
    EXPECT_EQ(model.Result(true), c.chosen) << c.text;
    EXPECT_EQ(model.Result(false), -1) << c.text;
  }
}

TEST(FindByNetName, MatchesStationsGroupsAndReportServersIgnoringCase) {
  TVQReportServer server;
  server.FNetworkName = SNString("REPSRV");
  TCashGroup group;
  group.FNetName = "MID1";
  TCashStation station;
  station.FNetName = "CASH7";
  TCurrency other;
  struct Case {
    const char* name;
    TReferentItem* item;
    bool matches;
  };
  const Case cases[] = {
      {"repsrv", &server, true}, {"REPSRV", &server, true}, {"mid1", &group, true}, {"Cash7", &station, true},
      {"CASH7", &group, false},  {"", &server, false},      {"x", &other, false},
  };
  for (const Case& c : cases) {
    TFindByNetName filter;
    filter.Create(false, std::vector<TVarRec>{TVarRec(std::string(c.name))});
    EXPECT_EQ(filter.Matches(c.item), c.matches) << c.name;
  }
  TFindByNetName empty;
  empty.Create(false, {});
  EXPECT_FALSE(empty.Matches(&server));
}

TEST(RestaurantSelect, TheListEntryNeedsDebugAndMoreThanTwentyRestaurants) {
  EXPECT_FALSE(OffersRestaurantList(true, 20));
  EXPECT_TRUE(OffersRestaurantList(true, 21));
  EXPECT_FALSE(OffersRestaurantList(false, 21));
}

// Only a linked-system type made under another type becomes a template.
TEST(LinkedSystemsTypes, TemplateMarkNeedsATypeOtherThanTheRootAsOwner) {
  TReferentCollection types(TLinkedSystemsType::StaticClass(), 16, 16);
  TReferentCollection confs(TLinkedSystemsConf::StaticClass(), 16, 16);
  TReferentCollection currencies(TCurrency::StaticClass(), 16, 16);
  auto make = [](TReferentCollection& c, int32_t ident) { return static_cast<TReferentItem*>(c.CreateItem(ident)); };
  TReferentItem* root = make(types, 0);
  TReferentItem* parentType = make(types, 5);
  TReferentItem* currency = make(currencies, 3);
  struct Case {
    const char* what;
    TReferentItem* item;
    TReferentItem* owner;
    bool marked;
  };
  const Case cases[] = {
      {"type under a type", make(types, 10), parentType, true},
      {"type under the root", make(types, 11), root, false},
      {"type without owner", make(types, 12), nullptr, false},
      {"type under another class", make(types, 13), currency, false},
      {"configuration under a type", make(confs, 14), parentType, false},
      {"no item", nullptr, parentType, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MarkLinkedSystemsTemplate(c.item, c.owner), c.marked);
    if (const auto* type = dynamic_cast<const TLinkedSystemsType*>(c.item)) {
      EXPECT_EQ(type->FisTemplate, c.marked ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace vq::test
