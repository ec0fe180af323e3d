// LayoutScript: a master band over 10,000 records whose band script builds a
// memo's text from its own record and from the records of 0 or 4 further
// datasets (1 and 5 datasets in the program); LayoutScriptBaseline has the
// same effect through a C++ script runner that reads the same cells.
#include <benchmark/benchmark.h>

#include <string>

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/script/pdinterp.h"
#include "script/commonns.h"

namespace {

using namespace vq;

constexpr int kScriptRecords = 10000;

struct ScriptLayout {
  TPDReport report;
  TPDDataSource source;
  TPDMemo* memo = nullptr;
  TPDDataSet* lines = nullptr;
  std::vector<TPDDataSet*> extras;

  explicit ScriptLayout(int dataSets) {
    lines = AddDataSet("Lines", kScriptRecords);
    for (int i = 1; i < dataSets; ++i) extras.push_back(AddDataSet("Extra" + std::to_string(i), 1));
    report.TwoPasses = false;
    report.SetDataSource(&source);
    TPDDocument* doc = report.AddPage();
    auto* band = new TPDBand(doc);
    band->SetName("bndLines");
    band->StoreTop(1);
    band->SetBandType(btMasterData);
    band->SetDataSetName("Lines");
    band->SetHeight(1);
    band->Header()->StoreSize(0);
    band->Body()->StoreSize(1);
    band->Footer()->StoreSize(0);
    memo = new TPDMemo(band);
    memo->SetName("memLine");
    memo->SetWidth(40);
    memo->Content()->Add("[Name]");
    std::string text = "Lines.Name + ' x' + IntToStr(Lines.Qty)";
    for (int i = 1; i < dataSets; ++i) text += " + Extra" + std::to_string(i) + ".Name";
    band->Script()->Add("begin memLine.Text := " + text + "; end");
  }
  TPDDataSet* AddDataSet(const std::string& name, int rows) {
    auto* d = new TPDDataSet;
    d->SetName(name);
    d->SetSystemName(name);
    d->FieldDefs()->AddField(TPDVarType::vtString, "Name");
    d->FieldDefs()->AddField(TPDVarType::vtInteger, "Qty");
    d->FieldDefs()->AddField(TPDVarType::vtFrac, "Price");
    d->SetRawRecCount(rows);
    for (int r = 0; r < rows; ++r) {
      d->SetValueAt(r, 0, VarFromStr("Dish " + std::to_string(r)));
      d->SetValueAt(r, 1, VarFromInt(1 + r % 5));
      d->SetValueAt(r, 2, VarFromFrac(1500000 + r % 100 * 10000));
    }
    source.AddDataSet(d);
    return d;
  }
};

void LayoutScript(benchmark::State& state) {
  script::RegisterScriptNamespaces();
  InstallLayoutScripts();
  ScriptLayout layout(int(state.range(0)));
  for (auto _ : state) {
    layout.report.Prepare();
    benchmark::DoNotOptimize(layout.report.Printer()->OutBufList()->Count());
  }
  ResetLayoutScripts();
  state.SetItemsProcessed(state.iterations() * kScriptRecords);
}
BENCHMARK(LayoutScript)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void LayoutScriptBaseline(benchmark::State& state) {
  ScriptLayout layout(int(state.range(0)));
  layout.report.ScriptRunner = [&layout](TPDReport& report, const std::string& procedure) {
    if (procedure != "bndLines") return;
    TPDDataSet* ds = report.CurrentDocument()->CurrentBand->GetDataSet();
    std::string text = VarToText(ds->GetValue(0)) + " x" + std::to_string(VarToInt64(ds->GetValue(1)));
    for (TPDDataSet* extra : layout.extras) text += VarToText(extra->GetValue(0));
    layout.memo->SetText(text);
  };
  for (auto _ : state) {
    layout.report.Prepare();
    benchmark::DoNotOptimize(layout.report.Printer()->OutBufList()->Count());
  }
  state.SetItemsProcessed(state.iterations() * kScriptRecords);
}
BENCHMARK(LayoutScriptBaseline)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace
