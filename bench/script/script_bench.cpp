// The interpreter's speed on a loop of integer and fixed-point arithmetic, a
// function call and string appends, beside the same work in C++ (the
// baseline) in the same run. Aim: the script within 30x of the baseline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "script/engine/engine.h"

namespace {

constexpr int kIterations = 1000000;

const char* const kLoop =
    "function Mix(a, b: integer): integer;\n"
    "begin\n"
    "  Result := (a * 3 + b) mod 1000;\n"
    "end;\n"
    "var i, n: integer; total: int64; d: double; s: string;\n"
    "begin\n"
    "  total := 0; d := 0; s := '';\n"
    "  for i := 1 to 1000000 do\n"
    "  begin\n"
    "    n := Mix(i, n);\n"
    "    total := total + n * 2 - i div 7;\n"
    "    d := d + 0.25 * 2;\n"
    "    s := s + 'x';\n"
    "  end;\n"
    "end.";

void ScriptLoop(benchmark::State& state) {
  vq::script::TScriptEngine engine;
  engine.Limits.MaxSteps = 0;  // no step limit for the measurement
  if (!engine.Compile(kLoop)) {
    state.SkipWithError("the loop does not compile");
    return;
  }
  for (auto _ : state) {
    if (!engine.RunMain()) {
      state.SkipWithError(engine.LastErrorText().c_str());
      return;
    }
    benchmark::DoNotOptimize(engine.Global("total")->I);
  }
  state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(ScriptLoop)->Unit(benchmark::kMillisecond);

int Mix(int a, int b) { return (a * 3 + b) % 1000; }

void ScriptLoopBaseline(benchmark::State& state) {
  for (auto _ : state) {
    int n = 0;
    int64_t total = 0;
    int64_t d = 0;  // fixed point, times 10^6
    std::string s;
    for (int i = 1; i <= kIterations; ++i) {
      benchmark::DoNotOptimize(n = Mix(i, n));
      total = total + n * 2 - i / 7;
      d = d + (int64_t{250000} * 2000000) / 1000000;
      s += 'x';
    }
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * kIterations);
}
BENCHMARK(ScriptLoopBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
