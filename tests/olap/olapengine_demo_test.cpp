// The report server's cube functions on the demo chain: vq7refserv
// --init-reporting fills a private PostgreSQL cluster with the demo's sales
// and the cubes' views, the server runs with that reporting database, and
// the manager asks it for cube rows, trees and statement results over
// loopback. The server's trees equal the engine's and the cube builder's
// from the fetched cube file, and their figures the reporting database's
// GROUP BY.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableWidget>
#include <cmath>
#include <filesystem>

#include "core/system/rpc.h"
#include "core/system/servercalls.h"
#include "core/values/varrecut.h"
#include "domain/model/itemedit.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/employees.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubebuilder.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/cubesql.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/pivotcube.h"
#include "olap/editors/sqlscriptform.h"
#include "olap/filters/filteritems.h"
#include "olap/report/pivotwindow.h"
#include "olap/report/vqolapreport.h"
#include "olap/sql/reportcalls.h"
#include "olap/sql/rowsettext.h"
#include "olap/sql/sqlbasemngr.h"
#include "refload/pollevents.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "refserv/reporting/demo/demoreceiptscube.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "support/childprocess.h"
#include "support/demologin.h"
#include "support/pgcluster.h"
#include "support/reportingdemo.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7CUBEBUILD_PATH[];

namespace vq::test {
namespace {

constexpr int32_t kDemoReportServer = 1;
constexpr int32_t kSalesRows = 90 * 40;

struct TPivot {
  int32_t cube;
  std::vector<const char*> down, across;
  std::vector<std::pair<const char*, tdFactAggrID>> facts;
};

std::string StructureText(const TPivot& p) {
  tdCubeStruct structure;
  for (auto* list : {&p.down, &p.across})
    for (const char* name : *list) {
      auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
      dim->PutFieldName(name);
      dim->FDimAxis = list == &p.down ? daVertDim : daHorDim;
      if (list == &p.across) dim->FDimFlags = tdDimFlags{dfTotal};
    }
  for (const auto& [name, aggregate] : p.facts) {
    auto* fact = static_cast<tdCubeFact*>(structure.Facts()->Add());
    fact->PutFieldName(name);
    fact->FAggrID = aggregate;
  }
  return structure.AsText();
}

std::unique_ptr<tdCubeData> ReadTree(const std::string& bytes) {
  TMemoryStream stream;
  StringToStream(stream, bytes);
  auto tree = std::make_unique<tdCubeData>();
  tree->LoadFromStream(stream);
  return tree;
}

class OlapEngineDemo : public ReportingDemoSuite<uitest::GuiFixture> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartChain(chain_));
    SetCubeBufferPath(temp_.File("cubes") + "/");
  }
  void TearDown() override {
    SetCubeBufferPath("Cubes/");
    chain_.Stop();
  }

  // The refusal code of a call, 0 when it succeeds.
  static int32_t RefusalOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const ERPCRunCdeclException& e) {
      return e.InnerCode != 0 ? e.InnerCode : GetRPCErrorCode();
    }
    return 0;
  }
  static std::string ServerTree(int32_t cube, const std::string& structure, const std::string& values = {},
                                const std::string& filters = {}) {
    std::string tree = "left over";
    BuildTreeOnServer(ProgramServerCalls(), cube, structure, values, filters, tree, 0);
    return tree;
  }
  static std::vector<std::vector<std::string>> Sql(const std::string& text) {
    TMemoryTable rows = SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer, text, "0");
    std::vector<std::vector<std::string>> out;
    for (rows.First(); rows.Next();) {
      out.emplace_back();
      for (size_t f = 0; f < rows.FieldDefs().size(); ++f) out.back().push_back(rows.Value(int32_t(f)).AsString());
    }
    return out;
  }

  TTempFolder temp_{"vqolapengine"};
  TDemoLogin chain_;
};

