#include "domain/settings/periods.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "domain/model/domaindialogs.h"
#include "domain/model/editstate.h"
#include "refs/items/refregistry.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

tErrorDescr eStartAfterEnd{
    .Code = 510, .Raise = 1, .NoLastError = 1, .Format = "Starting Date must be not latter then Ending Date."};
tErrorDescr eExclusionCycle{.Code = 5501,
                            .Raise = 1,
                            .NoLastError = 1,
                            .Format = "Period '%s' can not exclude period '%s': they would exclude each other."};

namespace {

constexpr int64_t kMinutesPerDay = 24 * 60;
constexpr int32_t kMsPerMinute = 60000;
constexpr int kNormalYear = 2004;

using TMinuteSpan = std::pair<int64_t, int64_t>;

int64_t ToMinutes(TDateTime t) { return std::llround(t.Value() * kMinutesPerDay); }
TDateTime FromMinutes(int64_t m) { return TDateTime(double(m) / kMinutesPerDay); }
// The day (whole days since the epoch) a minute belongs to.
int64_t DayOf(int64_t minute) {
  return minute >= 0 ? minute / kMinutesPerDay : -((-minute + kMinutesPerDay - 1) / kMinutesPerDay);
}

TPeriod* PeriodOf(int32_t ident) {
  TReferentCollection* c = CollectionByRefNo(kPeriodsRefNo);
  return c ? c->FindWait<TPeriod>(ident, false) : nullptr;
}

struct TYMD {
  int y = 0, m = 0, d = 0;
};

TYMD YMDOf(TDateTime t) {
  TYMD r;
  DecodeDate(t, r.y, r.m, r.d);
  return r;
}

// Steps 3 and 4 of the membership test on a date.
bool StartDateHolds(const TYMD& x, const TYMD& s, bool year, bool month) {
  if (year && x.y != s.y) return s.y < x.y;
  if (month) return x.m == s.m ? x.d >= s.d : s.m < x.m;
  return x.d >= s.d;
}

bool EndDateHolds(const TYMD& x, const TYMD& e, bool year, bool month) {
  if (year && x.y != e.y) return x.y < e.y;
  if (month) return x.m == e.m ? x.d <= e.d : x.m < e.m;
  return x.d <= e.d;
}

void MergeSorted(std::vector<TMinuteSpan>& list) {
  std::sort(list.begin(), list.end());
  std::vector<TMinuteSpan> merged;
  for (const TMinuteSpan& span : list) {
    if (!merged.empty() && merged.back().second >= span.first)
      merged.back().second = std::max(merged.back().second, span.second);
    else
      merged.push_back(span);
  }
  list.swap(merged);
}

void CutOut(std::vector<TMinuteSpan>& list, const TMinuteSpan& cut) {
  std::vector<TMinuteSpan> rest;
  for (const TMinuteSpan& span : list) {
    if (span.second <= cut.first || span.first >= cut.second) {
      rest.push_back(span);
      continue;
    }
    if (span.first < cut.first) rest.emplace_back(span.first, cut.first);
    if (cut.second < span.second) rest.emplace_back(cut.second, span.second);
  }
  list.swap(rest);
}

}  // namespace

TDateOrder DateOrderOf(const std::string& format) {
  for (char c : format) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'D':
        return TDateOrder::DMY;
      case 'E':
      case 'Y':
        return TDateOrder::YMD;
      case 'M':
        return TDateOrder::MDY;
      default:
        break;
    }
  }
  return TDateOrder::MDY;
}

// --- periods

std::vector<TPeriodDetail*> TPeriod::GetDetails() {
  std::vector<TPeriodDetail*> list;
  TReferentCollection* c = CollectionByRefNo(kPeriodDetailsRefNo);
  for (int32_t i = 0; c && i < c->GetCount(); ++i) {
    auto* d = ObjectAs<TPeriodDetail>(static_cast<TObject*>(c->GetItem(i)));
    if (d && d->FPeriod.Value() == Ident) list.push_back(d);
  }
  return list;
}

bool TPeriod::IsEffectivelyActive() { return FParent.Value() == 0 || inherited::IsEffectivelyActive(); }

