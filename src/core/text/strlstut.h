// Small helpers for strings, open arrays and numbers, and TConformList, a
// list of key/value pointer pairs. Positions count from 1; searches are
// case-sensitive unless said otherwise.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/values/longset.h"
#include "rtl/list.h"
#include "rtl/object.h"

namespace vq {

// ---- strings (what is sought comes first, where it is sought second) ----

// s up to the first sep; all of s when sep does not occur.
std::string StrBefore(std::string_view sep, std::string_view s);
// s up to the first occurrence of the first element of seps (array order)
// that occurs in s; empty when none occurs.
std::string StrBeforeAny(std::span<const std::string_view> seps, std::string_view s);
// s after the first sep; empty when sep does not occur.
std::string StrAfter(std::string_view sep, std::string_view s);
// The text between the first open and the first close after it (the next
// close after the end of open when both markers are equal); empty when one is
// missing or the close lies before the open.
std::string StrBetween(std::string_view open, std::string_view close, std::string_view s);
// As StrBetween, and removes the found part with both markers from s.
std::string ExtractBetween(std::string_view open, std::string_view close, std::string& s);
// s up to the first sep; s keeps what follows it (or becomes empty).
std::string ExtractToken(std::string_view sep, std::string& s);
// head before the first sep, tail after it; without sep head = s, tail empty.
void SplitAtFirst(std::string_view s, std::string_view sep, std::string& head, std::string& tail);
// s when test is not empty, else empty.
std::string StrIf(std::string_view test, std::string_view s);
// a + b when a is not empty, else empty.
std::string AppendIfNotEmpty(std::string_view a, std::string_view b);
// s with pad appended (put in front) while its length is below len.
std::string PadRight(std::string_view s, std::string_view pad, int32_t len);
std::string PadLeft(std::string_view s, std::string_view pad, int32_t len);
// s without the characters of the set.
std::string RemoveCharsInSet(std::string_view s, const TByteSet& set);
// s with every occurrence of each element removed, in array order, ignoring
// ASCII case.
std::string RemoveSubStrings(std::span<const std::string_view> subs, std::string_view s);
// The smallest 1-based position where any element occurs; 0 when none does.
int32_t FirstPosOfAny(std::span<const std::string_view> subs, std::string_view s);
// -1, 0 or 1: leading numbers compare as numbers (a number sorts before no
// number), then the rests as text ignoring case; more than 9 leading digits
// compare the whole strings as text.
int CompareTextNumeric(std::string_view s1, std::string_view s2);
// Equality ignoring ASCII case.
bool SameTextStr(std::string_view a, std::string_view b);

// ---- open arrays ----

int32_t IndexOfText(std::string_view s, std::span<const std::string_view> texts);
bool TextInArray(std::string_view s, std::span<const std::string_view> texts);
int32_t IndexOfInt(int32_t n, std::span<const int32_t> ints);
bool IntInArray(int32_t n, std::span<const int32_t> ints);
// pairs holds (first, second) one after the other.
int32_t IndexOfIntPair(std::span<const std::pair<int32_t, int32_t>> pairs, int32_t a, int32_t b);
bool IntPairInArray(std::span<const std::pair<int32_t, int32_t>> pairs, int32_t a, int32_t b);
// Whether p equals one of the elements, compared at full pointer width.
bool PointerInArray(const void* p, std::span<const void* const> pointers);
// Whether b can be arranged so that pred(a[i], b[i]) holds for every i;
// every arrangement is tried. A missing pred raises EAssertionFailed.
bool MatchPermutation(std::span<const int32_t> a, std::span<const int32_t> b,
                      const std::function<bool(int32_t, int32_t)>& pred);
// Fills values from the comma-separated integers of s; from the first piece
// that is not a number on, every element gets dflt.
void ParseIntList(std::string_view s, std::span<int32_t> values, int32_t dflt);
// Spreads total over sizes in their proportions within mins..maxs; false
// when the bounds cannot absorb the difference. Unequal lengths raise
// EAssertionFailed.
bool FitSizesToTotal(std::span<int32_t> sizes, std::span<const int32_t> mins, std::span<const int32_t> maxs,
                     int32_t total);

// ---- string lists ----

class TStrings;

// The first of base, base + "1", base + "2", ... that list does not contain
// (by the list's own comparison).
std::string getUniqueString(const TStrings& list, std::string_view base);
// The lines joined by sep; empty for no lines.
std::string JoinStrings(const TStrings& strings, std::string_view sep);
// Empties strings and adds the non-empty pieces of text cut at every sep.
void SplitToStrings(TStrings& strings, std::string_view sep, std::string_view text);
// Merge types of mergeStrings; only laAnd is supported.
enum TListAssignOp : uint8_t { laCopy = 0, laAnd = 1, laOr = 2, laXor = 3, laSrcUnique = 4, laDestUnique = 5 };
// laAnd: deletes every line of list1 that list2 does not contain; any other
// merge type raises EAssertionFailed.
void mergeStrings(TStrings& list1, const TStrings& list2, TListAssignOp mergeType);
// Frees the object of every line (last first) and clears it; then empties the
// lines when clearLines.
void FreeStringsObjects(TStrings& strings, bool clearLines);

// ---- pointer lists ----

// Frees the elements from the last down, then empties the list; nothing for
// no list. asObjects: each element is a TObject, freed unless it implements
// the reference items' interface (those live by their references); else each
// is a block from std::malloc, given back with std::free.
void ClearListItems(TList* list, bool asObjects);
// ClearListItems, then frees the list and sets the variable to null.
void FreeListAndItems(TList*& list, bool asObjects);

// ---- errors ----

namespace detail {
// fmt formatted with the EOSError message of the system error code (for "%s").
std::string OSErrorFmt(std::string_view fmt, int code);
}  // namespace detail

// Raises EOSError for the last system error (errno) with its message
// replaced by fmt formatted with that message.
[[noreturn]] void RaiseLastOSErrorFmt(std::string_view fmt);
// The same as a new exception of class E with the formatted text (and the
// error code, when E takes one after the text).
template <class E>
[[noreturn]] void RaiseLastOSErrorFmt(std::string_view fmt) {
  const int code = errno;
  std::string text = detail::OSErrorFmt(fmt, code);
  if constexpr (std::is_constructible_v<E, std::string, int>)
    throw E(std::move(text), code);
  else
    throw E(std::move(text));
}

// ---- classes and published properties ----

// Index of the first element that is cls or, unless exact, an ancestor of
// cls; -1 when none or cls is null.
int32_t IndexOfClass(TClass cls, std::span<const TClass> classes, bool exact);
int32_t IndexOfObjectClass(const TObject* obj, std::span<const TClass> classes, bool exact);
// Whether obj's class is or inherits from any element; false for no object.
bool InheritsFromAny(const TObject* obj, std::span<const TClass> classes);
// Parent steps from cls up to ancestor; -1 when either is null or cls does
// not inherit from ancestor.
int32_t ClassDistance(TClass cls, TClass ancestor);
// Sets the published property of that name to its empty value (0, 0.0, empty
// text); unknown names and other kinds are left as they are.
void ResetPropByName(TObject* obj, std::string_view name);

// ---- numbers and choices ----

inline int32_t IntMax(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t IntMin(int32_t a, int32_t b) { return a < b ? a : b; }
inline int64_t Int64Min(int64_t a, int64_t b) { return a < b ? a : b; }
inline double FloatMin(double a, double b) { return a < b ? a : b; }
// Descending order: -1 when a > b, 1 when a < b.
inline int CompareIntDesc(int32_t a, int32_t b) { return a > b ? -1 : (a < b ? 1 : 0); }
inline int SignOfInt64(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
inline bool Int64InRange(int64_t v, int64_t lo, int64_t hi) { return lo <= v && v <= hi; }
inline int32_t IfThenInt(bool cond, int32_t a, int32_t b) { return cond ? a : b; }
inline std::string IfThenStr(bool cond, std::string_view a, std::string_view b) { return std::string(cond ? a : b); }

// One of the 140 web colour values (BGR, as colours are stored), at random.
int32_t RandomNamedColor();

// ---- TConformList ----

// Key/value pointer pairs, neither owned. Index errors raise EListError.
class TConformList {
 public:
  static constexpr int32_t MaxListSize = 134217727;

  TConformList() = default;
  virtual ~TConformList() = default;
  TConformList(const TConformList&) = delete;
  TConformList& operator=(const TConformList&) = delete;

  int32_t GetCount() const { return Count; }
  int32_t GetCapacity() const { return Capacity; }
  // Index of the new pair.
  int32_t Add(void* key, void* value);
  void Delete(int32_t index);
  void GetPair(int32_t index, void*& key, void*& value) const;
  void* GetKey(int32_t index) const;
  void* GetValue(int32_t index) const;
  void SetPair(int32_t index, void* key, void* value);
  int32_t IndexOfKey(const void* key) const;
  int32_t IndexOfValue(const void* value) const;
  // The value of the first pair with key, or nullptr.
  void* ValueOf(const void* key) const;
  using TCompare = int (*)(const void*, const void*);
  void SortByKeys(TCompare compare);
  void SortByValues(TCompare compare);
  // "List capacity out of bounds (%d)" below Count or above MaxListSize.
  void SetCapacity(int32_t n);
  // "List count out of bounds (%d)" outside 0..MaxListSize; new pairs are nil.
  void SetCount(int32_t n);
  bool IsValidIndex(int32_t index) const { return index >= 0 && index < Count; }
  // The keys in pair order, refreshed on every call.
  const std::vector<void*>& Keys();
  virtual void Clear();

 protected:
  virtual void Grow();
  // Raises EListError with msg formatted with number.
  [[noreturn]] static void Error(const char* msg, int32_t number);

 private:
  void CheckIndex(int32_t index) const;

  std::vector<std::pair<void*, void*>> Items;
  int32_t Count = 0;
  int32_t Capacity = 0;
  std::vector<void*> KeyList;
};

}  // namespace vq
