#include "core/text/strlstut.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <random>

#include "rtl/format.h"
#include "rtl/intf.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

constexpr size_t npos = std::string_view::npos;

char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

// Case-insensitive find of sub in s from position from.
size_t FindNoCase(std::string_view s, std::string_view sub, size_t from) {
  if (sub.empty() || sub.size() > s.size()) return npos;
  for (size_t i = from; i + sub.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < sub.size() && Lower(s[i + k]) == Lower(sub[k])) ++k;
    if (k == sub.size()) return i;
  }
  return npos;
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
  const int c = CompareText(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

size_t LeadingDigits(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  return n;
}

[[noreturn]] void UtilsAssert(const char* what, int line) { AssertFailed(what, "STANDART/vqUtils", line); }

// Start and end (exclusive) of the text between the markers, or false.
bool LocateBetween(std::string_view open, std::string_view close, std::string_view s, size_t& p, size_t& q) {
  if (open.empty() || close.empty()) return false;
  p = s.find(open);
  if (p == npos) return false;
  q = (open == close) ? s.find(close, p + open.size()) : s.find(close);
  return q != npos && q >= p + open.size();
}

}  // namespace

std::string StrBefore(std::string_view sep, std::string_view s) {
  const size_t p = sep.empty() ? npos : s.find(sep);
  return std::string(p == npos ? s : s.substr(0, p));
}

std::string StrBeforeAny(std::span<const std::string_view> seps, std::string_view s) {
  for (std::string_view sep : seps) {
    const size_t p = sep.empty() ? npos : s.find(sep);
    if (p != npos) return std::string(s.substr(0, p));
  }
  return {};
}

std::string StrAfter(std::string_view sep, std::string_view s) {
  const size_t p = sep.empty() ? npos : s.find(sep);
  return p == npos ? std::string() : std::string(s.substr(p + sep.size()));
}

std::string StrBetween(std::string_view open, std::string_view close, std::string_view s) {
  size_t p, q;
  if (!LocateBetween(open, close, s, p, q)) return {};
  return std::string(s.substr(p + open.size(), q - p - open.size()));
}

std::string ExtractBetween(std::string_view open, std::string_view close, std::string& s) {
  size_t p, q;
  if (!LocateBetween(open, close, s, p, q)) return {};
  std::string found = s.substr(p + open.size(), q - p - open.size());
  s.erase(p, q + close.size() - p);
  return found;
}

std::string ExtractToken(std::string_view sep, std::string& s) {
  const size_t p = sep.empty() ? npos : s.find(sep);
  if (p == npos) {
    std::string all = std::move(s);
    s.clear();
    return all;
  }
  std::string head = s.substr(0, p);
  s.erase(0, p + sep.size());
  return head;
}

void SplitAtFirst(std::string_view s, std::string_view sep, std::string& head, std::string& tail) {
  const size_t p = sep.empty() ? npos : s.find(sep);
  if (p == npos) {
    head = std::string(s);
    tail.clear();
    return;
  }
  head = std::string(s.substr(0, p));
  tail = std::string(s.substr(p + sep.size()));
}

std::string StrIf(std::string_view test, std::string_view s) { return test.empty() ? std::string() : std::string(s); }

std::string AppendIfNotEmpty(std::string_view a, std::string_view b) {
  return a.empty() ? std::string() : std::string(a) + std::string(b);
}

std::string PadRight(std::string_view s, std::string_view pad, int32_t len) {
  std::string out(s);
  if (pad.empty()) return out;
  while (int64_t(out.size()) < len) out += pad;
  return out;
}

std::string PadLeft(std::string_view s, std::string_view pad, int32_t len) {
  std::string out(s);
  if (pad.empty()) return out;
  while (int64_t(out.size()) < len) out.insert(0, pad);
  return out;
}

std::string RemoveCharsInSet(std::string_view s, const TByteSet& set) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if ((set[b / 8] & (1u << (b % 8))) == 0) out.push_back(c);
  }
  return out;
}

std::string RemoveSubStrings(std::span<const std::string_view> subs, std::string_view s) {
  std::string out(s);
  for (std::string_view sub : subs) {
    if (sub.empty()) continue;
    std::string next;
    size_t from = 0;
    for (size_t p = FindNoCase(out, sub, 0); p != npos; p = FindNoCase(out, sub, from)) {
      next.append(out, from, p - from);
      from = p + sub.size();
    }
    next.append(out, from, npos);
    out = std::move(next);
  }
  return out;
}

