#include "designers/devices/devicesync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/datalangs.h"
#include "devicetree_fixture.h"
#include "domain/staff/manuser.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "support/errorcode.h"

namespace vq {
namespace {

// Every change of the tree runs the synchronisation, as the editor does.
class DeviceSync : public DeviceTree {
 protected:
  TDeviceTreeModel& Synced(TReferentItem* item) {
    Model().SetEditedItem(item);
    Model().Events.OnModuleModified = [this] {
      TLogicalDeviceSync(Model().EditedItem(), Model(), context_.Dialogs).Run();
    };
    return Model();
  }
  TVQ7Device* Device(int32_t ident, const char* name, const char* module, TDeviceType type) {
    auto* device = static_cast<TVQ7Device*>(devices_->CreateItem(ident));
    device->FName = dynstr040(name);
    device->FDeviceType = TDeviceTypes{type};
    device->FModule = String12(module);
    device->FStation = TLinkToStation(1);
    device->FStatus = rsActive;
    return device;
  }
  TCashConfig* Stored(TReferentItem* item, const char* file) {
    return ConfigListOf(static_cast<TObject*>(item))->FindByFileName(file, -1);
  }
};

TEST_F(DeviceSync, NewModulesOfTheClassesThatNeedADeviceAsk) {
  const struct {
    const char* file;
    bool asked;
    const char* caption;
  } cases[] = {
      {"prn2.dll", true, "NET1 prn2 1"},
      {"fis.dll", true, "NET1 fis 1"},
      {"disp.dll", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    for (const auto& other : cases)
      if (TCashConfig* old = Stored(station_, other.file)) station_->ConfigList->DeleteAndFree(old);
    model_.reset();
    Synced(station_);
    context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
    const size_t questions = context_.Dialogs.Questions().size();
    const int32_t devices = devices_->GetCount();
    ASSERT_TRUE(DropDescript(c.file, SlotRow(kSlotCom, 2)));
    ASSERT_NE(Stored(station_, c.file), nullptr) << "written back";
    EXPECT_EQ(Stored(station_, c.file)->FHostNum, 0 + 256 * 2);
    EXPECT_EQ(context_.Dialogs.Questions().size() - questions, c.asked ? 1u : 0u);
    if (!c.asked) continue;
    EXPECT_EQ(context_.Dialogs.Questions().back(), "Do you want to add logical device for module " +
                                                       GetWorkModDescList(false)->FindModule(c.file, 0)->FDispName +
                                                       " #1?");
    ASSERT_EQ(devices_->GetCount(), devices + 1);
    TVQ7Device* made = nullptr;
    for (int32_t i = 0; i < devices_->GetCount(); ++i)
      if (auto* d = static_cast<TVQ7Device*>(devices_->Item(i)); SameText(d->FModule.Value(), c.file)) made = d;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->FName.Value(), c.caption);
    EXPECT_EQ(made->FModule.Value(), c.file);
    EXPECT_EQ(made->FStation.Value(), 1);
    EXPECT_TRUE(made->GetIsPrinter());
  }
}

// A drawer's device is named "Drawer" in each data language, its name in the
// main one and its alternative name in the other.
TEST_F(DeviceSync, ADrawersDeviceIsNamedInEachDataLanguage) {
  LoadDataDict(MainDataDict(), "Deutsch\n \n00000407\n \n85\n \n85\nDrawer\nSchublade\n", "x.DEU");
  LoadDataDict(AltDataDict(), "Francais\n \n0000040C\n \n85\n \n85\nDrawer\nTiroir\n", "x.FRA");
  ScopeExit reset([] {
    ResetDataDict(MainDataDict());
    ResetDataDict(AltDataDict());
  });
  Synced(station_);
  context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
  ASSERT_TRUE(DropDescript("drw.dll", SlotRow(kSlotDrawer, 2)));
  ASSERT_EQ(devices_->GetCount(), 1);
  auto* drawer = static_cast<TVQ7Device*>(devices_->Item(0));
  EXPECT_EQ(drawer->FName.Value(), "Schublade 1");
  EXPECT_EQ(drawer->FAltName.Value(), "Tiroir 1");
  EXPECT_TRUE(drawer->GetIsDrawer());
}

TEST_F(DeviceSync, AReplacedPrinterRelinksItsDevicesAndAsksNothingMore) {
  TVQ7Device* kitchen = Device(100, "Kitchen", "prn.dll", dtPrinter);
  Synced(station_);
  context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
  ASSERT_TRUE(DropDescript("prn2.dll", SlotRow(kSlotCom, 1)));
  EXPECT_EQ(context_.Dialogs.Questions(),
            (std::vector<std::string>{"Replace device 'Printer' with 'Printer two'?",
                                      "Device 'Printer #1' has been replaced with 'Printer two #1', do you wish to "
                                      "change logical device 'Kitchen' link to 'Printer two #1'?"}));
  EXPECT_EQ(kitchen->FModule.Value(), "prn2.dll");
  EXPECT_TRUE(kitchen->FHwRelink);
  EXPECT_EQ(devices_->GetCount(), 1);
  EXPECT_EQ(Stored(station_, "prn.dll"), nullptr);
}

TEST_F(DeviceSync, AParameterEditWritesBackAndAsksNothing) {
  Device(100, "Kitchen", "prn.dll", dtPrinter);
  Synced(station_);
  ASSERT_TRUE(Model().SelectRow(SlotRow(kSlotCom, 1)));
  Model().SelectedNode()->Params->Obtain(3)->FValInt = 42;
  TLogicalDeviceSync(station_, Model(), context_.Dialogs).Run();
  EXPECT_TRUE(context_.Dialogs.Questions().empty());
  ASSERT_NE(Stored(station_, "prn.dll"), nullptr);
  EXPECT_EQ(Stored(station_, "prn.dll")->GetParamValue(3, 0), 42);
  const TDeviceSyncResult lists = TLogicalDeviceSync(station_, Model(), context_.Dialogs).Compare();
  EXPECT_TRUE(lists.New.empty());
  EXPECT_TRUE(lists.Removed.empty());
}

TEST_F(DeviceSync, ASecondDrawerIsRefusedWhileDrawersAreNoDevices) {
  SetParameter(112, 0);
  TCashConfig* drawer = station_->ConfigList->Add("drw.dll", 0, 0);
  drawer->FModClass = 1220;
  drawer->FHostName = "host.dll";
  drawer->FHostNum = 0 + 256 * 1;
  Synced(station_);
  context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
  ASSERT_TRUE(DropDescript("ext.dll", SlotRow(kSlotCom, 2)));
  const int32_t extDrawer = SlotRow(kSlotCom, 2) + 3;
  ASSERT_EQ(Model().RowNode(extDrawer)->SlotKind, kSlotDrawer);
  EXPECT_EQ(test::CodeOf([&] { DropDescript("drw.dll", extDrawer); }), 5078);
  // The tree shows the stored configuration again; nothing was written.
  int32_t drawers = 0;
  for (int32_t i = 0; i < Model().RowCount(); ++i) drawers += Model().RowNode(i)->FileName == "drw.dll";
  EXPECT_EQ(drawers, 1);
  EXPECT_EQ(station_->ConfigList->GetCount(), 4);
  EXPECT_EQ(devices_->GetCount(), 0);
}

TEST_F(DeviceSync, InterfacesOfAGroupAreBoundAndUnboundForThatGroupOnly) {
  // Interface devices are edited with their own privilege.
  CurrentManUser().GetPrivileges()->Include(kInterfaceDevicesRight);
  ScopeExit revoke([] { CurrentManUser().GetPrivileges()->Exclude(kInterfaceDevicesRight); });
  TVQ7Device* web = Device(200, "Web", "", dtInterface);
  web->FStation = TLinkToStation(0);
  web->FDefIntfDLL = "intf.dll";
  web->SetIntfDLL(20, "intf.dll", 0, 0);
  Synced(group_);
  context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
  ASSERT_TRUE(DropDescript("intf.dll", -1));
  EXPECT_EQ(context_.Dialogs.Questions().back(),
            "Do you want to assign 'Interface #1' to interface 'Web' (default interface for intf.dll)?");
  std::string file;
  int32_t number = -1;
  ASSERT_TRUE(web->GetIntfDLL(10, file, number));
  EXPECT_EQ(file, "intf.dll");
  EXPECT_EQ(number, 0);

  // Removing the module removes this group's binding and keeps group 20's.
  for (int32_t row = 0; row < Model().RowCount(); ++row)
    if (Model().RowNode(row)->FileName == "intf.dll") {
      ASSERT_TRUE(Model().SelectRow(row));
    }
  EXPECT_TRUE(Model().Delete());
  file.clear();
  EXPECT_TRUE(!web->GetIntfDLL(10, file, number) || file.empty());
  ASSERT_TRUE(web->GetIntfDLL(20, file, number));
  EXPECT_EQ(file, "intf.dll");
}

TEST_F(DeviceSync, StoredDefaultsOfANewModuleAreWritten) {
  TWModDescript* printer = GetWorkModDescList(false)->FindModule("disp.dll", 0);
  const struct {
    int32_t type;
    const char* text;
    int32_t value;
  } parameters[] = {{1, "", 9}, {2, "", 0x1B}, {0, "abc", 0}};
  for (int32_t i = 0; i < 3; ++i) {
    auto* p = static_cast<TWModParameter*>(printer->GetParams()->CreateItem(i));
    p->FParType = parameters[i].type;
    p->FDefStr = parameters[i].text;
    p->FDefInt = parameters[i].value;
    p->FMaxVal = 1000;
    p->FStoreDef = true;
  }
  printer->GetParams()->CreateItem(3);  // no StoreDef: nothing stored
  Synced(station_);
  ASSERT_TRUE(DropDescript("disp.dll", SlotRow(kSlotCom, 2)));
  TCashConfig* stored = Stored(station_, "disp.dll");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetParamValue(0, -1), 9);
  EXPECT_EQ(stored->GetParamValue(1, -1), 0x1B);
  ASSERT_NE(stored->GetParams()->FindByIdent(2), nullptr);
  EXPECT_EQ(stored->GetParams()->FindByIdent(2)->FValStr, "abc");
  EXPECT_EQ(stored->GetParams()->FindByIdent(3), nullptr);
}

TEST_F(DeviceSync, FailedCreationsAreShownTogetherAndTheRunGoesOn) {
  context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
  Synced(station_);
  THardNode* ext = Model().Config().PlaceModule(Model().RowNode(SlotRow(kSlotCom, 2)),
                                                GetWorkModDescList(false)->FindModule("ext.dll", 0));
  Model().Config().PlaceModule(ext->Child(0), GetWorkModDescList(false)->FindModule("prn2.dll", 0));
  Model().Config().PlaceModule(ext->Child(1), GetWorkModDescList(false)->FindModule("fis.dll", 0));
  TLogicalDeviceSync sync(station_, Model(), context_.Dialogs);
  sync.LinkNewItem = [](TReferentItem*, TVQ7Device* device) {
    throw Exception("no link for " + device->FModule.Value() + std::to_string(device->GetIdent() > 0));
  };
  sync.Run();
  EXPECT_EQ(context_.Dialogs.Questions().size(), 2u);
  ASSERT_EQ(context_.Dialogs.MessageTexts().size(), 1u);
  EXPECT_EQ(context_.Dialogs.MessageTexts().front(), "no link for 1\nno link for 1");
  EXPECT_EQ(devices_->GetCount(), 0) << "the failed new devices are dropped";
  EXPECT_NE(Stored(station_, "prn2.dll"), nullptr);
  EXPECT_NE(Stored(station_, "fis.dll"), nullptr);
}

}  // namespace
}  // namespace vq