TEST_F(OlapEngineDemo, ServerTreesEqualTheEnginesFromTheFetchedCubeFile) {
  RefServerName = TDemoLogin::kServer;
  InitCubeEngineBinding();
  InstallCubeEngine();
  LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
  ScopeExit unload([] {
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  });
  // The station's own cube builder over the same fetched file, as "clientBuildsTree" has it.
  const TCubeBuilderSettings builderSettings = CubeBuilderSettings();
  CubeBuilderSettings().Program = VQ7CUBEBUILD_PATH;
  CubeBuilderSettings().TempFolder = temp_.Path();
  ScopeExit builder([&builderSettings] {
    FreeSharedCubeBuilder();
    CubeBuilderSettings() = builderSettings;
  });
  const TPivot pivots[] = {
      {1, {"DISH"}, {"RESTAURANT"}, {{"SUMMA", faSUM}, {"QMIN", faMIN}, {"QMAX", faMAX}}},
      {1, {"RESTAURANT", "DISH"}, {}, {{"QNT", faSUM}}},
      {2, {"RESTAURANT", "WAITER"}, {}, {{"SUMMA", faSUM}}},
      {3, {}, {"RESTAURANT"}, {{"SUMMA", faSUM}, {"QNT", faLAST}}},
  };
  for (const TPivot& p : pivots) {
    const std::string structureText = StructureText(p);
    const std::string tree = ServerTree(p.cube, structureText);
    ASSERT_FALSE(tree.empty()) << p.cube;

    auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, p.cube, true));
    ASSERT_NE(cube, nullptr);
    tdCubeStruct structure;
    structure.LoadFromText(structureText);
    int32_t handle = 0;
    CheckCubeResult(CubeEntries().CreateCube(&handle, nullptr));
    CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
    const std::string file = GetCubeFile(cube, kDemoReportServer);
    CheckCubeResult(CubeEntries().LoadCubeFromFile(file.c_str()));
    TMemoryStream local;
    CheckCubeResult(CubeEntries().GetCubeTree(&local));
    EXPECT_EQ(ReadAllAsString(local), tree) << p.cube << " " << p.down.size();
    std::string built;
    BuildCubeTree(kDemoReportServer, p.cube, structureText, "", "", built);
    EXPECT_EQ(built, tree) << "the cube builder's, " << p.cube << " " << p.down.size();
  }
}

// With "clientBuildsTree" the cube file the engine loaded serves the cube
// builder too: the tree comes without a second fetch or copy, equal to the
// server's, and the copy goes with the report.
TEST_F(OlapEngineDemo, ClientBuiltTreesUseTheCubeFileTheEngineLoaded) {
  RefServerName = TDemoLogin::kServer;
  InitCubeEngineBinding();
  InstallCubeEngine();
  ScopeExit unload([] {
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  });
  const TCubeBuilderSettings builderSettings = CubeBuilderSettings();
  CubeBuilderSettings().Program = VQ7CUBEBUILD_PATH;
  CubeBuilderSettings().TempFolder = temp_.Path();
  const std::vector<std::string> params = OlapProgramParams();
  SetOlapProgramParams({"-clientBuildsTree"});
  ScopeExit restore([&builderSettings, &params] {
    FreeSharedCubeBuilder();
    CubeBuilderSettings() = builderSettings;
    SetOlapProgramParams(params);
  });
  auto cubeFiles = [](const std::string& folder) {
    int count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->path().extension() == ".cub") ++count;
    return count;
  };
  {
    TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), kDemoReportServer);
    report.SetCube(ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, 1, true)));
    report.DefineCube();
    EXPECT_EQ(cubeFiles(temp_.File("cubes")), 1) << "the loaded copy is kept for the builder";
    // Whatever is fetched from here on lands in a new cache.
    SetCubeBufferPath(temp_.File("again") + "/");
    TMemoryStream tree;
    report.GetCubeData(tree);
    EXPECT_EQ(ReadAllAsString(tree), ServerTree(1, report.GetCubeStruct()->AsText()));
    EXPECT_EQ(cubeFiles(temp_.File("again")), 0) << "fetched again";

    // The filter form's choices go to the builder too, which narrows as
    // the server does: one restaurant's October.
    const std::string whole = ReadAllAsString(tree);
    const auto restaurants = Sql("select distinct restaurant from sales order by 1");
    ASSERT_FALSE(restaurants.empty());
    auto* restaurant = static_cast<TMiscFilterItem*>(report.FilterItems()->Add(std::make_unique<TMiscFilterItem>()));
    restaurant->FFieldName = "RESTAURANT";
    restaurant->FValue = restaurants[0][0];
    auto* window = static_cast<TDateFilterItem*>(report.FilterItems()->Add(std::make_unique<TDateFilterItem>()));
    window->FFieldName = "SALEDATE";
    window->FStartDate = EncodeDate(2026, 10, 1);
    window->FEndDate = EncodeDate(2026, 10, 31);
    report.GetCubeData(tree);
    const std::string narrowed = ReadAllAsString(tree);
    EXPECT_NE(narrowed, whole);
    EXPECT_EQ(narrowed, ServerTree(1, report.GetCubeStruct()->AsText(), {}, report.FilterItems()->TreeRequestText()));
  }
  EXPECT_EQ(cubeFiles(temp_.File("cubes")), 0) << "the copy outlived its report";
}

