// libFuzzer target: random bytes into the LZW decoder, and every input through
// a pack and unpack that must give it back. A refusal (result 2, or 3 past the
// bound) is correct; a crash, a sanitizer report or a round trip that changes
// the data is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/data/lzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string out;
  const int result = vq::LZWDecompressBytes(bytes, out, int64_t{16} << 20);
  if (result != vq::kLZWOk && result != vq::kLZWCorrupt && result != vq::kLZWTooLarge) std::abort();
  std::string packed, back;
  vq::LZWCompressBytes(bytes, packed);
  if (vq::LZWDecompressBytes(packed, back, int64_t(bytes.size())) != vq::kLZWOk || back != bytes) std::abort();
  return 0;
}
