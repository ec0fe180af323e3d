// Named data blobs compiled into the program (pictures, templates, schemas),
// which other units read into streams by type and name. Program files on
// disk are never rewritten: storing resources into them is refused.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vq {

class TStream;

// The module whose resources are asked for: the running program. Loaded
// libraries carry no compiled-in resources.
inline constexpr void* HInstance = nullptr;
// The type of raw data resources.
inline constexpr std::string_view RT_RCDATA = "RCDATA";

// Makes data the program's resource of that type and name (both compared
// without case), replacing an earlier one. data must live as long as the
// program, as compiled-in data does.
void RegisterResource(std::string_view resourceType, std::string_view resourceName, std::span<const uint8_t> data);

// False when module has no such resource; otherwise sets the stream's size
// to the resource's size, writes its bytes at the stream's position and
// answers true. Raises what the stream raises.
bool LoadResourceToStream(const void* module, std::string_view resourceType, std::string_view resourceName,
                          TStream& stream);

// Always false: resources of program files on disk are not replaced; the
// stream is left untouched.
bool StoreResourceFromStream(const std::string& exeFileName, std::string_view resourceType,
                             std::string_view resourceName, TStream& stream);

// Always false: the program carries no template server library, so no file
// is written.
bool SaveEmbeddedServerLibrary(const std::string& fileName);

}  // namespace vq
