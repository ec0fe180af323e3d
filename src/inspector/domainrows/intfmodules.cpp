#include "inspector/domainrows/intfmodules.h"

#include "domain/halls/restaurants.h"
#include "domain/model/itemsof.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "domain/stations/workmodules.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

TWModDescList* Modules() {
  if (TWModDescList* list = InterfaceModuleListHook()) return list;
  return GetWorkModDescList(true);
}

// The restaurant's usable cash groups, in child order.
std::vector<TCashGroup*> UsableCashGroups(TvqPropertyEditor& e) {
  std::vector<TCashGroup*> groups;
  const TPropInfo* prop = e.PropCount > 0 ? e.GetPropInfo() : nullptr;
  if (prop == nullptr) return groups;
  auto* restaurant = FindItemByRefNo(kRestaurantsRefNo, prop->Index, false);
  std::vector<TReferentItem*> children;
  if (restaurant != nullptr) GetChildItemsList(restaurant, children);
  for (TReferentItem* child : children)
    if (auto* group = ObjectAs<TCashGroup>(child); group != nullptr && group->GetActiveHierarchy())
      groups.push_back(group);
  return groups;
}

}  // namespace

void TInterfaceDLLEditor::GetValue(std::string& value) {
  value = Format(Translate("[%d items]"), {int32_t(UsableCashGroups(*this).size())});
}

bool TInterfaceDLLEditor::GetAttribute(int attribute) {
  switch (attribute) {
    case paSubProperties:
    case paReadOnly:
      return true;
    case paMultiSelect:
      return false;
    case paHidden: {
      auto* device = ObjectAs<TVQ7Device>(PropCount > 0 ? GetComponent(0) : nullptr);
      return (device != nullptr && !device->GetIsInterface()) || TvqPropertyEditor::GetAttribute(attribute);
    }
    default:
      return TvqPropertyEditor::GetAttribute(attribute);
  }
}

void TInterfaceDLLEditor::GetExtraProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  if (PropCount == 0 || GetComponent(0) == nullptr || GetPropInfo() == nullptr) return;
  for (TCashGroup* group : UsableCashGroups(*this)) proc(new TInterfaceDLLSubEditor(owner, this, group->GetIdent()));
}

TInterfaceDLLSubEditor::TInterfaceDLLSubEditor(TObject* owner, TInterfaceDLLEditor* parent, int32_t cashGroup)
    : TvqPropertyEditor(owner, parent->PropCount, parent),
      SubName(GetCollectionLinkPrefix(kCashGroupsRefNo) + std::to_string(cashGroup)),
      CashGroupIdent(cashGroup) {
  SetPropEntry(0, parent->GetComponent(0), parent->GetPropInfo());
}

void TInterfaceDLLSubEditor::GetValue(std::string& value) {
  value.clear();
  auto* device = ObjectAs<TVQ7Device>(PropCount > 0 ? GetComponent(0) : nullptr);
  TVQ7IntfDLL* entry = device != nullptr ? device->GetIntfDLLs()->Find(CashGroupIdent) : nullptr;
  if (entry == nullptr) return;
  value = entry->FIntfFile;
  TWModDescList* modules = Modules();
  if (TWModDescript* d = modules ? modules->FindModule(entry->FIntfFile, entry->FModIdent) : nullptr)
    value = d->GetInstanceName(entry->FFileNum + 1);
}

void TInterfaceDLLSubEditor::GetValues(const TvqGetValueProc& proc) {
  proc("", nullptr);
  auto* group = ObjectAs<TCashGroup>(FindItemByRefNo(kCashGroupsRefNo, CashGroupIdent, false));
  TWModDescList* modules = Modules();
  if (group == nullptr || modules == nullptr || group->GetConfigList() == nullptr) return;
  TCashConfList* configs = group->GetConfigList();
  for (int32_t i = 0; i < configs->GetCount(); ++i) {
    auto* config = ObjectAs<TCashConfig>(static_cast<TObject*>(configs->At(i)));
    if (config == nullptr || config->FModClass != kInterfaceModuleKind) continue;
    // A configuration of a module the list does not know is left out; the
    // ones after it are still offered.
    TWModDescript* d = modules->FindModule(config->FFileName, config->FModIdent);
    if (d != nullptr) proc(d->GetInstanceName(config->FNumber + 1), config);
  }
}

void TInterfaceDLLSubEditor::internalSetValue(const std::string& value) {
  auto* device = ObjectAs<TVQ7Device>(PropCount > 0 ? GetComponent(0) : nullptr);
  if (device == nullptr) return;
  const size_t cut = value.find(" #");
  const std::string name = value.substr(0, cut);
  TWModDescript* found = nullptr;
  if (TWModDescList* modules = value.empty() ? nullptr : Modules())
    for (int32_t i = 0; i < modules->GetCount() && found == nullptr; ++i)
      if (TWModDescript* d = modules->Descript(i); d->FAClass == kInterfaceModuleKind && SameText(d->FDispName, name))
        found = d;
  const size_t hash = value.find('#');
  const int32_t instance = hash != std::string::npos ? StrToInt(value.substr(hash + 1)) - 1 : 0;
  device->SetIntfDLL(CashGroupIdent, found ? found->FFileName : std::string(), found ? found->FModIdent : 0, instance);
}

}  // namespace vq
