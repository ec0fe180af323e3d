// The manager's load of the whole demo database after its login: from
// vq7refserv on loopback (a child process over a demo folder that
// "vq7refserv --init-demo" makes) beside its baseline, the same data read
// from a local copy of the references database, cold (the first load of a
// fresh process) and warm; and the stages of a load on their own: the
// remote calls that fetch every collection, reading their streams into
// collections, inserting items into collections, and the SQL reads alone.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../atend.h"
#include "../repeat.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/model/startup.h"
#include "kernel/taskkernel.h"
#include "localdb/base/dataset.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/refloader.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/sync/logindigest.h"
#include "refs/sync/refremote.h"
#include "rtl/inifiles.h"
#include "rtl/streams.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

extern char** environ;

namespace vq {
namespace {

constexpr const char* kServer = "VQ7SRV";

struct TFetched {
  std::string Name;
  std::string Data;
};

// The demo folder, the server child on it, this process's station logged
// in as the administrator, and the collections' streams fetched once.
struct TBenchSetup {
  TBenchSetup() {
    task0 = std::make_unique<TTask0Scope>();
    InitDomainModel();
    folder = std::filesystem::temp_directory_path() / ("vq-bench-refload-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string demo = (folder / "demo").string();
    FILE* init = popen((std::string(VQ7REFSERV_PATH) + " --init-demo '" + demo + "'").c_str(), "r");
    std::string output;
    char line[512];
    while (init && fgets(line, sizeof line, init)) output += line;
    if (!init || pclose(init) != 0) Fail("--init-demo failed: " + output);
    const std::size_t at = output.find("Password: ");
    if (at == std::string::npos) Fail("no password in: " + output);
    password = output.substr(at + 10, output.find('\n', at) - at - 10);
    std::filesystem::copy(folder / "demo" / "data" / "vq7.sqlite", folder / "copy.sqlite");
    StartServer(demo + "/vq7refserv.ini");
    TMemIniFile ini(demo + "/vq7refserv.ini");
    TNetSettings b;
    b.StationName = "BENCH";
    b.Credential = ini.ReadString("Network", "Credential", "");
    b.Listen = false;
    b.Servers[kServer] = "127.0.0.1:" + port;
    kernel = std::make_unique<TNetKernel>(b);
    SetNetKernel(kernel.get());
    kernel->Start();
    Login();
  }

  [[noreturn]] static void Fail(const std::string& why) {
    std::fprintf(stderr, "bench_refload: %s\n", why.c_str());
    std::abort();
  }

  void StartServer(const std::string& ini) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string program = VQ7REFSERV_PATH;
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(ini.c_str()), nullptr};
    if (posix_spawn(&server, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string first;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') first += c;
    close(out[0]);
    if (first.rfind("PORT ", 0) != 0) Fail("the server did not start: " + first);
    port = first.substr(5);
  }

  void Login() {
    TRPCResults results;
    const TLoginChallenge challenge = FetchLoginChallenge(kServer, "Admin", 25000);
    RPCExecChecked(kServer, "RefDoUserLogin",
                   {TVarRec("Admin"), TVarRec(LoginProof("Admin", password, challenge)), TVarRec(1),
                    TVarRec("7.6.5.459"), TVarRec(0), TVarRec(0), TVarRec(std::string()), TVarRec(20000)},
                   results, 25000);
  }

  std::unique_ptr<TTask0Scope> task0;
  std::unique_ptr<TNetKernel> kernel;
  std::filesystem::path folder;
  std::string password, port;
  pid_t server = -1;
};

TBenchSetup* gSetup = nullptr;

void FreeReferences();

// After the last case: the collections go, then the station, whose threads
// would deliver the server's going to tasks the task kernel has freed at
// exit; then the server child and the folder.
void EndSetup() {
  FreeReferences();
  {
    TBatonRelease release;
    gSetup->kernel->Stop();
  }
  SetNetKernel(nullptr);
  kill(gSetup->server, SIGTERM);
  waitpid(gSetup->server, nullptr, 0);
  std::filesystem::remove_all(gSetup->folder);
  delete gSetup;
  gSetup = nullptr;
}

TBenchSetup& Setup() {
  if (!gSetup) {
    gSetup = new TBenchSetup;
    bench::AtEnd(&EndSetup);
  }
  return *gSetup;
}

// The registered collections and their items.
void Count(int& collections, int& items) {
  collections = items = 0;
  TAllReferences* all = AllReferences();
  for (int i = 0; all != nullptr && i < all->Count(); ++i, ++collections) items += all->GetCollection(i)->GetCount();
}

// Back to no collections, the references base closed.
void FreeReferences() {
  StopReferenceServer();
  ResetReferenceLoader();
  TRefsBaseIntf::Reset();
  TvqdbSQLiteCMN::Class().CloseDBAlias(TRefsBaseIntf::GetAlias());
}

// Whether this process loaded the references before (cold cases refuse to
// run then: they measure the first load of a fresh process).
bool gLoadedBefore = false;

void Report(benchmark::State& state) {
  int collections = 0, items = 0;
  Count(collections, items);
  state.counters["collections"] = collections;
  state.counters["items"] = items;
  state.SetItemsProcessed(state.iterations() * items);
}

// The manager's path: the collections created as the server's clients and
// loaded in the load order, fetched several per call (RefGetCollections).
void LoadAllFromServer() {
  RefLoader().FetchBudget = TRefLoaderState().FetchBudget;
  TRefCreationOptions options;
  options.ServerName = kServer;
  RefServerName = kServer;
  CreateReferencesEx(options);
  LoadReferences(false, {});
}

// The same, each collection asked for alone: "RefCanLoadCollection", then RefGetCollection.
void LoadAllOneByOne() {
  TRefCreationOptions options;
  options.ServerName = kServer;
  RefServerName = kServer;
  CreateReferencesEx(options);
  RefLoader().FetchBudget = 0;
  LoadReferences(false, {});
  RefLoader().FetchBudget = TRefLoaderState().FetchBudget;
}

void OpenCopy() {
  const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
  driver.OpenDBAlias((Setup().folder / "copy.sqlite").string(), "", TRefsBaseIntf::GetAlias());
  TRefsBaseIntf::SetDBIntfClass(&driver);
  TRefsBaseIntf::CreateItemSaveLoad(nullptr);
}

// The same collections loaded from a local copy of the references database.
void LoadAllFromLocalCopy() {
  TRefCreationOptions options;
  options.ServerName = "BENCH";
  options.Remote = false;
  CreateReferencesEx(options);
  LoadReferences(false, {});
}

void Loads(benchmark::State& state, void (*prepare)(), void (*load)()) {
  for (auto _ : state) {
    state.PauseTiming();
    FreeReferences();
    prepare();
    state.ResumeTiming();
    load();
  }
  gLoadedBefore = true;
  Report(state);
}

void NoPreparation() {}

// Set in a process that runs one cold case for another (see ColdLoads):
// the file it writes the case's figures to.
constexpr const char* kColdResultVariable = "VQ_BENCH_COLD_RESULT";

// Runs the case named alone in a fresh process of this program, which
// writes "seconds collections items" to a file; false when it failed.
bool RunColdInChild(const std::string& name, double& seconds, int& collections, int& items) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::filesystem::path result =
      std::filesystem::temp_directory_path() / ("vq-bench-refload-cold-" + std::to_string(getpid()));
  std::filesystem::remove(result);
  // The library reads its flags from the environment too: the child's own
  // are given, so that it writes no report file over this process's.
  const std::string filter = "--benchmark_filter=^" + name + "/";
  std::vector<std::string> args{self,
                                filter,
                                "--benchmark_format=console",
                                "--benchmark_out=",
                                "--benchmark_repetitions=1",
                                "--benchmark_enable_random_interleaving=false"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables(1, kColdResultVariable);
  variables[0] += '=';
  variables[0] += result.string();
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, kColdResultVariable, std::strlen(kColdResultVariable)) != 0) variables.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const bool spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (!spawned || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::ifstream in(result);
  const bool read = static_cast<bool>(in >> seconds >> collections >> items);
  in.close();
  std::filesystem::remove(result);
  return read;
}

// A cold case: the first load of a fresh process, the way a manager logs in.
// The first such load of a process runs here; any later one (other cases ran
// before it) runs in a fresh process of this program, so that every case of
// a whole run measures a cold load and none inherits another's warm-up.
// Their figure is the load's wall time (bench/ratios' default): the
// processor time of this thread leaves out the server
// child's work and all of a load run in a process of its own.
void ColdLoads(benchmark::State& state, const std::string& name, void (*prepare)(), void (*load)()) {
  const char* result = std::getenv(kColdResultVariable);
  if (gLoadedBefore && result == nullptr) {
    double seconds = 0;
    int collections = 0, items = 0;
    for (auto _ : state) {
      if (!RunColdInChild(name, seconds, collections, items)) {
        state.SkipWithError("the cold load in a process of its own failed");
        break;
      }
      state.SetIterationTime(seconds);
    }
    state.counters["collections"] = collections;
    state.counters["items"] = items;
    state.SetItemsProcessed(state.iterations() * items);
    return;
  }
  Setup();
  double seconds = 0;
  for (auto _ : state) {
    FreeReferences();
    prepare();
    const auto start = std::chrono::steady_clock::now();
    load();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
  }
  gLoadedBefore = true;
  Report(state);
  if (result != nullptr) {
    int collections = 0, items = 0;
    Count(collections, items);
    std::ofstream(result) << seconds << ' ' << collections << ' ' << items << '\n';
  }
}

void BM_LoadAllCold(benchmark::State& state) { ColdLoads(state, "BM_LoadAllCold", NoPreparation, LoadAllFromServer); }
BENCHMARK(BM_LoadAllCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_LoadAllColdBaseline(benchmark::State& state) {
  ColdLoads(state, "BM_LoadAllColdBaseline", OpenCopy, LoadAllFromLocalCopy);
}
BENCHMARK(BM_LoadAllColdBaseline)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_LoadAllColdOneByOne(benchmark::State& state) {
  ColdLoads(state, "BM_LoadAllColdOneByOne", NoPreparation, LoadAllOneByOne);
}
BENCHMARK(BM_LoadAllColdOneByOne)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Warm: both ways loaded once untimed before either is measured, then
// repeated; with --benchmark_enable_random_interleaving the repetitions of
// the two cases interleave.
void WarmBoth() {
  static bool warm = false;
  if (warm) return;
  FreeReferences();
  LoadAllFromServer();
  FreeReferences();
  OpenCopy();
  LoadAllFromLocalCopy();
  FreeReferences();
  LoadAllOneByOne();
  warm = true;
  gLoadedBefore = true;
}

void BM_LoadAll(benchmark::State& state) {
  Setup();
  WarmBoth();
  Loads(state, NoPreparation, LoadAllFromServer);
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Apply(bench::Repeated);

void BM_LoadAllOneByOne(benchmark::State& state) {
  Setup();
  WarmBoth();
  Loads(state, NoPreparation, LoadAllOneByOne);
}
BENCHMARK(BM_LoadAllOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Apply(bench::Repeated);

void BM_LoadAllBaseline(benchmark::State& state) {
  Setup();
  WarmBoth();
  Loads(state, OpenCopy, LoadAllFromLocalCopy);
}
BENCHMARK(BM_LoadAllBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Apply(bench::Repeated);

// --- the stages alone

// Empty collections of the server's clients, as the manager creates them.
void FreshClientCollections() {
  gLoadedBefore = true;
  FreeReferences();
  TRefCreationOptions options;
  options.ServerName = kServer;
  RefServerName = kServer;
  CreateReferencesEx(options);
}

// The fetched stream read into its collection; null when there is none.
TReferentCollection* ReadInto(const TFetched& f) {
  TReferentCollection* c = FindCollectionByName(f.Name, false, false);
  if (c == nullptr || f.Data.empty()) return nullptr;
  TBytesStream stream(std::vector<uint8_t>(f.Data.begin(), f.Data.end()));
  c->LoadFromStream(stream, false);
  return c;
}

std::vector<TFetched> FetchAll() {
  std::vector<TFetched> fetched;
  for (const std::string& name : BuildLoadOrder()) {
    if (name.empty()) continue;
    TRefRemote remote(kServer, name, "BENCH");
    TRefGetCollectionAnswer answer = remote.GetCollection({}, true);
    fetched.push_back({name, std::move(answer.Data)});
  }
  return fetched;
}

// Calls: every collection's data fetched from the server, not read.
void BM_StageCalls(benchmark::State& state) {
  Setup();
  FreshClientCollections();
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const TFetched& f : FetchAll()) bytes += f.Data.size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_StageCalls)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Stream reading: the fetched streams read into the empty collections
// (inserts included).
void BM_StageStreamReading(benchmark::State& state) {
  Setup();
  const std::vector<TFetched> fetched = FetchAll();
  for (auto _ : state) {
    state.PauseTiming();
    FreshClientCollections();
    state.ResumeTiming();
    for (const TFetched& f : fetched) ReadInto(f);
  }
  Report(state);
}
BENCHMARK(BM_StageStreamReading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Collection inserts: as many items of each collection's class created in
// its empty collection, nothing read.
void BM_StageCollectionInserts(benchmark::State& state) {
  Setup();
  // By the collection's own name: two names of the load order may reach one
  // collection, whose items are made once.
  std::map<std::string, std::set<int32_t>> idents;
  {
    FreshClientCollections();
    for (const TFetched& f : FetchAll()) {
      TReferentCollection* c = ReadInto(f);
      if (c == nullptr) continue;
      std::set<int32_t>& list = idents[c->GetNameText()];
      for (int32_t i = 0; i < c->GetCount(); ++i) list.insert(c->GetItem(i)->GetIdent());
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    FreshClientCollections();
    state.ResumeTiming();
    for (const auto& [name, list] : idents) {
      TReferentCollection* c = FindCollectionByName(name, false, false);
      for (int32_t ident : list) c->CreateItem(ident);
    }
  }
  Report(state);
}
BENCHMARK(BM_StageCollectionInserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// SQL: every table of the local copy read row by row, no items made.
void BM_StageSQL(benchmark::State& state) {
  Setup();
  FreeReferences();
  OpenCopy();
  const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
  std::vector<std::string> tables;
  {
    auto rows =
        driver.executeQuery(TRefsBaseIntf::GetAlias(), "SELECT [name] FROM [sqlite_master] WHERE [type] = 'table'", {});
    for (rows->First(); !rows->Eof(); rows->Next()) tables.push_back(rows->Fields(0).AsString());
  }
  int64_t rowsRead = 0;
  for (auto _ : state) {
    rowsRead = 0;
    for (const std::string& table : tables) {
      auto rows = driver.executeQuery(TRefsBaseIntf::GetAlias(), "SELECT * FROM [" + table + "]", {});
      for (rows->First(); !rows->Eof(); rows->Next()) {
        for (int i = 0; i < rows->FieldCount(); ++i) benchmark::DoNotOptimize(rows->Fields(i).IsNull());
        ++rowsRead;
      }
    }
  }
  state.counters["tables"] = double(tables.size());
  state.counters["rows"] = double(rowsRead);
}
BENCHMARK(BM_StageSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace vq
