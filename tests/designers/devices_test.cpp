// The cash stations and devices editor over the demo chain: vq7refserv
// --init-demo makes a data folder, vq7refserv serves it on loopback and
// this process logs in and loads as the manager does. The tabs follow the
// selection and parameter 112, reserve groups follow their main group,
// stations and groups move by their rules, existing devices move only
// after the question, and the Drivers tab edits the station's modules.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QToolBar>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/system/servercalls.h"
#include "designers/devices/devices.h"
#include "designers/devices/devicesview.h"
#include "designers/devices/devicetemplates.h"
#include "designers/devices/devicetree.h"
#include "designers/devices/deviceview.h"
#include "designers/devices/driverlist.h"
#include "designers/devices/driverlistwindow.h"
#include "designers/remoteview/spyform.h"
#include "domain/halls/restaurants.h"
#include "domain/model/itemsof.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/hardware.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "inspector/base/inspectorview.h"
#include "inspector/base/objinspector.h"
#include "kernel/programcontext.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refeditform.h"
#include "refedit/window/refedittypes.h"
#include "refedit/window/refeditview.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/sysutils.h"
#include "support/childprocess.h"
#include "support/demologin.h"
#include "support/editordialogs.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];

namespace vq::test {
namespace {

constexpr int32_t kDrawersParam = 112;

class DevicesEditor : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override {
    window_.reset();
    chain_.Stop();
  }

  TfmDevices& Open() {
    TRefEditFormClass cls = FindDevicesFormClass(TfmDevices::kFormName);
    EXPECT_NE(cls, nullptr);
    window_.reset(cls->Create(ProgramDialogs()));
    window_->AfterConstruction();
    window_->FormShow();
    return static_cast<TfmDevices&>(*window_);
  }

  // Parameter 112 missing (-1), off (0) or on (1), in this process only.
  static void SetDrawersParameter(int state) {
    TReferentCollection* params = CollectionByRefNo(kParametersRefNo);
    ASSERT_NE(params, nullptr);
    auto* p = ObjectAs<TParameter>(static_cast<TObject*>(params->FindItem(kDrawersParam)));
    if (state < 0) {
      if (p != nullptr) params->FreeItem(p);
      return;
    }
    if (p == nullptr) p = ObjectAs<TParameter>(static_cast<TObject*>(params->CreateNewItem(kDrawersParam)));
    ASSERT_NE(p, nullptr);
    p->SetBoolValue(state == 1);
  }

  static int TabByTag(TfmRefEdit& w, int tag, TClass cls = nullptr) {
    for (size_t i = 0; i < w.TabSet().List().size(); ++i)
      if (w.TabSet().List()[i].Tag == tag && (cls == nullptr || w.TabSet().List()[i].ItemClass == cls) &&
          !w.TabSet().List()[i].Properties)
        return static_cast<int>(i);
    return -1;
  }

  template <class T>
  static T* Demo(int32_t refNo, int32_t ident) {
    T* item = ObjectAs<T>(static_cast<TObject*>(GetCollectionByRefNo(refNo, true, true)->FindItem(ident)));
    EXPECT_NE(item, nullptr) << refNo << "/" << ident;
    return item;
  }

  // A cash group made in this process only.
  static TCashGroup* NewGroup(int32_t ident, const std::string& name, const std::string& netName, int32_t main = 0) {
    auto* group = ObjectAs<TCashGroup>(
        static_cast<TObject*>(CollectionByRefNo(kCashGroupsRefNo)->CreateNewItem(ident, TCashGroup::StaticClass())));
    group->SetName(dynstr040(name));
    group->FNetName = netName;
    group->FRestaurant = TLinkToRestaurant(1);
    group->FParentCashGroup = TLinkToMidServer(main);
    return group;
  }