TEST_F(OlapEngineDemo, TheDatabasesGroupingSetsGiveTheTreeOfTheRowsByteForByte) {
  std::unique_ptr<TVQ7dbSQL> db = CreateSQLBase(1, cluster_->ConnectionString());
  struct TDim {
    const char* name;
    tdDimAxis axis;
    tdDimFlags flags;
  };
  struct TFact {
    const char* name;
    tdFactAggrID aggregate;
    tdFactAggrModifier modifier;
  };
  struct TRange {
    const char* field;
    double from, to;
  };
  const double october = EncodeDate(2026, 10, 1).Value();
  const struct {
    int32_t cube;
    std::vector<TDim> dims;
    std::vector<TFact> facts;
    int32_t vDepth;
    std::vector<TRange> ranges;
    const char* onlyRestaurant;  // a value filter; nullptr: none
    bool inDatabase;
  } cases[] = {
      {1,
       {{"DISH", daVertDim, {}}, {"RESTAURANT", daHorDim, tdDimFlags{dfTotal}}},
       {{"SUMMA", faSUM, famNONE}, {"QMIN", faMIN, famNONE}, {"QMAX", faMAX, famNONE}},
       -1,
       {},
       nullptr,
       true},
      {1,
       {{"RESTAURANT", daVertDim, tdDimFlags{dfDesc}}, {"DISH", daVertDim, {}}},
       {{"QNT", faSUM, famNONE}},
       1,
       {},
       nullptr,
       true},
      {2,
       {{"RESTAURANT", daVertDim, tdDimFlags{dfTotal}}, {"WAITER", daVertDim, tdDimFlags{dfExcludeZeros}}},
       {{"SUMMA", faSUM, famAVG}, {"SUMMA", faSUM, famCOUNT}},
       -1,
       {},
       nullptr,
       true},
      {1,
       {{"DISH", daVertDim, {}}, {"RESTAURANT", daHorDim, tdDimFlags{dfTotal}}},
       {{"SUMMA", faSUM, famNONE}, {"QNT", faSUM, famNONE}},
       -1,
       {{"SALEDATE", october, october + 30}, {"SUMMA", 10, 40}},
       "Hilltop Grill",
       true},
      // A date-time dimension, and the last value, are the rows' alone.
      {3, {{"SALEDATE", daVertDim, {}}}, {{"SUMMA", faSUM, famNONE}}, -1, {}, nullptr, false},
      {3, {{"RESTAURANT", daVertDim, {}}}, {{"QNT", faLAST, famNONE}}, -1, {}, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cube);
    TRPCResults results;
    RPCExecChecked(TDemoLogin::kServer, "RPCLoadCube2MemTbl", {TVarRec(c.cube), TVarRec(int32_t(2))}, results, 300000);
    TMemoryTable rows;
    rows.LoadFromStrings(GetConstArgStr(results, 0, ""), GetConstArgStr(results, 1, ""));
    tdCubeStruct structure;
    structure.SetvDrillDown(c.vDepth);
    for (const TDim& d : c.dims) {
      auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
      dim->PutFieldName(d.name);
      dim->FDimAxis = d.axis;
      dim->FDimFlags = d.flags;
    }
    for (const TFact& f : c.facts) {
      auto* fact = static_cast<tdCubeFact*>(structure.Facts()->Add());
      fact->PutFieldName(f.name);
      fact->FAggrID = f.aggregate;
      fact->FModifier = f.modifier;
    }
    TPivotCube pivot;
    pivot.LoadRows(rows);
    pivot.Define(structure);
    for (const TRange& r : c.ranges) pivot.SetRangeFilter(r.field, r.from, r.to);
    TCubeDimValues values;
    if (c.onlyRestaurant) {
      TCubeDimValue* only = values.Add();
      only->FDimName = "RESTAURANT";
      TStringList one;
      one.Add(c.onlyRestaurant);
      only->SetValues(&one);
    }
    pivot.SetValueFilters(values);
    tdCubeData inMemory, inDatabase;
    pivot.BuildTree(inMemory);
    ASSERT_EQ(pivot.BuildTreeInDatabase(*db, Format("vvq7CubeView%d", {c.cube}), inDatabase), c.inDatabase);
    TMemoryStream a, b;
    inMemory.SaveToStream(a);
    inDatabase.SaveToStream(b);
    if (c.inDatabase) {
      EXPECT_GT(inMemory.Root().ChildCount(), 0);
      EXPECT_EQ(ReadAllAsString(b), ReadAllAsString(a));
    } else {
      EXPECT_EQ(inDatabase.Root().ChildCount(), 0) << "nothing built";
    }
  }
}

