// A device's interface module per cash group: the rows of a restaurant's
// usable cash groups, the modules each offers and how a typed "name #n"
// binds instance n - 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "domain/collection_fixture.h"
#include "domain/halls/restaurants.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "inspector/domainrows/intfmodules.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

class InterfaceModules : public KernelFixture {
 protected:
  InterfaceModules() {
    StartBaseReferenceManager(false, "STATION1");
    groups_ = RegisterLoaded<TCashGroups>(kCashGroupsRefNo, "CASHGROUPS");
    group_ = ObjectAs<TCashGroup>(static_cast<TObject*>(groups_->CreateItem(5)));
    Module("Kitchen screen", "kscr.dll", 1, kInterfaceModuleKind);
    Module("Loyalty", "loyal.dll", 2, kInterfaceModuleKind);
    Module("Printer", "prn.dll", 3, 1100);
    Config(1, "kscr.dll", 1, 0, kInterfaceModuleKind);
    Config(2, "gone.dll", 9, 0, kInterfaceModuleKind);  // a module the list does not know
    Config(3, "loyal.dll", 2, 1, kInterfaceModuleKind);
    Config(4, "prn.dll", 3, 0, 1100);
    InterfaceModuleListHook.Set([this] { return &modules_; });
  }
  ~InterfaceModules() override {
    InterfaceModuleListHook.Reset();
    StopBaseReferenceManager();
  }
  void Module(const char* name, const char* file, int32_t ident, int32_t kind) {
    auto* d = new TWModDescript();
    d->FDispName = name;
    d->FFileName = file;
    d->FModIdent = ident;
    d->FAClass = kind;
    modules_.AddSorted(d);
  }
  void Config(int32_t ident, const char* file, int32_t module, int32_t number, int32_t kind) {
    auto* c = new TCashConfig();
    c->SetIdent(ident);
    c->FFileName = file;
    c->FModIdent = module;
    c->FNumber = number;
    c->FModClass = kind;
    ASSERT_TRUE(group_->GetConfigList()->Insert(c));
  }
  TWModDescList modules_;
  TCashGroups* groups_ = nullptr;
  TCashGroup* group_ = nullptr;
};

TEST_F(InterfaceModules, OfferedModulesSkipUnknownOnesAndKeepTheRest) {
  TVQ7Device device;
  TInterfaceDLLSubEditor row(nullptr, 1, nullptr);
  row.SetPropEntry(0, &device, device.ClassType()->FindProperty("Name"));
  row.CashGroupIdent = 5;
  std::vector<std::string> offered;
  row.GetValues([&](const std::string& text, TObject*) { offered.push_back(text); });
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{"", "Kitchen screen #1", "Loyalty #2"}))
      << "gone.dll is unknown; the loyalty module after it is still offered";
}

TEST_F(InterfaceModules, TypedNamesBindAnInstanceAndAnEmptyTextUnbinds) {
  TVQ7Device device;
  TInterfaceDLLSubEditor row(nullptr, 1, nullptr);
  row.SetPropEntry(0, &device, device.ClassType()->FindProperty("Name"));
  row.CashGroupIdent = 5;
  row.SetValue("loyalty #3");
  TVQ7IntfDLL* entry = device.GetIntfDLLs()->Find(5);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->FIntfFile, "loyal.dll");
  EXPECT_EQ(entry->FModIdent, 2);
  EXPECT_EQ(entry->FFileNum, 2);
  EXPECT_EQ(row.Value(), "Loyalty #3");
  EXPECT_THROW(row.SetValue("Loyalty #x"), EConvertError);
  EXPECT_EQ(device.GetIntfDLLs()->Find(5)->FFileNum, 2) << "nothing stored before the error";
  row.SetValue("");
  EXPECT_EQ(device.GetIntfDLLs()->Find(5), nullptr);
  EXPECT_EQ(row.Value(), "");
}

}  // namespace
}  // namespace vq::test
