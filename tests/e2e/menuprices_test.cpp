// Two managers with the menu editor open over the demo dishes: one types a
// dish's price into its price row and saves, the other's open window shows
// it. The server (vq7refserv) runs over a copy of the demo data; the managers
// are edit stations (tools/editstation) driven line by line.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "editmanagers.h"
#include "refserv/demo/demodata.h"

namespace vq::test {
namespace {

constexpr const char* kDishesRefNo = "10";
constexpr const char* kPricesRefNo = "21";
// The demo's only price type is "Main prices" (ident 1).
constexpr const char* kMainPriceRow = "PRICETYPES^1";

class MenuPriceManagers : public EditManagers {
 protected:
  MenuPriceManagers() : EditManagers("vqe2eprice") {}

  // A manager logged in as the administrator, the dishes' editor open on dish.
  std::unique_ptr<TStationProcess> Manager(const std::string& name, bool manualPriceSave, int dish) {
    auto station = EditManagers::Manager(
        name, true, std::string("[REFEDIT]\nManualPriceSave=") + (manualPriceSave ? "1" : "0") + "\n");
    const std::string opened = station->Ask(std::string("open ") + kDishesRefNo);
    EXPECT_EQ(opened.rfind("OK ", 0), 0u) << opened;
    EXPECT_EQ(station->Ask("select " + std::to_string(dish)), "OK");
    return station;
  }
};

TEST_F(MenuPriceManagers, ATypedPriceReachesTheOtherManagersOpenEditor) {
  struct Case {
    bool manualPriceSave;
    int dish;
    const char* typed;
    const char* shown;
  };
  // With ManualPriceSave the change waits for the window's Save; without
  // it the price record is written at once and Save has nothing to send.
  const Case cases[] = {
      {true, 1, "12.5 %", "12.50"},
      {false, 2, "1234.5", "1,234.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manualPriceSave ? "ManualPriceSave on" : "ManualPriceSave off");
    const std::string suffix = c.manualPriceSave ? "1" : "0";
    auto a = Manager("A" + suffix, c.manualPriceSave, c.dish);
    auto b = Manager("B" + suffix, true, c.dish);
    const std::string row = std::string("show ") + kMainPriceRow;
    const std::string before = b->Ask(row);
    ASSERT_EQ(before.rfind("OK ", 0), 0u) << before;
    ASSERT_NE(before, std::string("OK ") + c.shown);
    // The dish lists its generated price rows, the main price among them.
    const std::string rows = a->Ask("rows");
    EXPECT_NE(rows.find(std::string("|") + kMainPriceRow + "="), std::string::npos) << rows;

    ASSERT_EQ(a->Ask(std::string("type ") + kMainPriceRow + " " + c.typed), "OK");
    EXPECT_EQ(a->Ask(row), std::string("OK ") + c.shown);
    ASSERT_EQ(a->Ask("save"), "OK");
    std::string last;
    EXPECT_TRUE(AnswersEventually(*b, row, std::string("OK ") + c.shown, &last)) << last;
    // The same price typed again changes nothing: after Save no price record
    // nor the dish stays in edit or locked here.
    ASSERT_EQ(a->Ask(std::string("type ") + kMainPriceRow + " " + c.typed), "OK");
    ASSERT_EQ(a->Ask("save"), "OK");
    EXPECT_EQ(a->Ask(std::string("held ") + kPricesRefNo), "OK");
    EXPECT_EQ(a->Ask(std::string("held ") + kDishesRefNo), "OK");
    // So the other manager can take the price record's lock at once.
    EXPECT_EQ(b->Ask(std::string("type ") + kMainPriceRow + " 7"), "OK") << b->Ask("asked");
    EXPECT_EQ(b->Ask("save"), "OK");
    if (c.manualPriceSave) {
      // The dishes with the new price in the inspector, beside the test's build folder.
      std::filesystem::create_directories("screenshots");
      const std::string picture = (std::filesystem::current_path() / "screenshots/e2e_menu_dish_prices.png").string();
      EXPECT_EQ(a->Ask(std::string("focus ") + kMainPriceRow), "OK");
      EXPECT_EQ(a->Ask("screenshot " + picture), "OK");
      EXPECT_TRUE(std::filesystem::is_regular_file(picture));
    }
  }
}

// A picks another current restaurant; B's open employees editor shows the
// administrator's default restaurant change.
TEST_F(MenuPriceManagers, ACurrentRestaurantChoiceReachesTheOtherManager) {
  auto a = Manager("A", true, 1);
  auto b = Manager("B", true, 1);
  for (TChildProcess* station : {a.get(), b.get()}) {
    ASSERT_EQ(station->Ask("open 63").rfind("OK ", 0), 0u);
    ASSERT_EQ(station->Ask("select 1"), "OK");
  }
  const std::string before = b->Ask("show DefaultRestaurant");
  ASSERT_EQ(before.rfind("OK ", 0), 0u) << before;
  std::string ident = std::to_string(kDemoHilltop);
  std::string answer = a->Ask("restaurant " + ident);
  if (answer == "OK unchanged") {
    ident = "1";
    answer = a->Ask("restaurant " + ident);
  }
  ASSERT_EQ(answer, "OK");
  std::string shown = before;
  for (int i = 0; i < 200 && shown == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    shown = b->Ask("show DefaultRestaurant");
  }
  EXPECT_NE(shown, before);
  // Once A's own copy follows, the same choice again sends nothing.
  std::string last;
  EXPECT_TRUE(AnswersEventually(*a, "restaurant " + ident, "OK unchanged", &last)) << last;
}

// A makes an active extended property type for dishes (through the station,
// as the extended-properties editor would save it) and gives a dish a value
// in its row; B's open menu editor offers the row and reads the value.
TEST_F(MenuPriceManagers, AnExtendedPropertyValueReachesTheOtherManager) {
  auto a = Manager("A", true, 3);
  auto b = Manager("B", true, 3);
  struct Case {
    const char* name;
    int kind;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"Allergens", 0, "Nuts, sesame", "Nuts, sesame"},
      {"Calories", 3, "420", "420"},
  };
  // The inspector offers a new property once the selection is inspected again.
  auto offers = [](TChildProcess& station, const std::string& row) {
    for (int i = 0; i < 200; ++i) {
      EXPECT_EQ(station.Ask("select 4"), "OK");
      EXPECT_EQ(station.Ask("select 3"), "OK");
      if (station.Ask("rows").find("|" + row + "=") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string row = std::string("gen") + c.name;
    EXPECT_EQ(b->Ask("rows").find("|" + row + "="), std::string::npos);
    const std::string made =
        a->Ask(std::string("gentype ") + c.name + " " + std::to_string(c.kind) + " TVQ7MenuItemUsual");
    ASSERT_EQ(made.rfind("OK ", 0), 0u) << made;
    ASSERT_TRUE(offers(*a, row));
    ASSERT_TRUE(offers(*b, row)) << "B has the type";
    ASSERT_EQ(a->Ask("type " + row + " " + c.typed), "OK") << a->Ask("asked");
    ASSERT_EQ(a->Ask("save"), "OK");
    std::string last;
    EXPECT_TRUE(AnswersEventually(*b, "show " + row, std::string("OK ") + c.shown, &last)) << last;
  }
  // Another dish has no value of its own.
  EXPECT_EQ(b->Ask("select 4"), "OK");
  EXPECT_EQ(b->Ask("show genAllergens"), "OK ");
  // A system name of the wrong form is refused (4132) and makes nothing.
  const std::string refused = a->Ask("gentype 9lives 0 TVQ7MenuItemUsual");
  EXPECT_EQ(refused.rfind("ERR ", 0), 0u) << refused;
  EXPECT_NE(refused.find("9lives"), std::string::npos) << refused;
}

}  // namespace
}  // namespace vq::test