  TScriptedContext context_;
  TDemoLogin chain_{"MANA"};
  std::unique_ptr<TfmRefEdit> window_;
};

TEST_F(DevicesEditor, NineTabsInOrderFollowTheSelectionAndParameter112) {
  struct TabRow {
    TClass cls;
    int tag;
    int parent;
  };
  const TabRow expected[] = {
      {TVQ7Restaurant::StaticClass(), -1, -1},
      {TCashGroup::StaticClass(), -1, -1},
      {nullptr, -2, -1},
      {TCashStation::StaticClass(), -3, -1},
      {TVQ7PrinterDev::StaticClass(), 0, -1},
      {TVQ7CashDrawer::StaticClass(), 0, 4},
      {TVQ7RaterDev::StaticClass(), 0, 4},
      {TVQ7DoserDev::StaticClass(), 0, 4},
      {TVQ7ScalesDev::StaticClass(), 0, 4},
  };
  auto* restaurant = Demo<TVQ7Restaurant>(kRestaurantsRefNo, 1);
  auto* group = Demo<TCashGroup>(kCashGroupsRefNo, 1);
  auto* station = Demo<TCashStation>(kStationsRefNo, 1);
  auto* second = Demo<TCashStation>(kStationsRefNo, 2);
  TCashGroup* reserve = NewGroup(900, "Spare of the main group", "SPARE900", 1);

  struct Case {
    int parameter;  // -1 missing, 0 off, 1 on
    bool drawersTab;
    bool usageForm;
  } cases[] = {{-1, true, false}, {0, false, false}, {1, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    ASSERT_NO_FATAL_FAILURE(SetDrawersParameter(c.parameter));
    TfmDevices& w = Open();
    EXPECT_EQ(w.Caption(), "Cash Stations and Devices");
    ASSERT_GE(w.TabSet().List().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
      EXPECT_EQ(w.TabSet().List()[i].ItemClass, expected[i].cls) << i;
      EXPECT_EQ(w.TabSet().List()[i].Tag, expected[i].tag) << i;
      EXPECT_EQ(w.TabSet().List()[i].ParentIndex, expected[i].parent) << i;
    }
    EXPECT_EQ(w.TabSet().List()[2].Caption, "Drivers");
    EXPECT_EQ(w.UsageVisible(), c.usageForm);
    if (c.usageForm) {
      EXPECT_NE(w.UsageHint().find("Cash Drawers"), std::string::npos) << w.UsageHint();
    }

    const int drivers = TabByTag(w, kDevicesDriversTab);
    const int stations = TabByTag(w, kDevicesStationTab);
    const int drawers = TabByTag(w, 0, TVQ7CashDrawer::StaticClass());
    struct Selection {
      const char* name;
      std::vector<TReferentItem*> groups;
      bool drivers;
      bool stations;
    } selections[] = {
        // The stations tab lists a group's stations.
        {"restaurant", {restaurant}, false, false},
        {"main group", {group}, true, true},
        {"reserve group", {reserve}, true, false},
        // A station's own tab lists devices, not stations.
        {"station", {station}, true, false},
        // Only the first selected item counts for the Drivers tab.
        {"two stations", {station, second}, true, false},
        {"restaurant then group", {restaurant, group}, false, true},
        {"nothing", {}, false, false},
    };
    for (const Selection& s : selections) {
      SCOPED_TRACE(s.name);
      EXPECT_EQ(w.Policies().Tabs->TabAppliesTo(w.TabSet().List()[size_t(drivers)], s.groups), s.drivers);
      EXPECT_EQ(w.Policies().Tabs->TabAppliesTo(w.TabSet().List()[size_t(stations)], s.groups), s.stations);
    }
    EXPECT_EQ(w.Policies().Tabs->TabAppliesTo(w.TabSet().List()[size_t(drawers)], {station}), c.drawersTab);
  }
}

// The restaurants are both the tree's groups and a tab: one command makes
// a restaurant, bound to its tab.
TEST_F(DevicesEditor, EveryClassHasOneAddCommandOnTheToolBar) {
  TfmDevices& w = Open();
  std::vector<TClass> seen;
  for (const auto& action : w.CommandSet().AddActions()) {
    if (!action->InToolbar) continue;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), action->ItemClass), 0) << action->Caption;
    seen.push_back(action->ItemClass);
    if (action->ItemClass == TVQ7Restaurant::StaticClass()) {
      EXPECT_EQ(action->TabIndex, 0);
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), TVQ7Restaurant::StaticClass()), 1);
}

