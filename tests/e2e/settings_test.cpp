// Settings editors end to end: two managers of the edit station program
// (tools/editstation) and a test station (tools/teststation) against
// vq7refserv over a copy of the demo data. Manager A edits linked-system
// settings, availability schedules and operational hours through the
// inspector rows of his editor windows; manager B and the test station read
// the result back, B through his own loaded copy and inspector, the test
// station from the server.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editmanagers.h"
#include "refserv/demo/demodata.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

// The demo chain's collections and items these tests edit.
constexpr const char* kLinkedTypes = "196";
constexpr const char* kLinkedConfs = "197";
constexpr const char* kMenuItems = "10";
constexpr const char* kRestaurants = "137";

class SettingsEndToEnd : public EditManagers {
 protected:
  SettingsEndToEnd() : EditManagers("vqe2esettings") {}

  // A manager logged in as the administrator; its start-up loads every collection.
  std::unique_ptr<TStationProcess> Manager(const std::string& name) { return EditManagers::Manager(name, true); }

  // A station that reads what the server holds.
  std::unique_ptr<TChildProcess> Reader() {
    auto station = std::make_unique<TChildProcess>(VQ7TESTSTATION_PATH, StationIni("T", true), 60000);
    EXPECT_EQ(station->ReadLine().value_or(""), "READY");
    const std::string login = station->Ask("login Admin " + password_);
    EXPECT_EQ(login.rfind("OK 1 ", 0), 0u) << login;
    return station;
  }

  // Opens the collection's editor on one item.
  static void OpenOn(TChildProcess& station, const std::string& collection, int ident) {
    const std::string opened = station.Ask(std::string("open ") + collection);
    ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened;
    ASSERT_EQ(station.Ask("select " + std::to_string(ident)), "OK");
  }

  // The text of an element of a values document as the test station reads
  // the blob from the server; "(none)" when the element is missing.
  static std::string Element(const std::string& blob, const std::string& name) {
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    const size_t at = blob.find(open);
    if (at == std::string::npos) return "(none)";
    const size_t end = blob.find(close, at);
    return end == std::string::npos ? "(unclosed)" : blob.substr(at + open.size(), end - at - open.size());
  }
};

TEST_F(SettingsEndToEnd, SharedChangesOfASavedTypeReachOnlyTheChildrenThatHeldTheOldValue) {
  auto a = Manager("A");
  // First one configuration of the sub-type gets a title of its own.
  OpenOn(*a, kLinkedConfs, 1);
  ASSERT_EQ(a->Ask("settings configRAWXML own Title=Riverside"), "OK");
  ASSERT_EQ(a->Ask("save"), "OK");

  // Then the sub-type changes its mode and its title and passes the shared changes down.
  OpenOn(*a, kLinkedTypes, 2);
  ASSERT_EQ(a->Ask("settings configScheme shared Mode=fast Title=Gold Port=7000"), "OK");
  ASSERT_EQ(a->Ask("save"), "OK");
  EXPECT_EQ(a->Ask("held " + std::string(kLinkedConfs)), "OK");

  auto t = Reader();
  const std::string type = t->Ask("blob LINKEDSYSTEMSTYPES 2 configScheme");
  EXPECT_EQ(Element(type, "Mode"), "fast") << type;
  EXPECT_EQ(Element(type, "Title"), "Gold") << type;
  EXPECT_EQ(Element(type, "Port"), "7000") << type;
  // Riverside held the old mode: it follows; its own title stays, the port is
  // never passed on and the substituted server always comes from the type.
  const std::string riverside = t->Ask("blob LINKEDSYSTEMSCONFS 1 configRAWXML");
  EXPECT_EQ(Element(riverside, "Mode"), "fast") << riverside;
  EXPECT_EQ(Element(riverside, "Title"), "Riverside") << riverside;
  EXPECT_EQ(Element(riverside, "Port"), "9000") << riverside;
  EXPECT_EQ(Element(riverside, "Host"), "branch.local") << riverside;
  // Hilltop had no values of its own and gets none; Central is below the top type only.
  EXPECT_EQ(t->Ask("blob LINKEDSYSTEMSCONFS 2 configRAWXML"), "OK ");
  const std::string central = t->Ask("blob LINKEDSYSTEMSCONFS 3 configRAWXML");
  EXPECT_EQ(Element(central, "Mode"), "safe") << central;
  EXPECT_EQ(Element(central, "Title"), "Club") << central;
}

