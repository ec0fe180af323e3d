#include <benchmark/benchmark.h>

#include <memory>

#include "core/system/servercalls.h"
#include "designers/devices/devicesync.h"
#include "designers/devices/devicetree.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "kernel/programcontext.h"
#include "rtl/format.h"

namespace vq {
namespace {

constexpr int kHosts = 100;

// A station whose tree holds 100 hosts with a printer in each of their two
// COM slots, stored as its configuration.
struct TStationOf300 {
  TStationOf300() {
    TWModDescList& modules = *GetWorkModDescList(false);
    modules.FreeAll();
    auto* printer = new TWModDescript;
    printer->FFileName = "prn.dll";
    printer->FDispName = "Printer";
    printer->FAClass = 1180;
    printer->FSocket = kSlotCom;
    for (int i = 0; i < 3; ++i) printer->GetParams()->CreateItem(i);
    modules.AddSorted(printer);
    for (int h = 0; h < kHosts; ++h) {
      auto* host = new TWModDescript;
      host->FFileName = Format("h%.3d.dll", {h});
      host->FDispName = host->FFileName;
      host->FAClass = 1100;
      host->FFlags = kSlotCom;
      host->FComOut = 2;
      modules.AddSorted(host);
    }
    tree = std::make_unique<TDeviceTreeModel>(ProgramDialogs(), ProgramServerCalls());
    for (int h = 0; h < kHosts; ++h) {
      THardNode* host = tree->Config().PlaceModule(nullptr, modules.FindModule(Format("h%.3d.dll", {h}), 0));
      for (int slot = 0; slot < 2; ++slot) tree->Config().PlaceModule(host->Child(slot), printer);
    }
    tree->Config().SaveToConfList(*station.GetConfigList());
    tree->SetEditedItem(&station);
    changed = tree->Config().AllNodes().Node(tree->RowCount() / 2);
    while (!changed->HasModule()) changed = tree->Config().AllNodes().Node(tree->RowCount() / 2 + 1);
  }
  ~TStationOf300() {
    tree.reset();
    GetWorkModDescList(false)->FreeAll();
  }
  TCashStation station{1};
  std::unique_ptr<TDeviceTreeModel> tree;
  THardNode* changed = nullptr;
};

void BM_DeviceTreeEdit(benchmark::State& state) {
  TStationOf300 s;
  int32_t value = 0;
  for (auto _ : state) {
    s.changed->Params->Obtain(1)->FValInt = ++value;
    TLogicalDeviceSync(&s.station, *s.tree, ProgramDialogs()).Run();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DeviceTreeEditBaseline(benchmark::State& state) {
  TStationOf300 s;
  int32_t value = 0;
  for (auto _ : state) {
    s.changed->Params->Obtain(1)->FValInt = ++value;
    s.tree->Config().SaveToConfList(*s.station.GetConfigList());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_DeviceTreeEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceTreeEditBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vq