TEST_F(DevicesEditor, AReserveGroupSortsRightAfterItsMainGroup) {
  TCashGroup* alpha = NewGroup(901, "Alpha", "ALPHA");
  TCashGroup* main = NewGroup(902, "10 main", "MAIN10");
  TCashGroup* main2 = NewGroup(903, "9 main", "MAIN9");
  // Its caption sorts first; it still stands right after its main group.
  TCashGroup* spare = NewGroup(904, "A spare", "SPARE", 902);
  TCashGroup* spare2 = NewGroup(905, "B spare", "SPARE2", 902);
  TCashGroup* zulu = NewGroup(906, "Zulu", "ZULU");
  std::vector<TReferentItem*> items{zulu, spare2, main, spare, alpha, main2};
  std::stable_sort(items.begin(), items.end(),
                   [](TReferentItem* a, TReferentItem* b) { return CompareCashGroupItems(a, b) < 0; });
  // Leading numbers compare as numbers and sort before names.
  const std::vector<TReferentItem*> expected{main2, main, spare, spare2, alpha, zulu};
  EXPECT_EQ(items, expected);
  struct Case {
    TReferentItem* a;
    TReferentItem* b;
    int sign;
  } cases[] = {
      {spare, main, 1},  {main, spare, -1}, {spare, spare2, -1}, {spare, alpha, -1}, {alpha, spare, 1},
      {spare, zulu, -1}, {main2, main, -1}, {alpha, alpha, 0},   {spare, main2, 1},  {main2, spare, -1},
  };
  for (const Case& c : cases) {
    const int result = CompareCashGroupItems(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a->GetItemName() << " / " << c.b->GetItemName();
  }
}

TEST_F(DevicesEditor, StationsAndGroupsMoveByTheirRules) {
  TfmDevices& w = Open();
  TReferentItem* root = dynamic_cast<TClassifier*>(w.Classifier())->GetRoot();
  ASSERT_NE(root, nullptr);
  auto* restaurant = Demo<TVQ7Restaurant>(kRestaurantsRefNo, 1);
  TCashGroup* named = NewGroup(910, "Named", "TILL");
  TCashGroup* sameName = NewGroup(911, "Same name", "till");
  TCashGroup* other = NewGroup(912, "Other", "OTHER");
  auto* station = Demo<TCashStation>(kStationsRefNo, 1);
  const std::string kept = station->FNetName;
  station->FNetName = "TILL";
  auto* plain = Demo<TCashStation>(kStationsRefNo, 2);
  enum { kMove = 0, kCopy = 1 };
  struct Case {
    const char* name;
    TReferentItem* item;
    TReferentItem* from;
    int flag;
    TReferentItem* to;
    bool allowed;
  } cases[] = {
      {"station named as its group to a group of that name", station, named, kMove, sameName, true},
      {"station named as its group to another name", station, named, kMove, other, false},
      {"copy of that station to another name", station, named, kCopy, other, true},
      {"other station to another name", plain, other, kMove, named, true},
      {"station onto a restaurant", plain, other, kMove, restaurant, false},
      {"station onto the root", plain, other, kMove, root, false},
      {"group under a restaurant moved", other, restaurant, kMove, root, false},
      {"group under the root moved", other, root, kMove, restaurant, true},
      {"group copied under a restaurant", other, restaurant, kCopy, restaurant, true},
      {"group copied to the root", other, restaurant, kCopy, root, false},
      {"restaurant moved", restaurant, root, kMove, root, false},
      {"restaurant copied", restaurant, root, kCopy, root, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(w.Policies().Make->AllowMoveItem(c.item, c.from, c.flag, c.to), c.allowed) << c.name;
  station->FNetName = kept;
}

TEST_F(DevicesEditor, AReserveGroupIsACopyOfItsMainGroupWithItsInterfaceBindings) {
  TfmDevices& w = Open();
  auto* group = Demo<TCashGroup>(kCashGroupsRefNo, 1);
  // The menu's command alone, without the main group it copies, is refused.
  TvqAddAction fromMenu(-1, TCashGroupReserve::StaticClass(), false);
  try {
    w.Policies().Make->ExecuteAddAction(fromMenu);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "To create a new item use right mouse click on existing item.");
  }
  auto* bound = ObjectAs<TVQ7Device>(
      static_cast<TObject*>(CollectionByRefNo(kDevicesRefNo)->CreateNewItem(950, TVQ7Interface::StaticClass())));
  ASSERT_NE(bound, nullptr);
  ASSERT_TRUE(bound->GetIsInterface());
  bound->SetIntfDLL(1, "intf.dll", 7, 2);
  auto* unbound = ObjectAs<TVQ7Device>(
      static_cast<TObject*>(CollectionByRefNo(kDevicesRefNo)->CreateNewItem(951, TVQ7Interface::StaticClass())));
  unbound->SetIntfDLL(3, "other.dll", 1, 0);

  const auto commands = [&w](TClass cls) {
    std::vector<TvqAddAction*> found;
    for (const auto& action : w.CommandSet().AddActions()) {
      bool visible = false, enabled = false;
      if (action->ItemClass == cls) w.Policies().Make->UpdateAddAction(*action, visible, enabled);
      if (visible && enabled) found.push_back(action.get());
    }
    return found;
  };
  // A main group comes under a restaurant, a station under a main group.
  ASSERT_TRUE(w.SelectGroups({group->GetRestaurant()}));
  EXPECT_FALSE(commands(TCashGroupUsual::StaticClass()).empty());
  ASSERT_TRUE(w.SelectGroups({group}));
  EXPECT_TRUE(commands(TCashGroupUsual::StaticClass()).empty());
  ASSERT_TRUE(w.SelectTab(TabByTag(w, kDevicesStationTab)));
  const std::vector<TvqAddAction*> stationCommands = commands(TCashStation::StaticClass());
  ASSERT_FALSE(stationCommands.empty());
  // The new station hangs under the group through its classifier.
  auto* newStation =
      ObjectAs<TCashStation>(static_cast<TObject*>(w.Policies().Make->ExecuteAddAction(*stationCommands.front())));
  ASSERT_NE(newStation, nullptr);
  EXPECT_EQ(newStation->FCashGroup.Value(), group->GetIdent());
  ASSERT_TRUE(w.Session().Undo());

  // The reserve group's command is offered on the main group's row alone,
  // and copies it.
  ASSERT_TRUE(w.SelectGroups({group->GetRestaurant()}));
  ASSERT_TRUE(w.SelectTab(TabByTag(w, kDevicesGroupTab, TCashGroup::StaticClass())));
  ASSERT_GE(w.Rows().RowOf(group), 0);
  w.CommandSet().SetFocusedArea(TvqArea::Items);
  EXPECT_TRUE(commands(TCashGroupReserve::StaticClass()).empty());
  ASSERT_TRUE(w.SelectRows({w.Rows().RowOf(group)}, true));
  const std::vector<TvqAddAction*> reserveCommands = commands(TCashGroupReserve::StaticClass());
  ASSERT_FALSE(reserveCommands.empty());
  TReferentItem* made = w.Policies().Make->ExecuteAddAction(*reserveCommands.front());
  auto* reserve = ObjectAs<TCashGroup>(static_cast<TObject*>(made));
  ASSERT_NE(reserve, nullptr);
  EXPECT_EQ(reserve->FParentCashGroup.Value(), 1);
  EXPECT_EQ(reserve->GetRealClass(), TCashGroupReserve::StaticClass());
  EXPECT_EQ(reserve->FNetName, group->FNetName + "_reserve");
  std::string file;
  int32_t fileNum = 0;
  ASSERT_TRUE(bound->GetIntfDLL(reserve->GetIdent(), file, fileNum));
  EXPECT_EQ(file, "intf.dll");
  EXPECT_EQ(fileNum, 2);
  EXPECT_EQ(bound->GetIntfDLLs()->Find(reserve->GetIdent())->FModIdent, 7);
  EXPECT_FALSE(unbound->GetIntfDLL(reserve->GetIdent(), file, fileNum));
  w.Session().Undo();
}

TEST_F(DevicesEditor, AnExistingDeviceMovesToAStationOnlyAfterTheQuestion) {
  TfmDevices& w = Open();
  auto* drawer = Demo<TVQ7Device>(kDevicesRefNo, 1);
  for (TVQ7Device* d : RefItemsOf<TVQ7Device>(kDevicesRefNo))
    if (d->GetIsDrawer() && d->FStation.Value() == 1) drawer = d;
  ASSERT_NE(drawer, nullptr);
  auto* target = Demo<TCashStation>(kStationsRefNo, 2);
  const TRecordStatus status = drawer->GetStatus();
  ASSERT_NE(status, rsInactive);

  context_.Dialogs.AnswerYesNo(false);
  w.LinkNewItem(target, drawer);
  ASSERT_EQ(context_.Dialogs.Questions().size(), 1u);
  EXPECT_EQ(context_.Dialogs.Questions().back(), "Move device '" + drawer->GetItemName() + "' to Cash Station '" +
                                                     target->GetItemName() + "' and deactivate?");
  EXPECT_EQ(drawer->GetStatus(), status);
  EXPECT_EQ(drawer->FStation.Value(), 1);

  context_.Dialogs.AnswerYesNo(true);
  w.LinkNewItem(target, drawer);
  EXPECT_EQ(drawer->GetStatus(), rsInactive);
  EXPECT_EQ(drawer->FStation.Value(), 2);
  w.Session().Undo();
}

// The editor on its Drivers tab: the device tree shows the selected
// station, a module dropped into a COM slot is written back to the
// station's configuration, and the inspector shows the selected module.
TEST_F(DevicesEditor, TheDriversTabEditsTheSelectedStationsModules) {
  TfmDevices& w = Open();
  auto* station = Demo<TCashStation>(kStationsRefNo, 1);
  TfmRefEditView view(w);
  TfmDrivers* drivers = EmbedDeviceTree(w, view);
  ASSERT_NE(drivers, nullptr);
  ASSERT_TRUE(w.SelectGroups({station}));
  const int tab = TabByTag(w, kDevicesDriversTab);
  ASSERT_TRUE(w.TabSet().List()[size_t(tab)].Visible);
  ASSERT_TRUE(w.SelectTab(tab));
  view.Reload();
  EXPECT_TRUE(w.DriversTabActive());
  EXPECT_EQ(w.DeviceTree().EditedItem(), station);
  EXPECT_FALSE(drivers->isHidden());
  EXPECT_TRUE(view.List()->isHidden());
  // The tree's commands sit in the main window's bar as "&Devices".
  const auto devicesMenu = [&view] {
    for (QAction* action : view.ToolBar()->actions())
      if (action->objectName() == "bsiDevices") return action;
    return static_cast<QAction*>(nullptr);
  };
  ASSERT_NE(devicesMenu(), nullptr);
  EXPECT_TRUE(devicesMenu()->isVisible() && devicesMenu()->isEnabled());
  EXPECT_TRUE(devicesMenu()->menu()->actions().contains(drivers->DriverListAction()));
  EXPECT_TRUE(drivers->ToolBar()->isHidden());
  ASSERT_GT(w.DeviceTree().RowCount(), 0);

  // The first row with a module: the inspector shows its driver.
  for (int32_t row = 0; row < w.DeviceTree().RowCount(); ++row)
    if (w.DeviceTree().SelectRow(row)) break;
  ASSERT_NE(w.DeviceTree().SelectedNode(), nullptr);
  w.updateInspection();
  const std::vector<TObject*> inspected = w.Policies().Inspect->GetInspectedObjects();
  ASSERT_EQ(inspected.size(), 1u);
  EXPECT_EQ(&w.DeviceDriver(), inspected.front());
  EXPECT_EQ(w.DeviceDriver().Node, w.DeviceTree().SelectedNode());

  // A parameter typed in the inspector is written back into the station's
  // configuration and marks the editor modified.
  if (w.DeviceTree().SelectedNode()->FileName == "UniFR.DLL") {
    TvqInspectorRow* timeout = w.Inspector().FindRow("UNIFR_DLL_0001_0003");
    ASSERT_NE(timeout, nullptr);
    ASSERT_TRUE(w.Inspector().CommitValue(timeout, "45"));
    EXPECT_TRUE(station->IsEditing());
    EXPECT_EQ(w.Session().Modified(), mmItems);
    THardConfig stored;
    stored.LoadFromConfList(*station->GetConfigList(), *GetWorkModDescList(true));
    THardNode* node = stored.AllNodes().FindByNumber("UniFR.DLL", 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(TDeviceDriver(node, nullptr).GetParamInt(3), 45);
    ASSERT_TRUE(w.Session().Undo());
  } else {
    ADD_FAILURE() << "the demo station's first module is " << w.DeviceTree().SelectedNode()->FileName;
  }

  // A change of the station made elsewhere shows in the tree at once.
  const int32_t before = w.DeviceTree().RowCount();
  TCashConfig* extra = station->GetConfigList()->Add("devuderu.dll", 1, 0);
  extra->FModClass = 1101;
  TNotifyArgs changed;
  changed.Collection = station->GetCollection();
  changed.Ident = station->GetIdent();
  changed.ChangeType = nUpdated;
  changed.Item = station;
  w.CollectionChanged(changed);
  EXPECT_GT(w.DeviceTree().RowCount(), before);
  station->GetConfigList()->AtFree(station->GetConfigList()->IndexOf(extra));
  w.CollectionChanged(changed);
  EXPECT_EQ(w.DeviceTree().RowCount(), before);

  // A restricted drop shows its text above the list in large light red.
  w.DropRestricted("Only one instance of this device is allowed in configuration.");
  EXPECT_FALSE(view.ItemHelp()->isHidden());
  EXPECT_EQ(view.ItemHelp()->text().toStdString(), "Only one instance of this device is allowed in configuration.");
  EXPECT_EQ(view.ItemHelp()->font().pointSize(), TfmDevices::kRestrictionFontSize);
  EXPECT_EQ(view.ItemHelp()->palette().color(QPalette::WindowText), QColor(0xFF, 0x50, 0x50));
  view.resize(900, 480);
  view.show();
  QApplication::processEvents();
  EXPECT_TRUE(uitest::SaveScreenshot(view, "TfmDevices"));
  w.DropRestricted({});
  EXPECT_TRUE(view.ItemHelp()->isHidden());

  // "&Devices" follows the tree grid's focus: off when the inspector takes
  // it, on again with the grid.
  view.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  drivers->Grid()->setFocus();
  EXPECT_TRUE(devicesMenu()->isEnabled());
  QWidget* inspector = view.InspectorView();
  inspector->setFocus();
  ASSERT_TRUE(inspector->hasFocus());
  EXPECT_FALSE(devicesMenu()->isEnabled());
  drivers->Grid()->setFocus();
  EXPECT_TRUE(devicesMenu()->isEnabled());

  // A module dropped on the top level puts the station into editing and is
  // written into its configuration; the editor's undo takes it back.
  TWModDescript* dropped = nullptr;
  TWModDescList* modules = GetWorkModDescList(true);
  for (int32_t i = 0; dropped == nullptr && i < modules->GetCount(); ++i) {
    TWModDescript* d = modules->Descript(i);
    if (!w.DeviceTree().AcceptsModule(d) || station->GetConfigList()->FindByFileName(d->FFileName, -1) != nullptr)
      continue;
    TCoreDragContainer drag(*d, nullptr);
    w.DeviceTree().DragEnter(drag);
    if (w.DeviceTree().Drop(drag, -1)) dropped = d;
    w.DeviceTree().DragLeave();
  }
  ASSERT_NE(dropped, nullptr) << "a demo module the station can take";
  EXPECT_TRUE(station->IsEditing());
  EXPECT_EQ(w.Session().Modified(), mmItems);
  EXPECT_NE(station->GetConfigList()->FindByFileName(dropped->FFileName, -1), nullptr);
  ASSERT_TRUE(w.Session().Undo());
  EXPECT_EQ(station->GetConfigList()->FindByFileName(dropped->FFileName, -1), nullptr);

  // Back on an item tab the list shows again, the driver list window goes
  // and comes back with the Drivers tab.
  drivers->ShowDriverList();
  ASSERT_NE(ExistingDriverListWindow(), nullptr);
  ExistingDriverListWindow()->show();
  ASSERT_TRUE(ExistingDriverListWindow()->isVisible());
  ASSERT_TRUE(w.SelectTab(TabByTag(w, kDevicesStationTab)));
  EXPECT_FALSE(w.DriversTabActive());
  EXPECT_TRUE(drivers->isHidden());
  EXPECT_FALSE(devicesMenu()->isVisible());
  EXPECT_FALSE(view.List()->isHidden());
  EXPECT_FALSE(ExistingDriverListWindow()->isVisible());
  ASSERT_TRUE(w.SelectTab(tab));
  EXPECT_TRUE(ExistingDriverListWindow()->isVisible());
  ExistingDriverListWindow()->hide();
}

// A module that an active logical device of the station is linked to
// stays in the tree; a drawer registered with the fiscal register counts
// only while parameter 112 is on (and not where it is missing).
TEST_F(DevicesEditor, AModuleWithAnActiveLinkedDeviceIsNotDeleted) {
  TfmDevices& w = Open();
  auto* station = Demo<TCashStation>(kStationsRefNo, 1);
  TVQ7Device* drawer = nullptr;
  for (TVQ7Device* d : RefItemsOf<TVQ7Device>(kDevicesRefNo))
    if (d->GetIsDrawer() && d->FStation.Value() == 1) drawer = d;
  ASSERT_NE(drawer, nullptr);
  ASSERT_TRUE(w.SelectGroups({station}));
  ASSERT_TRUE(w.SelectTab(TabByTag(w, kDevicesDriversTab)));
  TDeviceTreeModel& tree = w.DeviceTree();
  // A module with nothing plugged into it, selected.
  const auto selectModule = [&tree]() -> THardNode* {
    for (int32_t row = 0; row < tree.RowCount(); ++row)
      if (tree.SelectRow(row) && !tree.SelectedNode()->HasPluggedModule()) return tree.SelectedNode();
    return nullptr;
  };
  THardNode* module = selectModule();
  ASSERT_NE(module, nullptr);
  // The demo's drawer, in this process only, is the device of that module.
  drawer->FModule = String12(UpperCase(module->FileName));  // the file name without regard to case
  drawer->FModuleNum = module->Number;
  const struct {
    const char* name;
    TRecordStatus status;
    bool confReg;
    int drawersParameter;  // -1: missing
    bool refused;
  } cases[] = {
      {"active", rsActive, false, -1, true},
      {"active, 112 off", rsActive, false, 0, true},
      {"inactive", rsInactive, false, -1, false},
      {"registered, 112 on", rsActive, true, 1, true},
      {"registered, 112 off", rsActive, true, 0, false},
      {"registered, 112 missing", rsActive, true, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetDrawersParameter(c.drawersParameter);
    drawer->FStatus = c.status;
    drawer->SetConfReg(c.confReg);
    module = selectModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->HasActiveLogicalDevice(station), c.refused);
    const size_t messages = context_.Dialogs.MessageTexts().size();
    context_.Dialogs.AnswerYesNo(true);
    EXPECT_EQ(tree.Delete(), !c.refused);
    if (c.refused) {
      ASSERT_EQ(context_.Dialogs.MessageTexts().size(), messages + 1);
      EXPECT_EQ(context_.Dialogs.MessageTexts().back(),
                "There are active logical devices linked to the device. Deactivate them first.");
    } else {
      EXPECT_EQ(context_.Dialogs.MessageTexts().size(), messages);
      ASSERT_TRUE(w.Session().Undo());
      tree.ReloadTree();
    }
  }
}

// Templates of a module's values live on the server: "Template:" saves the
// selected module's values under a name, the name shows under "&Load
// Settings" for that module only, and loading it puts the values back
// through the change events. A module taken from the driver list gets the
// default template of its file; a module without one stays as it came.
TEST_F(DevicesEditor, ParameterTemplatesAreSavedAndLoadedThroughTheServer) {
  TfmDevices& w = Open();
  auto* station = Demo<TCashStation>(kStationsRefNo, 1);
  TfmRefEditView view(w);
  TfmDrivers* drivers = EmbedDeviceTree(w, view);
  ASSERT_NE(drivers, nullptr);
  ASSERT_TRUE(w.SelectGroups({station}));
  ASSERT_TRUE(w.SelectTab(TabByTag(w, kDevicesDriversTab)));
  TDeviceTreeModel& tree = w.DeviceTree();
  for (int32_t row = 0; row < tree.RowCount(); ++row)
    if (tree.SelectRow(row)) break;
  ASSERT_NE(tree.SelectedNode(), nullptr);
  ASSERT_EQ(tree.SelectedNode()->FileName, "UniFR.DLL");
  auto value = [&] { return tree.SelectedNode()->Params->GetValueInt(3, -1); };
  tree.SelectedNode()->Params->Obtain(3)->FValInt = 45;

  drivers->TemplateEdit()->setText("Kitchen");
  emit drivers->TemplateEdit()->returnPressed();
  EXPECT_TRUE(drivers->TemplateEdit()->text().isEmpty());
  const std::vector<std::string>& names = DeviceTemplateNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "UniFR.DLL:Kitchen"), names.end());

  // The load menu names the template by its own name for this module.
  drivers->UpdateTemplateActions(drivers->LoadSettingsMenu());
  QAction* kitchen = nullptr;
  bool noneShown = false;
  for (QAction* action : drivers->LoadSettingsMenu()->actions()) {
    if (action->objectName() == "aNoneAvail") noneShown = action->isVisible();
    if (action->data().toString() == "UniFR.DLL:Kitchen") kitchen = action;
  }
  ASSERT_NE(kitchen, nullptr);
  EXPECT_TRUE(kitchen->objectName().startsWith("DefActn"));
  EXPECT_TRUE(kitchen->isVisible());
  EXPECT_EQ(kitchen->text().toStdString(), "Kitchen");
  EXPECT_FALSE(noneShown);

  tree.SelectedNode()->Params->Obtain(3)->FValInt = 60;
  kitchen->trigger();
  ASSERT_NE(tree.SelectedNode(), nullptr);
  EXPECT_EQ(value(), 45);
  EXPECT_TRUE(station->IsEditing());
  EXPECT_EQ(w.Session().Modified(), mmItems);

  // A template the server does not keep: its refusal passes on.
  tree.SelectedNode()->Params->Obtain(3)->FValInt = 70;
  EXPECT_THROW(tree.LoadTemplate("UniFR.DLL:Nowhere"), Exception);
  ASSERT_TRUE(w.Session().Undo());

  // A module from the driver list takes its file's default template.
  TWModDescList* modules = GetWorkModDescList(true);
  TWModDescript* dropped = nullptr;
  for (int32_t i = 0; dropped == nullptr && i < modules->GetCount(); ++i) {
    TWModDescript* d = modules->Descript(i);
    if (tree.AcceptsModule(d) && d->FDispName.find("Unknown") == std::string::npos &&
        station->GetConfigList()->FindByFileName(d->FFileName, -1) == nullptr)
      dropped = d;
  }
  ASSERT_NE(dropped, nullptr);
  TCashParamList defaults;
  defaults.Obtain(7)->FValStr = "from the default";
  SaveDeviceTemplate(ProgramServerCalls(), dropped->FFileName, defaults);
  TCoreDragContainer drag(*dropped, nullptr);
  tree.DragEnter(drag);
  ASSERT_TRUE(tree.Drop(drag, -1));
  THardNode* placed = tree.Config().AllNodes().FindByNumber(dropped->FFileName, 0);
  ASSERT_NE(placed, nullptr);
  ASSERT_NE(placed->Params->FindByIdent(7), nullptr);
  EXPECT_EQ(placed->Params->FindByIdent(7)->FValStr, "from the default");
  ASSERT_TRUE(w.Session().Undo());
}

// A station a peer holds cannot be put into editing: the module dropped on
// its tree is abandoned, the tree and the configuration stay as stored and
// the refusal names the peer.
TEST_F(DevicesEditor, AStationHeldElsewhereKeepsItsTree) {
  TfmDevices& w = Open();
  auto* station = Demo<TCashStation>(kStationsRefNo, 1);
  station->GetCollection()->SetLockOnEdit(true);
  std::unique_ptr<TChildProcess> peer;
  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "PEERD", peer));
  const std::string name = station->GetCollection()->GetNameText();
  ASSERT_EQ(peer->Ask("load " + name).rfind("OK", 0), 0u);
  ASSERT_EQ(peer->Ask("lock " + name + " 1"), "OK 1");

  std::vector<std::string> refusals;
  TEditorDialogs dialogs(context_.Dialogs);
  dialogs.OnError = [&refusals](const std::string& message, const std::string&) {
    refusals.push_back(message);
    return false;
  };
  ASSERT_TRUE(w.SelectGroups({station}));
  ASSERT_TRUE(w.SelectTab(TabByTag(w, kDevicesDriversTab)));
  const int32_t rows = w.DeviceTree().RowCount();
  const int32_t entries = station->GetConfigList()->GetCount();
  TWModDescript* host = GetWorkModDescList(true)->FindModule("VQHOST.DLL", 1);
  ASSERT_NE(host, nullptr);
  TCoreDragContainer drag(*host, nullptr);
  w.DeviceTree().DragEnter(drag);
  EXPECT_FALSE(w.DeviceTree().Drop(drag, -1));
  w.DeviceTree().DragLeave();
  station->GetCollection()->SetLockOnEdit(false);

  EXPECT_EQ(w.DeviceTree().RowCount(), rows);
  EXPECT_EQ(station->GetConfigList()->GetCount(), entries);
  EXPECT_FALSE(station->IsEditing());
  EXPECT_EQ(w.Session().Modified(), mmNone);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_NE(refusals[0].find("PEERD"), std::string::npos) << refusals[0];
}

