#include "domain/olap/olapfields.h"

#include <algorithm>
#include <limits>

#include "core/system/errors.h"
#include "core/text/datalangs.h"
#include "domain/model/basetypes.h"
#include "domain/olap/olapitems.h"
#include "refs/items/referent.h"
#include "rtl/classes.h"
#include "rtl/datetime.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eFieldReferenced{.Code = 576, .Raise = 1, .NoLastError = 1, .Format = "Field '%s' references Field '%s'."};
tErrorDescr eNoFactField{.Code = 596,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Format = "Define at least one Fact field before saving Cube structure."};
tErrorDescr eNoDimField{.Code = 597,
                        .Raise = 1,
                        .NoLastError = 1,
                        .Format = "Define at least one Dimension in working area before saving Cube structure."};
tErrorDescr eSameUserName{
    .Code = 7021, .Raise = 1, .NoLastError = 1, .Format = "OLAP Cube fields '%s' and '%s' have same user name: '%s'"};
tErrorDescr eEmptyFormula{
    .Code = 574, .Raise = 1, .NoLastError = 1, .Format = "Can not save Formula Fact '%s' with empty formula."};
tErrorDescr eEmptyDefValue{
    .Code = 661, .Raise = 1, .NoLastError = 1, .Format = "Can not save Fact '%s' with empty value."};
tErrorDescr eNoCalculationType{
    .Code = 7019, .Raise = 1, .NoLastError = 1, .Format = "Calculation type for field '%s' ('%s') is not specified"};
tErrorDescr eBadDivisionOperands{.Code = 7026,
                                 .Raise = 1,
                                 .NoLastError = 1,
                                 .Format = "Can not save Fact Division  '%s' with invalid Operands Fact assigned."};
tErrorDescr eBadSourceFact{.Code = 575,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format = "Can not save Aggregation Fact '%s' with invalid Source Fact assigned."};
tErrorDescr eIllegalSysName{
    .Code = 549,
    .Raise = 1,
    .NoLastError = 1,
    .Format =
        "Field '%s' has illegal system name '%s'. System name must be alphanumerical in english "
        "charset with first character in letters."};
tErrorDescr eSameSysName{.Code = 578,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Format =
                             "Fields '%s' and '%s' have the same system name '%s'. Fields can and must have the same "
                             "system name if they get data from the same data field only."};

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

TSortCollection* Tvq7OlapCubeField::GetOwnerCollection() const { return owner_; }

void Tvq7OlapCubeField::Assign(TPersistent* source) {
  ++copying_;
  ScopeExit done([&] { --copying_; });
  inherited::Assign(source);
}

Tvq7OlapCube* Tvq7OlapCubeField::OwnerCube() const { return owner_ ? owner_->OwnerCube : nullptr; }

bool Tvq7OlapCubeField::RenamingAllowed() const {
  if (copying_ > 0) return false;
  Tvq7OlapCube* cube = OwnerCube();
  if (cube == nullptr) return true;
  // Values read from storage keep the stored system name.
  return !cube->HasFlag(TReferentItem::rfLoading) && (!cube->InLoadedCollection() || cube->IsEditing());
}

void Tvq7OlapCubeField::RenameIfDefault() {
  if (RenamingAllowed() && GetSysFieldName().Value() == DefaultSysName()) SetSysFieldName(String40(UniqueSysName()));
}

std::string Tvq7OlapCubeField::UniqueSysName() const {
  if (owner_ == nullptr || IsCalculated()) return DefaultSysName();
  const std::string name = GetFieldName();
  if (!IsValidIdent(name)) return DefaultSysName();
  if (!FLinkPath.empty())
    for (int32_t i = 0; i < owner_->GetCount(); ++i)
      if (auto* other = owner_->ItemAt(i);
          other != this && other->FLinkPath == FLinkPath && other->GetFieldName() == name)
        return other->GetSysFieldName().Value();
  auto taken = [&](const std::string& candidate) {
    for (int32_t i = 0; i < owner_->GetCount(); ++i)
      if (auto* other = owner_->ItemAt(i); other != this && SameText(other->GetSysFieldName().Value(), candidate))
        return true;
    return false;
  };
  std::string candidate = name;
  for (int n = 1; taken(candidate); ++n) candidate = name + std::to_string(n);
  return candidate;
}

