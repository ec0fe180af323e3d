// Work files that replace a file in one rename: created beside their target
// under a name that marks them as ours (target, host and process), so a later
// replace of the same target can remove those a killed process left behind.
// Used by the ini files, the file helpers and every save of a whole file.
#pragma once

#include <string>
#include <string_view>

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

// Whether a whole-file write waits until its bytes are on the disk.
enum class TFileSync : bool { No, Yes };

// Makes data the whole content of target, so that target holds either its
// old or its new content and never a part: the bytes go to a work file
// beside it, every write and the close are checked, with TFileSync::Yes the
// file is synced before the rename and the folder after it, and only then
// does the work file replace target in one rename, keeping the mode of the
// file it replaces (newFileMode for a new one). A symbolic link is followed, so the
// file it names is replaced; a target that exists and is no regular file (a
// device, a pipe) is written in place with the same checks. On any failure
// target is as it was, the work file is gone, and EFCreateError "Cannot
// create file \"<target>\". <reason>" is raised.
void WriteFileDurably(const std::string& target, std::string_view data, TFileSync sync = TFileSync::Yes,
                      unsigned newFileMode = 0644);

}  // namespace vq