TEST_F(DevicesEditor, TheDrawersUsageFormOffersDrawersUnderTheStations) {
  TRefEditFormClass cls = FindDevicesFormClass(TfmFilterDrawers::kFormName);
  ASSERT_NE(cls, nullptr);
  window_.reset(cls->Create(ProgramDialogs()));
  window_->AfterConstruction();
  window_->FormShow();
  auto& w = static_cast<TfmFilterDrawers&>(*window_);
  EXPECT_EQ(w.UsageKind(), 8);
  EXPECT_EQ(w.PivotCollection(), kStationsRefNo);
  ASSERT_NE(w.Tree(), nullptr);
  auto* drawer = Demo<TVQ7Device>(kDevicesRefNo, kDemoDrawer);
  auto* printer = Demo<TVQ7Device>(kDevicesRefNo, kDemoReceiptPrinter);
  ASSERT_TRUE(drawer->GetIsDrawer());
  ASSERT_FALSE(printer->GetIsDrawer());
  EXPECT_NE(w.Tree()->NodeOf(drawer), nullptr);
  EXPECT_EQ(w.Tree()->NodeOf(printer), nullptr);
  // The classifier's root shows as a node of its own, "No station specified";
  // the drawers keep their captions.
  const auto& top = w.Tree()->TopNodes();
  const auto root =
      std::find_if(top.begin(), top.end(), [&](const auto& node) { return w.Tree()->IsRootNode(node.get()); });
  ASSERT_NE(root, top.end());
  EXPECT_EQ((*root)->Text, "No station specified");
  EXPECT_EQ(w.Tree()->NodeOf(drawer)->Text, drawer->GetItemName());
}

