#include "designers/devices/devicesync.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/system/errors.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "designers/devices/devicetree.h"
#include "domain/settings/parameters.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/hardware.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eSecondDrawer{.Code = 5078,
                          .Raise = 1,
                          .NoLastError = 1,
                          .Format = "Can not add more than 1 drawer to cash station while parameter '%s' is off"};

namespace {

constexpr int32_t kPrinterClass = 1180;
constexpr int32_t kFiscalPrinterClass = 1200;
constexpr int32_t kDrawerClass = 1220;
constexpr int32_t kInterfaceClass = 2120;
constexpr int32_t kDrawersAsDevicesParam = 112;
constexpr size_t kModuleNameLength = 12;
constexpr size_t kNetNameLength = 32;

int32_t ModuleClass(const THardNode& node) { return node.Descript ? node.Descript->FAClass : 0; }

// "Name #n" with the instance number counted from 1.
std::string Instance(const std::string& name, int32_t number) { return name + " #" + std::to_string(number + 1); }

std::vector<TVQ7Device*> AllDevices() {
  std::vector<TVQ7Device*> devices;
  TReferentCollection* collection = CollectionByRefNo(kDevicesRefNo);
  for (int32_t i = 0; collection != nullptr && i < collection->GetCount(); ++i)
    if (auto* device = ObjectAs<TVQ7Device>(static_cast<TObject*>(collection->Item(i)))) devices.push_back(device);
  return devices;
}

std::string FileWithoutExtension(const std::string& file) {
  const size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

}  // namespace

bool DrawersAreDevices() {
  return GetParameter(kDrawersAsDevicesParam) == nullptr || GetParamBool(kDrawersAsDevicesParam, true);
}

std::vector<TVQ7Device*> StationDevices(TReferentItem* item) {
  std::vector<TVQ7Device*> devices;
  if (ObjectAs<TCashStation>(static_cast<TObject*>(item)) == nullptr) return devices;
  for (TVQ7Device* device : AllDevices())
    if (device->FStation.Value() == item->GetIdent() && device->FStatus != rsDeleted) devices.push_back(device);
  return devices;
}

bool NeedsLogicalDevice(int32_t moduleClass) {
  if (moduleClass == kPrinterClass || moduleClass == kFiscalPrinterClass) return true;
  return moduleClass == kDrawerClass && DrawersAreDevices();
}

std::string MakeDeviceCaption(TReferentItem* station, const THardNode& node, bool alt) {
  const std::string instance = " " + std::to_string(node.Number + 1);
  if (ModuleClass(node) == kDrawerClass) {
    std::string word;
    TranslateDataText("Drawer", alt, word);
    return word + instance;
  }
  auto* cash = ObjectAs<TCashStation>(static_cast<TObject*>(station));
  std::string prefix = cash ? cash->FNetName + " " : std::string();
  if (prefix.size() > kNetNameLength) prefix.resize(kNetNameLength);
  return prefix + FileWithoutExtension(node.FileName) + instance;
}

TLogicalDeviceSync::TLogicalDeviceSync(TReferentItem* item, TDeviceTreeModel& tree, TUserDialogs& dialogs)
    : item_(item), tree_(tree), dialogs_(dialogs) {
  LinkNewItem = [](TReferentItem* station, TVQ7Device* device) {
    device->FStation = TLinkToStation(station->GetIdent());
  };
}

namespace {

// A module's place (class, file, number, module ident, host number, slot)
// or, with host and slot -1, its identity wherever it sits. The file is
// compared exactly for a place and without case for an identity.
struct TModuleKey {
  std::string_view File;
  int32_t Class, Number, Ident, Host, Slot;
  bool Place() const { return Host >= 0; }
  bool operator==(const TModuleKey& o) const {
    return Class == o.Class && Number == o.Number && Ident == o.Ident && Host == o.Host && Slot == o.Slot &&
           (Place() ? File == o.File : SameText(File, o.File));
  }
};

struct TModuleKeyHash {
  size_t operator()(const TModuleKey& k) const {
    size_t h = size_t(k.Class) * 1000003u ^ size_t(k.Number) * 8191u ^ size_t(k.Ident) * 131u ^ size_t(k.Host) * 17u ^
               size_t(k.Slot);
    for (char c : k.File) h = h * 31u + size_t(k.Place() ? c : std::toupper(static_cast<unsigned char>(c)));
    return h;
  }
};

}  // namespace

TDeviceSyncResult TLogicalDeviceSync::Compare() const {
  TDeviceSyncResult result;
  TCashConfList* stored = ConfigListOf(static_cast<TObject*>(item_));
  if (stored == nullptr) return result;
  // Indexes keep the comparison linear: it runs after every change.
  std::unordered_map<TModuleKey, TCashConfig*, TModuleKeyHash> entries;
  entries.reserve(size_t(stored->GetCount()));
  for (int32_t k = stored->GetCount() - 1; k >= 0; --k) {
    TCashConfig* e = stored->Config(k);
    entries[{e->FFileName, e->FModClass, e->FNumber, e->FModIdent, e->HostNumber(), e->HostSlot()}] = e;
  }
  std::unordered_set<TModuleKey, TModuleKeyHash> present;
  THardNodeList& nodes = tree_.Config().AllNodes();
  for (int32_t i = 0; i < nodes.GetCount(); ++i) {
    THardNode* node = nodes.Node(i);
    if (!node->HasModule() || node->Descript == nullptr) continue;
    present.insert({node->FileName, node->Descript->FAClass, node->Number, node->ModIdent, -1, -1});
    const int32_t hostNumber = node->Host ? node->Host->Number : 0;
    const auto match = entries.find(
        {node->FileName, node->Descript->FAClass, node->Number, node->ModIdent, hostNumber, node->SlotIndex});
    if (match == entries.end())
      result.New.push_back(node);
    else if (node->Host != nullptr && !SameText(match->second->FHostName, node->Host->FileName))
      result.Rehosted.push_back(node);
  }
  for (int32_t k = 0; k < stored->GetCount(); ++k) {
    TCashConfig* e = stored->Config(k);
    if (e->FModClass != kPrinterClass && e->FModClass != kDrawerClass && e->FModClass != kInterfaceClass) continue;
    if (present.count({e->FFileName, e->FModClass, e->FNumber, e->FModIdent, -1, -1}) == 0) result.Removed.push_back(e);
  }
  return result;
}

void TLogicalDeviceSync::Run() {
  TCashConfList* stored = ConfigListOf(static_cast<TObject*>(item_));
  if (stored == nullptr) return;
  failures_.clear();
  TDeviceSyncResult lists = Compare();
  ApplyStoredDefaults(lists.New);
  Relink(lists.Rehosted, lists.Removed);
  Relink(lists.New, lists.Removed);
  AddLogicalDevices(lists.New);
  UnbindRemovedInterfaces(lists.Removed);
  tree_.Config().SaveToConfList(*stored);
  if (!failures_.empty()) {
    std::string text;
    for (const std::string& failure : failures_) text += (text.empty() ? "" : "\n") + failure;
    dialogs_.ShowMessage(TMessageKind::Error, text);
  }
}

void TLogicalDeviceSync::ApplyStoredDefaults(const std::vector<THardNode*>& nodes) {
  for (THardNode* node : nodes) {
    TWModParamList* params = node->Descript->GetParams();
    TDeviceDriver driver(node, nullptr);
    for (int32_t i = 0; i < params->GetCount(); ++i) {
      TWModParameter* p = params->Param(i);
      if (!p->FStoreDef) continue;
      const std::string text = p->GetValueText();
      int32_t value = 0;
      switch (p->FParType) {
        case 0:
        case 4:
          driver.SetParamText(p->GetIdent(), text);
          break;
        case 1:
          if (TryStrToInt(text, value)) driver.SetParamInt(p->GetIdent(), value);
          break;
        case 2:
          if (TryStrToInt("$" + text, value)) driver.SetParamInt(p->GetIdent(), value);
          break;
        case 3:
          if (p->HasValues())
            for (int32_t v = p->GetValues()->GetCount() - 1; v >= 0; --v)
              if (p->GetValues()->Value(v)->FValue == text) {
                driver.SetParamInt(p->GetIdent(), v + p->FMinVal);
                break;
              }
          break;
        default:
          break;
      }
    }
  }
}

std::vector<TVQ7Device*> TLogicalDeviceSync::LinkedDevices(const std::string& fileName, int32_t number) const {
  std::vector<TVQ7Device*> linked;
  for (TVQ7Device* device : StationDevices(item_))
    if (SameText(device->FModule.Value(), fileName) && device->FModuleNum == number) linked.push_back(device);
  return linked;
}

void TLogicalDeviceSync::Relink(std::vector<THardNode*>& nodes, std::vector<TCashConfig*>& removed) {
  for (auto entry = removed.begin(); entry != removed.end();) {
    bool consumed = false;
    for (size_t at = 0; at < nodes.size() && !consumed; ++at) {
      THardNode* node = nodes[at];
      if (node->Host == nullptr || ModuleClass(*node) != kPrinterClass ||
          node->Host->Number != (*entry)->HostNumber() || node->SlotIndex != (*entry)->HostSlot())
        continue;
      // A module no longer described is named by its file.
      TWModDescript* old = tree_.Modules().FindModule((*entry)->FFileName, (*entry)->FModIdent);
      const std::string oldName = Instance(old ? old->FDispName : (*entry)->FFileName, (*entry)->FNumber);
      const std::string newName = Instance(node->Descript->FDispName, node->Number);
      bool relinked = false;
      for (TVQ7Device* device : LinkedDevices((*entry)->FFileName, (*entry)->FNumber)) {
        if (!dialogs_.AskYesNo(Format(
                Translate(
                    "Device '%s' has been replaced with '%s', do you wish to change logical device '%s' link to '%s'?"),
                {oldName, newName, device->GetItemName(), newName})))
          continue;
        device->BeginEdit();
        struct TCancelUnlessPosted {
          TVQ7Device* Device;
          bool Posted = false;
          ~TCancelUnlessPosted() {
            if (!Posted) Device->Cancel();
          }
        } guard{device};
        device->FHwRelink = true;
        device->FModule = String12(node->FileName.substr(0, kModuleNameLength));
        device->FModuleNum = node->Number;
        device->SetModuleIdent(node->ModIdent);
        device->Post();
        guard.Posted = true;
        relinked = true;
      }
      if (relinked) {
        nodes.erase(nodes.begin() + std::ptrdiff_t(at));
        consumed = true;
      }
    }
    entry = consumed ? removed.erase(entry) : entry + 1;
  }
}

void TLogicalDeviceSync::Guarded(TVQ7Device* device, const std::function<void()>& change) {
  try {
    change();
  } catch (const Exception& e) {
    if (device != nullptr) device->Cancel();
    failures_.push_back(e.Message());
  }
}

void TLogicalDeviceSync::AddLogicalDevices(const std::vector<THardNode*>& nodes) {
  TCashConfList* stored = ConfigListOf(static_cast<TObject*>(item_));
  auto* group = ObjectAs<TCashGroup>(static_cast<TObject*>(item_));
  const bool station = ObjectAs<TCashStation>(static_cast<TObject*>(item_)) != nullptr;
  for (THardNode* node : nodes) {
    const int32_t moduleClass = ModuleClass(*node);
    if (station) {
      TParameter* drawers = GetParameter(kDrawersAsDevicesParam);
      if (node->SlotKind == kSlotDrawer && drawers != nullptr && !GetParamBool(kDrawersAsDevicesParam, true)) {
        bool hasDrawer = false;
        for (int32_t k = 0; k < stored->GetCount(); ++k) hasDrawer |= stored->Config(k)->FModClass == kDrawerClass;
        if (hasDrawer) {
          tree_.ReloadTree();
          ProcessErrorDescr(eSecondDrawer, {drawers->GetItemName()});
        }
      }
      if (!NeedsLogicalDevice(moduleClass) || !LinkedDevices(node->FileName, node->Number).empty()) continue;
      if (!dialogs_.AskYesNo(Format(Translate("Do you want to add logical device for module %s?"),
                                    {Instance(node->Descript->FDispName, node->Number)})))
        continue;
      TVQ7Device* device = nullptr;
      Guarded(nullptr, [&] {
        TReferentCollection* devices = GetCollectionByRefNo(kDevicesRefNo, true, true);
        device = ObjectAs<TVQ7Device>(static_cast<TObject*>(devices->CreateNewItem(0)));
        Guarded(device, [&] {
          LinkNewItem(item_, device);
          device->FDeviceType.Include(moduleClass == kDrawerClass ? dtDrawer : dtPrinter);
          device->SetName(dynstr040(MakeDeviceCaption(item_, *node, false)));
          device->SetAltName(dynstr040(MakeDeviceCaption(item_, *node, true)));
          device->FModule = String12(node->FileName.substr(0, kModuleNameLength));
          device->FModuleNum = node->Number;
          device->SetModuleIdent(node->ModIdent);
          device->Post();
        });
      });
    } else if (group != nullptr && moduleClass == kInterfaceClass) {
      auto* devices = ObjectAs<TVQ7Devices>(static_cast<TObject*>(CollectionByRefNo(kDevicesRefNo)));
      TVQ7Device* device = devices ? devices->FindInterfaceByDLL(node->FileName) : nullptr;
      std::string bound;
      int32_t number = 0;
      if (device == nullptr || (device->GetIntfDLL(group->GetIdent(), bound, number) && !bound.empty())) continue;
      if (!dialogs_.AskYesNo(
              Format(Translate("Do you want to assign '%s' to interface '%s' (default interface for %s)?"),
                     {node->Descript->GetInstanceName(node->Number + 1), device->GetItemName(), node->FileName})))
        continue;
      Guarded(device, [&] {
        device->BeginEdit();
        device->SetIntfDLL(group->GetIdent(), node->FileName, node->ModIdent, node->Number);
        device->Post();
      });
    }
  }
}

void TLogicalDeviceSync::UnbindRemovedInterfaces(const std::vector<TCashConfig*>& removed) {
  auto* group = ObjectAs<TCashGroup>(static_cast<TObject*>(item_));
  if (group == nullptr) return;
  for (const TCashConfig* entry : removed) {
    if (entry->FModClass != kInterfaceClass) continue;
    for (TVQ7Device* device : AllDevices()) {
      std::string file;
      int32_t number = 0;
      if (!device->GetIntfDLL(group->GetIdent(), file, number) || !SameText(file, entry->FFileName) ||
          number != entry->FNumber)
        continue;
      Guarded(device, [&] {
        device->BeginEdit();
        device->SetIntfDLL(group->GetIdent(), "", 0, 0);
        device->Post();
      });
    }
  }
}

}  // namespace vq
