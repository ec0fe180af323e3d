#include "designers/devices/devicetree.h"

#include <gtest/gtest.h>

#include "devicetree_fixture.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "designers/devices/devicetemplates.h"
#include "designers/devices/driverlist.h"
#include "domain/collection_fixture.h"
#include "domain/settings/parameters.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/stations.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/scopeguard.h"
#include "support/scriptedcontext.h"

namespace vq {
namespace {

TEST_F(DeviceTree, RowsShowTheTreeOfTheStation) {
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Host", "   ", "Printer #1", "   ", "   ", "   "}));
  const int32_t com1 = SlotRow(kSlotCom, 1);
  ASSERT_EQ(com1, 2);
  EXPECT_EQ(TDeviceTreeModel::SlotIcon(*Model().RowNode(com1)), 1);
  EXPECT_EQ(TDeviceTreeModel::ShownSlotIndex(*Model().RowNode(com1)), 1);
  EXPECT_EQ(TDeviceTreeModel::ShownSlotIndex(*Model().RowNode(SlotRow(kSlotDrawer, 2))), 0);
  EXPECT_EQ(TDeviceTreeModel::SlotIcon(*Model().RowNode(SlotRow(kSlotDrawer, 2))), 3);
  // Empty slots cannot be selected.
  EXPECT_FALSE(Model().SelectRow(SlotRow(kSlotCom, 2)));
  EXPECT_TRUE(Model().SelectRow(com1));
  EXPECT_EQ(Model().SelectedNode()->FileName, "prn.dll");
  // Without an edited item the tree is empty.
  Model().SetEditedItem(nullptr);
  EXPECT_EQ(Model().RowCount(), 0);
  EXPECT_EQ(Model().SelectedNode(), nullptr);
}

TEST_F(DeviceTree, DrawerSlotsFollowParameter112) {
  const struct {
    const char* name;
    int32_t value;  // -1: no parameter
    int32_t drawers;
  } cases[] = {{"missing", -1, 2}, {"on", 1, 2}, {"off", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (TReferentItem* p = params_->Find(112)) params_->DeleteAndFree(p);
    if (c.value >= 0) SetParameter(112, c.value);
    model_.reset();
    int32_t drawers = 0;
    for (int32_t i = 0; i < Model().RowCount(); ++i) drawers += Model().RowNode(i)->SlotKind == kSlotDrawer;
    EXPECT_EQ(drawers, c.drawers);
    EXPECT_EQ(SlotRow(kSlotDrawer, 1) >= 0, true);
  }
}

TEST_F(DeviceTree, UnknownModulesAreListedSelectableAndDeletable) {
  station_->ConfigList->Add("gone.dll", 0, 0);
  const int32_t row = 0;  // unknown modules sort first
  ASSERT_TRUE(Model().RowNode(row)->Unknown);
  EXPECT_EQ(TDeviceTreeModel::RowText(*Model().RowNode(row)), "Unknown device: gone.dll");
  EXPECT_EQ(TDeviceTreeModel::SlotIcon(*Model().RowNode(row)), kUnknownModuleIcon);
  ASSERT_TRUE(Model().SelectRow(row));
  EXPECT_TRUE(Model().CanDelete());
  EXPECT_FALSE(Model().CanCopy());
  context_.Dialogs.AnswerYesNo(true);
  EXPECT_TRUE(Model().Delete());
  EXPECT_EQ(context_.Dialogs.Questions().back(), "Delete device 'gone.dll'?");
  EXPECT_EQ(Rows().front(), "Host");
}

TEST_F(DeviceTree, EveryChangeRunsInsideTheEventsAndARefusedEditChangesNothing) {
  Model();
  events_.clear();
  EXPECT_TRUE(DropDescript("prn2.dll", SlotRow(kSlotCom, 2)));
  EXPECT_EQ(events_, (std::vector<std::string>{"modifying", "selected none", "modified", "selected host.dll",
                                               "selected prn2.dll"}));
  EXPECT_EQ(Model().RowNode(SlotRow(kSlotCom, 2))->FileName, "prn2.dll");

  allowEdit_ = false;
  events_.clear();
  EXPECT_FALSE(DropDescript("drw.dll", SlotRow(kSlotDrawer, 1)));
  EXPECT_EQ(events_, (std::vector<std::string>{"modifying"}));
  EXPECT_FALSE(Model().RowNode(SlotRow(kSlotDrawer, 1))->HasModule());
}

// The parameter templates go through the server calls the tree was given: a
// template saved under a typed name is listed and loads back into the module,
// a template the server does not keep raises its refusal, and a module from
// the driver list takes its file's default template only while the server is
// connected.
TEST_F(DeviceTree, TemplatesGoThroughTheServerCallsTheTreeWasGiven) {
  const std::string server = RefServerName;
  ScopeExit restore([&] { RefServerName = server; });
  RefServerName = "REFSRV";
  std::map<std::string, std::unique_ptr<TCashParamList>> kept;
  calls_.Answer(kDeviceTemplatesFunction, [&](const TArrayOfConst& args, TRPCResults& results) {
    const std::string line = VarRecToStr(args.at(0));
    switch (VarRecInt64Value(args.at(1))) {
      case kDeviceTemplateSave: {
        auto copy = std::make_unique<TCashParamList>();
        copy->Assign(ObjectAs<TCashParamList>(args.at(2).VObject()));
        kept[line] = std::move(copy);
        return;
      }
      case kDeviceTemplateLoad: {
        auto found = kept.find(line);
        if (found == kept.end()) throw test::TServerRefusal{kNoDeviceTemplateCode, "no template " + line};
        auto* copy = new TCashParamList;
        copy->Assign(found->second.get());
        results.Reset({TVarRec(static_cast<TObject*>(copy))});
        return;
      }
      default: {
        std::string list;
        for (const auto& [name, values] : kept) list += name + "\r\n";
        results.Reset({TVarRec(list)});
      }
    }
  });
  calls_.SetConnected("REFSRV", true);

  ASSERT_TRUE(Model().SelectRow(SlotRow(kSlotCom, 1)));
  ASSERT_EQ(Model().SelectedNode()->FileName, "prn.dll");
  auto value = [&] { return Model().SelectedNode()->Params->GetValueInt(3, -1); };
  Model().SelectedNode()->Params->Obtain(3)->FValInt = 45;
  ASSERT_TRUE(Model().SaveTypedTemplate("Kitchen"));
  ASSERT_EQ(calls_.Calls.size(), 2u);
  EXPECT_EQ(calls_.Calls[0].Server, "REFSRV");
  EXPECT_EQ(calls_.Calls[0].Args, (std::vector<std::string>{"prn.dll:Kitchen", "0", "(7)"}));
  EXPECT_EQ(calls_.Calls[1].Args, (std::vector<std::string>{"", "2"}));
  EXPECT_EQ(DeviceTemplateNames(), std::vector<std::string>{"prn.dll:Kitchen"});

  Model().SelectedNode()->Params->Obtain(3)->FValInt = 60;
  events_.clear();
  Model().LoadTemplate("prn.dll:Kitchen");
  EXPECT_EQ(value(), 45);
  EXPECT_EQ(events_.front(), "modifying");
  EXPECT_NE(std::find(events_.begin(), events_.end(), "modified"), events_.end());

  try {
    Model().LoadTemplate("prn.dll:Nowhere");
    ADD_FAILURE() << "a template the server does not keep loaded";
  } catch (const ERPCRunCdeclException& e) {
    EXPECT_EQ(e.InnerCode, kNoDeviceTemplateCode);
  }
  EXPECT_EQ(value(), 45);

  auto defaults = std::make_unique<TCashParamList>();
  defaults->Obtain(7)->FValStr = "from the default";
  kept["intf.dll"] = std::move(defaults);
  const auto placedDefault = [&](int32_t number) {
    const THardNode* placed = Model().Config().AllNodes().FindByNumber("intf.dll", number);
    const TCashParamValue* param = placed && placed->Params ? placed->Params->FindByIdent(7) : nullptr;
    return param ? param->FValStr : std::string("(none)");
  };
  calls_.SetConnected("REFSRV", false);
  const std::size_t callsBefore = calls_.Calls.size();
  ASSERT_TRUE(DropDescript("intf.dll", -1));
  EXPECT_EQ(calls_.Calls.size(), callsBefore);
  EXPECT_EQ(placedDefault(0), "(none)");
  calls_.SetConnected("REFSRV", true);
  ASSERT_TRUE(DropDescript("intf.dll", -1));
  EXPECT_EQ(calls_.Calls.back().Args, (std::vector<std::string>{"intf.dll", "1"}));
  EXPECT_EQ(placedDefault(1), "from the default");
}

TEST_F(DeviceTree, DropsAcceptReplaceAndRefuse) {
  // A filled last chain slot gets a fresh one.
  const int32_t before = Model().RowCount();
  EXPECT_TRUE(DropDescript("chain.dll", SlotRow(kSlotChain, 0)));
  EXPECT_EQ(Model().RowCount(), before + 1);
  std::vector<THardNode*> chain;
  for (int32_t i = 0; i < Model().RowCount(); ++i)
    if (Model().RowNode(i)->SlotKind == kSlotChain) chain.push_back(Model().RowNode(i));
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0]->FileName, "chain.dll");
  EXPECT_FALSE(chain[1]->HasModule());

