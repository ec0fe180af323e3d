// The demo's "Waiter ranking" cube through the report filters: vq7refserv
// --init-reporting seeds a private PostgreSQL cluster with the demo's sales,
// the server runs with it as its reporting database, and the manager's OLAP
// report on the cube picks the role's only report server in the filter
// settings form. That loads the server's cube into the engine, whose trees,
// whole and under a one-restaurant value filter, are the reporting
// database's GROUP BY, and whose waiters the waiter row then offers.
#include <gmock/gmock.h>

#include "core/system/servercalls.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/staff/access.h"
#include "domain/staff/employees.h"
#include "domain/staff/manuser.h"
#include "inspector/base/propreg.h"
#include "kernel/programcontext.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubeengine.h"
#include "olap/cube/cubefile.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/filters/filteritems.h"
#include "olap/filters/filterpropeditors.h"
#include "olap/filters/refcubedim.h"
#include "olap/filters/reffilteritems.h"
#include "olap/filters/reportfiltersettings.h"
#include "olap/report/vqolapreport.h"
#include "olap/sql/reportcalls.h"
#include "refs/items/custprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "support/demologin.h"
#include "support/reportingdemo.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

constexpr int32_t kWaiterRankingCube = 2;
constexpr int32_t kDemoReportServer = 1;

using Rows = std::vector<std::vector<std::string>>;

class WaiterRankingDemo : public ReportingDemoSuite<uitest::GuiFixture> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartChain(chain_));
    SetCubeBufferPath(temp_.File("cubes") + "/");
    RefServerName = TDemoLogin::kServer;
    InitCubeEngineBinding();
    InstallCubeEngine();
    LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
    RegisterStandardPropertyEditors();
    RegisterOLAPReportFilterEditors();
  }
  void TearDown() override {
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    SetCubeBufferPath("Cubes/");
    chain_.Stop();
  }

  static Rows Sql(const std::string& text) {
    TMemoryTable rows = SQLExecOnServer(ProgramServerCalls(), TDemoLogin::kServer, text, "0");
    Rows out;
    for (rows.First(); rows.Next();) {
      out.emplace_back();
      for (size_t f = 0; f < rows.FieldDefs().size(); ++f) out.back().push_back(rows.Value(int32_t(f)).AsString());
    }
    return out;
  }

  // The editor of a row of the settings, bound to it.
  static std::unique_ptr<TvqPropertyEditor> EditorOf(TOLAPReportFilterSettings& settings, const std::string& row) {
    std::vector<const TPropInfo*> props;
    CustomPropsOfInstance(&settings, props, 0);
    for (const TPropInfo* prop : props)
      if (prop->Name == row) {
        std::unique_ptr<TvqPropertyEditor> editor(GetPropertyEditorClass(prop, &settings)->Create(nullptr, 1, nullptr));
        editor->SetPropEntry(0, &settings, prop);
        return editor;
      }
    return nullptr;
  }

  TTempFolder temp_{"vqwaiterranking"};
  TDemoLogin chain_;
};

// The engine's tree of the report: restaurant and waiter captions with the
// SUMMA of each waiter, in tree order.
Rows EngineTree(int summa) {
  TMemoryStream stream;
  CheckCubeResult(CubeEntries().GetCubeTree(&stream));
  stream.Seek(0, soBeginning);
  tdCubeData tree;
  tree.LoadFromStream(stream);
  Rows out;
  for (int32_t r = 0; r < tree.Root().ChildCount(); ++r) {
    TCubeNode* restaurant = tree.Root().Child(r);
    for (int32_t w = 0; w < restaurant->ChildCount(); ++w) {
      TCubeNode* waiter = restaurant->Child(w);
      out.push_back({restaurant->Caption, waiter->Caption, waiter->OwnCol(0)->FactValues()[size_t(summa)]});
    }
  }
  return out;
}

void ExpectSameFigures(const Rows& tree, const Rows& database) {
  ASSERT_EQ(tree.size(), database.size());
  for (size_t i = 0; i < tree.size(); ++i) {
    EXPECT_EQ(tree[i][0], database[i][0]) << i;
    EXPECT_EQ(tree[i][1], database[i][1]) << i;
    EXPECT_NEAR(std::stod(tree[i][2]), std::stod(database[i][2]), 1e-6) << tree[i][1];
  }
}

