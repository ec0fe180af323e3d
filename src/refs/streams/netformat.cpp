#include "refs/streams/netformat.h"
#include "rtl/unicode.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vq {

namespace {

const char* const kTagNames[] = {"End",        "List",  "Int8",       "Int16",  "Int32",    "Extended",
                                 "String",     "Ident", "False",      "True",   "Binary",   "Set",
                                 "LongString", "Nil",   "Collection", "Single", "Currency", "Date",
                                 "WideString", "Int64", "Utf8String"};

// Nesting deeper than this is refused: real objects nest a handful of levels,
// and unbounded recursion on hostile input would exhaust the stack.
constexpr int kMaxSkipDepth = 64;

}  // namespace

std::string NetTagName(uint8_t tag) {
  if (tag <= kNetLastTag) return kTagNames[tag];
  return "Tag" + std::to_string(tag);
}

void DoubleToExtended(double value, uint8_t out[10]) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint16_t sign = (bits >> 63) ? 0x8000 : 0;
  const int exp = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t frac = bits & ((uint64_t{1} << 52) - 1);
  uint64_t mant = 0;
  int eexp = 0;
  if (exp == 0x7FF) {
    eexp = 0x7FFF;
    mant = (uint64_t{1} << 63) | (frac << 11);  // NaN payloads kept as they are
  } else if (exp == 0) {
    if (frac != 0) {
      // A subnormal double is a normal extended value.
      const uint64_t m0 = frac << 11;
      const int k = std::countl_zero(m0);
      mant = m0 << k;
      eexp = -1022 - k + 16383;
    }
  } else {
    mant = (uint64_t{1} << 63) | (frac << 11);
    eexp = exp - 1023 + 16383;
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mant >> (8 * i));
  const uint16_t se = static_cast<uint16_t>(sign | eexp);
  out[8] = static_cast<uint8_t>(se);
  out[9] = static_cast<uint8_t>(se >> 8);
}

// Hot: run for every action of a server commit (see servertransactions.cpp).
[[gnu::hot]] double ExtendedToDouble(const uint8_t in[10]) {
  uint64_t mant = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&mant, in, sizeof mant);
  } else {
    for (int i = 0; i < 8; ++i) mant |= uint64_t{in[i]} << (8 * i);
  }
  const uint16_t se = static_cast<uint16_t>(in[8] | (in[9] << 8));
  const uint64_t sign = (se & 0x8000) ? (uint64_t{1} << 63) : 0;
  const int eexp = se & 0x7FFF;
  if (eexp == 0x7FFF) {
    if ((mant << 1) == 0) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    uint64_t payload = (mant >> 11) & ((uint64_t{1} << 52) - 1);
    if (payload == 0) payload = uint64_t{1} << 51;  // a NaN whose payload sits below double precision
    return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52) | payload);
  }
  if (mant == 0) return std::bit_cast<double>(sign);
  // Every double written comes back as a normalised value in double range:
  // 53 of its 64 bits kept, rounded to even, as the general way below does.
  if ((mant >> 63) != 0 && eexp >= 16383 - 1022 && eexp <= 16383 + 1023) {
    int e = eexp - 16383;
    uint64_t kept = mant >> 11;
    const uint64_t rem = mant & 0x7FF;
    if (rem > 0x400 || (rem == 0x400 && (kept & 1))) ++kept;
    if (kept == (uint64_t{1} << 53)) {
      kept >>= 1;
      if (++e > 1023) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
    }
    return std::bit_cast<double>(sign | (static_cast<uint64_t>(e + 1023) << 52) | (kept & ((uint64_t{1} << 52) - 1)));
  }
  // Unbiased exponent of the value mant / 2^63 after normalising the significand.
  const int k = std::countl_zero(mant);
  mant <<= k;
  int e = (eexp == 0 ? 1 : eexp) - 16383 - k;
  if (e > 1023) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
  int shift = 11;  // bits dropped to keep 53
  if (e < -1022) shift += -1022 - e;
  if (shift >= 66) return std::bit_cast<double>(sign);
  const unsigned __int128 wide = mant;
  uint64_t kept = static_cast<uint64_t>(wide >> shift);
  const unsigned __int128 rem = wide & ((static_cast<unsigned __int128>(1) << shift) - 1);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  if (rem > half || (rem == half && (kept & 1))) ++kept;
  if (e < -1022) {
    // Subnormal: a carry into bit 52 yields the smallest normal by itself.
    return std::bit_cast<double>(sign | kept);
  }
  if (kept == (uint64_t{1} << 53)) {
    kept >>= 1;
    ++e;
    if (e > 1023) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
  }
  return std::bit_cast<double>(sign | (static_cast<uint64_t>(e + 1023) << 52) | (kept & ((uint64_t{1} << 52) - 1)));
}