bool TPeriod::Contains(TDateTime moment) {
  std::set<int32_t> path;
  return ContainsVisited(moment, path);
}

bool TPeriod::ContainsVisited(TDateTime moment, std::set<int32_t>& path) {
  if (!path.insert(Ident).second) return false;
  const std::vector<TPeriodDetail*> details = GetDetails();
  bool result = false;
  bool excluded = false;
  for (TPeriodDetail* d : details) {
    if (!d->GetDateFlag(dfExcPeriod)) continue;
    TPeriod* other = PeriodOf(d->FExcPeriod.Value());
    if (other && other->ContainsVisited(moment, path)) excluded = true;
  }
  if (!excluded)
    for (TPeriodDetail* d : details)
      if (!d->GetDateFlag(dfExcPeriod) && d->MatchesVisited(moment, path)) result = true;
  path.erase(Ident);
  return result;
}

bool TPeriod::GetIntervals(TDateTime from, TDateTime to, TIntervalArr& result) {
  std::set<int32_t> path;
  return IntervalsVisited(from, to, result, path);
}

bool TPeriod::IntervalsVisited(TDateTime from, TDateTime to, TIntervalArr& result, std::set<int32_t>& path) {
  if (ToMinutes(to) - ToMinutes(from) > kMinutesPerDay)
    throw EAssertionFailed("The span of TPeriod.GetIntervals exceeds one day", __FILE__, __LINE__);
  result.clear();
  if (!path.insert(Ident).second) return false;
  std::vector<TMinuteSpan> spans;
  const std::vector<TPeriodDetail*> details = GetDetails();
  for (TPeriodDetail* d : details)
    if (!d->GetDateFlag(dfExcPeriod)) d->AddPieces(from, to, spans);
  MergeSorted(spans);
  for (TPeriodDetail* d : details) {
    if (!d->GetDateFlag(dfExcPeriod)) continue;
    TPeriod* other = PeriodOf(d->FExcPeriod.Value());
    if (!other || !other->GetActiveHierarchy()) continue;
    TIntervalArr cut;
    other->IntervalsVisited(from, to, cut, path);
    for (const TInterval& x : cut) CutOut(spans, {ToMinutes(x.first), ToMinutes(x.second)});
  }
  path.erase(Ident);
  for (const TMinuteSpan& s : spans) result.emplace_back(FromMinutes(s.first), FromMinutes(s.second));
  return !result.empty();
}

bool TPeriod::ExcludesTransitively(int32_t target) {
  std::set<int32_t> seen;
  std::vector<TPeriod*> pending{this};
  while (!pending.empty()) {
    TPeriod* p = pending.back();
    pending.pop_back();
    if (!p || !seen.insert(p->GetIdent()).second) continue;
    if (p->GetIdent() == target) return true;
    for (TPeriodDetail* d : p->GetDetails())
      if (d->GetDateFlag(dfExcPeriod)) pending.push_back(PeriodOf(d->FExcPeriod.Value()));
  }
  return false;
}

VQ_BEGIN_CLASS(TPeriod)
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(VisualType_BColor, &Self::FBColor, &Self::FBColor);
VQ_PROP(VisualType_TextColor, &Self::FTextColor, &Self::FTextColor);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::FOvalisPreset);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

// --- details

TPeriodDetail::TPeriodDetail() : TPeriodDetail(0) {}

TPeriodDetail::TPeriodDetail(int32_t ident) : TCustomVisualNamedClassifierItem(ident) {
  FDateFlags = TDateFlags{dfStartDate, dfEndDate, dfMonth, dfYear};
  FStartDate = FEndDate = Date();
  FDateOrder = DateOrderOf(FormatSettings().ShortDateFormat);
}

TPeriod* TPeriodDetail::GetPeriod() { return PeriodOf(FPeriod.Value()); }

bool TPeriodDetail::Matches(TDateTime moment) {
  std::set<int32_t> path;
  return MatchesVisited(moment, path);
}

