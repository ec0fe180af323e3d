// External databases, report servers, global shifts, data-receipt states and
// the reporting items kept in the references.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "core/log_capture.h"
#include "domain/money/shifts.h"
#include "domain/olap/extbases.h"
#include "domain/olap/reportitems.h"
#include "domain/staff/employees.h"
#include "domain/stations/stations.h"
#include "found_fixture.h"
#include "kernel/errorkernel.h"
#include "rtl/clock.h"
#include "rtl/typinfo.h"

namespace vq::test {
namespace {

// The collections are local ones of the reference server, which deletes
// their items itself.
class ExtBasesTest : public FoundFixture {
 protected:
  ExtBasesTest() { IsRefServer = true; }
  // Fixes the date every reader sees until the test ends.
  void FixDate(TDateTime date) { date_.emplace(date); }
  std::optional<ScopedDate> date_;

  TExtBaseConfigs* Configs() {
    if (!configs_) configs_ = Register(new TExtBaseConfigs(), kExtBaseConfigsRefNo, "EXTBASECONFIGS");
    return configs_;
  }
  TExtBaseConfig* Config(int32_t ident, int32_t basedOn, const std::string& connInit) {
    return Item<TExtBaseConfig>(Configs(), ident, [&](TExtBaseConfig* c) {
      c->SetName(dynstr040("Config " + std::to_string(ident)));
      c->SetBasedOnConf(basedOn);
      c->SetText(ebtSQLConnInit, connInit);
    });
  }
  // Cash groups 1 and 2 of restaurant 10, 3 of restaurant 20.
  void CashGroups() {
    auto* groups = Register(new TCashGroups(), kCashGroupsRefNo, "CASHGROUPS");
    for (auto [ident, restaurant] : {std::pair{1, 10}, {2, 10}, {3, 20}})
      Item<TCashGroup>(groups, ident, [ident = ident, restaurant = restaurant](TCashGroup* g) {
        g->SetName(dynstr040("Group " + std::to_string(ident)));
        g->FRestaurant = TLinkToRestaurant(restaurant);
      });
  }

