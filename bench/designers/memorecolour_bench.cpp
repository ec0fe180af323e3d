#include <benchmark/benchmark.h>

#include <QString>

#include <string>
#include <unordered_set>
#include <vector>

#include "designers/printlayout/pdmemonames.h"
#include "print/data/receiptds.h"
#include "print/pddb.h"
#include "print/pdmain.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

// A receipt layout: the receipt data source with a band over its dishes, and
// a memo content of 10,000 characters holding 1,000 bracketed names of it.
struct TReceiptMemo {
  TReceiptMemo() {
    RegisterLayoutClasses();
    RegisterPDDataClasses();
    RegisterReceiptDataSources();
    source.DefineDataSets();
    source.Prepare();
    report.AddPage();
    report.SetDataSource(&source);
    band = new TPDBand(report.GetPage(0));
    band->SetBandType(btMasterData);
    band->SetDataSetName("Dishes");
    std::vector<std::string> names;
    for (int d = 0; d < source.GetDataSetCount(); ++d) {
      const TPDDataSet& dataSet = *source.GetDataSet(d);
      for (int f = 0; f < dataSet.FieldDefs()->Count(); ++f) {
        const std::string field = dataSet.FieldDefs()->GetFieldDef(f)->FieldName();
        names.push_back(&dataSet == band->GetDataSet() ? field : dataSet.Name() + "." + field);
      }
    }
    std::string text;
    for (size_t i = 0; i < 1000; ++i) {
      std::string piece = "[" + names[(i * 7) % names.size()] + "] ";
      piece.resize(std::max<size_t>(piece.size(), 10), '.');
      text += piece.substr(0, std::max<size_t>(piece.size(), 10));
    }
    text.resize(std::max<size_t>(text.size(), 10000), ' ');
    content = QString::fromStdString(text);
    for (const std::string& name : names) known.insert(UpperCase(name));
  }
  TReceiptDataSource source;
  TPDReport report;
  TPDBand* band;
  QString content;
  std::unordered_set<std::string> known;
};

TReceiptMemo& Memo() {
  static TReceiptMemo memo;
  return memo;
}

void BM_MemoRecolour(benchmark::State& state) {
  TReceiptMemo& memo = Memo();
  for (auto _ : state) {
    // A fresh classifier each pass: nothing is known before the scan.
    const TLayoutNameClassifier names(&memo.report, memo.band);
    benchmark::DoNotOptimize(ContentColourSpans(memo.content, names));
  }
}
BENCHMARK(BM_MemoRecolour);

// One scan finding the same names, each looked up in a hash set.
void BM_MemoRecolourBaseline(benchmark::State& state) {
  TReceiptMemo& memo = Memo();
  for (auto _ : state) {
    std::vector<TColourSpan> spans;
    const QString& text = memo.content;
    for (qsizetype open = text.indexOf(u'['); open >= 0; open = text.indexOf(u'[', open + 1)) {
      const qsizetype close = text.indexOf(u']', open + 1);
      if (close < 0) break;
      if (memo.known.contains(UpperCase(text.mid(open + 1, close - open - 1).toStdString())))
        spans.push_back({int(open), int(close - open + 1), 0x008000});
      open = close;
    }
    benchmark::DoNotOptimize(spans);
  }
}
BENCHMARK(BM_MemoRecolourBaseline);

}  // namespace
}  // namespace vq
