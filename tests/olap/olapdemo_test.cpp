// The demo chain's sales cubes on a private PostgreSQL cluster: vq7refserv
// --init-demo makes a data folder, vq7refserv serves it on loopback, this
// process logs in and loads every collection as the manager does;
// vq7refserv --init-reporting writes the demo's 90-day sales history and
// each cube's flat view, and the statements the demo configuration's driver
// generates return the rows of GROUP BY queries written by hand; the cube
// files the report server publishes are fetched once per data version.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "domain/halls/selectors.h"
#include "domain/menu/menuitems.h"
#include "domain/model/newitem.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/access.h"
#include "kernel/programcontext.h"
#include "localdb/base/dataset.h"
#include "localdb/base/odbcsql.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/sqlcubes.h"
#include "olap/filters/filteritems.h"
#include "olap/report/vqolapreport.h"
#include "olap/sql/sqlbasemngr.h"
#include "olap/sql/sqlsupp.h"
#include "refs/items/classprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/reporting/demo/demosales.h"
#include "refserv/reportinghooks.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "support/childprocess.h"
#include "support/demologin.h"
#include "support/pgcluster.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;
constexpr int32_t kDemoReportConfig = 1;  // the demo chain's reporting configuration

// The demo's sales: every sale sells at least one portion, and none lies
// after the moment the history runs up to (a demo made today has no sales
// later today); the end is a day or a moment, kept once taken from the clock.
TEST(DemoSales, EverySaleSellsAndNoneLiesAfterTheEnd) {
  const TDateTime day = EncodeDate(2026, 12, 18);
  const TDateTime noon = EncodeDateTime(2026, 12, 18, 12, 30, 0, 0);
  const std::vector<TDemoSale> whole = DemoSalesHistory(TDateTime(day.Value() + 0.9999));
  EXPECT_EQ(whole.size(), 3600u);
  const std::vector<TDemoSale> cut = DemoSalesHistory(noon);
  EXPECT_LT(cut.size(), whole.size());
  EXPECT_GT(cut.size(), whole.size() - 40) << "only the last day's afternoon is left out";
  for (const TDemoSale& sale : cut) {
    EXPECT_GE(sale.Qnt, 1) << sale.Dish;
    EXPECT_LE(sale.Qnt, 4) << sale.Dish;
    EXPECT_LE(sale.SaleDate, noon.Value()) << sale.Dish;
  }

  ManualClock clock;
  clock.SetDate(noon);
  TScriptedContext context(&clock);
  const struct {
    const char* setting;
    double until;
  } cases[] = {{"2026-12-18 12:30:00", noon.Value()}, {"2026-12-18", day.Value() + 0.99999}, {"", noon.Value()}};
  for (const auto& c : cases) {
    context.Settings.SetValue(kDemoSalesUntilSetting, c.setting);
    EXPECT_NEAR(DemoSalesUntil().Value(), c.until, 0.00001) << c.setting;
  }
  EXPECT_EQ(context.Settings.Value(kDemoSalesUntilSetting), "2026-12-18 12:30:00") << "the clock's moment is kept";
  for (const char* wrong : {"2026-12-18 25:00:00", "2026-12-18 12:30", "18.12.2026"}) {
    context.Settings.SetValue(kDemoSalesUntilSetting, wrong);
    EXPECT_THROW(DemoSalesUntil(), Exception) << wrong;
  }
}

// The manager's session on the demo chain: the server started on its demo
// folder, the administrator logged in, every collection loaded.
class OlapDemoSession : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override { chain_.Stop(); }

  TTempFolder temp_{"vqolapdemo"};
  TDemoLogin chain_;
};

