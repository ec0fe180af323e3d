// Built as C++23 on its own (outside the unity batches): resize_and_overwrite
// is there, and std::string is the same type, with the same layout, in every
// dialect the library supports.
#include "localdb/caches/resizeforoverwrite.h"

namespace vq {

void ResizeForOverwrite(std::string& s, std::size_t size) {
#if defined(__cpp_lib_string_resize_and_overwrite)
  // The room handed over may be larger than asked (GCC 12 gives a grown
  // capacity): the size is the one asked for.
  s.resize_and_overwrite(size, [size](char*, std::size_t) { return size; });
#else
  s.resize(size);
#endif
}

}  // namespace vq
