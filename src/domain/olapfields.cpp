#include "domain/olapfields.h"

#include <algorithm>
#include <limits>

#include "core/datalangs.h"
#include "domain/basetypes.h"
#include "refs/referent.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

template <class S, class E>
S SetWithBit(S set, E bit, bool on) {
  if (on)
    set.Include(bit);
  else
    set.Exclude(bit);
  return set;
}

TPercent Fit32(int64_t value) {
  return value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()
             ? TPercent(0)
             : TPercent(int32_t(value));
}

}  // namespace

Tvq7OlapCubeField::Tvq7OlapCubeField(int32_t ident)
    : TIntegerID(ident), FFactFormula(std::make_unique<TStringList>()) {}

Tvq7OlapCubeField::~Tvq7OlapCubeField() = default;

std::string Tvq7OlapCubeField::DefaultSysName() const { return Format("F%.8X", {GetIdent()}); }

String40 Tvq7OlapCubeField::GetSysFieldName() const {
  return String40(UpperCase(sysFieldName_.empty() ? DefaultSysName() : sysFieldName_));
}

void Tvq7OlapCubeField::SetSysFieldName(const String40& value) {
  std::string name = value.Value();
  std::erase(name, ' ');
  if (name.size() > 40) name.resize(40);
  const std::string previous = sysFieldName_.empty() ? DefaultSysName() : sysFieldName_;
  if (FUserName.Value().empty() || FUserName.Value() == previous) FUserName = String255(name);
  sysFieldName_ = name;
}

std::string Tvq7OlapCubeField::GetUserName() const {
  return FUserName.Value().empty() ? GetSysFieldName().Value() : FUserName.Value();
}

std::string Tvq7OlapCubeField::GetDisplayUserName() const {
  const std::string& text = IsAltLanguageActive() ? FAltUserName.Value() : FUserName.Value();
  return text.empty() ? GetSysFieldName().Value() : text;
}

void Tvq7OlapCubeField::SetFactScale(double value) { FFactScale = value <= 0 ? 0.0001 : std::min(value, 1.0); }

void Tvq7OlapCubeField::SetCalculationType(TFieldCalculationMode value) {
  FCalculationType = value;
  if (value == fcmAggregate || value == fcmExtSource) FFlags.Exclude(tfCalcBeforeGroup);
  if (value == fcmCondition) FFlags.Include(tfCalcBeforeGroup);
}

void Tvq7OlapCubeField::SetFlags(TFieldFlags value) {
  if (FCalculationType == fcmAggregate) value.Exclude(tfCalcBeforeGroup);
  FFlags = value;
}

void Tvq7OlapCubeField::SetFieldFlagView(int32_t bit, bool on) { SetFlags(SetWithBit(FFlags, TFieldFlag(bit), on)); }
void Tvq7OlapCubeField::SetFactFlagView(int32_t bit, bool on) {
  FFactFlags = SetWithBit(FFactFlags, tdFactFlag(bit), on);
}
void Tvq7OlapCubeField::SetDimFlagView(int32_t bit, bool on) { FDimFlags = SetWithBit(FDimFlags, tdDimFlag(bit), on); }

TPercent Tvq7OlapCubeField::GetFltMinPercent() const { return Fit32(FFltMinValue); }
TPercent Tvq7OlapCubeField::GetFltMaxPercent() const { return Fit32(FFltMaxValue); }

