// Dotted program-version texts ("7.06.03.000") as stations of different
// program versions exchange them, compared component by component, and the
// program's build information.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vq {

// Negative when a is the lower version, 0 when equal, positive when higher.
// Components split at "." with the spaces around them dropped, except in the
// last component, which is taken as it stands; each compares by its leading
// decimal number (0 without digits), then by the rest of its text (ordinal,
// case-sensitive). An empty text is lower than any other. A leading number
// beyond 32 bits raises EIntOverflow.
int CompareVersionStr(std::string_view a, std::string_view b);

// The lowest version of list; an empty list fails the assertion
// "verUtils.minimalVersion: empty list received".
void minimalVersion(const std::vector<std::string>& list, std::string& version);

// The build version text (empty in this program).
void GetBuildVersionText(std::string& text);
// Release date ("dd.mm.yyyy") and limited-release notice: both empty here.
std::string BuildReleaseDateText();
std::string LimitedReleaseNoticeText();
// Set at start-up when the release date is not empty; printed documents then
// carry the limited-release notice.
inline bool LimitedRelease = false;
// Sets LimitedRelease from the release date.
void InitBuildInformation();

}  // namespace vq
