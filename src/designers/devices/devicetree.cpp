#include "designers/devices/devicetree.h"

#include <algorithm>

#include "core/text/localize.h"
#include "designers/devices/devicesync.h"
#include "designers/devices/devicetemplates.h"
#include "designers/devices/driverlist.h"
#include "domain/settings/parameters.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "kernel/programcontext.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kReferenceGroupParam = 342;

constexpr int32_t wmfNotOffered = 0x01 | 0x40;
constexpr int32_t kStationAppType = 0x04;
constexpr int32_t kGroupAppType = 0x08;

constexpr int32_t kSlotKinds[] = {kSlotChain, kSlotCom, kSlot40000, kSlotDrawer, kSlot100000, kSlot200000};

std::string DisplayName(const THardNode& node) { return node.Descript ? node.Descript->FDispName : node.FileName; }

void RefuseWith(TUserDialogs& dialogs, const char* text) { dialogs.ShowMessage(TMessageKind::Error, Translate(text)); }

// The display names of the top-level modules of a configuration list.
void AddTopModules(TCashConfList* list, TWModDescList& modules, std::vector<std::string>& names) {
  if (list == nullptr) return;
  THardConfig config;
  config.LoadFromConfList(*list, modules);
  for (int32_t i = 0; i < config.TopNodes().GetCount(); ++i)
    if (TWModDescript* d = config.TopNodes().Node(i)->Descript) names.push_back(d->FDispName);
}

}  // namespace

TDeviceTreeModel::TDeviceTreeModel(TUserDialogs& dialogs, TServerCalls& calls)
    : modules_(std::make_unique<TWModDescList>()),
      config_(std::make_unique<THardConfig>()),
      dialogs_(dialogs),
      calls_(calls) {
  modules_->Assign(GetWorkModDescList(true));
}

TDeviceTreeModel::~TDeviceTreeModel() {
  // The nodes point into the module copy.
  config_.reset();
}

void TDeviceTreeModel::SetEditedItem(TReferentItem* item) {
  if (item == edited_) return;
  edited_ = item;
  ReloadTree();
}

void TDeviceTreeModel::ReloadTree() {
  selected_ = nullptr;
  config_->Clear();
  if (TCashConfList* list = edited_ ? ConfigListOf(static_cast<TObject*>(edited_)) : nullptr)
    config_->LoadFromConfList(*list, *modules_);
  RefreshGrid();
}

// --- rows

int32_t TDeviceTreeModel::RowCount() const { return config_->AllNodes().GetCount(); }

THardNode* TDeviceTreeModel::RowNode(int32_t row) const { return config_->AllNodes().Node(row); }

bool TDeviceTreeModel::SelectRow(int32_t row) {
  THardNode* node = RowNode(row);
  if (node == nullptr || !node->HasModule()) return false;
  row_ = row;
  SetSelectedNode(node);
  return true;
}

void TDeviceTreeModel::RefreshGrid() {
  if (row_ >= RowCount()) {
    int32_t row = RowCount() - 1;
    while (row > 0 && !RowNode(row)->HasModule()) --row;
    row_ = std::max(row, 0);
  }
  THardNode* node = RowNode(row_);
  SetSelectedNode(node != nullptr && node->HasModule() ? node : nullptr);
}

void TDeviceTreeModel::SetSelectedNode(THardNode* node) {
  selected_ = node;
  if (Events.OnDeviceChanged) Events.OnDeviceChanged();
}

std::string TDeviceTreeModel::RowText(const THardNode& node) {
  if (node.Unknown) return Format(Translate("Unknown device: %s"), {node.FileName});
  if (node.HasModule() && node.Descript) return node.Descript->GetInstanceName(node.Number + 1);
  return "   ";
}

int32_t TDeviceTreeModel::SlotIcon(const THardNode& node) {
  if (node.Unknown) return kUnknownModuleIcon;
  const auto* at = std::find(std::begin(kSlotKinds), std::end(kSlotKinds), node.SlotKind);
  return at == std::end(kSlotKinds) ? -1 : int32_t(at - std::begin(kSlotKinds));
}

int32_t TDeviceTreeModel::ShownSlotIndex(const THardNode& node) {
  return node.SlotIndex > 0 && node.SlotKind != kSlotDrawer ? node.SlotIndex : 0;
}

bool TDeviceTreeModel::ShowsDropIcon(int32_t row) const {
  const THardNode* node = RowNode(row);
  return dropEvaluated_ && node != nullptr && node->Fits;
}

// --- the driver list