int64_t DateTimeToNetMs(double value) {
  const double ms = std::nearbyint(value * kNetMsPerDay);
  if (!std::isfinite(ms) || ms < -9.2e18 || ms > 9.2e18)
    throw ENetStreamError("Date-time value out of range for the net stream");
  return static_cast<int64_t>(ms);
}

double NetMsToDateTime(int64_t ms) { return static_cast<double>(ms) / kNetMsPerDay; }

bool IsAsciiText(std::string_view s) {
  // Eight bytes at a time, the tail by loads that overlap what was read:
  // every string value of a stream passes here.
  const char* p = s.data();
  const size_t n = s.size();
  uint64_t high = 0;
  if (n >= 8) {
    uint64_t w;
    for (size_t i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&w, p + i, 8);
      high |= w;
    }
    std::memcpy(&w, p + n - 8, 8);
    high |= w;
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    high = a | b;
  } else {
    for (size_t i = 0; i < n; ++i) high |= static_cast<unsigned char>(p[i]);
  }
  return (high & 0x8080808080808080ull) == 0;
}

// ---- TNetDataWriter ----

namespace {

// Stores v little-endian at p and answers p + bytes. It always stores 8
// bytes, so p needs 8 bytes of room: one unaligned store instead of a loop.
inline char* PutLE(char* p, uint64_t v, int bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 8);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(v >> (8 * i));
  }
  return p + bytes;
}

}  // namespace

// A fixed-size value goes into room checked once: a library copy per few
// bytes cost more than the value itself.
void TNetDataWriter::WriteTagged(TNetTag tag, uint64_t v, int bytes) {
  char* p = Room(9);
  *p = static_cast<char>(tag);
  len_ = static_cast<size_t>(PutLE(p + 1, v, bytes) - out_->data());
}

void TNetDataWriter::WriteLE(uint64_t v, int bytes) {
  len_ = static_cast<size_t>(PutLE(Room(8), v, bytes) - out_->data());
}

void TNetDataWriter::Grow(size_t n) {
  // Doubling keeps the zero-filling of the spare room linear overall; a reused
  // buffer is opened to its whole capacity at once.
  out_->resize(std::max({len_ + n, 2 * out_->size() + 256, out_->capacity()}));
}

void TNetDataWriter::WriteInteger(int64_t v) {
  const auto u = static_cast<uint64_t>(v);
  if (v >= -128 && v <= 127)
    WriteTagged(TNetTag::Int8, u, 1);
  else if (v >= -32768 && v <= 32767)
    WriteTagged(TNetTag::Int16, u, 2);
  else if (v >= INT32_MIN && v <= INT32_MAX)
    WriteTagged(TNetTag::Int32, u, 4);
  else
    WriteTagged(TNetTag::Int64, u, 8);
}

void TNetDataWriter::WriteAnsiString(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw ENetStreamError("String too long for the net stream");
  if (bytes.size() < 256)
    WriteTagged(TNetTag::String, bytes.size(), 1);
  else
    WriteTagged(TNetTag::LongString, bytes.size(), 4);
  WriteRaw(bytes.data(), bytes.size());
}

bool TNetDataWriter::WriteAsciiText(std::string_view text) {
  const size_t n = text.size();
  if (n >= 256) {
    if (!IsAsciiText(text)) return false;
    WriteAnsiString(text);
    return true;
  }
  // Copied into the room first, counted only when every byte was ASCII.
  char* p = Room(n + 2);
  const char* s = text.data();
  char* d = p + 2;
  uint64_t high = 0;
  if (n >= 8) {
    uint64_t w;
    for (size_t i = 0; i + 8 <= n; i += 8) {
      std::memcpy(&w, s + i, 8);
      std::memcpy(d + i, &w, 8);
      high |= w;
    }
    std::memcpy(&w, s + n - 8, 8);
    std::memcpy(d + n - 8, &w, 8);
    high |= w;
  } else {
    for (size_t i = 0; i < n; ++i) {
      d[i] = s[i];
      high |= static_cast<unsigned char>(s[i]);
    }
  }
  if (high & 0x8080808080808080ull) return false;
  p[0] = static_cast<char>(TNetTag::String);
  p[1] = static_cast<char>(n);
  len_ += n + 2;
  return true;
}

