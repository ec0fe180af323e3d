// The periods' pictures: day timelines, month moves, detail icons and the
// visualizer's picture, on standalone items.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDate>
#include <QImage>
#include <QLocale>

#include "core/text/charsets.h"
#include "domain/settings/periods.h"
#include "refedit/forms/periodsview.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

std::string Shown(const TDayTimeline& day) {
  std::string text;
  for (const TDayTimeline::TRun& run : day.Runs())
    text += (text.empty() ? "" : " ") + TimeText(run.Start) + "-" + TimeText(run.End) + (run.Period ? "P" : "_");
  return text;
}

TEST(PeriodTimeline, IntervalsBecomeRunsAndStripes) {
  TPeriod lunch(1), evening(2);
  struct Case {
    std::vector<std::tuple<int, int, TPeriod*>> inserts;
    const char* runs;
    std::size_t stripes;
  } cases[] = {
      {{{10 * 3600, 12 * 3600, &lunch}}, "00:00:00-10:00:00_ 10:00:00-12:00:00P 12:00:00-24:00:00_", 2},
      {{{0, kDaySeconds, &lunch}}, "00:00:00-24:00:00P", 1},
      {{}, "00:00:00-24:00:00_", 1},
      {{{10 * 3600, 12 * 3600, &lunch}, {15 * 3600, 16 * 3600, &lunch}},
       "00:00:00-10:00:00_ 10:00:00-12:00:00P 12:00:00-15:00:00_ 15:00:00-16:00:00P 16:00:00-24:00:00_",
       2},
  };
  for (const Case& c : cases) {
    TDayTimeline day;
    for (const auto& [start, end, period] : c.inserts) day.Insert(start, end, period);
    EXPECT_EQ(Shown(day), c.runs);
    EXPECT_EQ(day.Objects().size(), c.stripes) << c.runs;
  }
  // A stretch another period holds stays its own; the free time around it becomes the newcomer's.
  TDayTimeline day;
  day.Insert(10 * 3600, 12 * 3600, &lunch);
  day.Insert(9 * 3600, 13 * 3600, &evening);
  std::vector<TReferentItem*> owners;
  for (const TDayTimeline::TRun& run : day.Runs()) owners.push_back(run.Period);
  EXPECT_EQ(owners, (std::vector<TReferentItem*>{nullptr, &evening, &lunch, &evening, nullptr}));
  EXPECT_EQ(day.Objects().front(), nullptr) << "free time comes first";
}

