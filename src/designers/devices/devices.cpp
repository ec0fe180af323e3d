#include "designers/devices/devices.h"

#include <algorithm>

#include "core/system/errors.h"
#include "core/system/servercalls.h"
#include "core/text/localize.h"
#include "core/text/strlstut.h"
#include "designers/devices/devicesync.h"
#include "designers/devices/devicetree.h"
#include "designers/devices/driverrule.h"
#include "designers/remoteview/spyform.h"
#include "domain/halls/restaurants.h"
#include "domain/model/itemsof.h"
#include "domain/model/namedclassifier.h"
#include "domain/periphery/scripts.h"
#include "domain/settings/parameters.h"
#include "domain/staff/access.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/hardware.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "kernel/programcontext.h"
#include "refedit/forms/anyitems.h"
#include "refedit/forms/notesforms.h"
#include "refedit/tools/referlinksform.h"
#include "refedit/tree/classtree.h"
#include "refedit/window/refedittypes.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "refs/sync/transactions.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kDrawersAsDevicesParamNo = 112;
constexpr const char* kDevicesUnit = "Devices";

template <class T>
T* As(TReferentItem* item) {
  return item != nullptr ? ObjectAs<T>(static_cast<TObject*>(item)) : nullptr;
}

TClass KindClass(TReferentItem* item) { return item != nullptr ? item->GetRealClass() : nullptr; }

bool IsKind(TReferentItem* item, TClass cls) { return item != nullptr && KindClass(item) == cls; }

// The main group of a reserve group; null for every other item.
TReferentItem* MainGroupOf(TReferentItem* item) {
  auto* group = As<TCashGroup>(item);
  return group != nullptr && group->IsReserve() ? group->GetParentCashGroup() : nullptr;
}

int CompareCaptions(TReferentItem* a, TReferentItem* b) {
  return CompareTextNumeric(a->GetItemName(), b->GetItemName());
}

bool NodeBefore(const TvqClassTree::TNode& a, const TvqClassTree::TNode& b) {
  if (a.Item == nullptr || b.Item == nullptr) return a.Item == nullptr && b.Item != nullptr;
  return CompareCashGroupItems(a.Item, b.Item) < 0;
}

std::string TabImage(TClass cls) { return "US_" + UpperCase(cls->ClassName()); }

// A device tab shows the devices of exactly its kind.
bool IsDeviceTab(const TvqTab& tab) {
  return tab.ItemClass != nullptr && tab.ItemClass != TVQ7Device::StaticClass() &&
         tab.ItemClass->InheritsFrom(TVQ7Device::StaticClass());
}

}  // namespace

bool DrawersParameterOn() {
  return GetParameter(kDrawersAsDevicesParamNo) != nullptr && GetParamBool(kDrawersAsDevicesParamNo, false);
}

int CompareCashGroupItems(TReferentItem* a, TReferentItem* b) {
  TReferentItem* pa = MainGroupOf(a);
  TReferentItem* pb = MainGroupOf(b);
  if (pa == nullptr && pb == nullptr) return CompareCaptions(a, b);
  if (pb == nullptr) return b == pa ? 1 : CompareCaptions(pa, b);
  if (pa == nullptr) return a == pb ? -1 : CompareCaptions(a, pb);
  return pa == pb ? CompareCaptions(a, b) : CompareCaptions(pa, pb);
}

// --- TfmDevices

TfmDevices::TfmDevices(TUserDialogs& dialogs)
    : TfmRestaurantChilds(dialogs, kCashGroupsRefNo, 4, true),
      deviceTree_(std::make_unique<TDeviceTreeModel>(Dialogs(), ProgramServerCalls())) {
  static TPropRuleDeviceDriverFR rule;
  deviceDriver_ = std::make_unique<TDeviceDriver>(nullptr, &rule);
  TDeviceTreeEvents& events = deviceTree_->Events;
  events.OnDeviceChanged = [this] { DeviceChanged(); };
  events.OnViewUsingList = [this] { ViewUsingList(); };
  events.OnModuleModifying = [this] { return ModuleModifying(); };
  events.OnModuleModified = [this] { ModuleModified(); };
  events.OnDropRestricted = [this](const std::string& text) { DropRestricted(text); };
}

