// zlib's CRC-32 for the collection file cache, which sums every block it
// loads: carry-less folding on 32-byte vectors where the processor has it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vq {

// The CRC-32 of the bytes before data (crc; 0 for none) continued over the
// size bytes at data: zlib's crc32(crc, data, size).
std::uint32_t Crc32Fold(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace vq
