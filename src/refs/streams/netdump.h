// Readable text of a net object stream: the class, the property names of the
// structure part and the tagged values of the data part, indented by nesting.
// For people (vq7-netdump) and for tests; raises ENetStreamError on bad input.
#pragma once

#include <cstddef>
#include <string>

namespace vq {

// Dumps every single-stream object in the bytes, one after another.
std::string NetStreamToText(const void* data, size_t size);
// Dumps one object given as separate structure and data parts.
std::string NetStreamPartsToText(const void* struc, size_t strucSize, const void* data, size_t dataSize);

}  // namespace vq
