// Byte level of the net object stream: value tags, the integer, string and
// float encodings, and a bounded little-endian reader that checks every size
// and count against the bytes that remain before it allocates anything.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

// A malformed or truncated net stream (a stream read error). Raised by every
// reading layer.
VQ_DECLARE_EXCEPTION(ENetStreamError, EReadError);

// The one-byte tag in front of every value of the data part.
enum class TNetTag : uint8_t {
  End = 0,
  List = 1,
  Int8 = 2,
  Int16 = 3,
  Int32 = 4,
  Extended = 5,
  String = 6,
  Ident = 7,
  False = 8,
  True = 9,
  Binary = 10,
  Set = 11,
  LongString = 12,
  Nil = 13,
  Collection = 14,
  Single = 15,
  Currency = 16,
  Date = 17,
  WideString = 18,
  Int64 = 19,
  Utf8String = 20,
};

constexpr uint8_t kNetLastTag = 20;
constexpr double kNetMsPerDay = 86400000.0;

// Readable name of a tag ("Int8", "LongString", ...); "Tag<n>" for unknown bytes.
std::string NetTagName(uint8_t tag);

// Converts a double to the 10 bytes of an x87 80-bit extended value. Exact for
// every double, NaN and infinity included.
void DoubleToExtended(double value, uint8_t out[10]);
// Converts 10 extended bytes to the nearest double (ties to even); values out of
// the double range become infinity or zero.
double ExtendedToDouble(const uint8_t in[10]);

// A date-time as whole milliseconds since 1899-12-30 (rounded half to even).
// Raises ENetStreamError for values that do not fit in 64 bits.
int64_t DateTimeToNetMs(double value);
double NetMsToDateTime(int64_t ms);

// True when every byte is below 128.
bool IsAsciiText(std::string_view s);

// Appends tagged values to a byte string (the data part of a net stream). The
// writer stores straight into the string's storage past the written end, so
// the string holds exactly the written bytes only after Flush() and when the
// writer is destroyed.
class TNetDataWriter {
 public:
  explicit TNetDataWriter(std::string& out) : out_(&out), len_(out.size()) {}
  ~TNetDataWriter() { Flush(); }
  TNetDataWriter(const TNetDataWriter&) = delete;
  TNetDataWriter& operator=(const TNetDataWriter&) = delete;

  // Cuts the string to the written bytes.
  void Flush() {
    if (out_->size() != len_) out_->resize(len_);
  }
  // Continues at the string's current end (after it was cleared or moved from).
  void Restart() { len_ = out_->size(); }
  size_t Size() const { return len_; }

  void WriteTag(TNetTag tag) { WriteByte(static_cast<uint8_t>(tag)); }
  void WriteByte(uint8_t b) {
    *Room(1) = static_cast<char>(b);
    ++len_;
  }
  void WriteRaw(const void* data, size_t n) {
    char* p = Room(n);
    // Names and short texts dominate: a plain loop beats a library call there.
    if (n <= 16) {
      for (size_t i = 0; i < n; ++i) p[i] = static_cast<const char*>(data)[i];
    } else {
      std::memcpy(p, data, n);
    }
    len_ += n;
  }
  void WriteLE(uint64_t v, int bytes);

  // The smallest of int8, int16, int32; int64 outside the int32 range.
  void WriteInteger(int64_t v);
  // Bytes as they are: tag 6 below 256 bytes, else tag 12.
  void WriteAnsiString(std::string_view bytes);
  // text as WriteAnsiString when it is pure ASCII (checked while copying);
  // false, with nothing written, otherwise.
  bool WriteAsciiText(std::string_view text);
  // Internal text through the general string writer: pure ASCII as 6/12, else UTF-8 (tag 20).
  void WriteString(std::string_view utf8);
  // Wide text (given as UTF-8): UTF-8 tag 20 when shorter than twice its UTF-16
  // length, 6/12 when pure ASCII, else tag 18 with UTF-16 units.
  void WriteWideString(std::string_view utf8);
  void WriteWideUnits(std::u16string_view units);
  // Names "False", "True", "Null", "nil" (any case) become their tags; others tag 7.
  void WriteIdent(std::string_view ident);
  void WriteBoolean(bool v) { WriteTag(v ? TNetTag::True : TNetTag::False); }
  void WriteExtended(double v);
  void WriteSingle(float v);
  void WriteCurrency(int64_t scaled);
  void WriteDate(double v);
  // TDateTime as integer milliseconds.
  void WriteDateTimeMs(double v) { WriteInteger(DateTimeToNetMs(v)); }
  void WriteBinary(std::string_view bytes);
  // A 1-byte-length name without tag (plain form property names, set members).
  void WriteShortName(std::string_view name);

