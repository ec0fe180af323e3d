#include "domain/stations/hardware.h"

#include <algorithm>

#include "domain/money/currencybans.h"
#include "domain/settings/parameters.h"
#include "domain/stations/cashconfig.h"
#include "domain/stations/devices.h"
#include "domain/stations/workmodules.h"
#include "refs/items/classif.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kDrawerParam = 112;
constexpr const char* kPasswordMask = "******";
// The value that stands in ValStr for a blob value.
const std::string kBlobMarker = std::string("\x01") + "** BLOB **";

}  // namespace

// --- nodes

THardNode::THardNode() : Params(std::make_unique<TCashParamList>()), Children(std::make_unique<THardNodeList>(true)) {}

THardNode::~THardNode() {
  Children.reset();
  if (AllNodes) {
    const int32_t at = AllNodes->IndexOf(this);
    if (at >= 0) AllNodes->AtDelete(at);
  }
}

THardNode* THardNode::Child(int32_t index) const { return Children->Node(index); }
int32_t THardNode::ChildCount() const { return Children->GetCount(); }

THardNodeList* THardNode::OwnerList() const {
  if (Host) return Host->Children.get();
  return Config ? Config->top_.get() : nullptr;
}

int32_t THardNode::IndexInOwner() const {
  THardNodeList* owner = OwnerList();
  return owner ? owner->IndexOf(this) : -1;
}

bool THardNode::IsLast() const {
  THardNodeList* owner = OwnerList();
  return owner == nullptr || owner->IndexOf(this) == owner->GetCount() - 1;
}

bool THardNode::HasPluggedModule() const {
  for (int32_t i = 0; i < ChildCount(); ++i)
    if (Child(i)->HasModule()) return true;
  return false;
}

bool THardNode::IsBelow(const THardNode* other) const {
  for (const THardNode* n = Host; n; n = n->Host)
    if (n == other) return true;
  return false;
}

void THardNode::Clear() {
  Children->FreeAll();
  Params->FreeAll();
  FileName.clear();
  ModIdent = 0;
  Descript = nullptr;
  Number = 0;
  Unknown = false;
}

THardNode* THardNode::AddSlot(int32_t kind, int32_t index) {
  auto slot = std::make_unique<THardNode>();
  slot->SlotKind = kind;
  slot->SlotIndex = index;
  slot->Level = Level + 1;
  slot->Host = this;
  slot->Config = Config;
  slot->AllNodes = AllNodes;
  slot->SlotFlags = Descript ? (Descript->FFlags & wmfHostClassBits) : 0;
  THardNode* result = slot.get();
  Children->AtInsert(Children->GetCount(), slot.release());
  if (Config) Config->InsertIntoAll(result);
  return result;
}

void THardNode::BuildSlots() {
  Children->FreeAll();
  if (Descript == nullptr) return;
  const int32_t flags = Descript->FFlags;
  if ((flags & kSlotChain) != 0 && Level == 0) AddSlot(kSlotChain, 0);
  if ((flags & kSlot40000) != 0) AddSlot(kSlot40000, 0);
  if ((flags & (kSlot100000 | kSlot200000)) == kSlot100000) AddSlot(kSlot100000, 0);
  if ((flags & kSlot200000) != 0) {
    AddSlot(kSlot200000, 0);
    if ((flags & kSlot100000) != 0) AddSlot(kSlot100000, 1);
  }
  if ((flags & kSlotCom) != 0) {
    if (Descript->FComOut < 2)
      AddSlot(kSlotCom, 0);
    else
      for (int32_t i = 1; i <= Descript->FComOut; ++i) AddSlot(kSlotCom, i);
  }
  if ((flags & kSlotDrawer) != 0) {
    if (Descript->FDrwOut < 2) {
      AddSlot(kSlotDrawer, 0);
    } else {
      // Without the several-drawers parameter switched on only one drawer.
      const bool single = GetParameter(kDrawerParam) != nullptr && !GetParamBool(kDrawerParam, false);
      const int32_t last = single ? 1 : Descript->FDrwOut;
      for (int32_t i = 1; i <= last; ++i) AddSlot(kSlotDrawer, i);
    }
  }
}

