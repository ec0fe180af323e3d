#include "inspector/editors/inttimeedit.h"

#include <cmath>
#include <cstdio>

#include "rtl/datetime.h"

namespace vq {

namespace {
int FieldCount(TvqCustomIntTimeEditProperties::TTimeFormat f) {
  return f == TvqCustomIntTimeEditProperties::tfHourMinSec ? 3 : f == TvqCustomIntTimeEditProperties::tfHourMin ? 2 : 1;
}
}  // namespace

std::string TvqCustomIntTimeEditProperties::EmptyText() const {
  std::string text = "00";
  for (int i = 1; i < FieldCount(TimeFormat); ++i) text += ":00";
  return text;
}

std::string TvqCustomIntTimeEditProperties::ValueToText(std::int64_t value) const {
  if (value >= kMSecsPerDay) {
    std::string text = "24";
    for (int i = 1; i < FieldCount(TimeFormat); ++i) text += ":00";
    return text;
  }
  const std::int64_t seconds = value / 1000;
  const int fields[3] = {int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60)};
  std::string text;
  for (int i = 0; i < FieldCount(TimeFormat); ++i) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", fields[i]);
    if (i) text += ":";
    text += buf;
  }
  return text;
}

std::int64_t TvqCustomIntTimeEditProperties::TextToValue(const std::string& input) const {
  std::string text = input;
  if (text.size() == 2) text += ":00";
  if (text.empty()) return 0;
  if (text.rfind("24", 0) == 0) return kMSecsPerDay;
  int parts[3] = {0, 0, 0};
  int field = 0;
  bool digits = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      parts[field] = parts[field] * 10 + (c - '0');
      digits = true;
    } else if (c == ':' && field < 2) {
      ++field;
    } else if (c != ' ') {
      return 0;
    }
  }
  if (!digits || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return 0;
  return (std::int64_t(parts[0]) * 3600 + parts[1] * 60 + parts[2]) * 1000;
}

bool TvqCustomIntTimeEditProperties::TypeDigit(std::string& text, int& cursor, char digit) const {
  if (digit < '0' || digit > '9') return false;
  if (text.size() != EmptyText().size()) text = EmptyText();
  if (cursor < 0) cursor = 0;
  if (cursor < int(text.size()) && text[size_t(cursor)] == ':') ++cursor;
  if (cursor >= int(text.size())) return false;
  const int field = cursor / 3;
  const int position = cursor % 3;
  const int limit = field == 0 ? 24 : 59;
  const int start = field * 3;
  auto fieldValue = [&](const std::string& t) { return (t[size_t(start)] - '0') * 10 + (t[size_t(start) + 1] - '0'); };
  std::string next = text;
  next[size_t(cursor)] = digit;
  if (fieldValue(next) > limit) {
    if (position == 0) {
      const char firstOfLimit = char('0' + limit / 10);
      if (digit > firstOfLimit) {
        next[size_t(start)] = '0';
        next[size_t(start) + 1] = digit;
        cursor = start + 1;
      } else {
        next[size_t(start) + 1] = '0';
      }
    } else {
      if (digit == '0') return false;
      next[size_t(start)] = '0';
    }
  }
  // The hour 24 ends the day: every later field is zero.
  if (field == 0 && fieldValue(next) == 24)
    for (size_t i = 3; i < next.size(); ++i)
      if (next[i] != ':') next[i] = '0';
  text = next;
  cursor += 1;
  if (cursor < int(text.size()) && text[size_t(cursor)] == ':') ++cursor;
  return true;
}

}  // namespace vq
