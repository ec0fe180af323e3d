#include "core/text/utf8.h"
#include "rtl/unicode.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

namespace vq {

namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The shared decoder: nullopt for invalid input.
std::optional<std::u16string> Decode(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int len;
    uint32_t cp;
    uint32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, cp = b & 0x07, min = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + len > n) return std::nullopt;
    for (int k = 1; k < len; ++k) {
      if (!IsContinuation(p[i + k])) return std::nullopt;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF) return std::nullopt;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

int UnitLength(char16_t u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }

char* PutUnit(char* d, char16_t u) {
  if (u < 0x80) {
    *d++ = static_cast<char>(u);
  } else if (u < 0x800) {
    *d++ = static_cast<char>(0xC0 | (u >> 6));
    *d++ = static_cast<char>(0x80 | (u & 0x3F));
  } else {
    *d++ = static_cast<char>(0xE0 | (u >> 12));
    *d++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    *d++ = static_cast<char>(0x80 | (u & 0x3F));
  }
  return d;
}

std::atomic<int> systemCodePage{1251};

std::string IconvName(int codePage) {
  if (codePage == 0) codePage = systemCodePage.load();
  switch (codePage) {
    case 1361:
      return "JOHAB";
    case 10000:
      return "MACINTOSH";
    case 65001:
      return "UTF-8";
    case 437:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
      return "CP" + std::to_string(codePage);
    default:
      throw ECharsetError("Code page " + std::to_string(codePage) + " is not supported");
  }
}

// An open iconv descriptor.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw ECharsetError("Conversion from " + from + " to " + to + " is not supported");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of in; an unconvertible piece of skip(in position) bytes is
  // replaced by the bytes of replacement.
  template <typename Skip>
  std::string Run(std::string_view in, std::string_view replacement, Skip skip) {
    std::string out;
    char buf[4096];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, dst - buf);
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: an unmappable or cut-off piece.
      out.append(replacement);
      size_t n = std::min(left, skip(src, left));
      src += n;
      left -= n;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, dst - buf);
    return out;
  }

 private:
  iconv_t cd_;
};

std::string WideToLe(std::u16string_view w) {
  std::string s;
  s.reserve(w.size() * 2);
  for (char16_t u : w) {
    s.push_back(static_cast<char>(u & 0xFF));
    s.push_back(static_cast<char>(u >> 8));
  }
  return s;
}

std::u16string LeToWide(std::string_view s) {
  std::u16string w;
  w.reserve(s.size() / 2);
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    w.push_back(static_cast<char16_t>(static_cast<unsigned char>(s[i]) | (static_cast<unsigned char>(s[i + 1]) << 8)));
  return w;
}

}  // namespace

std::u16string StrictUtf8ToWide(std::string_view s) {
  auto w = Decode(s);
  return w ? std::move(*w) : std::u16string();
}

int WideToUtf8Buf(char* dest, int destSize, const char16_t* source, int count) {
  if (!dest) {
    int n = 1;
    for (int i = 0; i < count; ++i) n += UnitLength(source[i]);
    return n;
  }
  if (destSize <= 0) return 0;
  char* d = dest;
  char* end = dest + destSize;
  for (int i = 0; i < count; ++i) {
    if (d + UnitLength(source[i]) > end) break;
    d = PutUnit(d, source[i]);
  }
  if (d == end) --d;  // a full buffer gives up its last byte to the zero
  *d = '\0';
  return static_cast<int>(d - dest) + 1;
}

std::string WideToStoredUtf8(std::u16string_view w) {
  if (w.empty()) return {};
  std::string out(w.size() * 3 + 1, '\0');
  int n = WideToUtf8Buf(out.data(), static_cast<int>(out.size()), w.data(), static_cast<int>(w.size()));
  out.resize(n - 1);
  return out;
}

std::string WideToStandardUtf8(std::u16string_view w) { return WideToUtf8(w); }

std::string Utf8ToStandardUtf8(std::string_view s) {
  auto w = Decode(s);
  return w ? WideToStandardUtf8(*w) : std::string();
}

bool HasUtf8BOM(std::string_view s) { return s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF"; }

bool DecodeUtf8WithBOM(std::string_view s, std::u16string& w) {
  w.clear();
  if (!HasUtf8BOM(s)) return false;
  w = StrictUtf8ToWide(s.substr(3));
  return true;
}

bool IsValidUtf8(std::string_view s) { return Decode(s).has_value(); }

int WinCharsetToCodePage(int charset) {
  switch (charset) {
    case 0:
      return 1252;
    case 1:
      return 0;
    case 2:
      return 42;
    case 77:
      return 10000;
    case 128:
      return 932;
    case 129:
      return 949;
    case 130:
      return 1361;
    case 134:
      return 936;
    case 136:
      return 950;
    case 161:
      return 1253;
    case 162:
      return 1254;
    case 163:
      return 1258;
    case 177:
      return 1255;
    case 178:
      return 1256;
    case 186:
      return 1257;
    case 204:
      return 1251;
    case 222:
      return 874;
    case 238:
      return 1250;
    default:
      throw ECharsetError("The character set " + std::to_string(charset) + " is unknown");
  }
}

int SystemCodePage() { return systemCodePage.load(); }

void SetSystemCodePage(int codePage) { systemCodePage.store(codePage); }

std::string Utf8ToAnsiCharset(std::string_view text, int charset) {
  if (text.empty()) return {};
  auto w = Decode(text);
  if (!w) throw Exception("Wrong charset: utf8 is needed (" + std::string(text) + ")");
  Converter conv(IconvName(WinCharsetToCodePage(charset)), "UTF-16LE");
  std::string le = WideToLe(*w);
  return conv.Run(le, "?", [](const char* p, size_t left) -> size_t {
    // A valid pair is one character: skip both units.
    auto unit = [p](int k) {
      return static_cast<unsigned char>(p[2 * k]) | (static_cast<unsigned char>(p[2 * k + 1]) << 8);
    };
    if (left >= 4 && unit(0) >= 0xD800 && unit(0) <= 0xDBFF && unit(1) >= 0xDC00 && unit(1) <= 0xDFFF) return 4;
    return 2;
  });
}

std::string AnsiCharsetToUtf8(std::string_view s, int charset) {
  if (s.empty()) return {};
  Converter conv("UTF-16LE", IconvName(WinCharsetToCodePage(charset)));
  std::string le = conv.Run(s, std::string_view("\xFD\xFF", 2), [](const char*, size_t) -> size_t { return 1; });
  return WideToStoredUtf8(LeToWide(le));
}

}  // namespace vq
