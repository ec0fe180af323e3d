// Cash stations and cash groups: net names unique across stations and cash
// servers (a station may share its own group's), the ":ident" suffix of
// deleted items, the default net name that follows the code, the driver
// check, and the per-restaurant station hooks.
#include <gtest/gtest.h>

#include <map>

#include "collection_fixture.h"
#include "domain/halls/resolutions.h"
#include "domain/halls/restaurants.h"
#include "domain/model/codespaces.h"
#include "domain/model/domaindialogs.h"
#include "domain/olap/extbases.h"
#include "domain/periphery/smallcolls.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "domain_fixture.h"
#include "refs/items/classprops.h"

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
  ~StationsTest() override { DoneWorkModClient(); }

  // A module descriptor in the list the server would have sent.
  static void DescribeModule(const char* file, const char* name, int32_t flags, int32_t moduleClass) {
    auto* d = new TWModDescript;
    d->FFileName = file;
    d->FDispName = name;
    d->FFlags = flags;
    d->FAClass = moduleClass;
    GetWorkModDescList(false)->AddSorted(d);
  }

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
  TCashStation* Station(int32_t ident) { return stations_->Find<TCashStation>(ident); }
  TCashGroup* Group(int32_t ident) { return groups_->Find<TCashGroup>(ident); }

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
      {false, "SRV1", 0, "SRV1"},      // its own cash group
      {false, "SRV2", 559, "CASH1"},   // another cash group
      {false, "cash2", 503, "CASH1"},  // another station, whatever the case
      {false, "GONE", 0, "GONE"},      // a deleted station frees its name
      {false, "OLDSRV", 0, "OLDSRV"},  // an inactive group does not count
      {false, "CASH1", 0, "CASH1"},    // its own name
      {true, "CASH2", 0, "CASH2"},     // its own station
      {true, " cash1 ", 503, "SRV2"},  // a station of another group; trimmed
      {true, "SRV1", 559, "SRV2"},     // another cash group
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
  DescribeModule("WIN.DLL", "Windows driver", 0x80, 1200);
  DescribeModule("DOS.DRV", "DOS driver", 0, 1200);
  DescribeModule("BOTH.DRV", "Any driver", 0x80, 1200);
  DescribeModule("DOSONLY.DRV", "DOS only", 0x100, 1200);
  DescribeModule("VIDEO.DLL", "Video", 0, 1100);
  DescribeModule("POCKET.DLL", "Pocket", 0, 1101);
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
  EXPECT_EQ(CashStationRestaurant(Station(10)), 100);
  EXPECT_EQ(CashStationRestaurant(Station(11)), 200);
  EXPECT_TRUE(CashStationInRestaurant(Station(12), 100));
  EXPECT_FALSE(CashStationInRestaurant(Station(11), 100));
  EXPECT_TRUE(Station(10)->BelongsToGroup(1));
  EXPECT_EQ(groups_->FindByNetName(" srv2", false), Group(2));
  EXPECT_EQ(groups_->FindByNetName("OLDSRV", false), nullptr);
  EXPECT_EQ(groups_->FindByNetName("OLDSRV", true), Group(3));
}

TEST_F(StationsTest, SyncFlagsOfAGroupComeInPairs) {
  TCashGroup* g = Group(1);
  EXPECT_EQ(g->FSyncStatesFlags.Bits(), 0x1Fu);
  g->SetSyncFlag(ssfWorkModulesDBs, false);  // takes AutoSelfUpdate along
  EXPECT_FALSE(g->GetSyncFlag(ssfAutoSelfUpdate));
  EXPECT_EQ(g->FSyncStatesFlags.Bits(), 0x1Au);
  g->SetSyncFlag(ssfSendOnLineData, false);
  EXPECT_FALSE(g->GetSyncFlag(ssfSendShiftsData));
  g->SetSyncFlag(ssfSendOnLineData, true);  // sets SendShiftsData too
  EXPECT_TRUE(g->GetSyncFlag(ssfSendShiftsData));
  g->SetSyncFlag(ssfMonitorConnect, true);  // no partner
  EXPECT_EQ(g->FSyncStatesFlags.Bits(), 0x3Au);
  g->SetSyncFlag(9, true);
  EXPECT_FALSE(g->GetSyncFlag(9));
  EXPECT_EQ(g->FSyncStatesFlags.Bits(), 0x3Au);
  // The published Boolean views read and write the same bits.
  const TPropInfo* prop = TCashGroup::StaticClass()->FindProperty("AutoSelfUpdate");
  ASSERT_NE(prop, nullptr);
  SetOrdProp(g, prop, 1);
  EXPECT_TRUE(g->GetSyncFlag(ssfWorkModulesDBs));

  // A station's AutoSelfUpdate means both bits; writing it sets or empties the set.
  TCashStation* s = Station(10);
  EXPECT_TRUE(s->GetAutoSelfUpdate());
  s->SetAutoSelfUpdate(false);
  EXPECT_EQ(s->FSyncStatesFlags.Bits(), 0u);
  s->SetAutoSelfUpdate(true);
  EXPECT_EQ(s->FSyncStatesFlags.Bits(), 0x5u);
}

