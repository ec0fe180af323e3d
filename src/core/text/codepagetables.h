// Byte tables of the single-byte Windows code pages, built once from iconv:
// each byte to its unit and each unit back to its byte, so conversions of
// stored texts run as table lookups. Safe for concurrent use.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vq {

struct SingleByteTable {
  int CodePage = 0;
  // Bytes the code page leaves undefined map to the unit of the same value.
  std::array<char16_t, 256> ToWide{};
  // For each UTF-16 unit the byte that maps to it (the lowest), or -1.
  std::vector<int16_t> FromWide;
};

// The table of a single-byte code page (0: the system 8-bit code page), or
// null for multi-byte code pages. Raises ECharsetError for a code page the
// platform does not know.
const SingleByteTable* SingleByteCodePage(int codePage);

}  // namespace vq