  // A drawer does not fit a COM slot.
  TCoreDragContainer drawer(*Descript("drw.dll"), nullptr);
  Model().DragEnter(drawer);
  EXPECT_FALSE(Model().DragOver(SlotRow(kSlotCom, 2)));
  EXPECT_TRUE(Model().DragOver(SlotRow(kSlotDrawer, 1)));
  EXPECT_TRUE(Model().ShowsDropIcon(SlotRow(kSlotDrawer, 1)));
  Model().DragLeave();
  EXPECT_FALSE(Model().ShowsDropIcon(SlotRow(kSlotDrawer, 1)));
  EXPECT_FALSE(Model().Drop(drawer, SlotRow(kSlotCom, 2)));

  // Replacing asks; No keeps the printer.
  context_.Dialogs.AnswerYesNo(false);
  EXPECT_FALSE(DropDescript("prn2.dll", SlotRow(kSlotCom, 1)));
  EXPECT_EQ(context_.Dialogs.Questions().back(), "Replace device 'Printer' with 'Printer two'?");
  EXPECT_EQ(Model().RowNode(SlotRow(kSlotCom, 1))->FileName, "prn.dll");
  context_.Dialogs.AnswerYesNo(true);
  EXPECT_TRUE(DropDescript("prn2.dll", SlotRow(kSlotCom, 1)));
  EXPECT_EQ(Model().RowNode(SlotRow(kSlotCom, 1))->FileName, "prn2.dll");

