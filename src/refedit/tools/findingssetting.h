// The program setting that keeps the findings of the settings analysis the
// user was last shown at a login (TSettingsAnalysis::FindingsKey): the same
// findings again do not stop the next login. The frame's store keeps it with
// the user's settings.
#pragma once

namespace vq {

inline constexpr char kShownFindingsSetting[] = "ShownWarnings";

}  // namespace vq
