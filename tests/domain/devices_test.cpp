// Devices: drivers present at their stations, activation and validation,
// type bits from driver descriptions and interface DLLs.
#include <gtest/gtest.h>

#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "domain_fixture.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class DevicesTest : public DomainFixture {
 protected:
  DevicesTest() {
    RefCollectionNames()[kDevicesRefNo] = "DEVICES";
    devices_ = new TVQ7Devices;
    devices_->SetName("DEVICES");
    RefCollectionNames()[kStationsRefNo] = "CASHES";
    stations_ = new TCashesList;
    stations_->SetName("CASHES");
    till_ = static_cast<TCashStation*>(stations_->CreateItem(1));
    till_->FName = dynstr040("Till 1");
    till_->FStatus = rsActive;
    stations_->MarkLoaded();
    printer_ = static_cast<TVQ7Device*>(devices_->CreateItem(10));
    printer_->FDeviceType = TDeviceTypes{dtPrinter};
    printer_->FName = dynstr040("Kitchen printer");
    printer_->FModule = String12("prn.dll");
    printer_->FModuleIdent = 5;
    printer_->FModuleNum = 1;
    printer_->FStation = TLinkToStation(1);
    printer_->FCode = 10;
    devices_->MarkLoaded();
  }
  TVQ7Devices* devices_ = nullptr;
  TCashesList* stations_ = nullptr;
  TCashStation* till_ = nullptr;
  TVQ7Device* printer_ = nullptr;
};

TEST_F(DevicesTest, APrinterNeedsItsDriverAtItsStation) {
  EXPECT_FALSE(printer_->IsDriverPresent());
  EXPECT_EQ(CodeOf([&] { printer_->RefreshDerived(); }), 471);
  printer_->FStatus = rsActive;
  printer_->Validate();
  EXPECT_EQ(printer_->GetStatus(), rsInactive) << "switched off on its next validation";
  TCashConfig* driver = till_->ConfigList->Add("PRN.DLL", 5, 1);
  EXPECT_TRUE(printer_->IsDriverPresent());
  EXPECT_EQ(CodeOf([&] { printer_->RefreshDerived(); }), 0);
  printer_->FStatus = rsActive;
  EXPECT_TRUE(printer_->IsUsable());
  till_->FStatus = rsInactive;
  EXPECT_FALSE(printer_->IsUsable()) << "an unusable station";
  driver->FNumber = 2;
  EXPECT_FALSE(printer_->IsDriverPresent()) << "another instance number";
}

// The collection's nested tables and rights: interface devices need right 63.
TEST_F(DevicesTest, NestedTablesAndTheRightOfInterfaces) {
  EXPECT_EQ(devices_->GetFieldName("Details"), "DeviceDetails");
  EXPECT_EQ(devices_->GetFieldName("VQ7IntfDLLs"), "InterfaceDLL");
  devices_->SetUpdateRight(12);
  EXPECT_EQ(devices_->GetRight(0, printer_), 12);
  printer_->FDeviceType = TDeviceTypes{dtInterface};
  for (int32_t operation : {0, 2, 8}) EXPECT_EQ(devices_->GetRight(operation, printer_), 63) << operation;
}

// A device placed under a station whose configuration lacks its driver is
// switched off and loses its instance number.
TEST_F(DevicesTest, PlacedUnderAStationWithoutItsDriver) {
  IsRefServer = true;  // local items post under local locks here
  printer_->FStatus = rsActive;
  printer_->PlacedUnderParent(till_, 1);
  EXPECT_EQ(printer_->GetStatus(), rsActive) << "another station's change is taken as it is";
  printer_->PlacedUnderParent(till_, 0);
  EXPECT_EQ(printer_->GetStatus(), rsInactive);
  EXPECT_EQ(printer_->FModuleNum, 0);
  EXPECT_FALSE(printer_->IsEditing());
  printer_->FStatus = rsActive;
  printer_->FModuleNum = 1;
  till_->ConfigList->Add("PRN.DLL", 5, 1);
  printer_->PlacedUnderParent(till_, 0);
  EXPECT_EQ(printer_->GetStatus(), rsActive) << "its driver is there";
}