TEST_F(DevicesEditor, TheUsageListCountsEntriesOfTheModulesFileAndIdent) {
  auto* first = Demo<TCashStation>(kStationsRefNo, 1);
  auto* second = Demo<TCashStation>(kStationsRefNo, 2);
  auto* group = Demo<TCashGroup>(kCashGroupsRefNo, 1);
  first->GetConfigList()->Add("USAGE.DLL", 4, 0);
  second->GetConfigList()->Add("usage.dll", 5, 0);  // another module of that file
  group->GetConfigList()->Add("Usage.dll", 4, 1);
  THardNode node;
  node.FileName = "usage.dll";
  node.ModIdent = 4;
  const std::vector<TReferentItem*> using_ = TActnDeviceDriversUsageList::UsingItems(node);
  EXPECT_EQ(using_, (std::vector<TReferentItem*>{first, group}));
  EXPECT_EQ(TActnDeviceDriversUsageList::Caption(node), "Driver usage.dll (usage.dll, 4) usge list");

  // The list opens in a window of the program over links to those items.
  std::unique_ptr<TfmRefEdit> opened;
  OpenRefEditFormHook.Set([&opened](TRefEditFormClass cls, TUserDialogs& dialogs) {
    opened.reset(cls->Create(dialogs));
    opened->AfterConstruction();
    opened->FormShow();
    return opened.get();
  });
  TActnDeviceDriversUsageList::Execute(ProgramDialogs(), node);
  OpenRefEditFormHook.Reset();
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->FormClassName(), "TfmRefAnyItems");
  EXPECT_EQ(opened->Caption(), "Driver usage.dll (usage.dll, 4) usge list");
  std::vector<TReferentItem*> listed;
  for (const TListRow& row : opened->Rows().Rows()) listed.push_back(row.first);
  std::sort(listed.begin(), listed.end());
  std::vector<TReferentItem*> expected = using_;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
}