TfmDevices::~TfmDevices() {
  if (driverListWasVisible_) ShowDriverList(false);
  deviceTree_->Events = {};
  deviceTree_->SetEditedItem(nullptr);
}

void TfmDevices::InitForm() {
  if (DrawersParameterOn())
    SetUsageForm(FindDevicesFormClass(TfmFilterDrawers::kFormName), {TCashStation::StaticClass()},
                 Translate("Cash Drawers"));
  driversTabActive_ = false;
  TfmRestaurantChilds::InitForm();
  // The tree gets its classifier in the inherited set-up; its classes then
  // name the add commands (main and reserve groups, each kind of device).
  if (TvqClassTree* tree = Tree()) {
    tree->Rule().ItemClasses = {
        TVQ7Restaurant::StaticClass(), TCashGroupUsual::StaticClass(), TCashGroupReserve::StaticClass(),
        TCashStation::StaticClass(),   TVQ7PrinterDev::StaticClass(),  TVQ7CashDrawer::StaticClass(),
        TVQ7RaterDev::StaticClass(),   TVQ7DoserDev::StaticClass(),    TVQ7ScalesDev::StaticClass()};
    tree->NodeOrder = &NodeBefore;
    RebuildTabs();
  }
}

void TfmDevices::GetCaptionInfo(std::string& caption, int& imageIndex) {
  caption = "Cash Stations and Devices";
  imageIndex = kCaptionImage;
}

void TfmDevices::TRules::AddTabs(std::vector<TvqTab>& tabs) {
  // The editor's own nine tabs replace those of the collections.
  tabs.clear();
  TReferentCollection* devices = CollectionByRefNo(kDevicesRefNo);
  const auto add = [&](TClass cls, TReferentCollection* collection, int tag, const std::string& image, int parent) {
    TvqTab tab;
    tab.Owner = &form_;
    tab.Index = static_cast<int>(tabs.size());
    tab.ParentIndex = parent;
    tab.Collection = parent < 0 ? collection : nullptr;
    tab.ItemClass = cls;
    tab.Caption = cls != nullptr ? GetClassCaptionPlural(cls) : Translate("Drivers");
    tab.ImageIndex = ToolImageIndexHook(image);
    tab.AllowAdd = cls != nullptr && !form_.ReadOnly();
    tab.Tag = tag;
    tabs.push_back(tab);
    return tab.Index;
  };
  add(TVQ7Restaurant::StaticClass(), CollectionByRefNo(kRestaurantsRefNo), kDevicesGroupTab,
      TabImage(TVQ7Restaurant::StaticClass()), -1);
  add(TCashGroup::StaticClass(), CollectionByRefNo(kCashGroupsRefNo), kDevicesGroupTab,
      TabImage(TCashGroup::StaticClass()), -1);
  add(nullptr, nullptr, kDevicesDriversTab, "TAB_DRIVERS", -1);
  add(TCashStation::StaticClass(), CollectionByRefNo(kStationsRefNo), kDevicesStationTab,
      TabImage(TCashStation::StaticClass()), -1);
  const int printers = add(TVQ7PrinterDev::StaticClass(), devices, 0, "TAB_PRINTERS", -1);
  add(TVQ7CashDrawer::StaticClass(), devices, 0, "TAB_DRAWERS", printers);
  add(TVQ7RaterDev::StaticClass(), devices, 0, "TAB_RATERS", printers);
  add(TVQ7DoserDev::StaticClass(), devices, 0, "TAB_DOSERS", printers);
  add(TVQ7ScalesDev::StaticClass(), devices, 0, "TAB_SCALES", printers);
}