TEST_F(WaiterRankingDemo, ChoosingTheServerLoadsTheCubeWhoseTreesAreTheDatabasesGrouping) {
  // The manager's role lists the demo's report server alone.
  auto* role = ObjectAs<TRole>(static_cast<TObject*>(FindItemByRefNo(kRolesRefNo, CurrentManUser().FRole, false)));
  ASSERT_NE(role, nullptr);
  TReferentCollection* servers = CollectionByRefNo(kReportServersRefNo);
  ASSERT_NE(servers, nullptr);
  for (int32_t i = 0; i < servers->GetCount(); ++i)
    role->SetReportServer(servers->Item(i)->GetIdent(), servers->Item(i)->GetIdent() == kDemoReportServer);

  auto* cube = ObjectAs<Tvq7OlapCube>(FindItemByRefNo(kOlapCubesRefNo, kWaiterRankingCube, true));
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetItemName(), "Waiter ranking");
  // The structure the demo keeps with the cube.
  TvqOLAPReport report(ProgramOlapReportContext(ProgramDialogs()), 0);
  report.SetCube(cube);
  // The report's layout: restaurants down, their waiters under them.
  tdCubeStruct* structure = report.GetCubeStruct();
  for (const char* name : {"RESTAURANT", "WAITER"}) {
    const int index = structure->Dims()->IndexOfName(name);
    ASSERT_GE(index, 0) << name << " in " << structure->AsText();
    static_cast<tdCubeDim*>(structure->Dims()->Field(index))->FDimAxis = daVertDim;
  }
  auto* waiter = static_cast<tdCubeDim*>(structure->Dims()->Field(structure->Dims()->IndexOfName("WAITER")));
  const int summa = structure->Facts()->IndexOfName("SUMMA");
  ASSERT_GE(summa, 0);
  // A text dimension bound to no collection is filtered by the cube's values.
  ASSERT_EQ(report.FilterItemClassFor(waiter), TMiscFilterItem::StaticClass());

  // The filters as the report's settings form shows them: choosing the
  // role's report server loads its cube into the engine.
  TFilterItems& items = *report.FilterItems();
  items.Add(TFilterItem::CreateForDim(TMiscFilterItem::StaticClass(), waiter));
  items.Companion = report.CompanionFilterItems();
  tdVQ7CubeDim serverDim;
  serverDim.PutFieldName("SERVER");
  serverDim.PutCaption("SERVER");
  serverDim.PutCollectionName(servers->GetNameText());
  items.Companion->Add(TFilterItem::CreateForDim(TvqReportServFilterItem::StaticClass(), &serverDim));
  items.OnFilterSourceChanged = [&report] { return report.FilterSourceChanged(); };
  TOLAPReportFilterSettings settings;
  settings.SetArgs({TVarRec(static_cast<TObject*>(&items))});
  auto waiterRow = EditorOf(settings, "reportFilter000");
  ASSERT_NE(waiterRow, nullptr);
  std::string offered = "left over";
  static_cast<TMiscFilterItemEditor*>(waiterRow.get())->GetSelectValues(offered);
  EXPECT_EQ(offered, "") << "no server's cube is loaded yet";
  ASSERT_NE(EditorOf(settings, "customFilter000"), nullptr);
  ASSERT_TRUE(items.ServerData) << "choosing the server loads its cube";
  ASSERT_NE(report.ReportServer(), nullptr);
  EXPECT_EQ(report.ReportServer()->GetIdent(), kDemoReportServer);
  static_cast<TMiscFilterItemEditor*>(waiterRow.get())->GetSelectValues(offered);
  EXPECT_EQ(offered, "Anna,Ben,Clara,David") << "the waiter row offers the cube's waiters";

  // The whole cube: every restaurant's four seeded waiters with their sums.
  const Rows all =
      Sql("select restaurant, waiter, sum(summa) from sales group by restaurant, waiter order by restaurant, waiter");
  const Rows waiters = Sql("select distinct waiter from sales");
  EXPECT_EQ(waiters.size(), 4u) << "the demo's waiters";
  ExpectSameFigures(EngineTree(summa), all);

  // One restaurant as the engine's value filter: that restaurant's rows.
  ASSERT_FALSE(all.empty());
  const std::string only = all.back()[0];
  TCubeDimValues values;
  TCubeDimValue* value = values.Add();
  value->FDimName = "RESTAURANT";
  TStringList one;
  one.Add(only);
  value->SetValues(&one);
  values.SaveToCube();
  Rows expected;
  for (const auto& row : all)
    if (row[0] == only) expected.push_back(row);
  EXPECT_EQ(expected.size(), waiters.size());
  ExpectSameFigures(EngineTree(summa), expected);
}

}  // namespace
}  // namespace vq::test