bool THardNode::CheckFits(TWModDescript* d, bool quick) {
  Fits = false;
  if (d == nullptr) return false;
  bool fits = SlotKind == 0 ? (Descript != nullptr && Descript->FAClass == d->FAClass &&
                               (d->FFlags & wmfSingleOfClass) != 0 && d->FSocket == 0)
                            : (d->FSocket & SlotKind) != 0;
  if (fits && SlotKind != 0) {
    if ((d->FFlags & wmfNeedsBothClassBits) != 0)
      fits = SlotFlags == wmfHostClassBits;
    else
      fits = (d->FFlags & wmfHostClassBits & ~SlotFlags) == 0;
  }
  if (fits && HasModule()) fits = !SameText(FileName, d->FFileName) || ModIdent != d->FModIdent;
  if (fits && !quick && AllNodes) {
    if ((d->FFlags & wmfSingleInstance) != 0 && AllNodes->FindByIdent(d->FFileName, d->FModIdent)) fits = false;
    const bool replacingOwnClass = Descript != nullptr && HasModule() && Descript->FAClass == d->FAClass;
    if (fits && (d->FFlags & wmfSingleOfClass) != 0 && !replacingOwnClass && AllNodes->HasModuleClass(d->FAClass))
      fits = false;
  }
  Fits = fits;
  return fits;
}

bool THardNode::HasActiveLogicalDevice(TReferentItem* owner) const {
  IPtr<IClassifierItem> node;
  if (owner == nullptr || !Supports(static_cast<TObject*>(owner), node)) return false;
  for (int32_t i = 0; i < node->GetChildCountIntf(); ++i) {
    auto* device = ObjectAs<TVQ7Device>(static_cast<TObject*>(node->GetChildIntf(i)));
    if (device == nullptr || device->FStatus != rsActive || !SameText(device->FModule.Value(), FileName) ||
        device->FModuleNum != Number)
      continue;
    if (device->GetConfReg()) return GetParamBool(kDrawerParam, false);
    return true;
  }
  return false;
}

VQ_BEGIN_CLASS(THardNode)
VQ_END_CLASS

// --- node lists

THardNodeList::THardNodeList(bool owns) : TBCollection(0, 16), OwnsNodes(owns) {}

THardNodeList::~THardNodeList() {
  if (OwnsNodes)
    FreeAll();
  else
    DeleteAll();
}

void THardNodeList::FreeItem(void* item) {
  if (!OwnsNodes) return;
  delete static_cast<THardNode*>(static_cast<TPersistent*>(item));
}

namespace {
void CopyNodeInto(THardNode& to, const THardNode& from) {
  to.SlotKind = from.SlotKind;
  to.SlotIndex = from.SlotIndex;
  to.FileName = from.FileName;
  to.ModIdent = from.ModIdent;
  to.Descript = from.Descript;
  to.Number = from.Number;
  to.Level = from.Level;
  to.SlotFlags = from.SlotFlags;
  to.Unknown = from.Unknown;
  to.Params->Assign(from.Params.get());
  to.Children->Assign(from.Children.get());
  for (int32_t i = 0; i < to.ChildCount(); ++i) to.Child(i)->Host = &to;
}
}  // namespace

void THardNodeList::Assign(TPersistent* source) {
  auto* other = ObjectAs<THardNodeList>(source);
  if (other == nullptr || other == this) {
    if (other == nullptr) TBCollection::Assign(source);
    return;
  }
  FreeAll();
  for (int32_t i = 0; i < other->GetCount(); ++i) {
    auto copy = std::make_unique<THardNode>();
    CopyNodeInto(*copy, *other->Node(i));
    AtInsert(GetCount(), copy.release());
  }
}

int THardNodeList::Compare(const void* key1, const void* key2) {
  const auto* a = static_cast<const THardNode*>(static_cast<const TPersistent*>(key1));
  const auto* b = static_cast<const THardNode*>(static_cast<const TPersistent*>(key2));
  if (a->Unknown != b->Unknown) return a->Unknown ? -1 : 1;
  auto cmp = [](int32_t x, int32_t y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (a->Descript && b->Descript)
    if (int c = cmp(a->Descript->FAClass, b->Descript->FAClass)) return c;
  if (int c = cmp(a->ModIdent, b->ModIdent)) return c;
  if (int c = CompareText(a->FileName, b->FileName)) return c;
  return cmp(a->Number, b->Number);
}

THardNode* THardNodeList::FindByIdent(std::string_view fileName, int32_t modIdent) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (Node(i)->HasModule() && SameText(Node(i)->FileName, fileName) && Node(i)->ModIdent == modIdent) return Node(i);
  return nullptr;
}