bool TfmDevices::TRules::TabAppliesTo(const TvqTab& tab, const std::vector<TReferentItem*>& groups) {
  TReferentItem* first = groups.empty() ? nullptr : groups.front();
  // The Drivers tab has no collection of its own: only the selection decides.
  if (tab.Tag == kDevicesDriversTab)
    return !tab.Properties && (As<TCashGroup>(first) != nullptr || As<TCashStation>(first) != nullptr);
  if (!TfmRestaurantChilds::TRules::TabAppliesTo(tab, groups)) return false;
  if (tab.Tag == kDevicesStationTab) return first != nullptr && !IsKind(first, TCashGroupReserve::StaticClass());
  if (tab.ItemClass == TVQ7CashDrawer::StaticClass()) return DrawersAreDevices();
  return true;
}

bool TfmDevices::TRules::TabShowItem(TReferentItem* rowItem, const TvqTab& tab) {
  if (IsDeviceTab(tab) && KindClass(rowItem) != tab.ItemClass) return false;
  return TfmRestaurantChilds::TRules::TabShowItem(rowItem, tab);
}

bool TfmDevices::TRules::AllowAddInOverview(const TvqTab& tab) { return IsDeviceTab(tab); }

void TfmDevices::TRules::UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) {
  TfmRestaurantChilds::TRules::UpdateAddAction(action, visible, enabled);
  if (!visible) return;
  const std::vector<TReferentItem*>& selected = form_.SelectedGroups();
  TReferentItem* single = selected.size() == 1 ? selected.front() : nullptr;
  if (action.ItemClass == TCashGroupUsual::StaticClass()) {
    visible = As<TVQ7Restaurant>(single) != nullptr;
  } else if (action.ItemClass == TCashGroupReserve::StaticClass()) {
    // Offered only as a copy of a main group, from its context menu.
    visible = enabled = IsKind(action.CreatingCopyOf, TCashGroupUsual::StaticClass());
  } else if (action.ItemClass == TCashStation::StaticClass()) {
    visible = IsKind(single, TCashGroupUsual::StaticClass());
  }
}

TReferentItem* TfmDevices::TRules::ExecuteAddAction(TvqAddAction& action) {
  if (action.ItemClass == TCashGroupReserve::StaticClass() && action.CreatingCopyOf == nullptr)
    ProcessErrorDescrNoArgs(eNewItemNeedsTemplate);
  return TfmRestaurantChilds::TRules::ExecuteAddAction(action);
}

TReferentItem* TfmDevices::CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner,
                                         TReferentItem* source, int32_t key) {
  TReferentItem* item = nullptr;
  if (cls == TCashGroupReserve::StaticClass() && source != nullptr) {
    // The reserve group knows its main group before the copy's data
    // arrive, so the pasted copy keeps that link and its own net name.
    item = TfmRestaurantChilds::CreateNewItem(collection, TCashGroup::StaticClass(), owner, nullptr, key);
    auto* group = As<TCashGroup>(item);
    TPasteScope pasting(collection);
    group->FParentCashGroup = TLinkToMidServer(source->GetIdent());
    collection->AssignPasted(group, source);
  } else {
    item = TfmRestaurantChilds::CreateNewItem(collection, cls, owner, source, key);
  }
  auto* sourceGroup = As<TCashGroup>(source);
  if (item == nullptr || sourceGroup == nullptr) return item;
  for (TVQ7Device* device : RefItemsOf<TVQ7Device>(kDevicesRefNo)) {
    std::string file;
    int32_t fileNum = 0;
    if (!device->GetIsInterface() || !device->GetIntfDLL(sourceGroup->GetIdent(), file, fileNum)) continue;
    TVQ7IntfDLL* binding = device->GetIntfDLLs()->Find(sourceGroup->GetIdent());
    const int32_t modIdent = binding != nullptr ? binding->FModIdent : 0;
    if (!EditItem(device)) continue;
    device->SetIntfDLL(item->GetIdent(), file, modIdent, fileNum);
  }
  return item;
}