int32_t FirstPosOfAny(std::span<const std::string_view> subs, std::string_view s) {
  size_t best = npos;
  for (std::string_view sub : subs) {
    if (sub.empty()) continue;
    best = std::min(best, s.find(sub));
  }
  return best == npos ? 0 : int32_t(best + 1);
}

int CompareTextNumeric(std::string_view s1, std::string_view s2) {
  const size_t d1 = LeadingDigits(s1);
  const size_t d2 = LeadingDigits(s2);
  if (d1 > 9 || d2 > 9) return CompareTextNoCase(s1, s2);
  int32_t a = 0, b = 0;
  std::from_chars(s1.data(), s1.data() + d1, a);
  std::from_chars(s2.data(), s2.data() + d2, b);
  const bool has1 = d1 > 0, has2 = d2 > 0;
  if (has1 && (!has2 || a < b)) return -1;
  if (has2 && (!has1 || b < a)) return 1;
  const std::string_view rest1 = s1.substr(d1), rest2 = s2.substr(d2);
  if (rest1.empty()) return rest2.empty() ? 0 : -1;
  if (rest2.empty()) return 1;
  return CompareTextNoCase(rest1, rest2);
}

bool SameTextStr(std::string_view a, std::string_view b) { return SameText(a, b); }

int32_t IndexOfText(std::string_view s, std::span<const std::string_view> texts) {
  for (size_t i = 0; i < texts.size(); ++i)
    if (SameTextStr(s, texts[i])) return int32_t(i);
  return -1;
}

bool TextInArray(std::string_view s, std::span<const std::string_view> texts) { return IndexOfText(s, texts) >= 0; }

int32_t IndexOfInt(int32_t n, std::span<const int32_t> ints) {
  for (size_t i = 0; i < ints.size(); ++i)
    if (ints[i] == n) return int32_t(i);
  return -1;
}

bool IntInArray(int32_t n, std::span<const int32_t> ints) { return IndexOfInt(n, ints) >= 0; }

int32_t IndexOfIntPair(std::span<const std::pair<int32_t, int32_t>> pairs, int32_t a, int32_t b) {
  for (size_t i = 0; i < pairs.size(); ++i)
    if (pairs[i].first == a && pairs[i].second == b) return int32_t(i);
  return -1;
}

bool IntPairInArray(std::span<const std::pair<int32_t, int32_t>> pairs, int32_t a, int32_t b) {
  return IndexOfIntPair(pairs, a, b) >= 0;
}

bool PointerInArray(const void* p, std::span<const void* const> pointers) {
  return std::find(pointers.begin(), pointers.end(), p) != pointers.end();
}

namespace {

bool MatchFrom(size_t i, std::span<const int32_t> a, std::span<const int32_t> b, std::vector<bool>& used,
               const std::function<bool(int32_t, int32_t)>& pred) {
  if (i == a.size()) return true;
  for (size_t k = 0; k < b.size(); ++k) {
    if (used[k] || !pred(a[i], b[k])) continue;
    used[k] = true;
    if (MatchFrom(i + 1, a, b, used, pred)) return true;
    used[k] = false;
  }
  return false;
}

}  // namespace

bool MatchPermutation(std::span<const int32_t> a, std::span<const int32_t> b,
                      const std::function<bool(int32_t, int32_t)>& pred) {
  if (a.size() != b.size()) return false;
  if (!pred) UtilsAssert("vqUtils.MatchPermutation: no predicate", __LINE__);
  std::vector<bool> used(b.size(), false);
  return MatchFrom(0, a, b, used, pred);
}

void ParseIntList(std::string_view s, std::span<int32_t> values, int32_t dflt) {
  std::string_view rest = s;
  for (int32_t& v : values) {
    if (rest.empty()) {
      v = dflt;
      continue;
    }
    const size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    int32_t n = 0;
    const char* first = piece.data();
    const char* last = piece.data() + piece.size();
    if (first != last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, n);
    if (ec == std::errc() && end == last && first != last) {
      v = n;
      rest = comma == npos ? std::string_view() : rest.substr(comma + 1);
    } else {
      v = dflt;
      rest = {};
    }
  }
}

