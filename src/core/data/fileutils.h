// File operations shared by the local databases, the database synchronisation
// and the tools: walking and listing folders, checked delete, replace and copy
// with the program's error texts, a copy in its own thread, and temporary files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

// Every failure of the file utilities; ErrorCode is the system's errno when
// the failure came from the system, else 0.
class EvqFileUtError : public Exception {
 public:
  EvqFileUtError(std::string message, int errorCode = 0) : Exception(std::move(message)), ErrorCode(errorCode) {}
  const char* ClassName() const noexcept override { return "EvqFileUtError"; }
  int ErrorCode;
};

// Walk flags.
inline constexpr uint8_t wfRecursive = 1;      // descend into subfolders
inline constexpr uint8_t wfReportFolders = 2;  // report folders too
inline constexpr uint8_t wfWithSize = 4;       // list entries carry the file size

// Copy flags.
inline constexpr uint8_t cfOwnThread = 1;        // copy in a separate OS thread
inline constexpr uint8_t cfFailIfExists = 2;     // fail when the destination exists
inline constexpr uint8_t cfThroughWorkFile = 4;  // copy to a work file beside the destination, then rename

// One entry as a walk reports it.
struct TFileSearchRec {
  std::string Name;  // without folder
  int64_t Size = 0;
  uint32_t Attr = 0;  // the system's mode bits
  int64_t Time = 0;   // last write, seconds since 1970
  bool IsFolder = false;
  uint8_t WalkFlags = 0;  // the flags of the walk that found it
};

// A listed entry: full path and, with wfWithSize, the size cut to 32 bits.
struct TListedFile {
  std::string Path;
  uint32_t Size = 0;
};

using TWalkCallback = std::function<void(const std::string& folder, const TFileSearchRec& rec)>;

// Calls callback(folder with trailing '/', entry) for every entry of mask's
// folder that matches its name pattern (no pattern, or a mask ending in '/',
// means every entry; patterns compare without regard to case). Folders are
// descended into with wfRecursive whatever the pattern, and everything below
// the top folder is reported; folders themselves only with wfReportFolders.
// Entries come in name order; symbolic links to folders are not descended.
void WalkFiles(std::string_view mask, uint8_t flags, const TWalkCallback& callback);

// Empties list and fills it with the full paths WalkFiles finds.
void ListFiles(std::string_view mask, uint8_t flags, std::vector<TListedFile>& list);

// True when the file is gone afterwards (also when it never existed). A failed
// deletion answers false when quiet, else raises EvqFileUtError "Can not
// delete file <name> due to error <EOSError message>", with the error code.
bool DeleteFileChecked(const std::string& fileName, bool quiet);

// Makes source the target, keeping the old target as backup when backup is
// given (an older backup is deleted first). The target is never missing:
// the new file is moved over it in one rename, and the backup is made as a
// second name of the old file. With useCopy source stays and a copy written
// beside the target replaces it. Raises EvqFileUtError "Can not delete file
// %s due to error with code %d" / "Can not rename file %s due to error with
// code %d". Returns true.
bool ReplaceFileChecked(const std::string& target, const std::string& source, const std::string& backup, bool useCopy);

// Copies source to destination as the copy flags say; false with errno set on
// failure, never an exception. With cfOwnThread the copy runs in its own OS
// thread while the caller waits in the task kernel, so other tasks keep
// running. With cfThroughWorkFile an existing destination is replaced in one
// rename, and a failed copy leaves no work file.
bool CopyFileChecked(const std::string& source, const std::string& destination, uint8_t flags);

// Whether any entry matches mask.
bool FileMatchExists(std::string_view mask);

// Whether any entry matches mask; name is the first one's name without folder
// (empty when none).
bool FindFirstFileName(std::string_view mask, std::string& name);

// The system's folder for temporary files, with a trailing '/'.
std::string GetTempDir();

// The program's temporary folder (empty at start) that CreateTempFileName
// uses when given no folder.
std::string ProgramTempFolder();
void SetProgramTempFolder(std::string folder);

// Creates a new, empty file with an unpredictable name made from the first
// three characters of prefix, exclusively and readable by the owner only, in
// folder (or the program's temporary folder, or GetTempDir) plus subFolder
// (created when missing). Returns its full name; raises EvqFileUtError.
std::string CreateTempFileName(const std::string& folder, const std::string& subFolder, const std::string& prefix);

}  // namespace vq
