#include "domain/halls/operations.h"

#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/menu/accessors.h"
#include "domain/model/cellarbycodes.h"
#include "domain/model/editstate.h"
#include "domain/model/presetrule.h"
#include "domain/settings/filters.h"
#include "refs/items/refregistry.h"

namespace vq {

// --- operation classes

VQ_BEGIN_CLASS(TVQ7OperationClass)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TVQ7OperationClasses::TVQ7OperationClasses() : TClassifier(TVQ7OperationClass::StaticClass(), 32, 32) {}

VQ_BEGIN_CLASS(TVQ7OperationClasses)
VQ_END_CLASS

// --- operations

VQ_BEGIN_CLASS(TVQ7OperationDetail)
VQ_END_CLASS

TVQ7OperationDetails::TVQ7OperationDetails() : TFieldedSortCollection(TVQ7OperationDetail::StaticClass(), 4, 4) {
  Duplicates = dupIgnore;
}

std::string TVQ7OperationDetails::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "CHILDOPERATION";
  if (propName == "$PRNTFIELD$") return "OPERATION";
  return TFieldedSortCollection::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TVQ7OperationDetails)
VQ_END_CLASS

TVQ7Operation::TVQ7Operation() : TVQ7Operation(0) {}

TVQ7Operation::TVQ7Operation(int32_t ident)
    : TCustomNamedClassifierItem(ident), FDetails(std::make_unique<TVQ7OperationDetails>()) {
  FStatus = rsActive;
}

TVQ7Operation::~TVQ7Operation() = default;

void TVQ7Operation::SetOpName(const TOperationName& value) {
  FOpName = TOperationName(CutToChars(value.Value(), 60));
  SetName(dynstr040(FOpName.Value()));
}

void TVQ7Operation::SetOpAltName(const TOperationName& value) {
  FOpAltName = TOperationName(CutToChars(value.Value(), 60));
  SetAltName(dynstr040(FOpAltName.Value()));
}

bool TVQ7Operation::GetSysFlag(int32_t bit) const { return bit >= 0 && bit <= 7 && (FFlags.Bits() & (1u << bit)) != 0; }

void TVQ7Operation::SetSysFlag(int32_t bit, bool on) {
  if (bit < 0 || bit > 7) return;
  uint32_t bits = FFlags.Bits();
  bits = on ? (bits | (1u << bit)) : (bits & ~(1u << bit));
  FFlags = TVQ7OperationSysFlags::FromBits(bits);
}

void TVQ7Operation::SetPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

std::string TVQ7Operation::GetCurrentDescription() const {
  return IsAltLanguageActive() ? FAltDescription : FDescription;
}

void TVQ7Operation::Validate() {
  if (FImageIndex > 0) {
    TReferentItem* image = FindItemByRefNo(kImageNodesRefNo, FImageIndex, true);
    if (!HasItemStatus(image) || !image->IsUsable())
      ProcessErrorDescr(eInactiveLinks, {"ImageIndex", Translate(GetClassCaption()), GetCaption(false)});
  }
  inherited::Validate();
}

TClass TVQ7Operation::GetRealClass() const {
  return FParent.Value() == kDishControlOperationClass ? TVQ7OperationDishControl::StaticClass() : StaticClass();
}

