#include "olap/report/olapgraphbuilder.h"
#include "olap/report/cubedesignerform.h"

#include <gtest/gtest.h>

#include "kernel/programcontext.h"
#include "kernel/scripteddialogs.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubemodel.h"
#include "olap/report/olapreport.h"
#include "olap/report/repbuildertree.h"
#include "print/graph/graphreport.h"
#include "print/qt/graphpreview.h"
#include "rtl/streams.h"

namespace vq {
namespace {

// An engine that answers one pivot tree; everything else does nothing.
std::string pivotTree;

void GraphEngineNothing() {}
int32_t GraphEngineCreate(int32_t* handle, IInterface*) {
  *handle = 1;
  return 0;
}
int32_t GraphEngineTree(TStream* tree) {
  tree->WriteBuffer(pivotTree.data(), int64_t(pivotTree.size()));
  return 0;
}
int32_t GraphEngineOk() { return 0; }

class GraphReportBuilder : public ::testing::Test {
 protected:
  GraphReportBuilder() : context_(&dialogs_) {
    for (const TCubeExport& e : CubeExports()) {
      const std::string name = e.Name;
      TCubeEntry entry = CubeEntry(&GraphEngineNothing);
      if (name == "_CreateCube") entry = CubeEntry(&GraphEngineCreate);
      if (name == "_GetCubeTree") entry = CubeEntry(&GraphEngineTree);
      if (name == "_DeleteCube" || name == "_SetCallbacks" || name == "_DefineCubeStruct" ||
          name == "_SyncCubeStruct" || name == "_SetCubeIndex" || name == "_SetValuesFilters" ||
          name == "_GetValuesFilters")
        entry = CubeEntry(&GraphEngineOk);
      library_.Entries.emplace_back(name, entry);
    }
    RegisterCubeLibrary("CubeDLL.dll", &library_);
    RegisterGraphReportBuilder();
    dialogs_.OnModal(&ShowGraphPreview, [this](const TGraphReport& report) -> QWidget* {
      shown_.push_back(report.ExportText());
      return nullptr;
    });
  }
  ~GraphReportBuilder() override {
    RegisterOlapReportBuilder(rtFR2, nullptr);
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    pivotTree.clear();
  }

  TScriptedDialogs dialogs_;
  TProgramContext context_;
  TCubeLibrary library_;
  std::vector<std::string> shown_;
};

TEST_F(GraphReportBuilder, AReportOfThePivotPrintsIntoThePreviewAndKeepsItsLayout) {
  tdCubeData tree;
  tree.Root().AddCol()->FactValues().Add("30");
  for (auto [hall, sum] : {std::pair{"Hall 1", "10"}, std::pair{"Terrace", "20"}}) {
    TCubeNode* h = tree.Root().AddChild();
    h->Caption = h->Key = hall;
    h->AddCol()->FactValues().Add(sum);
    TCubeNode* d = h->AddChild();
    d->Caption = d->Key = "Soup";
    d->AddCol()->FactValues().Add(sum);
  }
  TMemoryStream stream;
  tree.SaveToStream(stream);
  StreamToString(stream, pivotTree);

  TOlapReport report(ProgramOlapReportContext(ProgramDialogs()));
  report.GetRepParams()->FReportTitle = "Sales by hall";
  report.GetRepParams()->FGroupCount = 1;
  report.GetRepParams()->FRowHeight = 16;
  report.GetRepParams()->FColWidth = 88;
  report.GetRepParams()->FFontSize = 10;
  for (auto [name, caption] : {std::pair{"HALL", "Hall"}, std::pair{"DISH", "Dish"}, std::pair{"HOUR", "Hour"}}) {
    auto* dim = static_cast<tdCubeDim*>(report.GetCubeStruct()->Dims()->Add());
    dim->FFieldName = name;
    dim->FCaption = caption;
    dim->FDimAxis = daVertDim;
    dim->FPosition = report.GetCubeStruct()->Dims()->Count();
  }
  report.GetCubeStruct()->Dims()->Dim(0)->FDimFlags.Include(dfTotal);
  report.GetCubeStruct()->FvDrillDown = 2;  // the hours stay folded
  auto* fact = static_cast<tdCubeFact*>(report.GetCubeStruct()->Facts()->Add());
  fact->FFieldName = "SUMMA";
  fact->FCaption = "Sum";

  report.BuildReport(false);
  ASSERT_EQ(shown_.size(), 1u) << (dialogs_.Messages().empty() ? "" : dialogs_.Messages()[0].Text);
  // The halls' total closes the report.
  EXPECT_EQ(shown_[0], "Sales by hall\nDish Sum\nHall 1\nSoup 10.00\nTerrace\nSoup 20.00\n30.00\n");
  EXPECT_EQ(report.FVersionNo, "1.0.2.34");
  // The layout goes with the report and prints again from its text.
  const std::string layout = report.GetBuilder().LayoutText();
  EXPECT_NE(layout.find("bndTable_Body"), std::string::npos);
  report.FFRData = layout;
  report.BuildReport(false);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[1], shown_[0]);

  // The engine's print request previews; its design request opens the designer.
  report.FRepName = "Sales by hall";
  TMemoryStream request;
  request.WriteBuffer(pivotTree.data(), int64_t(pivotTree.size()));
  int32_t result = 0;
  report.PrintReport(&request, false, false, result);
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[2], shown_[0]);
  int designed = 0;
  dialogs_.OnModal(&RunCubeDesigner, [&](TfrRepBuilder& builder, TUserDialogs&) {
    ++designed;
    builder.SetModified(false);  // the user saved
    return true;
  });
  report.PrintReport(&request, false, true, result);
  EXPECT_EQ(designed, 1);
  EXPECT_EQ(shown_.size(), 3u) << "designing shows no preview";
  EXPECT_EQ(result, 1) << "saved in the designer";
}

}  // namespace
}  // namespace vq
