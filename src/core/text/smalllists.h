// Small list helpers other subsystems lean on: set operations over string
// lists, a string list shared between threads, a sorted pointer list, the
// colour and charset identifier tables, and positional notations with any alphabet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/stringlist.h"
#include "rtl/varrec.h"

namespace vq {

// A string list behind a lock. Every operation but LockList/UnlockList takes
// the lock for its own duration; an iterating caller brackets its reads with
// LockList and UnlockList. The lock is re-entrant.
class IStringsLockable {
 public:
  virtual ~IStringsLockable() = default;
  virtual TStringList& LockList() = 0;
  virtual void UnlockList() = 0;
  virtual void AddObject(const std::string& s, TObject* object) = 0;
  virtual bool IsEmpty() = 0;
  // The object of the first line equal to s, or nullptr.
  virtual TObject* FindObject(std::string_view s) = 0;
  // Deletes the first line holding object.
  virtual void RemoveObject(TObject* object) = 0;
  virtual void Clear() = 0;
};

// Wraps list, which the wrapper then owns, with its own lock.
std::shared_ptr<IStringsLockable> CreateLockableStrings(std::unique_ptr<TStringList> list);

// Operations of mergeStrings.
inline constexpr int msIntersect = 1;
inline constexpr int msSymmetricDifference = 3;

// Changes first in place inside one update bracket: msIntersect keeps the
// lines second contains; msSymmetricDifference adds the lines of second that
// first lacks and deletes those it has (second walked from its end). A null
// second does nothing; another operation fails an assertion.
void mergeStrings(TStrings& first, const TStrings* second, int operation);

// Equal counts and an empty symmetric difference.
bool StringListsSame(const TStrings& a, const TStrings& b);

// Deletes from list every line that other contains.
void SubtractStrings(TStrings& list, const TStrings& other);

// Deletes the first line equal to text; whether there was one.
bool RemoveString(TStrings& list, std::string_view text);
// Deletes every line equal to text.
void RemoveAllStrings(TStrings& list, std::string_view text);

// From the last line to the first, deletes each line for which keep(list,
// index) answers false; an empty test does nothing.
void FilterStrings(TStrings& list, const std::function<bool(TStrings&, int)>& keep);

// Every line becomes prefix + line + suffix.
void WrapStrings(TStrings& list, std::string_view prefix, std::string_view suffix);

// The lines joined; the separator goes before a line only when the text so
// far is not empty ("", "a", "", "b" with "," gives "a,,b").
std::string StringsToDelimited(const TStrings& list, std::string_view separator);

// Clears list and fills it with the pieces of text between delimiters, empty
// pieces included; an empty text gives an empty list.
void SplitToStringsByChar(TStrings& list, std::string_view text, char delimiter);

// From the last line to the first, frees the line's object (when there is
// one; made with new) and deletes the line.
void FreeObjectsAndLines(TStrings& list);

// Adds Format(format, args) as a line.
void AddFormattedLine(TStrings& list, std::string_view format, std::initializer_list<TVarRec> args);

// Going from the end, deletes each pointer that stands earlier in the list.
void RemoveDuplicatePointers(std::vector<void*>& list);

// Until list is empty, frees the object at position 0 (when not null; made
// with new) and deletes that entry.
void ClearObjectList(std::vector<TObject*>& list);

// A pointer list kept sorted by Compare. OnDelete sees every non-null pointer
// that leaves the list by deletion, clearing or destruction.
class TMetaList {
 public:
  using TCompare = std::function<int(const void*, const void*)>;
  using TOnDelete = std::function<void(void*)>;

  // Without a comparison the pointers' own order is used.
  explicit TMetaList(TCompare compare = nullptr, TOnDelete onDelete = nullptr);
  ~TMetaList();
  TMetaList(const TMetaList&) = delete;
  TMetaList& operator=(const TMetaList&) = delete;

  // Binary search over the first count entries (-1: all). Found: index of an
  // equal entry; not found: where item belongs.
  bool Search(const void* item, int count, int& index) const;
  // Inserts item at index; answers index.
  int InsertAt(void* item, int index);
  // Inserts item in order. An equal entry with Unique set: nothing is added
  // and its index is answered. Otherwise the item goes after an equal entry,
  // or at its place, and the answer is -1.
  int AddSorted(void* item);
  void Delete(int index);
  void Clear();

  int Count() const { return static_cast<int>(items_.size()); }
  void* Items(int index) const { return items_.at(index); }

  TCompare Compare;
  TOnDelete OnDelete;
  bool Unique = true;

 private:
  std::vector<void*> items_;
};

// Colour names of component streams, case-insensitive. A few system colours
// read as fixed values (clBtnFace is 0xC0C0C0). False for an unknown name.
bool IdentToColor(std::string_view ident, int32_t& color);

// Font charset names and values, both ways; false when not in the table.
bool IdentToCharsetValue(std::string_view ident, int32_t& value);
bool CharsetValueToIdent(int32_t value, std::string& ident);
// Clears list and adds the charset names in table order; each line's object
// is the charset value itself, not an object to free.
void FillCharsetNames(TStrings& list);

// Integers in a positional notation whose digits are the symbols of an
// alphabet, the symbol of value 0 first.
class TNotationConverter {
 public:
  // An alphabet of fewer than two symbols fails an assertion.
  TNotationConverter(std::string alphabet, int32_t maxDigits);

  // The notation's value; the empty text gives 0. Fails an assertion for a
  // text longer than MaxDigits or a symbol outside the alphabet; raises
  // EIntOverflow when the value does not fit.
  int64_t convertFrom(std::string_view text) const;
  // The digits of value (0 gives the zero symbol). Fails an assertion for a
  // negative value or a result longer than MaxDigits.
  std::string convertInto(int64_t value) const;
  // convertInto, padded with zero symbols to at least width.
  std::string convertIntoPadded(int width, int64_t value) const;
  // A symbol's digit value; fails an assertion for a foreign symbol.
  int32_t symbolToValuePart(char symbol) const;
  // The symbol of a digit value; raises ERangeError outside the alphabet.
  char valuePartToSymbol(int32_t value) const;
  int64_t getMinValue() const { return 0; }
  // Base ^ MaxDigits - 1 (0 when MaxDigits is 0); raises EIntOverflow when
  // that does not fit in 64 bits.
  int64_t getMaxValue() const;

  int32_t Base;
  std::string Alphabet;
  int32_t MaxDigits;
};

}  // namespace vq