TEST_F(OlapEngineDemo, TreeFiguresAreTheReportingDatabasesGrouping) {
  RefServerName = TDemoLogin::kServer;
  const auto tree = ReadTree(ServerTree(2, StructureText({2, {"RESTAURANT", "WAITER"}, {}, {{"SUMMA", faSUM}}})));
  const auto rows =
      Sql("select restaurant, waiter, sum(summa), count(*) from sales group by restaurant, waiter "
          "order by restaurant, waiter");
  ASSERT_EQ(rows.size(), 8u) << "two restaurants, four waiters";
  size_t row = 0;
  int64_t counted = 0;
  for (int32_t r = 0; r < tree->Root().ChildCount(); ++r) {
    TCubeNode* restaurant = tree->Root().Child(r);
    for (int32_t w = 0; w < restaurant->ChildCount(); ++w, ++row) {
      ASSERT_LT(row, rows.size());
      TCubeNode* waiter = restaurant->Child(w);
      EXPECT_EQ(restaurant->Caption, rows[row][0]);
      EXPECT_EQ(waiter->Caption, rows[row][1]);
      EXPECT_NEAR(std::stod(waiter->OwnCol(0)->FactValues()[0]), std::stod(rows[row][2]), 1e-6) << rows[row][1];
      counted += std::stoll(rows[row][3]);
    }
  }
  EXPECT_EQ(row, rows.size());
  EXPECT_EQ(counted, kSalesRows);
}

