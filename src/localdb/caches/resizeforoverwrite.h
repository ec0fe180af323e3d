// Room in a string for bytes about to be written over, without the zero
// fill of resize: whole-file reads land in the collection's own string.
#pragma once

#include <cstddef>
#include <string>

namespace vq {

// Sets s's size to size; the bytes past its old size are unspecified until
// the caller writes them (every one, before they are read). Bytes up to the
// old size stay.
void ResizeForOverwrite(std::string& s, std::size_t size);

}  // namespace vq