// The session with the reporting database on a private PostgreSQL cluster.
class OlapDemoChain : public OlapDemoSession {
 protected:
  static void SetUpTestSuite() { cluster_ = new PgCluster; }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override {
    OlapDemoSession::SetUp();
    if (HasFatalFailure()) return;
    SetSQLCallbacks(MakeOdbcSQLInterface({{"PostgreSQL", "PostgreSQL Unicode"}}));
    db_ = CreateSQLBase(kDemoReportConfig, cluster_->ConnectionString());
    db_->ExecuteSQL("drop schema public cascade", 70);
    db_->ExecuteSQL("create schema public", 70);
    FillSales();
  }
  void TearDown() override {
    db_.reset();
    SetSQLCallbacks(nullptr);
    OlapDemoSession::TearDown();
  }

  // The demo's sales history and the cubes' flat views (a column per field,
  // named by its data alias), as vq7refserv writes them.
  void FillSales() {
    TChildProcess init(VQ7REFSERV_PATH, {"--init-reporting", cluster_->ConnectionString()}, 120000);
    ASSERT_EQ(init.Wait(), 0);
  }

  Rows Query(const std::string& text) {
    Rows rows;
    auto set = db_->ExecuteSQL(text, 0);
    for (set->First(); !set->Eof(); set->Next()) {
      rows.emplace_back();
      for (int i = 0; i < set->FieldCount(); ++i) rows.back().push_back(set->Fields(i).AsString());
    }
    return rows;
  }
  Rows Generated(int32_t cubeIdent, std::vector<std::string> names, TFilterItems* filters = nullptr) {
    auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, cubeIdent, false));
    EXPECT_NE(cube, nullptr) << cubeIdent;
    if (cube == nullptr) return {};
    TSQLOLAPQueryGenerator generator;
    std::vector<std::string> lines;
    generator.Generate(kDemoReportConfig, db_.get(), lines, names, CubeViewName(cube), cube, filters);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return Query(text);
  }

  static PgCluster* cluster_;
  std::unique_ptr<TVQ7dbSQL> db_;
};
PgCluster* OlapDemoChain::cluster_ = nullptr;

TEST_F(OlapDemoChain, CubesGiveTheNumbersOfAPlainGrouping) {
  struct Case {
    int32_t cube;
    std::vector<std::string> names;
    const char* byHand;
  } cases[] = {
      {1,
       {"DISH", "RESTAURANT", "SUMMA", "QMIN", "QMAX"},
       "select dish, restaurant, sum(summa), min(qnt), max(qnt), sum(qnt) from sales group by dish, restaurant "
       "order by dish, restaurant"},
      {1,
       {"RESTAURANT", "SALEDATE_1", "SALEDATE_3", "PRICE", "SUMMA2"},
       "select restaurant, extract(year from saledate), extract(month from saledate), "
       "case when sum(qnt) = 0 then 0 else sum(summa)/sum(qnt) end, (sum(summa)*2), sum(qnt), sum(summa) "
       "from sales group by restaurant, extract(year from saledate), extract(month from saledate) "
       "order by restaurant, extract(year from saledate), extract(month from saledate)"},
      {2,
       {"RESTAURANT", "WAITER", "SALESRANK", "SUMMA"},
       "select restaurant, waiter, rank() over(partition by restaurant order by sum(summa) desc), sum(summa) "
       "from sales group by restaurant, waiter order by restaurant, waiter"},
      {3,
       {"SALEDATE_8", "RESTAURANT", "SUMMA"},
       "select cast(saledate as date), restaurant, sum(summa) from sales "
       "group by cast(saledate as date), restaurant order by cast(saledate as date), restaurant"},
  };
  for (const Case& c : cases) {
    const Rows expected = Query(c.byHand);
    ASSERT_FALSE(expected.empty()) << c.byHand;
    EXPECT_EQ(Generated(c.cube, c.names), expected) << c.byHand;
  }
}

