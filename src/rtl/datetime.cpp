#include "rtl/datetime.h"

#include <cmath>
#include <ctime>
#include <mutex>

#include "rtl/clock.h"

namespace vq {

namespace {

constexpr int64_t kMSecsPerDay = 86400000;
// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kUnixDateDelta = -25569;
constexpr const char* kDateDecodeError = "Invalid argument to date decode";

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// The day number (trunc) and the time of day in milliseconds; a negative value
// keeps its time as the absolute fraction, as the class library counts it.
void Split(TDateTime dateTime, int64_t& days, int64_t& msec) {
  const double value = dateTime.Value();
  if (!(value > -693594.0 && value < 2958466.0)) throw EConvertError(kDateDecodeError);
  const double whole = std::trunc(value);
  msec = std::llround(std::fabs(value - whole) * kMSecsPerDay);
  days = static_cast<int64_t>(whole);
  if (msec >= kMSecsPerDay) {
    msec -= kMSecsPerDay;
    days += value < 0 ? -1 : 1;
  }
}

TDateTime Compose(TDateTime date, TDateTime time) {
  return date.Value() < 0 ? date - time.Value() : date + time.Value();
}

}  // namespace

TDateTime SystemNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The zone conversion is the dear part and only changes with the second:
  // each thread converts a second once (record stamps read the clock per row).
  struct Second {
    time_t At = -1;
    TDateTime Day;
    int Hour = 0, Minute = 0, Sec = 0;
  };
  thread_local Second last;
  if (ts.tv_sec != last.At) {
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    last.Day = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    last.Hour = local.tm_hour;
    last.Minute = local.tm_min;
    last.Sec = std::min(local.tm_sec, 59);
    last.At = ts.tv_sec;
  }
  return last.Day + EncodeTime(last.Hour, last.Minute, last.Sec, static_cast<int>(ts.tv_nsec / 1000000)).Value();
}

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInAMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month)) return false;
  result = TDateTime(static_cast<double>(DaysFromCivil(year, month, day) - kUnixDateDelta));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    return false;
  result = TDateTime(((hour * 3600000.0) + minute * 60000.0 + second * 1000.0 + msec) / MSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, minute, second, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
  return Compose(EncodeDate(year, month, day), EncodeTime(hour, minute, second, msec));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t days, msec;
  Split(value, days, msec);
  CivilFromDays(days + kUnixDateDelta, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  int64_t days, ms;
  Split(value, days, ms);
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second, int& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
}

int DayOfWeek(TDateTime value) {
  int64_t days, msec;
  Split(value, days, msec);
  // Day 1 (0001-01-01) was a Monday; 693594 is its distance to day 0.
  return static_cast<int>((days + 693594) % 7) + 1;
}

TDateTime IncMonth(TDateTime value, int months) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  int64_t total = int64_t{y} * 12 + (m - 1) + months;
  y = static_cast<int>(total / 12);
  m = static_cast<int>(total % 12) + 1;
  d = std::min(d, DaysInAMonth(y, m));
  int64_t days, msec;
  Split(value, days, msec);
  return Compose(EncodeDate(y, m, d), TDateTime(msec / MSecsPerDay));
}

TDateTime Now() { return CurrentClock().Now(); }

TDateTime Date() { return TDateTime(std::trunc(Now().Value())); }

TDateTime Time() {
  const TDateTime now = Now();
  return TDateTime(now.Value() - std::trunc(now.Value()));
}

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string Pad(int value, int width) {
  std::string s = std::to_string(value);
  if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
  return s;
}

bool StartsWithText(std::string_view s, size_t pos, std::string_view what) {
  return s.size() - pos >= what.size() && SameText(s.substr(pos, what.size()), what);
}

