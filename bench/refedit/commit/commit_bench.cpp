// From a change that station A commits on the reference server (vq7refserv
// as a child process on loopback) to station B's editor window showing it:
// B's copy of the collection takes the server's event, the window queues the
// change, and its batch (two ticks of its notification timer, driven here
// without waiting out the timer's 125 ms period) redraws the row. Beside it
// the baseline: the same commit until B's copy of the collection holds it,
// with no window over the collection.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../../atend.h"
#include "../../refserverproc.h"
#include "../../repeat.h"
#include "core/system/rpc.h"
#include "core/system/varray.h"
#include "domain/model/nameditems.h"
#include "domain/model/startup.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "refedit/window/refeditform.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/logindigest.h"
#include "refs/sync/netsync.h"
#include "refs/sync/synchronizer.h"
#include "refs/sync/transactions.h"
#include "rtl/inifiles.h"
#include "rtl/streams.h"
#include "ui/guibridge.h"
#include "ui/vqapplication.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

extern char** environ;

namespace vq {
namespace {

std::string Bytes(TBytesStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Bytes().data()), static_cast<std::size_t>(s.Size()));
}

// The window over one collection, as an editor form without tree.
class TfmBenchTicks : public TfmRefEdit {
 public:
  explicit TfmBenchTicks(TReferentCollection* ticks) : TfmRefEdit(ProgramDialogs()), ticks_(ticks) {}
  std::string FormClassName() const override { return "TfmBenchTicks"; }
  void InitForm() override {
    SetCollections({ticks_});
    TfmRefEdit::InitForm();
  }

 private:
  TReferentCollection* ticks_;
};

// The server S serving TICKS (item 1 shown in B's window) and PLAIN (no
// window), station B of this process with both collections loaded and
// subscribed, and station A that only commits; made once for the process.
struct TStations {
  TStations() {
    // The collections' change reports reach the window through the GUI
    // loop; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsureApplication();
    task0 = std::make_unique<TTask0Scope>();
    InstallGuiBridge();
    InitDomainModel();
    folder = std::filesystem::temp_directory_path() / ("vq-bench-refedit-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "data");
    StartBaseReferenceManager(false, "B");
    for (const char* name : {"TICKS", "PLAIN"}) {
      auto* file = new TReferentCollection(TNamedItem::StaticClass(), 4, 4);
      file->SetName(name);
      static_cast<TNamedItem*>(file->CreateItem(1))->FName = dynstr040("start");
      TBytesStream stream;
      const uint8_t version[4] = {3, 0, 0, 0};
      stream.WriteBuffer(version, 4);
      WriteObjectToNetStream(file, nullptr, stream, "*");
      std::ofstream(folder / "data" / (std::string(name) + ".vqn"), std::ios::binary) << Bytes(stream);
    }
    StopBaseReferenceManager();
    refServer.Start(VQ7REFSERV_PATH, folder, "TICKS=TNamedItem\nPLAIN=TNamedItem\n");
    stationA = refServer.Station("A");
    bench::LogInBench(stationA.get());
    kernel = refServer.Station("B");
    bench::LogInBench(kernel.get());
    InstallNetSynchronizer();
    if (!StartReferenceServer(true, "B", false)) std::abort();
    AllReferencesLoaded = true;
    ticks = Subscribed("TICKS");
    plain = Subscribed("PLAIN");
    window = std::make_unique<TfmBenchTicks>(ticks);
    window->AfterConstruction();
    window->FormShow();
    if (window->Rows().Rows().size() != 1) std::abort();
  }

  TReferentCollection* Subscribed(const std::string& name) {
    auto* c = new TReferentCollection(TNamedItem::StaticClass(), 4, 4);
    c->SetName(name);
    c->SetRemoteServer("S");
    c->SetRemoteSource(true);
    TCollectionRequest request;
    request.Subscribe = true;
    TCollectionAnswer answer;
    c->GetSynchronizerObject()->GetCollection(request, answer);
    TBytesStream stream(std::vector<uint8_t>(answer.Data.begin(), answer.Data.end()));
    c->LoadFromStream(stream, false);
    c->SetVersion(answer.Version);
    c->MarkLoaded();
    return c;
  }

  // A commits a new name of item 1 of the collection; true once B's copy
  // holds the server's next data version.
  bool CommitAndWait(TReferentCollection* collection, const std::string& name) {
    TNamedItem image;
    image.SetIdent(1);
    image.FName = dynstr040(name);
    TActionCollection actions;
    auto* action = static_cast<TActionItem*>(actions.CreateItem(actions.NextIdent()));
    action->ColName = collection->GetNameText();
    action->ItemIdent = 1;
    action->Operation = otRefWriteRecord;
    action->Parameter = ObjectToNetString(&image);
    const TArrayOfConst args{TVarRec("A"), TVarRec(16000), TVarRec(ObjectToNetString(&actions))};
    TBytesStream out;
    WriteVarArray(out, args);
    const uint32_t expected = collection->GetVersionValue() + 1;
    {
      TBatonRelease release;
      stationA->Call("S", "RefCommit", TNetBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size()), 20000);
    }
    return collection->WaitDataVersion(expected, 20000, "bench");
  }

