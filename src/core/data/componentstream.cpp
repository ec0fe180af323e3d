#include "core/data/componentstream.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/text/utf8.h"
#include "rtl/streams.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

constexpr int kLineLength = 64;
constexpr int kBytesPerLine = 32;
constexpr int kMaxStreamDepth = 200;
constexpr char kBinarySignature[4] = {'T', 'P', 'F', '0'};
const char* const kCRLF = "\r\n";

[[noreturn]] void Fail(const std::string& message, int64_t offset) {
  throw EComponentStreamError(message + " at offset " + std::to_string(offset), offset);
}

// --- binary to text ---------------------------------------------------------

class BinaryToText {
 public:
  BinaryToText(std::string_view data, int64_t base) : data_(data), base_(base) {}

  std::string Run() {
    if (data_.size() < 4 || std::memcmp(data_.data(), kBinarySignature, 4) != 0) Fail("Invalid stream format", base_);
    pos_ = 4;
    ConvertObject();
    return std::move(out_);
  }

 private:
  int64_t Offset() const { return base_ + static_cast<int64_t>(pos_); }
  void Need(size_t n) {
    if (data_.size() - pos_ < n) Fail("Stream read error", Offset());
  }
  uint8_t Byte() {
    Need(1);
    return static_cast<uint8_t>(data_[pos_++]);
  }
  uint8_t PeekByte() {
    Need(1);
    return static_cast<uint8_t>(data_[pos_]);
  }
  template <class T>
  T Fixed() {
    Need(sizeof(T));
    T value;
    std::memcpy(&value, data_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return value;
  }
  std::string_view Bytes(size_t n) {
    Need(n);
    std::string_view s = data_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  std::string_view ShortString() { return Bytes(Byte()); }

  void Indent() { out_.append(static_cast<size_t>(level_) * 2, ' '); }
  void NewLine() {
    out_ += kCRLF;
    Indent();
  }

  int64_t ReadTaggedInteger(uint8_t tag) {
    switch (tag) {
      case 2:
        return Fixed<int8_t>();
      case 3:
        return Fixed<int16_t>();
      case 4:
        return Fixed<int32_t>();
      case 19:
        return Fixed<int64_t>();
      default:
        Fail("Invalid property value", Offset() - 1);
    }
  }

  // Damaged streams must not run the conversion out of stack.
  struct Nest {
    explicit Nest(BinaryToText& c) : c_(c) {
      if (++c_.depth_ > kMaxStreamDepth) Fail("Values nested too deeply", c_.Offset());
    }
    ~Nest() { --c_.depth_; }
    BinaryToText& c_;
  };

  void ConvertObject() {
    Nest nest(*this);
    uint8_t flags = 0;
    int64_t position = 0;
    if ((PeekByte() & 0xF0) == 0xF0) {
      flags = Byte() & 0x0F;
      if (flags & 2) position = ReadTaggedInteger(Byte());
    }
    const std::string className(ShortString());
    const std::string objectName(ShortString());
    Indent();
    out_ += (flags & 1) ? "inherited " : (flags & 4) ? "inline " : "object ";
    if (!objectName.empty()) out_ += objectName + ": ";
    out_ += className;
    if (flags & 2) out_ += " [" + std::to_string(position) + "]";
    out_ += kCRLF;
    const std::string saved = objectName_;
    objectName_ = objectName.empty() ? className : objectName;
    ++level_;
    while (PeekByte() != 0) ConvertProperty();
    Byte();
    while (PeekByte() != 0) ConvertObject();
    Byte();
    --level_;
    Indent();
    out_ += "end";
    out_ += kCRLF;
    objectName_ = saved;
  }

  void ConvertProperty() {
    Indent();
    propName_ = ShortString();
    out_ += propName_;
    out_ += " = ";
    ConvertValue();
    out_ += kCRLF;
  }

  void ConvertValue() {
    Nest nest(*this);
    const size_t tagAt = pos_;
    const uint8_t tag = Byte();
    switch (tag) {
      case 0:
        out_ += "Null";
        break;
      case 1:
        out_ += '(';
        ++level_;
        while (PeekByte() != 0) {
          NewLine();
          ConvertValue();
        }
        Byte();
        --level_;
        out_ += ')';
        break;
      case 2:
      case 3:
      case 4:
      case 19:
        out_ += std::to_string(ReadTaggedInteger(tag));
        break;
      case 5: {
        Need(10);
        long double v = 0;
        std::memcpy(&v, data_.data() + pos_, 10);
        pos_ += 10;
        out_ += ExtendedToComponentText(v);
        break;
      }
      case 6:
        WriteString(ShortString());
        break;
      case 7:
        out_ += ShortString();
        break;
      case 8:
        out_ += "False";
        break;
      case 9:
        out_ += "True";
        break;
      case 10:
        ConvertBinary();
        break;
      case 11: {
        out_ += '[';
        bool first = true;
        for (;;) {
          std::string_view name = ShortString();
          if (name.empty()) break;
          if (!first) out_ += ", ";
          out_ += name;
          first = false;
        }
        out_ += ']';
        break;
      }
      case 12:
        WriteString(Bytes(Fixed<uint32_t>()));
        break;
      case 13:
        out_ += "nil";
        break;
      case 14:
        ConvertCollection();
        break;
      case 15:
        out_ += GeneralFloat(Fixed<float>()) + "s";
        break;
      case 16:
        out_ += GeneralFloat(static_cast<double>(Fixed<int64_t>())) + "c";
        break;
      case 17:
        out_ += GeneralFloat(Fixed<double>()) + "d";
        break;
      case 18: {
        const uint32_t count = Fixed<uint32_t>();
        if (count > (data_.size() - pos_) / 2) Fail("Stream read error", Offset());
        std::u16string w(count, u'\0');
        std::memcpy(w.data(), data_.data() + pos_, size_t(count) * 2);
        pos_ += size_t(count) * 2;
        WriteWide(w);
        break;
      }
      case 20:
        WriteWide(Utf8ToWide(Bytes(Fixed<uint32_t>())));
        break;
      default:
        Fail("Error reading " + objectName_ + "." + propName_ + ": " + std::to_string(tag),
             base_ + static_cast<int64_t>(tagAt));
    }
  }

  void ConvertBinary() {
    const uint32_t count = Fixed<uint32_t>();
    std::string_view bytes = Bytes(count);
    static const char kHex[] = "0123456789ABCDEF";
    out_ += '{';
    ++level_;
    const bool multiLine = count >= kBytesPerLine;
    for (size_t at = 0; at < bytes.size(); at += kBytesPerLine) {
      if (multiLine) NewLine();
      const size_t n = std::min<size_t>(kBytesPerLine, bytes.size() - at);
      for (size_t i = 0; i < n; ++i) {
        const auto b = static_cast<uint8_t>(bytes[at + i]);
        out_ += kHex[b >> 4];
        out_ += kHex[b & 15];
      }
    }
    --level_;
    out_ += '}';
  }

  void ConvertCollection() {
    out_ += '<';
    ++level_;
    while (PeekByte() != 0) {
      NewLine();
      out_ += "item";
      const uint8_t next = PeekByte();
      if (next >= 2 && next <= 4) out_ += " [" + std::to_string(ReadTaggedInteger(Byte())) + "]";
      out_ += kCRLF;
      if (PeekByte() != 1) Fail("Invalid property value", Offset());
      Byte();
      ++level_;
      while (PeekByte() != 0) ConvertProperty();
      Byte();
      --level_;
      Indent();
      out_ += "end";
    }
    Byte();
    --level_;
    out_ += '>';
  }

  static std::string GeneralFloat(double v) {
    TFormatSettings dot;
    dot.DecimalSeparator = '.';
    return FloatToStr(v, dot);
  }

  // A wide text in the system code page; characters the code page lacks keep
  // their value as a #number of the character, so no text is lost.
  void WriteWide(std::u16string_view w) {
    std::vector<uint32_t> units;
    units.reserve(w.size());
    for (size_t i = 0; i < w.size(); ++i) {
      char32_t c = w[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
        ++i;
      }
      if (c < 0x80) {
        units.push_back(c);
        continue;
      }
      std::u16string one(w.substr(i - (c >= 0x10000 ? 1 : 0), c >= 0x10000 ? 2 : 1));
      const std::string ansi = Utf8ToAnsiCharset(WideToUtf8(one), 1);
      if (ansi.size() == 1 && ansi != "?")
        units.push_back(static_cast<uint8_t>(ansi[0]));
      else
        units.push_back(kWideMark | c);
    }
    WriteUnits(units);
  }

  void WriteString(std::string_view bytes) {
    std::vector<uint32_t> units(bytes.begin(), bytes.end());
    for (auto& u : units) u &= 0xFF;
    WriteUnits(units);
  }

  static constexpr uint32_t kWideMark = 0x80000000u;
  static bool Plain(uint32_t u) { return u < kWideMark && u >= 32 && u != 39; }

  void WriteUnits(const std::vector<uint32_t>& s) {
    const size_t L = s.size();
    if (L == 0) {
      out_ += "''";
      return;
    }
    ++level_;
    if (L > kLineLength) NewLine();
    size_t K = 1, I = 1;  // positions from 1, as the layout rules count them
    do {
      bool lineFull = false;
      if (Plain(s[I - 1])) {
        const size_t J = I;
        do {
          ++I;
        } while (I <= L && Plain(s[I - 1]) && I - K < kLineLength);
        if (I - K >= kLineLength) lineFull = true;
        out_ += '\'';
        for (size_t x = J; x < I; ++x) out_ += static_cast<char>(s[x - 1]);
        out_ += '\'';
      } else {
        out_ += '#';
        out_ += std::to_string(s[I - 1] & ~kWideMark);
        ++I;
        if (I - K >= kLineLength) lineFull = true;
      }
      if (lineFull && I <= L) {
        out_ += " +";
        NewLine();
        K = I;
      }
    } while (I <= L);
    --level_;
  }

  std::string_view data_;
  int64_t base_;
  size_t pos_ = 0;
  int level_ = 0;
  int depth_ = 0;
  std::string out_;
  std::string objectName_;
  std::string propName_;
};

// --- text to binary ---------------------------------------------------------

enum class Tok { End, Symbol, Ident, Integer, Float, String };

class TextToBinary {
 public:
  explicit TextToBinary(std::string_view text) : text_(text) { Next(); }

  std::string Run() {
    out_.append(kBinarySignature, 4);
    ConvertObject();
    if (tok_ != Tok::End) Error("end of text expected");
    return std::move(out_);
  }

 private:
  [[noreturn]] void Error(const std::string& what) {
    throw EComponentStreamError("Invalid component text: " + what + " on line " + std::to_string(tokLine_), -1);
  }

  // --- tokens
  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else {
        break;
      }
    }
  }
  static bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool IdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  void Next() {
    SkipBlanks();
    tokLine_ = line_;
    value_.clear();
    wide_ = false;
    suffix_ = 0;
    if (pos_ >= text_.size()) {
      tok_ = Tok::End;
      return;
    }
    const char c = text_[pos_];
    if (IdentStart(c)) {
      while (pos_ < text_.size() && (IdentChar(text_[pos_]) || text_[pos_] == '.')) value_ += text_[pos_++];
      tok_ = Tok::Ident;
    } else if (c == '\'' || c == '#') {
      ReadStringToken();
    } else if (c == '$') {
      ++pos_;
      while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) value_ += text_[pos_++];
      if (value_.empty() || value_.size() > 16) Error("hexadecimal number expected");
      intValue_ = static_cast<int64_t>(std::stoull(value_, nullptr, 16));
      tok_ = Tok::Integer;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               ((c == '-' || c == '+') && pos_ + 1 < text_.size() &&
                std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
      ReadNumber();
    } else {
      value_ = std::string(1, c);
      ++pos_;
      tok_ = Tok::Symbol;
    }
  }