TEST_F(OlapEngineDemo, FiltersNarrowTheTreeAsTheStatementsWhereDoes) {
  RefServerName = TDemoLogin::kServer;
  TFilterItems filters;
  auto* window = static_cast<TDateFilterItem*>(filters.Add(std::make_unique<TDateFilterItem>()));
  window->FFieldName = "SALEDATE";
  window->FStartDate = EncodeDate(2026, 10, 1);
  window->FEndDate = EncodeDate(2026, 10, 31);
  auto* dish = static_cast<TOLAPDictFilterItem*>(filters.Add(std::make_unique<TOLAPDictFilterItem>()));
  dish->FFieldName = "DISH";
  dish->GetSelectedItems()->Add("c%");
  const std::string structure = StructureText({1, {"RESTAURANT"}, {}, {{"SUMMA", faSUM}, {"QNT", faSUM}}});
  const auto tree = ReadTree(ServerTree(1, structure, {}, filters.SaveToString()));
  const auto rows =
      Sql("select restaurant, sum(summa), sum(qnt) from sales where saledate >= '2026-10-01 00:00:00' and "
          "saledate <= '2026-10-31 00:00:00' and upper(dish) like upper('c%') group by restaurant order by restaurant");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(tree->Root().ChildCount(), 2);
  // The structure keeps its facts in its own order: SUMMA is the query's
  // second column, QNT its third.
  tdCubeStruct parsed;
  parsed.LoadFromText(structure);
  ASSERT_EQ(parsed.Facts()->Count(), 2);
  for (int32_t r = 0; r < 2; ++r) {
    EXPECT_EQ(tree->Root().Child(r)->Caption, rows[size_t(r)][0]);
    for (int32_t f = 0; f < 2; ++f) {
      const size_t column = SameText(parsed.Facts()->GetFact(f)->GetFieldName(), "SUMMA") ? 1 : 2;
      EXPECT_NEAR(std::stod(tree->Root().Child(r)->OwnCol(0)->FactValues()[size_t(f)]),
                  std::stod(rows[size_t(r)][column]), 1e-6);
    }
  }

  // A dimension-value choice narrows further; so does a value typed in the
  // filter form, but only within that choice.
  TCubeDimValues values;
  TCubeDimValue* only = values.Add();
  only->FDimName = "RESTAURANT";
  TStringList one;
  one.Add(rows[0][0]);
  only->SetValues(&one);
  EXPECT_EQ(ReadTree(ServerTree(1, structure, values.SaveToString(), filters.SaveToString()))->Root().ChildCount(), 1);
  auto* misc = static_cast<TMiscFilterItem*>(filters.Add(std::make_unique<TMiscFilterItem>()));
  misc->FFieldName = "RESTAURANT";
  misc->FValue = rows[1][0];
  const auto second = ReadTree(ServerTree(1, structure, {}, filters.SaveToString()));
  ASSERT_EQ(second->Root().ChildCount(), 1);
  EXPECT_EQ(second->Root().Child(0)->Caption, rows[1][0]);
  EXPECT_EQ(ReadTree(ServerTree(1, structure, values.SaveToString(), filters.SaveToString()))->Root().ChildCount(), 0)
      << "the typed value lies outside the chosen one";
  // A value for a field the cube's rows lack is refused, not left out.
  misc->FFieldName = "WAITER";
  misc->FValue = "Anna";
  EXPECT_NE(RefusalOf([&] { ServerTree(1, structure, {}, filters.SaveToString()); }), 0);
}

TEST_F(OlapEngineDemo, StatementsRunReadOnlyAndScriptsOnlyAsTheCubesOwn) {
  const auto count = [] { return Sql("select count(*), sum(qnt) from sales"); };
  const auto before = count();
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0][0], std::to_string(kSalesRows));
  const struct {
    const char* text;
    const char* mode;
    int32_t refusal;  // 0: answered; -1: refused by the database
  } cases[] = {
      {"select dish from sales where dish = 'x'; ", "0", 0},
      {"update sales set qnt = 0", "0", -1},
      {"update sales set qnt = 0", "2", -1},
      {"select 1; update sales set qnt = 0", "0", 5117},
      {"commit; update sales set qnt = 0", "2", 5117},
      {"select ';' as x -- ; update\n", "0", 0},
      {"select 1\nGO\nupdate sales set qnt = 0", "0", 5117},
      {"delete from sales", "1", 5117},
      {"select 1", "3", 5114},
  };
  for (const auto& c : cases) {
    const int32_t code = RefusalOf([&] { SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer, c.text, c.mode); });
    if (c.refusal < 0)
      EXPECT_NE(code, 0) << c.text;
    else
      EXPECT_EQ(code, c.refusal) << c.text;
  }
  EXPECT_EQ(count(), before) << "nothing was written";
}