  // A module with plugged modules is not replaced.
  EXPECT_TRUE(DropDescript("ext.dll", SlotRow(kSlotCom, 2)));
  const int32_t extRow = SlotRow(kSlotCom, 2);
  EXPECT_TRUE(DropDescript("prn.dll", extRow + 1));
  context_.Dialogs.AnswerYesNo(true);
  EXPECT_FALSE(DropDescript("ext2.dll", extRow));
  EXPECT_EQ(context_.Dialogs.MessageTexts().back(),
            "There are other devices connected to the device. Delete them first.");
  EXPECT_EQ(Model().RowNode(extRow)->FileName, "ext.dll");
}

TEST_F(DeviceTree, MovesWithinTheTree) {
  context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
  EXPECT_TRUE(DropDescript("ext.dll", SlotRow(kSlotCom, 2)));
  const int32_t extRow = SlotRow(kSlotCom, 2);
  ASSERT_TRUE(Model().SelectRow(extRow));
  // Onto its own subtree: nothing happens.
  {
    TCoreDragContainer drag(*Model().SelectedNode(), &Model());
    Model().DragEnter(drag);
    events_.clear();
    EXPECT_FALSE(Model().Drop(drag, extRow + 1));
    EXPECT_TRUE(events_.empty());
  }
  // A top-level module dropped on its own tree is ignored.
  {
    TCoreDragContainer host(*Model().RowNode(0), &Model());
    Model().DragEnter(host);
    EXPECT_FALSE(Model().Drop(host, SlotRow(kSlotCom, 1)));
  }
  // The printer moves from COM 1 into the extender's first slot.
  TCoreDragContainer printer(*Model().RowNode(SlotRow(kSlotCom, 1)), &Model());
  Model().DragEnter(printer);
  EXPECT_TRUE(Model().Drop(printer, extRow + 1));
  EXPECT_FALSE(Model().RowNode(SlotRow(kSlotCom, 1))->HasModule());
  THardNode* moved = Model().SelectedNode();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->FileName, "prn.dll");
  EXPECT_EQ(moved->Host->FileName, "ext.dll");
  EXPECT_EQ(moved->Number, 0);
}