void Tvq7OlapCubeField::SetLinkPath(const std::string& value) {
  if (value.size() > 60) AssertFailed("Tvq7OlapCubeField.SetLinkPath: path is longer than 60", __FILE__, __LINE__);
  if (value == FLinkPath) return;
  FLinkPath = value;
  RenameIfDefault();
}

void Tvq7OlapCubeField::SetFieldName(const std::string& value) {
  if (value == FFieldName) return;
  FFieldName = value;
  RenameIfDefault();
}

std::string Tvq7OlapCubeField::GetFieldName() const {
  std::string name = FFieldName;
  const Tvq7OlapCube* cube = OwnerCube();
  if (cube && !owner_->SubstitutionSuspended() && cube->FieldsCopying == 0 &&
      name.find(kDataNameToken) != std::string::npos) {
    const std::string upper = UpperCase(name);
    const size_t at = upper.find(UpperCase(std::string(kDataNameToken)));
    name.replace(at, kDataNameToken.size(), cube->FAlterNames ? "AltName" : "Name");
  }
  return UpperCase(name);
}

std::string Tvq7OlapCubeField::GetFieldNameTail() const {
  const std::string name = GetFieldName();
  const size_t colon = name.find(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string Tvq7OlapCubeField::GetKeyLinkPath() const {
  if (FFieldName.find(':') == std::string::npos) return FLinkPath;
  return FLinkPath.size() > 3 ? FLinkPath.substr(0, FLinkPath.size() - 3) : std::string();
}

bool Tvq7OlapCubeField::IsCalculated() const {
  return FLinkPath.empty() && !FFlags.Contains(tfCalcBeforeGroup) && FCalculationType != fcmDefValued &&
         FCalculationType != fcmExtSource;
}

bool Tvq7OlapCubeField::CanBeOnAxis(tdDimAxis axis) const {
  if (FFlags.Contains(tfChangeable) || axis == FAxis) return true;
  if (FAxis == daFact) {
    if (!IsCalculated()) return true;
    if (FCalculationType == fcmDoFormula && FFlags.Contains(tfCalcBeforeGroup)) return true;
  }
  const bool onDimension = FAxis == daVertDim || FAxis == daHorDim || FAxis == daOutDim;
  switch (axis) {
    case daVertDim:
    case daHorDim:
    case daOutDim:
      return onDimension || FCalculationType == fcmExtSource;
    case daFact:
      return FCalculationType == fcmExtSource;
    default:
      return false;
  }
}

bool Tvq7OlapCubeField::References(const Tvq7OlapCubeField* other) const {
  if (other == nullptr || other == this) return false;
  if (FCalculationType == fcmDoFormula) {
    const std::string name = other->IsCalculated() ? other->GetSysFieldName().Value() : other->GetDataAlias();
    return !name.empty() && FFactFormula->Text().find(name) != std::string::npos;
  }
  return FFactSrcFact == other->GetIdent();
}

std::string Tvq7OlapCubeField::GetDataAlias() const {
  if (owner_ == nullptr) return GetSysFieldName().Value();
  if (IsCalculated()) {
    Tvq7OlapCubeField* source = owner_->FindByIdent(FFactSrcFact);
    return source && source != this ? source->GetDataAlias() : std::string();
  }
  if (FDimModifier == dm_time_split) return GetSplitAlias();
  if (FDimModifier == dm_none) return GetSysFieldName().Value();
  const std::string name = GetFieldName();
  for (int32_t i = 0; i < owner_->GetCount(); ++i)
    if (auto* other = owner_->ItemAt(i); other != this && other->FDimModifier == dm_none &&
                                         other->FLinkPath == FLinkPath && other->GetFieldName() == name)
      return other->GetSysFieldName().Value();
  for (int32_t i = 0; i < owner_->GetCount(); ++i)
    if (auto* other = owner_->ItemAt(i); other->FLinkPath == FLinkPath && other->GetFieldName() == name)
      return Format("%s___%d", {name, i});
  return name;
}

std::string Tvq7OlapCubeField::GetSplitAlias() const {
  const std::string sysName = GetSysFieldName().Value();
  if (FDimModifier == dm_none) return sysName;
  bool shared = sysName == GetFieldName();
  for (int32_t i = 0; !shared && owner_ && i < owner_->GetCount(); ++i)
    if (auto* other = owner_->ItemAt(i); other != this && other->GetSysFieldName().Value() == sysName) shared = true;
  return shared ? sysName + "_" + std::to_string(int(FDimModifier)) : sysName;
}

int32_t Tvq7OlapCubeField::GetOwnerCubeIdent() const { return owner_ ? owner_->GetCubeIdent() : 0; }

void Tvq7OlapCubeField::Validate() {
  ValidateCalculation();
  ValidateSysName();
}

void Tvq7OlapCubeField::ValidateCalculation() {
  switch (FCalculationType) {
    case fcmDoFormula:
      if (Trim(FFactFormula->Text()).empty()) ProcessErrorDescr(eEmptyFormula, {GetUserName()});
      return;
    case fcmDefValued:
      if (FDefValue == 0) ProcessErrorDescr(eEmptyDefValue, {GetUserName()});
      return;
    case fcmUndefined:
      ProcessErrorDescr(eNoCalculationType, {GetDisplayUserName(), GetSysFieldName().Value()});
      return;
    case fcmDivision: {
      Tvq7OlapCubeField* numerator = owner_ ? owner_->FindByIdent(FFactNumerator) : nullptr;
      Tvq7OlapCubeField* denominator = owner_ ? owner_->FindByIdent(FFactDenominator) : nullptr;
      if (!numerator || !denominator || numerator == this || denominator == this)
        ProcessErrorDescr(eBadDivisionOperands, {GetUserName()});
      FFactFormula->SetText(numerator->GetFieldName() + "/" + denominator->GetFieldName());
      return;
    }
    case fcmAggregate:
    case fcmCondition: {
      Tvq7OlapCubeField* source = owner_ ? owner_->FindByIdent(FFactSrcFact) : nullptr;
      if (!source || source == this || source->FAxis != daFact ||
          (source->IsCalculated() && source->FCalculationType != fcmDoFormula))
        ProcessErrorDescr(eBadSourceFact, {GetUserName()});
      return;
    }
    default:
      return;
  }
}

void Tvq7OlapCubeField::ValidateSysName() {
  if (owner_ == nullptr) return;
  const std::string sysName = GetSysFieldName().Value();
  if (!IsValidIdent(sysName)) ProcessErrorDescr(eIllegalSysName, {GetUserName(), sysName});
  if (FFlags.Contains(tfIgnored)) return;
  for (int32_t i = 0; i < owner_->GetCount(); ++i) {
    Tvq7OlapCubeField* other = owner_->ItemAt(i);
    if (other == this || other->FFlags.Contains(tfIgnored) || !SameText(other->GetSysFieldName().Value(), sysName))
      continue;
    if (IsCalculated() || other->IsCalculated() || other->FLinkPath != FLinkPath ||
        other->GetFieldName() != GetFieldName())
      ProcessErrorDescr(eSameSysName, {GetUserName(), other->GetUserName(), UpperCase(sysName)});
  }
}

void Tvq7OlapCubeField::SetAxis(tdDimAxis value) {
  if (value == FAxis) return;
  FAxis = value;
  if (owner_ == nullptr) return;
  owner_->Unlist(this);
  if (auto* list = owner_->OrderList(value); list && !owner_->IsAssigning()) list->push_back(this);
}

int32_t Tvq7OlapCubeField::GetPosition() const {
  const auto* list = owner_ ? owner_->OrderList(FAxis) : nullptr;
  if (list == nullptr) return -1;
  const auto at = std::find(list->begin(), list->end(), this);
  return at == list->end() ? -1 : int32_t(at - list->begin());
}

void Tvq7OlapCubeField::SetPosition(int32_t value) {
  auto* list = owner_ ? owner_->OrderList(FAxis) : nullptr;
  if (list == nullptr) return;
  std::erase(*list, this);
  if (owner_->IsAssigning()) {
    if (value < 0) return;
    if (size_t(value) >= list->size()) list->resize(size_t(value) + 1, nullptr);
    (*list)[size_t(value)] = this;
    return;
  }
  if (value < 0) return;
  const int32_t at = std::min<int32_t>(value, int32_t(list->size()));
  list->insert(list->begin() + at, this);
}

void Tvq7OlapCubeField::SetUserName(const String255& value) {
  FUserName = value;
  if (owner_ == nullptr || copying_ > 0 || value.Value().empty()) return;
  auto taken = [&](const std::string& caption) {
    for (int32_t i = 0; i < owner_->GetCount(); ++i)
      if (auto* other = owner_->ItemAt(i); other != this && SameText(other->GetUserName(), caption)) return true;
    return false;
  };
  std::string caption = value.Value();
  for (int n = 1; taken(caption); ++n) caption = value.Value() + std::to_string(n);
  FUserName = String255(caption);
}

int32_t Tvq7OlapCubeField::ValueListItem(int32_t index) const {
  if (index < 0 || index >= ValueListCount()) return 0;
  uint32_t value = 0;
  for (int b = 3; b >= 0; --b) value = (value << 8) | uint8_t(FFltValueList[size_t(index) * 4 + size_t(b)]);
  return int32_t(value);
}

void Tvq7OlapCubeField::SetValueListCount(int32_t count) { FFltValueList.resize(size_t(std::max(count, 0)) * 4, '\0'); }

void Tvq7OlapCubeField::SetValueListItem(int32_t index, int32_t value) {
  if (index < 0 || index >= ValueListCount()) return;
  for (int b = 0; b < 4; ++b) FFltValueList[size_t(index) * 4 + size_t(b)] = char(uint32_t(value) >> (8 * b));
}

int64_t Tvq7OlapCubeField::GetFltMinValue() const {
  return FFltDateMode == dfmMinMaxValue ? FFltMinValue : RelativeDateMin();
}

int64_t Tvq7OlapCubeField::GetFltMaxValue() const {
  return FFltDateMode == dfmMinMaxValue ? FFltMaxValue : RelativeDateMax();
}

int64_t Tvq7OlapCubeField::RelativeDateMin() const {
  const int n = FFltDateValue;
  const TDateTime now = Now();
  int y, m, d;
  switch (FFltDateMode) {
    case dfmXDays:
      return int64_t(now.Value()) - n;
    case dfmXWeeks: {
      const TDateTime day(double(int64_t(now.Value()) - 7 * int64_t(n)));
      return int64_t(day.Value()) - (DayOfWeek(day) + 5) % 7;
    }
    case dfmXMonths:
    case dfmXQuarters:
    case dfmXYears: {
      // The first day of the month n months (quarters, years) back; a window
      // reaching past the calendar's first or last year starts at its edge.
      DecodeDate(now, y, m, d);
      const int64_t step = FFltDateMode == dfmXMonths ? 1 : FFltDateMode == dfmXQuarters ? 3 : 12;
      int64_t month = int64_t(y) * 12 + (m - 1) - step * n;
      if (FFltDateMode == dfmXQuarters) month -= ((month % 12) + 12) % 12 % 3;
      if (FFltDateMode == dfmXYears) month -= ((month % 12) + 12) % 12;
      month = std::clamp<int64_t>(month, 12, int64_t(9999) * 12 + 11);
      return int64_t(EncodeDate(int(month / 12), int(month % 12) + 1, 1).Value());
    }
    default:
      AssertFailed("Tvq7OlapCubeField.getDateFilterMinValue: illegal FltDateMode parameter", __FILE__, __LINE__);
  }
}

int64_t Tvq7OlapCubeField::RelativeDateMax() const { return int64_t(EncodeDate(2100, 1, 1).Value()); }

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
VQ_PROP(LinkPath, &Self::FLinkPath, &Self::SetLinkPath);
VQ_PROP(FieldName, &Self::FFieldName, &Self::SetFieldName);
VQ_PROP(Axis, &Self::FAxis, &Self::SetAxis);
VQ_PROP(UserName, &Self::FUserName, &Self::SetUserName);
VQ_PROP(AltUserName, &Self::FAltUserName, &Self::FAltUserName);
VQ_PROP(SysFieldName, &Self::GetSysFieldName, &Self::SetSysFieldName);
VQ_PROP(Flags, &Self::FFlags, &Self::SetFlags);
VQ_PROP(FieldFormat, &Self::FFieldFormat, &Self::FFieldFormat);
VQ_PROP(Position, &Self::GetPosition, &Self::SetPosition);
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
VQ_PROP(FltMinValue, &Self::GetFltMinValue, &Self::FFltMinValue);
VQ_PROP(FltMaxValue, &Self::GetFltMaxValue, &Self::FFltMaxValue);
VQ_PROP(FltValueList, &Self::FFltValueList, &Self::FFltValueList);
VQ_PROP(FltEnumsList, &Self::FFltValueList, &Self::FFltValueList).Stored(false);
VQ_PROP(FltBoolean, &Self::GetFltBoolean, &Self::SetFltBoolean).Stored(false);
VQ_PROP_T(FltMinDate, TypeInfo_TDate(), &Self::GetFltMinDate, &Self::SetFltMinDate).Stored(false);
VQ_PROP_T(FltMaxDate, TypeInfo_TDate(), &Self::GetFltMaxDate, &Self::SetFltMaxDate).Stored(false);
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

Tvq7OlapCubeField* Tvq7OlapCubeFields::ItemAt(int32_t index) const {
  return static_cast<Tvq7OlapCubeField*>(At(index));
}

Tvq7OlapCubeField* Tvq7OlapCubeFields::FindByLinkAndName(const std::string& linkPath, const std::string& name,
                                                         tdDimModifier modifier) {
  for (int32_t i = 0; i < Count; ++i) {
    Tvq7OlapCubeField* field = ItemAt(i);
    if (field->FLinkPath == linkPath && field->FDimModifier == modifier &&
        (SameText(field->GetFieldName(), name) || SameText(field->GetFieldNameTail(), name)))
      return field;
  }
  return nullptr;
}

Tvq7OlapCubeField* Tvq7OlapCubeFields::FindByName(const std::string& name, bool bySysName) {
  for (int32_t i = 0; i < Count; ++i)
    if (Tvq7OlapCubeField* field = ItemAt(i);
        SameText(bySysName ? field->GetSysFieldName().Value() : field->GetFieldName(), name))
      return field;
  return nullptr;
}

bool Tvq7OlapCubeFields::HasLinkPrefix(const std::string& path) const {
  for (int32_t i = 0; i < Count; ++i) {
    const std::string& own = ItemAt(i)->FLinkPath;
    if (path.empty() ? own.empty() : own.starts_with(path)) return true;
  }
  return false;
}

void Tvq7OlapCubeFields::CountAxes(int32_t& dims, int32_t& facts) {
  dims = facts = 0;
  for (int32_t i = 0; i < Count; ++i) {
    Tvq7OlapCubeField* field = ItemAt(i);
    for (int32_t j = 0; j < i; ++j)
      if (Tvq7OlapCubeField* earlier = ItemAt(j); SameText(earlier->GetUserName(), field->GetUserName()))
        ProcessErrorDescr(eSameUserName,
                          {earlier->GetSysFieldName().Value(), field->GetSysFieldName().Value(), field->GetUserName()});
    if (field->FAxis == daVertDim || field->FAxis == daHorDim) ++dims;
    if (field->FAxis == daFact) ++facts;
  }
}

void Tvq7OlapCubeFields::CheckStructure() {
  if (Count == 0) return;
  int32_t dims = 0, facts = 0;
  CountAxes(dims, facts);
  if (facts == 0) ProcessErrorDescrNoArgs(eNoFactField);
  if (dims == 0) ProcessErrorDescrNoArgs(eNoDimField);
}

void Tvq7OlapCubeFields::CheckNotReferenced(Tvq7OlapCubeField* field) {
  if (IsAssigning() || Clearing) return;
  for (int32_t i = 0; i < Count; ++i)
    if (Tvq7OlapCubeField* other = ItemAt(i); other != field && other->References(field))
      ProcessErrorDescr(eFieldReferenced, {other->GetUserName(), field->GetUserName()});
}

int32_t Tvq7OlapCubeFields::GetCubeIdent() const { return OwnerCube ? OwnerCube->GetIdent() : cubeIdent_; }

void Tvq7OlapCubeFields::setCubeSIFR(int32_t ident) {
  if (OwnerCube) AssertFailed("Tvq7OlapCubeFields.setCubeSIFR: cube is assigned", __FILE__, __LINE__);
  cubeIdent_ = ident;
}

void Tvq7OlapCubeFields::Assign(TPersistent* source) {
  auto* other = ObjectAs<Tvq7OlapCubeFields>(source);
  Tvq7OlapCube* sourceCube = other ? other->OwnerCube : nullptr;
  // The copy keeps the source's token; only the reading cube substitutes it.
  if (sourceCube) ++sourceCube->FieldsCopying;
  BeginAssigning();
  ScopeExit done([&] {
    EndAssigning();
    if (sourceCube) --sourceCube->FieldsCopying;
  });
  facts_.clear();
  horDims_.clear();
  vertDims_.clear();
  inherited::Assign(source);
  if (other) FCountID = other->FCountID;
}

void Tvq7OlapCubeFields::DeleteAt(int32_t index) {
  Tvq7OlapCubeField* field = ItemAt(index);
  if (field == nullptr) return;
  CheckNotReferenced(field);
  AtFree(index);
}

bool Tvq7OlapCubeFields::BeforeItemChange(TIdentItem*& item, int change) {
  if (change == 1)
    if (auto* field = ObjectAs<Tvq7OlapCubeField>(item)) CheckNotReferenced(field);
  return inherited::BeforeItemChange(item, change);
}

void Tvq7OlapCubeFields::AtInsert(int32_t index, void* item) {
  inherited::AtInsert(index, item);
  auto* field = static_cast<Tvq7OlapCubeField*>(item);
  field->owner_ = this;
  if (auto* list = OrderList(field->FAxis);
      list && !IsAssigning() && std::find(list->begin(), list->end(), field) == list->end())
    list->push_back(field);
}

void Tvq7OlapCubeFields::AtDelete(int32_t index) {
  if (Tvq7OlapCubeField* field = ItemAt(index)) {
    Unlist(field);
    field->owner_ = nullptr;
  }
  inherited::AtDelete(index);
}

void Tvq7OlapCubeFields::FreeItem(void* item) {
  if (auto* field = static_cast<Tvq7OlapCubeField*>(item)) {
    Unlist(field);
    field->owner_ = nullptr;
  }
  inherited::FreeItem(item);
}

std::vector<Tvq7OlapCubeField*>* Tvq7OlapCubeFields::OrderList(tdDimAxis axis) {
  switch (axis) {
    case daFact:
      return &facts_;
    case daHorDim:
      return &horDims_;
    case daVertDim:
      return &vertDims_;
    default:
      return nullptr;
  }
}

const std::vector<Tvq7OlapCubeField*>* Tvq7OlapCubeFields::OrderList(tdDimAxis axis) const {
  return const_cast<Tvq7OlapCubeFields*>(this)->OrderList(axis);
}

void Tvq7OlapCubeFields::Unlist(Tvq7OlapCubeField* field) {
  std::erase(facts_, field);
  std::erase(horDims_, field);
  std::erase(vertDims_, field);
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