bool FitSizesToTotal(std::span<int32_t> sizes, std::span<const int32_t> mins, std::span<const int32_t> maxs,
                     int32_t total) {
  if (sizes.size() != mins.size() || sizes.size() != maxs.size())
    UtilsAssert("vqUtils.FitSizesToTotal: arrays of unequal length", __LINE__);
  if (sizes.empty()) return true;
  int64_t sum = 0;
  for (int32_t s : sizes) sum += s;
  int64_t d = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    int64_t s = sum != 0 ? int64_t(total) * sizes[i] / sum : int64_t(total) / int64_t(sizes.size());
    if (s < mins[i]) {
      d += s - mins[i];
      s = mins[i];
    }
    if (s > maxs[i]) {
      d += s - maxs[i];
      s = maxs[i];
    }
    sizes[i] = int32_t(s);
  }
  while (d != 0) {
    bool changed = false;
    for (size_t i = 0; i < sizes.size() && d != 0; ++i) {
      if (d > 0 && sizes[i] < maxs[i]) {
        ++sizes[i];
        --d;
        changed = true;
      } else if (d < 0 && sizes[i] > mins[i]) {
        --sizes[i];
        ++d;
        changed = true;
      }
    }
    if (!changed) return false;
  }
  return true;
}

// ---- string lists ----

std::string getUniqueString(const TStrings& list, std::string_view base) {
  std::string name(base);
  for (int64_t n = 1; list.IndexOf(name) >= 0; ++n) {
    if (n > 2147483646) UtilsAssert("vqUTils.getUniqueString: max generator value reached", __LINE__);
    name = std::string(base) + std::to_string(n);
  }
  return name;
}

std::string JoinStrings(const TStrings& strings, std::string_view sep) {
  std::string out;
  for (int i = 0; i < strings.Count(); ++i) {
    if (i > 0) out += sep;
    out += strings.Get(i);
  }
  return out;
}

void SplitToStrings(TStrings& strings, std::string_view sep, std::string_view text) {
  strings.Clear();
  if (sep.empty()) {
    if (!text.empty()) strings.Add(std::string(text));
    return;
  }
  size_t from = 0;
  for (;;) {
    const size_t p = text.find(sep, from);
    const std::string_view piece = text.substr(from, p == npos ? npos : p - from);
    if (!piece.empty()) strings.Add(std::string(piece));
    if (p == npos) break;
    from = p + sep.size();
  }
}

void mergeStrings(TStrings& list1, const TStrings& list2, TListAssignOp mergeType) {
  if (mergeType != laAnd) UtilsAssert("vqUtils.mergeStrings: only laAnd mergeType supported", __LINE__);
  UpdateScope update(list1);
  for (int i = list1.Count() - 1; i >= 0; --i)
    if (list2.IndexOf(list1.Get(i)) < 0) list1.Delete(i);
}

void FreeStringsObjects(TStrings& strings, bool clearLines) {
  for (int i = strings.Count() - 1; i >= 0; --i) {
    TObject* object = strings.Objects(i);
    strings.PutObject(i, nullptr);
    if (object != nullptr) object->Free();
  }
  if (clearLines) strings.Clear();
}

// ---- pointer lists ----

namespace {

// The reference items' interface; declared by the reference model, which
// this library cannot include, so it is known here by its IID only.
constexpr TGUID kReferentItemIID = TGUID::Parse("{C86C3ADC-C752-4595-8532-D9877C9C78DF}");

}  // namespace

void ClearListItems(TList* list, bool asObjects) {
  if (list == nullptr) return;
  for (int32_t i = list->Count() - 1; i >= 0; --i) {
    void* item = list->Items(i);
    list->SetItems(i, nullptr);
    if (item == nullptr) continue;
    if (!asObjects) {
      std::free(item);
      continue;
    }
    auto* object = static_cast<TObject*>(item);
    if (!Supports(object, kReferentItemIID)) object->Free();
  }
  list->Clear();
}

void FreeListAndItems(TList*& list, bool asObjects) {
  ClearListItems(list, asObjects);
  FreeAndNil(list);
}

// ---- errors ----

std::string detail::OSErrorFmt(std::string_view fmt, int code) {
  try {
    RaiseLastOSError(code);
  } catch (const EOSError& e) {
    return Format(fmt, {e.Message()});
  }
}

void RaiseLastOSErrorFmt(std::string_view fmt) {
  const int code = errno;
  try {
    RaiseLastOSError(code);
  } catch (EOSError& e) {
    e.SetMessage(Format(fmt, {e.Message()}));
    throw;
  }
}