bool TDeviceTreeModel::AcceptsModule(TWModDescript* d) const {
  if (d == nullptr || (d->FFlags & wmfNotOffered) != 0 || !d->FHeadFile.empty()) return false;
  int32_t group = 0;
  if (auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(edited_))) {
    if ((d->FAppType & kStationAppType) == 0) return false;
    if (station->FOSType == ostDOS && (d->FFlags & wmfNotDOS) != 0) return false;
    if (station->FOSType == ostWindows && (d->FFlags & wmfWindows) == 0) return false;
    if (station->FOSType != ostDOS && station->FOSType != ostWindows) return false;
    group = station->FCashGroup.Value();
  } else if (auto* cashGroup = ObjectAs<TCashGroup>(static_cast<TObject*>(edited_))) {
    if ((d->FAppType & kGroupAppType) == 0) return false;
    group = cashGroup->GetIdent();
  } else {
    return false;
  }
  if (referenceGroup_ == 0 || referenceModules_.empty() || group == referenceGroup_) return true;
  return std::find(referenceModules_.begin(), referenceModules_.end(), d->FDispName) != referenceModules_.end();
}

void TDeviceTreeModel::LoadReferenceModules() {
  referenceModules_.clear();
  referenceGroup_ = GetParameterShortValue(kReferenceGroupParam, 0);
  if (referenceGroup_ == 0) return;
  TReferentCollection* groups = GetCollectionByRefNo(kCashGroupsRefNo, true, true);
  TReferentItem* group = groups ? groups->FindItemWait(referenceGroup_, false) : nullptr;
  if (group == nullptr) return;
  AddTopModules(ConfigListOf(static_cast<TObject*>(group)), *modules_, referenceModules_);
  TReferentCollection* stations = GetCollectionByRefNo(kStationsRefNo, true, true);
  for (int32_t i = 0; stations != nullptr && i < stations->GetCount(); ++i) {
    auto* station = ObjectAs<TCashStation>(static_cast<TObject*>(stations->Item(i)));
    if (station != nullptr && station->FCashGroup.Value() == referenceGroup_)
      AddTopModules(station->GetConfigList(), *modules_, referenceModules_);
  }
}

// --- dragging

void TDeviceTreeModel::Evaluate(TWModDescript* d, bool moved) {
  config_->CheckFitsAll(d, moved);
  dropAsTopLevel_ = false;
  dropRestriction_.clear();
  if (d == nullptr || d->FSocket != 0) return;
  if ((d->FFlags & wmfSingleInstance) != 0 && config_->TopNodes().FindByIdent(d->FFileName, d->FModIdent))
    dropRestriction_ = Translate("Only one instance of this device is allowed in configuration.");
  else if ((d->FFlags & wmfSingleOfClass) != 0 && config_->TopNodes().HasModuleClass(d->FAClass))
    dropRestriction_ = Translate("Only one device of this class is allowed in configuration.");
  else
    dropAsTopLevel_ = true;
}

void TDeviceTreeModel::DragEnter(const TCoreDragContainer& module) {
  if (edited_ == nullptr) return;
  if (TWModDescript* d = module.Descript())
    Evaluate(d, false);
  else if (const THardNode* node = module.Node())
    Evaluate(modules_->FindModule(node->FileName, node->ModIdent), true);
  dropEvaluated_ = true;
  if (Events.OnDropRestricted) Events.OnDropRestricted(dropRestriction_);
}

void TDeviceTreeModel::DragLeave() {
  dropEvaluated_ = false;
  if (Events.OnDropRestricted) Events.OnDropRestricted(std::string());
}

bool TDeviceTreeModel::DragOver(int32_t row) const {
  if (edited_ == nullptr || !dropEvaluated_) return false;
  if (dropAsTopLevel_) return true;
  const THardNode* node = RowNode(row);
  return node != nullptr && node->Fits;
}

bool TDeviceTreeModel::Drop(const TCoreDragContainer& module, int32_t row) {
  dropEvaluated_ = false;
  if (edited_ == nullptr) return false;
  if (TWModDescript* given = module.Descript()) {
    TWModDescript* d = modules_->FindModule(given->FFileName, given->FModIdent);
    if (d == nullptr) return false;
    Evaluate(d, false);
    THardNode* target = dropAsTopLevel_ ? nullptr : RowNode(row);
    if (!dropAsTopLevel_ && (target == nullptr || !target->Fits)) return false;
    return PlaceDescript(d, target, true);
  }
  const THardNode* source = module.Node();
  if (source == nullptr) return false;
  TWModDescript* d = modules_->FindModule(source->FileName, source->ModIdent);
  if (d == nullptr) return false;
  const bool ownTree = module.Source() == this;
  if (ownTree && source->SlotKind == 0) return false;
  Evaluate(d, true);
  THardNode* target = RowNode(row);
  if (target == nullptr || !target->Fits) return false;
  return PlaceNode(*source, target, ownTree);
}

// --- changes

bool TDeviceTreeModel::RunChange(const std::function<void()>& change) {
  if (Events.OnModuleModifying && !Events.OnModuleModifying()) return false;
  SetSelectedNode(nullptr);
  change();
  if (Events.OnModuleModified) Events.OnModuleModified();
  RefreshGrid();
  return true;
}