THardNode* THardNodeList::FindByNumber(std::string_view fileName, int32_t number) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (Node(i)->HasModule() && SameText(Node(i)->FileName, fileName) && Node(i)->Number == number) return Node(i);
  return nullptr;
}

int32_t THardNodeList::FreeNumber(std::string_view fileName) const {
  int32_t number = 0;
  while (FindByNumber(fileName, number)) ++number;
  return number;
}

bool THardNodeList::HasModuleClass(int32_t aClass) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    THardNode* n = Node(i);
    if (n->HasModule() && n->Descript && n->Descript->FAClass == aClass) return true;
    if (n->Children->HasModuleClass(aClass)) return true;
  }
  return false;
}

VQ_BEGIN_CLASS(THardNodeList)
VQ_END_CLASS

// --- the configuration tree

THardConfig::THardConfig()
    : top_(std::make_unique<THardNodeList>(true)), all_(std::make_unique<THardNodeList>(false)) {}

THardConfig::~THardConfig() { Clear(); }

void THardConfig::Clear() { top_->FreeAll(); }

void THardConfig::InsertIntoAll(THardNode* node) {
  for (THardNode* n = node; n; n = n->Host) {
    if (n->IsLast()) continue;
    THardNode* next = n->OwnerList()->Node(n->IndexInOwner() + 1);
    const int32_t at = all_->IndexOf(next);
    if (at >= 0) {
      all_->AtInsert(at, node);
      return;
    }
  }
  all_->AtInsert(all_->GetCount(), node);
}

void THardConfig::InsertTopSorted(THardNode* node) {
  int32_t index = 0;
  while (index < top_->GetCount() && top_->Compare(top_->Node(index), node) <= 0) ++index;
  top_->AtInsert(index, node);
  InsertIntoAll(node);
}

THardNode* THardConfig::NewTopNode(const std::string& fileName, int32_t modIdent, int32_t number,
                                   TWModDescript* descript) {
  auto node = std::make_unique<THardNode>();
  node->Unknown = descript == nullptr;
  node->FileName = fileName;
  node->ModIdent = modIdent;
  node->Number = number;
  node->Descript = descript;
  node->Config = this;
  node->AllNodes = all_.get();
  THardNode* result = node.release();
  InsertTopSorted(result);
  return result;
}

void THardConfig::Fill(THardNode* node, TWModDescript* descript, int32_t number) {
  node->Descript = descript;
  node->FileName = descript->FFileName;
  node->ModIdent = descript->FModIdent;
  node->Number = number;
  node->Unknown = false;
}

THardNode* THardConfig::PlaceModule(THardNode* slot, TWModDescript* descript) {
  if (descript == nullptr) return nullptr;
  const int32_t number = all_->FreeNumber(descript->FFileName);
  THardNode* node = slot;
  if (slot != nullptr) {
    Fill(slot, descript, number);
    // The host keeps one empty chain slot: filling its last one adds another.
    if (slot->SlotKind == kSlotChain && slot->Host) {
      bool last = true;
      for (int32_t i = slot->IndexInOwner() + 1; i < slot->Host->ChildCount(); ++i)
        last = last && slot->Host->Child(i)->SlotKind != kSlotChain;
      if (last) slot->Host->AddSlot(kSlotChain, 0);
    }
  } else {
    node = NewTopNode(descript->FFileName, descript->FModIdent, number, descript);
  }
  node->BuildSlots();
  return node;
}

void THardConfig::RemoveModule(THardNode* node) {
  if (node == nullptr) return;
  if (node->SlotKind != 0 && node->SlotKind != kSlotChain) {
    node->Clear();
    return;
  }
  THardNodeList* owner = node->OwnerList();
  const int32_t at = owner ? owner->IndexOf(node) : -1;
  if (at >= 0) owner->AtFree(at);
}

THardNode* THardConfig::ReplaceModule(THardNode* node, TWModDescript* descript) {
  if (node == nullptr) return nullptr;
  if (node->SlotKind == kSlotChain) {
    node->Children->FreeAll();
    node->Params->FreeAll();
    node->FileName.clear();  // its own number is free again
    Fill(node, descript, all_->FreeNumber(descript->FFileName));
    node->BuildSlots();
    return node;
  }
  if (node->SlotKind == 0) {
    RemoveModule(node);
    return PlaceModule(nullptr, descript);
  }
  node->Clear();
  return PlaceModule(node, descript);
}

