#include "core/text/nationalcp.h"

#include <array>
#include <vector>

#include "core/text/codepagetables.h"

namespace vq {

namespace {

using Table = std::array<char16_t, 256>;

Table Identity() {
  Table t;
  for (int i = 0; i < 256; ++i) t[i] = static_cast<char16_t>(i);
  return t;
}

const Table& Georgian() {
  static const Table t = [] {
    Table g = Identity();
    g[0xA8] = 0x10A0;
    g[0xB8] = 0x10D0;
    g[0xC0] = 0x10A0;
    for (int b = 0xC1; b <= 0xDF; ++b) g[b] = static_cast<char16_t>(0x10A2 + (b - 0xC1));
    for (int b = 0xE0; b <= 0xFE; ++b) g[b] = static_cast<char16_t>(0x10D1 + (b - 0xE0));
    g[0xFF] = 0x10FF;
    return g;
  }();
  return t;
}

const Table& Armenian() {
  static const Table t = [] {
    Table a = Identity();
    a[0xA8] = 0x0587;
    for (int k = 0; k <= 37; ++k) {
      a[0xB2 + 2 * k] = static_cast<char16_t>(0x0531 + k);
      a[0xB3 + 2 * k] = static_cast<char16_t>(0x0561 + k);
    }
    return a;
  }();
  return t;
}

const Table& Mongolian() {
  static const Table t = [] {
    Table m = SingleByteCodePage(1251)->ToWide;
    m[0xAA] = 0x04E8;
    m[0xAF] = 0x04AE;
    m[0xBA] = 0x04E9;
    m[0xBF] = 0x04AF;
    m[0x98] = 0x0098;
    return m;
  }();
  return t;
}

const Table& Khmer() {
  static const Table t = [] {
    static const uint16_t kPairs[][2] = {
        {0x5B, 0x17B2}, {0x80, 0x17C5}, {0x81, 0x1796}, {0x82, 0x1787}, {0x83, 0x178C}, {0x84, 0x17C2}, {0x85, 0x1792},
        {0x86, 0x17A2}, {0x87, 0x17C7}, {0x8A, 0x1782}, {0x8B, 0x17A1}, {0x8C, 0x17C6}, {0x8D, 0x178E}, {0x8E, 0x17BF},
        {0x8F, 0x1797}, {0x90, 0x1788}, {0x93, 0x1791}, {0x94, 0x17BC}, {0x96, 0x17B9}, {0x97, 0x1783}, {0x98, 0x17BD},
        {0x99, 0x178D}, {0x9B, 0x17A5}, {0x9C, 0x17A7}, {0x9D, 0x17CD}, {0x9F, 0x17B6}, {0xA0, 0x1794}, {0xA1, 0x1785},
        {0xA6, 0x178A}, {0xA8, 0x17C1}, {0xAA, 0x1790}, {0xAB, 0x17AA}, {0xAC, 0x1784}, {0xAD, 0x17A0}, {0xAF, 0x17B7},
        {0xB0, 0x1789}, {0xB1, 0x1780}, {0xB2, 0x179B}, {0xB3, 0x17C8}, {0xB7, 0x1798}, {0xB8, 0x1793}, {0xBA, 0x17C0},
        {0xBB, 0x17B1}, {0xBC, 0x1795}, {0xBD, 0x17D0}, {0xBE, 0x17CF}, {0xC0, 0x1786}, {0xC2, 0x179A}, {0xC3, 0x179F},
        {0xC5, 0x17BA}, {0xC8, 0x178F}, {0xC9, 0x17AF}, {0xCA, 0x17BB}, {0xCB, 0x179C}, {0xCC, 0x17B8}, {0xCE, 0x1781},
        {0xCF, 0x1799}, {0xD2, 0x178B}, {0xD5, 0x17A6}, {0xDD, 0x17D4}, {0xE0, 0x17C9}, {0xE2, 0x17CB}, {0xE8, 0x17CA},
        {0xE9, 0x17C3}, {0xEA, 0x17CC}, {0xEB, 0x17AD}, {0xEC, 0x17AE}, {0xEF, 0x17AB}, {0xF2, 0x17AC}, {0xF7, 0x17CE}};
    Table k = Identity();
    for (const auto& p : kPairs) k[p[0]] = p[1];
    return k;
  }();
  return t;
}

// The reverse of a table: for each unit the first byte that maps to it.
struct Reverse {
  explicit Reverse(const Table& t) : bytes(65536, -1) {
    for (int b = 255; b >= 0; --b) bytes[t[b]] = static_cast<int16_t>(b);
  }
  std::vector<int16_t> bytes;
};

std::u16string ToWide(const Table& t, std::string_view s) {
  std::u16string w(s.size(), u'\0');
  for (size_t i = 0; i < s.size(); ++i) w[i] = t[static_cast<uint8_t>(s[i])];
  return w;
}

std::string FromWide(const Reverse& r, std::u16string_view w) {
  std::string s(w.size(), '\0');
  for (size_t i = 0; i < w.size(); ++i) {
    const int16_t b = r.bytes[w[i]];
    s[i] = b < 0 ? '?' : static_cast<char>(b);
  }
  return s;
}

// --- Vietnamese

struct VietLetter {
  uint16_t Unit;
  uint8_t First;
  uint8_t Mark;  // 0: a one-byte form
};
struct VietSingle {
  uint8_t Byte;
  uint16_t Unit;
};

// The precomposed letters and their code page 1258 forms.
const VietLetter kVietLetters[] = {
    {0x0102, 0xC3, 0x00},  // Ă
    {0x00C2, 0xC2, 0x00},  // Â
    {0x0110, 0xD0, 0x00},  // Đ
    {0x00CA, 0xCA, 0x00},  // Ê
    {0x00D4, 0xD4, 0x00},  // Ô
    {0x01A0, 0xD5, 0x00},  // Ơ
    {0x01AF, 0xDD, 0x00},  // Ư
    {0x0103, 0xE3, 0x00},  // ă
    {0x00E2, 0xE2, 0x00},  // â
    {0x0111, 0xF0, 0x00},  // đ
    {0x00EA, 0xEA, 0x00},  // ê
    {0x00F4, 0xF4, 0x00},  // ô
    {0x01A1, 0xF5, 0x00},  // ơ
    {0x01B0, 0xFD, 0x00},  // ư
    {0x00E0, 0x61, 0xCC},  // à
    {0x00E1, 0x61, 0xEC},  // á
    {0x1EA1, 0x61, 0xF2},  // ạ
    {0x1EA3, 0x61, 0xD2},  // ả
    {0x00E3, 0x61, 0xDE},  // ã
    {0x00C0, 0x41, 0xCC},  // À
    {0x00C1, 0x41, 0xEC},  // Á
    {0x1EA0, 0x41, 0xF2},  // Ạ
    {0x1EA2, 0x41, 0xD2},  // Ả
    {0x00C3, 0x41, 0xDE},  // Ã
    {0x1EB1, 0xE3, 0xCC},  // ằ
    {0x1EAF, 0xE3, 0xEC},  // ắ
    {0x1EB7, 0xE3, 0xF2},  // ặ
    {0x1EB3, 0xE3, 0xD2},  // ẳ
    {0x1EB5, 0xE3, 0xDE},  // ẵ
    {0x1EB0, 0xC3, 0xCC},  // Ằ
    {0x1EAE, 0xC3, 0xEC},  // Ắ
    {0x1EB6, 0xC3, 0xF2},  // Ặ
    {0x1EB2, 0xC3, 0xD2},  // Ẳ
    {0x1EB4, 0xC3, 0xDE},  // Ẵ
    {0x1EA7, 0xE2, 0xCC},  // ầ
    {0x1EA5, 0xE2, 0xEC},  // ấ
    {0x1EAD, 0xE2, 0xF2},  // ậ
    {0x1EA9, 0xE2, 0xD2},  // ẩ
    {0x1EAB, 0xE2, 0xDE},  // ẫ
    {0x1EA6, 0xC2, 0xCC},  // Ầ
    {0x1EA4, 0xC2, 0xEC},  // Ấ
    {0x1EAC, 0xC2, 0xF2},  // Ậ
    {0x1EA8, 0xC2, 0xD2},  // Ẩ
    {0x1EAA, 0xC2, 0xDE},  // Ẫ
    {0x00E8, 0x65, 0xCC},  // è
    {0x00E9, 0x65, 0xEC},  // é
    {0x1EB9, 0x65, 0xF2},  // ẹ
    {0x1EBB, 0x65, 0xD2},  // ẻ
    {0x1EBD, 0x65, 0xDE},  // ẽ
    {0x00C8, 0x45, 0xCC},  // È
    {0x00C9, 0x45, 0xEC},  // É
    {0x1EB8, 0x45, 0xF2},  // Ẹ
    {0x1EBA, 0x45, 0xD2},  // Ẻ
    {0x1EBC, 0x45, 0xDE},  // Ẽ
    {0x1EC1, 0xEA, 0xCC},  // ề
    {0x1EBF, 0xEA, 0xEC},  // ế
    {0x1EC7, 0xEA, 0xF2},  // ệ
    {0x1EC3, 0xEA, 0xD2},  // ể
    {0x1EC5, 0xEA, 0xDE},  // ễ
    {0x1EC0, 0xCA, 0xCC},  // Ề
    {0x1EBE, 0xCA, 0xEC},  // Ế
    {0x1EC6, 0xCA, 0xF2},  // Ệ
    {0x1EC2, 0xCA, 0xD2},  // Ể
    {0x1EC4, 0xCA, 0xDE},  // Ễ
    {0x00EC, 0x69, 0xCC},  // ì
    {0x00ED, 0x69, 0xEC},  // í
    {0x1ECB, 0x69, 0xF2},  // ị
    {0x1EC9, 0x69, 0xD2},  // ỉ
    {0x0129, 0x69, 0xDE},  // ĩ
    {0x00CC, 0x49, 0xCC},  // Ì
    {0x00CD, 0x49, 0xEC},  // Í
    {0x1ECA, 0x49, 0xF2},  // Ị
    {0x1EC8, 0x49, 0xD2},  // Ỉ
    {0x0128, 0x49, 0xDE},  // Ĩ
    {0x00F2, 0x6F, 0xCC},  // ò
    {0x00F3, 0x6F, 0xEC},  // ó
    {0x1ECD, 0x6F, 0xF2},  // ọ
    {0x1ECF, 0x6F, 0xD2},  // ỏ
    {0x00F5, 0x6F, 0xDE},  // õ
    {0x00D2, 0x4F, 0xCC},  // Ò
    {0x00D3, 0x4F, 0xEC},  // Ó
    {0x1ECC, 0x4F, 0xF2},  // Ọ
    {0x1ECE, 0x4F, 0xD2},  // Ỏ
    {0x00D5, 0x4F, 0xDE},  // Õ
    {0x1ED3, 0xF4, 0xCC},  // ồ
    {0x1ED1, 0xF4, 0xEC},  // ố
    {0x1ED9, 0xF4, 0xF2},  // ộ
    {0x1ED5, 0xF4, 0xD2},  // ổ
    {0x1ED7, 0xF4, 0xDE},  // ỗ
    {0x1ED2, 0xD4, 0xCC},  // Ồ
    {0x1ED0, 0xD4, 0xEC},  // Ố
    {0x1ED8, 0xD4, 0xF2},  // Ộ
    {0x1ED4, 0xD4, 0xD2},  // Ổ
    {0x1ED6, 0xD4, 0xDE},  // Ỗ
    {0x1EDD, 0xF5, 0xCC},  // ờ
    {0x1EDB, 0xF5, 0xEC},  // ớ
    {0x1EE3, 0xF5, 0xF2},  // ợ
    {0x1EDF, 0xF5, 0xD2},  // ở
    {0x1EE1, 0xF5, 0xDE},  // ỡ
    {0x1EDC, 0xD5, 0xCC},  // Ờ
    {0x1EDA, 0xD5, 0xEC},  // Ớ
    {0x1EE2, 0xD5, 0xF2},  // Ợ
    {0x1EDE, 0xD5, 0xD2},  // Ở
    {0x1EE0, 0xD5, 0xDE},  // Ỡ
    {0x00F9, 0x75, 0xCC},  // ù
    {0x00FA, 0x75, 0xEC},  // ú
    {0x1EE5, 0x75, 0xF2},  // ụ
    {0x1EE7, 0x75, 0xD2},  // ủ
    {0x0169, 0x75, 0xDE},  // ũ
    {0x00D9, 0x55, 0xCC},  // Ù
    {0x00DA, 0x55, 0xEC},  // Ú
    {0x1EE4, 0x55, 0xF2},  // Ụ
    {0x1EE6, 0x55, 0xD2},  // Ủ
    {0x0168, 0x55, 0xDE},  // Ũ
    {0x1EEB, 0xFD, 0xCC},  // ừ
    {0x1EE9, 0xFD, 0xEC},  // ứ
    {0x1EF1, 0xFD, 0xF2},  // ự
    {0x1EED, 0xFD, 0xD2},  // ử
    {0x1EEF, 0xFD, 0xDE},  // ữ
    {0x1EEA, 0xDD, 0xCC},  // Ừ
    {0x1EE8, 0xDD, 0xEC},  // Ứ
    {0x1EF0, 0xDD, 0xF2},  // Ự
    {0x1EEC, 0xDD, 0xD2},  // Ử
    {0x1EEE, 0xDD, 0xDE},  // Ữ
    {0x1EF3, 0x79, 0xCC},  // ỳ
    {0x00FD, 0x79, 0xEC},  // ý
    {0x1EF5, 0x79, 0xF2},  // ỵ
    {0x1EF7, 0x79, 0xD2},  // ỷ
    {0x1EF9, 0x79, 0xDE},  // ỹ
    {0x1EF2, 0x59, 0xCC},  // Ỳ
    {0x00DD, 0x59, 0xEC},  // Ý
    {0x1EF4, 0x59, 0xF2},  // Ỵ
    {0x1EF6, 0x59, 0xD2},  // Ỷ
    {0x1EF8, 0x59, 0xDE},  // Ỹ
};
// The single-byte form: each byte and the letter it stands for, in table order.
const VietSingle kVietSingle[] = {
    {0x88, 0x0102},  // Ă
    {0xC2, 0x00C2},  // Â
    {0xF1, 0x0110},  // Đ
    {0xCA, 0x00CA},  // Ê
    {0xD4, 0x00D4},  // Ô
    {0xF7, 0x01A0},  // Ơ
    {0xD0, 0x01AF},  // Ư
    {0xE6, 0x0103},  // ă
    {0xE2, 0x00E2},  // â
    {0xC7, 0x0111},  // đ
    {0xEA, 0x00EA},  // ê
    {0xF4, 0x00F4},  // ô
    {0xD6, 0x01A1},  // ơ
    {0xDC, 0x01B0},  // ư
    {0xE0, 0x00E0},  // à
    {0xE1, 0x00E1},  // á
    {0xE5, 0x1EA1},  // ạ
    {0xE4, 0x1EA3},  // ả
    {0xE3, 0x00E3},  // ã
    {0x80, 0x00C0},  // À
    {0xC1, 0x00C1},  // Á
    {0x5B, 0x1EA0},  // Ạ
    {0x81, 0x1EA2},  // Ả
    {0x82, 0x00C3},  // Ã
    {0xA2, 0x1EB1},  // ằ
    {0xA1, 0x1EAF},  // ắ
    {0xA5, 0x1EB7},  // ặ
    {0xA3, 0x1EB3},  // ẳ
    {0xA4, 0x1EB5},  // ẵ
    {0x8E, 0x1EB0},  // Ằ
    {0x8D, 0x1EAE},  // Ắ
    {0x5D, 0x1EB6},  // Ặ
    {0x8F, 0x1EB2},  // Ẳ
    {0xF0, 0x1EB4},  // Ẵ
    {0xC0, 0x1EA7},  // ầ
    {0xC3, 0x1EA5},  // ấ
    {0xC6, 0x1EAD},  // ậ
    {0xC4, 0x1EA9},  // ẩ
    {0xC5, 0x1EAB},  // ẫ
    {0x84, 0x1EA6},  // Ầ
    {0x83, 0x1EA4},  // Ấ
    {0x5C, 0x1EAC},  // Ậ
    {0x85, 0x1EA8},  // Ẩ
    {0x92, 0x1EAA},  // Ẫ
    {0xE8, 0x00E8},  // è
    {0xE9, 0x00E9},  // é
    {0xCB, 0x1EB9},  // ẹ
    {0xC8, 0x1EBB},  // ẻ
    {0xEB, 0x1EBD},  // ẽ
    {0xD7, 0x00C8},  // È
    {0xC9, 0x00C9},  // É
    {0x7B, 0x1EB8},  // Ẹ
    {0xDE, 0x1EBA},  // Ẻ
    {0xFE, 0x1EBC},  // Ẽ
    {0x8A, 0x1EC1},  // ề
    {0x89, 0x1EBF},  // ế
    {0x8C, 0x1EC7},  // ệ
    {0x8B, 0x1EC3},  // ể
    {0xCD, 0x1EC5},  // ễ
    {0x93, 0x1EC0},  // Ề
    {0x90, 0x1EBE},  // Ế
    {0x7D, 0x1EC6},  // Ệ
    {0x94, 0x1EC2},  // Ể
    {0x95, 0x1EC4},  // Ễ
    {0xEC, 0x00EC},  // ì
    {0xED, 0x00ED},  // í
    {0xCE, 0x1ECB},  // ị
    {0xCC, 0x1EC9},  // ỉ
    {0xEF, 0x0129},  // ĩ
    {0xB5, 0x00CC},  // Ì
    {0xB4, 0x00CD},  // Í
    {0xDF, 0x1ECA},  // Ị
    {0xB7, 0x1EC8},  // Ỉ
    {0xB8, 0x0128},  // Ĩ
    {0xF2, 0x00F2},  // ò
    {0xF3, 0x00F3},  // ó
    {0x86, 0x1ECD},  // ọ
    {0xD5, 0x1ECF},  // ỏ
    {0xF5, 0x00F5},  // õ
    {0xBC, 0x00D2},  // Ò
    {0xB9, 0x00D3},  // Ó
    {0xE7, 0x1ECC},  // Ọ
    {0xBD, 0x1ECE},  // Ỏ
    {0xBE, 0x00D5},  // Õ
    {0xD2, 0x1ED3},  // ồ
    {0xD3, 0x1ED1},  // ố
    {0xB6, 0x1ED9},  // ộ
    {0xB0, 0x1ED5},  // ổ
    {0x87, 0x1ED7},  // ỗ
    {0x97, 0x1ED2},  // Ồ
    {0x96, 0x1ED0},  // Ố
    {0xEE, 0x1ED8},  // Ộ
    {0x98, 0x1ED4},  // Ổ
    {0x99, 0x1ED6},  // Ỗ
    {0xA9, 0x1EDD},  // ờ
    {0xA7, 0x1EDB},  // ớ
    {0xAE, 0x1EE3},  // ợ
    {0xAA, 0x1EDF},  // ở
    {0xAB, 0x1EE1},  // ỡ
    {0x9E, 0x1EDC},  // Ờ
    {0x9D, 0x1EDA},  // Ớ
    {0xF6, 0x1EE2},  // Ợ
    {0x9F, 0x1EDE},  // Ở
    {0xA6, 0x1EE0},  // Ỡ
    {0xFA, 0x00FA},  // ú
    {0xF9, 0x00F9},  // ù
    {0xF8, 0x1EE5},  // ụ
    {0xFB, 0x1EE7},  // ủ
    {0xDB, 0x0169},  // ũ
    {0xA8, 0x00D9},  // Ù
    {0xDA, 0x00DA},  // Ú
    {0xFC, 0x1EE4},  // Ụ
    {0xD1, 0x1EE6},  // Ủ
    {0xAC, 0x0168},  // Ũ
    {0xD8, 0x1EEB},  // ừ
    {0xD9, 0x1EE9},  // ứ
    {0xBF, 0x1EF1},  // ự
    {0xBA, 0x1EED},  // ử
    {0xBB, 0x1EEF},  // ữ
    {0xAF, 0x1EEA},  // Ừ
    {0xAD, 0x1EE8},  // Ứ
    {0x7E, 0x1EF0},  // Ự
    {0xB1, 0x1EEC},  // Ử
    {0xA0, 0x1EEE},  // Ữ
    {0xFF, 0x1EF3},  // ỳ
    {0x9A, 0x00FD},  // ý
    {0x9C, 0x1EF5},  // ỵ
    {0x9B, 0x1EF7},  // ỷ
    {0xCF, 0x1EF9},  // ỹ
    {0xB2, 0x1EF2},  // Ỳ
    {0xDD, 0x00DD},  // Ý
    {0x91, 0x1EF4},  // Ỵ
    {0xFD, 0x1EF6},  // Ỷ
    {0xB3, 0x1EF8},  // Ỹ
};

struct VietMaps {
  VietMaps() : formOfUnit(65536, -1) {
    for (int i = 0; i < int(std::size(kVietLetters)); ++i) {
      const VietLetter& l = kVietLetters[i];
      formOfUnit[l.Unit] = static_cast<int16_t>(i);
      if (l.Mark)
        twoByte[l.First * 256 + l.Mark] = l.Unit;
      else
        oneByte[l.First] = l.Unit;
    }
    // Single-byte form: the letters, then the brackets the form gives up.
    std::vector<std::pair<uint8_t, std::string>> entries;
    for (const auto& s : kVietSingle) entries.emplace_back(s.Byte, Cp1258Of(s.Unit));
    const uint8_t punct[][2] = {{0x28, 0x5B}, {0x2F, 0x5C}, {0x29, 0x5D}, {0x28, 0x7B}, {0x29, 0x7D}};
    for (const auto& p : punct) entries.emplace_back(p[0], std::string(1, static_cast<char>(p[1])));
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      singleToCp[it->first] = it->second;
      hasSingle[it->first] = true;
      const std::string& f = it->second;
      if (f.size() == 2)
        cpTwoToSingle[uint8_t(f[0]) * 256 + uint8_t(f[1])] = static_cast<int16_t>(it->first);
      else
        cpOneToSingle[uint8_t(f[0])] = static_cast<int16_t>(it->first);
    }
  }
  std::string Cp1258Of(uint16_t unit) const {
    const VietLetter& l = kVietLetters[formOfUnit[unit]];
    std::string s(1, static_cast<char>(l.First));
    if (l.Mark) s += static_cast<char>(l.Mark);
    return s;
  }
  std::vector<int16_t> formOfUnit;
  std::array<uint16_t, 65536> twoByte{};
  std::array<uint16_t, 256> oneByte{};
  std::array<std::string, 256> singleToCp;
  std::array<bool, 256> hasSingle{};
  std::vector<int16_t> cpTwoToSingle = std::vector<int16_t>(65536, -1);
  std::array<int16_t, 256> cpOneToSingle = [] {
    std::array<int16_t, 256> a;
    a.fill(-1);
    return a;
  }();
};

const VietMaps& Viet() {
  static const VietMaps maps;
  return maps;
}

}  // namespace