TEST_F(StationsTest, PortsAndCountsKeepTheirRanges) {
  TCashGroup* g = Group(1);
  struct Case {
    void (TCashGroup::*set)(int32_t);
    int32_t value;
    int32_t TCashGroup::*field;
    int32_t stored;
  };
  const Case counts[] = {
      {&TCashGroup::SetBackupCopiesQnt, 0, &TCashGroup::FBackupCopiesQnt, 1},
      {&TCashGroup::SetBackupTimeOut, -5, &TCashGroup::FBackupTimeOut, 1},
      {&TCashGroup::SetBackupTransactionQnt, -1, &TCashGroup::FBackupTransactionQnt, 0},
      {&TCashGroup::SetBackupTransactionQnt, 7, &TCashGroup::FBackupTransactionQnt, 7},
  };
  for (const Case& c : counts) {
    (g->*c.set)(c.value);
    EXPECT_EQ(g->*c.field, c.stored) << c.value;
  }
  g->SetFTPInfoPort(TFTPPort(-1));
  EXPECT_EQ(g->FFTPInfoPort.Value(), -1);
  g->SetFTPDataPort(THTTPPort(-1));
  EXPECT_EQ(g->FFTPDataPort.Value(), 20);
  g->SetHTTPServPort(THTTPPort(65536));
  EXPECT_EQ(g->FHTTPServPort.Value(), 80);
  g->SetHTTPServPort(THTTPPort(8080));
  EXPECT_EQ(g->FHTTPServPort.Value(), 8080);
  Station(10)->SetHTTPServPort(THTTPPort(70000));
  EXPECT_EQ(Station(10)->FHTTPServPort.Value(), 0);
}

TEST_F(StationsTest, ReserveGroupsCopiesAndTheRealClass) {
  TCashGroup* g = Group(2);
  EXPECT_EQ(g->GetRealClass(), TCashGroupUsual::StaticClass());
  g->FParentCashGroup = TLinkToMidServer(1);
  EXPECT_EQ(g->GetRealClass(), TCashGroupReserve::StaticClass());
  EXPECT_EQ(g->GetParentCashGroup(), Group(1));
  auto* root = static_cast<TCashGroup*>(groups_->CreateItem(0));
  EXPECT_EQ(root->GetRealClass(), TCashGroup::StaticClass());
  std::vector<TClass> classes;
  groups_->CollectItemClasses(classes);
  EXPECT_EQ(classes.size(), 3u);

  // Pasted copies free the network identifiers of their sources.
  TPasteScope paste(groups_);
  auto* copy = static_cast<TCashGroup*>(groups_->CreateItem(40));
  copy->FParentCashGroup = TLinkToMidServer(3);
  copy->Assign(g);
  EXPECT_EQ(copy->FNetName, "SRV2_reserve");
  EXPECT_EQ(copy->FParentCashGroup.Value(), 3);  // a reserve group keeps its own main group
  auto* plain = static_cast<TCashGroup*>(groups_->CreateItem(41));
  plain->Assign(Group(1));
  EXPECT_EQ(plain->FNetName, "SRV1_copy");
  TPasteScope pasteStations(stations_);
  TCashStation* long_ = Station(11);
  long_->FNetName = std::string(29, 'N');
  auto* stationCopy = static_cast<TCashStation*>(stations_->CreateItem(42));
  stationCopy->Assign(long_);
  EXPECT_EQ(stationCopy->FNetName, std::string(29, 'N') + "_c");
}

