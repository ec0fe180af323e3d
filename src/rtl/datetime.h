// TDateTime: days since 1899-12-30 with the time of day as the fraction, and
// the encode/decode, clock, formatting and parsing routines over it. Formats
// and parsing follow the class library's patterns and the format settings.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "rtl/namedtype.h"
#include "rtl/sysutils.h"

namespace vq {

struct TTypeInfo;

// A point in time: days since 1899-12-30, the time of day as the fraction.
// A number of days moves it; two points differ by a number of days.
struct TDateTime final : TNamedValue<TDateTime, double> {
  using TNamedValue::TNamedValue;

  friend constexpr TDateTime operator+(TDateTime t, double days) { return TDateTime(t.Value() + days); }
  friend constexpr TDateTime operator-(TDateTime t, double days) { return TDateTime(t.Value() - days); }
  friend constexpr double operator-(TDateTime a, TDateTime b) { return a.Value() - b.Value(); }
  friend constexpr TDateTime& operator+=(TDateTime& t, double days) { return t = t + days; }
  friend constexpr TDateTime& operator-=(TDateTime& t, double days) { return t = t - days; }
};
// Its record is the runtime's TypeInfo_TDateTime().
const TTypeInfo* TypeInfoFor(TDateTime*);

constexpr double HoursPerDay = 24;
constexpr double MinsPerDay = 24 * 60;
constexpr double SecsPerDay = 24 * 60 * 60;
constexpr double MSecsPerDay = 24 * 60 * 60 * 1000.0;

bool IsLeapYear(int year);
// Days of the month (1..12) of the year; 0 for an invalid month.
int DaysInAMonth(int year, int month);

// Year 1..9999, month 1..12, day within the month; raises EConvertError
// "Invalid argument to date encode" otherwise.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
// Hour 0..23, minute and second 0..59, millisecond 0..999; raises
// EConvertError "Invalid argument to time encode" otherwise.
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec);

// The calendar date of the value (the time is rounded to the nearest
// millisecond first, so 23:59:59.9999 belongs to the next day).
void DecodeDate(TDateTime value, int& year, int& month, int& day);
// The time of day to the nearest millisecond.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec);

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);
// The same day `months` months later (earlier when negative), clipped to the
// last day of the target month; the time of day is kept.
TDateTime IncMonth(TDateTime value, int months = 1);

// Now, today (no time) and the time of day, as the current clock
// (rtl/clock.h) dates them: a test's clock moves every reader.
TDateTime Now();
TDateTime Date();
TDateTime Time();
// The system's local date and time, whichever clock is installed: the date of
// a clock that was given none.
TDateTime SystemNow();

// Formats with the class library's specifiers: c d dd ddd dddd ddddd dddddd
// m mm mmm mmmm yy yyyy h hh n nn s ss z zzz t tt am/pm a/p ampm / : and
// quoted literals; m after h or hh is minutes.
std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings);
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
// Short date and long time; the time is left out when it is midnight.
std::string DateTimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings);

// Parses a date in the order of ShortDateFormat (day-month-year,
// month-day-year or year-month-day) with DateSeparator; two-digit years use
// the century window, a missing year is the current one. Raises
// EConvertError "'%s' is not a valid date".
TDateTime StrToDate(std::string_view text);
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings);
bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& settings);
// Parses h[:n[:s[.z]]] with TimeSeparator and an optional AM/PM. Raises
// EConvertError "'%s' is not a valid time".
TDateTime StrToTime(std::string_view text);
TDateTime StrToTime(std::string_view text, const TFormatSettings& settings);
bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& settings);
// A date, optionally followed by blanks and a time. Raises EConvertError
// "'%s' is not a valid date and time".
TDateTime StrToDateTime(std::string_view text);
TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings);
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings);

}  // namespace vq
