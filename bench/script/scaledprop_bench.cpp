// Reading a scaled amount of a reference item from a script: a million reads
// of a price constant's TMoney through VQ7, each converted by the library's
// after-call hook, beside the same reads in C++ through the property record.
// Aim: the script within 30x of the baseline.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "domain/menu/prices.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/typinfo.h"
#include "script/commonns.h"
#include "script/engine/engine.h"
#include "script/namespaces.h"

namespace vq {
namespace {

constexpr int kReads = 1000000;
constexpr int32_t kConstant = 1;

const char* const kSum =
    "var total: double; i: integer; c: TPriceConstant;\n"
    "begin\n"
    "  c := TPriceConstant(VQ7.FindItemBySifr(vqRefPriceConstants, 1));\n"
    "  total := 0;\n"
    "  for i := 1 to 1000000 do total := total + c.Value;\n"
    "end.";

// One price constant of 12.50, made once in the program's registry.
TPriceConstant* Constant() {
  static TPriceConstant* constant = [] {
    if (AllReferences() == nullptr) StartBaseReferenceManager(false, "BENCH");
    RefCollectionNames()[kPriceConstantsRefNo] = "PRICECONSTANTS";
    auto* constants = ObjectAs<TPriceConstants>(static_cast<TObject*>(CollectionByRefNo(kPriceConstantsRefNo)));
    if (constants == nullptr) {
      constants = new TPriceConstants;
      constants->SetName("PRICECONSTANTS");
    }
    auto* c = static_cast<TPriceConstant*>(constants->CreateItem(kConstant));
    c->FValue = TMoney(1250);
    constants->MarkLoaded();
    return c;
  }();
  return constant;
}

void ScaledPropertyRead(benchmark::State& state) {
  Constant();
  script::RegisterScriptNamespaces();
  script::TScriptEngine engine;
  engine.Limits.MaxSteps = 0;
  engine.OnCompileImport = [](script::TScriptEngine& e) {
    script::GlobalScriptNamespaces().RegisterCompileTimeTypes(nullptr, e);
    script::GlobalScriptNamespaces().RegisterRuntimeClasses(nullptr, e);
  };
  engine.OnCompileStart = [](script::TScriptEngine& e) {
    script::GlobalScriptNamespaces().RegisterCompileTimeFunctions(nullptr, e);
  };
  if (!engine.Compile(kSum)) {
    state.SkipWithError("the sum does not compile");
    return;
  }
  script::GlobalScriptNamespaces().BindRuntimeObjects(nullptr, engine);
  for (auto _ : state) {
    if (!engine.RunMain()) {
      state.SkipWithError(engine.LastErrorText().c_str());
      return;
    }
    benchmark::DoNotOptimize(engine.Global("total")->I);
  }
  if (engine.Global("total")->I != int64_t(kReads) * 12500000) state.SkipWithError("the sum is wrong");
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(ScaledPropertyRead)->Unit(benchmark::kMillisecond);

void ScaledPropertyReadBaseline(benchmark::State& state) {
  TPriceConstant* c = Constant();
  const TPropInfo* value = c->ClassType()->FindProperty("Value");
  for (auto _ : state) {
    double total = 0;
    for (int i = 0; i < kReads; ++i) total += double(GetInt64Prop(c, value)) / 100.0;
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(ScaledPropertyReadBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
