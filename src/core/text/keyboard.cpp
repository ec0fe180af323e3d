#include "core/text/keyboard.h"

#include <array>
#include <map>

#include "core/text/charsets.h"
#include "core/text/codepagetables.h"
#include "core/text/nationalcp.h"
#include "core/text/textproc.h"
#include "rtl/stringlist.h"
#include "rtl/unicode.h"

namespace vq {

VQ_BEGIN_CLASS(tKeybLayout)
VQ_END_CLASS
VQ_BEGIN_CLASS(tVQ7KeyboardState)
VQ_END_CLASS

namespace {

constexpr int32_t kSymbols = 0;
constexpr int32_t kVietnamese = 42;

// Rows in UTF-8 as typed here, with the code page they are stored in
// (0: the Mongolian table).
struct RowSource {
  const char* caption;
  const char* upper;
  const char* lower;  // the lower-case row where it differs, else null
  int codePage;
};

const char* const kLatinUpper = "1234567890-=QWERTYUIOP()ASDFGHJKL;\".ZXCVBNM\\/,";
const char* const kLatinLower = "1234567890-=qwertyuiop()asdfghjkl:'.zxcvbnm|?,";

RowSource SourceOf(int32_t code) {
  switch (code) {
    case kSymbols:
      return {nullptr, "1234567890-=!@#$%^&*()_+;:'\"\\|,./?`~{}[]<>°±©™", nullptr, 1251};
    case 2:
      return {"BUL", "1234567890-=УЕИШЩКСДЗЦЧ\"ЬЯАОЖГТНВМ.,ЮЙЪЭФХПРЛБ", nullptr, 1251};
    case 14:
      return {"HUN", "123456789ÖÜÓQWERTZUIOPŐÚASDFGHJKLÉÁŰYXCVBNMÍ/,", nullptr, 1250};
    case 21:
      return {"Alt", "!@#$%^&*[]_+  Ę     Ó {}ĄŚ      Ł:'/ŻŹĆ  Ń <>?", nullptr, 1250};
    case 25:
    case 35:
      return {"RUS", "1234567890-=ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭ.ЯЧСМИТЬБЮ,", nullptr, 1251};
    case 34:
      return {"UKR", "1234567890-=ЙЦУКЕНГШЩЗХЇФІВАПРОЛДЖЄ.ЯЧСМИТЬБЮ,", nullptr, 1251};
    case 38:
      return {"Alt", "!@#$%^&*[]_+  Ē   ŪĪ  {}ĀŠ  Ģ  ĶĻ:'/Ž Č  Ņ <>?", nullptr, 1257};
    case 39:
      return {"LIT", "ĄČĘĖĮŠŲŪŽ0-=QWERTYUIOP()ASDFGHJKL;\"/ZXCVBNM,.?", nullptr, 1257};
    case kVietnamese:
      return {"VIT", kLatinUpper, kLatinLower, 1252};
    case 47:
      return {"MKD", "1234567890-=ЉЊЕРТЅУИОПШЃАСДФГХЈКЛЧЌЖЗЏЦВБНМ,./", nullptr, 1251};
    case 80:
      return {"MNG", "-\"$:._,%?ЕЩ=ФЦУЖЭНГШҮЗКЪЙЫБӨЕАХРОЛДПЯЧЁСМИТЬВЮ!", nullptr, 0};
    default:
      return {"ENG", kLatinUpper, kLatinLower, 1252};
  }
}

std::string Encode(const char* utf8, int codePage) {
  const std::u16string w = Utf8ToWide(utf8);
  if (codePage == 0) return WideToMongolian(w);
  const SingleByteTable* t = SingleByteCodePage(codePage);
  std::string s(w.size(), '?');
  for (size_t i = 0; i < w.size(); ++i)
    if (t->FromWide[w[i]] >= 0) s[i] = static_cast<char>(t->FromWide[w[i]]);
  return s;
}

char16_t LowerUnit(char16_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 32);
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 80);
  if ((c >= 0x0100 && c <= 0x0137) || (c >= 0x014A && c <= 0x0177) || (c >= 0x0460 && c <= 0x04BF) ||
      (c >= 0x04D0 && c <= 0x04FF))
    return (c & 1) ? c : static_cast<char16_t>(c + 1);
  if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) return (c & 1) ? static_cast<char16_t>(c + 1) : c;
  return c;
}

// The 8-bit lower case of each character of a row in its code page.
std::string LowerRow(const std::string& row, int codePage) {
  std::u16string w;
  if (codePage == 0) {
    w = MongolianToWide(row);
  } else {
    const SingleByteTable* t = SingleByteCodePage(codePage);
    for (unsigned char c : row) w += t->ToWide[c];
  }
  std::string out = row;
  for (size_t i = 0; i < w.size(); ++i) {
    const char16_t l = LowerUnit(w[i]);
    if (l == w[i]) continue;
    std::string b = codePage == 0 ? WideToMongolian(std::u16string(1, l)) : std::string(1, '?');
    if (codePage != 0) {
      const int16_t x = SingleByteCodePage(codePage)->FromWide[l];
      if (x >= 0) b[0] = static_cast<char>(x);
    }
    if (b != "?") out[i] = b[0];
  }
  return out;
}

