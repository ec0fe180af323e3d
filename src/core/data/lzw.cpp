#include "core/data/lzw.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/data/componentstream.h"
#include "rtl/streams.h"

namespace vq {

namespace {

constexpr int kTableSize = 5021;
constexpr int kEndCode = 256;
constexpr int kWidenCode = 257;
constexpr int kClearCode = 258;
constexpr int kFirstCode = 259;
constexpr int kMaxCode = 4095;
constexpr int kMaxWidth = 12;
constexpr int kChunk = 1 << 16;

// Collects output bytes and hands them to the target stream in large pieces;
// past its limit it takes nothing more and reports TooLarge.
class ByteSink {
 public:
  explicit ByteSink(TStream* target, int64_t limit = kNoLimit) : target_(target), left_(limit) {
    buffer_.reserve(kChunk + 16);
  }
  explicit ByteSink(std::string* out, int64_t limit = kNoLimit) : out_(out), left_(limit) {}

  void Put(uint8_t b) {
    if (!Take(1)) return;
    if (out_) {
      out_->push_back(static_cast<char>(b));
      return;
    }
    buffer_.push_back(static_cast<char>(b));
    if (buffer_.size() >= kChunk) Flush();
  }
  void Put(const uint8_t* bytes, size_t count) {
    if (!Take(static_cast<int64_t>(count))) return;
    if (out_) {
      out_->append(reinterpret_cast<const char*>(bytes), count);
      return;
    }
    buffer_.append(reinterpret_cast<const char*>(bytes), count);
    if (buffer_.size() >= kChunk) Flush();
  }
  // False once a write of the target came up short.
  bool Flush() {
    if (out_ || buffer_.empty() || failed_) return !failed_;
    const auto n = static_cast<int64_t>(buffer_.size());
    if (target_->Write(buffer_.data(), n) != n) failed_ = true;
    buffer_.clear();
    return !failed_;
  }
  bool Failed() const { return failed_; }
  bool TooLarge() const { return tooLarge_; }

  static constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();

 private:
  bool Take(int64_t count) {
    if (tooLarge_ || count > left_) {
      tooLarge_ = true;
      return false;
    }
    left_ -= count;
    return true;
  }

  TStream* target_ = nullptr;
  std::string* out_ = nullptr;
  std::string buffer_;
  int64_t left_;
  bool failed_ = false;
  bool tooLarge_ = false;
};

// --- compression ------------------------------------------------------------

struct CompressEntry {
  int16_t code;  // 0: empty
  int16_t prefix;
  uint8_t byte;
};

class Compressor {
 public:
  explicit Compressor(ByteSink& sink) : sink_(sink), table_(kTableSize) {}

  void Run(const uint8_t* data, size_t size) {
    if (size == 0) return;
    int prefix = data[0];
    Reset();
    for (size_t i = 1; i < size; ++i) {
      const uint8_t c = data[i];
      int index = prefix ^ (c << 4);
      for (;;) {
        const CompressEntry& e = table_[index];
        if (e.code == 0 || (e.prefix == prefix && e.byte == c)) break;
        index = index + 2048 < kTableSize ? index + 2048 : index - 2973;
      }
      CompressEntry& e = table_[index];
      if (e.code != 0) {
        prefix = e.code;
        continue;
      }
      bool full = false;
      if (next_ > kMaxCode) {
        full = true;
      } else {
        e.code = static_cast<int16_t>(next_++);
        e.prefix = static_cast<int16_t>(prefix);
        e.byte = c;
      }
      WriteCode(prefix);
      prefix = c;
      if (full) {
        PutBits(kClearCode);
        Reset();
      }
    }
    WriteCode(prefix);
    PutBits(kEndCode);
    if (bits_ > 0) sink_.Put(static_cast<uint8_t>(buffer_));
  }

 private:
  void Reset() {
    std::memset(table_.data(), 0, table_.size() * sizeof(CompressEntry));
    width_ = 9;
    limit_ = 511;
    next_ = kFirstCode;
  }
  void PutBits(int code) {
    buffer_ |= static_cast<uint32_t>(code) << bits_;
    bits_ += width_;
    while (bits_ >= 8) {
      sink_.Put(static_cast<uint8_t>(buffer_));
      buffer_ >>= 8;
      bits_ -= 8;
    }
  }
  void WriteCode(int code) {
    while (code >= limit_ && width_ < kMaxWidth) {
      PutBits(kWidenCode);
      ++width_;
      limit_ = (1 << width_) - 1;
    }
    PutBits(code);
  }

  ByteSink& sink_;
  std::vector<CompressEntry> table_;
  int width_ = 9;
  int limit_ = 511;
  int next_ = kFirstCode;
  uint32_t buffer_ = 0;
  int bits_ = 0;
};

// --- decompression ----------------------------------------------------------

// Bytes of the source as the decoder pulls them: either one block in memory
// or a stream read in chunks.
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : pos_(data), end_(data + size) {}
  explicit ByteSource(TStream* stream) : stream_(stream), chunk_(kChunk) {}

  // False at the end of the source.
  bool Next(uint8_t& b) {
    if (pos_ == end_ && !Refill()) return false;
    b = *pos_++;
    return true;
  }
  // Bytes read from the stream but not consumed.
  int64_t Unconsumed() const { return end_ - pos_; }
  TStream* Stream() const { return stream_; }

