#include "core/text/smalllists.h"

#include <algorithm>
#include <array>

#include "rtl/checkedint.h"
#include "rtl/format.h"

namespace vq {

namespace {

constexpr const char* kStrLstUnit = "common.lib/strLstUt";
constexpr const char* kNotationUnit = "common.lib/notationConverter";

class TLockableStringsOwner final : public IStringsLockable {
 public:
  explicit TLockableStringsOwner(std::unique_ptr<TStringList> list) : list_(std::move(list)) {}

  TStringList& LockList() override {
    lock_.lock();
    return *list_;
  }
  void UnlockList() override { lock_.unlock(); }
  void AddObject(const std::string& s, TObject* object) override {
    std::lock_guard guard(lock_);
    list_->AddObject(s, object);
  }
  bool IsEmpty() override {
    std::lock_guard guard(lock_);
    return list_->Count() == 0;
  }
  TObject* FindObject(std::string_view s) override {
    std::lock_guard guard(lock_);
    int i = list_->IndexOf(s);
    return i < 0 ? nullptr : list_->GetObject(i);
  }
  void RemoveObject(TObject* object) override {
    std::lock_guard guard(lock_);
    int i = list_->IndexOfObject(object);
    if (i >= 0) list_->Delete(i);
  }
  void Clear() override {
    std::lock_guard guard(lock_);
    list_->Clear();
  }

 private:
  std::recursive_mutex lock_;
  std::unique_ptr<TStringList> list_;
};

// Ends an update bracket also when the body raises.
class ListUpdateScope {
 public:
  explicit ListUpdateScope(TStrings& list) : list_(list) { list_.BeginUpdate(); }
  ~ListUpdateScope() { list_.EndUpdate(); }

