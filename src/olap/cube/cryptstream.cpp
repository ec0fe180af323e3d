#include "olap/cube/cryptstream.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int64_t kBlocksPerWindow = TCacheStream::WindowSize / TCryptStream::BlockSize;

uint32_t LoadWord(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreWord(uint8_t* p, uint32_t w) {
  p[0] = uint8_t(w);
  p[1] = uint8_t(w >> 8);
  p[2] = uint8_t(w >> 16);
  p[3] = uint8_t(w >> 24);
}

[[noreturn]] void Fail(const char* what) { throw csError(std::string(what) + std::to_string(errno)); }

}  // namespace

TCryptStream::TCryptStream(int handle, uint32_t key1, uint32_t key2, int64_t logicalSize)
    : TCacheStream(handle, logicalSize),
      keyStream_(std::make_unique<std::array<uint32_t, BlockSize / 4>>()),
      permutation_(std::make_unique<std::array<uint16_t, BlockSize>>()) {
  SetKey(key1, key2);
}

void TCryptStream::SetKey(uint32_t key1, uint32_t key2) {
  FlushWindow();
  key2_ = key2;
  uint32_t state = key1;
  uint32_t step = key1;
  while (int32_t(step) < 3) {
    state = step * KeyMultiplier + 1;
    step = state & 0xFFFF;
  }
  if (step % 2 == 0) --step;
  for (uint32_t i = 0; i < BlockSize; ++i) (*permutation_)[i] = uint16_t(step * (i + 1));
  for (auto& word : *keyStream_) {
    state = state * KeyMultiplier + 1;
    word = state;
  }
  DropWindow();
}

void TCryptStream::EncipherBlock(const uint8_t* plain, uint8_t* cipher) const {
  for (int64_t i = 0; i < BlockSize; ++i) cipher[(*permutation_)[size_t(i)]] = plain[i];
  uint32_t previous = key2_;
  for (size_t j = 0; j < keyStream_->size(); ++j) {
    const uint32_t word = LoadWord(cipher + 4 * j);
    StoreWord(cipher + 4 * j, word ^ previous ^ (*keyStream_)[j]);
    previous = word;
  }
}

void TCryptStream::DecipherBlock(const uint8_t* cipher, uint8_t* plain) const {
  std::vector<uint8_t> work(cipher, cipher + BlockSize);
  uint32_t previous = key2_;
  for (size_t j = 0; j < keyStream_->size(); ++j) {
    const uint32_t word = LoadWord(work.data() + 4 * j) ^ previous ^ (*keyStream_)[j];
    StoreWord(work.data() + 4 * j, word);
    previous = word;
  }
  for (int64_t i = 0; i < BlockSize; ++i) plain[i] = work[(*permutation_)[size_t(i)]];
}

void TCryptStream::ReadWindowAt(int64_t pos) {
  if (FileSeek(0, pos) != pos) Fail("Can not read crypted file. Win err=");
  std::memset(Buffer.get(), 0, size_t(WindowSize));
  std::vector<uint8_t> block(BlockSize);
  for (int64_t b = 0; b < kBlocksPerWindow && pos + b * BlockSize < FileSize; ++b) {
    int64_t done = 0;
    while (done < BlockSize) {
      const ssize_t n = ::read(handle_, block.data() + done, size_t(BlockSize - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("Can not read crypted file. Win err=");
      done += n;
    }
    DecipherBlock(block.data(), Buffer.get() + b * BlockSize);
  }
}

void TCryptStream::WriteWindowAt(int64_t pos) {
  if (FileSeek(0, pos) != pos) Fail("Can not write crypted file. Win err=");
  std::vector<uint8_t> block(BlockSize);
  for (int64_t b = 0; b < kBlocksPerWindow; ++b) {
    EncipherBlock(Buffer.get() + b * BlockSize, block.data());
    int64_t done = 0;
    while (done < BlockSize) {
      const ssize_t n = ::write(handle_, block.data() + done, size_t(BlockSize - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("Can not write crypted file. Win err=");
      done += n;
    }
  }
}

void TCryptStream::SetSize64(int64_t newSize) {
  const int64_t fileSize = (newSize + BlockSize - 1) / BlockSize * BlockSize;
  if (handle_ >= 0 && ::ftruncate(handle_, fileSize) != 0)
    throw EStreamError(std::string("Cannot resize file. ") + std::strerror(errno));
  if (newSize < FileSize) FileSize = newSize;
  if (WindowStart >= fileSize) DropWindow();
  if (FilePos > FileSize) FilePos = FileSize;
}

void WriteInt64Bytes(TStream& stream, int64_t value) {
  for (int i = 0; i < 8; ++i) {
    const uint8_t byte = uint8_t(uint64_t(value) >> (8 * i));
    stream.WriteBuffer(&byte, 1);
  }
}

void WriteCryptString(TStream& stream, const std::string& text) {
  WriteInt64Bytes(stream, int64_t(text.size()));
  if (!text.empty()) stream.WriteBuffer(text.data(), int64_t(text.size()));
}

std::string ReadCryptString(TStream& stream) {
  uint8_t bytes[8];
  stream.ReadBuffer(bytes, 8);
  uint64_t length = 0;
  for (int i = 7; i >= 0; --i) length = (length << 8) | bytes[i];
  const int64_t left = stream.Size() - stream.Position();
  if (length > uint64_t(left)) throw EReadError("Stream read error");
  std::string text(size_t(length), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), int64_t(text.size()));
  return text;
}

std::string ReadAllAsString(TStream& stream) {
  stream.SetPosition(0);
  std::string text(size_t(stream.Size()), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), int64_t(text.size()));
  return text;
}

void WriteStreamInteger(TStream& stream, int32_t value) {
  uint8_t bytes[4];
  StoreWord(bytes, uint32_t(value));
  stream.WriteBuffer(bytes, 4);
}

void WriteStreamSmallInt(TStream& stream, int16_t value) {
  const uint8_t bytes[2] = {uint8_t(value), uint8_t(uint16_t(value) >> 8)};
  stream.WriteBuffer(bytes, 2);
}

void WriteStreamString(TStream& stream, const std::string& text) {
  WriteStreamInteger(stream, int32_t(text.size()));
  if (!text.empty()) stream.WriteBuffer(text.data(), int64_t(text.size()));
}

bool SameStreamContent(TStream* first, TStream* second) {
  if (first == nullptr || second == nullptr || first->Size() != second->Size()) return false;
  return ReadAllAsString(*first) == ReadAllAsString(*second);
}

}  // namespace vq
