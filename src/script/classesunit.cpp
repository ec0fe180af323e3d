#include "script/classesunit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "script/engine/engine.h"

namespace vq {

VQ_BEGIN_CLASS(TBits)
VQ_END_CLASS
VQ_BEGIN_CLASS(TScriptMemoryStream)
VQ_END_CLASS
VQ_BEGIN_CLASS(TParser)
VQ_END_CLASS

namespace {

// The largest bit set, as the classes unit allows it.
constexpr int64_t kMaxBits = 0x7FFFFFF0;

[[noreturn]] void BitsError() { throw EBitsError("Bits index out of range"); }

}  // namespace

void TBits::SetSize(int size) {
  if (size < 0 || size > kMaxBits) BitsError();
  words_.resize((size_t(size) + 63) / 64, 0);
  // Bits beyond a shrunken size read as clear when it grows again.
  if (size % 64 != 0) words_.back() &= (uint64_t(1) << (size % 64)) - 1;
  size_ = size;
}

bool TBits::Bits(int index) const {
  if (index < 0 || index >= size_) BitsError();
  return (words_[size_t(index) / 64] >> (index % 64)) & 1;
}

void TBits::SetBits(int index, bool value) {
  if (index < 0 || index >= kMaxBits) BitsError();
  if (index >= size_) SetSize(index + 1);
  uint64_t& w = words_[size_t(index) / 64];
  const uint64_t bit = uint64_t(1) << (index % 64);
  w = value ? (w | bit) : (w & ~bit);
}

int TBits::OpenBit() const {
  for (size_t i = 0; i < words_.size(); ++i)
    if (~words_[i] != 0) return std::min(size_, int(i * 64 + size_t(__builtin_ctzll(~words_[i]))));
  return size_;
}

TScriptMemoryStream::~TScriptMemoryStream() { Clear(); }

void* TScriptMemoryStream::Realloc(int64_t& newCapacity) {
  constexpr int64_t kDelta = 0x2000;
  if (newCapacity > (int64_t(1) << 48)) throw EStreamError("Out of memory while expanding memory stream");
  if (newCapacity > 0 && newCapacity != Size()) newCapacity = (newCapacity + (kDelta - 1)) & ~(kDelta - 1);
  if (newCapacity == Capacity()) return memory_;
  const int64_t growth = newCapacity - charged_;
  using script::TMemoryMeter;
  if (growth > 0 && TMemoryMeter::Ceiling > 0 && TMemoryMeter::Live + growth > TMemoryMeter::Ceiling)
    throw script::EScriptMemoryLimit{};
  void* p = nullptr;
  if (newCapacity == 0) {
    std::free(memory_);
  } else {
    p = std::realloc(memory_, size_t(newCapacity));
    if (!p) throw EStreamError("Out of memory while expanding memory stream");
  }
  TMemoryMeter::Live += growth;
  charged_ = newCapacity;
  return p;
}

namespace {

// What one line costs beside its characters: the string and object slot.
constexpr int64_t kLineCharge = int64_t(sizeof(std::string) + sizeof(void*));

int64_t LineCharge(const std::string& s) { return kLineCharge + int64_t(s.size()); }

}  // namespace

TScriptStringList::~TScriptStringList() { script::TMemoryMeter::Live -= charged_; }

void TScriptStringList::Reserve(int64_t bytes) {
  using script::TMemoryMeter;
  if (bytes > 0 && TMemoryMeter::Ceiling > 0 && TMemoryMeter::Live + bytes > TMemoryMeter::Ceiling)
    throw script::EScriptMemoryLimit{};
}

// Charges what a change added (positive) or gives back what it freed.
void TScriptStringList::Settle(int64_t delta) {
  script::TMemoryMeter::Live += delta;
  charged_ += delta;
}

void TScriptStringList::Put(int index, const std::string& s) {
  const int64_t old = index >= 0 && index < Count() ? LineCharge(Get(index)) : 0;
  Reserve(LineCharge(s) - old);
  TStringList::Put(index, s);
  Settle(LineCharge(s) - old);
}

void TScriptStringList::Clear() {
  TStringList::Clear();
  Settle(-charged_);
}

void TScriptStringList::Delete(int index) {
  const int64_t old = index >= 0 && index < Count() ? LineCharge(Get(index)) : 0;
  TStringList::Delete(index);
  Settle(-old);
}

void TScriptStringList::InsertObject(int index, const std::string& s, TObject* object) {
  Reserve(LineCharge(s));
  TStringList::InsertObject(index, s, object);
  Settle(LineCharge(s));
}

int TScriptStringList::AddObject(const std::string& s, TObject* object) {
  Reserve(LineCharge(s));
  const int count = Count();
  const int index = TStringList::AddObject(s, object);
  // A sorted list that ignores duplicates may add nothing.
  if (Count() != count) Settle(LineCharge(s));
  return index;
}

TParser::TParser(TStream& stream) {
  const int64_t rest = stream.Size() - stream.Position();
  if (rest > 0) {
    source_.resize(size_t(rest));
    source_.resize(size_t(stream.Read(source_.data(), rest)));
  }
  NextToken();
}

namespace {

bool TokenIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool TokenIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool TokenDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char TParser::NextToken() {
  const size_t n = source_.size();
  while (pos_ < n && static_cast<unsigned char>(source_[pos_]) <= ' ') {
    if (source_[pos_] == '\n') ++line_;
    ++pos_;
  }
  start_ = pos_;
  text_.clear();
  if (pos_ >= n) return token_ = toEOF;
  const char c = source_[pos_];
  if (TokenIdentStart(c)) {
    while (pos_ < n && TokenIdentChar(source_[pos_])) text_ += source_[pos_++];
    return token_ = toSymbol;
  }
  if (c == '\'' || c == '#') {
    for (;;) {
      if (pos_ < n && source_[pos_] == '\'') {
        ++pos_;
        for (;;) {
          if (pos_ >= n || source_[pos_] == '\n' || source_[pos_] == '\r') ErrorStr("Unterminated string");
          if (source_[pos_] == '\'') {
            ++pos_;
            if (pos_ < n && source_[pos_] == '\'') {
              text_ += '\'';
              ++pos_;
              continue;
            }
            break;
          }
          text_ += source_[pos_++];
        }
      } else if (pos_ < n && source_[pos_] == '#') {
        ++pos_;
        int code = 0;
        const size_t first = pos_;
        while (pos_ < n && TokenDigit(source_[pos_])) {
          code = code * 10 + (source_[pos_++] - '0');
          if (code > 255) ErrorStr("Invalid string constant");
        }
        if (pos_ == first) ErrorStr("Invalid string constant");
        text_ += char(code);
      } else {
        return token_ = toString;
      }
    }
  }
  if (c == '$') {
    text_ += source_[pos_++];
    while (pos_ < n && std::isxdigit(static_cast<unsigned char>(source_[pos_]))) text_ += source_[pos_++];
    return token_ = toInteger;
  }
  if (TokenDigit(c) || (c == '-' && pos_ + 1 < n && TokenDigit(source_[pos_ + 1]))) {
    text_ += source_[pos_++];
    token_ = toInteger;
    while (pos_ < n && TokenDigit(source_[pos_])) text_ += source_[pos_++];
    if (pos_ + 1 < n && source_[pos_] == '.' && TokenDigit(source_[pos_ + 1])) {
      token_ = toFloat;
      text_ += source_[pos_++];
      while (pos_ < n && TokenDigit(source_[pos_])) text_ += source_[pos_++];
    }
    if (pos_ < n && (source_[pos_] == 'e' || source_[pos_] == 'E')) {
      size_t e = pos_ + 1;
      if (e < n && (source_[e] == '+' || source_[e] == '-')) ++e;
      if (e < n && TokenDigit(source_[e])) {
        token_ = toFloat;
        while (pos_ < e) text_ += source_[pos_++];
        while (pos_ < n && TokenDigit(source_[pos_])) text_ += source_[pos_++];
      }
    }
    return token_;
  }
  text_ = std::string(1, c);
  ++pos_;
  return token_ = c;
}

int64_t TParser::TokenInt() const {
  CheckToken(toInteger);
  int64_t v = 0;
  const bool hex = text_[0] == '$';
  const bool neg = text_[0] == '-';
  if (text_.size() == (hex || neg ? 1u : 0u)) ErrorStr("Invalid integer value");
  for (size_t i = hex || neg ? 1 : 0; i < text_.size(); ++i) {
    const char ch = text_[i];
    const int d = TokenDigit(ch) ? ch - '0' : std::toupper(static_cast<unsigned char>(ch)) - 'A' + 10;
    if (__builtin_mul_overflow(v, hex ? 16 : 10, &v) || __builtin_add_overflow(v, d, &v))
      ErrorStr("Invalid integer value");
  }
  return neg ? -v : v;
}

int64_t TParser::TokenFloat() const {
  if (token_ != toFloat) CheckToken(toInteger);
  int64_t v = 0;
  if (!script::TryTextToFixed(text_, v)) ErrorStr("Invalid floating point value");
  return v;
}

bool TParser::TokenSymbolIs(const std::string& s) const {
  return token_ == toSymbol && s.size() == text_.size() &&
         std::equal(s.begin(), s.end(), text_.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

std::string TParser::TokenComponentIdent() {
  CheckToken(toSymbol);
  std::string name = text_;
  while (pos_ < source_.size() && source_[pos_] == '.') {
    ++pos_;
    NextToken();
    CheckToken(toSymbol);
    name += "." + text_;
  }
  text_ = name;
  return name;
}

void TParser::CheckToken(char t) const {
  if (token_ == t) return;
  switch (t) {
    case toSymbol:
      ErrorStr("Identifier expected");
    case toString:
      ErrorStr("String expected");
    case toInteger:
    case toFloat:
      ErrorStr("Number expected");
    default:
      ErrorStr(std::string("'") + t + "' expected");
  }
}

void TParser::CheckTokenSymbol(const std::string& s) const {
  if (!TokenSymbolIs(s)) ErrorStr("'" + s + "' expected");
}

void TParser::ErrorStr(const std::string& message) const {
  throw EParserError(message + " on line " + std::to_string(line_));
}

namespace script {

namespace {

template <class T>
T& ObjectParam(TNativeCall& c, int i) {
  T* object = dynamic_cast<T*>(c.Object(i));
  if (!object) throw EInvalidCast("Invalid class typecast");
  return *object;
}

// Bytes a script asks a stream for: never more than the stream still has.
int64_t Available(TStream& s, int64_t count) { return std::max<int64_t>(0, std::min(count, s.Size() - s.Position())); }

}  // namespace

void DeclareClassesUnit(TScriptEngine& e) {
  if (!e.HasClass("TObject")) e.AddClass("TObject", "");

  e.AddClass("TBits", "TObject");
  e.AddMethod("TBits", "constructor Create;", [](TNativeCall& c) { c.SetObject(c.Result(), new TBits); });
  e.AddProperty(
      "TBits", "Size", "integer", 0, [](TNativeCall& c) { c.Result().I = ObjectParam<TBits>(c, 0).Size(); },
      [](TNativeCall& c) { ObjectParam<TBits>(c, 0).SetSize(int(std::clamp<int64_t>(c.Int(1), -1, kMaxBits + 1))); });
  e.AddProperty(
      "TBits", "Bits", "boolean integer", 0,
      [](TNativeCall& c) {
        c.Result().I = ObjectParam<TBits>(c, 0).Bits(int(std::clamp<int64_t>(c.Int(1), -1, kMaxBits)));
      },
      [](TNativeCall& c) {
        ObjectParam<TBits>(c, 0).SetBits(int(std::clamp<int64_t>(c.Int(1), -1, kMaxBits)), c.Int(2) != 0);
      });
  e.AddMethod("TBits", "function OpenBit: integer;",
              [](TNativeCall& c) { c.Result().I = ObjectParam<TBits>(c, 0).OpenBit(); });

  e.AddConstant("soFromBeginning", "integer", TValue::Int(soBeginning));
  e.AddConstant("soFromCurrent", "integer", TValue::Int(soCurrent));
  e.AddConstant("soFromEnd", "integer", TValue::Int(soEnd));
  e.AddClass("TStream", "TObject");
  e.AddProperty(
      "TStream", "Position", "int64", 0, [](TNativeCall& c) { c.Result().I = ObjectParam<TStream>(c, 0).Position(); },
      [](TNativeCall& c) { ObjectParam<TStream>(c, 0).SetPosition(c.Int(1)); });
  e.AddProperty(
      "TStream", "Size", "int64", 0, [](TNativeCall& c) { c.Result().I = ObjectParam<TStream>(c, 0).Size(); },
      [](TNativeCall& c) {
        if (c.Int(1) < 0) throw EStreamError("Invalid stream size");
        ObjectParam<TStream>(c, 0).SetSize(c.Int(1));
      });
  // Buffers are strings: Read fills Buffer with what it read.
  auto read = [](TNativeCall& c, bool exact) {
    TStream& s = ObjectParam<TStream>(c, 0);
    const int64_t want = std::max<int64_t>(0, c.Int(2));
    const int64_t n = Available(s, want);
    if (exact && n < want) throw EReadError("Stream read error");
    SString buffer(size_t(n), '\0');
    const int64_t got = s.Read(buffer.data(), n);
    buffer.resize(size_t(got));
    c.Param(1) = TValue::Str(std::move(buffer));
    return got;
  };
  e.AddMethod("TStream", "function Read(var Buffer: string; Count: integer): integer;",
              [read](TNativeCall& c) { c.Result().I = read(c, false); });
  e.AddMethod("TStream", "procedure ReadBuffer(var Buffer: string; Count: integer);",
              [read](TNativeCall& c) { read(c, true); });
  auto write = [](TNativeCall& c, bool exact) {
    TStream& s = ObjectParam<TStream>(c, 0);
    const std::string buffer = c.Str(1);
    const int64_t n = std::clamp<int64_t>(c.Int(2), 0, int64_t(buffer.size()));
    if (exact && n < c.Int(2)) throw EWriteError("Stream write error");
    return s.Write(buffer.data(), n);
  };
  e.AddMethod("TStream", "function Write(const Buffer: string; Count: integer): integer;",
              [write](TNativeCall& c) { c.Result().I = write(c, false); });
  e.AddMethod("TStream", "procedure WriteBuffer(const Buffer: string; Count: integer);",
              [write](TNativeCall& c) { write(c, true); });
  e.AddMethod("TStream", "function Seek(Offset: int64; Origin: word): int64;", [](TNativeCall& c) {
    if (c.Int(2) > soEnd) throw EStreamError("Invalid seek origin");
    c.Result().I = ObjectParam<TStream>(c, 0).Seek(c.Int(1), TSeekOrigin(c.Int(2)));
  });
  e.AddMethod("TStream", "function CopyFrom(Source: TStream; Count: int64): int64;", [](TNativeCall& c) {
    if (c.Int(2) < 0) throw EReadError("Stream read error");
    c.Result().I = ObjectParam<TStream>(c, 0).CopyFrom(ObjectParam<TStream>(c, 1), c.Int(2));
  });
  e.AddClass("TMemoryStream", "TStream");
  e.AddMethod("TMemoryStream", "constructor Create;",
              [](TNativeCall& c) { c.SetObject(c.Result(), new TScriptMemoryStream); });
  e.AddMethod("TMemoryStream", "procedure Clear;", [](TNativeCall& c) { ObjectParam<TMemoryStream>(c, 0).Clear(); });

  e.AddConstant("toEOF", "char", TValue::Int(TParser::toEOF));
  e.AddConstant("toSymbol", "char", TValue::Int(TParser::toSymbol));
  e.AddConstant("toString", "char", TValue::Int(TParser::toString));
  e.AddConstant("toInteger", "char", TValue::Int(TParser::toInteger));
  e.AddConstant("toFloat", "char", TValue::Int(TParser::toFloat));
  e.AddClass("TParser", "TObject");
  e.AddMethod("TParser", "constructor Create(Stream: TStream);",
              [](TNativeCall& c) { c.SetObject(c.Result(), new TParser(ObjectParam<TStream>(c, 0))); });
  e.AddProperty(
      "TParser", "Token", "char", 1, [](TNativeCall& c) { c.Result().I = ObjectParam<TParser>(c, 0).Token(); },
      nullptr);
  e.AddProperty(
      "TParser", "SourceLine", "integer", 1,
      [](TNativeCall& c) { c.Result().I = ObjectParam<TParser>(c, 0).SourceLine(); }, nullptr);
  e.AddMethod("TParser", "function NextToken: char;",
              [](TNativeCall& c) { c.Result().I = ObjectParam<TParser>(c, 0).NextToken(); });
  e.AddMethod("TParser", "function SourcePos: integer;",
              [](TNativeCall& c) { c.Result().I = ObjectParam<TParser>(c, 0).SourcePos(); });
  e.AddMethod("TParser", "function TokenString: string;",
              [](TNativeCall& c) { c.Result() = TValue::Str(ObjectParam<TParser>(c, 0).TokenString()); });
  e.AddMethod("TParser", "function TokenInt: int64;",
              [](TNativeCall& c) { c.Result().I = ObjectParam<TParser>(c, 0).TokenInt(); });
  e.AddMethod("TParser", "function TokenFloat: extended;",
              [](TNativeCall& c) { c.Result().I = ObjectParam<TParser>(c, 0).TokenFloat(); });
  e.AddMethod("TParser", "function TokenSymbolIs(const S: string): boolean;",
              [](TNativeCall& c) { c.Result().I = ObjectParam<TParser>(c, 0).TokenSymbolIs(c.Str(1)); });
  e.AddMethod("TParser", "function TokenComponentIdent: string;",
              [](TNativeCall& c) { c.Result() = TValue::Str(ObjectParam<TParser>(c, 0).TokenComponentIdent()); });
  e.AddMethod("TParser", "procedure CheckToken(T: char);",
              [](TNativeCall& c) { ObjectParam<TParser>(c, 0).CheckToken(char(c.Int(1))); });
  e.AddMethod("TParser", "procedure CheckTokenSymbol(const S: string);",
              [](TNativeCall& c) { ObjectParam<TParser>(c, 0).CheckTokenSymbol(c.Str(1)); });
  e.AddMethod("TParser", "procedure ErrorStr(const Message: string);",
              [](TNativeCall& c) { ObjectParam<TParser>(c, 0).ErrorStr(c.Str(1)); });
}

}  // namespace script

}  // namespace vq