TEST_F(OlapEngineDemo, CubeQueriesAreGeneratedAndTheirNewColumnsNamedWithTheirTypes) {
  const auto query = [](const TArrayOfConst& args) {
    TRPCResults answer;
    RPCExecChecked(TDemoLogin::kServer, "RefCubeSQLQuery", args, answer, 300000);
    return GetConstArgStr(answer, 0, "");
  };
  // The generated statement of the sales cube runs in the reporting database.
  const std::string generated = query({TVarRec(int32_t(1))});
  ASSERT_NE(generated.find("vvq7CubeView1"), std::string::npos) << generated;
  EXPECT_NE(Sql("select count(*) from (" + generated + "\n) q")[0][0], "0") << generated;

  const auto before = Sql("select sum(qnt) from sales");
  // Only columns the cube has no field for come back, each after its type's
  // character (1 text, 6 float, 11 date-time); nothing is read or written.
  const struct {
    const char* text;
    std::string added;  // "!" + code: refused with it
  } cases[] = {
      {"select dish, restaurant, summa from sales", ""},
      {"select DISH, qnt * 2.5::float8 as twice, saledate as sold, 'x'::varchar(4) as tag from sales;  ",
       std::string("\x06twice,\x0bsold,\x01tag")},
      {"select 1 as a; update sales set qnt = 0", "!5117"},
      {"update sales set qnt = 0 returning dish", "!-1"},
  };
  for (const auto& c : cases) {
    std::string got;
    const int32_t code = RefusalOf([&] { got = query({TVarRec(int32_t(1)), TVarRec("|" + std::string(c.text))}); });
    if (c.added.starts_with("!-"))
      EXPECT_NE(code, 0) << c.text;
    else if (c.added.starts_with("!"))
      EXPECT_EQ(code, std::stoi(c.added.substr(1))) << c.text;
    else
      EXPECT_EQ(got, c.added) << c.text;
  }
  EXPECT_EQ(Sql("select sum(qnt) from sales"), before) << "nothing was written";
  EXPECT_EQ(RefusalOf([&] { query({TVarRec(int32_t(77))}); }), 5113);
  EXPECT_EQ(RefusalOf([&] { query({TVarRec(int32_t(1)), TVarRec("select 1")}); }), 5114);
}

// The query editor on the chain: "Generate" shows the server's statement; a
// query with a "DEFINE:" block asks before adding the columns the server
// names, the block's type in place of the server's, and No stores nothing.
TEST_F(OlapEngineDemo, TheQueryEditorShowsTheServersStatementAndNoStoresNothing) {
  TScriptedContext context;
  auto* cube = ObjectAs<Tvq7OlapCube>(GetCollectionByRefNo(kOlapCubesRefNo, true, true)->FindItem(1));
  ASSERT_NE(cube, nullptr);
  const std::string stored = LoadSQLQuery(cube, 0);
  TRefServerCubeSQL server(ProgramServerCalls());
  TSQLScriptModel query(cube, true, server, ProgramDialogs());
  query.Text.clear();
  query.Generate();
  EXPECT_NE(query.Text.find("vvq7CubeView1"), std::string::npos) << query.Text;

  const int32_t fields = cube->GetFields()->GetCount();
  query.Text = "select DISH, qnt * 2.5::float8 as twice from sales /* DEFINE:\r\nTWICE=ftCurrency;\r\n*/";
  context.Dialogs.AnswerYesNo(false);
  EXPECT_TRUE(query.CloseQuery(true)) << "No still closes with OK";
  ASSERT_FALSE(context.Dialogs.Questions().empty());
  const std::string asked = context.Dialogs.Questions().back();
  EXPECT_EQ(asked.rfind("Following fields will be added to cube structure:", 0), 0u) << asked;
  EXPECT_NE(asked.find("twice\t\tCurrency Field"), std::string::npos) << asked;
  EXPECT_EQ(cube->GetFields()->GetCount(), fields);
  EXPECT_EQ(LoadSQLQuery(cube, 0), stored);
}

