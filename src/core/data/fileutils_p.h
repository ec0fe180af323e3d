// Test seam of the file utilities: a hook called between the steps of
// ReplaceFileChecked, so tests can stop a replace part-way as a crash would.
#pragma once

#include <functional>

namespace vq::detail {

// Steps: 1 old backup deleted, 2 backup made, 3 copy written beside the
// target. A hook that throws ends the replace there. Empty to remove.
void SetReplaceStepHook(std::function<void(int step)> hook);

}  // namespace vq::detail