// Encoded rows, built once per code and case.
const std::string& RowOf(int32_t code, bool upper) {
  static std::map<std::pair<int32_t, bool>, std::string> rows;
  auto key = std::make_pair(code, upper);
  auto it = rows.find(key);
  if (it != rows.end()) return it->second;
  const RowSource src = SourceOf(code);
  std::string row = Encode(!upper && src.lower ? src.lower : src.upper, src.codePage);
  if (!upper) row = LowerRow(row, src.codePage);
  return rows.emplace(key, std::move(row)).first->second;
}

}  // namespace

const std::string& KeyboardReferenceRow() {
  static const std::string row = kLatinUpper;
  return row;
}

// --- tKeybLayout

tKeybLayout::tKeybLayout() = default;
tKeybLayout::~tKeybLayout() = default;

void tKeybLayout::SetRow(int32_t code, const std::string& row) {
  Code = code;
  Row = row;
  KeyTexts.reset();
}

std::string tKeybLayout::KeyText(int position) const {
  if (KeyTexts && KeyTexts->Count() >= position && position >= 1) return KeyTexts->Strings(position - 1);
  if (position >= 1 && position <= static_cast<int>(Row.size()))
    return Row.substr(static_cast<size_t>(position - 1), 1);
  return {};
}

int tKeybLayout::KeyCount() const { return KeyTexts ? KeyTexts->Count() : static_cast<int>(Row.size()); }

// --- tVQ7KeyboardState

tVQ7KeyboardState::tVQ7KeyboardState() = default;
tVQ7KeyboardState::~tVQ7KeyboardState() = default;

void tVQ7KeyboardState::FillLayout(int32_t code, tKeybLayout* layout, std::string& caption) const {
  const RowSource src = SourceOf(code);
  if (src.caption) caption = src.caption;
  if (layout) layout->SetRow(code, RowOf(code, UpperCase));
}

void tVQ7KeyboardState::GetKeyChars(tKeybLayout* layout, std::string& caption) const {
  FillLayout(SymbolsActive ? kSymbols : FirstActive ? FirstLanguage : SecondLanguage, layout, caption);
}

void tVQ7KeyboardState::UpdateProcessor() {
  const bool wanted = SecondLanguage == kVietnamese && !FirstActive;
  if (wanted && !processor_) processor_ = std::make_unique<tVietnamTextProcessor>();
  if (!wanted) processor_.reset();
}

void tVQ7KeyboardState::SetFirstActive(bool value) {
  FirstActive = value;
  if (value) SwitchPending = false;
  UpdateProcessor();
}

void tVQ7KeyboardState::SetSecondLanguage(int32_t code) {
  SecondLanguage = code;
  UpdateProcessor();
}

void tVQ7KeyboardState::GetLayoutCaptions(tKeybLayout* layout, std::string& firstCaption, int& kind,
                                          std::string& secondCaption) {
  if (SecondLanguage == 21 || SecondLanguage == 38)
    kind = 2;
  else if (SecondLanguage == kVietnamese)
    kind = 1;
  if (kind == 2) SetFirstActive(true);
  std::string caption;
  GetKeyChars(layout, caption);
  FillLayout(FirstLanguage, nullptr, firstCaption);
  FillLayout(SecondLanguage, nullptr, secondCaption);
  if (kind == 2) firstCaption = secondCaption;
}

char tVQ7KeyboardState::KeyToChar(int vk) {
  if (!Enabled) return 0;
  std::string caption;
  GetKeyChars(&Layout, caption);
  char ref = 0;
  if (vk == 32 || (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
    ref = static_cast<char>(vk);
  } else if (vk >= 106 && vk <= 111) {
    return "*+|-./"[vk - 106];
  } else {
    switch (vk) {
      case 186:
        ref = ';';
        break;
      case 187:
        ref = '=';
        break;
      case 188:
        ref = ',';
        break;
      case 189:
        ref = '-';
        break;
      case 190:
        ref = '.';
        break;
      case 191:
        ref = '?';
        break;
      case 219:
        ref = '(';
        break;
      case 220:
        ref = '/';
        break;
      case 221:
        ref = ')';
        break;
      case 222:
        ref = '"';
        break;
      default:
        return 0;
    }
  }
  const size_t found = KeyboardReferenceRow().find(ref);
  const int p = found == std::string::npos ? 0 : static_cast<int>(found) + 1;
  if (p <= 10) return ref;
  const std::string text = Layout.KeyText(p);
  if (text.empty()) return 0;
  if (UpperCase) return text[0];
  const RowSource src = SourceOf(Layout.Code);
  return LowerRow(text.substr(0, 1), src.codePage)[0];
}

bool tVQ7KeyboardState::IsLayoutKey(const std::string& keyText, bool& allowed) {
  allowed = true;
  if (!FirstActive && SecondLanguage == kVietnamese) {
    static const std::string lowerRef = LowerRow(KeyboardReferenceRow(), 1252);
    allowed = !keyText.empty() && (KeyboardReferenceRow().find(keyText) != std::string::npos ||
                                   (!UpperCase && lowerRef.find(keyText) != std::string::npos));
  }
  SwitchPending = false;
  return false;
}

tVQ7KeyboardState& KeyboardState() {
  static tVQ7KeyboardState state;
  return state;
}

std::string LayoutCharToUtf8(int32_t code, char c) {
  const int codePage = SourceOf(code).codePage;
  if (codePage == 0) return WideToUtf8(MongolianToWide(std::string(1, c)));
  return WideToUtf8(std::u16string(1, SingleByteCodePage(codePage)->ToWide[static_cast<unsigned char>(c)]));
}

}  // namespace vq