 private:
  void WriteTagged(TNetTag tag, uint64_t v, int bytes);
  char* Room(size_t n) {
    if (out_->size() - len_ < n) Grow(n);
    return out_->data() + len_;
  }
  void Grow(size_t n);

  std::string* out_;
  size_t len_;
};

// Reads a contiguous byte range with bounds checks. Every failure raises
// ENetStreamError naming what was expected and the offset.
class TNetByteReader {
 public:
  TNetByteReader() = default;
  TNetByteReader(const void* data, size_t size)
      : begin_(static_cast<const uint8_t*>(data)), p_(begin_), end_(begin_ + size) {}

  size_t Remaining() const { return static_cast<size_t>(end_ - p_); }
  size_t Position() const { return static_cast<size_t>(p_ - begin_); }
  size_t Size() const { return static_cast<size_t>(end_ - begin_); }
  void SetPosition(size_t pos);
  bool AtEnd() const { return p_ == end_; }
  const uint8_t* Current() const { return p_; }

  // Raises unless n bytes remain; `what` names the item for the message.
  // The check and the one-byte reads stay inline: every tag, entry and
  // property of an image goes through them; the failure is out of line.
  [[gnu::always_inline]] void Need(size_t n, const char* what) const {
    if (n > Remaining()) [[unlikely]]
      NeedFailed(n, what);
  }
  uint8_t ReadU8(const char* what = "byte") {
    Need(1, what);
    return *p_++;
  }
  uint8_t PeekU8(const char* what = "byte") const {
    Need(1, what);
    return *p_;
  }
  [[gnu::always_inline]] uint64_t ReadLE(int bytes, const char* what) {
    Need(static_cast<size_t>(bytes), what);
    uint64_t v = 0;
    // The fixed widths as one load each: the byte loop is not folded into one.
    if constexpr (std::endian::native == std::endian::little) {
      if (bytes == 2) {
        v = LoadAs<uint16_t>();
      } else if (bytes == 4) {
        v = LoadAs<uint32_t>();
      } else if (bytes == 8) {
        v = LoadAs<uint64_t>();
      } else {
        for (int i = 0; i < bytes; ++i) v |= uint64_t{p_[i]} << (8 * i);
      }
    } else {
      for (int i = 0; i < bytes; ++i) v |= uint64_t{p_[i]} << (8 * i);
    }
    p_ += bytes;
    return v;
  }
  int32_t ReadI32(const char* what = "int32") { return static_cast<int32_t>(ReadLE(4, what)); }
  // Reads a signed 32-bit count or size and checks that count * unit bytes remain.
  size_t ReadCount(size_t unit, const char* what);
  std::string ReadBytes(size_t n, const char* what);
  // The same into out, whose buffer is kept where it is large enough.
  void ReadBytesInto(size_t n, const char* what, std::string& out) {
    Need(n, what);
    out.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
  }
  [[gnu::always_inline]] void Skip(size_t n, const char* what) {
    Need(n, what);
    p_ += n;
  }
  // A 1-byte-length string.
  std::string ReadShortString(const char* what);

  [[noreturn]] void Fail(const std::string& message) const;
  [[noreturn]] void NeedFailed(size_t n, const char* what) const;

 protected:
  const char* part_ = "data";

 private:
  template <class T>
  T LoadAs() const {
    T v;
    std::memcpy(&v, p_, sizeof v);
    return v;
  }

  const uint8_t* begin_ = nullptr;
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
};

// Tagged values of a data part.
class TNetDataReader : public TNetByteReader {
 public:
  using TNetByteReader::TNetByteReader;

