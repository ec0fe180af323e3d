// The column descriptions the data export sends ahead of an export that asks
// for them: the property captions of the main and the alternative language
// written as alias texts into a folder, packed into a resource container and
// uploaded to the reference server, which comments the exported columns
// from them. GUI thread only (the translation language is switched).
#pragma once

#include <string>

#include "rtl/hook.h"

namespace vq {

// Where the server expects the containers.
inline constexpr const char* kReferenceAliasesUpload = "%TEMP%\\srvVQ7Aliases.VQ7bak";
inline constexpr const char* kCheckTableAliasesUpload = "%TEMP%\\srvChkAliases.VQ7bak";

// "M" / "A" + "VQ7Aliases" in folder: the captions of the alias group that
// applies to every class, in translation language 0 and 1 (the second only
// when a second language is loaded). Empty sets are not written; answers the
// number of files written.
int WriteReferenceAliasFiles(const std::string& folder);
// "M" / "A" + table name in folder for every check table (collection 122):
// one entry per field (field name, description as caption, display name as
// help). Answers the number of files written.
int WriteCheckTableAliasFiles(const std::string& folder);

// The container for base ("VQ7" the references, "CheckBase" the check
// tables, anything else none; without regard to case) written into a fresh
// private folder under tempRoot; "" when there is nothing to describe.
std::string BuildExportDescriptions(const std::string& baseName, const std::string& tempRoot);
// Where the server expects the container of base; "" for a base without one.
std::string ExportDescriptionsDestination(const std::string& baseName);

// The container of one export step: built on the GUI thread (the
// translation language is switched meanwhile), uploaded from the step's
// task, removed with its folder at the end.
class TExportDescriptions {
 public:
  explicit TExportDescriptions(const std::string& baseName);
  ~TExportDescriptions();
  TExportDescriptions(const TExportDescriptions&) = delete;
  TExportDescriptions& operator=(const TExportDescriptions&) = delete;
  // Uploads the container when there is one.
  void Upload() const;
  const std::string& File() const { return file_; }

 private:
  std::string file_, destination_;
};

// Uploads a container to the reference server as destination.
void DefaultUploadExportDescriptions(const std::string& file, const std::string& destination);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<void(const std::string& file, const std::string& destination)> ADOExportDescriptionsHook{
    &DefaultUploadExportDescriptions};

}  // namespace vq
