// Card-reader processing: ProcessInput of one swiped input over 100
// algorithms of one device type (40 masks, 40 prefixes, 20 script
// functions), the program compiled once, beside the baseline of the same
// recognitions written in C++. McrSwipeFirstCall runs a new executor each
// time, so it pays for building and compiling the program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../repeat.h"
#include "../task0.h"
#include "domain/model/startup.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devicelookup.h"
#include "kernel/taskkernel.h"
#include "refs/items/refregistry.h"
#include "script/commonns.h"
#include "script/mcrexecutor.h"

namespace vq {
namespace {

constexpr int kMasks = 40;
constexpr int kPrefixes = 40;
constexpr int kScripts = 20;
constexpr int32_t kDeviceType = 1;
// Recognised by mask 7 only.
constexpr const char* kSwipe = "M071234";

std::string Two(int n) {
  char text[12];  // room for any int
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

void NameMcrCollections() {
  RefCollectionNames()[kMcrAlgorithmsRefNo] = "MCRALGORITHMS";
  RefCollectionNames()[kInpDevTypesRefNo] = "INPDEVTYPES";
  RefCollectionNames()[kDeviceDataLookUpItemsRefNo] = "DEVICEDATALOOKUPITEMS";
}

void SetUpAlgorithms() {
  static const bool done = [] {
    bench::EnsureTask0();
    InitDomainModel();
    if (AllReferences() == nullptr) StartBaseReferenceManager(false, "BENCH");
    script::RegisterScriptNamespaces();
    NameMcrCollections();
    TReferentCollection* types = NewCardReaderCollection(kInpDevTypesRefNo);
    types->SetName("INPDEVTYPES");
    static_cast<TInpDevType*>(types->CreateItem(kDeviceType))->FDeviceSignalConst = "DEV_MCR";
    types->MarkLoaded();
    auto* lookups = new TDeviceDataLookUpItems;
    lookups->SetName("DEVICEDATALOOKUPITEMS");
    lookups->MarkLoaded();
    auto* algorithms = new TMcrAlgorithms;
    algorithms->SetName("MCRALGORITHMS");
    int32_t ident = 0;
    auto add = [&](TMcrType type) {
      auto* a = static_cast<TMcrAlgorithm*>(algorithms->CreateItem(++ident));
      a->FStatus = rsActive;
      a->FObjType = mtEmployee;
      a->FAlgType = type;
      a->GetMcrDevTypes()->SetBit(kDeviceType, true);
      return a;
    };
    for (int i = 0; i < kMasks; ++i) add(mcrCheckMask)->FMCRMask = String35("M" + Two(i) + "iiii");
    for (int i = 0; i < kPrefixes; ++i) add(mcrCheckPrefix)->FPrefix = String35(";P" + Two(i));
    for (int i = 0; i < kScripts; ++i)
      add(mcrScript70)
          ->GetMcrScrpt()
          ->SetText("begin\n  Result := Copy(Parameter, 1, 3) = 'S" + Two(i) +
                    "';\n  if Result then Parameter := Copy(Parameter, 4, 100);\nend;");
    algorithms->MarkLoaded();
    return true;
  }();
  (void)done;
  NameMcrCollections();
}

void CheckResult(benchmark::State& state, const std::vector<std::string>& lines) {
  if (lines.size() != 1 || lines[0] != "8/1234") state.SkipWithError("the swipe was not recognised by mask 7 alone");
}

void BM_McrSwipe(benchmark::State& state) {
  SetUpAlgorithms();
  script::TMcrExecutor executor;
  script::TMCRParseResult results(kSwipe, 0);
  executor.ProcessInput(kDeviceType, 0, &results, kSwipe);  // compiles the program
  for (auto _ : state) {
    results.Clear();
    executor.ProcessInput(kDeviceType, 0, &results, kSwipe);
  }
  CheckResult(state, {results.Count() > 0 ? results.Get(0) : std::string()});
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_McrSwipe)->Apply(bench::Repeated);

void BM_McrSwipeFirstCall(benchmark::State& state) {
  SetUpAlgorithms();
  std::vector<std::string> lines;
  for (auto _ : state) {
    script::TMcrExecutor executor;
    script::TMCRParseResult results(kSwipe, 0);
    executor.ProcessInput(kDeviceType, 0, &results, kSwipe);
    lines.assign(1, results.Count() > 0 ? results.Get(0) : std::string());
  }
  CheckResult(state, lines);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_McrSwipeFirstCall)->Apply(bench::Repeated);

// The same 100 recognitions in C++ over the same algorithm items.
void BM_McrSwipeBaseline(benchmark::State& state) {
  SetUpAlgorithms();
  TReferentCollection* algorithms = CollectionByRefNo(kMcrAlgorithmsRefNo);
  const std::string input = kSwipe;
  std::vector<std::string> lines;
  for (auto _ : state) {
    lines.clear();
    for (int32_t i = 0; i < algorithms->GetCount(); ++i) {
      auto* a = static_cast<TMcrAlgorithm*>(algorithms->GetItem(i));
      if (a->FStatus != rsActive || !a->GetMcrDevTypes()->Contains(kDeviceType)) continue;
      std::string parameter;
      bool recognised = false;
      if (a->FAlgType == mcrCheckMask) {
        const std::string& mask = a->FMCRMask.Value();
        recognised = input.size() == mask.size() && input.compare(0, 3, mask, 0, 3) == 0;
        for (size_t k = 3; recognised && k < input.size(); ++k) recognised = input[k] >= '0' && input[k] <= '9';
        if (recognised) parameter = std::to_string(std::stoll(input.substr(3)));
      } else if (a->FAlgType == mcrCheckPrefix) {
        const std::string& prefix = a->FPrefix.Value();
        recognised = input.compare(0, prefix.size(), prefix) == 0;
        if (recognised) parameter = input.substr(prefix.size());
      } else if (a->FAlgType == mcrScript70) {
        const std::string tag = "S" + Two(int(a->GetIdent()) - kMasks - kPrefixes - 1);
        recognised = input.compare(0, 3, tag) == 0;
        if (recognised) parameter = input.substr(3);
      }
      if (recognised) lines.push_back(std::to_string(a->GetIdent()) + "/" + parameter);
    }
    benchmark::DoNotOptimize(lines.data());
  }
  CheckResult(state, lines);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_McrSwipeBaseline)->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
