// Work files that replace a file in one rename: created beside their target
// under a name that marks them as ours (target, host and process), so a later
// replace of the same target can remove those a killed process left behind.
// Used by the ini files and the file helpers.
#pragma once

#include <string>

namespace vq {

// Creates a new, empty work file beside target, exclusively and readable by
// the owner only, after removing stale work files of that target. Returns
// its descriptor (open for writing) and sets name. Raises EFCreateError
// "Cannot create file \"<target>\". <reason>" on failure.
int CreateWorkFile(const std::string& target, std::string& name);

// Removes the work files of target left by processes of this host that no
// longer run; those of running processes (this one included) stay. Answers
// how many were removed.
int RemoveStaleWorkFiles(const std::string& target);

}  // namespace vq