// Whether an AM/PM specifier follows, which makes hours 12-hour.
bool HasAmPm(std::string_view f, size_t from) {
  for (size_t i = from; i < f.size(); ++i) {
    if (f[i] == '"' || f[i] == '\'') {
      const size_t close = f.find(f[i], i + 1);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (StartsWithText(f, i, "am/pm") || StartsWithText(f, i, "a/p") || StartsWithText(f, i, "ampm")) {
      return true;
    }
  }
  return false;
}

void FormatInto(std::string& out, std::string_view f, TDateTime value, const TFormatSettings& fs, int depth) {
  if (depth > 2) return;
  int year, month, day, hour, minute, second, msec;
  DecodeDateTime(value, year, month, day, hour, minute, second, msec);
  char last = 0;
  size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    char token = Upper(c);
    size_t run = 1;
    if (token >= 'A' && token <= 'Z') {
      while (i + run < f.size() && Upper(f[i + run]) == token) ++run;
      if (token == 'M' && last == 'H') token = 'N';
      last = token;
    }
    switch (token) {
      case '"':
      case '\'': {
        size_t close = f.find(c, i + 1);
        if (close == std::string_view::npos) close = f.size();
        out.append(f.substr(i + 1, close - i - 1));
        i = close + 1;
        continue;
      }
      case 'C':
        FormatInto(out, fs.ShortDateFormat, value, fs, depth + 1);
        if (hour || minute || second || msec) {
          out += ' ';
          FormatInto(out, fs.LongTimeFormat, value, fs, depth + 1);
        }
        run = 1;
        break;
      case 'Y':
        out += run <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
        break;
      case 'M':
        if (run == 1)
          out += std::to_string(month);
        else if (run == 2)
          out += Pad(month, 2);
        else if (run == 3)
          out += fs.ShortMonthNames[month - 1];
        else
          out += fs.LongMonthNames[month - 1];
        break;
      case 'D': {
        const int dow = DayOfWeek(value) - 1;
        if (run == 1)
          out += std::to_string(day);
        else if (run == 2)
          out += Pad(day, 2);
        else if (run == 3)
          out += fs.ShortDayNames[dow];
        else if (run == 4)
          out += fs.LongDayNames[dow];
        else if (run == 5)
          FormatInto(out, fs.ShortDateFormat, value, fs, depth + 1);
        else
          FormatInto(out, fs.LongDateFormat, value, fs, depth + 1);
        if (run > 6) run = 6;
        break;
      }
      case 'H': {
        if (run > 2) run = 2;
        int h = hour;
        if (HasAmPm(f, i + run)) {
          h %= 12;
          if (h == 0) h = 12;
        }
        out += run == 1 ? std::to_string(h) : Pad(h, 2);
        break;
      }
      case 'N':
        if (run > 2) run = 2;
        out += run == 1 ? std::to_string(minute) : Pad(minute, 2);
        break;
      case 'S':
        if (run > 2) run = 2;
        out += run == 1 ? std::to_string(second) : Pad(second, 2);
        break;
      case 'Z':
        out += run <= 2 ? std::to_string(msec) : Pad(msec, 3);
        if (run > 3) run = 3;
        break;
      case 'T':
        if (run > 2) run = 2;
        FormatInto(out, run == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, value, fs, depth + 1);
        break;
      case 'A':
        if (StartsWithText(f, i, "am/pm")) {
          std::string s = hour < 12 ? "am" : "pm";
          out += (c == 'A') ? UpperCase(s) : s;
          run = 5;
        } else if (StartsWithText(f, i, "a/p")) {
          const char p = hour < 12 ? 'a' : 'p';
          out += c == 'A' ? Upper(p) : p;
          run = 3;
        } else if (StartsWithText(f, i, "ampm")) {
          out += hour < 12 ? fs.TimeAMString : fs.TimePMString;
          run = 4;
        } else {
          out += c;
          run = 1;
        }
        break;
      case '/':
        out += fs.DateSeparator;
        break;
      case ':':
        out += fs.TimeSeparator;
        break;
      default:
        out.append(f.substr(i, run));
        break;
    }
    i += run;
  }
}

// Reads an unsigned number at pos (after blanks); `digits` is its length.
bool ScanNumber(std::string_view s, size_t& pos, int& value, int& digits) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
  const size_t start = pos;
  int64_t v = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && pos - start < 9) v = v * 10 + (s[pos++] - '0');
  digits = static_cast<int>(pos - start);
  value = static_cast<int>(v);
  return digits > 0 && !(pos < s.size() && s[pos] >= '0' && s[pos] <= '9');
}

bool ScanChar(std::string_view s, size_t& pos, char c) {
  while (pos < s.size() && s[pos] == ' ' && c != ' ') ++pos;
  if (pos < s.size() && s[pos] == c) {
    ++pos;
    return true;
  }
  return false;
}

bool ScanDate(std::string_view s, size_t& pos, TDateTime& date, const TFormatSettings& fs) {
  char order = 'D';
  for (char c : fs.ShortDateFormat) {
    const char u = Upper(c);
    if (u == 'D' || u == 'M' || u == 'Y') {
      order = u;
      break;
    }
  }
  int n1, n2, n3 = 0, l1, l2, l3 = 0;
  if (!ScanNumber(s, pos, n1, l1) || !ScanChar(s, pos, fs.DateSeparator) || !ScanNumber(s, pos, n2, l2)) return false;
  bool three = false;
  const size_t save = pos;
  if (ScanChar(s, pos, fs.DateSeparator)) {
    if (!ScanNumber(s, pos, n3, l3)) return false;
    three = true;
  } else {
    pos = save;
  }
  int y, m, d, yl;
  if (!three) {
    int cy, cm, cd;
    DecodeDate(Now(), cy, cm, cd);
    y = cy;
    yl = 4;
    if (order == 'D')
      d = n1, m = n2;
    else
      m = n1, d = n2;
  } else if (order == 'Y') {
    y = n1, yl = l1, m = n2, d = n3;
  } else if (order == 'M') {
    m = n1, d = n2, y = n3, yl = l3;
  } else {
    d = n1, m = n2, y = n3, yl = l3;
  }
  if (yl <= 2 && y <= 99) {
    int cy, cm, cd;
    DecodeDate(Now(), cy, cm, cd);
    const int base = cy - fs.TwoDigitYearCenturyWindow;
    y += base / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
  }
  return TryEncodeDate(y, m, d, date);
}