  void ReadNumber() {
    bool isFloat = false;
    value_ += text_[pos_++];
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (std::isdigit(static_cast<unsigned char>(c))) {
        value_ += c;
      } else if (c == '.' && !isFloat) {
        isFloat = true;
        value_ += c;
      } else if ((c == 'e' || c == 'E') && pos_ + 1 < text_.size() &&
                 (std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])) || text_[pos_ + 1] == '+' ||
                  text_[pos_ + 1] == '-')) {
        isFloat = true;
        value_ += c;
        value_ += text_[++pos_];
      } else {
        break;
      }
      ++pos_;
    }
    if (pos_ < text_.size()) {
      const char s = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[pos_])));
      if (s == 's' || s == 'c' || s == 'd') {
        suffix_ = s;
        isFloat = true;
        ++pos_;
      }
    }
    if (isFloat) {
      tok_ = Tok::Float;
      return;
    }
    errno = 0;
    char* end = nullptr;
    intValue_ = std::strtoll(value_.c_str(), &end, 10);
    if (errno == ERANGE) Error("integer out of range");
    tok_ = Tok::Integer;
  }

  // One or more quoted runs and #numbers written together.
  void ReadStringToken() {
    units_.clear();
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\'') {
        ++pos_;
        for (;;) {
          if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') Error("unterminated string");
          if (text_[pos_] == '\'') {
            if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
              units_.push_back('\'');
              pos_ += 2;
              continue;
            }
            ++pos_;
            break;
          }
          units_.push_back(static_cast<uint8_t>(text_[pos_++]));
        }
      } else if (c == '#') {
        ++pos_;
        std::string digits;
        bool hex = false;
        if (pos_ < text_.size() && text_[pos_] == '$') {
          hex = true;
          ++pos_;
        }
        while (pos_ < text_.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text_[pos_]))
                                           : std::isdigit(static_cast<unsigned char>(text_[pos_]))))
          digits += text_[pos_++];
        if (digits.empty() || digits.size() > 7) Error("character number expected");
        const unsigned long v = std::stoul(digits, nullptr, hex ? 16 : 10);
        if (v > 0x10FFFF) Error("character number out of range");
        if (v > 255) {
          wide_ = true;
          units_.push_back(kWideMark | static_cast<uint32_t>(v));
        } else {
          units_.push_back(static_cast<uint32_t>(v));
        }
      } else {
        break;
      }
    }
    tok_ = Tok::String;
  }

  bool IsSymbol(char c) const { return tok_ == Tok::Symbol && value_[0] == c; }
  void Expect(char c) {
    if (!IsSymbol(c)) Error(std::string("'") + c + "' expected");
    Next();
  }
  bool IsIdent(std::string_view word) const {
    if (tok_ != Tok::Ident || value_.size() != word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(value_[i])) != word[i]) return false;
    return true;
  }
  std::string TakeIdent(const char* what) {
    if (tok_ != Tok::Ident) Error(std::string(what) + " expected");
    std::string s = value_;
    Next();
    return s;
  }

  // --- output
  template <class T>
  void Put(T v) {
    out_.append(reinterpret_cast<const char*>(&v), sizeof(T));
  }
  void PutShort(const std::string& s) {
    if (s.size() > 255) Error("name longer than 255 characters");
    out_ += static_cast<char>(s.size());
    out_ += s;
  }
  void PutInteger(int64_t v) {
    if (v >= INT8_MIN && v <= INT8_MAX) {
      out_ += '\x02';
      Put<int8_t>(static_cast<int8_t>(v));
    } else if (v >= INT16_MIN && v <= INT16_MAX) {
      out_ += '\x03';
      Put<int16_t>(static_cast<int16_t>(v));
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
      out_ += '\x04';
      Put<int32_t>(static_cast<int32_t>(v));
    } else {
      out_ += '\x13';
      Put<int64_t>(v);
    }
  }

  struct Nest {
    explicit Nest(TextToBinary& c) : c_(c) {
      if (++c_.depth_ > kMaxStreamDepth) c_.Error("values nested too deeply");
    }
    ~Nest() { --c_.depth_; }
    TextToBinary& c_;
  };

  void ConvertObject() {
    Nest nest(*this);
    uint8_t flags = 0;
    if (IsIdent("inherited"))
      flags = 1;
    else if (IsIdent("inline"))
      flags = 4;
    else if (!IsIdent("object"))
      Error("'object' expected");
    Next();
    std::string name, className = TakeIdent("class name");
    if (IsSymbol(':')) {
      Next();
      name = className;
      className = TakeIdent("class name");
    }
    int64_t position = 0;
    if (IsSymbol('[')) {
      Next();
      if (tok_ != Tok::Integer) Error("child position expected");
      position = intValue_;
      flags |= 2;
      Next();
      Expect(']');
    }
    if (flags != 0) {
      out_ += static_cast<char>(0xF0 | flags);
      if (flags & 2) PutInteger(position);
    }
    PutShort(className);
    PutShort(name);
    while (!IsIdent("end") && !IsIdent("object") && !IsIdent("inherited") && !IsIdent("inline")) ConvertProperty();
    out_ += '\0';
    while (!IsIdent("end")) ConvertObject();
    out_ += '\0';
    Next();
  }

  void ConvertProperty() {
    PutShort(TakeIdent("property name"));
    Expect('=');
    ConvertValue();
  }

  void ConvertValue() {
    Nest nest(*this);
    switch (tok_) {
      case Tok::Integer:
        PutInteger(intValue_);
        Next();
        return;
      case Tok::Float:
        ConvertFloat();
        return;
      case Tok::String:
        ConvertString();
        return;
      case Tok::Ident: {
        const std::string id = value_;
        Next();
        if (id == "False")
          out_ += '\x08';
        else if (id == "True")
          out_ += '\x09';
        else if (id == "nil")
          out_ += '\x0D';
        else if (id == "Null")
          out_ += '\x00';
        else {
          out_ += '\x07';
          PutShort(id);
        }
        return;
      }
      case Tok::Symbol:
        break;
      case Tok::End:
        Error("value expected");
    }
    const char c = value_[0];
    if (c == '[') {
      Next();
      out_ += '\x0B';
      while (!IsSymbol(']')) {
        PutShort(TakeIdent("set element"));
        if (IsSymbol(','))
          Next();
        else if (!IsSymbol(']'))
          Error("']' expected");
      }
      out_ += '\0';
      Next();
    } else if (c == '(') {
      Next();
      out_ += '\x01';
      while (!IsSymbol(')')) ConvertValue();
      out_ += '\0';
      Next();
    } else if (c == '{') {
      ConvertBinary();
    } else if (c == '<') {
      Next();
      out_ += '\x0E';
      while (!IsSymbol('>')) {
        if (!IsIdent("item")) Error("'item' expected");
        Next();
        if (IsSymbol('[')) {
          Next();
          if (tok_ != Tok::Integer) Error("item index expected");
          PutInteger(intValue_);
          Next();
          Expect(']');
        }
        out_ += '\x01';
        while (!IsIdent("end")) ConvertProperty();
        out_ += '\0';
        Next();
      }
      out_ += '\0';
      Next();
    } else {
      Error("value expected");
    }
  }

  void ConvertFloat() {
    errno = 0;
    char* end = nullptr;
    const long double v = std::strtold(value_.c_str(), &end);
    if (end != value_.c_str() + value_.size() || errno == ERANGE) Error("invalid number " + value_);
    switch (suffix_) {
      case 's':
        out_ += '\x0F';
        Put<float>(static_cast<float>(v));
        break;
      case 'c': {
        if (!(std::fabs(v) < 9.2e18L)) Error("currency out of range");
        out_ += '\x10';
        Put<int64_t>(std::llround(static_cast<double>(v)));
        break;
      }
      case 'd':
        out_ += '\x11';
        Put<double>(static_cast<double>(v));
        break;
      default: {
        char ext[16] = {};
        std::memcpy(ext, &v, 10);
        out_ += '\x05';
        out_.append(ext, 10);
      }
    }
    Next();
  }

  void ConvertString() {
    std::vector<uint32_t> all;
    bool wide = false;
    for (;;) {
      all.insert(all.end(), units_.begin(), units_.end());
      wide = wide || wide_;
      Next();
      if (!IsSymbol('+')) break;
      Next();
      if (tok_ != Tok::String) Error("string expected after '+'");
    }
    if (wide) {
      // Bytes are characters of the system code page; #numbers above 255 are characters.
      std::u16string w;
      std::string run;
      auto flush = [&] {
        if (!run.empty()) w += Utf8ToWide(AnsiCharsetToUtf8(run, 1));
        run.clear();
      };
      for (uint32_t u : all) {
        if (u & kWideMark) {
          flush();
          const char32_t c = u & ~kWideMark;
          if (c >= 0x10000) {
            w += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            w += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
          } else {
            w += static_cast<char16_t>(c);
          }
        } else {
          run += static_cast<char>(u);
        }
      }
      flush();
      out_ += '\x12';
      Put<uint32_t>(static_cast<uint32_t>(w.size()));
      out_.append(reinterpret_cast<const char*>(w.data()), w.size() * 2);
      return;
    }
    std::string bytes;
    bytes.reserve(all.size());
    for (uint32_t u : all) bytes += static_cast<char>(u);
    if (bytes.size() <= 255) {
      out_ += '\x06';
      out_ += static_cast<char>(bytes.size());
    } else {
      out_ += '\x0C';
      Put<uint32_t>(static_cast<uint32_t>(bytes.size()));
    }
    out_ += bytes;
  }

  void ConvertBinary() {
    // The hex digits run to the closing brace, across lines.
    std::string bytes;
    int half = -1;
    for (;;) {
      if (pos_ >= text_.size()) Error("'}' expected");
      const char c = text_[pos_++];
      if (c == '}') break;
      if (c == '\n') {
        ++line_;
        continue;
      }
      if (c == ' ' || c == '\r' || c == '\t') continue;
      if (!std::isxdigit(static_cast<unsigned char>(c))) Error("hexadecimal digit expected");
      const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
      if (half < 0) {
        half = v;
      } else {
        bytes += static_cast<char>(half * 16 + v);
        half = -1;
      }
    }
    if (half >= 0) Error("odd number of hexadecimal digits");
    out_ += '\x0A';
    Put<uint32_t>(static_cast<uint32_t>(bytes.size()));
    out_ += bytes;
    Next();
  }

  static constexpr uint32_t kWideMark = 0x80000000u;

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
  int tokLine_ = 1;
  Tok tok_ = Tok::End;
  std::string value_;
  int64_t intValue_ = 0;
  char suffix_ = 0;
  bool wide_ = false;
  std::vector<uint32_t> units_;
  std::string out_;
  int depth_ = 0;
};

}  // namespace