 private:
  bool Refill() {
    if (!stream_) return false;
    const int64_t n = stream_->Read(chunk_.data(), static_cast<int64_t>(chunk_.size()));
    if (n <= 0) return false;
    pos_ = chunk_.data();
    end_ = pos_ + n;
    return true;
  }
  TStream* stream_ = nullptr;
  std::vector<uint8_t> chunk_;
  const uint8_t* pos_ = nullptr;
  const uint8_t* end_ = nullptr;
};

class Decompressor {
 public:
  Decompressor(ByteSource& source, ByteSink& sink) : source_(source), sink_(sink) {}

  int Run() {
    // An empty source is an empty result; anything else must reach the end code.
    uint8_t first;
    if (!source_.Next(first)) return kLZWOk;
    buffer_ = first;
    bits_ = 8;
    int code;
    if (!StartTable(code)) return kLZWCorrupt;
    if (code == kEndCode) return Done();
    if (sink_.TooLarge()) return kLZWTooLarge;
    for (;;) {
      if (!ReadCode(code)) return kLZWCorrupt;
      if (code == kEndCode) return Done();
      if (code == kWidenCode) {
        // A width beyond 12 bits cannot come from the coder.
        if (width_ >= kMaxWidth) return kLZWCorrupt;
        ++width_;
        continue;
      }
      if (code == kClearCode) {
        if (!StartTable(code)) return kLZWCorrupt;
        if (code == kEndCode) return Done();
        if (sink_.TooLarge()) return kLZWTooLarge;
        continue;
      }
      int top = 0;
      int walk = code;
      if (code >= next_) {
        // Only the code the coder has just made may be ahead of the table.
        if (code != next_) return kLZWCorrupt;
        stack_[top++] = lastFirst_;
        walk = previous_;
      }
      while (walk > 255) {
        if (walk >= next_ || top >= kTableSize) return kLZWCorrupt;
        stack_[top++] = bytes_[walk];
        walk = prefixes_[walk];
      }
      if (top >= kTableSize) return kLZWCorrupt;
      stack_[top++] = static_cast<uint8_t>(walk);
      lastFirst_ = static_cast<uint8_t>(walk);
      for (int i = top - 1; i >= 0; --i) out_[top - 1 - i] = stack_[i];
      sink_.Put(out_.data(), static_cast<size_t>(top));
      if (next_ <= kMaxCode) {
        prefixes_[next_] = static_cast<int16_t>(previous_);
        bytes_[next_] = lastFirst_;
        ++next_;
      }
      previous_ = code;
      if (sink_.TooLarge()) return kLZWTooLarge;
      if (sink_.Failed()) return kLZWWriteFailed;
    }
  }

 private:
  int Done() { return sink_.Flush() ? kLZWOk : kLZWWriteFailed; }

  // Resets the table and takes its first code, which must be a literal (or the end).
  bool StartTable(int& code) {
    width_ = 9;
    next_ = kFirstCode;
    if (!ReadCode(code)) return false;
    if (code == kEndCode) return true;
    if (code > 255) return false;
    sink_.Put(static_cast<uint8_t>(code));
    previous_ = code;
    lastFirst_ = static_cast<uint8_t>(code);
    return true;
  }

  bool ReadCode(int& code) {
    while (bits_ < width_) {
      uint8_t b;
      if (!source_.Next(b)) return false;
      buffer_ |= static_cast<uint32_t>(b) << bits_;
      bits_ += 8;
    }
    code = static_cast<int>(buffer_ & ((1u << width_) - 1));
    buffer_ >>= width_;
    bits_ -= width_;
    return true;
  }

  ByteSource& source_;
  ByteSink& sink_;
  std::array<int16_t, kMaxCode + 1> prefixes_{};
  std::array<uint8_t, kMaxCode + 1> bytes_{};
  std::array<uint8_t, kTableSize> stack_{};
  std::array<uint8_t, kTableSize> out_{};
  int width_ = 9;
  int next_ = kFirstCode;
  int previous_ = 0;
  uint8_t lastFirst_ = 0;
  uint32_t buffer_ = 0;
  int bits_ = 0;
};

}  // namespace

int LZWCompress(TStream& source, TStream& target) {
  const std::string data = ReadRestOfStream(source);
  ByteSink sink(&target);
  auto coder = std::make_unique<Compressor>(sink);
  coder->Run(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return sink.Flush() ? kLZWOk : kLZWWriteFailed;
}

int LZWDecompress(TStream& source, TStream& target, int64_t maxSize) {
  ByteSource input(&source);
  ByteSink sink(&target, maxSize);
  auto decoder = std::make_unique<Decompressor>(input, sink);
  const int result = decoder->Run();
  // Leave the source just behind the bytes the decoder used.
  if (input.Unconsumed() > 0) source.Seek(-input.Unconsumed(), soCurrent);
  if (result == kLZWOk) return sink.Flush() ? kLZWOk : kLZWWriteFailed;
  sink.Flush();
  return result;
}

int LZWCompressBytes(std::string_view data, std::string& out) {
  out.clear();
  out.reserve(data.size() / 2 + 16);
  ByteSink sink(&out);
  auto coder = std::make_unique<Compressor>(sink);
  coder->Run(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  return kLZWOk;
}

int LZWDecompressBytes(std::string_view data, std::string& out, int64_t maxSize) {
  out.clear();
  ByteSource input(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  ByteSink sink(&out, maxSize);
  auto decoder = std::make_unique<Decompressor>(input, sink);
  const int result = decoder->Run();
  // What was unpacked of a bomb goes at once.
  if (result == kLZWTooLarge) std::string().swap(out);
  return result;
}

}  // namespace vq