bool ScanTime(std::string_view s, size_t& pos, TDateTime& time, const TFormatSettings& fs) {
  int h, n = 0, sec = 0, ms = 0, len;
  if (!ScanNumber(s, pos, h, len)) return false;
  bool hasMinutes = false;
  if (ScanChar(s, pos, fs.TimeSeparator)) {
    if (!ScanNumber(s, pos, n, len)) return false;
    hasMinutes = true;
    if (ScanChar(s, pos, fs.TimeSeparator)) {
      if (!ScanNumber(s, pos, sec, len)) return false;
      if (ScanChar(s, pos, fs.DecimalSeparator) || ScanChar(s, pos, '.')) {
        if (!ScanNumber(s, pos, ms, len) || len > 3) return false;
        for (; len < 3; ++len) ms *= 10;
      }
    }
  }
  while (pos < s.size() && s[pos] == ' ') ++pos;
  int ampm = 0;
  for (const auto& [text, kind] :
       {std::pair<std::string_view, int>{fs.TimeAMString, 1}, {fs.TimePMString, 2}, {"AM", 1}, {"PM", 2}}) {
    if (!text.empty() && StartsWithText(s, pos, text)) {
      ampm = kind;
      pos += text.size();
      break;
    }
  }
  if (!hasMinutes && !ampm) return false;
  if (ampm) {
    if (h < 1 || h > 12) return false;
    h = h % 12 + (ampm == 2 ? 12 : 0);
  }
  return TryEncodeTime(h, n, sec, ms, time);
}

bool AtEnd(std::string_view s, size_t pos) {
  while (pos < s.size() && static_cast<unsigned char>(s[pos]) <= ' ') ++pos;
  return pos == s.size();
}

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value, const TFormatSettings& settings) {
  std::string out;
  FormatInto(out, format.empty() ? std::string_view("c") : format, value, settings, 0);
  return out;
}

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return FormatDateTime(format, value, FormatSettings());
}

std::string DateToStr(TDateTime value) { return FormatDateTime("ddddd", value); }
std::string TimeToStr(TDateTime value) { return FormatDateTime("tt", value); }
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("c", value, settings);
}
std::string DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings()); }

bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  size_t pos = 0;
  TDateTime d;
  if (!ScanDate(text, pos, d, settings) || !AtEnd(text, pos)) return false;
  value = d;
  return true;
}

bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  size_t pos = 0;
  TDateTime t;
  if (!ScanTime(text, pos, t, settings) || !AtEnd(text, pos)) return false;
  value = t;
  return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& settings) {
  size_t pos = 0;
  TDateTime d, t;
  if (ScanDate(text, pos, d, settings)) {
    if (AtEnd(text, pos) || (ScanTime(text, pos, t, settings) && AtEnd(text, pos))) {
      value = Compose(d, t);
      return true;
    }
    return false;
  }
  return TryStrToTime(text, value, settings);
}

namespace {
[[noreturn]] void RaiseInvalid(std::string_view text, const char* what) {
  throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}
}  // namespace

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  TDateTime v;
  if (!TryStrToDate(text, v, settings)) RaiseInvalid(text, "date");
  return v;
}
TDateTime StrToDate(std::string_view text) { return StrToDate(text, FormatSettings()); }

TDateTime StrToTime(std::string_view text, const TFormatSettings& settings) {
  TDateTime v;
  if (!TryStrToTime(text, v, settings)) RaiseInvalid(text, "time");
  return v;
}
TDateTime StrToTime(std::string_view text) { return StrToTime(text, FormatSettings()); }

TDateTime StrToDateTime(std::string_view text, const TFormatSettings& settings) {
  TDateTime v;
  if (!TryStrToDateTime(text, v, settings)) RaiseInvalid(text, "date and time");
  return v;
}
TDateTime StrToDateTime(std::string_view text) { return StrToDateTime(text, FormatSettings()); }

}  // namespace vq