THardNode* THardConfig::CopyModule(THardNode* target, THardNode* source, TWModDescList& modules) {
  if (source == nullptr) return nullptr;
  TWModDescript* descript = modules.FindModule(source->FileName, source->ModIdent);
  if (descript == nullptr) return nullptr;
  THardNode* node = target == nullptr     ? PlaceModule(nullptr, descript)
                    : target->HasModule() ? ReplaceModule(target, descript)
                                          : PlaceModule(target, descript);
  THardNode* holder = all_->FindByNumber(source->FileName, source->Number);
  if (holder == nullptr || holder == node) {
    node->Number = source->Number;
    if (node->SlotKind == 0) {
      node->Children->FreeAll();
      top_->AtDelete(top_->IndexOf(node));
      all_->AtDelete(all_->IndexOf(node));
      InsertTopSorted(node);
      node->BuildSlots();
    }
  }
  node->Params->Assign(source->Params.get());
  // Slots correspond by kind and index (chain slots by their order among
  // chain slots): positions differ once chain slots have been added.
  auto counterpart = [node](const THardNode* host, const THardNode* from) -> THardNode* {
    int32_t ordinal = 0;
    for (int32_t k = 0; k < host->ChildCount() && host->Child(k) != from; ++k)
      ordinal += host->Child(k)->SlotKind == from->SlotKind && host->Child(k)->SlotIndex == from->SlotIndex;
    for (int32_t k = 0; k < node->ChildCount(); ++k) {
      THardNode* slot = node->Child(k);
      if (slot->SlotKind == from->SlotKind && slot->SlotIndex == from->SlotIndex && ordinal-- == 0) return slot;
    }
    return nullptr;
  };
  for (int32_t i = 0; i < source->ChildCount(); ++i) {
    THardNode* from = source->Child(i);
    TWModDescript* childDescript = from->HasModule() ? modules.FindModule(from->FileName, from->ModIdent) : nullptr;
    THardNode* slot = childDescript ? counterpart(source, from) : nullptr;
    if (slot && slot->CheckFits(childDescript, false)) CopyModule(slot, from, modules);
  }
  return node;
}

void THardConfig::CheckFitsAll(TWModDescript* descript, bool quick) {
  for (int32_t i = 0; i < all_->GetCount(); ++i) all_->Node(i)->CheckFits(descript, quick);
}

THardNode* THardConfig::Resolve(TCashConfList& list, TWModDescList& modules, int32_t index,
                                std::vector<int32_t>& resolving) {
  TCashConfig* config = list.Config(index);
  if (THardNode* done = all_->FindByNumber(config->FFileName, config->FNumber)) return done;
  // A host chain that leads back to itself resolves nothing.
  if (std::find(resolving.begin(), resolving.end(), index) != resolving.end()) return nullptr;
  resolving.push_back(index);
  TWModDescript* descript = modules.FindModule(config->FFileName, config->FModIdent);
  if (descript == nullptr) {
    return NewTopNode(config->FFileName, config->FModIdent, config->FNumber, nullptr);
  }
  THardNode* node = nullptr;
  if (!config->FHostName.empty()) {
    THardNode* host = all_->FindByNumber(config->FHostName, config->HostNumber());
    if (host == nullptr)
      if (TCashConfig* hostConfig = list.FindHost(config))
        host = Resolve(list, modules, list.IndexOf(hostConfig), resolving);
    THardNode* slot = nullptr;
    for (int32_t i = 0; host && i < host->ChildCount() && !slot; ++i)
      if ((host->Child(i)->SlotKind & descript->FSocket) != 0 && host->Child(i)->SlotIndex == config->HostSlot())
        slot = host->Child(i);
    // A chain module goes into the fresh chain slot, the last one added.
    if (slot && descript->FSocket == kSlotChain)
      for (int32_t i = host->ChildCount() - 1; i >= 0; --i)
        if (host->Child(i)->SlotKind == kSlotChain) {
          slot = host->Child(i);
          break;
        }
    if (slot == nullptr || slot->HasModule()) return nullptr;
    if (slot->SlotKind == kSlotChain) host->AddSlot(kSlotChain, 0);
    Fill(slot, descript, config->FNumber);
    node = slot;
  } else {
    node = NewTopNode(config->FFileName, config->FModIdent, config->FNumber, descript);
  }
  node->BuildSlots();
  node->Params->Assign(config->GetParams());
  return node;
}