void TfmDevices::LinkNewItem(TReferentItem* owner, TReferentItem* item) {
  auto* station = As<TCashStation>(owner);
  auto* device = As<TVQ7Device>(item);
  if (station == nullptr || device == nullptr || device->HasFlag(TReferentItem::rfNew))
    return TfmRestaurantChilds::LinkNewItem(owner, item);
  const std::string question = Format(Translate("Move device '%s' to Cash Station '%s' and deactivate?"),
                                      {TVarRec(device->GetItemName()), TVarRec(station->GetItemName())});
  if (!Dialogs().AskYesNo(question)) return;
  std::vector<TReferentItem*> locked;
  Session().LockForEdit({device}, locked);
  device->BeginEdit();
  ScopeFail cancel([&] {
    if (device->IsEditing()) device->Cancel();
  });
  device->SetStatus(rsInactive);
  device->Post();
  TfmRestaurantChilds::LinkNewItem(owner, item);
}

bool TfmDevices::TRules::AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) {
  const bool move = flag == 0;
  TReferentItem* root = form_.RootItem();
  if (As<TVQ7Restaurant>(item) != nullptr) return false;
  if (As<TCashGroup>(item) != nullptr) return move ? parent == root : newParent != root;
  bool allowed = TfmRestaurantChilds::TRules::AllowMoveItem(item, parent, flag, newParent);
  auto* station = As<TCashStation>(item);
  if (station == nullptr) return allowed;
  // A station named as its group moves only to a group of that name.
  auto* oldGroup = As<TCashGroup>(parent);
  if (allowed && move && newParent != parent && oldGroup != nullptr &&
      SameText(station->FNetName, oldGroup->FNetName)) {
    auto* newGroup = As<TCashGroup>(newParent);
    allowed = newGroup != nullptr && SameText(newGroup->FNetName, oldGroup->FNetName);
  }
  return allowed && As<TCashGroup>(newParent) != nullptr && newParent != root;
}

TReferentItem* TfmDevices::SingleSelected() {
  const std::vector<TReferentItem*>& items =
      driversTabActive_ || Rows().Selected().empty() ? SelectedGroups() : Rows().Selected();
  return items.size() == 1 ? items.front() : nullptr;
}

void TfmDevices::SetEditedItem() {
  TReferentItem* item = SingleSelected();
  deviceTree_->SetEditedItem(As<TCashGroup>(item) != nullptr || As<TCashStation>(item) != nullptr ? item : nullptr);
}

std::vector<TObject*> TfmDevices::TRules::GetInspectedObjects() {
  form_.SetEditedItem();
  if (!form_.driversTabActive_) return TfmRestaurantChilds::TRules::GetInspectedObjects();
  if (form_.deviceTree_->SelectedNode() == nullptr) return {};
  form_.deviceDriver_->Node = form_.deviceTree_->SelectedNode();
  return {form_.deviceDriver_.get()};
}

void TfmDevices::TRules::TabSwitched(int previous) {
  const TvqTab* tab = form_.TabSet().Current();
  const bool drivers = tab != nullptr && tab->Tag == kDevicesDriversTab && !tab->Properties;
  if (drivers == form_.driversTabActive_) return;
  if (drivers)
    form_.DriversTabShow();
  else
    form_.DriversTabHide();
}

void TfmDevices::DriversTabShow() {
  driversTabActive_ = true;
  if (driverListWasVisible_) ShowDriverList(true);
  SetEditedItem();
  deviceTree_->ReloadTree();
  if (OnDriversViewChanged) OnDriversViewChanged();
  updateInspection();
}

void TfmDevices::DriversTabHide() {
  driversTabActive_ = false;
  driverListWasVisible_ = DriverListVisible();
  ShowDriverList(false);
  DropRestricted({});
  if (OnDriversViewChanged) OnDriversViewChanged();
}