VQ_BEGIN_CLASS(Tvq7OlapCubeField)
VQ_PROP(IsParam, &Self::FIsParam, &Self::FIsParam);
VQ_PROP(LinkPath, &Self::FLinkPath, &Self::FLinkPath);
VQ_PROP(FieldName, &Self::FFieldName, &Self::FFieldName);
VQ_PROP(Axis, &Self::FAxis, &Self::FAxis);
VQ_PROP(UserName, &Self::FUserName, &Self::FUserName);
VQ_PROP(AltUserName, &Self::FAltUserName, &Self::FAltUserName);
VQ_PROP(SysFieldName, &Self::GetSysFieldName, &Self::SetSysFieldName);
VQ_PROP(Flags, &Self::FFlags, &Self::SetFlags);
VQ_PROP(FieldFormat, &Self::FFieldFormat, &Self::FFieldFormat);
VQ_PROP(Position, &Self::FPosition, &Self::FPosition);
VQ_PROP(FactScale, &Self::FFactScale, &Self::SetFactScale);
VQ_PROP(FactAggrID, &Self::FFactAggrID, &Self::FFactAggrID);
VQ_PROP(FactFlags, &Self::FFactFlags, &Self::FFactFlags);
VQ_PROP(DimModifier, &Self::FDimModifier, &Self::FDimModifier);
VQ_PROP(DimFlags, &Self::FDimFlags, &Self::FDimFlags);
VQ_PROP(OtherSourceType, &Self::FOtherSourceType, &Self::FOtherSourceType);
VQ_PROP(FactVisible, &Self::GetFactFlagView, &Self::SetFactFlagView).Index(ffVisible).Stored(false);
VQ_PROP(FactAsBasicCurr, &Self::GetFactFlagView, &Self::SetFactFlagView).Index(ffAsBasicCurr).Stored(false);
VQ_PROP(DimTotal, &Self::GetDimFlagView, &Self::SetDimFlagView).Index(dfTotal).Stored(false);
VQ_PROP(DimDesc, &Self::GetDimFlagView, &Self::SetDimFlagView).Index(dfDesc).Stored(false);
VQ_PROP(DimExcludeZeros, &Self::GetDimFlagView, &Self::SetDimFlagView).Index(dfExcludeZeros).Stored(false);
VQ_PROP(FltDateMode, &Self::FFltDateMode, &Self::FFltDateMode);
VQ_PROP(FltDateValue, &Self::FFltDateValue, &Self::FFltDateValue);
VQ_PROP(FilterType, &Self::FFilterType, &Self::FFilterType);
VQ_PROP(FltMinValue, &Self::FFltMinValue, &Self::FFltMinValue);
VQ_PROP(FltMaxValue, &Self::FFltMaxValue, &Self::FFltMaxValue);
VQ_PROP(FltValueList, &Self::FFltValueList, &Self::FFltValueList);
VQ_PROP(FltEnumsList, &Self::FFltValueList, &Self::FFltValueList).Stored(false);
VQ_PROP(FltBoolean, &Self::GetFltBoolean, &Self::SetFltBoolean).Stored(false);
VQ_PROP(FltMinMoney, &Self::GetFltMinMoney, &Self::SetFltMinMoney).Stored(false);
VQ_PROP(FltMaxMoney, &Self::GetFltMaxMoney, &Self::SetFltMaxMoney).Stored(false);
VQ_PROP(FltMinRate, &Self::GetFltMinRate, &Self::SetFltMinRate).Stored(false);
VQ_PROP(FltMaxRate, &Self::GetFltMaxRate, &Self::SetFltMaxRate).Stored(false);
VQ_PROP(FltMinQuantity, &Self::GetFltMinQuantity, &Self::SetFltMinQuantity).Stored(false);
VQ_PROP(FltMaxQuantity, &Self::GetFltMaxQuantity, &Self::SetFltMaxQuantity).Stored(false);
VQ_PROP(FltMinPercent, &Self::GetFltMinPercent, &Self::SetFltMinPercent).Stored(false);
VQ_PROP(FltMaxPercent, &Self::GetFltMaxPercent, &Self::SetFltMaxPercent).Stored(false);
VQ_PROP(CalculationType, &Self::FCalculationType, &Self::SetCalculationType);
VQ_PROP(DefValue, &Self::FDefValue, &Self::FDefValue);
VQ_PROP(FactFormula, &Self::GetFactFormula, &Self::SetFactFormula);
VQ_PROP(FactModifier, &Self::FFactModifier, &Self::FFactModifier);
VQ_PROP(FactSrcFact, &Self::FFactSrcFact, &Self::FFactSrcFact);
VQ_PROP(FactNumerator, &Self::FFactNumerator, &Self::FFactNumerator);
VQ_PROP(FactDenominator, &Self::FFactDenominator, &Self::FFactDenominator);
VQ_PROP(ConditionField, &Self::FConditionField, &Self::FConditionField);
VQ_PROP(ConditionValue, &Self::FConditionValue, &Self::FConditionValue);
VQ_PROP(CalcBeforeGroup, &Self::GetFieldFlagView, &Self::SetFieldFlagView).Index(tfCalcBeforeGroup).Stored(false);
VQ_PROP(CubePropFilter, &Self::GetFieldFlagView, &Self::SetFieldFlagView).Index(tfCubePropFilter).Stored(false);
VQ_PROP(NoMappings, &Self::GetFieldFlagView, &Self::SetFieldFlagView).Index(tfNoMappings).Stored(false);
VQ_PROP(DimDictionary, &Self::FDimDictionary, &Self::FDimDictionary);
VQ_PROP(DimDictField, &Self::FDimDictField, &Self::FDimDictField);
VQ_END_CLASS

Tvq7OlapCubeFields::Tvq7OlapCubeFields() : TFieldedSortCollection(Tvq7OlapCubeField::StaticClass(), 16, 16) {}

std::string Tvq7OlapCubeFields::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "SIFR", "REPORT");
}

TIdentItem* Tvq7OlapCubeFields::CreateItem(int32_t ident) {
  FCountID = std::max(FCountID, ident);
  return inherited::CreateItem(ident);
}

Tvq7OlapCubeField* Tvq7OlapCubeFields::FindByIdent(int32_t ident) {
  return static_cast<Tvq7OlapCubeField*>(FindItem(ident));
}

VQ_BEGIN_CLASS(Tvq7OlapCubeFields)
VQ_PROP(CountID, &Self::FCountID, &Self::FCountID);
VQ_END_CLASS

dynstr040 TCheckTableField::GetName() const { return FName.Value().empty() ? dynstr040(FFieldName.Value()) : FName; }

VQ_BEGIN_CLASS(TCheckTableField)
VQ_PROP(Table, &Self::FTable, &Self::FTable);
VQ_PROP(FieldName, &Self::FFieldName, &Self::FFieldName);
VQ_PROP(SubType, &Self::FSubType, &Self::FSubType);
VQ_PROP(TypeName, &Self::FTypeName, &Self::FTypeName);
VQ_PROP(Axis, &Self::FAxis, &Self::FAxis);
VQ_PROP(Flags, &Self::FFlags, &Self::FFlags);
VQ_PROP(Group, &Self::FGroup, &Self::FGroup);
VQ_PROP(Name, &Self::GetName, &Self::FName);
VQ_PROP(Desc, &Self::FDesc, &Self::FDesc);
VQ_END_CLASS

TCheckTableFields::TCheckTableFields() : TFieldedSortCollection(TCheckTableField::StaticClass(), 16, 16) {}

std::string TCheckTableFields::GetFieldName(std::string_view propName) const {
  return NestedListFieldName(propName, "NUMINTABLE", "TABLE");
}

TIdentItem* TCheckTableFields::CreateItem(int32_t ident) {
  TIdentItem* item = inherited::CreateItem(ident);
  if (auto* field = ObjectAs<TCheckTableField>(item); field && Owner) field->FTable = Owner->GetIdent();
  return item;
}

VQ_BEGIN_CLASS(TCheckTableFields)
VQ_END_CLASS

}  // namespace vq