  TExtBaseConfigs* configs_ = nullptr;
};

std::string Prop(TObject* o, const char* name) {
  const TPropInfo* p = o->ClassType()->FindProperty(name);
  return p ? GetStrProp(o, p) : "<missing>";
}

TEST_F(ExtBasesTest, AnyTextsComeFromTheConfigurationChain) {
  Config(1, 0, "SET DATEFORMAT ymd");
  TExtBaseConfig* middle = Config(2, 1, "");
  TExtBaseConfig* leaf = Config(3, 2, "");
  EXPECT_EQ(Prop(leaf, "AnySQLConnInit"), "SET DATEFORMAT ymd");
  EXPECT_EQ(Prop(leaf, "SQLConnInit"), "");
  middle->SetText(ebtSQLConnInit, "own");
  EXPECT_EQ(Prop(leaf, "AnySQLConnInit"), "own");
  EXPECT_EQ(leaf->GetRoot()->GetIdent(), 1);
  // A configuration chain that returns to itself ends instead of looping.
  TExtBaseConfig* a = Config(7, 8, "");
  Config(8, 7, "");
  EXPECT_EQ(a->GetAnyText(ebtBatchDelim), "");
  EXPECT_EQ(a->GetRoot()->GetIdent(), 8);
  // Upgrades: the own ones when there are any.
  static_cast<TExtBaseConfig*>(Configs()->FindItem(1))->GetExtBaseUpgrades()->CreateItem(5);
  EXPECT_EQ(leaf->GetAnyExtUpgrades()->GetCount(), 1);
  leaf->GetExtBaseUpgrades()->CreateItem(6);
  EXPECT_EQ(leaf->GetAnyExtUpgrades()->FindItem(6), leaf->GetExtBaseUpgrades()->FindItem(6));
  // BasedOnConf is written only while loading.
  leaf->SetBasedOnConf(1);
  EXPECT_EQ(leaf->FBasedOnConf, 2);
}

TEST_F(ExtBasesTest, DialectFromTheBaseOnlyWhileEditedInteractively) {
  TExtBaseConfig* base = Config(1, 0, "");
  base->FBaseDialect = TLinkToBaseDialect(4);
  TExtBaseConfig* derived = Config(2, 1, "");
  EXPECT_EQ(derived->GetBaseDialect().Value(), 4);
  {
    TNoValidationScope unchecked(*Configs());
    EXPECT_EQ(derived->GetBaseDialect().Value(), 0);
  }
  derived->FBaseDialect = TLinkToBaseDialect(9);
  EXPECT_EQ(derived->GetBaseDialect().Value(), 9);
}

TEST_F(ExtBasesTest, AnInteractiveCopyStaysBasedOnItsSource) {
  Configs()->SetIdentRange(1, 999999);
  TExtBaseConfig* source = Config(1, 0, "init");
  source->FBCPPath = "/opt/bcp";
  source->FOvalisPreset = pmDealer;
  source->GetExtBaseUpgrades()->CreateItem(3);
  auto* copy = static_cast<TExtBaseConfig*>(Configs()->CreateNewItem(0));
  copy->Assign(source);
  EXPECT_EQ(copy->FBasedOnConf, 1);
  EXPECT_EQ(copy->FBCPPath, "/opt/bcp");
  EXPECT_EQ(copy->GetText(ebtSQLConnInit), "") << "inheritable texts stay inherited";
  EXPECT_EQ(copy->GetAnyText(ebtSQLConnInit), "init");
  EXPECT_EQ(copy->FOvalisPreset, pmNone);
  EXPECT_EQ(copy->GetExtBaseUpgrades()->GetCount(), 0);
  copy->Cancel();
  // A preset item cannot be pasted as a copy.
  TExtBaseConfig* preset = Config(1000001, 0, "");
  auto* target = static_cast<TExtBaseConfig*>(Configs()->CreateNewItem(0));
  EXPECT_THROW(target->Assign(preset), Evq7BasicError);
  target->Cancel();
}

TEST_F(ExtBasesTest, ReportServerSettings) {
  TVQReportServer s;
  EXPECT_TRUE(s.FCubeBuilder);
  EXPECT_EQ(s.FCubesSource, cstSQL);
  EXPECT_EQ(s.FMineTimeOut.Value(), 1800000);
  EXPECT_TRUE(s.GetServerFlags().Contains(rsfNoRestFilter)) << "always reads as on";
  s.SetCubesSource(cstPRM);
  EXPECT_EQ(s.FCubesSource, cstSQL);
  s.SetCubesSource(cstQDBviaMem);
  EXPECT_EQ(s.FCubesSource, cstQDBviaMem);

  struct PortCase {
    int32_t value;
    int32_t dataPort;  // FTPDataPort after the write (starts at 20)
    int32_t infoPort;  // FTPInfoPort after the write (starts at 21)
  };
  for (const PortCase& c : {PortCase{-1, 20, -1}, PortCase{-2, 20, 21}, PortCase{0, 0, 0},
                            PortCase{65535, 65535, 65535}, PortCase{65536, 20, 21}}) {
    TVQReportServer server;
    server.SetFTPDataPort(THTTPPort(c.value));
    server.SetFTPInfoPort(TFTPPort(c.value));
    EXPECT_EQ(server.FFTPDataPort.Value(), c.dataPort) << c.value;
    EXPECT_EQ(server.FFTPInfoPort.Value(), c.infoPort) << c.value;
  }

  EXPECT_TRUE(s.IsProtected("ExtBasePass"));
  EXPECT_TRUE(s.IsProtected("LogBasePass"));
  EXPECT_TRUE(s.IsProtected("XMLCryptKey"));
  EXPECT_FALSE(s.IsProtected("ExtBaseName"));
}

TEST_F(ExtBasesTest, SyncFlagsMoveInPairs) {
  struct Case {
    TSyncStatesFlag flag;
    bool on;
    TSyncStatesFlags expected;
  };
  const TSyncStatesFlags all{ssfAutoSelfUpdate, ssfSyncReferences, ssfWorkModulesDBs, ssfSendShiftsData,
                             ssfSendOnLineData};
  for (const Case& c : {
           Case{ssfSendOnLineData, false, {ssfAutoSelfUpdate, ssfSyncReferences, ssfWorkModulesDBs}},
           Case{ssfSendShiftsData, false, {ssfAutoSelfUpdate, ssfSyncReferences, ssfWorkModulesDBs}},
           Case{ssfWorkModulesDBs, false, {ssfSyncReferences, ssfSendShiftsData, ssfSendOnLineData}},
           Case{ssfAutoSelfUpdate, false, {ssfSyncReferences, ssfSendShiftsData, ssfSendOnLineData}},
           Case{ssfSyncReferences, false, {ssfAutoSelfUpdate, ssfWorkModulesDBs, ssfSendShiftsData, ssfSendOnLineData}},
       }) {
    TVQReportServer s;
    EXPECT_EQ(s.FSyncStatesFlags, all);
    s.SetSyncFlag(c.flag, c.on);
    EXPECT_EQ(s.FSyncStatesFlags, c.expected) << int(c.flag);
    s.SetSyncFlag(c.flag, true);
    EXPECT_EQ(s.FSyncStatesFlags, all) << int(c.flag);
  }
  // Through the published Boolean.
  TVQReportServer s;
  SetOrdProp(&s, s.ClassType()->FindProperty("SendOnLineData"), 0);
  EXPECT_FALSE(s.GetSyncFlag(ssfSendShiftsData));
}

TEST_F(ExtBasesTest, RestaurantDataMakesAndDropsCashGroupLinks) {
  CashGroups();
  auto* servers = Register(new TVQReportServers(), kReportServersRefNo, "REPORTINGSERVERS");
  auto* links = Register(new TVQReportServerCashServs(), kReportServerCashServsRefNo, "REPORTSERVERGROUPS");
  links->SetIdentRange(1, 1000);
  auto* server = Item<TVQReportServer>(servers, 5, [](TVQReportServer* s) {
    s->SetName(dynstr040("Reports"));
    s->FExtBaseName = "repdb";
  });
  EXPECT_FALSE(server->GetRestaurantDataBan(10));
  server->SetRestaurantDataBan(10, true);
  ASSERT_EQ(links->GetCount(), 2);
  for (int32_t group : {1, 2}) {
    TVQReportServerCashServ* l = links->FindLink(kReportServersRefNo, 5, group);
    ASSERT_NE(l, nullptr) << group;
    EXPECT_EQ(l->FExtBaseName, "repdb");
  }
  EXPECT_TRUE(server->GetRestaurantDataBan(10));
  EXPECT_FALSE(server->GetRestaurantDataBan(20));
  EXPECT_FALSE(server->GetRestaurantDataBan(30)) << "a restaurant without cash groups";

  // A server limited to one restaurant answers by that alone.
  server->FHandlesRestaurants = TLinkToRestaurant(20);
  EXPECT_FALSE(server->GetRestaurantDataBan(10));
  EXPECT_TRUE(server->GetRestaurantDataBan(20));
  server->SetServerFlag(rsfGatherAllRestaurantsData, true);
  EXPECT_TRUE(server->GetRestaurantDataBan(10));

  // A stored server hands its database name to its links.
  server->BeginEdit();
  server->FExtBaseName = "newdb";
  server->Post();
  EXPECT_EQ(links->FindLink(kReportServersRefNo, 5, 1)->FExtBaseName, "newdb");
  EXPECT_EQ(links->FindLink(kReportServersRefNo, 5, 2)->FExtBaseName, "newdb");

  server->SetRestaurantDataBan(10, false);
  EXPECT_EQ(links->GetCount(), 0);

  TCashGroup other;
  EXPECT_THROW(TVQReportServerCashServs::getExtDBName(&other), Evq7BasicError);
  TRole role;
  role.FSQLUserName = "olap";
  EXPECT_EQ(TVQReportServerCashServs::getExtDBName(&role), "olap");
}

TEST_F(ExtBasesTest, FTPSyncItemsFollowThePseudoProperty) {
  auto* servers = Register(new TVQReportServers(), kReportServersRefNo, "REPORTINGSERVERS");
  auto* server = Item<TVQReportServer>(servers, 5, [](TVQReportServer* s) { s->SetName(dynstr040("R")); });
  TRefPropTypes types;
  server->GetRefPropTypes(types);
  EXPECT_EQ(types.size(), 1u) << "no FTP entries without collection 173";
  EXPECT_FALSE(server->GetFTPSync(kCashGroupsRefNo, 3));

  auto* items = Register(new TVQReportServerSyncItems(), kReportServerSyncItemsRefNo, "REPORTSERVERSYNCITEMS");
  items->SetIdentRange(1, 100);
  types.clear();
  server->GetRefPropTypes(types);
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[1].RefNo, kReportServersRefNo);
  EXPECT_EQ(types[2].RefNo, kCashGroupsRefNo);
  server->SetFTPSync(kCashGroupsRefNo, 3, true);
  server->SetFTPSync(kCashGroupsRefNo, 3, true);
  EXPECT_EQ(items->GetCount(), 1);
  EXPECT_TRUE(server->GetFTPSync(kCashGroupsRefNo, 3));
  EXPECT_FALSE(server->GetFTPSync(kReportServersRefNo, 3));
  server->SetFTPSync(kCashGroupsRefNo, 3, false);
  EXPECT_EQ(items->GetCount(), 0);
}

class GlobalShiftTest : public ExtBasesTest {
 protected:
  GlobalShiftTest() {
    FixDate(EncodeDateTime(2026, 6, 30, 12, 0, 0, 0));
    shifts_ = Register(new TGlobalShifts(), kGlobalShiftsRefNo, "GLOBALSHIFTS");
    Shift(1, 7, 1, EncodeDate(2026, 6, 1));
    Shift(2, 7, 2, TDateTime(0));
    Shift(3, 7, 3, EncodeDate(2026, 6, 10));
    Shift(4, 8, 2, EncodeDate(2026, 1, 1));  // another cash server
  }
  TGlobalShift* Shift(int32_t ident, int32_t server, int32_t num, TDateTime date) {
    return Item<TGlobalShift>(shifts_, ident, [&](TGlobalShift* s) {
      s->FMidServer = TLinkToMidServer(server);
      s->FShiftNum = num;
      s->SetShiftDate(date);
    });
  }
  TGlobalShifts* shifts_;
};

TEST_F(GlobalShiftTest, ShiftDateMustFitTheSequenceOfItsCashServer) {
  TGlobalShift* s = shifts_->Find<TGlobalShift>(2);
  s->BeginEdit();
  EXPECT_EQ(CodeOf([&] { s->SetShiftDate(EncodeDate(2026, 6, 5)); }), 610) << "privilege 78";
  Grant({kPrivShiftDateSet});
  struct Case {
    TDateTime date;
    bool fits;
  };
  for (const Case& c : {Case{EncodeDate(2026, 5, 31), false}, Case{EncodeDate(2026, 6, 1), true},
                        Case{EncodeDateTime(2026, 6, 10, 23, 0, 0, 0), true}, Case{EncodeDate(2026, 6, 11), false}}) {
    bool raised = false;
    try {
      s->SetShiftDate(c.date);
    } catch (const Evq7BasicError& e) {
      raised = true;
      EXPECT_EQ(std::string(e.what()), "Logical Shift Date must fit in common shifts sequence (" +
                                           DateToStr(EncodeDate(2026, 6, 1)) + " - " +
                                           DateToStr(EncodeDate(2026, 6, 10)) + ")");
    }
    EXPECT_EQ(raised, !c.fits) << DateToStr(c.date);
  }
  // The first change found no date to keep; the next one kept the first's.
  EXPECT_EQ(s->FOriginalShiftDate, EncodeDate(2026, 6, 1));
  // The first change of a dated shift keeps its old date.
  s->Post();
  TGlobalShift* last = shifts_->Find<TGlobalShift>(3);
  last->BeginEdit();
  last->SetShiftDate(EncodeDate(2026, 6, 20));
  EXPECT_EQ(last->FOriginalShiftDate, EncodeDate(2026, 6, 10));
  EXPECT_THROW(last->SetShiftDate(EncodeDate(2026, 7, 1)), Evq7BasicError) << "after today";
  last->SetShiftDate(EncodeDate(2026, 6, 25));
  EXPECT_EQ(last->FOriginalShiftDate, EncodeDate(2026, 6, 10));
  EXPECT_EQ(CodeOf([&] { last->SetShiftDate(TDateTime(0)); }), 610) << "privilege 85";
  Grant({kPrivShiftDateClear});
  last->SetShiftDate(TDateTime(0));
  EXPECT_EQ(last->FShiftDate.Value(), 0);
  last->Cancel();
}

TEST_F(GlobalShiftTest, CaptionAndStatistics) {
  TGlobalShift* s = shifts_->Find<TGlobalShift>(1);
  EXPECT_EQ(s->GetCaption(false), "ID 7-1");
  CashGroups();
  s->FMidServer = TLinkToMidServer(2);
  EXPECT_EQ(s->GetCaption(false), "Group 2-1");

  auto* stats = Register(new TGlobalShiftStats(), kGlobalShiftStatsRefNo, "GLOBALSHIFTSTATS");
  stats->SetIdentRange(1, 100);
  stats->MarkShiftStat(0, 4, stData, true);
  stats->MarkShiftStat(2, 0, stData, true);
  EXPECT_EQ(stats->GetCount(), 0);
  stats->MarkShiftStat(2, 4, stData, true);
  stats->MarkShiftStat(2, 4, stDone, true);
  ASSERT_EQ(stats->GetCount(), 1);
  TGlobalShiftStat* stat = stats->FindStat(2, 4);
  EXPECT_EQ(stat->FRestaurant.Value(), 10) << "the restaurant of the cash group";
  EXPECT_EQ(stat->FShiftStats, (TGlobalShiftStatTypes{stData, stDone}));
  stats->MarkShiftStat(2, 4, stData, false);
  EXPECT_EQ(stat->FShiftStats, TGlobalShiftStatTypes{stDone});
}

TEST_F(ExtBasesTest, DataReceiptInTheFutureIsLoggedAndCorrected) {
  auto log = std::make_shared<LogCapture>();
  ErrorKernel().SetLogFileInterface(0, log);
  const TDateTime now = EncodeDateTime(2026, 3, 1, 10, 0, 0, 0);
  FixDate(now);
  CashGroups();
  auto* statuses = Register(new TCashServDataStatuses(), kCashServDataStatusesRefNo, "CASHSERVDATASTATUSES");
  TCashServDataStatus* st = statuses->FindStatus(5, 2, true);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(statuses->FindStatus(5, 2, true), st);
  EXPECT_EQ(statuses->FindStatus(5, 3, false), nullptr);
  st->SetLastDataReceived(now - 0.5);
  EXPECT_EQ(st->FLastDataReceived, now - 0.5);
  st->SetLastDataReceived(now + 1.0);
  EXPECT_EQ(st->FLastDataReceived, now);
  EXPECT_EQ(log->Count("midserver Group 2 new data receipt date and time is higher than system date time"), 1);
  ErrorKernel().Reset();
}

TEST_F(ExtBasesTest, ReportingItemCaptions) {
  TScheduledReport report;
  EXPECT_EQ(report.GetCaption(false), "Report not specified");
  EXPECT_EQ(report.GetReceipientsList().Value(), "");
  TRefPropTypes types;
  report.GetRefPropTypes(types);
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].ValuesRefNo, 153);

  // Field details take the names of the field in their cube's field list
  // (124), else their own (no alternative name set here); the found names
  // hold until the cubes' data version changes.
  auto* cubes = Register(new Tvq7OlapCubes(), kOlapCubesRefNo, "OLAPCUBES");
  auto* cube = static_cast<Tvq7OlapCube*>(cubes->CreateItem(4));
  auto* sum = static_cast<Tvq7OlapCubeField*>(cube->GetFields()->CreateItem(12));
  sum->FUserName = String255("Sum");
  sum->FAltUserName = String255("Summe");
  auto* count = static_cast<Tvq7OlapCubeField*>(cube->GetFields()->CreateItem(14));
  count->FUserName = String255("Count");
  TOlapCubeFieldDetail detail;
  detail.SetName(dynstr040("Own name"));
  struct Case {
    int32_t cube, field;
    const char* main;
    const char* alternative;
  };
  for (const Case& c : {Case{4, 12, "Sum", "Summe"}, Case{4, 14, "Count", "F0000000E"}, Case{4, 13, "Own name", ""},
                        Case{5, 12, "Own name", ""}}) {
    detail.FCube = TLinkToVQ7OlapCube(c.cube);
    detail.FFldIdent = c.field;
    EXPECT_EQ(detail.GetCaption(false), c.main) << c.cube << "/" << c.field;
    EXPECT_EQ(detail.GetCaption(true), c.alternative) << c.cube << "/" << c.field;
  }
  detail.FCube = TLinkToVQ7OlapCube(4);
  detail.FFldIdent = 12;
  ASSERT_EQ(detail.GetCaption(false), "Sum");
  sum->FUserName = String255("Total");
  EXPECT_EQ(detail.GetCaption(false), "Sum") << "cached while the cubes' version holds";
  cubes->SetVersion(cubes->GetVersion() + 1);
  EXPECT_EQ(detail.GetCaption(false), "Total");

  auto* links = Register(new TDocumentMaketSchemeLinks(), kDocumentMaketSchemeLinksRefNo, "DOCUMENTMAKETSCHEMELINKS");
  links->SetIdentRange(1, 100);
  EXPECT_EQ(links->FindLink(3, 4, false), nullptr);
  TDocumentMaketSchemeLink* link = links->FindLink(3, 4, true);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->FStatus, rsActive);
  EXPECT_EQ(links->FindLink(3, 4, true), link);
  EXPECT_FALSE(link->ClassType()->FindProperty("Status")->StoredConst);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

