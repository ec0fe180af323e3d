#include "domain/settings/parameters.h"

#include "core/text/localize.h"
#include "domain/menu/prices.h"
#include "domain/model/itemedit.h"
#include "domain/model/namedclassifier.h"
#include "refs/items/childreferent.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"

namespace vq {

tErrorDescr eParamBelowMin{
    .Code = 640, .Raise = 1, .NoLastError = 1, .Format = "The value of parameter cannot be less than %d."};
tErrorDescr eParamAboveMax{
    .Code = 641, .Raise = 1, .NoLastError = 1, .Format = "The value of parameter cannot be more than %d."};
tErrorDescr eNamesNotUnique{.Code = 646,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format =
                                "Can not set parameter 'CheckItemNameUnique' value to true: collection '%s' contains "
                                "multiple active elements with name '%s'"};
tErrorDescr eAltNamesEmpty{.Code = 5060,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format =
                               "Can not set parameter 'AltNameNotEmpy' value to true: collection '%s' contains items "
                               "with empy Alt. Name property"};

namespace {

// Collections whose items publish the property and a stored Status.
bool ScannedFor(TReferentCollection* c, const char* property) {
  TClass cls = c->GetItemClass();
  return cls && cls->InheritsFrom(TCustomNamedClassifierItem::StaticClass()) &&
         TReferentItem::FindItemProperty(cls, property) && TReferentItem::FindItemProperty(cls, "Status");
}

template <class F>
void ForEachActiveItem(const char* property, F&& f) {
  TAllReferences* all = AllReferences();
  for (int i = 0; all && i < all->Count(); ++i) {
    TReferentCollection* c = all->GetCollection(i);
    if (!c || !ScannedFor(c, property)) continue;
    for (int32_t k = 0; k < c->GetCount(); ++k) {
      auto* item = static_cast<TCustomNamedClassifierItem*>(c->GetItem(k));
      if (item->IsUsable()) f(c, item);
    }
  }
}

void CheckNamesUnique() {
  ForEachActiveItem("Name", [](TReferentCollection* c, TCustomNamedClassifierItem* item) {
    for (int32_t k = 0; k < c->GetCount(); ++k) {
      auto* other = static_cast<TCustomNamedClassifierItem*>(c->GetItem(k));
      if (other != item && other->GetStatus() == rsActive && SameText(other->FName.Value(), item->FName.Value()))
        ProcessErrorDescr(eNamesNotUnique, {Translate(c->GetCollectionName()), item->FName.Value()});
    }
  });
}

void CheckAltNamesFilled() {
  ForEachActiveItem("AltName", [](TReferentCollection* c, TCustomNamedClassifierItem* item) {
    if (item->GetIdent() != 0 && item->FAltName.Value().empty())
      ProcessErrorDescr(eAltNamesEmpty, {Translate(c->GetCollectionName())});
  });
}

}  // namespace

void TParameter::CheckRange(int32_t value) {
  if (FMinValue == 0 && FMaxValue == 0) return;
  if (value < FMinValue) ProcessErrorDescr(eParamBelowMin, {FMinValue});
  if (value > FMaxValue) ProcessErrorDescr(eParamAboveMax, {FMaxValue});
}

void TParameter::SetShortValue(int32_t value) {
  if (InLoadedCollection()) CheckRange(value);
  if (value != FShortValue) FShortValue = value;
}

void TParameter::SetRefValue(int32_t value) {
  SetShortValue(value);
  if (Ident != kParamPrimeCostType || value == 0 || !InLoadedCollection()) return;
  TReferentCollection* types = GetCollectionByRefNo(kPriceTypesRefNo, true, true);
  auto* type = types->FindWait<TPriceType>(value, true);
  if (type == nullptr) return;
  EditAndPost(type, [type] { type->SetParentPriceType(TLinkToPriceTypeUsual(0)); });
}

TFilterFlags TParameter::GetExceptionFilterKinds() {
  if (GetWithRestaurant()) return {ffRestaurant, ffConception, ffRestRegion, ffFranchise};
  TFilterFlags kinds;
  for (int kind = ffChOrder; kind <= ffKurs; ++kind)
    if (kind != ffColors) kinds.Include(TFilterFlag(kind));
  if (!FWithOrder) kinds = kinds - TFilterFlags{ffChOrder, ffUnchOrder, ffTradeGroup, ffDefaulter, ffKurs};
  if (!GetWithTable()) kinds = kinds - TFilterFlags{ffTable, ffTableGroup, ffHall};
  return kinds;
}

void TParameter::SetBoolValue(bool value) {
  if (value && InLoadedCollection()) {
    if (Ident == kParamCheckItemNameUnique) CheckNamesUnique();
    if (Ident == kParamAltNameNotEmpty) CheckAltNamesFilled();
  }
  FShortValue = value ? 1 : 0;
}

std::string TParameter::GetCaption(bool alternative) {
  std::string name = TNameOnlyClassifierItem::GetCaption(alternative);
  return name.empty() ? FParameter.Value() : name;
}

dynstr255 TParameter::GetStringValue() const {
  if (FFlags.Contains(pfServerSideOnly))
    if (const TReferentCollection* c = GetCollection(); c && c->IsStreaming()) return dynstr255("[N/A]");
  return FStringValue;
}

VQ_BEGIN_CLASS(TParameter)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(ParType, &Self::FParType, &Self::FParType);
VQ_PROP(ExceptionAllowed, &Self::FExceptionAllowed, &Self::FExceptionAllowed);
VQ_PROP(WithOrder, &Self::FWithOrder, &Self::FWithOrder);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(Parameter, &Self::FParameter, &Self::FParameter);
VQ_PROP(ShortValue, &Self::FShortValue, &Self::SetShortValue);
VQ_PROP(StringValue, &Self::GetStringValue, &Self::FStringValue);
VQ_PROP(AltStringValue, &Self::FAltStringValue, &Self::FAltStringValue);
VQ_PROP(MinValue, &Self::FMinValue, &Self::FMinValue);
VQ_PROP(MaxValue, &Self::FMaxValue, &Self::FMaxValue);
VQ_PROP(AccessLevel, &Self::FAccessLevel, &Self::FAccessLevel);
VQ_PROP(Comment, &Self::FComment, &Self::FComment);
VQ_PROP(AltComment, &Self::FAltComment, &Self::FAltComment);
VQ_PROP(RefType, &Self::FRefType, &Self::FRefType);
VQ_PROP(EnumType, &Self::FEnumType, &Self::FEnumType);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(BoolValue, &Self::GetBoolValue, &Self::SetBoolValue).Stored(false);
VQ_PROP(TimeValue, &Self::GetTimeValue, &Self::SetTimeValue).Stored(false);
VQ_PROP(RefValue, &Self::GetShortValue, &Self::SetRefValue).Stored(false);
VQ_PROP(EnumValue, &Self::GetShortValue, &Self::SetShortValue).Stored(false);
VQ_PROP(EnumData, &Self::GetEnumData, &Self::SetEnumData).Stored(false);
VQ_PROP(WithTable, &Self::GetWithTable, nullptr).Stored(false);
VQ_PROP(HideNoRight, &Self::GetHideNoRight, nullptr).Stored(false);
VQ_PROP(WithRestaurant, &Self::GetWithRestaurant, nullptr).Stored(false);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

void TParameter::SetParent(TLinkToParameterHierarhy value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

TParameters::TParameters() : TClassifier(TParameter::StaticClass(), 256, 64) {}

void TParameters::CheckCanEdit(int32_t operation, TReferentItem* item) {
  inherited::CheckCanEdit(operation, item);
  if (auto* p = ObjectAs<TParameter>(static_cast<TObject*>(item))) CheckPrivilege(p->FAccessLevel);
}

VQ_BEGIN_CLASS(TParameters)
VQ_END_CLASS

TParameter* GetParameter(int32_t ident) {
  TReferentCollection* c = CollectionByRefNo(kParametersRefNo);
  return c ? ObjectAs<TParameter>(c->FindItemWait(ident, true)) : nullptr;
}

int32_t GetParameterShortValue(int32_t ident, int32_t fallback) {
  TParameter* p = GetParameter(ident);
  return p ? p->FShortValue : fallback;
}

std::string GetParameterStringValue(int32_t ident, const std::string& fallback) {
  TParameter* p = GetParameter(ident);
  return p ? p->FStringValue.Value() : fallback;
}

bool GetParamBool(int32_t ident, bool fallback) {
  TParameter* p = GetParameter(ident);
  return p ? p->GetBoolValue() : fallback;
}

int32_t GetRestaurantFullCode(int32_t code) {
  if (code >= 10000) return -1;
  int32_t prefix = GetParameterShortValue(kParamRestaurantPrefix, 0);
  int32_t result = 0;
  if (__builtin_mul_overflow(prefix, 10000, &result) || __builtin_add_overflow(result, code, &result))
    throw EIntOverflow("Integer overflow");
  return result;
}

const char* ParameterValueName(TParameterType type) {
  switch (type) {
    case ptBoolean:
      return "BoolValue";
    case ptInteger:
      return "ShortValue";
    case ptString:
      return "StringValue";
    case ptTime:
      return "TimeValue";
    case ptRef:
      return "RefValue";
    case ptEnum:
      return "EnumValue";
    case ptAutoConfig:
      break;
  }
  return "";
}

}  // namespace vq
