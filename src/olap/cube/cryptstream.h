// A cache stream whose file is enciphered block by block: each 64 KiB block
// is scattered by a key-derived permutation and chained word by word with a
// key stream, so any 1 MiB window can be read or written alone. Carries the
// exchange files with the cube builder; the logical size is kept by the
// users of the stream, not in the file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/data/memstream.h"

namespace vq {

class TCryptStream : public TCacheStream {
 public:
  static constexpr int64_t BlockSize = 65536;
  // The multiplier of the key generator (state := state * multiplier + 1
  // mod 2^32); the cube builder uses the same one.
  static constexpr uint32_t KeyMultiplier = 0x08088405u;

  TCryptStream(int handle, uint32_t key1, uint32_t key2, int64_t logicalSize);
  // Writes a pending window back, then takes the new key and drops the window.
  void SetKey(uint32_t key1, uint32_t key2);
  // The file takes the size rounded up to whole blocks; the logical size
  // only shrinks here (writes make it grow).
  void SetSize64(int64_t newSize) override;

  // One block in place; exposed for the exchange with the builder.
  void EncipherBlock(const uint8_t* plain, uint8_t* cipher) const;
  void DecipherBlock(const uint8_t* cipher, uint8_t* plain) const;

 protected:
  void ReadWindowAt(int64_t pos) override;
  void WriteWindowAt(int64_t pos) override;

 private:
  uint32_t key2_ = 0;
  std::unique_ptr<std::array<uint32_t, BlockSize / 4>> keyStream_;
  std::unique_ptr<std::array<uint16_t, BlockSize>> permutation_;
};

// The 8 bytes of a 64-bit integer, least significant first.
void WriteInt64Bytes(TStream& stream, int64_t value);
// WriteInt64Bytes of the length, then the characters.
void WriteCryptString(TStream& stream, const std::string& text);
// A string as WriteCryptString writes it; EReadError when its length goes
// beyond the bytes left.
std::string ReadCryptString(TStream& stream);
// The whole stream from position 0.
std::string ReadAllAsString(TStream& stream);
void WriteStreamInteger(TStream& stream, int32_t value);
void WriteStreamSmallInt(TStream& stream, int16_t value);
// A 4-byte length, then the characters.
void WriteStreamString(TStream& stream, const std::string& text);
// Both present, of one size and the same bytes.
bool SameStreamContent(TStream* first, TStream* second);

}  // namespace vq