bool TDeviceTreeModel::ConfirmReplace(TWModDescript* d, THardNode* target) {
  if (!dialogs_.AskYesNo(Format(Translate("Replace device '%s' with '%s'?"), {DisplayName(*target), d->FDispName})))
    return false;
  if (!target->HasPluggedModule()) return true;
  RefuseWith(dialogs_, "There are other devices connected to the device. Delete them first.");
  return false;
}

bool TDeviceTreeModel::PlaceDescript(TWModDescript* d, THardNode* target, bool loadDefault) {
  const bool replace = target != nullptr && target->HasModule();
  if (replace && !ConfirmReplace(d, target)) return false;
  THardNode* placed = nullptr;
  if (!RunChange([&] { placed = replace ? config_->ReplaceModule(target, d) : config_->PlaceModule(target, d); }))
    return false;
  if (placed == nullptr) return true;
  const std::string file = placed->FileName;
  const int32_t number = placed->Number;
  // The change's events may have rebuilt the tree: the node is found again.
  if (loadDefault && !replace && TemplatesReachable())
    LoadTemplateInto(config_->AllNodes().FindByNumber(file, number), file, true);
  SelectModuleRow(file, number);
  return true;
}

bool TDeviceTreeModel::PlaceNode(const THardNode& source, THardNode* target, bool ownTree) {
  THardNode* original = ownTree ? config_->AllNodes().FindByNumber(source.FileName, source.Number) : nullptr;
  if (original != nullptr && target != nullptr && (target == original || target->IsBelow(original))) return false;
  TWModDescript* d = modules_->FindModule(source.FileName, source.ModIdent);
  if (d == nullptr) return false;
  if (target != nullptr && target->HasModule() && !ConfirmReplace(d, target)) return false;
  // The copy travels on its own: the tree may free the original's place.
  THardNodeList copy(true);
  {
    THardNodeList one(false);
    one.AtInsert(0, const_cast<THardNode*>(&source));
    copy.Assign(&one);
  }
  THardNode* placed = nullptr;
  if (!RunChange([&] {
        if (original != nullptr) config_->RemoveModule(original);
        placed = config_->CopyModule(target, copy.Node(0), *modules_);
      }))
    return false;
  if (placed != nullptr) SelectModuleRow(placed->FileName, placed->Number);
  return true;
}

void TDeviceTreeModel::SelectModuleRow(const std::string& fileName, int32_t number) {
  for (int32_t row = 0; row < RowCount(); ++row) {
    THardNode* node = RowNode(row);
    if (node->HasModule() && SameText(node->FileName, fileName) && node->Number == number) {
      SelectRow(row);
      return;
    }
  }
}

// --- actions

bool TDeviceTreeModel::CanDelete() const { return selected_ != nullptr && selected_->HasModule(); }

bool TDeviceTreeModel::CanCopy() const { return selected_ != nullptr && selected_->HasModule() && !selected_->Unknown; }

bool TDeviceTreeModel::CanViewUsingList() const {
  return Events.OnViewUsingList != nullptr && selected_ != nullptr && selected_->HasModule();
}

bool TDeviceTreeModel::CanPaste() {
  const std::unique_ptr<TCoreDragContainer>& clip = ModuleClipboard();
  if (clip == nullptr || edited_ == nullptr) return false;
  const TWModDescript* given = clip->Descript();
  const THardNode* node = clip->Node();
  TWModDescript* d = given  ? modules_->FindModule(given->FFileName, given->FModIdent)
                     : node ? modules_->FindModule(node->FileName, node->ModIdent)
                            : nullptr;
  if (d == nullptr) return false;
  Evaluate(d, false);
  const THardNode* target = RowNode(row_);
  return dropAsTopLevel_ || (target != nullptr && target->Fits);
}

bool TDeviceTreeModel::Paste() {
  if (!CanPaste()) return false;
  const TCoreDragContainer& clip = *ModuleClipboard();
  THardNode* target = dropAsTopLevel_ ? nullptr : RowNode(row_);
  if (const THardNode* node = clip.Node()) return PlaceNode(*node, target, false);
  return PlaceDescript(modules_->FindModule(clip.Descript()->FFileName, clip.Descript()->FModIdent), target);
}

bool TDeviceTreeModel::Delete() {
  if (!CanDelete()) return false;
  THardNode* node = selected_;
  if (!dialogs_.AskYesNo(Format(Translate("Delete device '%s'?"), {DisplayName(*node)}))) return false;
  if (node->HasPluggedModule()) {
    RefuseWith(dialogs_, "There are other devices connected to the device. Delete them first.");
    return false;
  }
  if (node->HasActiveLogicalDevice(edited_)) {
    RefuseWith(dialogs_, "There are active logical devices linked to the device. Deactivate them first.");
    return false;
  }
  return RunChange([&] { config_->RemoveModule(node); });
}

void TDeviceTreeModel::Copy() {
  if (CanCopy()) CopyToModuleClipboard(std::make_unique<TCoreDragContainer>(*selected_, this));
}

}  // namespace vq