void THardConfig::LoadFromConfList(TCashConfList& list, TWModDescList& modules) {
  Clear();
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    std::vector<int32_t> resolving;
    Resolve(list, modules, i, resolving);
  }
}

void THardConfig::SaveToConfList(TCashConfList& list) const {
  list.FreeAll();
  for (int32_t i = 0; i < all_->GetCount(); ++i) {
    THardNode* node = all_->Node(i);
    if (node->Descript == nullptr || !node->HasModule()) continue;
    TCashConfig* config = list.Add(node->FileName, node->ModIdent, node->Number);
    config->FModClass = node->Descript->FAClass;
    config->FFlags = node->Descript->FFlags;
    if (node->Host) {
      config->FHostName = node->Host->FileName;
      config->FHostNum = node->Host->Number + 256 * node->SlotIndex;
    }
    config->GetParams()->Assign(node->Params.get());
  }
}

// --- the driver view

TWModParameter* TDeviceDriver::Parameter(int32_t index) const {
  if (Node == nullptr || Node->Descript == nullptr) return nullptr;
  TIdentItem* item = Node->Descript->GetParams()->FindItem(index);
  if (item == nullptr) return nullptr;
  auto* param = ObjectAs<TWModParameter>(static_cast<TObject*>(item));
  if (param == nullptr) throw EAssertionFailed("TDeviceDriver: parameter is not a TWModParameter", __FILE__, __LINE__);
  return param;
}

void TDeviceDriver::ApplyRule() {
  if (Rule) Rule->ApplyRules(this);
}

std::string TDeviceDriver::GetInfo(int32_t index) const {
  const TWModDescript* d = Node ? Node->Descript : nullptr;
  if (d == nullptr) return {};
  switch (index) {
    case 0:
      return d->FFileName;
    case 1:
      return d->FCommentInfo;
    case 2:
      return d->FVersionInfo;
    case 3:
      return std::to_string(d->FVersion);
    default:
      return {};
  }
}

int32_t TDeviceDriver::GetDriverKind() const {
  const std::string file = Node ? Node->FileName : std::string();
  if (SameText(file, "UniFR.DLL")) return 1;
  if (SameText(file, "UniCV.dll")) return 2;
  if (SameText(file, "httpcard.dll")) return 3;
  return 0;
}

std::string TDeviceDriver::GetParamPropName(const TWModDescript* descript, int32_t index) {
  std::string name = Format("%S_%.4D_%.4D", {UpperCase(descript->FFileName), descript->FModIdent, index});
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

int32_t TDeviceDriver::GetParamInt(int32_t index) const {
  TWModParameter* param = Parameter(index);
  if (param == nullptr) return 0;
  TCashParamValue* value = Node->Params->FindByIdent(index);
  return value ? value->FValInt : param->FDefInt;
}

std::string TDeviceDriver::GetParamText(int32_t index) const {
  TWModParameter* param = Parameter(index);
  if (param == nullptr) return {};
  if (param->FParType < 0 || param->FParType > 4) return "Unknown prop type";
  TCashParamValue* value = Node->Params->FindByIdent(index);
  if (value == nullptr) return param->GetValueText();
  if (param->IsPassword() && !value->FValStr.empty()) return kPasswordMask;
  return value->FValStr;
}

std::string TDeviceDriver::GetParamBlob(int32_t index) const {
  TWModParameter* param = Parameter(index);
  if (param == nullptr) return {};
  TCashParamValue* value = Node->Params->FindByIdent(index);
  return value ? value->FValBlb : param->GetValueText();
}

void TDeviceDriver::SetParamInt(int32_t index, int32_t value) {
  TWModParameter* param = Parameter(index);
  if (param == nullptr) return;
  value = std::max(std::min(value, param->FMaxVal), param->FMinVal);
  if (value == param->FDefInt && !param->FStoreDef) {
    if (TCashParamValue* stored = Node->Params->FindByIdent(index)) Node->Params->DeleteAndFree(stored);
  } else {
    Node->Params->Obtain(index)->FValInt = value;
  }
  ApplyRule();
}

void TDeviceDriver::SetParamText(int32_t index, const std::string& text) {
  TWModParameter* param = Parameter(index);
  if (param == nullptr) return;
  // The mask a configured password shows comes back unchanged from the
  // inspector: it is not the new password.
  if (param->IsPassword() && text == kPasswordMask && GetParamText(index) == kPasswordMask) return;
  if (text == param->GetValueText() && !param->FStoreDef) {
    if (TCashParamValue* stored = Node->Params->FindByIdent(index)) Node->Params->DeleteAndFree(stored);
  } else {
    Node->Params->Obtain(index)->FValStr = text;
  }
  ApplyRule();
}

void TDeviceDriver::SetParamBlob(int32_t index, const std::string& text) {
  TWModParameter* param = Parameter(index);
  if (param == nullptr) return;
  if (text == param->GetValueText() && !param->FStoreDef) {
    if (TCashParamValue* stored = Node->Params->FindByIdent(index)) Node->Params->DeleteAndFree(stored);
  } else {
    TCashParamValue* stored = Node->Params->Obtain(index);
    stored->FValStr = kBlobMarker;
    stored->FValBlb = text;
  }
  ApplyRule();
}

VQ_BEGIN_CLASS(TPropRuleDeviceDriver)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDeviceDriver)
VQ_PROP(DLLFileName, &Self::GetInfo, nullptr).Index(0);
VQ_PROP(CommentInfo, &Self::GetInfo, nullptr).Index(1);
VQ_PROP(VersionInfo, &Self::GetInfo, nullptr).Index(2);
VQ_PROP(DrvrVersion, &Self::GetInfo, nullptr).Index(3);
VQ_END_CLASS

