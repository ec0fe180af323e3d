#include "domain/settings/paramexceptions.h"

#include "core/text/dictcharsets.h"
#include "core/text/localize.h"
#include "domain/meta/enumcaptions.h"
#include "domain/model/itemsof.h"
#include "refs/items/childreferent.h"
#include "rtl/format.h"

namespace vq {

tErrorDescr eParamExceptionExists{
    .Code = 526, .Raise = 1, .NoLastError = 1, .Format = "Parameter Exception '%s' already exists."};

void TParameterHierarhy::SetParent(TLinkToParameterHierarhy value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

VQ_BEGIN_CLASS(TParameterHierarhy)
VQ_PROP(EditRight, &Self::FEditRight, &Self::FEditRight);
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

TParameterHierarhies::TParameterHierarhies() : TClassifier(TParameterHierarhy::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TParameterHierarhies)
VQ_END_CLASS

TParameter* TParameterException::GetParameter() const {
  return FParameter != 0 ? RefItemOf<TParameter>(kParametersRefNo, FParameter) : nullptr;
}

TParameterType TParameterException::GetParType() const {
  TParameter* p = GetParameter();
  return p ? p->FParType : TParameterType(0);
}

int32_t TParameterException::GetRefType() const {
  TParameter* p = GetParameter();
  return p ? p->FRefType : 0;
}

std::string TParameterException::GetEnumType() const {
  TParameter* p = GetParameter();
  return p ? p->FEnumType.Value() : std::string();
}

void TParameterException::SetParameterLink(TLinkToParameter value) {
  SetParentPropValue(this, "Parameter", FParameter, value.Value());
}

void TParameterException::SetShortValue(int32_t value) {
  if (value == FShortValue) return;
  // Stored values load as they are, even after the bounds moved.
  TParameter* p = HasFlag(rfLoading) ? nullptr : GetParameter();
  if (p && (p->FMinValue != 0 || p->FMaxValue != 0)) {
    if (value < p->FMinValue) ProcessErrorDescr(eParamBelowMin, {p->FMinValue});
    if (value > p->FMaxValue) ProcessErrorDescr(eParamAboveMax, {p->FMaxValue});
  }
  FShortValue = value;
}

std::string TParameterException::GetCaption(bool alternative) {
  TParameter* p = GetParameter();
  if (!p) return Translate("Unknown type");
  switch (p->FParType) {
    case ptBoolean:
      return TranslateByDataLanguageDictionary((FShortValue & 1) ? "True" : "False", alternative);
    case ptInteger:
      return std::to_string(FShortValue);
    case ptString:
      return FStringValue;
    case ptTime:
      return Format("%.2d:%.2d", {FShortValue / 3600000, FShortValue / 60000 % 60});
    case ptRef: {
      auto* item = RefItemOf<TReferentItem>(p->FRefType, FShortValue);
      return item ? item->GetItemName() : std::string();
    }
    case ptEnum: {
      const TTypeInfo* type = FindEnumTypeInfo(p->FEnumType.Value());
      std::string raw;
      if (type && FShortValue >= type->MinValue && FShortValue <= type->MaxValue &&
          GetRegisteredCaption(type, FShortValue, raw) && raw == "** Reserved **")
        return {};
      return type && FShortValue >= type->MinValue && FShortValue <= type->MaxValue
                 ? GetEnumCaption(type, FShortValue, alternative)
                 : std::string();
    }
    case ptAutoConfig:
      return Translate("Automatic type");
  }
  return Translate("Unknown type");
}

void TParameterException::Validate() {
  inherited::Validate();
  if (!Collection || HasFlag(rfLoading)) return;
  const bool byText = GetParType() == ptString;
  for (TParameterException* other : RefItemsOf<TParameterException>(Collection->GetRefID())) {
    if (other == this || other->FParameter != FParameter || other->FStatus != rsActive) continue;
    if (byText ? other->FStringValue == FStringValue : other->FShortValue == FShortValue)
      ProcessErrorDescr(eParamExceptionExists, {GetCaption(false)});
  }
}

VQ_BEGIN_CLASS(TParameterException)
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Parameter, &Self::GetParameterLink, &Self::SetParameterLink);
VQ_PROP(ShortValue, &Self::FShortValue, &Self::SetShortValue);
VQ_PROP(StringValue, &Self::FStringValue, &Self::FStringValue);
VQ_PROP(AltStringValue, &Self::FAltStringValue, &Self::FAltStringValue);
VQ_PROP(BoolValue, &Self::GetBoolValue, &Self::SetBoolValue).Stored(false);
VQ_PROP(TimeValue, &Self::GetTimeValue, &Self::SetTimeValue).Stored(false);
VQ_PROP(RefValue, &Self::FShortValue, &Self::SetRefValue).Stored(false);
VQ_PROP(EnumValue, &Self::FShortValue, &Self::SetShortValue).Stored(false);
VQ_PROP(EnumData, &Self::GetEnumData, &Self::SetEnumData).Stored(false);
VQ_END_CLASS

TParameterExceptions::TParameterExceptions() : TReferentCollection(TParameterException::StaticClass(), 64, 64) {}

void TParameterExceptions::CheckCanEdit(int32_t operation, TReferentItem* item) {
  inherited::CheckCanEdit(operation, item);
  auto* exception = ObjectAs<TParameterException>(static_cast<TObject*>(item));
  if (TParameter* p = exception ? exception->GetParameter() : nullptr) CheckPrivilege(p->FAccessLevel);
}

VQ_BEGIN_CLASS(TParameterExceptions)
VQ_END_CLASS

}  // namespace vq