TEST(PeriodTimeline, MovingByMonthsKeepsTheDayInTheMonth) {
  struct Case {
    QDate from;
    int months;
    QDate to;
  } cases[] = {
      {QDate(2024, 3, 31), -1, QDate(2024, 2, 29)}, {QDate(2023, 3, 31), -1, QDate(2023, 2, 28)},
      {QDate(2024, 2, 29), 12, QDate(2025, 2, 28)}, {QDate(2024, 1, 31), 1, QDate(2024, 2, 29)},
      {QDate(2024, 12, 15), 1, QDate(2025, 1, 15)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoveMonths(c.from, c.months), c.to) << c.from.toString().toStdString() << " " << c.months;
}

TEST(PeriodDetailIcons, TheFlagsNameAndComposeTheIconOncePerKey) {
  auto detail = [](uint32_t flags, uint32_t days = 0) {
    auto d = std::make_unique<TPeriodDetail>(1);
    d->FDateFlags = TDateFlags::FromBits(flags);
    d->FDaysOfWeek = TVQ7DaysOfWeek::FromBits(days);
    return d;
  };
  struct Case {
    uint32_t flags, days;
    const char* key;
    std::vector<std::string> layers;
  } cases[] = {
      {1u << dfTime, 0, "PRD_5", {"PRD_EMPTY", "PRD_CLOCK", "PRD_EXCLUDEYEAR", "PRD_EXCLUDEMONTH"}},
      {(1u << dfStartDate) | (1u << dfEndDate),
       0,
       "PRD_12",
       {"PRD_EMPTY", "PRD_CALENDAR", "PRD_EXCLUDEYEAR", "PRD_EXCLUDEMONTH", "PRD_STARTEND"}},
      {1u << dfExcPeriod, 0, "PRD_6", {"PRD_REMOVED"}},
      {1u << dfDayOfWeek, 0, "PRD_0edw", {"PRD_EMPTY", "PRD_EXCLUDEYEAR", "PRD_EXCLUDEMONTH", "PRD_DAYOFWEEK"}},
      {(1u << dfDayOfWeek) | (1u << dfMonth) | (1u << dfYear),
       2,
       "PRD_034",
       {"PRD_EMPTY", "PRD_CALENDAR", "PRD_DAYOFWEEK"}},
      {0, 0, "PRD_", {"PRD_EMPTY", "PRD_EXCLUDEYEAR", "PRD_EXCLUDEMONTH"}},
  };
  for (const Case& c : cases) {
    auto d = detail(c.flags, c.days);
    EXPECT_EQ(PeriodDetailImageKey(*d), c.key);
    EXPECT_EQ(PeriodDetailIconLayers(*d), c.layers) << c.key;
  }
  std::map<std::string, int> added;
  AddPeriodImageHook.Set([&](const std::string& key, const QImage& small, const QImage& large) {
    EXPECT_EQ(small.width(), 16);
    EXPECT_EQ(large.width(), 32);
    added[key]++;
    return static_cast<int>(added.size()) + 100;
  });
  FindPeriodImageHook.Set([&](const std::string& key) {
    auto it = added.find(key);
    return it == added.end() ? -1 : 100 + static_cast<int>(std::distance(added.begin(), it)) + 1;
  });
  auto clock = detail(1u << dfTime), again = detail(1u << dfTime),
       range = detail((1u << dfStartDate) | (1u << dfEndDate));
  const int first = PeriodDetailImageIndex(*clock);
  EXPECT_EQ(PeriodDetailImageIndex(*again), first);
  PeriodDetailImageIndex(*range);
  EXPECT_EQ(added, (std::map<std::string, int>{{"PRD_12", 1}, {"PRD_5", 1}}));
  AddPeriodImageHook.Reset();
  FindPeriodImageHook.Reset();
}

// The week starts as the data language's locale says; without a data
// language as the user's own locale does.
TEST(PeriodCalendar, TheWeekStartsAsTheDataLanguageSays) {
  const TDataLanguageSettings saved = DataLanguageSettings();
  struct Case {
    uint32_t language;
    Qt::DayOfWeek first;
  } cases[] = {{0x0409, Qt::Sunday}, {0x0407, Qt::Monday}, {0, QLocale().firstDayOfWeek()}};
  for (const Case& c : cases) {
    TDataLanguageSettings settings = saved;
    settings.MainLangId = c.language;
    settings.AltLangId = 0;
    SetDataLanguageSettings(settings);
    EXPECT_EQ(VisualizerFirstDayOfWeek(), c.first) << std::hex << c.language;
  }
  SetDataLanguageSettings(saved);
}

class VisualizerPicture : public uitest::GuiFixture {};

TEST_F(VisualizerPicture, TheMonthAndTheDayBarShowTheChosenPeriod) {
  TPeriod lunch(1);
  lunch.FName = dynstr040("Lunch");
  lunch.FBColor = vcl::TColor(0x0080FF);
  TfmVisualizer form(nullptr);
  const QDate today = form.Calendar()->selectedDate();
  form.Month().Day(today.day()).Insert(10 * 3600, 12 * 3600, &lunch);
  form.Month().Day(std::min(today.day() + 1, today.daysInMonth())).Insert(0, kDaySeconds, &lunch);
  EXPECT_EQ(form.Month().Day(today.day()).Runs().size(), 3u);
  form.show();
  EXPECT_TRUE(uitest::SaveScreenshot(form, "TfmVisualizer"));
  form.Move(-1);
  EXPECT_EQ(form.Calendar()->selectedDate(), MoveMonths(today, -1));
  EXPECT_EQ(form.Month().Day(1).Runs().size(), 1u) << "no period chosen: the rebuilt month is free";
}

}  // namespace
}  // namespace vq::test
