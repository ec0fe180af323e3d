// Resources of Windows libraries (PE files) read as data, never loaded or
// run: the RCDATA resource of a name, found through the file's section
// table and resource directory with every offset checked against the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// The largest library file and resource read.
inline constexpr int64_t kMaxPeFile = 64ll << 20;

// The bytes of the RCDATA resource named name (compared without regard to
// case, first language); false (and data empty) when the image is no PE
// file, has no such resource, or any offset leaves the image.
bool ReadPeRcData(std::string_view image, std::string_view name, std::string& data);

// The same for a file: false when it cannot be read or is above kMaxPeFile.
bool ReadPeRcDataFile(const std::string& fileName, std::string_view name, std::string& data);

// The library file of a name from reference data: its file-name part alone
// (after the last "/" or "\"), inside folder; empty for an empty name, "."
// or "..".
std::string DriverLibraryPath(const std::string& folder, const std::string& libraryName);

}  // namespace vq