TEST_F(DevicesEditor, TheRemoteViewIsNeverOfferedAndNeedsTheScreenCaptureModule) {
  auto* station = Demo<TCashStation>(kStationsRefNo, 2);
  ASSERT_FALSE(station->HasModuleClass(kSpyModuleClass));
  try {
    SpyCashExecute(station, TSpyViewSetup{}, context_.Dialogs);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Module 'devuderu.dll' required for this functionality");
  }
  RegisterDevicesEditor([] { return TSpyViewSetup{}; });
  // The stations' pop-up menu holds the command, never shown.
  TfmDevices& w = Open();
  ASSERT_TRUE(w.SelectGroups({Demo<TCashGroup>(kCashGroupsRefNo, 1)}));
  ASSERT_TRUE(w.SelectTab(TabByTag(w, kDevicesStationTab)));
  const int row = w.Rows().RowOf(station);
  ASSERT_GE(row, 0);
  ASSERT_TRUE(w.SelectRows({row}, true));
  TfmRefEditView view(w);
  view.PreparePopup(TvqArea::Items);
  view.UpdateCommands();
  QAction* remote = nullptr;
  for (QAction* action : view.findChildren<QAction*>())
    if (action->objectName().startsWith("aTSpyCashActionat")) remote = action;
  ASSERT_NE(remote, nullptr);
  EXPECT_FALSE(remote->isVisible());
  EXPECT_FALSE(remote->isEnabled());
  EXPECT_NE(FindRefEditFormClass(TCashGroup::StaticClass(), kRefEditModeShow), nullptr);
  EXPECT_EQ(FindRefEditFormClass(TCashGroup::StaticClass(), kRefEditModeShow)->Name, TfmDevices::kFormName);
  EXPECT_EQ(FindRefEditFormClass(TVQ7Device::StaticClass(), kRefEditModeChoose)->Name, TfmDevices::kFormName);
  EXPECT_EQ(FindDevicesFormClass(TfmFilterDrawers::kFormName)->Name, TfmFilterDrawers::kFormName);
  ClearEditorForms();
}

}  // namespace
}  // namespace vq::test
