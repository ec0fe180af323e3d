// Cash stations and cash groups: net names unique across stations and cash
// servers (a station may share its own group's), the ":ident" suffix of
// deleted items, the default net name that follows the code, the driver
// check, and the per-restaurant station hooks.
#include <gtest/gtest.h>

#include <map>

#include "domain/codespaces.h"
#include "domain/stations.h"
#include "collection_fixture.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

class StationsTest : public DomainFixture {
 protected:
  StationsTest() {
    groups_ = RegisterLoaded<TCashGroups>(kCashGroupsRefNo, "CASHGROUPS");
    stations_ = RegisterLoaded<TCashesList>(kStationsRefNo, "CASHES");
    AddGroup(1, "SRV1", 100);
    AddGroup(2, "SRV2", 200);
    AddGroup(3, "OLDSRV", 100, rsInactive);
    AddStation(10, "CASH1", 1, 50);
    AddStation(11, "CASH2", 2, 51);
    AddStation(12, "GONE", 1, 52, rsDeleted);
  }
  ~StationsTest() override { FindWorkModuleHook.Reset(); }

  TCashGroup* AddGroup(int32_t ident, const std::string& netName, int32_t restaurant, TRecordStatus status = rsActive) {
    auto* g = static_cast<TCashGroup*>(groups_->CreateItem(ident));
    g->SetFlag(TReferentItem::rfLoading, true);
    g->SetNetName(netName);
    g->SetFlag(TReferentItem::rfLoading, false);
    g->FRestaurant = TLinkToRestaurant(restaurant);
    g->FStatus = status;
    return g;
  }
  TCashStation* AddStation(int32_t ident, const std::string& netName, int32_t group, int32_t code,
                           TRecordStatus status = rsActive) {
    auto* s = static_cast<TCashStation*>(stations_->CreateItem(ident));
    s->SetFlag(TReferentItem::rfLoading, true);
    s->SetName(dynstr040("Station " + std::to_string(ident)));
    s->SetNetName(netName);
    s->SetCode(code);
    s->SetFlag(TReferentItem::rfLoading, false);
    s->FCashGroup = TLinkToCashGroup(group);
    s->FStatus = status;
    return s;
  }
  TCashStation* Station(int32_t ident) { return static_cast<TCashStation*>(stations_->FindItem(ident)); }
  TCashGroup* Group(int32_t ident) { return static_cast<TCashGroup*>(groups_->FindItem(ident)); }

  TCashGroups* groups_ = nullptr;
  TCashesList* stations_ = nullptr;
};

TEST_F(StationsTest, NetNamesAreUniqueExceptBetweenAStationAndItsOwnGroup) {
  struct Case {
    bool group;  // the writer is group 2, else station 10 (of group 1)
    const char* name;
    int32_t error;
    const char* stored;
  };
  const Case cases[] = {
      {false, "SRV1", 0, "SRV1"},        // its own cash group
      {false, "SRV2", 559, "CASH1"},     // another cash group
      {false, "cash2", 503, "CASH1"},    // another station, whatever the case
      {false, "GONE", 0, "GONE"},        // a deleted station frees its name
      {false, "OLDSRV", 0, "OLDSRV"},    // an inactive group does not count
      {false, "CASH1", 0, "CASH1"},      // its own name
      {true, "CASH2", 0, "CASH2"},       // its own station
      {true, " cash1 ", 503, "SRV2"},    // a station of another group; trimmed
      {true, "SRV1", 559, "SRV2"},       // another cash group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.group) {
      TCashGroup* g = Group(2);
      EXPECT_EQ(CodeOf([&] { g->SetNetName(c.name); }), c.error);
      EXPECT_EQ(g->FNetName, c.stored);
      g->FNetName = "SRV2";
    } else {
      TCashStation* s = Station(10);
      EXPECT_EQ(CodeOf([&] { s->SetNetName(c.name); }), c.error);
      EXPECT_EQ(s->FNetName, c.stored);
      s->FNetName = "CASH1";
    }
  }
  // At most 31 characters are kept.
  Station(10)->SetNetName(std::string(40, 'a'));
  EXPECT_EQ(Station(10)->FNetName, std::string(31, 'A'));
}

TEST_F(StationsTest, TheUniquenessStepOfValidationChecksNetNames) {
  Station(11)->FNetName = "CASH1";
  EXPECT_EQ(CodeOf([&] { Station(11)->CheckCodeUnique(false); }), 503);
  Group(2)->FNetName = "SRV1";
  EXPECT_EQ(CodeOf([&] { Group(2)->CheckCodeUnique(false); }), 559);
}

TEST_F(StationsTest, DeletionAppendsTheIdentAndRestoringCutsItOff) {
  TCashStation* s = AddStation(13, "FRONT", 1, 4, rsInactive);
  s->SetStatus(rsDeleted);
  EXPECT_EQ(s->FNetName, "FRONT:13");
  // The freed name may be taken by another station.
  EXPECT_EQ(CodeOf([&] { Station(10)->SetNetName("FRONT"); }), 0);
  Station(10)->FNetName = "CASH1";
  s->SetStatus(rsInactive);
  EXPECT_EQ(s->FNetName, "FRONT");

  TCashGroup* g = Group(3);
  g->SetStatus(rsDeleted);
  EXPECT_EQ(g->FNetName, "OLDSRV:3");
  g->SetStatus(rsInactive);
  EXPECT_EQ(g->FNetName, "OLDSRV");
}

