// The station and module list the device-tree and device tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "designers/devices/devicetree.h"
#include "designers/devices/driverlist.h"
#include "domain/collection_fixture.h"
#include "domain/settings/parameters.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"
#include "support/fakeservercalls.h"
#include "support/scriptedcontext.h"

namespace vq {

// Station 1 of group 10 holds a host with a chain slot, two COM slots and
// two drawer slots; its first COM slot holds a printer. The module list
// knows a second printer, a fiscal printer, a customer display, a COM
// extender with a drawer slot, a drawer, a chain module, a one-per-class
// video driver, a one-instance language driver and an interface. The
// devices collection holds what a test adds.
class DeviceTree : public test::KernelFixture {
 protected:
  DeviceTree() {
    StartBaseReferenceManager(false, "STATION1");
    params_ = test::RegisterLoaded<TParameters>(kParametersRefNo, "PARAMETERS");
    groups_ = test::RegisterLoaded<TCashGroups>(kCashGroupsRefNo, "CASHGROUPS");
    stations_ = test::RegisterLoaded<TCashesList>(kStationsRefNo, "CASHES");
    devices_ = test::RegisterLoaded<TVQ7Devices>(kDevicesRefNo, "DEVICES");
    devices_->SetIdentRange(1, 999999);
    const struct {
      const char* file;
      const char* name;
      int32_t aClass;
      int32_t flags;
      int32_t socket;
    } modules[] = {
        {"host.dll", "Host", 1100, wmfWindows | kSlotChain | kSlotCom | kSlotDrawer, 0},
        {"prn.dll", "Printer", 1180, wmfWindows, kSlotCom},
        {"prn2.dll", "Printer two", 1180, wmfWindows, kSlotCom},
        {"fis.dll", "Fiscal", 1200, wmfWindows, kSlotCom},
        {"disp.dll", "Display", 1210, wmfWindows, kSlotCom},
        {"ext.dll", "Extender", 1120, wmfWindows | kSlotCom | kSlotDrawer, kSlotCom},
        {"ext2.dll", "Extender two", 1120, wmfWindows | kSlotCom, kSlotCom},
        {"drw.dll", "Drawer", 1220, wmfWindows, kSlotDrawer},
        {"chain.dll", "Chain", 1170, wmfWindows, kSlotChain},
        {"video.dll", "Video", 1100, wmfWindows | wmfSingleOfClass, 0},
        {"lang.dll", "Language", 2100, wmfWindows | wmfSingleInstance, 0},
        {"intf.dll", "Interface", 2120, wmfWindows, 0},
    };
    for (const auto& m : modules) {
      auto* d = new TWModDescript;
      d->FFileName = m.file;
      d->FDispName = m.name;
      d->FAClass = m.aClass;
      d->FFlags = m.flags;
      d->FSocket = m.socket;
      d->FComOut = 2;
      d->FDrwOut = 2;
      d->FAppType = 0x04 | 0x08;
      GetWorkModDescList(false)->AddSorted(d);
    }
    group_ = static_cast<TCashGroup*>(groups_->CreateItem(10));
    station_ = static_cast<TCashStation*>(stations_->CreateItem(1));
    station_->FCashGroup = TLinkToCashGroup(10);
    station_->FNetName = "NET1";
    station_->ConfigList->Add("host.dll", 0, 0)->FModClass = 1100;
    TCashConfig* printer = station_->ConfigList->Add("prn.dll", 0, 0);
    printer->FModClass = 1180;
    printer->FHostName = "host.dll";
    printer->FHostNum = 0 + 256 * 1;
  }
  ~DeviceTree() override {
    ModuleClipboard().reset();
    model_.reset();
    GetWorkModDescList(false)->FreeAll();
    StopBaseReferenceManager();
  }

  TDeviceTreeModel& Model() {
    if (!model_) {
      model_ = std::make_unique<TDeviceTreeModel>(context_.Dialogs, calls_);
      model_->Events.OnModuleModifying = [this] {
        events_.push_back("modifying");
        return allowEdit_;
      };
      model_->Events.OnDeviceChanged = [this] {
        events_.push_back(model_->SelectedNode() ? "selected " + model_->SelectedNode()->FileName : "selected none");
      };
      model_->Events.OnModuleModified = [this] { events_.push_back("modified"); };
      model_->Events.OnDropRestricted = [this](const std::string& text) { restrictions_.push_back(text); };
      model_->SetEditedItem(station_);
    }
    return *model_;
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < Model().RowCount(); ++i) rows.push_back(TDeviceTreeModel::RowText(*Model().RowNode(i)));
    return rows;
  }
  // The row of the first node of that slot kind and index.
  int32_t SlotRow(int32_t kind, int32_t index) {
    for (int32_t i = 0; i < Model().RowCount(); ++i)
      if (Model().RowNode(i)->SlotKind == kind && Model().RowNode(i)->SlotIndex == index) return i;
    return -1;
  }
  TWModDescript* Descript(const char* file) { return GetWorkModDescList(false)->FindModule(file, 0); }
  bool DropDescript(const char* file, int32_t row) {
    TCoreDragContainer drag(*Descript(file), nullptr);
    Model().DragEnter(drag);
    return Model().Drop(drag, row);
  }
  void SetParameter(int32_t ident, int32_t value) {
    auto* p = static_cast<TParameter*>(params_->CreateItem(ident));
    p->FShortValue = value;
  }

  test::TScriptedContext context_;
  // The reference server's template calls; none is answered unless a test says.
  test::TFakeServerCalls calls_;
  TParameters* params_ = nullptr;
  TCashGroups* groups_ = nullptr;
  TCashesList* stations_ = nullptr;
  TVQ7Devices* devices_ = nullptr;
  TCashGroup* group_ = nullptr;
  TCashStation* station_ = nullptr;
  std::unique_ptr<TDeviceTreeModel> model_;
  std::vector<std::string> events_;
  std::vector<std::string> restrictions_;
  bool allowEdit_ = true;
};

}  // namespace vq