std::u16string GeorgianToWide(std::string_view s) { return ToWide(Georgian(), s); }
std::string WideToGeorgian(std::u16string_view w) {
  static const Reverse r(Georgian());
  return FromWide(r, w);
}
std::u16string ArmenianToWide(std::string_view s) { return ToWide(Armenian(), s); }
std::string WideToArmenian(std::u16string_view w) {
  static const Reverse r(Armenian());
  return FromWide(r, w);
}
std::u16string MongolianToWide(std::string_view s) { return ToWide(Mongolian(), s); }
std::string WideToMongolian(std::u16string_view w) {
  static const Reverse r(Mongolian());
  return FromWide(r, w);
}
std::u16string KhmerToWide(std::string_view s) { return ToWide(Khmer(), s); }
std::string WideToKhmer(std::u16string_view w) {
  static const Reverse r(Khmer());
  return FromWide(r, w);
}

int VietCp1258FromWide(int codePage, uint32_t, const char16_t* source, int count, char* dest, int destSize, const char*,
                       bool* usedDefault) {
  if (usedDefault) *usedDefault = false;
  if (codePage != 1258 && codePage != 0) return 0;
  const VietMaps& v = Viet();
  const SingleByteTable* cp = SingleByteCodePage(1258);
  int n = 0;
  auto put = [&](char b) {
    if (destSize > 0) {
      if (n >= destSize) return false;
      dest[n] = b;
    }
    ++n;
    return true;
  };
  for (int i = 0; i < count; ++i) {
    const char16_t u = source[i];
    const int16_t letter = v.formOfUnit[u];
    if (letter >= 0) {
      const VietLetter& l = kVietLetters[letter];
      if (!put(static_cast<char>(l.First))) break;
      if (l.Mark && !put(static_cast<char>(l.Mark))) break;
    } else if (u > 0xFF) {
      const int16_t b = cp->FromWide[u];
      if (!put(b < 0 ? '?' : static_cast<char>(b))) break;
    } else if (!put(static_cast<char>(u))) {
      break;
    }
  }
  return n;
}