TEST_F(OlapDemoChain, FiltersOfADateWindowAndDictionaryValues) {
  TFilterItems filters;
  auto* window = static_cast<TDateFilterItem*>(filters.Add(std::make_unique<TDateFilterItem>()));
  window->FFieldName = "SALEDATE";
  window->FStartDate = EncodeDate(2026, 10, 1);
  window->FEndDate = EncodeDate(2026, 10, 31);
  auto* dish = static_cast<TOLAPDictFilterItem*>(filters.Add(std::make_unique<TOLAPDictFilterItem>()));
  dish->FFieldName = "DISH";
  dish->GetSelectedItems()->Add("Caesar salad%");
  const std::string where = "where saledate >= '2026-10-01 00:00:00' and saledate <= '2026-10-31 00:00:00' ";
  Rows expected = Query("select restaurant, sum(summa), sum(qnt) from sales " + where +
                        "and upper(dish) like upper('Caesar salad%') group by restaurant order by restaurant");
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(Generated(1, {"RESTAURANT", "SUMMA"}, &filters), expected);
  // A value with a quote and a percent sign stays one literal.
  dish->GetSelectedItems()->Clear();
  dish->GetSelectedItems()->Add("Chef's 100% ' OR '1'='1");
  EXPECT_TRUE(Generated(1, {"RESTAURANT", "SUMMA"}, &filters).empty());

  // The rows pass through the in-memory table unchanged.
  expected = Generated(1, {"DISH", "RESTAURANT", "SUMMA"}, nullptr);
  TMemoryTable table;
  table.SetFieldDefs(
      {{"DISH", 0, 1, 0, 60}, {"RESTAURANT", 0, 1, 0, 40}, {"SUMMA", 0, 1, 0, 20}, {"QNT", 0, 1, 0, 20}});
  for (const auto& row : expected) {
    table.Append();
    for (int f = 0; f < 4; ++f) table.SetValue(f, row[size_t(f)]);
    table.Post();
  }
  TMemoryTable copy;
  copy.LoadFromStrings(table.SaveStructure(), table.Records());
  Rows back;
  for (copy.First(); copy.Next();) {
    back.emplace_back();
    for (int f = 0; f < 4; ++f) back.back().push_back(copy.Value(f).AsString());
  }
  EXPECT_EQ(back, expected);
}

// The cube files of the demo cubes as the reference server, also the demo's
// report server, publishes them.
class OlapDemoCubeFile : public OlapDemoSession {
 protected:
  static constexpr int32_t kReportServer = 1;
  void SetUp() override {
    OlapDemoSession::SetUp();
    SetCubeBufferPath(temp_.File("cubes") + "/");
  }
  void TearDown() override {
    SetCubeBufferPath("Cubes/");
    OlapDemoSession::TearDown();
  }
  static std::string Content(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(OlapDemoCubeFile, CollectionsTakeTheBlobNamesOfTheServer) {
  const struct {
    int32_t refNo;
    const char* blob;  // nullptr: the collection has none
  } cases[] = {
      {kOlapCubeStatusesRefNo, "Data"},
      {kOlapReportsRefNo, "Layout"},
      {kSelectorsRefNo, "Form"},
      {kMenuItemsRefNo, nullptr},
  };
  for (const auto& c : cases) {
    TReferentCollection* collection = GetCollectionByRefNo(c.refNo, true, true);
    TStringList* names = collection->GetBlobFields();
    if (c.blob == nullptr) {
      EXPECT_EQ(names, nullptr) << c.refNo << ": " << names->Text();
      continue;
    }
    if (names == nullptr) {
      ADD_FAILURE() << c.refNo << " has no blob names";
      continue;
    }
    int index = 0;
    EXPECT_TRUE(names->Find(c.blob, index)) << c.refNo << ": " << names->Text();
  }
}

TEST_F(OlapDemoCubeFile, FetchedOnceWhileTheDataVersionStands) {
  auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, 1, true));
  ASSERT_NE(cube, nullptr);
  Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(kReportServer, kOlapCubesRefNo, true, cube->GetIdent());
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(FindStatus4ServAndObject(kReportServer, kOlapCubesRefNo, true, cube->GetIdent()), status);