TEST_F(SettingsEndToEnd, ARegionsPeriodAndANewScheduleReachTheOtherManagerAndTheServer) {
  auto a = Manager("A");
  auto b = Manager("B");

  // A gives the dish the Riverside hours in every restaurant of the region, answering Yes.
  OpenOn(*a, kMenuItems, 1);
  ASSERT_EQ(a->Ask("answer yes"), "OK");
  ASSERT_EQ(a->Ask("typein AvailabilitySchedule/Old Town = 1"), "OK");
  const std::string questions = a->Ask("questions");
  EXPECT_NE(questions.find("'Old Town' [sale points: 2]: change period for 1 item(-s) to 'Riverside hours'?"),
            std::string::npos)
      << questions;
  EXPECT_EQ(questions.find('|'), std::string::npos) << "asked once for the whole region: " << questions;
  ASSERT_EQ(a->Ask("save"), "OK");

  // A makes Hilltop Grill a schedule of its own and opens it on Mondays.
  OpenOn(*a, kRestaurants, kDemoHilltop);
  ASSERT_EQ(a->Ask("type OperationalHours -1"), "OK");
  // The row holds the new period's ident (the server names it after the restaurant, below).
  const std::string created = a->Ask("showin OperationalHours");
  ASSERT_EQ(created.rfind("OK ", 0), 0u) << created;
  const std::string period = created.substr(3);
  ASSERT_TRUE(period != "" && period != "0" && period != "-1" && period != "1") << created;
  ASSERT_EQ(a->Ask("typein OperationalHours/Monday#0 = 08:00:00"), "OK");
  ASSERT_EQ(a->Ask("typein OperationalHours/Monday#1 = 23:30:00"), "OK");
  EXPECT_EQ(a->Ask("showin OperationalHours/Monday"), "OK 08:00:00 - 23:30:00");
  ASSERT_EQ(a->Ask("save"), "OK");

  // B's inspector shows both restaurants in the Riverside hours (1) and the new Monday.
  std::string last;
  OpenOn(*b, kMenuItems, 1);
  EXPECT_TRUE(
      AnswersEventually(*b, "children AvailabilitySchedule/Old Town", "OK Riverside Bistro=1|Hilltop Grill=1", &last))
      << last;
  OpenOn(*b, kRestaurants, kDemoHilltop);
  EXPECT_TRUE(AnswersEventually(*b, "showin OperationalHours", "OK " + period, &last)) << last;
  EXPECT_TRUE(AnswersEventually(*b, "showin OperationalHours/Monday", "OK 08:00:00 - 23:30:00", &last)) << last;
  EXPECT_EQ(b->Ask("showin OperationalHours/Tuesday"), "OK ");

  // The server holds one global entry per restaurant, the period in group 1 and one detail.
  auto t = Reader();
  for (const char* collection : {"load AVAILABILITYSCHEDULES", "load PERIODDETAILS"})
    ASSERT_EQ(t->Ask(collection).rfind("OK ", 0), 0u) << collection;
  const std::string entries = t->Ask("where AVAILABILITYSCHEDULES 1 AvailPeriod");
  ASSERT_EQ(entries.rfind("OK ", 0), 0u) << entries;
  std::vector<std::string> restaurants;
  std::istringstream idents(entries.substr(3));
  for (std::string ident; idents >> ident;) {
    EXPECT_EQ(t->Ask("print AVAILABILITYSCHEDULES " + ident + " ObjectIdent"), "OK 1");
    EXPECT_EQ(t->Ask("print AVAILABILITYSCHEDULES " + ident + " ObjectRefNo"), std::string("OK ") + kMenuItems);
    restaurants.push_back(t->Ask("print AVAILABILITYSCHEDULES " + ident + " SalePointID"));
  }
  EXPECT_EQ(restaurants, (std::vector<std::string>{"OK 1", "OK " + std::to_string(kDemoHilltop)})) << entries;

  EXPECT_EQ(t->Ask("print RESTAURANTS " + std::to_string(kDemoHilltop) + " OperationalHours"), "OK " + period);
  EXPECT_EQ(t->Ask("print PERIODS " + period), "OK Hilltop Grill");
  EXPECT_EQ(t->Ask("print PERIODS " + period + " Parent"), "OK 1");
  const std::string details = t->Ask("where PERIODDETAILS " + period + " Period");
  ASSERT_EQ(details.rfind("OK ", 0), 0u) << details;
  const std::string detail = details.substr(3);
  ASSERT_EQ(detail.find(' '), std::string::npos) << "one detail: " << details;
  const struct {
    const char* property;
    std::string value;
  } expected[] = {
      {"StartTime", std::to_string(8 * 3600000)},
      {"EndTime", std::to_string(23 * 3600000 + 30 * 60000)},
      {"DateFlags", "33"},
      {"DaysOfWeek", "2"},  // Monday alone, Sunday being day 0
  };
  for (const auto& e : expected)
    EXPECT_EQ(t->Ask("print PERIODDETAILS " + detail + " " + e.property), "OK " + e.value) << e.property;
}

}  // namespace
}  // namespace vq::test
