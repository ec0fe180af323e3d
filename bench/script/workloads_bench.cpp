// The interpreter beside C++, Lua 5.4 and Python 3 on the same three
// workloads: a sum of i*i over ten million (modulo a prime, so no side
// overflows), a naive Fib(27), and a string list (300,000 numbers as text,
// searched and measured). Each case reports the processor time of the
// workload alone (UseManualTime), which a busy machine disturbs far less than
// wall time: the interpreters time themselves and print it, so their
// start-up does not count. Read with bench/ratios (wall time, its default):
//   X            / XBaseline            the script against C++
//   XVsLua       / XVsLuaBaseline       the script against lua5.4 (aim: under 4x)
//   XVsPython    / XVsPythonBaseline    the script against python3 (aim: under 1x)
// An interpreter that is not installed skips its cases. Every case checks
// its result against the C++ one, so all sides do the same work.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "../tempfolder.h"
#include "script/engine/engine.h"

namespace {

// The calling thread's processor time, in seconds.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct TWorkload {
  const char* Name;
  const char* Pascal;  // leaves its answer in the global r (or n and total)
  const char* Lua;     // prints the answer and its processor milliseconds
  const char* Python;  // prints the answer and its processor milliseconds
};

const TWorkload kSum{"Sum",
                     "var i, r: int64;\n"
                     "begin\n"
                     "  r := 0;\n"
                     "  for i := 1 to 10000000 do\n"
                     "    r := (r + i * i) mod 1000000007;\n"
                     "end.",
                     "local t = os.clock()\n"
                     "local r = 0\n"
                     "for i = 1, 10000000 do r = (r + i * i) % 1000000007 end\n"
                     "print(r, (os.clock() - t) * 1000)\n",
                     "import time\n"
                     "def main():\n"
                     "    r = 0\n"
                     "    for i in range(1, 10000001):\n"
                     "        r = (r + i * i) % 1000000007\n"
                     "    return r\n"
                     "t = time.process_time(); r = main(); print(r, (time.process_time() - t) * 1000)\n"};

const TWorkload kFib{"Fib",
                     "function Fib(n: integer): integer;\n"
                     "begin\n"
                     "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\n"
                     "end;\n"
                     "var r: integer;\n"
                     "begin\n"
                     "  r := Fib(27);\n"
                     "end.",
                     "local function fib(n) if n < 2 then return n else return fib(n - 1) + fib(n - 2) end end\n"
                     "local t = os.clock()\n"
                     "local r = fib(27)\n"
                     "print(r, (os.clock() - t) * 1000)\n",
                     "import time\n"
                     "def fib(n):\n"
                     "    return n if n < 2 else fib(n - 1) + fib(n - 2)\n"
                     "t = time.process_time(); r = fib(27); print(r, (time.process_time() - t) * 1000)\n"};

const TWorkload kStrings{"Strings",
                         "var a: array of string; i: integer; n, total, r: int64;\n"
                         "begin\n"
                         "  SetLength(a, 300000);\n"
                         "  for i := 0 to 299999 do a[i] := IntToStr(i * 7) + 'x';\n"
                         "  n := 0; total := 0;\n"
                         "  for i := 0 to 299999 do\n"
                         "  begin\n"
                         "    if Pos('3', a[i]) > 0 then n := n + 1;\n"
                         "    total := total + Length(a[i]);\n"
                         "  end;\n"
                         "  r := n * 10000000 + total;\n"
                         "end.",
                         "local t = os.clock()\n"
                         "local a = {}\n"
                         "for i = 0, 299999 do a[i + 1] = tostring(i * 7) .. 'x' end\n"
                         "local n, total = 0, 0\n"
                         "for i = 1, 300000 do\n"
                         "  if string.find(a[i], '3', 1, true) then n = n + 1 end\n"
                         "  total = total + #a[i]\n"
                         "end\n"
                         "print(n * 10000000 + total, (os.clock() - t) * 1000)\n",
                         "import time\n"
                         "def main():\n"
                         "    a = [None] * 300000\n"
                         "    for i in range(300000):\n"
                         "        a[i] = str(i * 7) + 'x'\n"
                         "    n = 0\n"
                         "    total = 0\n"
                         "    for i in range(300000):\n"
                         "        if a[i].find('3') >= 0:\n"
                         "            n += 1\n"
                         "        total += len(a[i])\n"
                         "    return n * 10000000 + total\n"
                         "t = time.process_time(); r = main(); print(r, (time.process_time() - t) * 1000)\n"};