void TNetDataWriter::WriteString(std::string_view utf8) {
  if (IsAsciiText(utf8)) {
    WriteAnsiString(utf8);
    return;
  }
  if (utf8.size() > static_cast<size_t>(INT32_MAX)) throw ENetStreamError("String too long for the net stream");
  WriteTagged(TNetTag::Utf8String, utf8.size(), 4);
  WriteRaw(utf8.data(), utf8.size());
}

void TNetDataWriter::WriteWideString(std::string_view utf8) {
  const std::u16string units = Utf8ToWide(utf8);
  // The length comparison uses the canonical UTF-8 of the units, which equals
  // the input for valid text.
  const std::string canonical = WideToUtf8(units);
  if (canonical.size() < 2 * units.size()) {
    if (IsAsciiText(canonical)) {
      WriteAnsiString(canonical);
    } else {
      WriteTag(TNetTag::Utf8String);
      WriteLE(canonical.size(), 4);
      WriteRaw(canonical.data(), canonical.size());
    }
    return;
  }
  WriteWideUnits(units);
}

void TNetDataWriter::WriteWideUnits(std::u16string_view units) {
  if (units.size() > static_cast<size_t>(INT32_MAX / 2))
    throw ENetStreamError("Wide string too long for the net stream");
  WriteTag(TNetTag::WideString);
  WriteLE(units.size(), 4);
  for (char16_t u : units) WriteLE(u, 2);
}

void TNetDataWriter::WriteIdent(std::string_view ident) {
  if (SameText(ident, "False")) {
    WriteTag(TNetTag::False);
  } else if (SameText(ident, "True")) {
    WriteTag(TNetTag::True);
  } else if (SameText(ident, "Null")) {
    WriteTag(TNetTag::End);
  } else if (SameText(ident, "nil")) {
    WriteTag(TNetTag::Nil);
  } else {
    WriteTag(TNetTag::Ident);
    WriteShortName(ident);
  }
}

void TNetDataWriter::WriteExtended(double v) {
  uint8_t b[11];
  b[0] = static_cast<uint8_t>(TNetTag::Extended);
  DoubleToExtended(v, b + 1);
  WriteRaw(b, 11);
}

void TNetDataWriter::WriteSingle(float v) { WriteTagged(TNetTag::Single, std::bit_cast<uint32_t>(v), 4); }

void TNetDataWriter::WriteCurrency(int64_t scaled) { WriteTagged(TNetTag::Currency, static_cast<uint64_t>(scaled), 8); }

void TNetDataWriter::WriteDate(double v) { WriteTagged(TNetTag::Date, std::bit_cast<uint64_t>(v), 8); }

void TNetDataWriter::WriteBinary(std::string_view bytes) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw ENetStreamError("Binary value too long for the net stream");
  WriteTagged(TNetTag::Binary, bytes.size(), 4);
  WriteRaw(bytes.data(), bytes.size());
}

void TNetDataWriter::WriteShortName(std::string_view name) {
  if (name.size() > 255) throw ENetStreamError("Name longer than 255 bytes: " + std::string(name.substr(0, 64)));
  WriteByte(static_cast<uint8_t>(name.size()));
  WriteRaw(name.data(), name.size());
}

// ---- TNetByteReader ----

void TNetByteReader::Fail(const std::string& message) const {
  throw ENetStreamError("Net stream error in the " + std::string(part_) + " part at offset " +
                        std::to_string(Position()) + ": " + message);
}

void TNetByteReader::SetPosition(size_t pos) {
  if (pos > Size()) Fail("position beyond the end");
  p_ = begin_ + pos;
}

void TNetByteReader::NeedFailed(size_t n, const char* what) const {
  Fail(std::string(what) + " needs " + std::to_string(n) + " bytes, " + std::to_string(Remaining()) + " remain");
}

size_t TNetByteReader::ReadCount(size_t unit, const char* what) {
  const int32_t n = ReadI32(what);
  if (n < 0) Fail(std::string(what) + " is negative (" + std::to_string(n) + ")");
  if (unit != 0 && static_cast<size_t>(n) > Remaining() / unit)
    Fail(std::string(what) + " of " + std::to_string(n) + " exceeds the " + std::to_string(Remaining()) +
         " bytes that remain");
  return static_cast<size_t>(n);
}

std::string TNetByteReader::ReadBytes(size_t n, const char* what) {
  Need(n, what);
  std::string s(reinterpret_cast<const char*>(p_), n);
  p_ += n;
  return s;
}

std::string TNetByteReader::ReadShortString(const char* what) {
  const uint8_t n = ReadU8(what);
  return ReadBytes(n, what);
}

// ---- TNetDataReader ----

