#include "core/text/textproc.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/text/nationalcp.h"

namespace vq {

VQ_BEGIN_CLASS(tTextProcessor)
VQ_END_CLASS
VQ_BEGIN_CLASS(tVietnamTextProcessor)
VQ_END_CLASS

namespace {

// The twelve vowels in small and capital form, each with no tone, grave,
// acute, hook above, tilde and dot below.
constexpr char16_t kVowels[24][6] = {
    {0x0061, 0x00E0, 0x00E1, 0x1EA3, 0x00E3, 0x1EA1},  // aàáảãạ
    {0x0041, 0x00C0, 0x00C1, 0x1EA2, 0x00C3, 0x1EA0},  // AÀÁẢÃẠ
    {0x0103, 0x1EB1, 0x1EAF, 0x1EB3, 0x1EB5, 0x1EB7},  // ăằắẳẵặ
    {0x0102, 0x1EB0, 0x1EAE, 0x1EB2, 0x1EB4, 0x1EB6},  // ĂẰẮẲẴẶ
    {0x00E2, 0x1EA7, 0x1EA5, 0x1EA9, 0x1EAB, 0x1EAD},  // âầấẩẫậ
    {0x00C2, 0x1EA6, 0x1EA4, 0x1EA8, 0x1EAA, 0x1EAC},  // ÂẦẤẨẪẬ
    {0x0065, 0x00E8, 0x00E9, 0x1EBB, 0x1EBD, 0x1EB9},  // eèéẻẽẹ
    {0x0045, 0x00C8, 0x00C9, 0x1EBA, 0x1EBC, 0x1EB8},  // EÈÉẺẼẸ
    {0x00EA, 0x1EC1, 0x1EBF, 0x1EC3, 0x1EC5, 0x1EC7},  // êềếểễệ
    {0x00CA, 0x1EC0, 0x1EBE, 0x1EC2, 0x1EC4, 0x1EC6},  // ÊỀẾỂỄỆ
    {0x0069, 0x00EC, 0x00ED, 0x1EC9, 0x0129, 0x1ECB},  // iìíỉĩị
    {0x0049, 0x00CC, 0x00CD, 0x1EC8, 0x0128, 0x1ECA},  // IÌÍỈĨỊ
    {0x006F, 0x00F2, 0x00F3, 0x1ECF, 0x00F5, 0x1ECD},  // oòóỏõọ
    {0x004F, 0x00D2, 0x00D3, 0x1ECE, 0x00D5, 0x1ECC},  // OÒÓỎÕỌ
    {0x00F4, 0x1ED3, 0x1ED1, 0x1ED5, 0x1ED7, 0x1ED9},  // ôồốổỗộ
    {0x00D4, 0x1ED2, 0x1ED0, 0x1ED4, 0x1ED6, 0x1ED8},  // ÔỒỐỔỖỘ
    {0x01A1, 0x1EDD, 0x1EDB, 0x1EDF, 0x1EE1, 0x1EE3},  // ơờớởỡợ
    {0x01A0, 0x1EDC, 0x1EDA, 0x1EDE, 0x1EE0, 0x1EE2},  // ƠỜỚỞỠỢ
    {0x0075, 0x00F9, 0x00FA, 0x1EE7, 0x0169, 0x1EE5},  // uùúủũụ
    {0x0055, 0x00D9, 0x00DA, 0x1EE6, 0x0168, 0x1EE4},  // UÙÚỦŨỤ
    {0x01B0, 0x1EEB, 0x1EE9, 0x1EED, 0x1EEF, 0x1EF1},  // ưừứửữự
    {0x01AF, 0x1EEA, 0x1EE8, 0x1EEC, 0x1EEE, 0x1EF0},  // ƯỪỨỬỮỰ
    {0x0079, 0x1EF3, 0x00FD, 0x1EF7, 0x1EF9, 0x1EF5},  // yỳýỷỹỵ
    {0x0059, 0x1EF2, 0x00DD, 0x1EF6, 0x1EF8, 0x1EF4},  // YỲÝỶỸỴ
};
enum Tone { kNone, kGrave, kAcute, kHook, kTilde, kDot };

struct VowelInfo {
  int8_t Row = -1;  // row of kVowels
  int8_t Tone = 0;
};

const std::vector<VowelInfo>& Vowels() {
  static const std::vector<VowelInfo> info = [] {
    std::vector<VowelInfo> v(65536);
    for (int r = 0; r < 24; ++r)
      for (int t = 0; t < 6; ++t) v[kVowels[r][t]] = {static_cast<int8_t>(r), static_cast<int8_t>(t)};
    return v;
  }();
  return info;
}

bool IsVowel(char16_t c) { return Vowels()[c].Row >= 0; }
// Rows of the families ă â ê ô ơ ư (small and capital).
bool IsModifiedVowel(char16_t c) {
  const int r = Vowels()[c].Row;
  switch (r / 2) {
    case 1:
    case 2:
    case 4:
    case 7:
    case 8:
    case 10:
      return true;
    default:
      return false;
  }
}
bool InFamily(char16_t c, char base) {
  const int r = Vowels()[c].Row;
  if (r < 0) return false;
  return kVowels[r][0] == static_cast<char16_t>(base) || kVowels[r][0] == static_cast<char16_t>(base - 'a' + 'A');
}
char16_t LowerChar16(char16_t c) { return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c; }
bool IsOneOf(char16_t c, const char* set) {
  const char16_t l = LowerChar16(c);
  for (const char* p = set; *p; ++p)
    if (l == static_cast<char16_t>(*p)) return true;
  return false;
}
bool IsModifierKey(char16_t c) { return IsOneOf(c, "adeow"); }
bool IsToneKey(char16_t c) { return IsOneOf(c, "fsrxjz"); }
bool IsFinalConsonant(char16_t c) { return IsOneOf(c, "cghmnpt"); }

int ToneOfKey(char16_t key) {
  switch (LowerChar16(key)) {
    case 'f':
      return kGrave;
    case 's':
      return kAcute;
    case 'r':
      return kHook;
    case 'x':
      return kTilde;
    case 'j':
      return kDot;
    default:
      return kNone;
  }
}

std::string Single(const std::string& s) { return VietCp1258ToSingle(s); }
std::string Cp1258(const std::string& single) { return VietSingleToCp1258(single); }

}  // namespace

// --- plain processor

void tTextProcessor::InsertChar(char ch, std::string& s, int32_t& pos) {
  const size_t at = static_cast<size_t>(std::clamp<int32_t>(pos, 1, static_cast<int32_t>(s.size()) + 1) - 1);
  s.insert(at, 1, ch);
}

void tTextProcessor::DeleteChar(std::string& s, int32_t& pos) {
  if (pos >= 1 && pos <= static_cast<int32_t>(s.size())) s.erase(static_cast<size_t>(pos - 1), 1);
}

void tTextProcessor::Reset(const std::string&, int32_t&) {}

int32_t tTextProcessor::CharIndexToByteIndex(const std::string& s, int32_t pos) {
  return std::min(pos, static_cast<int32_t>(s.size()) + 1);
}

int32_t tTextProcessor::CharCount(const std::string& s) { return static_cast<int32_t>(s.size()); }

// --- Vietnamese processor

void tVietnamTextProcessor::InsertChar(char ch, std::string& s, int32_t& pos) {
  const int32_t prev = LastPos;
  LastPos = pos;
  std::string letters = Single(s);
  const int32_t at = std::clamp<int32_t>(pos, 1, static_cast<int32_t>(letters.size()) + 1);
  letters.insert(static_cast<size_t>(at - 1), 1, ch);
  s = Cp1258(letters);
  int32_t p = pos;
  std::string head;
  if (p < static_cast<int32_t>(letters.size()) && p >= 1) {
    head = Cp1258(letters.substr(0, static_cast<size_t>(p)));
  } else {
    head = s;
    p = static_cast<int32_t>(letters.size());
  }
  std::u16string w = VietCp1258ToWideStr(head);
  const bool sequential = p == prev + 1;
  ProcessLast(w, sequential);
  if (!sequential) return;
  s = WideToVietCp1258(w) + Cp1258(letters.substr(std::min(letters.size(), static_cast<size_t>(p))));
  pos = static_cast<int32_t>(w.size());
  LastPos = pos;
}

void tVietnamTextProcessor::ProcessLast(std::u16string& w, bool sequential) {
  if (w.empty()) return;
  Current = w.back();
  if (sequential) {
    Work = w.substr(0, w.size() - 1);
    if (IsModifierKey(Current))
      ApplyModifier();
    else if (IsToneKey(Current))
      ApplyTone();
    else
      Work += Current;
    H3 = H2;
    H2 = H1;
    w = Work;
  } else {
    H2 = 0;
    H3 = 0;
  }
  H1 = Current;
}

void tVietnamTextProcessor::Replace(int position, char16_t c) {
  // History that no longer matches the text falls back to typing the key.
  if (position < 1 || position > static_cast<int>(Work.size())) {
    Work += Current;
    return;
  }
  Current = c;
  Work[Work.size() - static_cast<size_t>(position)] = c;
}

void tVietnamTextProcessor::ApplyModifier() {
  const char16_t key = Current;
  const char16_t p = H1;
  char16_t letter = 0;
  switch (key) {
    case u'a':
      if (p == u'a') letter = u'\u00E2';
      break;
    case u'A':
      if (p == u'A') letter = u'\u00C2';
      break;
    case u'd':
      if (p == u'd') letter = u'\u0111';
      break;
    case u'D':
      if (p == u'D') letter = u'\u0110';
      break;
    case u'e':
      if (p == u'e') letter = u'\u00EA';
      break;
    case u'E':
      if (p == u'E') letter = u'\u00CA';
      break;
    case u'o':
      if (p == u'o') letter = u'\u00F4';
      break;
    case u'O':
      if (p == u'O') letter = u'\u00D4';
      break;
    case u'w':
    case u'W':
      switch (p) {
        case u'A':
          letter = u'\u0102';
          break;
        case u'a':
          letter = u'\u0103';
          break;
        case u'o':
          letter = u'\u01A1';
          break;
        case u'O':
          letter = u'\u01A0';
          break;
        case u'u':
          letter = u'\u01B0';
          break;
        case u'U':
          letter = u'\u01AF';
          break;
        case u'\u01B0':
          letter = u'w';
          break;
        case u'\u01AF':
          letter = u'W';
          break;
        default:
          Current = u'\u01B0';
          Work += Current;
          return;
      }
      break;
    default:
      break;
  }
  if (letter)
    Replace(1, letter);
  else
    Work += key;
}

void tVietnamTextProcessor::ApplyTone() {
  if (IsFinalConsonant(H1)) {
    if (IsOneOf(H2, "nc")) {
      if (IsVowel(H3))
        ToneAt(H3, 3);
      else
        Work += Current;
    } else if (IsVowel(H2)) {
      ToneAt(H2, 2);
    } else {
      Work += Current;
    }
  } else if (IsModifiedVowel(H1)) {
    ToneAt(H1, 1);
  } else if (IsVowel(H1)) {
    if ((IsOneOf(H2, "u") && IsOneOf(H3, "q")) || (IsOneOf(H2, "i") && IsOneOf(H3, "g")))
      ToneAt(H1, 1);
    else if ((IsOneOf(H2, "o") && (InFamily(H1, 'a') || InFamily(H1, 'e'))) ||
             (IsOneOf(H2, "u") && InFamily(H1, 'y')) || !IsVowel(H2))
      ToneAt(H1, 1);
    else
      ToneAt(H2, 2);
  } else {
    Work += Current;
  }
}

void tVietnamTextProcessor::ToneAt(char16_t vowel, int position) {
  const VowelInfo v = Vowels()[vowel];
  const char16_t toned = kVowels[v.Row][ToneOfKey(Current)];
  if (toned == vowel) {
    Work += Current;
    return;
  }
  Replace(position, toned);
}

void tVietnamTextProcessor::DeleteChar(std::string& s, int32_t& pos) {
  std::string letters = Single(s);
  if (pos >= 1 && pos <= static_cast<int32_t>(letters.size())) letters.erase(static_cast<size_t>(pos - 1), 1);
  s = Cp1258(letters);
}

void tVietnamTextProcessor::Reset(const std::string&, int32_t& pos) {
  LastPos = pos;
  H1 = H2 = H3 = 0;
}

int32_t tVietnamTextProcessor::CharIndexToByteIndex(const std::string& s, int32_t pos) {
  if (pos <= 1) return 1;
  const std::string letters = Single(s);
  const size_t n = std::min(letters.size(), static_cast<size_t>(pos - 1));
  return static_cast<int32_t>(Cp1258(letters.substr(0, n)).size()) + 1;
}

int32_t tVietnamTextProcessor::CharCount(const std::string& s) { return static_cast<int32_t>(Single(s).size()); }

}  // namespace vq