bool TPeriodDetail::MatchesVisited(TDateTime moment, std::set<int32_t>& path) {
  if (GetDateFlag(dfExcPeriod)) {
    TPeriod* other = PeriodOf(FExcPeriod.Value());
    return !other || !other->ContainsVisited(moment, path);
  }
  // A detail without conditions covers nothing, as its intervals show.
  if ((FDateFlags.Bits() & 0x3F) == 0) return false;
  const TYMD x = YMDOf(moment);
  if (GetDateFlag(dfDayOfWeek) && !FDaysOfWeek.Contains(TVQ7DayOfWeek(DayOfWeek(moment) - 1))) return false;
  const bool year = GetDateFlag(dfYear), month = GetDateFlag(dfMonth);
  if (GetDateFlag(dfStartDate) && !StartDateHolds(x, YMDOf(FStartDate), year, month)) return false;
  if (GetDateFlag(dfEndDate) && !EndDateHolds(x, YMDOf(FEndDate), year, month)) return false;
  if (GetDateFlag(dfTime)) {
    const double frac = moment.Value() - std::floor(moment.Value());
    const int64_t t = std::llround(frac * MSecsPerDay);
    const int32_t s = FStartTime.Value(), e = FEndTime.Value();
    if (e < s) return t >= s || t < e;
    return s <= t && t < e;
  }
  return true;
}

void TPeriodDetail::AddPieces(TDateTime start, TDateTime end, std::vector<std::pair<int64_t, int64_t>>& out) {
  if ((FDateFlags.Bits() & 0x3F) == 0) return;
  const int64_t s = ToMinutes(start), e = ToMinutes(end);
  if (e <= s) return;
  // Each day of the span by itself: a span reaching past midnight is split there.
  std::vector<TMinuteSpan> days;
  const int64_t firstDay = DayOf(s);
  const int64_t midnight = (firstDay + 1) * kMinutesPerDay;
  if (e > midnight) {
    days.emplace_back(s, midnight);
    days.emplace_back(midnight, e);
  } else {
    days.emplace_back(s, e);
  }
  std::vector<TMinuteSpan> windows;
  const bool useTime = GetDateFlag(dfTime);
  if (useTime) {
    const int64_t ws = FStartTime.Value() / kMsPerMinute, we = FEndTime.Value() / kMsPerMinute;
    if (we < ws) {
      windows.emplace_back(0, we);
      windows.emplace_back(ws, kMinutesPerDay);
    } else {
      windows.emplace_back(ws, we);
    }
  } else {
    windows.emplace_back(0, kMinutesPerDay);
  }
  const bool year = GetDateFlag(dfYear), month = GetDateFlag(dfMonth);
  bool useStart = GetDateFlag(dfStartDate), useEnd = GetDateFlag(dfEndDate);
  TYMD startDate = YMDOf(FStartDate), endDate = YMDOf(FEndDate);
  // With a window, a single date bound stands for both.
  if (useTime && useStart != useEnd) {
    if (useStart)
      endDate = startDate;
    else
      startDate = endDate;
    useStart = useEnd = true;
  }
  for (const TMinuteSpan& piece : days) {
    const int64_t day = DayOf(piece.first);
    const TDateTime dayStart = FromMinutes(day * kMinutesPerDay);
    const TYMD x = YMDOf(dayStart);
    if (useStart && !StartDateHolds(x, startDate, year, month)) continue;
    if (useEnd && !EndDateHolds(x, endDate, year, month)) continue;
    if (GetDateFlag(dfDayOfWeek) && !FDaysOfWeek.Contains(TVQ7DayOfWeek(DayOfWeek(dayStart) - 1))) continue;
    for (const TMinuteSpan& w : windows) {
      const int64_t from = std::max(piece.first, day * kMinutesPerDay + w.first);
      const int64_t to = std::min(piece.second, day * kMinutesPerDay + w.second);
      if (from < to) out.emplace_back(from, to);
    }
  }
}

void TPeriodDetail::SetDateFlag(int32_t bit, bool on) {
  if (bit < 0 || bit > dfExcPeriod) return;
  const uint32_t bits = FDateFlags.Bits();
  SetDateFlags(TDateFlags::FromBits(on ? (bits | (1u << bit)) : (bits & ~(1u << bit))));
}