TEST_F(StationsTest, ChangingTheOperatingSystemAsksBeforeDeactivating) {
  std::vector<std::string> asked;
  bool answer = false;
  ConfirmYesNoHook.Set([&](const std::string& q) {
    asked.push_back(q);
    return answer;
  });
  DescribeModule("WIN.DLL", "Win", 0x180, 1200);
  TCashStation* s = Station(10);
  s->ConfigList->Add("WIN.DLL", 0, 0);
  EXPECT_THROW(s->SetOSType(ostDOS), EAbort);  // No: nothing changes
  EXPECT_EQ(s->FOSType, ostWindows);
  EXPECT_EQ(s->FStatus, rsActive);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("'Station 10' will be deactivated"), std::string::npos) << asked[0];
  answer = true;
  s->SetOSType(ostDOS);
  EXPECT_EQ(s->FOSType, ostDOS);
  EXPECT_EQ(s->FStatus, rsInactive);
  // The drivers pass: no question.
  s->SetOSType(ostWindows);
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(StationsTest, ColoursAndResolutionFollowEachOther) {
  TCashStation* s = Station(10);
  s->SetColors(cd16Colors);
  EXPECT_EQ(s->FResolution.Value(), 4);  // 5 needs at least 256 colours
  s->SetResolution(TLinkToDisplayResolution(6));
  EXPECT_EQ(s->FColors, cd256colors);
  s->SetColors(cdTrueColor);
  s->SetResolution(TLinkToDisplayResolution(5));
  EXPECT_EQ(s->FColors, cdTrueColor);
}

TEST_F(StationsTest, PrinterPurposesAndActivationChecks) {
  auto* restaurants = RegisterLoaded<TVQ7Restaurants>(kRestaurantsRefNo, "RESTAURANTS");
  auto* restaurant = static_cast<TVQ7Restaurant*>(restaurants->CreateItem(100));
  restaurant->GetPrinterAssigns()->SetPrinter(3, 300);
  TCashStation* s = Station(10);
  EXPECT_EQ(s->GetPrinterForPurpose(7), 107);  // whatever is assigned
  EXPECT_EQ(s->GetPrinterForPurpose(3), 300);  // the restaurant's
  EXPECT_EQ(s->GetPrinterForPurpose(4), 0);
  s->GetPrinterAssigns()->SetPrinter(3, 55);
  EXPECT_EQ(s->GetPrinterForPurpose(3), 55);

  RefCollectionNames()[kPrinterPurposesRefNo] = "PRINTERPURPOSES";
  auto* purposes = new TReferentCollection(TPrinterPurpose::StaticClass(), 16, 16);
  purposes->SetName("PRINTERPURPOSES");
  purposes->MarkLoaded();
  auto* purpose = static_cast<TPrinterPurpose*>(purposes->CreateItem(3));
  purpose->FName = dynstr040("Kitchen");
  EXPECT_EQ(CodeOf([&] { s->RefreshDerived(); }), 5085);
  s->GetPrinterAssigns()->SetPrinter(3, 0);
  EXPECT_EQ(CodeOf([&] { s->RefreshDerived(); }), 504);  // no video driver
  s->ConfigList->Add("VIDEO.DLL", 0, 0)->FModClass = 1100;
  EXPECT_EQ(CodeOf([&] { s->RefreshDerived(); }), 0);
  s->FSTType = sttPocket;
  EXPECT_EQ(CodeOf([&] { s->RefreshDerived(); }), 7012);
  s->ConfigList->Add("DEVUDERU.DLL", 0, 0)->FModClass = 1101;
  auto* resolutions = RegisterLoaded<TDisplayResolutions>(160, "DISPLAYRESOLUTIONS");
  auto* big = static_cast<TDisplayResolution*>(resolutions->CreateItem(5));
  big->FWidth = 1024;
  big->FHeight = 768;
  EXPECT_EQ(CodeOf([&] { s->RefreshDerived(); }), 7013);
  big->FWidth = 640;
  big->FHeight = 480;
  EXPECT_EQ(CodeOf([&] { s->RefreshDerived(); }), 0);
  // A station that is not active is not checked.
  s->ConfigList->FreeAll();
  s->FStatus = rsInactive;
  EXPECT_EQ(CodeOf([&] { s->RefreshDerived(); }), 0);
}