int VietCp1258ToWide(int codePage, uint32_t, const char* source, int count, char16_t* dest, int destSize) {
  if (codePage != 1258 && codePage != 0) return 0;
  const VietMaps& v = Viet();
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const auto b = static_cast<uint8_t>(source[i]);
    char16_t u = b;
    if (b != 0 && i + 1 < count && source[i + 1] != 0 && v.twoByte[b * 256 + uint8_t(source[i + 1])] != 0) {
      u = v.twoByte[b * 256 + uint8_t(source[i + 1])];
      ++i;
    } else if (v.oneByte[b] != 0) {
      u = v.oneByte[b];
    }
    if (destSize > 0) {
      if (n >= destSize) break;
      dest[n] = u;
    }
    ++n;
  }
  return n;
}

std::string WideToVietCp1258(std::u16string_view w) {
  std::string s(w.size() * 3, '\0');
  const int n = VietCp1258FromWide(1258, 0, w.data(), static_cast<int>(w.size()), s.data(), static_cast<int>(s.size()),
                                   nullptr, nullptr);
  s.resize(static_cast<size_t>(n));
  return s;
}

std::u16string VietCp1258ToWideStr(std::string_view s) {
  std::u16string w(s.size(), u'\0');
  const int n = VietCp1258ToWide(1258, 0, s.data(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()));
  w.resize(static_cast<size_t>(n));
  return w;
}

std::string VietSingleToCp1258(std::string_view s) {
  const VietMaps& v = Viet();
  std::string out;
  out.reserve(s.size() * 2);
  for (char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (v.hasSingle[b])
      out += v.singleToCp[b];
    else
      out += c;
  }
  return out;
}

std::string VietCp1258ToSingle(std::string_view s) {
  const VietMaps& v = Viet();
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (i + 1 < s.size()) {
      const int16_t two = v.cpTwoToSingle[b * 256 + uint8_t(s[i + 1])];
      if (two >= 0) {
        out += static_cast<char>(two);
        ++i;
        continue;
      }
    }
    const int16_t one = v.cpOneToSingle[b];
    out += one >= 0 ? static_cast<char>(one) : s[i];
  }
  return out;
}

}  // namespace vq
