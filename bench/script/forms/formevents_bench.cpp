// A screen's event handlers (200 lines) checked as the form designer checks
// them: FormEventsCompile compiles them through the scripts manager against
// every namespace (the GUI namespace included) over the demo chain's
// collections, read from the database "vq7refserv --init-demo" makes;
// FormEventsCompileBaseline compiles the same text with the common
// namespace only. Read with bench/ratios (aim: within 5x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../task0.h"
#include "../../tempfolder.h"
#include "core/system/rpc.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/startup.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/refloader.h"
#include "refload/startup.h"
#include "refs/server/refserver.h"
#include "refs/sync/netsecrets.h"
#include "script/commonns.h"
#include "script/engine/engine.h"
#include "script/guins.h"
#include "script/scriptsmanager.h"
#include "script_qt/guiscreen.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq {
namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_script: %s\n", why.c_str());
  std::abort();
}

// The demo chain's references loaded into this process from a database of
// its own, as a tool over a references database reads them.
void LoadDemoReferences() {
  static const bool done = [] {
    bench::EnsureTask0();
    static const bench::TProcessTempFolder folder("vq-formevents-bench-");
    const std::string demo = folder.Path() + "/demo";
    FILE* init = popen((std::string(VQ7REFSERV_PATH) + " --init-demo '" + demo + "' 2>&1").c_str(), "r");
    std::string output;
    char line[512];
    while (init && fgets(line, sizeof line, init)) output += line;
    if (!init || pclose(init) != 0) Fail("--init-demo failed: " + output);
    InitDomainModel();
    InitReferenceLoader();
    InstallUnattendedAnswers();
    TNetSettings settings;
    settings.StationName = "BENCH";
    settings.Listen = false;
    // Left running to the end of the process, as the collections it serves.
    auto* kernel = new TNetKernel(settings);
    SetNetKernel(kernel);
    kernel->Start();
    const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
    driver.OpenDBAlias(demo + "/data/vq7.sqlite", "", TRefsBaseIntf::GetAlias());
    TRefsBaseIntf::SetDBIntfClass(&driver);
    TRefsBaseIntf::CreateItemSaveLoad(nullptr);
    if (!StartReferenceServer(true, "BENCH", false)) Fail("the reference manager did not start");
    TRefCreationOptions options;
    options.ServerName = "BENCH";
    options.Remote = false;
    CreateReferencesEx(options);
    LoadReferences(false, {});
    LoadRemainingCollections();
    script::RegisterGUINameSpace();
    script::InstallGUIScreen();
    return true;
  }();
  (void)done;
}

// Twenty handlers of ten lines each, using what the common namespace offers.
std::vector<std::string> HandlerLines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i) {
    const std::string n = std::to_string(i);
    lines.push_back("procedure Button" + n + "Click(Sender: TObject);");
    lines.push_back("var I, Total: integer; S: string;");
    lines.push_back("begin");
    lines.push_back("  Total := 0; S := '';");
    lines.push_back("  for I := 1 to " + std::to_string(10 + i) + " do");
    lines.push_back("    Total := Total + I * " + n + ";");
    lines.push_back("  S := IntToStr(Total) + ' at ' + FormatDateTime('hh:nn', Now);");
    lines.push_back("  if Length(S) > " + n + " then S := Copy(S, 1, " + n + ");");
    lines.push_back("  Total := StrToIntDef(S, 0);");
    lines.push_back("end;");
  }
  return lines;
}

std::vector<std::string> ProgramLines() {
  std::vector<std::string> lines = HandlerLines();
  lines.insert(lines.end(), {"begin", "end."});
  return lines;
}

void FormEventsCompile(benchmark::State& state) {
  LoadDemoReferences();
  const std::vector<std::string> lines = ProgramLines();
  auto& manager = script::ScriptsManager();
  for (auto _ : state)
    if (manager.CompileScript("FormEventsBench", lines) < 0)
      state.SkipWithError(manager.GetErrors("FormEventsBench").Items(0)->Text.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}

void FormEventsCompileBaseline(benchmark::State& state) {
  LoadDemoReferences();
  std::string program;
  for (const std::string& line : ProgramLines()) program += line + "\r\n";
  script::TScriptEngine engine;
  script::TCommonNameSpace& common = script::CommonNameSpace();
  engine.OnCompileImport = [&](script::TScriptEngine& e) {
    for (const char* cls : {"TObject", "TPersistent", "TComponent"})
      if (!e.HasClass(cls))
        e.AddClass(cls, std::string(cls) == "TObject"       ? ""
                        : std::string(cls) == "TPersistent" ? "TObject"
                                                            : "TPersistent");
    common.RegisterCompileTimeTypes(e);
    common.RegisterRuntimeClasses(e);
  };
  engine.OnCompileStart = [&](script::TScriptEngine& e) { common.RegisterCompileTimeFunctions(e); };
  for (auto _ : state)
    if (!engine.Compile(program)) state.SkipWithError(engine.Messages().front().Text.c_str());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ProgramLines().size()));
}

BENCHMARK(FormEventsCompile)->Unit(benchmark::kMillisecond);
BENCHMARK(FormEventsCompileBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
