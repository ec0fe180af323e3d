#include "designers/devices/driverlist.h"

#include <algorithm>

#include "core/data/sortcollection.h"
#include "core/text/localize.h"
#include "domain/stations/hardware.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

std::string ModuleClassCaption(int32_t aClass) {
  static const struct {
    int32_t Class;
    const char* Caption;
  } kCaptions[] = {
      {1100, "Videodriver"},
      {1101, "Remote view module"},
      {1110, "I/O port"},
      {1120, "COM Port extender"},
      {1130, "Keyboard"},
      {1140, "Touch screen"},
      {1150, "Magnetic card reader"},
      {1160, "Dallas (TM)"},
      {1165, "Guest call receiver"},
      {1170, "Bar-code reader"},
      {1180, "Printer"},
      {1190, "Fiscal module"},
      {1191, "Fiscal Module"},
      {1200, "Fiscal printer"},
      {1210, "Customer display"},
      {1215, "VDU"},
      {1216, "Video surveillance"},
      {1220, "Cash drawer"},
      {1230, "Pager"},
      {1240, "Billiard"},
      {1250, "Scales"},
      {1260, "No-touch reader"},
      {2100, "Language driver"},
      {2110, "Localization file"},
      {2120, "Interface"},
      {2130, "POS authorization terminal"},
      {2200, "Binary executable file"},
      {2400, "Dealer Specific"},
  };
  for (const auto& c : kCaptions)
    if (c.Class == aClass) return Translate(c.Caption);
  return Translate(Format("Class: %s", {std::to_string(aClass)}));
}

// --- the module in transit

TCoreDragContainer::TCoreDragContainer(const TWModDescript& descript, const void* source)
    : descript_(std::make_unique<TWModDescList>()), source_(source) {
  TWModDescCloneList one;
  one.AtInsert(0, const_cast<TWModDescript*>(&descript));
  descript_->Assign(&one);
}

TCoreDragContainer::TCoreDragContainer(const THardNode& node, const void* source)
    : node_(std::make_unique<THardNodeList>(true)), source_(source) {
  THardNodeList one(false);
  one.AtInsert(0, const_cast<THardNode*>(&node));
  node_->Assign(&one);
}

TCoreDragContainer::~TCoreDragContainer() = default;

TWModDescript* TCoreDragContainer::Descript() const {
  return descript_ && descript_->GetCount() > 0 ? descript_->Descript(0) : nullptr;
}

THardNode* TCoreDragContainer::Node() const { return node_ && node_->GetCount() > 0 ? node_->Node(0) : nullptr; }

std::unique_ptr<TCoreDragContainer>& CurrentDragContainer() {
  static std::unique_ptr<TCoreDragContainer> container;
  return container;
}

std::unique_ptr<TCoreDragContainer>& ModuleClipboard() {
  static std::unique_ptr<TCoreDragContainer> clipboard;
  return clipboard;
}

void CopyToModuleClipboard(std::unique_ptr<TCoreDragContainer> module) {
  ModuleClipboard() = std::move(module);
  PostToAllForms(kModuleCopied, 0);
}

// --- the list

TDriverListModel::TDriverListModel()
    : modules_(std::make_unique<TWModDescList>()), shown_(std::make_unique<TWModDescCloneList>()) {}

TDriverListModel::~TDriverListModel() {
  // The shown modules belong to the copied list.
  shown_.reset();
}

void TDriverListModel::SetFilter(TWModFilter filter, const void* owner) {
  if (!filter) return;
  filter_ = std::move(filter);
  filterOwner_ = owner;
}

bool TDriverListModel::DropFilterOf(const void* owner) {
  if (owner == nullptr || filterOwner_ != owner) return false;
  filter_ = nullptr;
  filterOwner_ = nullptr;
  return true;
}

void TDriverListModel::TakeModules(bool load) {
  ScopeExit rebuild([&] { Rebuild(); });
  shown_->FreeAll();
  modules_->Assign(GetWorkModDescList(load));
}

void TDriverListModel::Rebuild() {
  const int32_t current = classRow_ >= 0 && classRow_ < int32_t(classes_.size()) ? classes_[size_t(classRow_)] : 0;
  classes_.clear();
  std::unique_ptr<TSortCollection> list = modules_->GetClassList(filter_);
  for (int32_t i = 0; i < list->GetCount(); ++i) classes_.push_back(static_cast<TIdentItem*>(list->At(i))->GetIdent());
  const auto kept = std::find(classes_.begin(), classes_.end(), current);
  if (kept != classes_.end())
    classRow_ = int32_t(kept - classes_.begin());
  else
    classRow_ = classes_.empty() ? -1 : std::clamp(classRow_, 0, int32_t(classes_.size()) - 1);
  ShowModules();
}

void TDriverListModel::SelectClass(int32_t row) {
  if (row < 0 || row >= int32_t(classes_.size())) return;
  classRow_ = row;
  ShowModules();
}

void TDriverListModel::ShowModules() {
  shown_->FreeAll();
  if (classRow_ >= 0) modules_->SelectByClass(classes_[size_t(classRow_)], *shown_, filter_);
  moduleRow_ = ShownCount() > 0 ? std::clamp(moduleRow_, 0, ShownCount() - 1) : -1;
}

void TDriverListModel::SelectModule(int32_t row) {
  if (row >= 0 && row < ShownCount()) moduleRow_ = row;
}

void TDriverListModel::Copy() {
  if (!CanCopy()) return;
  CopyToModuleClipboard(std::make_unique<TCoreDragContainer>(*Shown(moduleRow_), this));
}

void TDriverListModel::StartDrag(int32_t row) {
  if (row < 0 || row >= ShownCount()) return;
  CurrentDragContainer() = std::make_unique<TCoreDragContainer>(*Shown(row), this);
}

void TDriverListModel::EndDrag() { CurrentDragContainer().reset(); }

}  // namespace vq
