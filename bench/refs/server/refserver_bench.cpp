// A 100,000-item collection loaded by a client station from the reference
// server (vq7refserv as a child process on loopback), beside its baseline:
// reading the same collection from a local net-stream file; the server's
// collection data answered from the collection-data cache beside written
// afresh; and a change committed by station A reaching station B as an
// event, beside two baselines: a bare remote-call round trip of A to the
// server (served by a task, as a commit is) that ends as durable as the
// commit does, with one synced append to a file of the same folder
// (EventFromCommitOnAToB), and the bare call alone
// (EventFromCommitOnAToBOverCall, the same commit), so that both what the
// commit costs beyond the least a durable commit costs and beyond a call are
// read; and, for reference, B applying such an event without the network.
//
// The server's data folder (and the baseline's file) lie in VQ_BENCH_FOLDER,
// else in the temporary folder; the commit's pair is named after the file
// system it ran on (EventFromCommitOnAToB/disk or /tmpfs, beside its
// baseline of the same name): run the program once with a folder on the disk
// and once on a memory file system (VQ_BENCH_FOLDER=/dev/shm) for both pairs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../../atend.h"
#include "../../refserverproc.h"
#include "../../repeat.h"
#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/system/varray.h"
#include "domain/model/nameditems.h"
#include "domain/model/startup.h"
#include "kernel/taskkernel.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/storage/coldatacache.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/eventstream.h"
#include "refs/sync/logindigest.h"
#include "refs/sync/netsync.h"
#include "refs/sync/refremote.h"
#include "refs/sync/synchronizer.h"
#include "refs/sync/transactions.h"
#include "rtl/inifiles.h"
#include "rtl/streams.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

extern char** environ;