 private:
  TStrings& list_;
};

struct NamedValue {
  const char* name;
  int32_t value;
};

constexpr int32_t kSystemColor = static_cast<int32_t>(0xFF000000);

// The fixed system colours come first so they win over the system codes below.
constexpr std::array<NamedValue, 55> kColors = {{
    {"clWindowText", 0x000000},
    {"clBtnText", 0x000000},
    {"clBtnFace", 0xC0C0C0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", kSystemColor | 0},
    {"clBackground", kSystemColor | 1},
    {"clActiveCaption", kSystemColor | 2},
    {"clInactiveCaption", kSystemColor | 3},
    {"clMenu", kSystemColor | 4},
    {"clWindow", kSystemColor | 5},
    {"clWindowFrame", kSystemColor | 6},
    {"clMenuText", kSystemColor | 7},
    {"clWindowText", kSystemColor | 8},
    {"clCaptionText", kSystemColor | 9},
    {"clActiveBorder", kSystemColor | 10},
    {"clInactiveBorder", kSystemColor | 11},
    {"clAppWorkSpace", kSystemColor | 12},
    {"clHighlight", kSystemColor | 13},
    {"clHighlightText", kSystemColor | 14},
    {"clBtnFace", kSystemColor | 15},
    {"clBtnShadow", kSystemColor | 16},
    {"clGrayText", kSystemColor | 17},
    {"clBtnText", kSystemColor | 18},
    {"clInactiveCaptionText", kSystemColor | 19},
    {"clBtnHighlight", kSystemColor | 20},
    {"cl3DDkShadow", kSystemColor | 21},
    {"cl3DLight", kSystemColor | 22},
    {"clInfoText", kSystemColor | 23},
    {"clInfoBk", kSystemColor | 24},
    {"clHotLight", kSystemColor | 26},
    {"clGradientActiveCaption", kSystemColor | 27},
    {"clGradientInactiveCaption", kSystemColor | 28},
    {"clMenuHighlight", kSystemColor | 29},
    {"clMenuBar", kSystemColor | 30},
}};

constexpr std::array<NamedValue, 11> kCharsets = {{
    {"ANSI_CHARSET", 0},
    {"DEFAULT_CHARSET", 1},
    {"MAC_CHARSET", 77},
    {"GB2312_CHARSET", 134},
    {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162},
    {"ARABIC_CHARSET", 178},
    {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},
    {"EASTEUROPE_CHARSET", 238},
    {"MAINLANG_CHARSET", 254},
}};

template <size_t N>
bool IdentToValue(const std::array<NamedValue, N>& table, std::string_view ident, int32_t& value) {
  for (const auto& e : table) {
    if (SameText(e.name, ident)) {
      value = e.value;
      return true;
    }
  }
  return false;
}

}  // namespace

std::shared_ptr<IStringsLockable> CreateLockableStrings(std::unique_ptr<TStringList> list) {
  return std::make_shared<TLockableStringsOwner>(std::move(list));
}

void mergeStrings(TStrings& first, const TStrings* second, int operation) {
  if (!second) return;
  if (operation != msIntersect && operation != msSymmetricDifference)
    AssertFailed("strLstUT.mergeStrings: usupported operation type", kStrLstUnit, __LINE__);
  ListUpdateScope update(first);
  if (operation == msIntersect) {
    for (int i = first.Count() - 1; i >= 0; --i)
      if (second->IndexOf(first.Get(i)) < 0) first.Delete(i);
    return;
  }
  for (int i = second->Count() - 1; i >= 0; --i) {
    std::string line = second->Get(i);
    int at = first.IndexOf(line);
    if (at < 0)
      first.Add(line);
    else
      first.Delete(at);
  }
}

bool StringListsSame(const TStrings& a, const TStrings& b) {
  if (a.Count() != b.Count()) return false;
  TStringList copy;
  copy.Assign(a);
  mergeStrings(copy, &b, msSymmetricDifference);
  return copy.Count() == 0;
}

void SubtractStrings(TStrings& list, const TStrings& other) {
  for (int i = list.Count() - 1; i >= 0; --i)
    if (other.IndexOf(list.Get(i)) >= 0) list.Delete(i);
}

bool RemoveString(TStrings& list, std::string_view text) {
  int i = list.IndexOf(text);
  if (i < 0) return false;
  list.Delete(i);
  return true;
}

void RemoveAllStrings(TStrings& list, std::string_view text) {
  while (RemoveString(list, text)) {
  }
}

void FilterStrings(TStrings& list, const std::function<bool(TStrings&, int)>& keep) {
  if (!keep) return;
  for (int i = list.Count() - 1; i >= 0; --i)
    if (!keep(list, i)) list.Delete(i);
}

void WrapStrings(TStrings& list, std::string_view prefix, std::string_view suffix) {
  for (int i = 0; i < list.Count(); ++i) list.Put(i, std::string(prefix) + list.Get(i) + std::string(suffix));
}

std::string StringsToDelimited(const TStrings& list, std::string_view separator) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) {
    if (!out.empty()) out += separator;
    out += list.Get(i);
  }
  return out;
}

void SplitToStringsByChar(TStrings& list, std::string_view text, char delimiter) {
  list.Clear();
  if (text.empty()) return;
  size_t from = 0;
  for (;;) {
    size_t at = text.find(delimiter, from);
    list.Add(std::string(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from)));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
}

void AddFormattedLine(TStrings& list, std::string_view format, std::initializer_list<TVarRec> args) {
  list.Add(Format(format, args));
}

void FreeObjectsAndLines(TStrings& list) {
  // The line goes before its object, so the list never holds a freed pointer.
  for (int i = list.Count() - 1; i >= 0; --i) {
    TObject* object = list.GetObject(i);
    list.Delete(i);
    if (object) object->Free();
  }
}

void ClearObjectList(std::vector<TObject*>& list) {
  while (!list.empty()) {
    TObject* object = list.front();
    list.erase(list.begin());
    if (object) object->Free();
  }
}

void RemoveDuplicatePointers(std::vector<void*>& list) {
  for (int i = static_cast<int>(list.size()) - 1; i > 0; --i)
    if (std::find(list.begin(), list.begin() + i, list[i]) != list.begin() + i) list.erase(list.begin() + i);
}

TMetaList::TMetaList(TCompare compare, TOnDelete onDelete)
    : Compare(std::move(compare)), OnDelete(std::move(onDelete)) {}

