// The in-place editor of whole-millisecond times of day (0 to 86,400,000,
// where 86,400,000 is the end of the day): conversion between the stored
// number and the "hh:nn" text, and the typing rules that keep every field
// within its limits. 24-hour format only. TvqIntTimeEdit (inspectorview.h)
// is the control that types through these rules.
#pragma once

#include <cstdint>
#include <string>

namespace vq {

inline constexpr std::int64_t kMSecsPerDay = 86400000;

class TvqCustomIntTimeEditProperties {
 public:
  enum TTimeFormat { tfHourMinSec, tfHourMin, tfHour };
  TTimeFormat TimeFormat = tfHourMin;

  // Whether a stored value fits the cell.
  static bool IsValidValue(std::int64_t value) { return value >= 0 && value <= kMSecsPerDay; }
  // 86,400,000 shows "24" with ":00" fields; other values as the time of day.
  std::string ValueToText(std::int64_t value) const;
  // Empty text 0, "24..." one whole day, otherwise the time read (0 when it is none).
  std::int64_t TextToValue(const std::string& text) const;
  // The mask text of an empty cell ("00:00").
  std::string EmptyText() const;
  // Types one digit at the cursor of text (a full mask text) and moves the
  // cursor past it; false when the digit is refused.
  bool TypeDigit(std::string& text, int& cursor, char digit) const;
};

}  // namespace vq