TEST_F(OlapEngineDemo, CubeRowsComeAsTheMemoryTableAndCutDataIsRefused) {
  TRPCResults results;
  RPCExecChecked(TDemoLogin::kServer, "RPCLoadCube2MemTbl", {TVarRec(int32_t(1)), TVarRec(int32_t(2))}, results,
                 300000);
  TMemoryTable rows;
  rows.LoadFromStrings(GetConstArgStr(results, 0, ""), GetConstArgStr(results, 1, ""));
  EXPECT_EQ(rows.RecordCount(), kSalesRows);
  RPCExecChecked(TDemoLogin::kServer, "RPCLoadCube2MemTbl", {TVarRec(int32_t(2)), TVarRec(int32_t(1))}, results,
                 300000);
  tdCubeStruct structure;
  structure.LoadFromText(GetConstArgStr(results, 2, ""));
  EXPECT_EQ(structure.Dims()->Count(), 2) << "RESTAURANT, WAITER";
  EXPECT_EQ(structure.Facts()->Count(), 1) << "SUMMA";

  const auto load = [](int32_t cube, int32_t mode) {
    TRPCResults answer;
    RPCExecChecked(TDemoLogin::kServer, "RPCLoadCube2MemTbl", {TVarRec(cube), TVarRec(mode)}, answer, 300000);
  };
  EXPECT_EQ(RefusalOf([&] { load(1, 7); }), 5114);
  EXPECT_EQ(RefusalOf([&] { load(77, 2); }), 5113);

  // Data cut short on the server is refused for the rows and the tree.
  auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, 3, true));
  Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(kDemoReportServer, kOlapCubesRefNo, false, cube->GetIdent());
  ASSERT_NE(status, nullptr);
  const std::string whole = status->GetBlobString("Data");
  status->SetBlobString("Data", whole.substr(0, whole.size() - 3));
  EXPECT_EQ(RefusalOf([&] { load(3, 2); }), 5118);
  RefServerName = TDemoLogin::kServer;
  EXPECT_EQ(RefusalOf([&] { ServerTree(3, StructureText({3, {"RESTAURANT"}, {}, {{"SUMMA", faSUM}}})); }), 5118);
}

TEST_F(OlapEngineDemo, RecalculationBuildsCubesAgainFromTheReportingDatabase) {
  RefServerName = TDemoLogin::kServer;
  const std::string structure = StructureText({2, {"RESTAURANT", "WAITER"}, {}, {{"SUMMA", faSUM}}});
  const std::string before = ServerTree(2, structure);
  auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, 2, true));
  ASSERT_NE(cube, nullptr);
  Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(kDemoReportServer, kOlapCubesRefNo, false, 2);
  ASSERT_NE(status, nullptr);
  const uint32_t version = status->FDataVer;

  for (const bool all : {false, true}) {
    status->SetBlobString("Data", "not a cube");
    EXPECT_EQ(RefusalOf([&] { ServerTree(2, structure); }), 5118);
    if (all) {
      TRPCResults results;
      RPCExecChecked(TDemoLogin::kServer, "RefRecalcCubes", {}, results, 300000);
    } else {
      EXPECT_TRUE(SetServerCustProp(cube, "recalcuateCube", "", 300000));
    }
    EXPECT_EQ(ServerTree(2, structure), before) << "the view's rows are the history's, all=" << all;
  }
  // The manager catches up with the new data version and fetches the new file.
  bool fatal = false;
  GetAndApplyEvents(TDemoLogin::kServer, {status->GetCollection()}, fatal);
  EXPECT_FALSE(fatal);
  EXPECT_NE(status->FDataVer, version);
  TMemoryTable rows;
  LoadCubeDataFile(GetCubeFile(cube, kDemoReportServer), rows);
  EXPECT_EQ(rows.RecordCount(), kSalesRows);
}

