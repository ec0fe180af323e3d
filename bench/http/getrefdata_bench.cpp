// GetRefData over 50,000 menu items, with and without a property filter,
// beside writing the same collection in the XML object form directly
// (GetRefDataBaseline). The items are copies of a demo dish added to a copy
// of the demo chain's references database, which this process loads as the
// reference server does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <system_error>

#include "../atend.h"
#include "core/system/rpc.h"
#include "domain/model/startup.h"
#include "http/xmlexec.h"
#include "http/xmlrefcmds.h"
#include "kernel/netkernel.h"
#include "kernel/taskkernel.h"
#include "localdb/base/dataset.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refload/colxml.h"
#include "refload/refloader.h"
#include "refload/startup.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/streams/xmlwriter.h"
#include "refs/sync/netsecrets.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7REFSERV_PATH[];

namespace vq {
namespace {

constexpr int kItems = 50000;
constexpr const char* kStation = "BENCHXML";

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_http: %s\n", why.c_str());
  std::abort();
}

struct TSetup {
  TSetup() {
    task0 = std::make_unique<TTask0Scope>();
    folder = std::filesystem::temp_directory_path() / ("vq-bench-getrefdata-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string demo = (folder / "demo").string();
    if (std::system((std::string(VQ7REFSERV_PATH) + " --init-demo '" + demo + "' > /dev/null").c_str()) != 0)
      Fail("--init-demo failed");
    const std::string db = (folder / "demo" / "data" / "vq7.sqlite").string();
    StartUnattendedProgram("bench_http", OnlyOwnWorkSeesSecrets);
    const TVQDBIntf& driver = TvqdbSQLiteCMN::Class();
    driver.OpenDBAlias(db, "", TRefsBaseIntf::GetAlias());
    AddMenuItems(driver);
    TRefsBaseIntf::SetDBIntfClass(&driver);
    TRefsBaseIntf::CreateItemSaveLoad(nullptr);
    TNetSettings settings;
    settings.StationName = kStation;
    settings.Listen = false;
    kernel = std::make_unique<TNetKernel>(settings);
    SetNetKernel(kernel.get());
    kernel->Start();
    if (!StartReferenceServer(true, kStation, false)) Fail("the reference manager did not start");
    TRefCreationOptions options;
    options.ServerName = kStation;
    options.Remote = false;
    CreateReferencesEx(options);
    LoadReferences(false, {});
    menu = FindCollectionByName("MENUITEMS", false, true);
    menu->SetXMLExport(true, menu->GetXMLMask());
    if (menu->GetCount() < kItems) Fail("the menu has " + std::to_string(menu->GetCount()) + " items");
  }

  // Copies of the first named dish under new idents, in one statement.
  static void AddMenuItems(const TVQDBIntf& driver) {
    const std::string alias = TRefsBaseIntf::GetAlias();
    auto columns = driver.executeQuery(alias, "PRAGMA table_info([MENUITEMS])", {});
    std::string names, values;
    for (columns->First(); !columns->Eof(); columns->Next()) {
      const std::string name = columns->FieldByName("name").AsString();
      names += (names.empty() ? "[" : ", [") + name + "]";
      const std::string upper = UpperCase(name);
      values += values.empty() ? "" : ", ";
      if (upper == "SIFR")
        values += "1000000 + [x]";
      else if (upper == "NAME")
        values += "[NAME] || ' ' || [x]";
      else if (upper == "GUIDSTRING")
        values += "''";
      else
        values += "[" + name + "]";
    }
    driver.executeCommand(alias,
                          "INSERT INTO [MENUITEMS] (" + names + ") SELECT " + values +
                              " FROM [MENUITEMS], (WITH RECURSIVE [c]([x]) AS (SELECT 1 UNION ALL SELECT [x] + 1 "
                              "FROM [c] WHERE [x] < " +
                              std::to_string(kItems) +
                              ") SELECT [x] FROM [c]) WHERE [SIFR] = (SELECT MIN([SIFR]) FROM [MENUITEMS] WHERE "
                              "[NAME] <> '')",
                          {});
  }

  std::unique_ptr<TTask0Scope> task0;
  std::unique_ptr<TNetKernel> kernel;
  std::filesystem::path folder;
  TReferentCollection* menu = nullptr;
};

TSetup& Setup() {
  static TSetup* setup = [] {
    auto* made = new TSetup;
    // The demo folder (some 30 MB) goes with the program.
    bench::AtEnd([folder = made->folder] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
    return made;
  }();
  return *setup;
}

void RunGetRefData(benchmark::State& state, const char* request) {
  Setup();
  pugi::xml_document command;
  command.load_string(request);
  for (auto _ : state) {
    pugi::xml_document answer;
    pugi::xml_node result = answer.append_child("CommandResult");
    ::vq::GetRefData(command.first_child(), result);
    benchmark::DoNotOptimize(result.first_child());
  }
  state.counters["items"] = Setup().menu->GetCount();
}

void GetRefData(benchmark::State& state) { RunGetRefData(state, "<VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\"/>"); }

void GetRefDataFiltered(benchmark::State& state) {
  RunGetRefData(state,
                "<VQ7CMD CMD=\"GetRefData\" RefName=\"MENUITEMS\"><PROPFILTERS><PROPFILTER Name=\"Name\" "
                "Substring=\"soup\"/></PROPFILTERS></VQ7CMD>");
}

// The collection in the landed XML object form, nothing else.
void GetRefDataBaseline(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    pugi::xml_document answer;
    pugi::xml_node ref = answer.append_child("CommandResult").append_child("VQ7Reference");
    TXMLWriter writer("*");
    writer.WriteObjectToXML(Setup().menu, ref);
    benchmark::DoNotOptimize(ref.first_child());
  }
}

BENCHMARK(GetRefData)->Unit(benchmark::kMillisecond);
BENCHMARK(GetRefDataFiltered)->Unit(benchmark::kMillisecond);
BENCHMARK(GetRefDataBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vq