TEST_F(DevicesTest, SomeDevicesAlwaysHaveTheirDriver) {
  struct Case {
    TDeviceTypes types;
    bool hwRelink;
  } cases[] = {{TDeviceTypes{dtDrawer}, false}, {TDeviceTypes{dtInterface}, false}, {TDeviceTypes{dtPrinter}, true}};
  for (const Case& c : cases) {
    printer_->FDeviceType = c.types;
    printer_->FHwRelink = c.hwRelink;
    EXPECT_TRUE(printer_->IsDriverPresent()) << c.types.Bits();
  }
}

TEST_F(DevicesTest, TypeBitsFollowTheDriverDescriptions) {
  // The module descriptions as the server's list gives them.
  ScopeExit dropList([] { DoneWorkModClient(); });
  auto describe = [](const char* file, int32_t ident, int32_t flags, int32_t moduleClass) {
    auto* d = new TWModDescript;
    d->FFileName = file;
    d->FModIdent = ident;
    d->FFlags = flags;
    d->FAClass = moduleClass;
    GetWorkModDescList(false)->AddSorted(d);
  };
  describe("pager.dll", 1, 0, 1230);
  describe("intf.dll", 3, 0x200 | 0x2000, 0);
  printer_->FDeviceType = TDeviceTypes{dtPrinter, dtCustomer};
  printer_->FModule = String12("pager.dll");
  printer_->SetModuleIdent(1);
  EXPECT_TRUE(printer_->GetTypeBit(dtPager));
  EXPECT_FALSE(printer_->GetTypeBit(dtCustomer));

  NewCollection(kCashGroupsRefNo, "CASHGROUPS")->Add(4, "Group", 4, rsActive);
  TVQ7Device* intf = printer_;
  intf->FDeviceType = TDeviceTypes{dtInterface, dtTarif};
  intf->SetIntfDLL(4, "intf.dll", 3, 1);
  EXPECT_EQ(intf->FDeviceType, (TDeviceTypes{dtInterface, dtPrinter, dtCardVal})) << "tariff replaced, interface kept";
  std::string file;
  int32_t num = 0;
  ASSERT_TRUE(intf->GetIntfDLL(4, file, num));
  EXPECT_EQ(file, "intf.dll");
  intf->FDefIntfDLL = "Intf.DLL";
  EXPECT_EQ(devices_->FindInterfaceByDLL("INTF.dll"), intf);
  intf->SetIntfDLL(4, "", 0, 0);
  EXPECT_FALSE(intf->GetIntfDLL(4, file, num));
  EXPECT_EQ(intf->FDeviceType, TDeviceTypes{dtInterface});
}

TEST_F(DevicesTest, NewDevicesTakeTheirKindAndPresetsAreNotCopied) {
  TVQ7ScalesDev scales;
  scales.InitNew();
  EXPECT_TRUE(scales.GetIsScales());
  EXPECT_FALSE(scales.GetIsPrinter() || scales.GetIsDrawer() || scales.GetIsInterface() || scales.GetIsTariff() ||
               scales.GetIsDoser() || scales.GetIsCardVal());
  EXPECT_EQ(scales.GetRealClass(), TVQ7ScalesDev::StaticClass());
  printer_->FOvalisPreset = pmDealer;
  TVQ7Device copy;
  copy.FOvalisPreset = pmOvalis;
  copy.Assign(printer_);
  EXPECT_EQ(copy.FOvalisPreset, pmNone);
  EXPECT_EQ(copy.FModule.Value(), "prn.dll");
  EXPECT_EQ(printer_->GetPresetLockFlags(pmNone), 0x35);
  EXPECT_EQ(printer_->GetPresetLockFlags(pmDealer), 0);
  EXPECT_EQ(printer_->FMaxPayTextFormat.Value(), "%0:s: %1:s\r\n%2:s: %3:s");
}

}  // namespace
}  // namespace vq::test