void TfmDevices::InspectorPropertyChanged(TvqModifiedMode mode) {
  if (!driversTabActive_ || mode == mmNone || deviceTree_->EditedItem() == nullptr)
    return TfmRestaurantChilds::InspectorPropertyChanged(mode);
  // The value went into the tree's node: it reaches the item only once the
  // item is in editing; otherwise the stored configuration shows again.
  if (!ModuleModifying()) {
    deviceTree_->ReloadTree();
    updateInspection();
    return;
  }
  ModuleModified();
}

bool TfmDevices::TRules::SortItems(std::vector<TListRow>& rows, TvqArrangeStyle style,
                                   const std::function<int64_t(TReferentItem*)>& priorityKey) {
  if (style != asAuto || priorityKey) return TfmRestaurantChilds::TRules::SortItems(rows, style, priorityKey);
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TListRow& a, const TListRow& b) { return CompareCashGroupItems(a.first, b.first) < 0; });
  return true;
}

void TfmDevices::CollectionChanged(const TNotifyArgs& args) {
  TfmRestaurantChilds::CollectionChanged(args);
  TReferentItem* changed = args.Item;
  if (changed == nullptr || ConfigListOf(static_cast<TObject*>(changed)) == nullptr) return;
  if (changed == deviceTree_->EditedItem()) deviceTree_->ReloadTree();
}

bool TfmDevices::ModuleModifying() {
  TReferentItem* item = deviceTree_->EditedItem();
  if (item == nullptr)
    AssertFailed("TfmDevices.ModuleModifying: only 1 item can be modified simultaneously", kDevicesUnit, __LINE__);
  if (!Session().BeginEdit({item})) return false;
  // With other changes pending the editor begins nothing: the item still
  // has to be in editing before its configuration is written.
  return EditItem(item);
}

bool TfmDevices::EditItem(TReferentItem* item) {
  if (item->IsEditing() || item->HasFlag(TReferentItem::rfNew)) return true;
  try {
    std::vector<TReferentItem*> locked;
    Session().LockForEdit({item}, locked);
    SetRefTransactionActive(true);
    item->BeginEdit();
  } catch (const Exception& e) {
    if (item->IsEditing()) item->Cancel();
    RefEditError(e.Message(), "");
    return false;
  }
  return true;
}

void TfmDevices::ModuleModified() {
  TReferentItem* item = deviceTree_->EditedItem();
  if (item == nullptr) AssertFailed("Assertion failure", kDevicesUnit, __LINE__);
  // Marks the editor's items modified, as an inspector change does.
  TfmRestaurantChilds::InspectorPropertyChanged(mmItems);
  TLogicalDeviceSync sync(item, *deviceTree_, Dialogs());
  sync.LinkNewItem = [this](TReferentItem* station, TVQ7Device* device) {
    TfmRestaurantChilds::LinkNewItem(station, device);
  };
  sync.Run();
}

void TfmDevices::DeviceChanged() {
  if (deviceTree_->SelectedNode() == nullptr) return;
  deviceDriver_->Node = deviceTree_->SelectedNode();
  if (driversTabActive_) updateInspection();
}

void TfmDevices::DropRestricted(const std::string& text) {
  if (text == dropRestriction_) return;
  dropRestriction_ = text;
  if (OnDriversViewChanged) OnDriversViewChanged();
}

void TfmDevices::ViewUsingList() {
  if (THardNode* node = deviceTree_->SelectedNode(); node != nullptr && node->HasModule())
    TActnDeviceDriversUsageList::Execute(Dialogs(), *node);
}

// --- TfmFilterDrawers

void TfmFilterDrawers::InitUsageKind() {
  SetUsageKind(8);
  SetPivotCollection(kStationsRefNo);
}

void TfmFilterDrawers::InitForm() {
  TfmFilters::InitForm();
  SetRootNodeCaption(Translate("No station specified"));
  SetShowRootNode(true);
}

