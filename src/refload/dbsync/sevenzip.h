// Our own reader and writer for the part of the 7z archive format that
// journals use: a signature header, a header that is plain or encoded and
// encrypted, and one folder of AES-256 (key by iterated SHA-256) over LZMA
// or LZMA2. Archives come from outside: every size and count is checked
// against what the file can hold before anything is allocated, and every
// CRC is checked. Safe for concurrent use (the key cache is locked).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/sysutils.h"

namespace vq {

class TStream;

// A malformed, truncated or altered archive, a wrong password, or a part of
// the format outside the subset.
VQ_DECLARE_EXCEPTION(E7zError, Exception);

struct T7zReadLimits {
  // Key derivations above 2^MaxCyclesPower rounds are refused.
  int MaxCyclesPower = 24;
  // The decoded header is held in memory; larger ones are refused.
  std::int64_t MaxHeaderSize = 64 << 20;
  // Memory a decoder may ask for.
  std::int64_t MaxDecoderMemory = 512 << 20;
  // The item's unpacked size; a larger one is refused before anything is
  // decoded or written (negative: no limit).
  std::int64_t MaxItemSize = -1;
};

// Reads the first item of an archive as it decodes it, so an item of any
// size is never held whole. The header is read and the bounds checked when
// it is made (E7zError); the archive must outlive it.
class T7zItemReader {
 public:
  T7zItemReader(TStream& archive, const std::string& password, const T7zReadLimits& limits = {});
  ~T7zItemReader();
  T7zItemReader(const T7zItemReader&) = delete;
  T7zItemReader& operator=(const T7zItemReader&) = delete;
  // The item's unpacked size.
  std::uint64_t Size() const;
  // Up to n bytes; 0 at the end, once the item's CRC was found right
  // (E7zError otherwise, as for any damage met on the way).
  std::size_t Read(void* buffer, std::size_t n);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};

// Writes the first item of the archive (read from the archive's start) into
// out, decrypting with password. Raises E7zError; out may then hold part of
// the item.
void Extract7zFirstItem(TStream& archive, const std::string& password, TStream& out, const T7zReadLimits& limits = {});

enum class T7zMethod { Lzma, Lzma2 };

// Writes an archive of one item, itemName, holding the whole of input (from
// its position), compressed with method and encrypted with password, header
// included. out must be seekable; the archive starts at its position 0.
void Write7zArchive(TStream& input, TStream& out, const std::string& itemName, const std::string& password,
                    T7zMethod method = T7zMethod::Lzma2);

// Derivations computed since the start (the key cache saves the others).
std::int64_t SevenZipKeyDerivations();

}  // namespace vq