VQ_BEGIN_CLASS(TVQ7Operation)
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(Name, &Self::FOpName, &Self::SetOpName);
VQ_PROP(AltName, &Self::FOpAltName, &Self::SetOpAltName);
VQ_PROP(FRight, &Self::FRight, &Self::FRight);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(UsrFlags, &Self::FUsrFlags, &Self::FUsrFlags);
VQ_PROP(ImageIndex, &Self::FImageIndex, &Self::FImageIndex);
VQ_PROP(Description, &Self::FDescription, &Self::FDescription);
VQ_PROP(AltDescription, &Self::FAltDescription, &Self::FAltDescription);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetPreset);
VQ_PROP(MInterface, &Self::FMInterface, &Self::FMInterface);
VQ_PROP(Details, &Self::GetDetails, &Self::SetDetails);
VQ_PROP(Comment, &Self::FComment, &Self::FComment);
VQ_PROP(AltComment, &Self::FAltComment, &Self::FAltComment);
VQ_PROP(Operation, &Self::FOperation, &Self::FOperation);
VQ_PROP(LinkedScript, &Self::FLinkedScript, &Self::FLinkedScript);
VQ_PROP(AccessControl, &Self::GetSysFlag, &Self::SetSysFlag).Index(0).Stored(false);
VQ_PROP(CanBeEmptyOp, &Self::GetSysFlag, &Self::SetSysFlag).Index(1).Stored(false);
VQ_PROP(CanBeFilledOp, &Self::GetSysFlag, &Self::SetSysFlag).Index(2).Stored(false);
VQ_PROP(WriteToLog, &Self::GetSysFlag, &Self::SetSysFlag).Index(3).Stored(false);
VQ_PROP(LogFromClient, &Self::GetSysFlag, &Self::SetSysFlag).Index(4).Stored(false);
VQ_PROP(GoToSelector, &Self::GetSysFlag, &Self::SetSysFlag).Index(5).Stored(false);
VQ_PROP(ExtraConfirmation, &Self::FExtraConfirmation, &Self::FExtraConfirmation);
VQ_PROP(ConfirmationText, &Self::FConfirmationText, &Self::FConfirmationText);
VQ_PROP(AltConfirmationText, &Self::FAltConfirmationText, &Self::FAltConfirmationText);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TVQ7OperationDishControl)
VQ_END_CLASS

TVQ7Operations::TVQ7Operations() : TReferentCollection(TVQ7Operation::StaticClass(), 256, 256) {}

std::string TVQ7Operations::GetFieldName(std::string_view propName) const {
  if (propName == "Details") return "OperationDetails";
  return TReferentCollection::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TVQ7Operations)
VQ_END_CLASS

// --- order types

void TChangeableOrderType::SetPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

VQ_BEGIN_CLASS(TChangeableOrderType)
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetPreset);
VQ_PROP(MInterface, &Self::FMInterface, &Self::FMInterface);
VQ_PROP(DepartCode, &Self::FDepartCode, &Self::FDepartCode);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCOTUsage)
VQ_PROP(COT, &Self::GetCOT, nullptr);
VQ_END_CLASS

TCOTUsageCollection::TCOTUsageCollection() : TFieldedSortCollection(TCOTUsage::StaticClass(), 2, 2) {
  Duplicates = dupIgnore;
}

std::string TCOTUsageCollection::GetFieldName(std::string_view propName) const {
  if (propName == "$Imposible$") return "COT";
  if (propName == "$PRNTFIELD$") return "UOT";
  return TFieldedSortCollection::GetFieldName(propName);
}

VQ_BEGIN_CLASS(TCOTUsageCollection)
VQ_END_CLASS

TUnchangeableOrderType::TUnchangeableOrderType() : TUnchangeableOrderType(0) {}

TUnchangeableOrderType::TUnchangeableOrderType(int32_t ident)
    : TNamedClassifierItem(ident), FCOTUsages(std::make_unique<TCOTUsageCollection>()) {}

TUnchangeableOrderType::~TUnchangeableOrderType() = default;

bool TUnchangeableOrderType::GetUsage(int32_t changeableType) const {
  return FCOTUsages->FindItem(changeableType) != nullptr;
}

void TUnchangeableOrderType::SetUsage(int32_t changeableType, bool allowed) {
  if (GetUsage(changeableType) == allowed) return;
  if (allowed) {
    FCOTUsages->CreateItem(changeableType);
    return;
  }
  FCOTUsages->DeleteAndFree(FCOTUsages->FindItem(changeableType));
  if (FDefaultCOT.Value() == changeableType) FDefaultCOT = TLinkToCOT(0);
}