// ---- classes and published properties ----

int32_t IndexOfClass(TClass cls, std::span<const TClass> classes, bool exact) {
  if (cls == nullptr) return -1;
  for (size_t i = 0; i < classes.size(); ++i)
    if (classes[i] == cls || (!exact && classes[i] != nullptr && cls->InheritsFrom(classes[i]))) return int32_t(i);
  return -1;
}

int32_t IndexOfObjectClass(const TObject* obj, std::span<const TClass> classes, bool exact) {
  return IndexOfClass(obj ? obj->ClassType() : nullptr, classes, exact);
}

bool InheritsFromAny(const TObject* obj, std::span<const TClass> classes) {
  return obj != nullptr && IndexOfClass(obj->ClassType(), classes, false) >= 0;
}

int32_t ClassDistance(TClass cls, TClass ancestor) {
  if (cls == nullptr || ancestor == nullptr) return -1;
  int32_t steps = 0;
  for (TClass c = cls; c != nullptr; c = c->ClassParent(), ++steps)
    if (c == ancestor) return steps;
  return -1;
}

void ResetPropByName(TObject* obj, std::string_view name) {
  if (obj == nullptr) return;
  const TPropInfo* prop = obj->ClassType()->FindProperty(name);
  if (prop == nullptr || !prop->HasSetter()) return;
  switch (prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkWChar:
    case tkInt64:
      SetInt64Prop(obj, prop, 0);
      break;
    case tkFloat:
      SetFloatProp(obj, prop, 0.0);
      break;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(obj, prop, std::string());
      break;
    default:
      break;
  }
}

// ---- colours ----

namespace {

// The 140 web colours from AliceBlue to YellowGreen, as BGR values.
constexpr int32_t kNamedColors[140] = {
    0xFFF8F0, 0xD7EBFA, 0xFFFF00, 0xD4FF7F, 0xFFFFF0, 0xDCF5F5, 0xC4E4FF, 0x000000, 0xCDEBFF, 0xFF0000, 0xE22B8A,
    0x2A2AA5, 0x87B8DE, 0xA09E5F, 0x00FF7F, 0x1E69D2, 0x507FFF, 0xED9564, 0xDCF8FF, 0x3C14DC, 0xFFFF00, 0x8B0000,
    0x8B8B00, 0x0B86B8, 0xA9A9A9, 0x006400, 0x6BB7BD, 0x8B008B, 0x2F6B55, 0x008CFF, 0xCC3299, 0x00008B, 0x7A96E9,
    0x8FBC8F, 0x8B3D48, 0x4F4F2F, 0xD1CE00, 0xD30094, 0x9314FF, 0xFFBF00, 0x696969, 0xFF901E, 0x2222B2, 0xF0FAFF,
    0x228B22, 0xFF00FF, 0xDCDCDC, 0xFFF8F8, 0x00D7FF, 0x20A5DA, 0x808080, 0x008000, 0x2FFFAD, 0xF0FFF0, 0xB469FF,
    0x5C5CCD, 0x82004B, 0xF0FFFF, 0x8CE6F0, 0xFAE6E6, 0xF5F0FF, 0x00FC7C, 0xCDFAFF, 0xE6D8AD, 0x8080F0, 0xFFFFE0,
    0xD2FAFA, 0xD3D3D3, 0x90EE90, 0xC1B6FF, 0x7AA0FF, 0xAAB220, 0xFACE87, 0x998877, 0xDEC4B0, 0xE0FFFF, 0x00FF00,
    0x32CD32, 0xE6F0FA, 0xFF00FF, 0x000080, 0xAACD66, 0xCD0000, 0xD355BA, 0xDB7093, 0x71B33C, 0xEE687B, 0x9AFA00,
    0xCCD148, 0x8515C7, 0x701919, 0xFAFFF5, 0xE1E4FF, 0xB5E4FF, 0xADDEFF, 0x800000, 0xE6F5FD, 0x008080, 0x238E6B,
    0x00A5FF, 0x0045FF, 0xD670DA, 0xAAE8EE, 0x98FB98, 0xEEEEAF, 0x9370DB, 0xD5EFFF, 0xB9DAFF, 0x3F85CD, 0xCBC0FF,
    0xDDA0DD, 0xE6E0B0, 0x800080, 0x0000FF, 0x8F8FBC, 0xE16941, 0x13458B, 0x7280FA, 0x60A4F4, 0x578B2E, 0xEEF5FF,
    0x2D52A0, 0xC0C0C0, 0xEBCE87, 0xCD5A6A, 0x908070, 0xFAFAFF, 0x7FFF00, 0xB48246, 0x8CB4D2, 0x808000, 0xD8BFD8,
    0x4763FF, 0xD0E040, 0xEE82EE, 0xB3DEF5, 0xFFFFFF, 0xF5F5F5, 0x00FFFF, 0x32CD9A,
};

}  // namespace