void TNetDataReader::UnknownTag(uint8_t tag) const { Fail("unknown value tag " + std::to_string(tag)); }

void TNetDataReader::WrongTag(TNetTag expected, TNetTag found, const char* context) const {
  Fail(std::string(context) + ": expected " + NetTagName(static_cast<uint8_t>(expected)) + ", found " +
       NetTagName(static_cast<uint8_t>(found)));
}

bool TNetDataReader::NextIsInteger() const {
  if (AtEnd()) return false;
  const uint8_t t = *Current();
  return t == 2 || t == 3 || t == 4 || t == 19;
}

int64_t TNetDataReader::ReadInteger() {
  const TNetTag t = ReadTag();
  return ReadIntegerPayload(t);
}

int64_t TNetDataReader::ReadIntegerPayload(TNetTag tag) {
  switch (tag) {
    case TNetTag::Int8:
      return static_cast<int8_t>(ReadU8("int8"));
    case TNetTag::Int16:
      return static_cast<int16_t>(ReadLE(2, "int16"));
    case TNetTag::Int32:
      return static_cast<int32_t>(ReadLE(4, "int32"));
    case TNetTag::Int64:
      return static_cast<int64_t>(ReadLE(8, "int64"));
    default:
      Fail("integer expected, found " + NetTagName(static_cast<uint8_t>(tag)));
  }
}

[[gnu::hot]] double TNetDataReader::ReadExtendedPayload() {
  Need(10, "extended");
  const double v = ExtendedToDouble(Current());
  Skip(10, "extended");
  return v;
}

std::string TNetDataReader::ReadTextPayload(TNetTag tag) {
  std::string text;
  ReadTextPayloadInto(tag, text);
  return text;
}

