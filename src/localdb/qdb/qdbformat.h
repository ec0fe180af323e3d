// Byte layout of a QDB file: sizes, offsets of the table head's fields and
// little-endian access helpers shared by the engine, its checks and tools.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace vq::qdbformat {

constexpr std::uint32_t kMagic = 0xAF52C369;
constexpr std::uint32_t kHeadSize = 32768;
constexpr std::uint16_t kHeadReadSize = 31744;
constexpr std::uint64_t kDatabaseLockByte = 32767;
constexpr int kMaxPageSize = 65024;
constexpr std::uint32_t kDirectorySize = 49152;
constexpr std::uint32_t kDirectoryMax = 12286;
constexpr std::uint32_t kLastPageNext = 2147483647;
constexpr int kPageHeader = 6;
constexpr int kHistorySize = 21;
constexpr int kMaxDateDay = 401768;

// Table head fields.
constexpr int hRecPages = 2, hBlobPages = 6, hRecFirst = 10, hBlobFirst = 14, hRecCount = 18, hBlobEnd = 22,
              hChange = 26, hDirectory = 30, hFlags = 46, hChain = 47, hPageNo = 48, hFirst = 52, hCount = 56,
              hTarget = 60, hHistCount = 80, hHistNewest = 81, hHistory = 82;
// kPendingMerge: a packet of records is being merged into key order from
// its copy in the spare pages after the new last record (see TOTable).
constexpr std::uint8_t kPendingWrite = 1, kPendingDelete = 2, kPendingInsert = 4, kPendingMerge = 8;

inline std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void Put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutShortString(std::uint8_t* p, const std::string& s, std::size_t max) {
  const std::size_t n = std::min(s.size(), max);
  p[0] = static_cast<std::uint8_t>(n);
  std::memcpy(p + 1, s.data(), n);
}

// The size a field of this type takes for a declared size (0 for a bad type).
inline int FieldSizeFor(int type, int declared) {
  switch (type) {
    case 0:
      return 1;
    case 1:
      return 2;
    case 2:
      return 4;
    case 3:
      return 8;
    case 4:
      return 4;
    case 5:
      return declared < 256 ? declared + 1 : 256;
    case 6:
      return declared;
    case 7:
      return 8;
    case 8:
      return 8;
    default:
      return 0;
  }
}

// Whether a size read from a file fits its type.
inline bool FieldSizeValid(int type, int size) {
  switch (type) {
    case 5:
      return size >= 1 && size <= 256;
    case 6:
      return size >= 1;
    default:
      return type <= 8 && FieldSizeFor(type, 0) == size;
  }
}

}  // namespace vq::qdbformat