bool TUnchangeableOrderType::IsUsageCandidate(TReferentItem* candidate) {
  return IsItemAccessible(candidate) && ObjectAs<TChangeableOrderType>(candidate) &&
         candidate->GetIdent() != kFixedChangeableOrderType;
}

int TUnchangeableOrderType::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  TRefPropType usage;
  usage.RefNo = kChangeableOrderTypesRefNo;
  usage.TypeInfo = TypeInfoOf<bool>();
  usage.Getter = reinterpret_cast<TPropThunk>(+[](const TObject* o, const TPropInfo* p) -> int64_t {
    auto* type = ObjectAs<TUnchangeableOrderType>(const_cast<TObject*>(o));
    return type && type->GetUsage(p->Index);
  });
  usage.Setter = reinterpret_cast<TPropThunk>(+[](TObject* o, const TPropInfo* p, int64_t value) {
    if (auto* type = ObjectAs<TUnchangeableOrderType>(o)) type->SetUsage(p->Index, value != 0);
  });
  usage.ItemFilter = [](TClass, TReferentItem* candidate) { return IsUsageCandidate(candidate); };
  types.push_back(usage);
  return static_cast<int>(types.size());
}

int TUnchangeableOrderType::GetRefLinks(std::vector<TReferentItem*>& items) {
  inherited::GetRefLinks(items);
  TReferentCollection* types = CollectionByRefNo(kChangeableOrderTypesRefNo);
  for (int32_t i = 0; types && i < FCOTUsages->GetCount(); ++i)
    if (auto* t = types->Find(FCOTUsages->GetItem(i)->GetIdent())) items.push_back(t);
  return static_cast<int>(items.size());
}

void TUnchangeableOrderType::Validate() {
  inherited::Validate();
  Cellarby4CodeController().CheckCode(this, FCellarbyCode.Value());
}

void TUnchangeableOrderType::FillRequiredProps(TStrings& list) {
  inherited::FillRequiredProps(list);
  Cellarby4CodeController().FillRequiredProps(list);
}

void TUnchangeableOrderType::ValidateProps(int32_t refNo, TStrings& list) {
  inherited::ValidateProps(refNo, list);
  Cellarby4CodeController().ValidateProps(refNo, list);
}

void TUnchangeableOrderType::ValidateDeactivation() {
  inherited::ValidateDeactivation();
  CheckDefaultUsage(this);
}

VQ_BEGIN_CLASS(TUnchangeableOrderType)
VQ_PROP(ExtCode, &Self::FExtCode, &Self::SetExtCode);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(DefaultCOT, &Self::FDefaultCOT, &Self::FDefaultCOT);
VQ_PROP(COTUsages, &Self::GetCOTUsages, &Self::SetCOTUsages);
VQ_PROP(DepartCode, &Self::FDepartCode, &Self::FDepartCode);
VQ_PROP(UserAttribute1, &Self::FUserAttribute1, &Self::FUserAttribute1);
VQ_PROP(UserAttribute2, &Self::FUserAttribute2, &Self::FUserAttribute2);
VQ_PROP(UserAttribute3, &Self::FUserAttribute3, &Self::FUserAttribute3);
VQ_PROP(CellarbyCode, &Self::FCellarbyCode, &Self::FCellarbyCode);
VQ_END_CLASS

TChangeableOrderTypes::TChangeableOrderTypes() : TReferentCollection(TChangeableOrderType::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TChangeableOrderTypes)
VQ_END_CLASS

TUnchangeableOrderTypes::TUnchangeableOrderTypes()
    : TReferentCollection(TUnchangeableOrderType::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TUnchangeableOrderTypes)
VQ_END_CLASS

int TChangeableOrderType::GetRefPropTypes(TRefPropTypes& types) const {
  inherited::GetRefPropTypes(types);
  types.push_back(TradeGroupMembershipEntry());
  return static_cast<int>(types.size());
}

}  // namespace vq