  // Inline: every value of an image goes through them; failures are out of line.
  TNetTag PeekTag() const {
    const uint8_t t = PeekU8("value tag");
    if (t > kNetLastTag) [[unlikely]]
      UnknownTag(t);
    return static_cast<TNetTag>(t);
  }
  TNetTag ReadTag() {
    const TNetTag t = PeekTag();
    Skip(1, "value tag");
    return t;
  }
  // Raises unless the next tag is `tag`, which it consumes.
  void ExpectTag(TNetTag tag, const char* context) {
    const TNetTag t = PeekTag();
    if (t != tag) [[unlikely]]
      WrongTag(tag, t, context);
    Skip(1, "value tag");
  }
  bool NextIsInteger() const;
  // An int8, int16, int32 or int64 value.
  int64_t ReadInteger();
  // Payload of an already read tag.
  int64_t ReadIntegerPayload(TNetTag tag);
  // The same, inline, for a tag known to be Int8, Int16 or Int32.
  int32_t ReadSmallIntegerPayload(TNetTag tag) {
    if (tag == TNetTag::Int8) return static_cast<int8_t>(ReadU8("int8"));
    if (tag == TNetTag::Int16) return static_cast<int16_t>(ReadLE(2, "int16"));
    return static_cast<int32_t>(ReadLE(4, "int32"));
  }
  double ReadExtendedPayload();
  // Text payload of tags 6, 12, 18, 20 (8-bit bytes as they are, wide and UTF-8 as UTF-8).
  std::string ReadTextPayload(TNetTag tag);
  // The same into out, keeping its buffer.
  void ReadTextPayloadInto(TNetTag tag, std::string& out);
  std::string ReadBinaryPayload();
  // Set member names up to the terminating empty name.
  std::string ReadSetPayload();
  // Skips one value that carries no structure part (plain form or inside a list):
  // with `named` the entries of lists are name + value pairs.
  void SkipPlainValue(int depth = 0);
  void SkipPlainProperties(int depth);
  void SkipPayload(TNetTag tag);

 private:
  [[noreturn]] void UnknownTag(uint8_t tag) const;
  [[noreturn]] void WrongTag(TNetTag expected, TNetTag found, const char* context) const;
};

// Entries of a structure part: names and list ends.
class TNetStructReader : public TNetByteReader {
 public:
  TNetStructReader() { part_ = "structure"; }
  TNetStructReader(const void* data, size_t size) : TNetByteReader(data, size) { part_ = "structure"; }

  struct Entry {
    bool isEnd = false;
    uint8_t level = 0;      // list ends
    std::string_view name;  // names; valid while the structure bytes live
  };
  Entry ReadEntry();
  // Raises unless the next entry is a list end of `level`.
  void ExpectListEnd(uint8_t level, const char* context);
  // Passes over name entries, deeper lists and class-list blocks up to and
  // including the list end of `level`.
  void SkipToListEnd(uint8_t level);

  // A sorted collection whose items are not all of its item class keeps the
  // name lists of the other classes behind its item list, in one block: a
  // list end of level 0 (which no list has), the byte count of the rest
  // (int32), then per class its name entry and its list.
  struct ClassList {
    std::string_view name;
    size_t start = 0;  // the list's first entry
    size_t end = 0;    // behind its list end
  };
  // True when such a block starts at the position.
  bool AtClassLists() const;
  // Reads the block at the position, each list checked to end at `level`;
  // the position is left behind the block.
  std::vector<ClassList> ReadClassLists(uint8_t level);
  // Passes over the block at the position.
  void SkipClassLists();
  // The two opening bytes and the count of a block of `size` bytes.
  static std::string ClassListsHead(size_t size);
};

// The structure lists of one sorted collection's items while its data part
// is read: the item list, and the class-list block behind it, found when the
// first item of another class comes.
class TNetItemLists {
 public:
  // s stands at the item list of a collection of `level`.
  TNetItemLists(TNetStructReader& s, uint8_t level) : s_(s), level_(level), itemList_(s.Position()) {}
  // Places s at the list of an item of className (empty: the item class)
  // and answers that list's start; an unknown class raises ENetStreamError.
  size_t Enter(std::string_view className);
  // After the collection's end tag: s behind every list of the collection.
  void Leave();

 private:
  TNetStructReader& s_;
  uint8_t level_;
  size_t itemList_;
  bool itemListRead_ = false;  // the last item read used the item list
  bool loaded_ = false;
  std::vector<TNetStructReader::ClassList> classes_;
  size_t end_ = 0;
};

}  // namespace vq