std::string ExtendedToComponentText(long double value) {
  if (!std::isfinite(value)) {
    TFormatSettings dot;
    return FloatToStr(static_cast<double>(value), dot);
  }
  const bool negative = std::signbit(value) && value != 0;
  const long double a = std::fabs(value);
  char buf[64];
  if (a != 0) {
    std::snprintf(buf, sizeof buf, "%.15Le", a);
    const char* e = std::strchr(buf, 'e');
    const int exponent = std::atoi(e + 1);
    if (exponent >= 16) {
      TFormatSettings dot;
      dot.DecimalSeparator = '.';
      return FloatToStr(static_cast<double>(value), dot);
    }
    if (exponent >= -3) {
      // 16 significant digits, then zeros up to the 18th decimal.
      std::string digits;
      for (const char* p = buf; p < e; ++p)
        if (*p != '.') digits += *p;
      std::string whole, fraction;
      if (exponent >= 0) {
        whole = digits.substr(0, size_t(exponent) + 1);
        fraction = digits.substr(size_t(exponent) + 1);
      } else {
        whole = "0";
        fraction = std::string(size_t(-exponent - 1), '0') + digits;
      }
      fraction.resize(18, '0');
      return (negative ? "-" : "") + whole + "." + fraction;
    }
  }
  // Small values: 18 decimals hold fewer than 16 significant digits.
  std::snprintf(buf, sizeof buf, "%.18Lf", a);
  std::string s = buf;
  const bool zero = s.find_first_not_of("0.") == std::string::npos;
  return (negative && !zero ? "-" : "") + s;
}

