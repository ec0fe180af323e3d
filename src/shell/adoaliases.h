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
// Builds and uploads the container of base when there is one.
void DefaultUploadExportDescriptions(const std::string& baseName);
inline Hook<void(const std::string& baseName)> ADOExportDescriptionsHook{&DefaultUploadExportDescriptions};

}  // namespace vq
