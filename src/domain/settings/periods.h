// Periods (collection 2): named time schedules made of period details (3),
// each a condition on weekdays, a date range (with or without year and
// month) and a daily window, or a reference to another period whose times
// are excluded. A period answers whether a moment lies in it and which
// stretches of a day it covers. Exclusions that lead back to a period are
// refused when set and never followed twice by an evaluation.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/text/datalangs.h"
#include "core/values/stdtypes.h"
#include "domain/halls/visualitems.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "rtl/datetime.h"

namespace vq {

class TPeriodDetail;

extern tErrorDescr eStartAfterEnd;   // 510
extern tErrorDescr eExclusionCycle;  // 5501

inline constexpr int32_t kPeriodsRefNo = 2;
inline constexpr int32_t kPeriodDetailsRefNo = 3;
inline constexpr int32_t kPeriodGroupsRefNo = 11;

VQ_ENUM(TVQ7DayOfWeek, dwSunday, dwMonday, dwTuesday, dwWednesday, dwThursday, dwFriday, dwSaturday);
VQ_SET(TVQ7DaysOfWeek, TVQ7DayOfWeek);
VQ_ENUM(TDateFlag, dfDayOfWeek, dfStartDate, dfEndDate, dfMonth, dfYear, dfTime, dfExcPeriod);
VQ_SET(TDateFlags, TDateFlag);
// The order of day, month and year in the short date format.
enum class TDateOrder : uint8_t { MDY, DMY, YMD };

// One stretch of time: (start, end).
using TInterval = std::pair<TDateTime, TDateTime>;
using TIntervalArr = std::vector<TInterval>;

class TPeriod : public TCustomVisualNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TPeriod, TCustomVisualNamedClassifierItem)

 public:
  using TCustomVisualNamedClassifierItem::TCustomVisualNamedClassifierItem;

  // The moment lies in the period: no existing excluded period contains it
  // and some other detail matches it.
  bool Contains(TDateTime moment);
  // The intervals of [from, to] the period covers, ordered, disjoint and
  // without touching neighbours; true when there is one. A span longer than
  // a day fails the assertion.
  bool GetIntervals(TDateTime from, TDateTime to, TIntervalArr& result);
  // The period's details in ident order.
  std::vector<TPeriodDetail*> GetDetails();
  // Whether this period reaches target through exclusions (itself included).
  bool ExcludesTransitively(int32_t target);

  // Without a group the period sits at the root, which counts as active.
  bool IsEffectivelyActive() override;
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return FOvalisPreset == pmOvalis ? lfPresetLocks : 0; }
  static int32_t ParentRefNo() { return kPeriodGroupsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  VQ_PRESET_ITEM_INTF

  TLinkToPeriodGroup FParent{0};
  TvqPresetMode FOvalisPreset = pmNone;

  // Evaluation with the periods already on the path; a period met again adds nothing.
  bool ContainsVisited(TDateTime moment, std::set<int32_t>& path);
  bool IntervalsVisited(TDateTime from, TDateTime to, TIntervalArr& result, std::set<int32_t>& path);
};

class TPeriodDetail : public TCustomVisualNamedClassifierItem {
  VQ_OBJECT(TPeriodDetail, TCustomVisualNamedClassifierItem)

 public:
  TPeriodDetail();
  explicit TPeriodDetail(int32_t ident);

  // The moment satisfies the detail (an excluding detail: the excluded
  // period is missing or does not contain it).
  bool Matches(TDateTime moment);
  // The pieces of [start, end] (at most a day) this detail covers.
  void AddPieces(TDateTime start, TDateTime end, std::vector<std::pair<int64_t, int64_t>>& minutes);
  bool GetDateFlag(int32_t bit) const { return (FDateFlags.Bits() >> bit) & 1u; }
  void SetDateFlag(int32_t bit, bool on);
  // The coupled date-flag rules of a live detail, questions included.
  void SetDateFlags(TDateFlags value);
  // Adding a day turns the weekday test on.
  void SetDaysOfWeek(TVQ7DaysOfWeek value);
  // A live detail refuses a period that already excludes its own (5501).
  void SetExcPeriod(TLinkToPeriod value);
  TPeriod* GetPeriod();
  TCustomNamedClassifierItem* GetMainParent() override { return GetPeriod(); }
  static int32_t ParentRefNo() { return kPeriodsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // Days, dates and window as text in the data language; an excluding
  // detail shows the excluded period.
  std::string GetCaption(bool alternative) override;
  std::string GetNameText() { return GetCaption(IsAltLanguageActive()); }
  // 510 when the start date is after the end date.
  void Validate() override;

  TLinkToPeriod FPeriod{0};
  TVQ7DaysOfWeek FDaysOfWeek;
  TDateFlags FDateFlags;
  TDateTime FEndDate{0};
  TDateTime FStartDate{0};
  tIntTime FEndTime{0};
  tIntTime FStartTime{0};
  TLinkToPeriod FExcPeriod{0};
  TDateOrder FDateOrder = TDateOrder::MDY;

  bool MatchesVisited(TDateTime moment, std::set<int32_t>& path);
};

// The date order of a short date format: the first of D, E/Y and M.
TDateOrder DateOrderOf(const std::string& format);
// The collection of one of this unit's fixed numbers.
// Periods (2): a classifier, the details (3) are its leaf children.
class TPeriods : public TClassifier {
  VQ_OBJECT(TPeriods, TClassifier)

 public:
  TPeriods();
};

class TPeriodDetails : public TReferentCollection {
  VQ_OBJECT(TPeriodDetails, TReferentCollection)

 public:
  TPeriodDetails();
};

TReferentCollection* NewPeriodCollection(int32_t refNo);

}  // namespace vq