std::string ReadRestOfStream(TStream& stream) {
  std::string data;
  char chunk[1 << 16];
  for (;;) {
    const int64_t n = stream.Read(chunk, sizeof chunk);
    if (n <= 0) break;
    data.append(chunk, static_cast<size_t>(n));
  }
  return data;
}

bool SkipResourceHeader(TStream& stream) {
  const int64_t start = stream.Position();
  uint8_t header[80] = {};
  const int64_t got = stream.Read(header, 79);
  if (got >= 3 && header[0] == 0xFF && header[1] == 10 && header[2] == 0) {
    const size_t nameLength = strnlen(reinterpret_cast<const char*>(header + 3), 77);
    stream.Seek(start + static_cast<int64_t>(nameLength) + 10 - (start + got), soCurrent);
    return true;
  }
  stream.Seek(start, soBeginning);
  return false;
}

int DetectComponentStreamFormat(TStream& stream) {
  SkipResourceHeader(stream);
  const int64_t at = stream.Position();
  char head[10] = {};
  stream.Read(head, 9);
  stream.Seek(at, soBeginning);
  if (std::memcmp(head, kBinarySignature, 4) == 0) return kComponentStreamBinary;
  auto lower = [&](size_t n) {
    std::string s(head, n);
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  if (lower(6) == "object" || lower(9) == "inherited") return kComponentStreamText;
  return kComponentStreamOther;
}

void ComponentBinaryToText(TStream& input, TStream& output) {
  const int64_t base = input.Position();
  const std::string data = ReadRestOfStream(input);
  const std::string text = BinaryToText(data, base).Run();
  output.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

std::string ComponentBinaryToText(std::string_view binary) { return BinaryToText(binary, 0).Run(); }

void ComponentTextToBinary(TStream& input, TStream& output) {
  const std::string text = ReadRestOfStream(input);
  const std::string binary = TextToBinary(text).Run();
  output.WriteBuffer(binary.data(), static_cast<int64_t>(binary.size()));
}

std::string ComponentTextToBinary(std::string_view text) { return TextToBinary(text).Run(); }

}  // namespace vq