TEST_F(StationsTest, TheDefaultNetNameFollowsTheCode) {
  TCashStation* s = AddStation(20, "VQ7CASH003", 1, 3, rsInactive);
  s->SetCode(7);
  EXPECT_EQ(s->FCode, 7);
  EXPECT_EQ(s->FNetName, "VQ7CASH007");

  TCashStation* front = AddStation(21, "FRONT", 1, 8, rsInactive);
  front->SetCode(9);
  EXPECT_EQ(front->FNetName, "FRONT");
  front->SetCode(0);
  EXPECT_EQ(front->FCode, 1);
  front->SetCode(300);
  EXPECT_EQ(front->FCode, 255);

  // A default name another station carries is not taken.
  TCashStation* empty = AddStation(22, "", 1, 20, rsInactive);
  AddStation(23, "VQ7CASH021", 1, 30, rsInactive);
  empty->SetCode(21);
  EXPECT_EQ(empty->FCode, 21);
  EXPECT_EQ(empty->FNetName, "");
  empty->SetCode(22);
  EXPECT_EQ(empty->FNetName, "VQ7CASH022");
}

TEST_F(StationsTest, TheDriverCheckNeedsKnownModulesForTheOperatingSystem) {
  const std::map<std::string, TWorkModuleInfo> modules = {
      {"WIN.DLL", {"Windows driver", 0x80, 1200}},
      {"DOS.DRV", {"DOS driver", 0, 1200}},
      {"BOTH.DRV", {"Any driver", 0x80, 1200}},
      {"DOSONLY.DRV", {"DOS only", 0x100, 1200}},
      {"VIDEO.DLL", {"Video", 0, 1100}},
      {"POCKET.DLL", {"Pocket", 0, 1101}},
  };
  FindWorkModuleHook.Set([&](const std::string& file, int32_t) {
    auto it = modules.find(file);
    return it == modules.end() ? std::optional<TWorkModuleInfo>() : std::optional(it->second);
  });
  struct Case {
    TOSType os;
    TSTType type;
    std::vector<const char*> files;
    int32_t error;
  };
  const Case cases[] = {
      {ostWindows, sttCash, {"WIN.DLL", "BOTH.DRV"}, 0},
      {ostWindows, sttCash, {"WIN.DLL", "DOS.DRV"}, 5062},
      {ostWindows, sttCash, {"DOS.DRV", "AAA.DLL"}, 5076},  // the first failure in list order wins
      {ostDOS, sttCash, {"DOS.DRV", "WIN.DLL"}, 0},
      {ostDOS, sttCash, {"DOSONLY.DRV"}, 5062},
      {ostWindows, sttPocket, {"VIDEO.DLL", "POCKET.DLL"}, 0},  // whatever the OS
      {ostDOS, sttPocket, {"VIDEO.DLL", "POCKET.DLL"}, 0},
      {ostWindows, sttPocket, {"VIDEO.DLL", "WIN.DLL"}, 5062},
  };
  TCashStation* s = Station(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.files));
    s->FSTType = c.type;
    s->ConfigList->FreeAll();
    for (const char* file : c.files) s->ConfigList->Add(file, 0, 0);
    EXPECT_EQ(CodeOf([&] { s->CheckDrivers(c.os, true); }), c.error);
    EXPECT_EQ(s->CheckDrivers(c.os, false), c.error == 0);
  }
  // A station that is not active passes.
  s->FStatus = rsInactive;
  s->ConfigList->FreeAll();
  s->ConfigList->Add("NOSUCH.DLL", 0, 0);
  EXPECT_TRUE(s->CheckDrivers(ostWindows, true));
  // The message names the station and the module.
  s->FStatus = rsActive;
  try {
    s->CheckDrivers(ostWindows, true);
    ADD_FAILURE() << "no error";
  } catch (const ProcessErrorException& e) {
    EXPECT_NE(std::string(e.what()).find("'Station 10'"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("(NOSUCH.DLL)"), std::string::npos) << e.what();
  }
}

TEST_F(StationsTest, StationsListTheRestaurantOfTheirCashGroup) {
  StartCashStationUnit();
  EXPECT_EQ(CashStationRestaurantHook(Station(10)), 100);
  EXPECT_EQ(CashStationRestaurantHook(Station(11)), 200);
  EXPECT_TRUE(CashStationInRestaurantHook(Station(12), 100));
  EXPECT_FALSE(CashStationInRestaurantHook(Station(11), 100));
  EXPECT_TRUE(Station(10)->BelongsToGroup(1));
  EXPECT_EQ(groups_->FindByNetName(" srv2", false), Group(2));
  EXPECT_EQ(groups_->FindByNetName("OLDSRV", false), nullptr);
  EXPECT_EQ(groups_->FindByNetName("OLDSRV", true), Group(3));
}

}  // namespace
}  // namespace vq::test
