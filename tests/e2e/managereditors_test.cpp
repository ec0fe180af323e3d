// Two managers of the edit station program over the demo chain: A gives
// three dishes a tax group on a region's row, moves an employee into a role
// of the second restaurant, sets a parameter and stops logging a property,
// saving each; B, loading from the server afterwards, shows each, and a plain
// station reads the schedule entries and the class info from the server.
// Clearing an employee's only role is refused with 4146 and leaves the
// server as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "editmanagers.h"
#include "support/childprocess.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7EDITSTATION_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

class ManagerEditors : public EditManagers {
 protected:
  ManagerEditors() : EditManagers("vqe2emanagers") {}
};

// Dishes 1 to 3 of the first category; Anna (100) waits in restaurant 1
// (role 12); Ben (101) has his only role in restaurant 5, Hilltop Grill (22).
TEST_F(ManagerEditors, WhatOneManagerSavesTheOtherShows) {
  auto a = Manager("A");
  ASSERT_EQ(a->Ask("form TfmCategEdit").rfind("OK", 0), 0u);
  ASSERT_EQ(a->Ask("select 1 2 3"), "OK");
  EXPECT_EQ(a->Ask("regroup 1"), "OK Harbour|Old Town");
  EXPECT_EQ(a->Ask("showcaption TaxDishType/Old Town"), "OK ");
  ASSERT_EQ(a->Ask("typecaption 2 TaxDishType/Old Town"), "OK");  // tax dish type 2, "Beverages"
  EXPECT_EQ(a->Ask("showcaption TaxDishType/Old Town"), "OK 2") << "the group row shows its restaurants' common value";
  ASSERT_EQ(a->Ask("save"), "OK");

  ASSERT_EQ(a->Ask("open 63").rfind("OK", 0), 0u);
  ASSERT_EQ(a->Ask("select 100"), "OK");
  ASSERT_EQ(a->Ask("type RESTAURANTS^5 22"), "OK");  // "Waiters 2"
  EXPECT_EQ(a->Ask("show RESTAURANTS^5"), "OK 22");
  ASSERT_EQ(a->Ask("save"), "OK");
  EXPECT_EQ(a->Ask("show RESTAURANTS^5"), "OK 22") << a->Ask("asked");
  EXPECT_EQ(a->Ask("show RESTAURANTS^1"), "OK 12");

  ASSERT_EQ(a->Ask("open 78").rfind("OK", 0), 0u);
  ASSERT_EQ(a->Ask("select 9001"), "OK");
  ASSERT_EQ(a->Ask("type BoolValue True"), "OK");
  ASSERT_EQ(a->Ask("save"), "OK");

  ASSERT_EQ(a->Ask("form TfmLogConfig").rfind("OK", 0), 0u);
  ASSERT_EQ(a->Ask("select 13313"), "OK");  // the currencies' class info (52 * 256 + 1)
  ASSERT_EQ(a->Ask("type ExtCode False"), "OK");
  ASSERT_EQ(a->Ask("save"), "OK");

  // Clearing Ben's only role: refused, nothing to save.
  ASSERT_EQ(a->Ask("open 63").rfind("OK", 0), 0u);
  ASSERT_EQ(a->Ask("select 101"), "OK");
  const std::string refused = a->Ask("type RESTAURANTS^5 ");
  EXPECT_NE(refused.find("there must be at least one role assigned to an employee"), std::string::npos) << refused;
  EXPECT_EQ(a->Ask("undo"), "OK");

  auto b = Manager("B");
  ASSERT_EQ(b->Ask("form TfmCategEdit").rfind("OK", 0), 0u);
  ASSERT_EQ(b->Ask("select 1 2 3"), "OK");
  EXPECT_EQ(b->Ask("regroup 1"), "OK Harbour|Old Town");
  EXPECT_EQ(b->Ask("showcaption TaxDishType/Old Town"), "OK 2");
  EXPECT_EQ(b->Ask("showcaption TaxDishType/Riverside Bistro"), "OK 2");
  EXPECT_EQ(b->Ask("showcaption TaxDishType/Hilltop Grill"), "OK 2");

  ASSERT_EQ(b->Ask("open 63").rfind("OK", 0), 0u);
  ASSERT_EQ(b->Ask("select 100"), "OK");
  EXPECT_EQ(b->Ask("show RESTAURANTS^5"), "OK 22");
  EXPECT_EQ(b->Ask("show RESTAURANTS^1"), "OK 12") << "the first restaurant's role stays";
  // The view names the role, not its ident.
  const std::string named = b->Ask("display RESTAURANTS^5");
  EXPECT_EQ(named.rfind("OK ", 0), 0u) << named;
  EXPECT_NE(named.find("Waiters 2"), std::string::npos) << named;
  ASSERT_EQ(b->Ask("select 101"), "OK");
  EXPECT_EQ(b->Ask("show RESTAURANTS^5"), "OK 22") << "Ben's only role stays";

  ASSERT_EQ(b->Ask("open 78").rfind("OK", 0), 0u);
  ASSERT_EQ(b->Ask("select 9001"), "OK");
  EXPECT_EQ(b->Ask("show BoolValue"), "OK True");

  ASSERT_EQ(b->Ask("open 96").rfind("OK", 0), 0u);
  ASSERT_EQ(b->Ask("select 13313"), "OK");
  const std::string logged = b->Ask("show ciLogProps");
  EXPECT_NE(logged.find("ExtCode"), std::string::npos) << logged;
  EXPECT_EQ(b->Ask("screenshot " + folder_.File("b.png")), "OK");

  // A plain station reads what the server holds: an entry per restaurant
  // and dish, made where there was none, and the class info's list.
  Write("t.ini",
        "[Network]\nStationName=T\nCredential=e2e-secret\nListen=0\n[NetServers]\nS=127.0.0.1:" + port_ + "\n");
  TStationProcess t(VQ7TESTSTATION_PATH, folder_.File("t.ini"));
  ASSERT_EQ(t.ReadLine().value_or(""), "READY");
  ASSERT_EQ(t.Ask("login Admin " + password_).rfind("OK ", 0), 0u);
  const std::string loaded = t.Ask("load AVAILABILITYSCHEDULES");
  ASSERT_EQ(loaded.rfind("OK ", 0), 0u) << loaded;
  EXPECT_EQ(loaded.substr(loaded.rfind(' ') + 1), "10") << "the demo's four, three dishes at two restaurants";
  std::multiset<std::string> entries;
  for (int ident = 1; ident <= 10; ++ident) {
    std::string entry;
    for (const char* field : {"SalePntKind", "SalePointID", "ObjectRefNo", "ObjectIdent", "TaxGroup"})
      entry += t.Ask("print AVAILABILITYSCHEDULES " + std::to_string(ident) + " " + field).substr(3) + " ";
    entries.insert(entry);
  }
  const std::multiset<std::string> expected = {"137 1 10 1 2 ", "137 1 10 2 2 ", "137 1 10 3 2 ", "137 5 10 1 2 ",
                                               "137 5 10 2 2 ", "137 5 10 3 2 ", "137 3 10 4 2 ", "137 4 10 4 2 ",
                                               "137 3 10 5 1 ", "137 4 10 5 2 "};
  EXPECT_EQ(entries, expected);
  ASSERT_EQ(t.Ask("load CLASSINFOS").rfind("OK ", 0), 0u);
  const std::string logList = t.Ask("print CLASSINFOS 13313 ciLogProps");
  EXPECT_NE(logList.find("ExtCode"), std::string::npos) << logList;
}

}  // namespace
}  // namespace vq::test