// --- fiscal register types

void TFiscTypeProp::SetValue(int32_t value) {
  if (value < 0 && FRefNo == kCurrenciesRefNo) return;
  FValue = value;
}

VQ_BEGIN_CLASS(TFiscTypeProp)
VQ_PROP(ObjID, &Self::GetObjID, &Self::SetObjID).Stored(false);
VQ_PROP(RefNo, &Self::FRefNo, &Self::FRefNo);
VQ_PROP(Value, &Self::FValue, &Self::SetValue);
VQ_END_CLASS

TFiscTypeProps::TFiscTypeProps() : TFieldedSortCollection(TFiscTypeProp::StaticClass(), 0, 8) {
  Duplicates = dupAccept;
}

std::string TFiscTypeProps::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "OBJID";
  if (propName == "$PRNTFIELD$") return "FISCDEV";
  if (propName == "$SUBKEY$") return "RefNo";
  return TFieldedSortCollection::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TFiscTypeProps)
VQ_END_CLASS

TFiscDevParams::TFiscDevParams() : FValues(std::make_unique<TFiscTypeProps>()) {}
TFiscDevParams::TFiscDevParams(int32_t ident)
    : TCustomNamedClassifierItem(ident), FValues(std::make_unique<TFiscTypeProps>()) {}
TFiscDevParams::~TFiscDevParams() = default;

void TFiscDevParams::SetValues(TFiscTypeProps* value) { FValues->Assign(value); }

VQ_BEGIN_CLASS(TFiscDevParams)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Code, &Self::GetCode, &Self::SetCode).Stored(false);
VQ_PROP(DLLName, &Self::FDLLName, &Self::FDLLName);
VQ_PROP(PrpName, &Self::FPrpName, &Self::FPrpName);
VQ_PROP(UniLibrary, &Self::FUniLibrary, &Self::FUniLibrary);
VQ_PROP(ParentDLLNamePrefix, &Self::FParentDLLNamePrefix, &Self::FParentDLLNamePrefix);
VQ_PROP(Values, &Self::GetValues, &Self::SetValues);
VQ_PROP(PayMinType, &Self::FPayMinType, &Self::FPayMinType);
VQ_PROP(PayMaxType, &Self::FPayMaxType, &Self::FPayMaxType);
VQ_PROP(TaxMinType, &Self::FTaxMinType, &Self::FTaxMinType);
VQ_PROP(TaxMaxType, &Self::FTaxMaxType, &Self::FTaxMaxType);
VQ_PROP(PayDefault, &Self::FPayDefault, &Self::FPayDefault);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TFiscDevParamsCol::TFiscDevParamsCol() : TReferentCollection(TFiscDevParams::StaticClass(), 16, 16) {}

std::string TFiscDevParamsCol::GetFieldName(std::string_view propName) const {
  if (propName == "Values") return "FiscTypeProps";
  return TReferentCollection::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TFiscDevParamsCol)
VQ_END_CLASS

}  // namespace vq