namespace vq {
namespace {

constexpr int kItems = 100000;
constexpr int32_t kCachedRefNo = 12;

// The folder the server's data folder goes in.
std::filesystem::path BenchParent() {
  const char* chosen = std::getenv("VQ_BENCH_FOLDER");
  return chosen != nullptr && *chosen != 0 ? std::filesystem::path(chosen) : std::filesystem::temp_directory_path();
}

// "tmpfs" when that folder is on a memory file system, else "disk".
std::string BenchMedium() {
  constexpr long kTmpfsMagic = 0x01021994;
  struct statfs fs {};
  return ::statfs(BenchParent().c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kTmpfsMagic ? "tmpfs" : "disk";
}

std::string Bytes(TBytesStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Bytes().data()), static_cast<std::size_t>(s.Size()));
}

// Fills collection with kItems named items.
void Fill(TReferentCollection* collection) {
  for (int i = 1; i <= kItems; ++i) {
    auto* item = static_cast<TNamedItem*>(collection->CreateItem(i));
    item->FName = dynstr040("Good number " + std::to_string(i));
  }
}

// Station B of this process, the server S as a child process serving GOODS,
// and a server-side collection CACHED for the cache; made once and kept for
// the life of the process.
struct TBenchStations {
  TBenchStations() {
    task0 = std::make_unique<TTask0Scope>();
    InitDomainModel();
    folder = BenchParent() / ("vq-bench-refserv-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "data");
    RefCollectionNames()[kCachedRefNo] = "CACHED";
    // The server's data files (version 3, then the collection in net object
    // form), written under a reference manager of their own.
    StartBaseReferenceManager(false, "B");
    {
      auto* file = new TReferentCollection(TNamedItem::StaticClass(), kItems, 1024);
      file->SetName("GOODS");
      Fill(file);
      fileBytes = DataFile("GOODS", file).substr(4);
      auto* tickFile = new TReferentCollection(TNamedItem::StaticClass(), 4, 4);
      tickFile->SetName("TICKS");
      static_cast<TNamedItem*>(tickFile->CreateItem(1))->FName = dynstr040("start");
      DataFile("TICKS", tickFile);
    }
    StopBaseReferenceManager();
    refServer.Start(VQ7REFSERV_PATH, folder, "GOODS=TNamedItem\nTICKS=TNamedItem\n");
    kernel = refServer.Station("B");
    bench::LogInBench(kernel.get());
    // B runs the reference manager with its task, which receives the events.
    InstallNetSynchronizer();
    if (!StartReferenceServer(false, std::string(), false)) std::abort();
    AllReferencesLoaded = true;
    goods = new TReferentCollection(TNamedItem::StaticClass(), kItems, 1024);
    goods->SetName("GOODS");
    Fill(goods);
    cached = new TReferentCollection(TNamedItem::StaticClass(), kItems, 1024);
    cached->SetName("CACHED");
    Fill(cached);
    cached->MarkLoaded();
    SetCollectionDatasCacheClass([] { return std::make_unique<TNetStreamDatasCache>(); });
  }

  // Writes the data file of collection; answers its bytes.
  std::string DataFile(const std::string& name, TReferentCollection* collection) {
    TBytesStream stream;
    const uint8_t version[4] = {3, 0, 0, 0};
    stream.WriteBuffer(version, 4);
    WriteObjectToNetStream(collection, nullptr, stream, "*");
    std::ofstream(folder / "data" / (name + ".vqn"), std::ios::binary) << Bytes(stream);
    return Bytes(stream);
  }

  std::unique_ptr<TTask0Scope> task0;
  std::unique_ptr<TNetKernel> kernel, stationA;
  TReferentCollection* ticks = nullptr;  // B's copy of the server's TICKS
  std::filesystem::path folder;
  std::string fileBytes;
  bench::TBenchRefServer refServer;
  TReferentCollection* goods = nullptr;
  TReferentCollection* cached = nullptr;
};

TBenchStations* gStations = nullptr;

// After the last case: the stations of this process stop before the server
// child goes, so that no station thread delivers the server's going while
// the process ends; then the child and the folder.
void EndStations() {
  {
    TBatonRelease release;
    if (gStations->stationA) gStations->stationA->Stop();
    gStations->kernel->Stop();
  }
  SetNetKernel(nullptr);
  gStations->refServer.Stop();
  std::filesystem::remove_all(gStations->folder);
}

TBenchStations& Stations() {
  if (!gStations) {
    gStations = new TBenchStations;
    bench::AtEnd(&EndStations);
  }
  return *gStations;
}

void BM_LoadFromServer(benchmark::State& state) {
  TBenchStations& s = Stations();
  TRefRemote remote("S", "GOODS", "B");
  for (auto _ : state) {
    TRefGetCollectionAnswer answer = remote.GetCollection({}, false);
    TBytesStream stream(std::vector<uint8_t>(answer.Data.begin(), answer.Data.end()));
    s.goods->LoadFromStream(stream, false);
    if (s.goods->GetCount() != kItems) state.SkipWithError("short collection");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_LoadFromServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(bench::Repeated);

// The baseline: the same bytes read from a local file straight into the
// stream's buffer (one read, no copy), then loaded alike.
void BM_LoadFromServerBaseline(benchmark::State& state) {
  TBenchStations& s = Stations();
  const std::string file = (s.folder / "goods-local.vqn").string();
  std::ofstream(file, std::ios::binary) << s.fileBytes;
  for (auto _ : state) {
    std::vector<uint8_t> bytes(std::filesystem::file_size(file));
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    TBytesStream stream(std::move(bytes));
    s.goods->LoadFromStream(stream, false);
    if (s.goods->GetCount() != kItems) state.SkipWithError("short collection");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_LoadFromServerBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(bench::Repeated);

// The server's side only: data answered from the cache (hit 1) or written
// again after an invalidation (hit 0).
void BM_CollectionData(benchmark::State& state) {
  TBenchStations& s = Stations();
  TCollectionDatasCache* cache = GetCollectionDatasCache();
  std::string data;
  uint32_t version = 0;
  for (auto _ : state) {
    if (state.range(0) == 0) cache->Invalidate(s.cached);
    cache->getCollectionData(s.cached, kWholeCollection, data, version, true, "", "B", "B");
    if (data.size() < kItems) state.SkipWithError("no data");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_CollectionData)->ArgName("hit")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Apply(bench::Repeated);

// B loads TICKS from S and subscribes to its events; A is a second station
// of this process that only commits. Every case calls it first: B's copy
// then holds the server's data and version whatever ran before (a case may
// have moved B's version on its own).
TReferentCollection* Ticks(TBenchStations& s) {
  auto* c = s.ticks;
  if (c == nullptr) {
    c = new TReferentCollection(TNamedItem::StaticClass(), 4, 4);
    c->SetName("TICKS");
    c->SetRemoteServer("S");
    c->SetRemoteSource(true);
  }
  TCollectionRequest request;
  request.Subscribe = true;
  TCollectionAnswer answer;
  c->GetSynchronizerObject()->GetCollection(request, answer);
  TBytesStream stream(std::vector<uint8_t>(answer.Data.begin(), answer.Data.end()));
  c->LoadFromStream(stream, false);
  c->SetVersion(answer.Version);
  c->MarkLoaded();
  if (!s.stationA) {
    // A logs in through the process's station slot, which B takes back.
    s.stationA = s.refServer.Station("A");
    bench::LogInBench(s.stationA.get());
    SetNetKernel(s.kernel.get());
  }
  s.ticks = c;
  return c;
}

// A commits a new name of TICKS item 1; B's manager task applies the event.
// Each iteration ends when B's copy holds the new data version.
void BM_EventFromCommitOnAToB(benchmark::State& state) {
  TBenchStations& s = Stations();
  TReferentCollection* ticks = Ticks(s);
  int serial = 0;
  for (auto _ : state) {
    TNamedItem image;
    image.SetIdent(1);
    image.FName = dynstr040("tick " + std::to_string(++serial));
    TActionCollection actions;
    auto* action = static_cast<TActionItem*>(actions.CreateItem(actions.NextIdent()));
    action->ColName = "TICKS";
    action->ItemIdent = 1;
    action->Operation = otRefWriteRecord;
    action->Parameter = ObjectToNetString(&image);
    const TArrayOfConst args{TVarRec("A"), TVarRec(16000), TVarRec(ObjectToNetString(&actions))};
    TBytesStream out;
    WriteVarArray(out, args);
    const uint32_t expected = ticks->GetVersionValue() + 1;
    {
      TBatonRelease release;
      s.stationA->Call("S", "RefCommit", TNetBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size()), 20000);
    }
    if (!ticks->WaitDataVersion(expected, 20000, "bench")) state.SkipWithError("no event");
  }
  if (static_cast<TNamedItem*>(ticks->FindItem(1))->FName.Value() != "tick " + std::to_string(serial))
    state.SkipWithError("B missed the last value");
  state.SetItemsProcessed(state.iterations());
}

// The baselines: one bare remote call of A to the server and back (reading
// TICKS item 1), the least a commit that must reach B costs, and with
// synced, the least a commit that survives a crash costs on top: the request
// appended to a file in the server's folder and synced, as the server's
// commit log is.
void EventBaseline(benchmark::State& state, bool synced) {
  TBenchStations& s = Stations();
  Ticks(s);
  const TArrayOfConst args{TVarRec("TICKS"), TVarRec(1), TVarRec("A"), TVarRec(false), TVarRec(false)};
  TBytesStream out;
  WriteVarArray(out, args);
  const TNetBytes request(out.Bytes().begin(), out.Bytes().begin() + out.Size());
  int fd = -1;
  if (synced) {
    const std::string log = (s.folder / "baseline.log").string();
    fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) state.SkipWithError("no baseline log");
  }
  for (auto _ : state) {
    TBatonRelease release;
    benchmark::DoNotOptimize(s.stationA->Call("S", "RefReadRecord", request, 20000));
    if (synced &&
        (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size()) || ::fdatasync(fd) != 0))
      state.SkipWithError("baseline log not written");
  }
  if (fd >= 0) ::close(fd);
  state.SetItemsProcessed(state.iterations());
}
void BM_EventFromCommitOnAToBBaseline(benchmark::State& state) { EventBaseline(state, true); }
void BM_EventFromCommitOnAToBOverCallBaseline(benchmark::State& state) { EventBaseline(state, false); }
// The pair under the name of the file system the server's folder is on.
const auto* const kEventPair =
    benchmark::RegisterBenchmark(("BM_EventFromCommitOnAToB/" + BenchMedium()).c_str(), BM_EventFromCommitOnAToB)
        -> Unit(benchmark::kMicrosecond) -> UseRealTime() -> Apply(bench::Repeated);
const auto* const kEventPairBaseline =
    benchmark::RegisterBenchmark(("BM_EventFromCommitOnAToBBaseline/" + BenchMedium()).c_str(),
                                 BM_EventFromCommitOnAToBBaseline) -> Unit(benchmark::kMicrosecond) -> UseRealTime()
        -> Apply(bench::Repeated);
// The same commit beside the bare call (bench/ratios reads one baseline a case).
const auto* const kEventOverCall =
    benchmark::RegisterBenchmark(("BM_EventFromCommitOnAToBOverCall/" + BenchMedium()).c_str(),
                                 BM_EventFromCommitOnAToB) -> Unit(benchmark::kMicrosecond) -> UseRealTime()
        -> Apply(bench::Repeated);
const auto* const kEventOverCallBaseline =
    benchmark::RegisterBenchmark(("BM_EventFromCommitOnAToBOverCallBaseline/" + BenchMedium()).c_str(),
                                 BM_EventFromCommitOnAToBOverCallBaseline) -> Unit(benchmark::kMicrosecond)
        -> UseRealTime() -> Apply(bench::Repeated);

// For reference: B applies the same kind of event handed to it directly, as
// its manager task does once the block arrived. It moves B's version past
// the server's; the next case's Ticks puts it back.
void BM_EventAppliedWithoutNetwork(benchmark::State& state) {
  TBenchStations& s = Stations();
  TReferentCollection* ticks = Ticks(s);
  auto* sync = static_cast<TNetSynchronizer*>(ticks->GetSynchronizerObject());
  TNamedItem image;
  image.SetIdent(1);
  int serial = 0;
  for (auto _ : state) {
    image.FName = dynstr040("local " + std::to_string(++serial));
    auto event =
        TRefEventUserInfo::CreateEvent(TNETRefEventUserInfo::StaticClass(), ticks, seItemModifiedWithProps, "A", 1, 0);
    event->SetItemData(&image);
    event->DataVersion = static_cast<int32_t>(ticks->GetVersionValue() + 1);
    TBytesStream bytes;
    event->WriteToStream(bytes);
    TNetBytes block = BuildEventBlock("TICKS", Bytes(bytes), sync->ServerEventNumber);
    block[4] = 1;
    block[5] = 'S';
    if (!DispatchSyncEvent(block, false)) state.SkipWithError("not applied");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventAppliedWithoutNetwork)->Unit(benchmark::kMicrosecond)->UseRealTime()->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