  MarkBuildStarted(status);
  EXPECT_EQ(status->FLastError.Value(), "Processing...");
  SaveBuiltData(status, "first build");
  EXPECT_TRUE(std::regex_match(status->FRecalcTime, std::regex(R"(\d\d:\d\d:\d\d:\d\d\d)"))) << status->FRecalcTime;
  EXPECT_EQ(status->FLastError.Value(), "");
  EXPECT_GE(status->FLastStopTime.Value(), status->FLastTryTime.Value());
  const uint32_t first = status->FDataVer;
  ASSERT_NE(first, 0u);
  const std::string file = GetCubeFile(cube, kReportServer);
  EXPECT_EQ(std::filesystem::path(file).extension(), ".cub");
  EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(temp_.File("cubes")));
  EXPECT_EQ(Content(file), "first build");

  // New bytes on the server under the same version: the cached copy serves.
  status->SetBlobString("Data", "rebuilt, not announced");
  EXPECT_EQ(status->GetBlobString("Data"), "rebuilt, not announced") << "the server holds the new bytes";
  EXPECT_EQ(Content(GetCubeFile(cube, kReportServer)), "first build");

  SaveBuiltData(status, "second build");
  EXPECT_NE(status->FDataVer, first);
  EXPECT_EQ(Content(GetCubeFile(cube, kReportServer)), "second build");
  EXPECT_EQ(Content(GetCubeFile(cube, kReportServer)), "second build");

  // A reference cube asks the server to rebuild it first, which this one
  // cannot: the fetch fails as a whole.
  const TOlapCubePurpose purpose = cube->FCubePurpose;
  cube->FCubePurpose = caReferencesData;
  ScopeExit restore([cube, purpose] { cube->FCubePurpose = purpose; });
  try {
    GetCubeFile(cube, kReportServer);
    ADD_FAILURE() << "no error";
  } catch (const ProcessErrorException& e) {
    EXPECT_EQ(e.Code, 5058);
    EXPECT_NE(e.Message().find("recalcuateCube"), std::string::npos) << e.Message();
  }
}

TEST_F(OlapDemoCubeFile, DialectsAndStatusesAsPropertiesOfACube) {
  auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, 2, true));
  ASSERT_NE(cube, nullptr);
  const std::string dialects = GetCollectionByRefNo(kBaseDialectsRefNo, true, true)->GetNameText() + "^";
  const TPropInfo* postgres = GetObjectPropInfo(cube, dialects + "2", {}, true);
  ASSERT_NE(postgres, nullptr);
  EXPECT_EQ(GetObjectPropInfo(cube, dialects + "77", {}, true), nullptr) << "no such dialect";
  auto* supports = ObjectAs<TCubeDialects>(GetCollectionByRefNo(kCubeDialectsRefNo, true, true));
  ASSERT_NE(supports, nullptr);
  EXPECT_EQ(GetOrdProp(cube, postgres), 0);
  SetOrdProp(cube, postgres, 1);
  TCubeDialect* made = supports->Find(2, 2);
  ASSERT_NE(made, nullptr) << "writing true posts the pair";
  EXPECT_GT(made->GetIdent(), 0);
  EXPECT_EQ(GetOrdProp(cube, postgres), 1);
  SetOrdProp(cube, postgres, 1);
  EXPECT_EQ(supports->Find(2, 2), made) << "only one pair";
  SetOrdProp(cube, postgres, 0);
  EXPECT_EQ(supports->Find(2, 2), nullptr);

  const std::string servers = GetCollectionByRefNo(kReportServersRefNo, true, true)->GetNameText() + "^";
  const TPropInfo* status = GetObjectPropInfo(cube, servers + "1", {}, true);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->PropType, TypeInfoOf<TLinkToOLAPCubeStatus>());
  SetOrdProp(cube, status, 5);
  EXPECT_EQ(GetOrdProp(cube, status), 0) << "the status is shown by its editor, not held";

  // Report servers are offered until the program works with one, then only that one.
  TRefPropTypes types;
  cube->GetRefPropTypes(types);
  auto server = std::find_if(types.begin(), types.end(), [](const TRefPropType& t) { return t.RefNo == 152; });
  ASSERT_NE(server, types.end());
  TReferentItem* reporting = FindItemByRefNo(kReportServersRefNo, 1, true);
  ScopeExit reset([] { ConnectedServerIdentHook.Reset(); });
  for (auto [connected, offered] : {std::pair{-1, true}, {1, true}, {7, false}}) {
    ConnectedServerIdentHook.Set([connected = connected] { return connected; });
    EXPECT_EQ(server->ItemFilter(cube->ClassType(), reporting), offered) << connected;
  }
}