bool TfmFilterDrawers::AcceptObject(TReferentItem* object) {
  if (!TfmFilters::AcceptObject(object)) return false;
  auto* device = As<TVQ7Device>(object);
  return device != nullptr && device->GetIsDrawer();
}

// --- the driver usage list

namespace {

// The usage list's window owns its links.
class TfmDriverUsageList : private detail::TOwnedAnyItemLinks, public TfmRefAnyItems {
 public:
  static constexpr const char* kFormName = "TfmRefAnyItems";
  explicit TfmDriverUsageList(TUserDialogs& dialogs)
      : TfmRefAnyItems(dialogs, {kStationsRefNo, kCashGroupsRefNo}, OwnedLinks.get()) {}
  void GetCaptionInfo(std::string& caption, int& imageIndex) override {
    TfmRefAnyItems::GetCaptionInfo(caption, imageIndex);
    if (!title_.empty()) caption = title_;
  }
  void Show(const THardNode& node) {
    title_ = TActnDeviceDriversUsageList::Caption(node);
    Links().AddLinks(TActnDeviceDriversUsageList::UsingItems(node));
    UpdateCaption();
    UpdateTabs();
    RedrawEditor();
  }

 private:
  std::string title_;
};

bool UsesModule(TReferentItem* item, const THardNode& node) {
  TCashConfList* list = ConfigListOf(static_cast<TObject*>(item));
  for (int32_t i = 0; list != nullptr && i < list->GetCount(); ++i) {
    const TCashConfig* entry = list->Config(i);
    if (SameText(entry->FFileName, node.FileName) && entry->FModIdent == node.ModIdent) return true;
  }
  return false;
}

}  // namespace

std::vector<TReferentItem*> TActnDeviceDriversUsageList::UsingItems(const THardNode& node) {
  std::vector<TReferentItem*> items;
  for (int32_t refNo : {kStationsRefNo, kCashGroupsRefNo}) {
    TReferentCollection* collection = GetCollectionByRefNo(refNo, true, true);
    for (int32_t i = 0; collection != nullptr && i < collection->GetCount(); ++i) {
      TReferentItem* item = collection->Item(i);
      if (item->GetIdent() != 0 && UsesModule(item, node)) items.push_back(item);
    }
  }
  return items;
}

std::string TActnDeviceDriversUsageList::Caption(const THardNode& node) {
  const std::string name = node.Descript != nullptr ? node.Descript->FDispName : node.FileName;
  return Format(Translate("Driver %s (%s, %d) usge list"),
                {TVarRec(name), TVarRec(node.FileName), TVarRec(node.ModIdent)});
}

void TActnDeviceDriversUsageList::Execute(TUserDialogs& dialogs, const THardNode& node) {
  static const TRefEditFormClassInfo info{
      TfmDriverUsageList::kFormName, [](TUserDialogs& with) -> TfmRefEdit* { return new TfmDriverUsageList(with); }};
  if (auto* form = dynamic_cast<TfmDriverUsageList*>(OpenRefEditFormHook(&info, dialogs))) form->Show(node);
}

// --- registration

TRefEditFormClass FindDevicesFormClass(std::string_view name) {
  if (name == TfmDevices::kFormName) return RefEditFormClassOf<TfmDevices>();
  if (name == TfmFilterDrawers::kFormName) return RefEditFormClassOf<TfmFilterDrawers>();
  return nullptr;
}

void RegisterDevicesEditor(std::function<TSpyViewSetup()> spySetup) {
  RegisterRemoteViewAction(std::move(spySetup));
  RegisterEditorForm(TCashGroup::StaticClass(), RefEditFormClassOf<TfmDevices>(), kRefEditModeAll);
  RegisterEditorForm(TVQ7Device::StaticClass(), RefEditFormClassOf<TfmDevices>(), kRefEditModeAll);
}

}  // namespace vq
