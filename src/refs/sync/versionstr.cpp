#include "refs/sync/versionstr.h"

#include <cstdint>
#include <limits>

#include "rtl/sysutils.h"

namespace vq {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The text before the first "." without its surrounding spaces; without a
// ".", the whole rest as it stands.
std::string_view NextComponent(std::string_view& rest) {
  std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos) {
    std::string_view part = rest;
    rest = {};
    return part;
  }
  std::string_view part = Trim(rest.substr(0, dot));
  rest.remove_prefix(dot + 1);
  return part;
}

int CompareComponents(std::string_view a, std::string_view b) {
  auto split = [](std::string_view s, std::string_view& tail) {
    std::int64_t n = 0;
    std::size_t i = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
      n = n * 10 + (s[i] - '0');
      if (n > std::numeric_limits<std::int32_t>::max())
        throw EIntOverflow("Version component \"" + std::string(s) + "\" is too large");
    }
    tail = s.substr(i);
    return n;
  };
  std::string_view ra, rb;
  std::int64_t na = split(a, ra), nb = split(b, rb);
  if (na != nb) return na < nb ? -1 : 1;
  // Ordinal comparison answering the difference, as the class library's CompareStr.
  std::size_t n = std::min(ra.size(), rb.size());
  for (std::size_t i = 0; i < n; ++i)
    if (ra[i] != rb[i]) return static_cast<unsigned char>(ra[i]) - static_cast<unsigned char>(rb[i]);
  return static_cast<int>(ra.size()) - static_cast<int>(rb.size());
}

}  // namespace

int CompareVersionStr(std::string_view a, std::string_view b) {
  while (a != b) {
    if (a.empty()) return -1;
    if (b.empty()) return 1;
    std::string_view pa = NextComponent(a);
    std::string_view pb = NextComponent(b);
    if (int r = CompareComponents(pa, pb)) return r;
  }
  return 0;
}

void minimalVersion(const std::vector<std::string>& list, std::string& version) {
  if (list.empty()) AssertFailed("verUtils.minimalVersion: empty list received", __FILE__, __LINE__);
  version = list.front();
  for (std::size_t i = 1; i < list.size(); ++i)
    if (CompareVersionStr(list[i], version) < 0) version = list[i];
}

void GetBuildVersionText(std::string& text) { text.clear(); }

std::string BuildReleaseDateText() { return {}; }

std::string LimitedReleaseNoticeText() { return {}; }

void InitBuildInformation() { LimitedRelease = !BuildReleaseDateText().empty(); }

}  // namespace vq