TEST_F(DeviceTree, TopLevelPlacementLimits) {
  const struct {
    const char* file;
    bool topLevel;
    const char* restriction;
  } cases[] = {
      {"video.dll", false, "Only one device of this class is allowed in configuration."},
      {"lang.dll", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TCoreDragContainer drag(*Descript(c.file), nullptr);
    Model().DragEnter(drag);
    EXPECT_EQ(Model().DropAsTopLevel(), c.topLevel);
    EXPECT_EQ(restrictions_.back(), c.restriction);
    Model().DragLeave();
    EXPECT_EQ(restrictions_.back(), "");
  }
  // A second instance of a one-instance module goes nowhere.
  EXPECT_TRUE(DropDescript("lang.dll", -1));
  TCoreDragContainer again(*Descript("lang.dll"), nullptr);
  Model().DragEnter(again);
  EXPECT_FALSE(Model().DropAsTopLevel());
  EXPECT_EQ(Model().DropRestriction(), "Only one instance of this device is allowed in configuration.");
  EXPECT_FALSE(Model().Drop(again, -1));
}

TEST_F(DeviceTree, DeleteCopyAndPaste) {
  context_.Dialogs.OnQuestion = [](const std::string&) { return true; };
  // The host has a plugged printer.
  ASSERT_TRUE(Model().SelectRow(0));
  EXPECT_FALSE(Model().Delete());
  EXPECT_EQ(context_.Dialogs.MessageTexts().back(),
            "There are other devices connected to the device. Delete them first.");
  // The printer goes; its COM slot stays.
  ASSERT_TRUE(Model().SelectRow(SlotRow(kSlotCom, 1)));
  Model().Copy();
  ASSERT_NE(ModuleClipboard(), nullptr);
  EXPECT_TRUE(Model().Delete());
  EXPECT_EQ(context_.Dialogs.Questions().back(), "Delete device 'Printer'?");
  EXPECT_FALSE(Model().RowNode(SlotRow(kSlotCom, 1))->HasModule());
  // The current row is the emptied slot: the copied printer goes back in.
  ASSERT_TRUE(Model().CanPaste());
  EXPECT_TRUE(Model().Paste());
  EXPECT_EQ(Model().RowNode(SlotRow(kSlotCom, 1))->FileName, "prn.dll");
  // A top-level module is added beside the others.
  CopyToModuleClipboard(std::make_unique<TCoreDragContainer>(*Descript("lang.dll"), nullptr));
  ASSERT_TRUE(Model().CanPaste());
  EXPECT_TRUE(Model().Paste());
  EXPECT_EQ(Model().SelectedNode()->FileName, "lang.dll");
  EXPECT_EQ(Model().SelectedNode()->SlotKind, 0);
}

TEST_F(DeviceTree, TheDriverListOffersByFlagsApplicationAndSystem) {
  const struct {
    const char* name;
    bool station;
    TOSType os;
    int32_t flags;
    int32_t appType;
    const char* headFile;
    bool offered;
  } cases[] = {
      {"windows module on a windows station", true, ostWindows, wmfWindows, 4, "", true},
      {"not marked for windows", true, ostWindows, 0, 4, "", false},
      {"DOS station, plain module", true, ostDOS, 0, 4, "", true},
      {"DOS station, module not for DOS", true, ostDOS, wmfNotDOS, 4, "", false},
      {"flag 01 never", true, ostWindows, wmfWindows | 0x01, 4, "", false},
      {"flag 40 never", true, ostWindows, wmfWindows | 0x40, 4, "", false},
      {"a head file never", true, ostWindows, wmfWindows, 4, "main.dll", false},
      {"group module on a station", true, ostWindows, wmfWindows, 8, "", false},
      {"group module on a group", false, ostWindows, 0, 8, "", true},
      {"station module on a group", false, ostWindows, wmfWindows, 4, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    station_->FOSType = c.os;
    Model().SetEditedItem(c.station ? static_cast<TReferentItem*>(station_) : group_);
    TWModDescript d;
    d.FFlags = c.flags;
    d.FAppType = c.appType;
    d.FHeadFile = c.headFile;
    EXPECT_EQ(Model().AcceptsModule(&d), c.offered);
  }
  Model().SetEditedItem(nullptr);
  TWModDescript any;
  any.FAppType = 0xFF;
  any.FFlags = wmfWindows;
  EXPECT_FALSE(Model().AcceptsModule(&any));
}

TEST_F(DeviceTree, AReferenceGroupLimitsTheOthersToItsModules) {
  auto* reference = static_cast<TCashGroup*>(groups_->CreateItem(20));
  reference->ConfigList->Add("host.dll", 0, 0);
  auto* other = static_cast<TCashStation*>(stations_->CreateItem(2));
  other->FCashGroup = TLinkToCashGroup(20);
  other->ConfigList->Add("lang.dll", 0, 0);
  SetParameter(342, 20);
  Model().LoadReferenceModules();
  EXPECT_EQ(Model().ReferenceGroup(), 20);
  EXPECT_EQ(Model().ReferenceModules(), (std::vector<std::string>{"Host", "Language"}));
  const struct {
    TReferentItem* item;
    const char* file;
    bool offered;
  } cases[] = {
      {station_, "host.dll", true},    // named by the reference group
      {station_, "lang.dll", true},    // named by one of its stations
      {station_, "video.dll", false},  // not named
      {other, "video.dll", true},      // the reference group's own station
      {reference, "video.dll", true},  // the reference group itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Model().SetEditedItem(c.item);
    EXPECT_EQ(Model().AcceptsModule(Descript(c.file)), c.offered);
  }
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// A template line shows under the module it belongs to: its own name, or
// "Default" for the file's default template; other modules' lines and a
// file name that only begins like the module's stay hidden.
TEST(DeviceTemplateCaption, ALineShowsOnlyForItsOwnModule) {
  THardNode node;
  node.FileName = "UniFR.DLL";
  const struct {
    const char* line;
    std::optional<std::string> caption;
  } cases[] = {
      {"UniFR.DLL", "Default"},
      {"UniFR.DLL:", "Default"},
      {"UniFR.DLL:Kitchen", "Kitchen"},
      {"UniFR.DLL:a:b", "a:b"},
      {"UniFR.DLL2:Kitchen", {}},
      {"unifr.dll:Kitchen", {}},
      {"Other.dll", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceTemplateCaption(c.line, &node), c.caption) << c.line;
  THardNode empty;
  EXPECT_EQ(DeviceTemplateCaption("UniFR.DLL", &empty), std::nullopt);
  EXPECT_EQ(DeviceTemplateCaption("UniFR.DLL", nullptr), std::nullopt);
}

}  // namespace
}  // namespace vq
