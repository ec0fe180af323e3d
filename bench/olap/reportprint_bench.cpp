// The tree builder printing a pivot of 100,000 leaf rows of 10 facts (1,000
// groups of 100) into graphic report pages, beside the baseline: a plain walk
// over the same tree formatting every value the report prints.
#include <benchmark/benchmark.h>

#include <string>

#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/report/olaprepglobs.h"
#include "olap/report/repbuildertree.h"
#include "rtl/format.h"

namespace vq {
namespace {

constexpr int kGroups = 1000;
constexpr int kLeaves = 100;
constexpr int kFacts = 10;

struct BenchHost : IReportBuilderHost {
  tdCubeStruct cube;
  tdCubeStruct& CubeStruct() override { return cube; }
  bool UseSystemNames() override { return false; }
  std::string ReportTitle() override { return "Sales"; }
  std::string FilterText() override { return {}; }
  int32_t FilterCount() override { return 0; }
  void SetVersionNo(const std::string&) override {}
  std::string RepName() override { return "Sales"; }
  void SetRepName(const std::string&) override {}
  void SetReportData(const std::string&, const std::string&) override {}
  bool IsNewReport() override { return false; }
  void SetNewReport(bool) override {}
  bool HidesSaveButton() override { return false; }
  bool AskReportName(std::string&) override { return false; }
  bool ReportNameInUse(const std::string&) override { return false; }
  void ShowError(const std::string&) override {}
  void TakeEngineStructure() override {}
  void StoreReport(bool) override {}
  void SetDocumentFlag() override {}
  void SetPaper(int32_t, bool) override {}
  std::string CubeText(int32_t, const std::string& text) override { return text; }
  std::string DictionaryExtension() override { return {}; }
  int32_t DictionaryCharset(bool) override { return 0; }
  std::string Translate(const std::string& text) override { return text; }
};

void FillTree(tdCubeData& data) {
  auto cols = [](TCubeNode& node, int seed) {
    TCubeCol* col = node.AddCol();
    for (int f = 0; f < kFacts; ++f) col->FactValues().Add(std::to_string(seed * 10 + f) + ".25");
  };
  cols(data.Root(), 0);
  for (int g = 0; g < kGroups; ++g) {
    TCubeNode* group = data.Root().AddChild();
    group->Caption = group->Key = "Waiter " + std::to_string(g);
    cols(*group, g);
    for (int l = 0; l < kLeaves; ++l) {
      TCubeNode* leaf = group->AddChild();
      leaf->Caption = leaf->Key = "Dish " + std::to_string(l);
      cols(*leaf, l);
    }
  }
}

struct TReportSetup {
  BenchHost host;
  std::unique_ptr<TfrRepBuilder> builder;
  TReportSetup() {
    for (const char* name : {"WAITER", "DISH", "HOUR"}) {
      auto* dim = static_cast<tdCubeDim*>(host.cube.Dims()->Add());
      dim->FFieldName = dim->FCaption = name;
      dim->FDimAxis = daVertDim;
      dim->FPosition = host.cube.Dims()->Count();
    }
    host.cube.Dims()->Dim(0)->FDimFlags.Include(dfTotal);
    for (int f = 0; f < kFacts; ++f) {
      auto* fact = static_cast<tdCubeFact*>(host.cube.Facts()->Add());
      fact->FFieldName = fact->FCaption = "FACT" + std::to_string(f);
    }
    TOLAPRepParams& params = OLAPRepParams();
    params.SetDefaults();
    params.FGroupCount = 1;
    params.FRowHeight = 16;
    params.FColWidth = 60;
    params.FFontSize = 8;
    builder = std::make_unique<TfrRepBuilder>(host);
    builder->Build();
    FillTree(builder->CubeData());
  }
};

void CubeReportPrint(benchmark::State& state) {
  TReportSetup setup;
  for (auto _ : state) {
    setup.builder->PrintDocument();
    benchmark::DoNotOptimize(setup.builder->Document().Prepared().size());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kGroups) * kLeaves * kFacts);
}
BENCHMARK(CubeReportPrint)->Unit(benchmark::kMillisecond);

void CubeReportPrintBaseline(benchmark::State& state) {
  TReportSetup setup;
  TFormatSettings settings;
  for (auto _ : state) {
    size_t chars = 0;
    for (int g = 0; g < setup.builder->CubeData().Root().ChildCount(); ++g) {
      TCubeNode* group = setup.builder->CubeData().Root().Child(g);
      chars += group->Caption.size();
      for (int l = 0; l < group->ChildCount(); ++l) {
        TCubeNode* leaf = group->Child(l);
        chars += leaf->Caption.size();
        TStringList& values = leaf->OwnCol(0)->FactValues();
        for (int f = 0; f < values.Count(); ++f) {
          double v = 0;
          TryStrToFloat(values[f], v, settings);
          chars += Format("%2.2n", {v}, settings).size();
        }
      }
    }
    benchmark::DoNotOptimize(chars);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kGroups) * kLeaves * kFacts);
}
BENCHMARK(CubeReportPrintBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
