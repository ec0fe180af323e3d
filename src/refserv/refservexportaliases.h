// The column descriptions of the export into PostgreSQL: the manager
// uploads the property captions of its language as a resource container
// ("%TEMP%\srvVQ7Aliases.VQ7bak" for the references, "%TEMP%\srvChkAliases.VQ7bak"
// for the check tables) before an export that asks for descriptions; the
// export turns them into column comments. The container comes from the
// network, so it is size-capped and read without trust.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "refserv/refservsqlexport.h"

namespace vq {

inline constexpr const char* kReferenceDescriptions = "srvVQ7Aliases.VQ7bak";
inline constexpr const char* kCheckTableDescriptions = "srvChkAliases.VQ7bak";
inline constexpr std::uint64_t kMaxDescriptionUploadBytes = std::uint64_t(64) << 20;

// The name of a description upload ("%TEMP%\" and one of the two names,
// without regard to case), or "" for any other destination.
std::string ExportDescriptionUploadName(const std::string& destination);

// The completed description upload of that name on the calling connection,
// taken from it (the caller removes the file); "" when there is none.
std::string TakeExportDescriptionUpload(const std::string& name);

// The comments of one alias text (the inspector's text form: "[band=...]"
// lines and "Name[^class] [options]=Caption[//help]" lines) for table
// ("" for every table having such a column). Properties without a caption
// give none.
std::vector<TColumnComment> AliasTextComments(const std::string& text, const std::string& table);

// The comments of a container's bytes: every file "M" + set (the main
// language; "A" + set where the main one is missing), set "VQ7Aliases" for
// every table, any other set naming its table. EConvertError when the bytes
// are no container.
std::vector<TColumnComment> DescriptionContainerComments(const std::string& bytes);

// Takes the connection's upload of that name and reads its comments; none
// without an upload. The file is removed.
std::vector<TColumnComment> TakeDescriptionComments(const std::string& name);

}  // namespace vq
