// A 1,000-action commit applied server-side over the in-memory provider
// (check and apply phases, undo images, version steps), without a log file,
// with the log file the reference server sets by default (errors only), and
// with its LogLevel=1 file (every detail line as well), beside its baseline:
// writing the same items straight to the provider. ServerCommitScaling
// commits 1,000 to 100,000 actions: the cost per action stays flat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../registry.h"
#include "../repeat.h"
#include "../task0.h"
#include "core/system/errormanager.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/memprovider.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/transactions.h"

namespace vq {
namespace {

class TBenchItem : public TReferentItem {
  VQ_OBJECT(TBenchItem, TReferentItem)

 public:
  TBenchItem() = default;
  explicit TBenchItem(int32_t ident) : TReferentItem(ident) {}
  int32_t Code = 0;
  std::string Title;
  double Price = 0;
  bool Active = false;
};

VQ_BEGIN_CLASS(TBenchItem)
VQ_PROP(Code, &TBenchItem::Code, &TBenchItem::Code);
VQ_PROP(Title, &TBenchItem::Title, &TBenchItem::Title);
VQ_PROP(Price, &TBenchItem::Price, &TBenchItem::Price);
VQ_PROP(Active, &TBenchItem::Active, &TBenchItem::Active);
VQ_END_CLASS

constexpr int kActions = 1000;

// Two action lists that write every item with alternating values, so each
// commit really changes the records; the same values as they are, for the
// baseline's straight writes.
struct Server {
  TReferentCollection* collection = nullptr;
  TMemoryDataProvider* provider = nullptr;
  TActionCollection actions[2];
  struct TValues {
    int32_t Code;
    std::string Title;
    double Price;
    bool Active;
  };
  std::vector<TValues> values[2];

  Server(const std::string& name, int count) {
    collection = new TReferentCollection(TBenchItem::StaticClass(), count, 256);
    collection->SetName(name);
    collection->SetSynchronizer(std::make_unique<TRefSynchronizer>(collection));
    provider = new TMemoryDataProvider(name);
    collection->OpenDataProvider(provider);
    collection->MarkLoaded();
    for (int i = 1; i <= count; ++i) {
      auto* item = static_cast<TBenchItem*>(collection->CreateItem(i));
      item->Code = i;
      item->Title = "item " + std::to_string(i);
      std::vector<int32_t> keys{i};
      provider->WriteItem(item, keys, TDataProvider::wmWrite);
    }
    // A station's lists, read as the server's commit handler reads one from
    // its message, after the collection was loaded.
    for (int v = 0; v < 2; ++v) {
      TActionCollection sent;
      values[v].reserve(size_t(count));
      for (int i = 1; i <= count; ++i) {
        auto* a = static_cast<TActionItem*>(sent.CreateItem(sent.NextIdent()));
        a->ColName = name;
        a->Operation = otRefWriteRecord;
        a->ItemIdent = i;
        TBenchItem image(i);
        image.Code = i * (v + 2);
        image.Title = "changed " + std::to_string(i * (v + 2));
        image.Price = i * 0.5 + v;
        image.Active = v == 1;
        a->Parameter = ObjectToNetString(&image);
        values[v].push_back({image.Code, image.Title, image.Price, image.Active});
      }
      if (!NetStringToObject(actions[v], ObjectToNetString(&sent)) || actions[v].GetCount() != count)
        throw std::runtime_error("bench: the action list did not read back whole");
    }
  }
};

// The collections of the commits by their item count (0: the baseline's),
// made in a server's registry while this file's benchmarks hold it.
std::map<int, Server*>& Servers() {
  // The task kernel is kept for the whole run: it outlives every benchmark.
  bench::EnsureTask0();
  static std::map<int, Server*> servers;
  if (bench::TakeReferenceRegistry(&servers, true)) servers.clear();
  return servers;
}

Server& Data() {
  Server*& server = Servers()[0];
  if (server == nullptr) server = new Server("BENCHITEMS", kActions);
  return *server;
}

// log 1: the log file as vq7refserv's LogFile setting makes it (errors
// only); log 2: the same with LogLevel=1, every detail line written.
void BM_ServerCommit1000Writes(benchmark::State& state) {
  Server& s = Data();
  const std::string log =
      (std::filesystem::temp_directory_path() / ("vq-bench-commit-" + std::to_string(getpid()) + ".log")).string();
  if (state.range(0) != 0) TvqErrorManager::Start(log, 0, 0, state.range(0) == 2 ? 0 : 1);
  int v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CommitActions("BENCHSTATION", s.actions[v]));
    v ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kActions);
  if (state.range(0) != 0) {
    TvqErrorManager::Stop();  // closes the file, writing out what it queued
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(log, ec);
    state.counters["log_bytes_per_commit"] = ec ? 0.0 : double(bytes) / double(state.iterations());
    std::filesystem::remove(log, ec);
    std::filesystem::remove(TvqErrorManager::FatalLogName(log), ec);
  }
}
BENCHMARK(BM_ServerCommit1000Writes)
    ->ArgName("log")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::Repeated);

void BM_ServerCommit1000WritesBaseline(benchmark::State& state) {
  Server& s = Data();
  std::vector<int32_t> keys(1);
  int v = 0;
  for (auto _ : state) {
    for (int i = 1; i <= kActions; ++i) {
      auto* item = static_cast<TBenchItem*>(s.collection->FindItem(i));
      // The values the commit's action of this item writes.
      const Server::TValues& same = s.values[v][size_t(i - 1)];
      item->Code = same.Code;
      item->Title = same.Title;
      item->Price = same.Price;
      item->Active = same.Active;
      keys[0] = i;
      s.provider->WriteItem(item, keys, TDataProvider::wmWrite);
    }
    v ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_ServerCommit1000WritesBaseline)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);

// The same commit of 1,000, 10,000 and 100,000 actions, each over a
// collection of that many items: the cost per action (items/s) stays flat
// as the commit grows.
void BM_ServerCommitScaling(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Server*& s = Servers()[count];
  // Names of one length for every size: a name past the short-string
  // buffer alone would cost the larger commits a miss per comparison.
  char name[16];
  std::snprintf(name, sizeof name, "SCALE%06d", count);
  if (s == nullptr) s = new Server(name, count);
  int v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CommitActions("BENCHSTATION", s->actions[v]));
    v ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * count);
  // The time per action, in seconds, to read across the sizes.
  state.counters["per_action"] =
      benchmark::Counter(double(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ServerCommitScaling)
    ->ArgName("actions")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