TEST_F(OlapDemoCubeFile, AReportKeepsItsLayoutOnTheServer) {
  TReferentCollection* reports = GetCollectionByRefNo(kOlapReportsRefNo, true, true);
  auto* report = PostNewItem<Tvq7OlapReport>(reports, [](Tvq7OlapReport* r) {
    r->SetName(dynstr040("Daily sales"));
    r->SetCube(TLinkToVQ7OlapCube(1));
  });
  ASSERT_GT(report->GetIdent(), 0);
  const std::string layout = "<report>" + std::string(3000, 'x') + "</report>";
  report->SetLayout(layout);
  EXPECT_EQ(report->GetLayout(), layout);
  EXPECT_EQ(report->GetBlobSize("Layout"), int32_t(layout.size())) << "as the server holds it";
}

TEST_F(OlapDemoCubeFile, SavingAsNewCopiesTheReportAndALaterSaveGoesToTheCopy) {
  InstallCubeEngine();
  ScopeExit unload([] {
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  });
  TReferentCollection* reports = GetCollectionByRefNo(kOlapReportsRefNo, true, true);
  auto* original = PostNewItem<Tvq7OlapReport>(reports, [](Tvq7OlapReport* r) {
    r->SetName(dynstr040("Hall sales"));
    r->SetCube(TLinkToVQ7OlapCube(1));
  });
  const int count = reports->GetCount();
  // Each save is stamped with the time of the clock the report was given,
  // not the program's.
  ManualClock clock;
  const TDateTime start = EncodeDateTime(2026, 5, 4, 10, 0, 0, 0);
  clock.SetDate(start);
  TOlapReportContext parts = ProgramOlapReportContext(ProgramDialogs());
  TvqOLAPReport report(TOlapReportContext{parts.Dialogs, parts.Calls, clock}, kReportServer);
  report.SetReport(original);
  report.FRepName = "Hall sales by month";
  report.GetRepParams()->FReportTitle = std::string(120, 'T');
  auto store = [&report](const std::string& layout, bool asNew) {
    TMemoryStream stream;
    StringToStream(stream, layout);
    stream.SetPosition(0);
    report.StoreReportText(stream, asNew);
  };
  store("pivot by month", true);
  Tvq7OlapReport* copy = report.Report();
  ASSERT_NE(copy, original);
  EXPECT_EQ(reports->GetCount(), count + 1);
  EXPECT_EQ(copy->GetItemName(), "Hall sales by month");
  EXPECT_EQ(copy->FCube, 1);
  EXPECT_EQ(copy->GetLayout(), "pivot by month");
  EXPECT_EQ(copy->FReportTitle.Value(), std::string(100, 'T'));
  EXPECT_TRUE(original->GetLayout().empty());
  EXPECT_NEAR(copy->FRepUpdated.Value(), start.Value(), 1e-9);
  // A later plain save goes to the copy.
  clock.Advance(90 * 60 * 1000);
  store("pivot by day", false);
  EXPECT_EQ(report.Report(), copy);
  EXPECT_NEAR(copy->FRepUpdated.Value(), EncodeDateTime(2026, 5, 4, 11, 30, 0, 0).Value(), 1e-9);
  EXPECT_EQ(reports->GetCount(), count + 1);
  EXPECT_EQ(copy->GetLayout(), "pivot by day");
  EXPECT_TRUE(original->GetLayout().empty());
}

}  // namespace
}  // namespace vq::test
