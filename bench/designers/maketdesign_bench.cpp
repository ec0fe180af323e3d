#include <benchmark/benchmark.h>

#include <string>

#include "designers/printlayout/pddesign.h"
#include "designers/printlayout/pdinsp.h"
#include "inspector/base/objinspector.h"
#include "kernel/programcontext.h"
#include "print/data/receiptds.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdview.h"

namespace vq {
namespace {

constexpr int kMemos = 1000;

// A receipt layout of one title band holding 1,000 memos, one per row, each
// naming a field of the receipt data source.
std::string LayoutOf1000Memos() {
  std::string text =
      "object Report: TPDReport\n  EngineVer = 1\n  Width = 40\n  object Sheet1: TPDDocument\n"
      "    Height = 1010\n    object bndTitle: TPDBand\n      Top = 1\n      Height = " +
      std::to_string(kMemos + 1) + "\n      Header.Size = " + std::to_string(kMemos + 1) +
      "\n      Body.Size = 0\n      Footer.Size = 0\n      BandType = btReportTitle\n";
  for (int i = 1; i <= kMemos; ++i)
    text += "      object mem" + std::to_string(i) + ": TPDMemo\n        Left = 0\n        Top = " + std::to_string(i) +
            "\n        Width = 30\n        Height = 1\n        Content.Strings = (\n"
            "          'No [PrintChecks.CheckNum]')\n      end\n";
  return text + "    end\n  end\nend\n";
}

const std::string& Layout() {
  static const std::string text = LayoutOf1000Memos();
  return text;
}

// Opened in display names over the receipt source's sample data, then OK:
// converted back, saved and run once.
void BM_MaketOpenOk(benchmark::State& state) {
  TUnattendedProgram program;
  TMaketOpening opening;
  opening.MaketName = "Fiscal receipt";
  opening.DocumentName = "Fiscal receipt";
  opening.DataSourceName = "TReceiptDataSource";
  opening.ReadText = [] { return Layout(); };
  for (auto _ : state) {
    TMaketSession session(opening, ProgramDialogs());
    TPDListModel view;
    TvqInspectorModel grid{ProgramDialogs()};
    TObjInspModel inspector(grid);
    TMaketDesign design(session, view, inspector, ProgramDialogs());
    std::string text = session.SystemText();
    design.TrialRun();
    benchmark::DoNotOptimize(text.size());
  }
}
BENCHMARK(BM_MaketOpenOk)->Unit(benchmark::kMillisecond);

// The same layout loaded, saved and run without the designer.
void BM_MaketOpenOkBaseline(benchmark::State& state) {
  TUnattendedProgram program;
  RegisterLayoutClasses();
  RegisterPDDataClasses();
  RegisterReceiptDataSources();
  for (auto _ : state) {
    TReceiptDataSource source;
    source.DefineDataSets();
    try {
      source.MakeSampleData();
    } catch (const Exception&) {
      // Without reference data the datasets stay empty, as in the designer.
    }
    TPDReport report;
    report.SetDataSource(&source);
    report.LoadFromString(Layout());
    std::string text = report.SaveToString();
    TPDReport run;
    run.SetDataSource(&source);
    run.LoadFromString(text);
    run.Prepare();
    report.SetDataSource(nullptr);
    run.SetDataSource(nullptr);
    benchmark::DoNotOptimize(text.size());
  }
}
BENCHMARK(BM_MaketOpenOkBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