void TNetDataReader::ReadTextPayloadInto(TNetTag tag, std::string& out) {
  switch (tag) {
    case TNetTag::String:
    case TNetTag::Ident: {
      const uint8_t n = ReadU8("string");
      ReadBytesInto(n, "string", out);
      return;
    }
    case TNetTag::LongString:
      ReadBytesInto(ReadCount(1, "long string length"), "long string", out);
      return;
    case TNetTag::Utf8String:
      ReadBytesInto(ReadCount(1, "UTF-8 string length"), "UTF-8 string", out);
      return;
    case TNetTag::WideString: {
      const size_t n = ReadCount(2, "wide string length");
      std::u16string units(n, u'\0');
      for (size_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(ReadLE(2, "wide string"));
      out = WideToUtf8(units);
      return;
    }
    default:
      Fail("string expected, found " + NetTagName(static_cast<uint8_t>(tag)));
  }
}

std::string TNetDataReader::ReadBinaryPayload() { return ReadBytes(ReadCount(1, "binary length"), "binary"); }

std::string TNetDataReader::ReadSetPayload() {
  std::string names;
  for (;;) {
    std::string n = ReadShortString("set member");
    if (n.empty()) break;
    if (!names.empty()) names += ',';
    names += n;
  }
  return names;
}

void TNetDataReader::SkipPayload(TNetTag tag) {
  switch (tag) {
    case TNetTag::End:
    case TNetTag::False:
    case TNetTag::True:
    case TNetTag::Nil:
      return;
    case TNetTag::Int8:
      Skip(1, "int8");
      return;
    case TNetTag::Int16:
      Skip(2, "int16");
      return;
    case TNetTag::Int32:
    case TNetTag::Single:
      Skip(4, "value");
      return;
    case TNetTag::Int64:
    case TNetTag::Currency:
    case TNetTag::Date:
      Skip(8, "value");
      return;
    case TNetTag::Extended:
      Skip(10, "extended");
      return;
    case TNetTag::String:
    case TNetTag::Ident:
      Skip(ReadU8("string length"), "string");
      return;
    case TNetTag::LongString:
    case TNetTag::Utf8String:
    case TNetTag::Binary:
      Skip(ReadCount(1, "length"), "bytes");
      return;
    case TNetTag::WideString:
      Skip(2 * ReadCount(2, "wide string length"), "wide string");
      return;
    case TNetTag::Set:
      while (const uint8_t n = ReadU8("set member")) Skip(n, "set member");
      return;
    case TNetTag::List:
    case TNetTag::Collection:
      Fail("nested value where a plain value was expected");
  }
}

void TNetDataReader::SkipPlainValue(int depth) {
  if (depth > kMaxSkipDepth) Fail("values nested too deeply");
  const TNetTag t = ReadTag();
  if (t == TNetTag::List) {
    while (PeekTag() != TNetTag::End) SkipPlainValue(depth + 1);
    Skip(1, "list end");
  } else if (t == TNetTag::Collection) {
    // Plain collections: an optional own list of named values, then items of
    // [ident] list names+values end, then end.
    if (PeekTag() != TNetTag::List && !NextIsInteger() && PeekTag() != TNetTag::End) SkipPlainProperties(depth + 1);
    while (PeekTag() != TNetTag::End) {
      if (NextIsInteger()) ReadInteger();
      ExpectTag(TNetTag::List, "collection item");
      SkipPlainProperties(depth + 1);
    }
    Skip(1, "collection end");
  } else {
    SkipPayload(t);
  }
}

void TNetDataReader::SkipPlainProperties(int depth) {
  while (PeekU8("property name") != 0) {
    ReadShortString("property name");
    SkipPlainValue(depth + 1);
  }
  Skip(1, "list end");
}

// ---- TNetStructReader ----

TNetStructReader::Entry TNetStructReader::ReadEntry() {
  Entry e;
  const uint8_t n = ReadU8("structure entry");
  if (n == 0) {
    e.isEnd = true;
    e.level = ReadU8("list end level");
    return e;
  }
  Need(n, "property name");
  e.name = std::string_view(reinterpret_cast<const char*>(Current()), n);
  Skip(n, "property name");
  return e;
}

void TNetStructReader::ExpectListEnd(uint8_t level, const char* context) {
  const Entry e = ReadEntry();
  if (!e.isEnd) Fail(std::string(context) + ": list end expected, found name \"" + std::string(e.name) + "\"");
  if (e.level != level)
    Fail(std::string(context) + ": list end of level " + std::to_string(e.level) + " where level " +
         std::to_string(level) + " was expected");
}

void TNetStructReader::SkipToListEnd(uint8_t level) {
  for (;;) {
    if (AtClassLists()) {
      SkipClassLists();
      continue;
    }
    const Entry e = ReadEntry();
    if (e.isEnd && e.level == level) return;
    if (e.isEnd && e.level < level)
      Fail("list end of level " + std::to_string(e.level) + " inside a list of level " + std::to_string(level));
  }
}

bool TNetStructReader::AtClassLists() const { return Remaining() >= 2 && Current()[0] == 0 && Current()[1] == 0; }

std::vector<TNetStructReader::ClassList> TNetStructReader::ReadClassLists(uint8_t level) {
  Skip(2, "class lists");
  const size_t size = ReadCount(1, "class lists size");
  const size_t end = Position() + size;
  std::vector<ClassList> lists;
  while (Position() < end) {
    const Entry e = ReadEntry();
    if (e.isEnd) Fail("class name expected in the class lists");
    ClassList list{e.name, Position(), 0};
    SkipToListEnd(level);
    list.end = Position();
    if (list.end > end) Fail("a class list runs past its block");
    lists.push_back(list);
  }
  if (lists.empty()) Fail("an empty block of class lists");
  return lists;
}

void TNetStructReader::SkipClassLists() {
  Skip(2, "class lists");
  const size_t size = ReadCount(1, "class lists size");
  Skip(size, "class lists");
}

std::string TNetStructReader::ClassListsHead(size_t size) {
  std::string head(6, '\0');
  for (int i = 0; i < 4; ++i) head[2 + size_t(i)] = static_cast<char>(static_cast<uint32_t>(size) >> (8 * i));
  return head;
}

// ---- TNetItemLists ----

size_t TNetItemLists::Enter(std::string_view className) {
  if (className.empty()) {
    s_.SetPosition(itemList_);
    itemListRead_ = true;
    return itemList_;
  }
  itemListRead_ = false;
  if (!loaded_) {
    s_.SetPosition(itemList_);
    s_.SkipToListEnd(level_);
    if (!s_.AtClassLists()) s_.Fail("no structure list for items of class " + std::string(className));
    classes_ = s_.ReadClassLists(level_);
    end_ = s_.Position();
    loaded_ = true;
  }
  for (const TNetStructReader::ClassList& list : classes_) {
    if (list.name != className) continue;
    s_.SetPosition(list.start);
    return list.start;
  }
  s_.Fail("no structure list for items of class " + std::string(className));
}

void TNetItemLists::Leave() {
  if (loaded_) {
    s_.SetPosition(end_);
    return;
  }
  // Behind the item list already when its last item was read.
  if (!itemListRead_) {
    s_.SetPosition(itemList_);
    s_.SkipToListEnd(level_);
  }
  if (s_.AtClassLists()) s_.SkipClassLists();
}

}  // namespace vq
