// After the manager's start-up the OLAP reports find a cube engine under
// the cube library's name, and a cube of a memory table pivots through it.
#include <gtest/gtest.h>

#include <algorithm>

#include "olap/cube/cryptstream.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "rtl/streams.h"
#include "rtl/sysutils.h"
#include "shell/frame/mainframe.h"
#include "shell/frame/managerhooks.h"
#include "ui/about.h"
#include "ui/ui_fixture.h"

namespace vq {
namespace {

class ManagerCubeEngineTest : public uitest::GuiFixture {
 protected:
  ManagerCubeEngineTest() {
    // Only the start-up may put the engine in place.
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
  }
  ~ManagerCubeEngineTest() override { UnloadCubeLibrary(); }
};

TEST_F(ManagerCubeEngineTest, TheStartUpInstallsAnEngineThatPivotsAMemoryTable) {
  EXPECT_THROW(LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini"), Exception) << "nothing before the start-up";
  StartManagerProgram();
  EXPECT_FALSE(LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini"));
  ASSERT_TRUE(CubeLibraryLoaded());
  EXPECT_EQ(CubeEntries().SetCubeIndex(0, 0), 0);

  TMemoryTable table;
  table.SetFieldDefs({{.Name = "HALL", .DataType = 1, .Size = 20}, {.Name = "SUMMA", .DataType = 6}});
  for (const auto& [hall, summa] : {std::pair{"Main", 7.5}, {"Terrace", 3.25}, {"Main", -2.5}, {"Bar", 4.0}}) {
    table.Append();
    table.SetValue(0, Variant(std::string(hall)));
    table.SetValue(1, Variant(summa));
    table.Post();
  }
  tdCubeStruct structure;
  auto* hall = static_cast<tdCubeDim*>(structure.Dims()->Add());
  hall->PutFieldName("HALL");
  hall->FDimAxis = daVertDim;
  auto* summa = static_cast<tdCubeFact*>(structure.Facts()->Add());
  summa->PutFieldName("SUMMA");
  summa->FAggrID = faSUM;

  int32_t cube = 0;
  CheckCubeResult(CubeEntries().CreateCube(&cube, nullptr));
  CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
  CheckCubeResult(LoadCubeFromMemoryTable(table));
  TMemoryStream stream;
  CheckCubeResult(CubeEntries().GetCubeTree(&stream));
  stream.SetPosition(0);
  tdCubeData tree;
  tree.LoadFromStream(stream);
  ASSERT_EQ(tree.Root().ChildCount(), 3);
  const std::pair<const char*, const char*> halls[] = {{"Bar", "4"}, {"Main", "5"}, {"Terrace", "3.25"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tree.Root().Child(i)->Caption, halls[i].first);
    EXPECT_EQ(tree.Root().Child(i)->OwnCol(0)->FactValues()[0], halls[i].second) << halls[i].first;
  }
  EXPECT_EQ(tree.Root().OwnCol(0)->FactValues()[0], "12.25");
  CheckCubeResult(CubeEntries().DeleteCube(cube));
}

// The about box reports the cube engine the program runs with: its version
// once it is loaded, "Not loaded" before.
TEST_F(ManagerCubeEngineTest, TheAboutBoxShowsTheLoadedEnginesVersion) {
  StartManagerProgram();
  TfmMain frame([] { return false; });
  EXPECT_FALSE(frame.AboutContext().CubeLibraryLoaded);
  ASSERT_FALSE(LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini"));
  TAboutContext context = frame.AboutContext();
  EXPECT_TRUE(context.CubeLibraryLoaded);
  EXPECT_FALSE(context.CubeLibraryVersion.empty());
  EXPECT_EQ(context.CubeLibraryVersion, GetCubeVersion());
  context.ConnectionLost = true;
  std::vector<TAboutRow> rows = AboutTemplateRows();
  FillAboutRows(rows, context);
  const auto engine =
      std::find_if(rows.begin(), rows.end(), [](const TAboutRow& r) { return r.Caption == "Cube engine"; });
  ASSERT_NE(engine, rows.end());
  EXPECT_EQ(engine->Value, GetCubeVersion().substr(0, 40));
}

}  // namespace
}  // namespace vq