// The reference loader creates collections and items by class name.
TEST(DomainClassNamesTest, RegisteredByNameAndCreatable) {
  for (const char* name : {"TExtBaseConfigs",
                           "TExtBaseConfig",
                           "TBaseDialects",
                           "TBaseDialect",
                           "TVQReportServers",
                           "TVQReportServer",
                           "TVQReportServerCashServs",
                           "TVQReportServerCashServ",
                           "TVQReportServerSyncItems",
                           "TVQReportServerSyncItem",
                           "TGlobalShifts",
                           "TGlobalShift",
                           "TGlobalShiftStats",
                           "TGlobalShiftStat",
                           "TScheduledReports",
                           "TScheduledReport",
                           "TScheduledReportRecipients",
                           "TScheduledReportRecipient",
                           "TCashServDataStatuses",
                           "TCashServDataStatus",
                           "TDocumentMaketSchemeLinks",
                           "TDocumentMaketSchemeLink",
                           "TOlapCubeFieldDetail",
                           "TPeriodGroups",
                           "TPeriodGroup",
                           "TAvailabilityScheduleCollLocals",
                           "TAvailabilityScheduleItemLocals",
                           "TCheckListItemRefItems",
                           "TCheckListItemRefItem",
                           "TCheckListType",
                           "TAwardsPenaltiesTypes",
                           "TAwardsPenaltiesType",
                           "TFundsAccountingPlaces",
                           "TFundsAccountingPlace",
                           "TAwardPenaltyGroups",
                           "TAwardPenaltyGroup",
                           "TCheckListRefItems",
                           "TCheckListRefItem",
                           "TAvailabilityScheduleCollGlobal",
                           "TAvailabilityScheduleItemGlobal",
                           "TAliasLanguage",
                           "TAliases",
                           "TAlias",
                           "TGuestsTypes",
                           "TParameterHierarhies",
                           "TParameterHierarhy",
                           "TParameters",
                           "TParameterExceptions",
                           "TParameterException",
                           "TEnumTypeInfos",
                           "TEnumTypeInfo",
                           "TEnumDataInfos",
                           "TEnumDataInfo",
                           "TPeriods",
                           "TPeriodDetails",
                           "TLinkedSystemsTypes",
                           "TLinkedSystemsConfs",
                           "TRestaurantFranchises",
                           "TDeliveryZones",
                           "TFiscDevZRKeys",
                           "TEntityRefItems",
                           "TEntityDetailsRefItems",
                           "TEventListRefItems",
                           "TServerSyncDatas",
                           "TSyncMenuDataColl",
                           "TSyncModeDataColl"}) {
    TClass cls = GetClass(name);
    ASSERT_NE(cls, nullptr) << name;
    EXPECT_TRUE(cls->CanCreate()) << name;
  }
}

}  // namespace
}  // namespace vq::test