int32_t RandomNamedColor() {
  static thread_local std::mt19937 rng{std::random_device{}()};
  return kNamedColors[std::uniform_int_distribution<size_t>(0, std::size(kNamedColors) - 1)(rng)];
}

// ---- TConformList ----

void TConformList::Error(const char* msg, int32_t number) {
  std::string text(msg);
  const size_t p = text.find("%d");
  if (p != npos) text.replace(p, 2, std::to_string(number));
  throw EListError(text);
}

void TConformList::CheckIndex(int32_t index) const {
  if (!IsValidIndex(index)) Error("List index out of bounds (%d)", index);
}

void TConformList::Grow() {
  const int32_t delta = Capacity > 64 ? Capacity / 4 : (Capacity > 8 ? 16 : 4);
  SetCapacity(int32_t(std::min<int64_t>(int64_t(Capacity) + delta, MaxListSize)));
}

int32_t TConformList::Add(void* key, void* value) {
  if (Count == Capacity) Grow();
  Items[size_t(Count)] = {key, value};
  return Count++;
}

void TConformList::Delete(int32_t index) {
  CheckIndex(index);
  Items.erase(Items.begin() + index);
  Items.emplace_back(nullptr, nullptr);
  --Count;
}

void TConformList::GetPair(int32_t index, void*& key, void*& value) const {
  CheckIndex(index);
  key = Items[size_t(index)].first;
  value = Items[size_t(index)].second;
}

void* TConformList::GetKey(int32_t index) const {
  CheckIndex(index);
  return Items[size_t(index)].first;
}

void* TConformList::GetValue(int32_t index) const {
  CheckIndex(index);
  return Items[size_t(index)].second;
}

void TConformList::SetPair(int32_t index, void* key, void* value) {
  CheckIndex(index);
  Items[size_t(index)] = {key, value};
}

int32_t TConformList::IndexOfKey(const void* key) const {
  for (int32_t i = 0; i < Count; ++i)
    if (Items[size_t(i)].first == key) return i;
  return -1;
}

int32_t TConformList::IndexOfValue(const void* value) const {
  for (int32_t i = 0; i < Count; ++i)
    if (Items[size_t(i)].second == value) return i;
  return -1;
}

void* TConformList::ValueOf(const void* key) const {
  const int32_t i = IndexOfKey(key);
  return i < 0 ? nullptr : Items[size_t(i)].second;
}

void TConformList::SortByKeys(TCompare compare) {
  std::sort(Items.begin(), Items.begin() + Count,
            [compare](const auto& x, const auto& y) { return compare(x.first, y.first) < 0; });
}

void TConformList::SortByValues(TCompare compare) {
  std::sort(Items.begin(), Items.begin() + Count,
            [compare](const auto& x, const auto& y) { return compare(x.second, y.second) < 0; });
}

void TConformList::SetCapacity(int32_t n) {
  if (n < Count || n > MaxListSize) Error("List capacity out of bounds (%d)", n);
  Items.resize(size_t(n), {nullptr, nullptr});
  Capacity = n;
}

void TConformList::SetCount(int32_t n) {
  if (n < 0 || n > MaxListSize) Error("List count out of bounds (%d)", n);
  if (n > Capacity) SetCapacity(n);
  for (int32_t i = Count; i < n; ++i) Items[size_t(i)] = {nullptr, nullptr};
  for (int32_t i = n; i < Count; ++i) Items[size_t(i)] = {nullptr, nullptr};
  Count = n;
}

const std::vector<void*>& TConformList::Keys() {
  KeyList.clear();
  for (int32_t i = 0; i < Count; ++i) KeyList.push_back(Items[size_t(i)].first);
  return KeyList;
}

void TConformList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

}  // namespace vq
