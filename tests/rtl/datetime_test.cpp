#include "rtl/datetime.h"

#include <gtest/gtest.h>

#include "rtl/clock.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <thread>

namespace vq::test {
namespace {

class DateTimeTest : public ::testing::Test {
 protected:
  ScopedDate date_{EncodeDateTime(2024, 5, 17, 10, 30, 0, 0)};
};

TEST_F(DateTimeTest, EpochHalfDayAndNegativeValues) {
  int y, m, d, h, n, s, ms;
  DecodeDateTime(TDateTime(0.5), y, m, d, h, n, s, ms);
  EXPECT_EQ((std::array{y, m, d, h, n, s, ms}), (std::array{1899, 12, 30, 12, 0, 0, 0}));
  DecodeDateTime(TDateTime(-1.25), y, m, d, h, n, s, ms);
  EXPECT_EQ((std::array{y, m, d, h}), (std::array{1899, 12, 29, 6}));
  EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0).Value(), -1.25);
  EXPECT_DOUBLE_EQ(EncodeDate(1900, 1, 1).Value(), 2);
  EXPECT_EQ(DayOfWeek(TDateTime(0)), 7);  // a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 17)), 6);
  // The last half millisecond of a day rounds into the next one.
  DecodeDate(EncodeDate(2024, 2, 28) + (MSecsPerDay - 0.4) / MSecsPerDay, y, m, d);
  EXPECT_EQ((std::array{y, m, d}), (std::array{2024, 2, 29}));
}

TEST_F(DateTimeTest, LeapDays) {
  struct Case {
    int year;
    bool leap;
  } cases[] = {{1900, false}, {2000, true}, {2023, false}, {2024, true}, {2100, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
    TDateTime v;
    EXPECT_EQ(TryEncodeDate(c.year, 2, 29, v), c.leap) << c.year;
  }
  EXPECT_DOUBLE_EQ(EncodeDate(2024, 3, 1) - EncodeDate(2024, 2, 28), 2);
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31)), EncodeDate(2024, 2, 29));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 2, 29), 12), EncodeDate(2025, 2, 28));
  EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 15), -2), EncodeDate(2023, 11, 15));
}

TEST_F(DateTimeTest, ClockComesFromTheInjectedSource) {
  EXPECT_EQ(Date(), EncodeDate(2024, 5, 17));
  EXPECT_DOUBLE_EQ(Time().Value(), EncodeTime(10, 30, 0, 0).Value());
}

// The system clock converts each second to local time once per thread; every
// read must still equal the direct conversion of an instant around it.
TEST(SystemClock, EqualsTheLocalCalendarOfItsInstant) {
  auto direct = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ts.tv_nsec / 1000000))
               .Value();
  };
  auto check = [&](int& faults) {
    for (int i = 0; i < 20000; ++i) {
      const double before = direct().Value();
      const double now = Now().Value();
      const double after = direct().Value();
      if (now < before || now > after) ++faults;
    }
  };
  int here = 0, other = 0;
  check(here);
  std::thread t([&] { check(other); });
  t.join();
  EXPECT_EQ(here, 0);
  EXPECT_EQ(other, 0);
}

TEST_F(DateTimeTest, FormatDateTimeSpecifiers) {
  TFormatSettings fs;
  const TDateTime v = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  struct Case {
    const char* fmt;
    const char* expected;
  } cases[] = {
      {"dd.mm.yyyy hh:nn:ss", "05.03.2024 14:07:09"},
      {"d/m/yy", "5.3.24"},
      {"yyyy-mm-dd", "2024-03-05"},
      {"hh:mm", "14:07"},
      {"h:nn am/pm", "2:07 pm"},
      {"hh:nn AMPM", "02:07 PM"},
      {"ddd, d mmm", "Tue, 5 Mar"},
      {"dddd mmmm", "Tuesday March"},
      {"zzz z", "045 45"},
      {"'dd' \"at\" t", "dd at 14:07"},
      {"c", "05.03.2024 14:07:09"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, v, fs), c.expected) << c.fmt;
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2024, 3, 5), fs), "05.03.2024");
}

TEST_F(DateTimeTest, ShortDateFormatsRoundTrip) {
  struct Case {
    const char* format;
    char separator;
    const char* text;
  } cases[] = {{"dd.mm.yyyy", '.', "29.02.2024 23:59:58"},
               {"mm/dd/yyyy", '/', "02/29/2024 23:59:58"},
               {"yyyy-mm-dd", '-', "2024-02-29 23:59:58"}};
  const TDateTime v = EncodeDateTime(2024, 2, 29, 23, 59, 58, 0);
  for (const Case& c : cases) {
    TFormatSettings fs;
    fs.ShortDateFormat = c.format;
    fs.DateSeparator = c.separator;
    const std::string text = FormatDateTime(fs.ShortDateFormat + " hh:nn:ss", v, fs);
    EXPECT_EQ(text, c.text);
    EXPECT_DOUBLE_EQ(StrToDateTime(text, fs).Value(), v.Value()) << c.format;
    EXPECT_EQ(StrToDate(FormatDateTime(fs.ShortDateFormat, v, fs), fs), EncodeDate(2024, 2, 29));
  }
}

TEST_F(DateTimeTest, ParsingEdgesAndFailures) {
  TFormatSettings fs;
  EXPECT_EQ(StrToDate("1.2.30", fs), EncodeDate(2030, 2, 1));  // within 50 years back
  EXPECT_EQ(StrToDate("1.2.80", fs), EncodeDate(1980, 2, 1));
  EXPECT_EQ(StrToDate("7.6", fs), EncodeDate(2024, 6, 7));  // current year
  EXPECT_DOUBLE_EQ(StrToTime("9:05", fs).Value(), EncodeTime(9, 5, 0, 0).Value());
  EXPECT_DOUBLE_EQ(StrToTime("12:00:01.5 AM", fs).Value(), EncodeTime(0, 0, 1, 500).Value());
  EXPECT_DOUBLE_EQ(StrToDateTime("14:30", fs).Value(), EncodeTime(14, 30, 0, 0).Value());
  for (const char* bad : {"30.02.2024", "1.13.2024", "", "abc", "1.2.2024 25:00", "1.2.2024x"}) {
    try {
      StrToDateTime(bad, fs);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' is not a valid date and time");
    }
  }
  int y, m, d;
  EXPECT_THROW(DecodeDate(TDateTime(1e300), y, m, d), EConvertError);
}

}  // namespace
}  // namespace vq::test