// ---- the same in C++

int64_t SumCpp() {
  int64_t r = 0;
  for (int64_t i = 1; i <= 10000000; ++i) {
    benchmark::DoNotOptimize(i);
    r = (r + i * i) % 1000000007;
  }
  return r;
}

int64_t FibCpp(int64_t n) {
  benchmark::DoNotOptimize(n);
  return n < 2 ? n : FibCpp(n - 1) + FibCpp(n - 2);
}

int64_t StringsCpp() {
  std::vector<std::string> a(300000);
  for (int i = 0; i < 300000; ++i) a[size_t(i)] = std::to_string(i * 7) + 'x';
  int64_t n = 0, total = 0;
  for (const std::string& s : a) {
    if (s.find('3') != std::string::npos) ++n;
    total += int64_t(s.size());
  }
  return n * 10000000 + total;
}

int64_t Expected(const TWorkload& w) {
  static const int64_t sum = SumCpp(), fib = FibCpp(27), strings = StringsCpp();
  return &w == &kSum ? sum : &w == &kFib ? fib : strings;
}

void Cpp(benchmark::State& state, const TWorkload& w) {
  for (auto _ : state) {
    const double start = CpuSeconds();
    const int64_t r = &w == &kSum ? SumCpp() : &w == &kFib ? FibCpp(27) : StringsCpp();
    state.SetIterationTime(CpuSeconds() - start);
    if (r != Expected(w)) state.SkipWithError("wrong result");
  }
}

// ---- the script engine, with its default limits

void Script(benchmark::State& state, const TWorkload& w) {
  vq::script::TScriptEngine engine;
  if (!engine.Compile(w.Pascal)) {
    state.SkipWithError("the workload does not compile");
    return;
  }
  for (auto _ : state) {
    const double start = CpuSeconds();
    const bool ok = engine.RunMain();
    state.SetIterationTime(CpuSeconds() - start);
    if (!ok) {
      state.SkipWithError(engine.LastErrorText().c_str());
      return;
    }
    if (engine.Global("r")->I != Expected(w)) state.SkipWithError("wrong result");
  }
}

// ---- another interpreter in a process of its own

bool Installed(const char* command) {
  return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

void Interpreter(benchmark::State& state, const char* command, const char* text, const TWorkload& w) {
  if (!Installed(command)) {
    state.SkipWithError((std::string(command) + " is not installed").c_str());
    return;
  }
  static const vq::bench::TProcessTempFolder folder("vq-script-bench-");
  const std::string file = folder.Path() + "/" + w.Name + "." + command;
  std::ofstream(file) << text;
  for (auto _ : state) {
    FILE* p = ::popen((std::string(command) + " " + file).c_str(), "r");
    long long r = 0;
    double ms = 0;
    const bool read = p != nullptr && std::fscanf(p, "%lld %lf", &r, &ms) == 2;
    if (p != nullptr) ::pclose(p);
    if (!read) {
      state.SkipWithError("no answer from the interpreter");
      return;
    }
    state.SetIterationTime(ms / 1000);
    if (r != Expected(w)) state.SkipWithError("wrong result");
  }
}

void Lua(benchmark::State& state, const TWorkload& w) { Interpreter(state, "lua5.4", w.Lua, w); }
void Python(benchmark::State& state, const TWorkload& w) { Interpreter(state, "python3", w.Python, w); }

// Each workload: the script, and beside it C++ (XBaseline), lua5.4 and python3.
const bool kRegistered = [] {
  using TCase = void (*)(benchmark::State&, const TWorkload&);
  for (const TWorkload* w : {&kSum, &kFib, &kStrings}) {
    auto add = [w](const std::string& name, TCase run) {
      benchmark::RegisterBenchmark(name.c_str(), [w, run](benchmark::State& state) { run(state, *w); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    };
    const std::string name = w->Name;
    add(name, &Script);
    add(name + "Baseline", &Cpp);
    add(name + "VsLua", &Script);
    add(name + "VsLuaBaseline", &Lua);
    add(name + "VsPython", &Script);
    add(name + "VsPythonBaseline", &Python);
  }
  return true;
}();

}  // namespace
