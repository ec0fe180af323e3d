// Two managers with the trade groups and function keys windows over the
// demo chain: the server S (vq7refserv) on an ephemeral port over a copy of
// the demo data, and two stations of the edit station program
// (tools/editstation) driven line by line. What A saves, B's windows show
// and a test station (tools/teststation) reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "editmanagers.h"
#include "support/childprocess.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7EDITSTATION_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

// Collections and kinds by number, as the station's commands take them.
constexpr const char* kTradeGroups = "6";
constexpr const char* kTradeGroupDetails = "7";
constexpr const char* kModiGroups = "15";
constexpr const char* kMenuItems = "10";
constexpr const char* kFunctionKeyGroups = "24";
constexpr const char* kFunctionKeys = "25";
constexpr const char* kOperations = "74";
constexpr const char* kDevices = "70";
constexpr const char* kClassifications = "8";
constexpr const char* kCategoryKind = "1";
constexpr const char* kColdKitchen = "257";  // a category of the demo's first classification
constexpr const char* kModiGroupKind = "2";
constexpr const char* kDishKind = "4";
constexpr const char* kLunch = "3";
constexpr const char* kEmptyKeyGroup = "2";

class TwoDomainManagers : public EditManagers {
 protected:
  TwoDomainManagers() : EditManagers("vqe2edomain") {}

  // Runs the lines, each expected to answer "OK" or to begin with "OK ".
  static void Do(TStationProcess& station, std::initializer_list<std::string> lines) {
    for (const std::string& line : lines) {
      const std::string answer = station.Ask(line);
      EXPECT_TRUE(answer == "OK" || answer.rfind("OK ", 0) == 0) << line << ": " << answer;
    }
  }

  static int Words(const std::string& answer) {
    std::istringstream in(answer);
    std::string word;
    int n = -1;  // "OK" itself
    while (in >> word) ++n;
    return n;
  }
};

TEST_F(TwoDomainManagers, TradeGroupFormulaFunctionKeyAndDrawerChangesReachTheOthers) {
  auto a = Manager("A");
  auto b = Manager("B");

  // A includes a category and the sauces and excludes three dishes from the lunch group, saved at once.
  Do(*a, {"form TfmTradeGroups", std::string("group ") + kTradeGroups + " " + kLunch,
          std::string("tab ") + kTradeGroupDetails + " 0", std::string("kind ") + kCategoryKind});
  EXPECT_EQ(a->Ask(std::string("drop ") + kClassifications + " " + kColdKitchen), "OK 1");
  Do(*a, {std::string("kind ") + kModiGroupKind});
  EXPECT_EQ(a->Ask(std::string("drop ") + kModiGroups + " 3"), "OK 1");
  Do(*a, {std::string("tab ") + kTradeGroupDetails + " 1", std::string("kind ") + kDishKind});
  EXPECT_EQ(a->Ask(std::string("drop ") + kMenuItems + " 5 6 7"), "OK 3");
  EXPECT_EQ(a->Ask("save"), "OK");
  // The new links went in with their values: none took another's place in the
  // links' unique order on the way.
  EXPECT_EQ(ServerLog().find("order duplication"), std::string::npos) << ServerLog();

  // B's trade groups window lists them on its Included and Excluded tabs.
  Do(*b, {"form TfmTradeGroups", std::string("group ") + kTradeGroups + " " + kLunch,
          std::string("tab ") + kTradeGroupDetails + " 0", std::string("kind ") + kModiGroupKind});
  std::string last;
  EXPECT_TRUE(AnswersEventually(*b, "shown", "OK 2 3", &last)) << last;
  Do(*b, {std::string("kind ") + kCategoryKind});
  EXPECT_TRUE(AnswersEventually(*b, "shown", std::string("OK ") + kColdKitchen, &last)) << last;
  Do(*b, {std::string("tab ") + kTradeGroupDetails + " 1", std::string("kind ") + kDishKind});
  EXPECT_TRUE(AnswersEventually(*b, "shown", "OK 5 6 7 11 12", &last)) << last;

  // A adds a formula of the main prices for the sauces (scope: modifier group).
  Do(*a, {"form TfmPriceTypes", "group 19 1", "tab 20 48"});
  const std::string formula = a->Ask(std::string("add 1 3"));
  ASSERT_EQ(formula.rfind("OK ", 0), 0u) << formula;
  EXPECT_EQ(a->Ask("save"), "OK");
  Do(*b, {"form TfmPriceTypes", "group 19 1", "tab 20 48"});
  EXPECT_TRUE(AnswersEventually(*b, "shown", "OK " + formula.substr(3), &last)) << last;

  // A drops three operations, one of them inactive, on the empty key group: two keys.
  Do(*a, {"form TfmFunctionKeys", std::string("group ") + kFunctionKeyGroups + " " + kEmptyKeyGroup,
          std::string("tab ") + kFunctionKeys + " 0"});
  EXPECT_EQ(a->Ask(std::string("drop ") + kOperations + " 501 502 503"), "OK 2");
  EXPECT_EQ(a->Ask("save"), "OK");
  Do(*b, {"form TfmFunctionKeys", std::string("group ") + kFunctionKeyGroups + " " + kEmptyKeyGroup,
          std::string("tab ") + kFunctionKeys + " 0"});
  for (int i = 0; i < 200 && Words(last = b->Ask("shown")) != 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(Words(last), 2) << last;
  const std::string keyRows = last;

  // A moves the cash drawer from the first cash station to the second.
  Do(*a, {std::string("open ") + kDevices, "select 1"});
  // The row holds the station's ident; its in-place editor names it.
  ASSERT_EQ(a->Ask("show Station"), "OK 1");
  EXPECT_EQ(a->Ask("type Station 2"), "OK");
  EXPECT_EQ(a->Ask("save"), "OK");
  Do(*b, {std::string("open ") + kDevices, "select 1"});
  EXPECT_TRUE(AnswersEventually(*b, "show Station", "OK 2", &last)) << last;

  // A station that loads the references reads the two keys and their operations.
  Write("T.ini", DemoStationIni("T", kCredential, port_));
  TStationProcess station(VQ7TESTSTATION_PATH, folder_.File("T.ini"));
  ASSERT_EQ(station.ReadLine().value_or(""), "READY");
  ASSERT_EQ(station.Ask("login Admin " + password_).rfind("OK 1 ", 0), 0u);
  ASSERT_EQ(station.Ask("loadall").rfind("OK ", 0), 0u);
  EXPECT_EQ(station.Ask(std::string("children FUNCTIONKEYGROUPS ") + kEmptyKeyGroup), "OK 2");
  std::istringstream keys(keyRows.substr(3));
  std::vector<std::string> operations;
  for (std::string key; keys >> key;) {
    operations.push_back(station.Ask("print FUNCTIONKEYS " + key + " FOperation"));
    EXPECT_EQ(station.Ask("print FUNCTIONKEYS " + key + " EOperation"), operations.back());
  }
  std::sort(operations.begin(), operations.end());
  EXPECT_EQ(operations, (std::vector<std::string>{"OK 501", "OK 502"}));
  // ... and the drawer under its new station.
  EXPECT_EQ(station.Ask("parent DEVICES 1"), "OK 2");
  EXPECT_EQ(a->Ask("asked"), "OK ") << "nothing was shown";
  EXPECT_EQ(b->Ask("asked"), "OK ");
}

}  // namespace
}  // namespace vq::test