void TPeriodDetail::SetDateFlags(TDateFlags value) {
  if (!IsLiveItem(this)) {
    FDateFlags = value;
    return;
  }
  TYMD s = YMDOf(FStartDate), e = YMDOf(FEndDate);
  if (FDateFlags.Contains(dfYear) && !value.Contains(dfYear)) {
    if (std::make_pair(s.m, s.d) > std::make_pair(e.m, e.d)) {
      const auto& names = FormatSettings().LongMonthNames;
      if (!ConfirmYesNoHook(
              Format(Translate("Starting date %d of %s is greater then ending date %d of %s. Correct and continue?"),
                     {s.d, names[s.m - 1], e.d, names[e.m - 1]})))
        return;
      e.m = 12;
      e.d = 31;
    }
    s.y = e.y = kNormalYear;
  }
  if (FDateFlags.Contains(dfMonth) && !value.Contains(dfMonth)) {
    if (s.d > e.d) {
      if (!ConfirmYesNoHook(
              Format(Translate("Starting date %d is greater then ending date %d. Correct and continue?"), {s.d, e.d})))
        return;
      e.d = 31;
    }
    s.y = e.y = kNormalYear;
    s.m = e.m = 1;
  }
  FStartDate = EncodeDate(s.y, s.m, std::min(s.d, DaysInAMonth(s.y, s.m)));
  FEndDate = EncodeDate(e.y, e.m, std::min(e.d, DaysInAMonth(e.y, e.m)));
  const bool startDate = value.Contains(dfStartDate), endDate = value.Contains(dfEndDate);
  if (startDate != endDate) {
    value.Include(dfMonth);
    value.Include(dfYear);
  } else if (!startDate) {
    value.Exclude(dfMonth);
    value.Exclude(dfYear);
  }
  if (value.Contains(dfYear) && !FDateFlags.Contains(dfYear)) value.Include(dfMonth);
  if (!value.Contains(dfMonth)) value.Exclude(dfYear);
  FDateFlags = value;
}

void TPeriodDetail::SetDaysOfWeek(TVQ7DaysOfWeek value) {
  if (value == FDaysOfWeek) return;
  if ((value - FDaysOfWeek).Bits() != 0) FDateFlags.Include(dfDayOfWeek);
  FDaysOfWeek = value;
}

void TPeriodDetail::SetExcPeriod(TLinkToPeriod value) {
  if (IsLiveItem(this) && value.Value() != 0) {
    TPeriod* excluded = PeriodOf(value.Value());
    if (excluded && excluded->ExcludesTransitively(FPeriod.Value())) {
      TPeriod* own = GetPeriod();
      ProcessErrorDescr(eExclusionCycle,
                        {own ? own->GetCaption(false) : std::to_string(FPeriod.Value()), excluded->GetCaption(false)});
    }
  }
  FExcPeriod = value;
}

std::string TPeriodDetail::GetCaption(bool alternative) {
  if (GetDateFlag(dfExcPeriod)) {
    TPeriod* other = PeriodOf(FExcPeriod.Value());
    return other ? other->GetCaption(alternative) : std::string();
  }
  const TFormatSettings& fs = FormatSettings();
  std::string days;
  if (GetDateFlag(dfDayOfWeek))
    for (int d = 0; d < 7; ++d)
      if (FDaysOfWeek.Contains(TVQ7DayOfWeek(d))) days += (days.empty() ? "" : ", ") + fs.ShortDayNames[d];
  auto dateText = [&](TDateTime value, bool withYear, bool withMonth) {
    const TYMD v = YMDOf(value);
    const std::string dd = Format("%.2d", {v.d}), mmm = fs.ShortMonthNames[v.m - 1], yyyy = std::to_string(v.y);
    if (!withMonth) return dd;
    switch (FDateOrder) {
      case TDateOrder::DMY:
        return withYear ? dd + " " + mmm + " " + yyyy : dd + " " + mmm;
      case TDateOrder::YMD:
        return withYear ? yyyy + " " + mmm + " " + dd : mmm + " " + dd;
      default:
        return withYear ? mmm + " " + dd + " " + yyyy : mmm + " " + dd;
    }
  };
  const bool year = GetDateFlag(dfYear), month = GetDateFlag(dfMonth);
  std::string dates;
  if (GetDateFlag(dfStartDate) && GetDateFlag(dfEndDate))
    dates = dateText(FStartDate, year, month) + " - " + dateText(FEndDate, year, month);
  else if (GetDateFlag(dfStartDate))
    dates = Translate("From") + " " + dateText(FStartDate, true, true);
  else if (GetDateFlag(dfEndDate))
    dates = Translate("To") + " " + dateText(FEndDate, true, true);
  std::string text = dates.empty() ? days : (days.empty() ? dates : dates + ": " + days);
  if (text.empty()) text = Translate("Empty");
  if (GetDateFlag(dfTime)) {
    if (text == Translate("Empty")) text.clear();
    const int32_t s = FStartTime.Value() / kMsPerMinute, e = FEndTime.Value() / kMsPerMinute;
    text += " (" + Format("%.2d:%.2d", {s / 60, s % 60}) + " - " + Format("%.2d:%.2d", {e / 60, e % 60}) + ")";
  }
  return text;
}

