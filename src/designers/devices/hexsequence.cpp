#include "designers/devices/hexsequence.h"

#include <algorithm>
#include <cstdio>

#include "core/text/codepagetables.h"
#include "core/text/utf8.h"
#include "rtl/streams.h"
#include "rtl/unicode.h"

namespace vq {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsSkipped(char c) { return c == ' ' || c == '$' || c == ',' || c == ';' || c == 'H' || c == 'h'; }

// A byte's character in a code page; a zero byte shows as a blank.
std::u16string DecodeBytes(std::string_view bytes, int codePage) {
  const SingleByteTable* table = SingleByteCodePage(codePage);
  std::u16string text;
  text.reserve(bytes.size());
  for (unsigned char b : bytes) text.push_back(b == 0 ? u' ' : (table ? table->ToWide[b] : char16_t(b)));
  return text;
}

void ClampPosition(int32_t& position, int32_t size) { position = std::clamp(position, 0, size); }

}  // namespace

std::string ParseHexSequence(std::string_view text) {
  std::string bytes;
  size_t i = 0;
  while (i < text.size() && int32_t(bytes.size()) < kMaxHexSequenceBytes) {
    const char c = text[i];
    if (IsSkipped(c)) {
      ++i;
      continue;
    }
    if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      i += 2;
      continue;
    }
    const int high = HexDigit(c);
    const bool single = i + 1 >= text.size() || IsSkipped(text[i + 1]);
    if (single) {
      if (high < 0) break;
      bytes.push_back(char(high));
    } else {
      const int low = HexDigit(text[i + 1]);
      if (high < 0 || low < 0) break;
      bytes.push_back(char(high * 16 + low));
    }
    i += 2;
  }
  return bytes;
}

std::string HexSequenceText(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

int32_t FieldByteWidth(int32_t field) {
  if (field == kHexField) return 3;
  if (field == kDecField) return 4;
  return 1;
}

int DosCodePageOf(int windowsCodePage) {
  switch (windowsCodePage == 0 ? SystemCodePage() : windowsCodePage) {
    case 1250:
      return 852;
    case 1251:
      return 866;
    case 1252:
      return 850;
    case 1253:
      return 737;
    case 1254:
      return 857;
    case 1255:
      return 862;
    case 1256:
      return 720;
    case 1257:
      return 775;
    default:
      return 437;
  }
}

int THexSequenceModel::CharCodePage() const { return oemMode_ ? DosCodePageOf(SystemCodePage()) : SystemCodePage(); }

namespace {

// One group per byte, formatted.
std::string GroupText(std::string_view bytes, const char* format) {
  std::string text;
  char group[8];
  for (unsigned char b : bytes) {
    std::snprintf(group, sizeof group, format, unsigned(b));
    text += group;
  }
  return text;
}

}  // namespace

std::string THexSequenceModel::HexFieldText() const { return GroupText(value_, "%-2X "); }

std::string THexSequenceModel::DecFieldText() const { return GroupText(value_, "%-3u "); }

std::string THexSequenceModel::CharFieldText() const { return WideToUtf8(DecodeBytes(value_, CharCodePage())); }

std::string THexSequenceModel::PositionRowText() {
  std::string text;
  char group[8];
  for (int32_t i = 1; i <= kMaxHexSequenceBytes; ++i) {
    std::snprintf(group, sizeof group, "%.2X ", unsigned(i));
    text += group;
  }
  return text;
}

void THexSequenceModel::TakeNumberField(int32_t field, std::string_view text) {
  if (field != kHexField && field != kDecField) return;
  const int32_t width = FieldByteWidth(field);
  std::string kept;
  for (size_t i = 0; i < text.size(); ++i)
    if ((int32_t(i) + 1) % width != 0) kept.push_back(text[i]);
  std::string bytes;
  const size_t groupSize = size_t(width - 1);
  for (size_t at = 0; at < kept.size() && int32_t(bytes.size()) < kMaxHexSequenceBytes; at += groupSize) {
    std::string group;
    for (char c : kept.substr(at, groupSize))
      if (c != ' ') group.push_back(c);
    if (group.empty()) continue;
    int32_t value = 0;
    bool number = true;
    for (char c : group) {
      const int digit = field == kHexField ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
      if (digit < 0) {
        number = false;
        break;
      }
      value = value * field + digit;
    }
    if (number) bytes.push_back(char(value & 0xFF));
  }
  value_ = bytes;
}

int32_t THexSequenceModel::TypeCharacter(std::string_view character, int32_t caret, int32_t selLength) {
  const int32_t size = int32_t(value_.size());
  ClampPosition(caret, size);
  selLength = std::clamp(selLength, 0, size - caret);
  const std::u16string wide = Utf8ToWide(character);
  const SingleByteTable* table = SingleByteCodePage(CharCodePage());
  if (wide.size() != 1) return caret;
  int byte = wide[0] < 256 ? int(wide[0]) : -1;
  if (table) byte = wide[0] < table->FromWide.size() ? table->FromWide[wide[0]] : -1;
  if (byte < 0) return caret;
  value_.erase(size_t(caret), size_t(selLength));
  if (int32_t(value_.size()) >= kMaxHexSequenceBytes) return caret;
  value_.insert(value_.begin() + caret, char(byte));
  return caret + 1;
}

int32_t THexSequenceModel::Backspace(int32_t caret, int32_t selLength) {
  if (selLength > 0) return Delete(caret, selLength);
  ClampPosition(caret, int32_t(value_.size()));
  if (caret == 0) return 0;
  value_.erase(size_t(caret - 1), 1);
  return caret - 1;
}

int32_t THexSequenceModel::Delete(int32_t caret, int32_t selLength) {
  const int32_t size = int32_t(value_.size());
  ClampPosition(caret, size);
  value_.erase(size_t(caret), size_t(std::clamp(selLength > 0 ? selLength : 1, 0, size - caret)));
  return caret;
}

void THexSequenceModel::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  std::string bytes(size_t(kMaxHexSequenceBytes), '\0');
  bytes.resize(size_t(std::max<int64_t>(file.Read(bytes.data(), int64_t(bytes.size())), 0)));
  value_ = bytes;
}

TByteRange THexSequenceModel::SelectedBytes(int32_t field, int32_t selStart, int32_t selLength) {
  const int32_t width = FieldByteWidth(field);
  const int32_t start = selStart + (width > 1 ? 1 : 0);
  const int32_t first = start / width;
  const int32_t end = (start + selLength) / width;
  return {first, std::max(end - first, 1)};
}

TFieldSelection THexSequenceModel::FieldSelection(int32_t field, TByteRange bytes) {
  const int32_t width = FieldByteWidth(field);
  if (width == 1) return {bytes.First, bytes.Count};
  return {width * bytes.First, width * bytes.Count - 1};
}

}  // namespace vq