TEST_F(OlapEngineDemo, StaffAreServedOnlyWhenTheirRoleListsTheReportServer) {
  constexpr int32_t kManagersRole = 13;
  auto* managers = ObjectAs<TRole>(FindItemByRefNo(kRolesRefNo, kManagersRole, true));
  ASSERT_NE(managers, nullptr);
  EditAndPost(managers, [managers] { managers->SetReportServer(kDemoReportServer, true); });
  const struct {
    const char* user;
    int32_t refusal;
  } cases[] = {
      {"Anna", 5116},  // a waiter
      {"Maria", 0},    // a manager, whose role now lists the report server
  };
  RefServerName = TDemoLogin::kServer;
  for (const auto& c : cases) {
    chain_.Logout();
    chain_.Login(c.user, chain_.StaffPassword());
    EXPECT_EQ(RefusalOf([] {
                ServerTree(2, StructureText({2, {"WAITER"}, {}, {{"SUMMA", faSUM}}}));
              }),
              c.refusal)
        << c.user;
    EXPECT_EQ(RefusalOf([] { SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer, "select 1", "0"); }), c.refusal)
        << c.user;
  }
}

TEST_F(OlapEngineDemo, ADoubleClickInTheReceiptsCubeOpensThatReceipt) {
  RefServerName = TDemoLogin::kServer;
  InitCubeEngineBinding();
  InstallCubeEngine();
  InstallCubeWindow();
  // The window's placement goes to this test's folder.
  const std::string base = StoreBaseFolder();
  SetStoreBaseFolder(temp_.Path());
  // Restored after the window below has closed and stored its placement.
  ScopeExit restoreBase([&base] { SetStoreBaseFolder(base); });
  std::vector<TOlapReceiptRequest> opened;
  ShowOlapReceiptHook.Set([&opened](const TOlapReceiptRequest& r) { opened.push_back(r); });
  ScopeExit reset([] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "CubeWindow") w->close();
    QApplication::processEvents();
    ShowOlapReceiptHook.Reset();
    CubeWindowHook.Reset();
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  });
  auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, kDemoReceiptsCube, true));
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetItemName(), "Receipts");
  // The reporting database holds the same checks.
  EXPECT_EQ(Sql("select checknum, coalesce(nullif(invoicenum, ''), '-'), summa from receipts order by checknum"),
            (std::vector<std::vector<std::string>>{{"1001", "-", "11.2"}, {"1002", "INV-2026-0042", "14.07"}}));

  // The window the cube list opens; the report goes with it.
  auto* report = new TvqOLAPReport(ProgramOlapReportContext(ProgramDialogs()), kDemoReportServer);
  report->SetCube(cube);
  report->Show(false, false);
  QTableWidget* table = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "CubeWindow" && w->isVisible()) table = w->findChild<QTableWidget*>("PivotTable");
  ASSERT_NE(table, nullptr);
  int row = -1;
  std::string shown;
  for (int r = 0; r < table->rowCount(); ++r) {
    shown += table->item(r, 0)->text().toStdString() + "|";
    if (table->item(r, 0)->text().trimmed() == "1002") row = r;
  }
  ASSERT_GE(row, 0) << shown;
  EXPECT_EQ(table->item(row, 1)->text().toStdString(), "14.07");
  emit table->cellDoubleClicked(row, 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].CheckNum, "1002");
  EXPECT_EQ(opened[0].CashGroup, 1);
  EXPECT_EQ(opened[0].ServerName, TDemoLogin::kServer);
}

}  // namespace
}  // namespace vq::test