void TPeriodDetail::Validate() {
  // The stored name is the caption.
  FName = CutName(dynstr040(GetCaption(IsAltLanguageActive())));
  inherited::Validate();
  if (GetDateFlag(dfStartDate) && GetDateFlag(dfEndDate) && FStartDate.Value() > FEndDate.Value())
    ProcessErrorDescrNoArgs(eStartAfterEnd);
}

VQ_BEGIN_CLASS(TPeriodDetail)
VQ_PROP(Name, &Self::GetNameText, nullptr);
VQ_PROP(Period, &Self::FPeriod, &Self::FPeriod);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(DaysOfWeek, &Self::FDaysOfWeek, &Self::SetDaysOfWeek);
VQ_PROP(DateFlags, &Self::FDateFlags, &Self::SetDateFlags);
VQ_PROP(EndDate, &Self::FEndDate, &Self::FEndDate);
VQ_PROP(StartDate, &Self::FStartDate, &Self::FStartDate);
VQ_PROP(EndTime, &Self::FEndTime, &Self::FEndTime);
VQ_PROP(StartTime, &Self::FStartTime, &Self::FStartTime);
VQ_PROP(ExcPeriod, &Self::FExcPeriod, &Self::SetExcPeriod);
VQ_PROP(UseDaysOfWeek, &Self::GetDateFlag, &Self::SetDateFlag).Index(dfDayOfWeek).Stored(false);
VQ_PROP(UseStartDate, &Self::GetDateFlag, &Self::SetDateFlag).Index(dfStartDate).Stored(false);
VQ_PROP(UseEndDate, &Self::GetDateFlag, &Self::SetDateFlag).Index(dfEndDate).Stored(false);
VQ_PROP(ConsiderMonth, &Self::GetDateFlag, &Self::SetDateFlag).Index(dfMonth).Stored(false);
VQ_PROP(ConsiderYear, &Self::GetDateFlag, &Self::SetDateFlag).Index(dfYear).Stored(false);
VQ_PROP(UseTime, &Self::GetDateFlag, &Self::SetDateFlag).Index(dfTime).Stored(false);
VQ_PROP(ExcludingPeriod, &Self::GetDateFlag, &Self::SetDateFlag).Index(dfExcPeriod).Stored(false);
VQ_END_CLASS

TPeriods::TPeriods() : TClassifier(TPeriod::StaticClass(), 16, 16) { SetIdentRange(1, 32767); }

VQ_BEGIN_CLASS(TPeriods)
VQ_END_CLASS

TPeriodDetails::TPeriodDetails() : TReferentCollection(TPeriodDetail::StaticClass(), 32, 32) {}

VQ_BEGIN_CLASS(TPeriodDetails)
VQ_END_CLASS

TReferentCollection* NewPeriodCollection(int32_t refNo) {
  switch (refNo) {
    case kPeriodsRefNo:
      return new TPeriods();
    case kPeriodDetailsRefNo:
      return new TPeriodDetails();
    default:
      return nullptr;
  }
}

}  // namespace vq
