#include "inspector/domainrows/opshours.h"

#include <cmath>
#include <mutex>

#include "domain/halls/restaurants.h"
#include "domain/meta/enumcaptions.h"
#include "inspector/base/propreg.h"
#include "refs/items/classif.h"
#include "refs/items/newitem.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

VQ_BEGIN_CLASS(TTimeValue)
VQ_PROP_T(StartTime, TypeInfo_TTime(), &Self::GetStartTime, &Self::SetStartTime);
VQ_PROP_T(EndTime, TypeInfo_TTime(), &Self::GetEndTime, &Self::SetEndTime);
VQ_END_CLASS

double MillisecondsToDays(int32_t milliseconds) { return milliseconds / 86400000.0; }

int32_t DaysToMilliseconds(double days) {
  const double ms = std::round(days * 86400000.0);
  if (!(ms >= double(INT32_MIN) && ms <= double(INT32_MAX))) throw ERangeError("Range check error");
  return int32_t(ms);
}

// ---- the time range

void TTimeValue::Read() {
  if (busy_ || !OnRead) return;
  busy_ = true;
  ScopeExit done([this] { busy_ = false; });
  OnRead(*this);
}

void TTimeValue::Changed() {
  if (busy_ || !OnChange) return;
  busy_ = true;
  ScopeExit done([this] { busy_ = false; });
  OnChange(*this);
}

double TTimeValue::GetStartTime() {
  Read();
  return StartTime;
}
// A write reads the stored range first: the time not written keeps its
// stored value even on a value that was never shown.
void TTimeValue::SetStartTime(double value) {
  Read();
  StartTime = value;
  Changed();
}
double TTimeValue::GetEndTime() {
  Read();
  return EndTime;
}
void TTimeValue::SetEndTime(double value) {
  Read();
  EndTime = value;
  Changed();
}

TTimeEditor::TTimeEditor(TObject* owner, int count, TvqPropertyEditor* parent)
    : TvqMultiPropertyEditor(owner, count, parent) {
  for (const char* name : {"StartTime", "EndTime"}) {
    TvqPropertyEditor* e = AddEditor(new TvqTimeProperty(owner, 1, this));
    e->SetPropEntry(0, &value_, TTimeValue::StaticClass()->FindProperty(name));
  }
  value_.OnRead = [this](TTimeValue& v) { LoadValue(v); };
  value_.OnChange = [this](TTimeValue& v) { StoreValue(v); };
}

namespace {

// A time cell of a range row: the row decides whether it may be written.
class TTimeCellProperty : public TvqTimeProperty {
  VQ_PROPERTY_EDITOR(TTimeCellProperty, TvqTimeProperty);
  bool GetAttribute(int attribute) override {
    if (attribute == paReadOnly && Parent != nullptr && Parent->GetAttribute(paReadOnly)) return true;
    return TvqTimeProperty::GetAttribute(attribute);
  }
};

}  // namespace

bool TTimeEditor::HasAttribute(int attribute) {
  return attribute == paSubProperties || TvqMultiPropertyEditor::HasAttribute(attribute);
}

void TTimeEditor::GetProperties(TObject* owner, const TvqGetPropEditProc& proc) {
  for (const char* name : {"StartTime", "EndTime"}) {
    auto* cell = new TTimeCellProperty(owner, 1, this);
    cell->SetPropEntry(0, &value_, TTimeValue::StaticClass()->FindProperty(name));
    proc(cell);
  }
}

// ---- one day

namespace {

TVQ7Restaurant* RestaurantOf(TvqPropertyEditor& editor) {
  return editor.PropCount > 0 ? ObjectAs<TVQ7Restaurant>(editor.GetComponent(0)) : nullptr;
}

TPeriod* HoursOf(TVQ7Restaurant* restaurant) {
  if (restaurant == nullptr || restaurant->FOperationalHours.Value() == 0) return nullptr;
  return ObjectAs<TPeriod>(
      static_cast<TObject*>(FindItemByRefNo(kPeriodsRefNo, restaurant->FOperationalHours.Value(), false)));
}

}  // namespace

TPropEditOneDayHoursValue::TPropEditOneDayHoursValue(TObject* owner, int count, TvqPropertyEditor* parent)
    : TTimeEditor(owner, count, parent) {}

TPropEditOneDayHoursValue::TPropEditOneDayHoursValue(TvqPropertyEditor* parent, TVQ7DayOfWeek day)
    : TTimeEditor(parent->GetOwner(), parent->PropCount, parent), Day(day) {
  const TPropInfo* name = nullptr;
  for (int i = 0; i < parent->PropCount; ++i) {
    TObject* object = parent->GetComponent(i);
    if (object && !name) name = object->ClassType()->FindProperty("Name");
    SetPropEntry(i, object, name);
  }
}

