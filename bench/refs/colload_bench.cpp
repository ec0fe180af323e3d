// Loading 100,000 items of a 20-property class into an empty collection:
// from the in-memory record provider beside its baseline, reading the same
// items from a net object stream.
//
// The collection is registered under its name in a station's registry, as
// every loaded collection is: a load yields to other tasks every few items
// once the task kernel runs (another file's cases start it for the rest of
// the run) and then checks that its collection is still registered.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../registry.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/storage/memprovider.h"
#include "refs/streams/netwriter.h"
#include "rtl/streams.h"

namespace vq {
namespace {

// Ten integers, five texts, five floats.
class TLoadItem : public TReferentItem {
  VQ_OBJECT(TLoadItem, TReferentItem)

 public:
  int32_t I0 = 0;
  int32_t I1 = 0;
  int32_t I2 = 0;
  int32_t I3 = 0;
  int32_t I4 = 0;
  int32_t I5 = 0;
  int32_t I6 = 0;
  int32_t I7 = 0;
  int32_t I8 = 0;
  int32_t I9 = 0;
  std::string S0;
  std::string S1;
  std::string S2;
  std::string S3;
  std::string S4;
  double F0 = 0;
  double F1 = 0;
  double F2 = 0;
  double F3 = 0;
  double F4 = 0;
};

VQ_BEGIN_CLASS(TLoadItem)
VQ_PROP(I0, &TLoadItem::I0, &TLoadItem::I0);
VQ_PROP(I1, &TLoadItem::I1, &TLoadItem::I1);
VQ_PROP(I2, &TLoadItem::I2, &TLoadItem::I2);
VQ_PROP(I3, &TLoadItem::I3, &TLoadItem::I3);
VQ_PROP(I4, &TLoadItem::I4, &TLoadItem::I4);
VQ_PROP(I5, &TLoadItem::I5, &TLoadItem::I5);
VQ_PROP(I6, &TLoadItem::I6, &TLoadItem::I6);
VQ_PROP(I7, &TLoadItem::I7, &TLoadItem::I7);
VQ_PROP(I8, &TLoadItem::I8, &TLoadItem::I8);
VQ_PROP(I9, &TLoadItem::I9, &TLoadItem::I9);
VQ_PROP(S0, &TLoadItem::S0, &TLoadItem::S0);
VQ_PROP(S1, &TLoadItem::S1, &TLoadItem::S1);
VQ_PROP(S2, &TLoadItem::S2, &TLoadItem::S2);
VQ_PROP(S3, &TLoadItem::S3, &TLoadItem::S3);
VQ_PROP(S4, &TLoadItem::S4, &TLoadItem::S4);
VQ_PROP(F0, &TLoadItem::F0, &TLoadItem::F0);
VQ_PROP(F1, &TLoadItem::F1, &TLoadItem::F1);
VQ_PROP(F2, &TLoadItem::F2, &TLoadItem::F2);
VQ_PROP(F3, &TLoadItem::F3, &TLoadItem::F3);
VQ_PROP(F4, &TLoadItem::F4, &TLoadItem::F4);
VQ_END_CLASS

constexpr int32_t kLoadItems = 100000;

// A collection registered under its name for its lifetime.
class TLoadCollection : public TReferentCollection {
  VQ_OBJECT(TLoadCollection, TReferentCollection)

 public:
  explicit TLoadCollection(const std::string& name) : TReferentCollection(TLoadItem::StaticClass(), kLoadItems, 1024) {
    KeepUntilDeleted();
    SetName(name);
  }
  ~TLoadCollection() override { std::erase(SyncCollections(), this); }
};

VQ_BEGIN_CLASS(TLoadCollection)
VQ_END_CLASS

TMemoryDataProvider& Records() {
  static TMemoryDataProvider* provider = [] {
    auto* p = new TMemoryDataProvider("LOADBENCH");
    for (int32_t id = 1; id <= kLoadItems; ++id) {
      auto& r = p->Records()[id];
      r.Fields["I0"] = std::to_string(id * 1);
      r.Fields["I1"] = std::to_string(id * 2);
      r.Fields["I2"] = std::to_string(id * 3);
      r.Fields["I3"] = std::to_string(id * 4);
      r.Fields["I4"] = std::to_string(id * 5);
      r.Fields["I5"] = std::to_string(id * 6);
      r.Fields["I6"] = std::to_string(id * 7);
      r.Fields["I7"] = std::to_string(id * 8);
      r.Fields["I8"] = std::to_string(id * 9);
      r.Fields["I9"] = std::to_string(id * 10);
      r.Fields["S0"] = "text 0 of item " + std::to_string(id);
      r.Fields["S1"] = "text 1 of item " + std::to_string(id);
      r.Fields["S2"] = "text 2 of item " + std::to_string(id);
      r.Fields["S3"] = "text 3 of item " + std::to_string(id);
      r.Fields["S4"] = "text 4 of item " + std::to_string(id);
      r.Fields["F0"] = std::to_string(id) + ".15";
      r.Fields["F1"] = std::to_string(id) + ".25";
      r.Fields["F2"] = std::to_string(id) + ".35";
      r.Fields["F3"] = std::to_string(id) + ".45";
      r.Fields["F4"] = std::to_string(id) + ".55";
    }
    return p;
  }();
  return *provider;
}

// The provider serves one collection at a time: its record handler is made
// afresh for each, and the collection gives it back when it goes.
void Attach(TLoadCollection& c, TMemoryDataProvider& provider) {
  provider.SetActive(false);
  provider.FreeHandlers();
  c.OpenDataProvider(&provider, TProviderOwnership::Borrow);
}

// Each case asks for the registry it loads into: the station's, started
// afresh when another file's cases held it.
void TakeRegistry() {
  static const int owner = 0;
  bench::TakeReferenceRegistry(&owner, false);
}

// The same items in net object form.
const std::string& StreamBytes() {
  static const std::string bytes = [] {
    TLoadCollection c("LOADBENCH");
    Attach(c, Records());
    c.LoadFromProvider(true);
    return ObjectToNetString(&c);
  }();
  return bytes;
}

void BM_LoadFromProvider(benchmark::State& state) {
  TakeRegistry();
  TMemoryDataProvider& provider = Records();
  for (auto _ : state) {
    TLoadCollection c("LOADBENCH");
    Attach(c, provider);
    c.LoadFromProvider(true);
    if (c.GetCount() != kLoadItems) state.SkipWithError("items lost");
  }
  state.SetItemsProcessed(state.iterations() * kLoadItems);
}
BENCHMARK(BM_LoadFromProvider)->Unit(benchmark::kMillisecond);

void BM_LoadFromProviderBaseline(benchmark::State& state) {
  TakeRegistry();
  const std::string& bytes = StreamBytes();
  for (auto _ : state) {
    TLoadCollection c("LOADBENCH");
    TStringStream stream(bytes);
    c.LoadFromStream(stream, false);
    if (c.GetCount() != kLoadItems) state.SkipWithError("items lost");
  }
  state.SetItemsProcessed(state.iterations() * kLoadItems);
}
BENCHMARK(BM_LoadFromProviderBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