  std::unique_ptr<TTask0Scope> task0;
  std::unique_ptr<TNetKernel> kernel, stationA;
  std::filesystem::path folder;
  bench::TBenchRefServer refServer;
  TReferentCollection* ticks = nullptr;
  TReferentCollection* plain = nullptr;
  std::unique_ptr<TfmBenchTicks> window;
};

TStations* gStations = nullptr;

// After the last case: the stations of this process stop before the server
// child goes, so that no station thread delivers the server's going while
// the process ends; then the child and the folder.
void EndStations() {
  {
    TBatonRelease release;
    gStations->stationA->Stop();
    gStations->kernel->Stop();
  }
  SetNetKernel(nullptr);
  gStations->refServer.Stop();
  std::filesystem::remove_all(gStations->folder);
}

TStations& Stations() {
  if (!gStations) {
    gStations = new TStations;
    bench::AtEnd(&EndStations);
  }
  return *gStations;
}

// Each iteration ends when B's window redrew the row and the row's item
// carries the committed name. The GUI loop runs (the change reports come
// through it) and the window's notification timer is ticked on every turn
// instead of at its 125 ms period, which the program adds once or twice.
void BM_CommitShownInWindow(benchmark::State& state) {
  TStations& s = Stations();
  TfmRefEdit& window = *s.window;
  int serial = 0;
  for (auto _ : state) {
    const std::string name = "shown " + std::to_string(++serial);
    const int redraws = window.RedrawCount();
    if (!s.CommitAndWait(s.ticks, name)) {
      state.SkipWithError("no event");
      break;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool shown = false;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents();
      EnsureGuiBaton();
      window.UpdatesTimerTick();
      shown = window.RedrawCount() > redraws && window.Rows().Rows().size() == 1 &&
              window.Rows().Rows().front().first->GetItemName() == name;
    }
    if (!shown) {
      state.SkipWithError("the window did not show the change");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommitShownInWindow)->Unit(benchmark::kMicrosecond)->UseRealTime()->Apply(bench::Repeated);

// The baseline: the same commit until B's copy of a collection that no
// window shows holds it.
void BM_CommitShownInWindowBaseline(benchmark::State& state) {
  TStations& s = Stations();
  int serial = 0;
  for (auto _ : state) {
    if (!s.CommitAndWait(s.plain, "plain " + std::to_string(++serial))) {
      state.SkipWithError("no event");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommitShownInWindowBaseline)->Unit(benchmark::kMicrosecond)->UseRealTime()->Apply(bench::Repeated);

}  // namespace
}  // namespace vq
