// Property access through property records side by side with the same access
// written directly in C++: an integer (field read, setter method write) and a
// string. Each run reports heap allocations per iteration ("allocs").
#include <benchmark/benchmark.h>

// The counting operator new below pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "rtl/classes.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// Counts every allocation, then hands it to the usual allocator.
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }  // NOLINT: pairs with the malloc above
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vq {

class TBenchItem : public TPersistent {
  VQ_OBJECT(TBenchItem, TPersistent)
 public:
  int Code() const { return code_; }
  void SetCode(int value) { code_ = value; }
  const std::string& Name() const { return name_; }
  void SetName(const std::string& value) { name_ = value; }

 private:
  int code_ = 0;
  std::string name_;
};

VQ_BEGIN_CLASS(TBenchItem)
VQ_PROP(Code, &TBenchItem::Code, &TBenchItem::SetCode).Default(0);
VQ_PROP(Name, &TBenchItem::Name, &TBenchItem::SetName);
VQ_END_CLASS

namespace {

// A name long enough to live on the heap, so that copies would allocate.
const std::string kName = "a reference item name of forty characters";

void CountAllocations(benchmark::State& state, long before) {
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_Int_DirectInline(benchmark::State& state) {
  TBenchItem item;
  TBenchItem* p = &item;
  benchmark::DoNotOptimize(p);
  long before = allocations.load();
  int v = 0;
  for (auto _ : state) {
    p->SetCode(v);
    int r = p->Code();
    benchmark::DoNotOptimize(r);
    ++v;
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_Int_DirectInline);

// The same through a getter and setter that are real calls (not inlined):
// the "direct call" that the property-record path is measured against.
[[gnu::noinline]] int CallCode(const TBenchItem* p) { return p->Code(); }
[[gnu::noinline]] void CallSetCode(TBenchItem* p, int v) { p->SetCode(v); }

void BM_Int_DirectCall(benchmark::State& state) {
  TBenchItem item;
  TBenchItem* p = &item;
  benchmark::DoNotOptimize(p);
  long before = allocations.load();
  int v = 0;
  for (auto _ : state) {
    CallSetCode(p, v);
    int r = CallCode(p);
    benchmark::DoNotOptimize(r);
    ++v;
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_Int_DirectCall);

void BM_Int_PropRecord(benchmark::State& state) {
  TBenchItem item;
  TObject* p = &item;
  benchmark::DoNotOptimize(p);
  const TPropInfo* prop = TBenchItem::StaticClass()->FindProperty("Code");
  long before = allocations.load();
  int v = 0;
  for (auto _ : state) {
    SetOrdProp(p, prop, v);
    std::int64_t r = GetOrdProp(p, prop);
    benchmark::DoNotOptimize(r);
    ++v;
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_Int_PropRecord);

void BM_String_Direct(benchmark::State& state) {
  TBenchItem item;
  TBenchItem* p = &item;
  benchmark::DoNotOptimize(p);
  std::string out;
  p->SetName(kName);
  out = p->Name();
  long before = allocations.load();
  for (auto _ : state) {
    p->SetName(kName);
    out = p->Name();
    benchmark::DoNotOptimize(out.data());
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_String_Direct);

void BM_String_PropRecord(benchmark::State& state) {
  TBenchItem item;
  TObject* p = &item;
  benchmark::DoNotOptimize(p);
  const TPropInfo* prop = TBenchItem::StaticClass()->FindProperty("Name");
  std::string out;
  SetStrProp(p, prop, kName);
  GetStrProp(p, prop, out);
  long before = allocations.load();
  for (auto _ : state) {
    SetStrProp(p, prop, kName);
    GetStrProp(p, prop, out);
    benchmark::DoNotOptimize(out.data());
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_String_PropRecord);

// Looking the record up by name each time, for comparison (what callers
// should cache).
void BM_Int_LookupByName(benchmark::State& state) {
  TBenchItem item;
  TObject* p = &item;
  for (auto _ : state) {
    std::int64_t r = GetOrdProp(p, p->ClassType()->FindProperty("Code"));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Int_LookupByName);

}  // namespace
}  // namespace vq