// A station offers a printer-assignment link per usable printer purpose but
// 6 and 7 (edited through PrinterAssigns); a cash group a read-only link per
// reporting server, valued with its data status for that server.
TEST_F(StationsTest, PseudoLinksOfStationsAndGroups) {
  RefCollectionNames()[kPrinterPurposesRefNo] = "PRINTERPURPOSES";
  auto* purposes = new TReferentCollection(TPrinterPurpose::StaticClass(), 16, 16);
  purposes->SetName("PRINTERPURPOSES");
  for (int32_t ident : {3, 4, 6, 7}) {
    auto* purpose = static_cast<TPrinterPurpose*>(purposes->CreateItem(ident));
    purpose->FName = dynstr040("Purpose " + std::to_string(ident));
    purpose->FStatus = ident == 4 ? rsInactive : rsActive;
  }
  purposes->MarkLoaded();
  auto* servers = RegisterLoaded<TVQReportServers>(kReportServersRefNo, "REPORTINGSERVERS");
  for (int32_t ident : {4, 5}) servers->CreateItem(ident);
  auto* statuses = RegisterLoaded<TCashServDataStatuses>(kCashServDataStatusesRefNo, "CASHSERVDATASTATUSES");
  auto* status = static_cast<TCashServDataStatus*>(statuses->CreateItem(70));
  status->FReportServerID = TLinkToReportsServer(4);
  status->FCashGroupID = TLinkToMidServer(1);

  // linked ident -> the pseudo property of the class over collection refNo
  // (the collection's own entry, ident 0, left out).
  auto links = [](TClass cls, int32_t refNo) {
    TPropInfoList all;
    GetRefPropsPropInfos(cls, all, 0, true);
    std::map<int32_t, const TPropInfo*> out;
    for (const TPropInfo* p : all)
      if (p->NameIndex == refNo && p->Index != 0) out[p->Index] = p;
    return out;
  };
  const auto printers = links(TCashStation::StaticClass(), kPrinterPurposesRefNo);
  ASSERT_EQ(printers.size(), 1u);
  ASSERT_EQ(printers.begin()->first, 3);
  const TPropInfo* printer = printers.begin()->second;
  SetOrdProp(Station(10), printer, 9);
  EXPECT_EQ(GetOrdProp(Station(10), printer), 0);
  EXPECT_EQ(Station(10)->GetPrinterForPurpose(3), 0);

  const auto perServer = links(Group(1)->ClassType(), kReportServersRefNo);
  ASSERT_EQ(perServer.size(), 2u);
  EXPECT_EQ(GetOrdProp(Group(1), perServer.at(4)), 70);
  EXPECT_EQ(GetOrdProp(Group(1), perServer.at(5)), 0);
  EXPECT_EQ(GetOrdProp(Group(2), perServer.at(4)), 0);
  SetOrdProp(Group(1), perServer.at(4), 99);
  EXPECT_EQ(GetOrdProp(Group(1), perServer.at(4)), 70);
}

// A cash group's ServerSyncData names the synchronisation-state item kept
// for that group, not one kept for a station with the same ident.
TEST_F(StationsTest, AGroupsSyncStateIsTheItemKeptForThatGroup) {
  auto* states = RegisterLoaded<TServerSyncDatas>(kServerSyncDatasRefNo, "SERVERSYNCDATAS");
  auto keep = [&](int32_t ident, int16_t refNo, int32_t object) {
    auto* d = static_cast<TServerSyncData*>(states->CreateItem(ident));
    d->FObjectRefNo = refNo;
    d->FObjectIdent = object;
  };
  keep(5, kStationsRefNo, 1);
  keep(6, kCashGroupsRefNo, 2);
  keep(7, kCashGroupsRefNo, 1);
  EXPECT_EQ(Group(1)->GetServerSyncData().Value(), 7);
  EXPECT_EQ(Group(2)->GetServerSyncData().Value(), 6);
  EXPECT_EQ(Group(3)->GetServerSyncData().Value(), 0);
}

TEST_F(StationsTest, ARestaurantServesNoPurposeItsCashStationsServe) {
  auto* restaurants = RegisterLoaded<TVQ7Restaurants>(kRestaurantsRefNo, "RESTAURANTS");
  auto* restaurant = static_cast<TVQ7Restaurant*>(restaurants->CreateItem(100));
  restaurant->FName = dynstr040("Main");
  restaurant->GetPrinterAssigns()->SetPrinter(3, 300);
  AddStation(13, "CASH3", 3, 53);  // in the inactive group of the same restaurant
  struct Case {
    int32_t station;
    int32_t purpose;
    int32_t error;  // 5401: the printer check passed, the next one (national currency) refused
  };
  const Case cases[] = {
      {10, 3, 5402},  // a station of a usable group of the restaurant
      {10, 4, 5401},  // another purpose
      {11, 3, 5401},  // a station of another restaurant
      {13, 3, 5401},  // a station of an unusable group
  };
  for (const Case& c : cases) {
    for (int32_t ident : {10, 11, 13}) Station(ident)->GetPrinterAssigns()->FreeAll();
    Station(c.station)->GetPrinterAssigns()->SetPrinter(c.purpose, 55);
    restaurant->FStatus = rsInactive;
    EXPECT_EQ(CodeOf([&] { restaurant->SetStatus(rsActive); }), c.error) << c.station << "/" << c.purpose;
    EXPECT_EQ(restaurant->FStatus, rsInactive);
  }
}

}  // namespace
}  // namespace vq::test
