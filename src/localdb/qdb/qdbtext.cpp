#include "localdb/qdb/qdbtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "localdb/qdb/qdbformat.h"
#include "rtl/sysutils.h"

namespace vq {

std::int32_t QdbRoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::nearbyint(value);
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

std::int32_t QdbStringKey(std::string_view text) {
  std::size_t b = 0;
  if (!text.empty() && text[0] == '+') b = 1;
  std::int32_t v = 0;
  const char* first = text.data() + b;
  const char* last = text.data() + text.size();
  if (first == last) return 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last) return 0;
  return v;
}

std::string QdbDateText(std::int32_t day) {
  // Civil date from days since 1970-01-01; day 0 here is 1899-12-30.
  std::int64_t z = static_cast<std::int64_t>(day) - 25569 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", static_cast<int>(d), static_cast<int>(m), static_cast<int>(y));
  return buf;
}

std::string QdbFieldText(int type, int size, const std::uint8_t* p) {
  using namespace qdbformat;
  switch (type) {
    case 0:
      return std::to_string(p[0]);
    case 1:
      return std::to_string(static_cast<std::int16_t>(Get16(p)));
    case 2:
      return std::to_string(static_cast<std::int32_t>(Get32(p)));
    case 3: {
      double d;
      std::memcpy(&d, p, 8);
      return FloatToStr(d);
    }
    case 4:
      return QdbDateText(static_cast<std::int32_t>(Get32(p)));
    case 5:
      return std::string(reinterpret_cast<const char*>(p + 1), std::min<int>(p[0], size - 1));
    case 6:
      return "<Binary data>";
    case 7:
      return std::to_string(Get32(p + 4)) + ":" + std::to_string(Get32(p));
    case 8: {
      std::int64_t v;
      std::memcpy(&v, p, 8);
      return std::to_string(v);
    }
    default:
      return {};
  }
}

}  // namespace vq