TMetaList::~TMetaList() { Clear(); }

bool TMetaList::Search(const void* item, int count, int& index) const {
  auto compare = [this](const void* a, const void* b) {
    if (Compare) return Compare(a, b);
    return a < b ? -1 : a > b ? 1 : 0;
  };
  int hi = count < 0 ? Count() : std::min(count, Count());
  int lo = 0;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    int c = compare(items_[mid], item);
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  index = lo;
  return false;
}

int TMetaList::InsertAt(void* item, int index) {
  items_.insert(items_.begin() + index, item);
  return index;
}

int TMetaList::AddSorted(void* item) {
  int index = 0;
  bool found = Search(item, -1, index);
  if (found && Unique) return index;
  InsertAt(item, found ? index + 1 : index);
  return -1;
}

void TMetaList::Delete(int index) {
  void* item = items_.at(index);
  items_.erase(items_.begin() + index);
  if (item && OnDelete) OnDelete(item);
}

void TMetaList::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

bool IdentToColor(std::string_view ident, int32_t& color) { return IdentToValue(kColors, ident, color); }

bool IdentToCharsetValue(std::string_view ident, int32_t& value) { return IdentToValue(kCharsets, ident, value); }

bool CharsetValueToIdent(int32_t value, std::string& ident) {
  for (const auto& e : kCharsets) {
    if (e.value == value) {
      ident = e.name;
      return true;
    }
  }
  return false;
}

void FillCharsetNames(TStrings& list) {
  list.Clear();
  for (const auto& e : kCharsets) list.AddObject(e.name, reinterpret_cast<TObject*>(static_cast<intptr_t>(e.value)));
}

TNotationConverter::TNotationConverter(std::string alphabet, int32_t maxDigits)
    : Base(static_cast<int32_t>(alphabet.size())), Alphabet(std::move(alphabet)), MaxDigits(maxDigits) {
  // One symbol or none would make every conversion divide by zero or never end.
  if (Base < 2) AssertFailed("TNotationConverter: the alphabet needs two symbols at least", kNotationUnit, __LINE__);
}

int32_t TNotationConverter::symbolToValuePart(char symbol) const {
  auto at = Alphabet.find(symbol);
  if (at == std::string::npos)
    AssertFailed("TNotationConverter.symbolToValuePart: illegal symbol in value", kNotationUnit, __LINE__);
  return static_cast<int32_t>(at);
}

char TNotationConverter::valuePartToSymbol(int32_t value) const {
  if (value < 0 || value >= Base) throw ERangeError("Range check error");
  return Alphabet[value];
}

int64_t TNotationConverter::convertFrom(std::string_view text) const {
  if (static_cast<int64_t>(text.size()) > MaxDigits)
    AssertFailed("TNotationConverter.convertFrom: converting value too big", kNotationUnit, __LINE__);
  int64_t value = 0;
  for (char c : text) value = CheckedAdd<int64_t>(CheckedMul<int64_t>(value, Base), symbolToValuePart(c));
  return value;
}

std::string TNotationConverter::convertInto(int64_t value) const {
  if (value < 0)
    AssertFailed("TNotationConverter.convertInto: negative values are not supported", kNotationUnit, __LINE__);
  std::string out;
  do {
    out.insert(out.begin(), valuePartToSymbol(static_cast<int32_t>(value % Base)));
    value /= Base;
  } while (value > 0);
  if (static_cast<int64_t>(out.size()) > MaxDigits)
    AssertFailed("TNotationConverter.convertInto: resulting value too big", kNotationUnit, __LINE__);
  return out;
}

std::string TNotationConverter::convertIntoPadded(int width, int64_t value) const {
  std::string out = convertInto(value);
  if (static_cast<int>(out.size()) < width) out.insert(0, width - out.size(), valuePartToSymbol(0));
  return out;
}

int64_t TNotationConverter::getMaxValue() const {
  if (MaxDigits == 0) return 0;
  int64_t power = 1;
  for (int i = 0; i < MaxDigits; ++i) power = CheckedMul<int64_t>(power, Base);
  return power - 1;
}

}  // namespace vq
