// Periods: the membership test, the interval algebra with exclusions and
// merges, exclusion cycles, and the date-flag rules with their questions.
#include <gtest/gtest.h>

#include <cmath>

#include "domain/model/domaindialogs.h"
#include "domain/settings/periods.h"
#include "found_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kHour = 3600000;

class PeriodsTest : public FoundFixture {
 protected:
  PeriodsTest() {
    periods_ = Register(NewPeriodCollection(kPeriodsRefNo), kPeriodsRefNo, "PERIODS");
    details_ = Register(NewPeriodCollection(kPeriodDetailsRefNo), kPeriodDetailsRefNo, "PERIODDETAILS");
  }
  ~PeriodsTest() override { ConfirmYesNoHook.Reset(); }
  TPeriod* Period(int32_t ident) {
    return Item<TPeriod>(periods_, ident, [&](TPeriod* p) {
      p->SetName(dynstr040("P" + std::to_string(ident)));
      p->FStatus = rsActive;
    });
  }
  TPeriodDetail* Window(int32_t ident, int32_t period, int32_t fromHour, int32_t toHour) {
    return Item<TPeriodDetail>(details_, ident, [&](TPeriodDetail* d) {
      d->FPeriod = TLinkToPeriod(period);
      d->FDateFlags = TDateFlags{dfTime};
      d->FStartTime = tIntTime(fromHour * kHour);
      d->FEndTime = tIntTime(toHour * kHour);
    });
  }
  TPeriodDetail* Excluding(int32_t ident, int32_t period, int32_t excluded) {
    return Item<TPeriodDetail>(details_, ident, [&](TPeriodDetail* d) {
      d->FPeriod = TLinkToPeriod(period);
      d->FDateFlags = TDateFlags{dfExcPeriod};
      d->FExcPeriod = TLinkToPeriod(excluded);
    });
  }
  // The intervals of one whole day as hour pairs.
  std::vector<std::pair<double, double>> Hours(TPeriod* p) {
    const TDateTime day = EncodeDate(2026, 3, 10);
    TIntervalArr list;
    p->GetIntervals(day, day + 1.0, list);
    std::vector<std::pair<double, double>> hours;
    // Whole minutes, so the comparison does not depend on the last bits of a day fraction.
    auto hour = [&](TDateTime t) { return std::round((t - day) * 24 * 60) / 60; };
    for (auto& i : list) hours.emplace_back(hour(i.first), hour(i.second));
    return hours;
  }
  TReferentCollection *periods_, *details_;
};

using HourList = std::vector<std::pair<double, double>>;