void TPropEditOneDayHoursValue::GetName(std::string& name) { name = GetEnumCaption(VQ_TYPEINFO(TVQ7DayOfWeek), Day); }

bool TPropEditOneDayHoursValue::GetAttribute(int attribute) {
  if (attribute == paReadOnly && HoursOf(RestaurantOf(*this)) == nullptr) return true;
  return TTimeEditor::GetAttribute(attribute);
}

void TPropEditOneDayHoursValue::GetValueText(std::string& text) {
  text.clear();
  if (TPeriodDetail* detail = FindDetail())
    text = FormatDateTime("hh:nn:ss", TDateTime(MillisecondsToDays(detail->FStartTime.Value()))) + " - " +
           FormatDateTime("hh:nn:ss", TDateTime(MillisecondsToDays(detail->FEndTime.Value())));
}

TPeriodDetail* TPropEditOneDayHoursValue::FindDetail() {
  TPeriod* period = HoursOf(RestaurantOf(*this));
  if (period == nullptr) return nullptr;
  const TVQ7DaysOfWeek day{Day};
  for (TPeriodDetail* detail : period->GetDetails())
    if (detail->FDaysOfWeek == day) return detail;
  return nullptr;
}

void TPropEditOneDayHoursValue::LoadValue(TTimeValue& value) {
  if (TPeriodDetail* detail = FindDetail()) {
    value.StartTime = MillisecondsToDays(detail->FStartTime.Value());
    value.EndTime = MillisecondsToDays(detail->FEndTime.Value());
  }
}

void TPropEditOneDayHoursValue::StoreValue(TTimeValue& value) {
  TPeriod* period = HoursOf(RestaurantOf(*this));
  if (period == nullptr) return;
  const int32_t start = DaysToMilliseconds(value.StartTime);
  const int32_t end = DaysToMilliseconds(value.EndTime);
  TPeriodDetail* detail = FindDetail();
  if (detail == nullptr)
    detail = MakeNewItem<TPeriodDetail>(kPeriodDetailsRefNo, period, [&](TPeriodDetail& d) {
      d.FPeriod = TLinkToPeriod(period->GetIdent());
      d.FDaysOfWeek = TVQ7DaysOfWeek{Day};
      d.FDateFlags = TDateFlags{dfDayOfWeek, dfTime};
      d.FStartTime = tIntTime(start);
      d.FEndTime = tIntTime(end);
    });
  ScopeFail cancel([detail] {
    if (detail->IsEditing()) detail->Cancel();
  });
  detail->BeginEdit();
  detail->FStartTime = tIntTime(start);
  detail->FEndTime = tIntTime(end);
  detail->Post();
}

// ---- the link row

bool TPropEditOperationalHours::HasAttribute(int attribute) {
  return attribute == paSubProperties || TRefProperty::HasAttribute(attribute);
}

TClass TPropEditOperationalHours::GetItemClass() { return TPeriod::StaticClass(); }

void TPropEditOperationalHours::AdjustComboItems(TRefComboItems& items) {
  TRefComboEntry entry;
  entry.Value = std::to_string(kCreateNewSchedule);
  entry.Description = "Create new schedule...";
  items.Entries.push_back(std::move(entry));
}

void TPropEditOperationalHours::SetRefValue(int32_t value) {
  TRefProperty::SetRefValue(value == kCreateNewSchedule ? CreatePeriodForRestaurant(value) : value);
}

int32_t TPropEditOperationalHours::CreatePeriodForRestaurant(int32_t value) {
  TVQ7Restaurant* restaurant = RestaurantOf(*this);
  if (restaurant == nullptr) return value;
  TReferentItem* group = FindItemByRefNo(kPeriodGroupsRefNo, 1, true);
  TPeriod* period = MakeNewItem<TPeriod>(kPeriodsRefNo, group, [&](TPeriod& p) {
    p.SetName(dynstr040(restaurant->GetCaption(false)));
    if (const TPropInfo* alt = p.ClassType()->FindProperty("AltName"))
      SetStrProp(&p, alt, restaurant->GetCaption(true));
    p.FParent = TLinkToPeriodGroup(1);
    p.SetStatus(rsActive);
  });
  return period->GetIdent();
}

void TPropEditOperationalHours::GetProperties(TObject*, const TvqGetPropEditProc& proc) {
  for (int day = dwSunday; day <= dwSaturday; ++day) proc(new TPropEditOneDayHoursValue(this, TVQ7DayOfWeek(day)));
}

void RegisterOperationalHoursEditors() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterPropertyEditor(VQ_TYPEINFO(TLinkToOperationalHours), TVQ7Restaurant::StaticClass(), "",
                           TPropEditOperationalHours::StaticEditorClass());
  });
}

}  // namespace vq
