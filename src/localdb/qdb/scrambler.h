// The local file scrambler: a keyed, length-preserving, reversible transform
// of a byte range with a 16-bit checksum of the plain bytes. QDB files, blob
// files and cache files keep their contents opaque with it; it is no cipher.
// A scrambler object has no shared state; each file object owns its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace vq {

// The sum modulo 65536 of start and the range read as little-endian 16-bit
// words; an odd last byte is added on its own.
std::uint16_t ScramblerChecksum(std::uint16_t start, const std::uint8_t* data, std::size_t length);

// The interface both scramblers share. Ranges are [offset, length) of buf.
class TBaseScrambler {
 public:
  virtual ~TBaseScrambler() = default;
  virtual void SetKey(std::string_view key) = 0;
  virtual void Encode(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const = 0;
  virtual void Decode(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const = 0;
  virtual std::uint16_t Checksum(const std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const = 0;
  // Decodes length bytes of source into target (the same range, or ranges
  // apart) and answers the checksum of the plain bytes: Decode and Checksum
  // of the target in one.
  virtual std::uint16_t DecodeCopy(const std::uint8_t* source, std::uint8_t* target, std::uint16_t length) const;
  // 1 for the keyed scrambler, 0 for the pass-through one; QDB heads store it.
  virtual std::uint16_t Version() const = 0;
};

// The keyed transform. Its constants are frozen: files written with other
// constants cannot be read back.
class TScrambler final : public TBaseScrambler {
 public:
  static constexpr int kKeyBytes = 13;
  // Only the first 128 characters of the key count.
  void SetKey(std::string_view key) override;
  void Encode(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const override;
  // Ranges of 56 bytes or more take the one-pass decode of DecodeCopy where
  // the processor has 64-byte byte shuffles; others go as DecodeNarrow.
  void Decode(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const override;
  std::uint16_t Checksum(const std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const override;
  // Where the processor has 64-byte byte shuffles, one pass that reads the
  // encoded bytes once and sums the plain words as it stores them (Decode
  // of 56 bytes or more takes the same pass in place).
  std::uint16_t DecodeCopy(const std::uint8_t* source, std::uint8_t* target, std::uint16_t length) const override;
  std::uint16_t Version() const override { return 1; }

  // The expanded key: six little-endian words, then one byte.
  const std::uint8_t* ExpandedKey() const { return key_; }
  // Decode without the 64-bit lanes (the lane path must give the same bytes).
  void DecodeBytewise(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const;
  // Decode on 16- or 32-byte vectors (64-bit lanes without SSE2), as on
  // processors without 64-byte byte shuffles.
  void DecodeNarrow(std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const;
  // DecodeCopy as on those processors: with 32-byte vectors, the checksum
  // is summed in DecodeNarrow's last pass.
  std::uint16_t DecodeCopyNarrow(const std::uint8_t* source, std::uint8_t* target, std::uint16_t length) const;

 private:
  std::uint16_t Word(int i) const { return static_cast<std::uint16_t>(key_[2 * i] | (key_[2 * i + 1] << 8)); }
  // The six words and the key byte, as the one-pass decode takes them.
  std::array<std::uint16_t, 7> FusedKey() const {
    return {Word(0), Word(1), Word(2), Word(3), Word(4), Word(5), key_[12]};
  }
  std::uint8_t key_[kKeyBytes] = {};
};

// Leaves bytes as they are; its checksum is always 21315. Blob and cache
// files use it in pass-through mode, and QDB files written before their
// pass-through mode had a checksum (head version 0) are read with it.
class TNullScrambler final : public TBaseScrambler {
 public:
  void SetKey(std::string_view) override {}
  void Encode(std::uint8_t*, std::uint16_t, std::uint16_t) const override {}
  void Decode(std::uint8_t*, std::uint16_t, std::uint16_t) const override {}
  std::uint16_t Checksum(const std::uint8_t*, std::uint16_t, std::uint16_t) const override { return 21315; }
  std::uint16_t Version() const override { return 0; }
};

// Leaves bytes as they are, with a real checksum of the plain bytes (the
// keyed scrambler's sum from another start), so a flipped bit in a
// pass-through QDB file is found as in a keyed one. QDB heads store 2.
class TSummedNullScrambler final : public TBaseScrambler {
 public:
  void SetKey(std::string_view) override {}
  void Encode(std::uint8_t*, std::uint16_t, std::uint16_t) const override {}
  void Decode(std::uint8_t*, std::uint16_t, std::uint16_t) const override {}
  std::uint16_t Checksum(const std::uint8_t* buf, std::uint16_t length, std::uint16_t offset) const override;
  std::uint16_t Version() const override { return 2; }
};

// Whether a QDB head's scrambler version is one of the pass-through ones.
inline bool IsPassThroughScramblerVersion(std::uint16_t version) { return version == 0 || version == 2; }
// The pass-through scrambler of that head version (0 or 2).
std::unique_ptr<TBaseScrambler> PassThroughScrambler(std::uint16_t version);

// True when the process was started with the switch "aqtime" ("-" or "/",
// any case); read once.
bool UseNullScrambler();
// Fixes UseNullScrambler from these arguments (program start; tests).
void SetUseNullScramblerFromArgs(int argc, const char* const* argv);
void SetUseNullScrambler(bool value);

// A pass-through scrambler when UseNullScrambler, else a keyed one.
std::unique_ptr<TBaseScrambler> CreateScrambler();
// The same for QDB files, whose pass-through scrambler carries a checksum.
std::unique_ptr<TBaseScrambler> CreateQdbScrambler();

}  // namespace vq