TEST_F(PeriodsTest, IntervalTable) {
  TPeriod* night = Period(1);
  Window(1, 1, 22, 2);
  EXPECT_EQ(Hours(night), (HourList{{0, 2}, {22, 24}}));
  const TDateTime day = EncodeDate(2026, 3, 10);
  EXPECT_TRUE(night->Contains(day + 1.0 / 24));
  EXPECT_FALSE(night->Contains(day + 2.0 / 24));
  EXPECT_TRUE(night->Contains(day + 23.0 / 24));

  TPeriod* empty = Period(2);
  Window(2, 2, 9, 9);
  EXPECT_EQ(Hours(empty), HourList{});
  EXPECT_FALSE(empty->Contains(day + 9.0 / 24));

  TPeriod* lunchless = Period(3);
  Window(3, 3, 0, 24);
  Period(4);
  Window(4, 4, 12, 13);
  Excluding(5, 3, 4);
  EXPECT_EQ(Hours(lunchless), (HourList{{0, 12}, {13, 24}}));
  EXPECT_FALSE(lunchless->Contains(day + 12.5 / 24));
  EXPECT_TRUE(lunchless->Contains(day + 11.5 / 24));

  TPeriod* joined = Period(5);
  Window(6, 5, 10, 12);
  Window(7, 5, 12, 14);
  EXPECT_EQ(Hours(joined), (HourList{{10, 14}}));

  // A span across midnight is evaluated day by day.
  TIntervalArr list;
  night->GetIntervals(day + 20.0 / 24, day + 1.0 + 4.0 / 24, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NEAR((list[0].first - day) * 24, 22, 1e-6);
  EXPECT_NEAR((list[0].second - day) * 24, 26, 1e-6);
  EXPECT_THROW(night->GetIntervals(day, day + 1.5, list), EAssertionFailed);
}

TEST_F(PeriodsTest, DateRangesWithoutYearOrMonth) {
  TPeriod* p = Period(1);
  TPeriodDetail* d = Item<TPeriodDetail>(details_, 1, [](TPeriodDetail* x) {
    x->FPeriod = TLinkToPeriod(1);
    x->FDateFlags = TDateFlags{dfStartDate, dfMonth};
    x->FStartDate = EncodeDate(2020, 5, 1);
  });
  struct Case {
    int y, m, d;
    bool in;
  };
  const Case withMonth[] = {{2030, 4, 30, false}, {2030, 5, 1, true}, {2031, 12, 31, true}, {2019, 6, 2, true}};
  for (const Case& c : withMonth) {
    const TDateTime t = EncodeDate(c.y, c.m, c.d) + 0.5;
    EXPECT_EQ(p->Contains(t), c.in) << c.y << "-" << c.m << "-" << c.d;
    TIntervalArr list;
    EXPECT_EQ(p->GetIntervals(EncodeDate(c.y, c.m, c.d), EncodeDate(c.y, c.m, c.d) + 1.0, list), c.in);
  }
  d->FDateFlags = TDateFlags{dfStartDate};
  EXPECT_TRUE(p->Contains(EncodeDate(2030, 4, 1) + 0.5));
}

TEST_F(PeriodsTest, ExclusionCyclesAreRefusedAndNeverLoop) {
  TPeriod* a = Period(1);
  TPeriod* b = Period(2);
  Window(1, 1, 8, 20);
  Window(2, 2, 10, 11);
  Excluding(3, 1, 2);
  TPeriodDetail* back = Item<TPeriodDetail>(details_, 4, [](TPeriodDetail* x) {
    x->FPeriod = TLinkToPeriod(2);
    x->FDateFlags = TDateFlags{dfExcPeriod};
  });
  EXPECT_EQ(CodeOf([&] { back->SetExcPeriod(TLinkToPeriod(1)); }), 5501);
  EXPECT_EQ(back->FExcPeriod.Value(), 0);
  // A period excluding itself is a cycle too.
  TPeriodDetail* self = Item<TPeriodDetail>(details_, 5, [](TPeriodDetail* x) { x->FPeriod = TLinkToPeriod(1); });
  EXPECT_EQ(CodeOf([&] { self->SetExcPeriod(TLinkToPeriod(1)); }), 5501);
  // Stored data with a cycle still evaluates: a period met again adds nothing.
  back->FExcPeriod = TLinkToPeriod(1);
  EXPECT_EQ(Hours(a), (HourList{{8, 10}, {11, 20}}));
  const TDateTime day = EncodeDate(2026, 3, 10);
  EXPECT_TRUE(a->Contains(day + 9.0 / 24));
  EXPECT_FALSE(a->Contains(day + 10.5 / 24));
  b->Contains(day + 10.5 / 24);
}

TEST_F(PeriodsTest, DroppingTheYearAsks) {
  Period(1);
  auto range = [&](int32_t ident, int sm, int sd, int em, int ed) {
    return Item<TPeriodDetail>(details_, ident, [&](TPeriodDetail* x) {
      x->FPeriod = TLinkToPeriod(1);
      x->FStartDate = EncodeDate(2026, sm, sd);
      x->FEndDate = EncodeDate(2026, em, ed);
    });
  };
  int asked = 0;
  bool answer = false;
  ConfirmYesNoHook.Set([&](const std::string&) {
    ++asked;
    return answer;
  });
  TPeriodDetail* ordered = range(1, 3, 5, 4, 1);
  ordered->SetDateFlag(dfYear, false);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(ordered->GetDateFlag(dfYear));
  EXPECT_EQ(ordered->FStartDate.Value(), EncodeDate(2004, 3, 5).Value());
  TPeriodDetail* reversed = range(2, 4, 5, 3, 1);
  reversed->SetDateFlag(dfYear, false);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(reversed->GetDateFlag(dfYear));
  answer = true;
  reversed->SetDateFlag(dfYear, false);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(reversed->FStartDate.Value(), EncodeDate(2004, 4, 5).Value());
  EXPECT_EQ(reversed->FEndDate.Value(), EncodeDate(2004, 12, 31).Value());
  // One bound alone brings month and year; adding a weekday turns the test on.
  TPeriodDetail* single = range(3, 1, 1, 1, 1);
  single->SetDateFlags(TDateFlags{dfStartDate});
  EXPECT_EQ(single->FDateFlags.Bits(), TDateFlags({dfStartDate, dfMonth, dfYear}).Bits());
  single->SetDaysOfWeek(TVQ7DaysOfWeek{dwMonday});
  EXPECT_TRUE(single->GetDateFlag(dfDayOfWeek));
  // The start may not lie after the end.
  TPeriodDetail* wrong = range(4, 6, 1, 5, 1);
  EXPECT_EQ(CodeOf([&] { wrong->Validate(); }), 510);
}

TEST_F(PeriodsTest, Captions) {
  Period(1);
  TPeriodDetail* d = Window(1, 1, 9, 17);
  d->FDateFlags = TDateFlags{dfTime, dfDayOfWeek};
  d->FDaysOfWeek = TVQ7DaysOfWeek{dwMonday, dwFriday};
  EXPECT_EQ(d->GetCaption(false), "Mon, Fri (09:00 - 17:00)");
  d->FDateFlags = TDateFlags{dfStartDate, dfEndDate, dfMonth, dfYear};
  d->FStartDate = EncodeDate(2026, 1, 2);
  d->FEndDate = EncodeDate(2026, 2, 3);
  d->FDateOrder = TDateOrder::DMY;
  EXPECT_EQ(d->GetCaption(false), "02 Jan 2026 - 03 Feb 2026");
  d->FDateFlags = TDateFlags();
  EXPECT_EQ(d->GetCaption(false), "Empty");
  EXPECT_EQ(DateOrderOf("yyyy-mm-dd"), TDateOrder::YMD);
  EXPECT_EQ(DateOrderOf("mm/dd/yy"), TDateOrder::MDY);
  EXPECT_EQ(DateOrderOf("dd.mm.yyyy"), TDateOrder::DMY);
}

}  // namespace
}  // namespace vq::test
