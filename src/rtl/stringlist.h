// TStrings and TStringList: lists of strings with attached objects, the
// Name=Value access, the comma- and delimiter-separated forms with the class
// library's quoting rules, and the sorted list with its duplicates modes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/classes.h"
#include "rtl/forward.h"
#include "rtl/sysutils.h"

namespace vq {

// What a sorted list does with a string it already holds.
enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStrings : public TPersistent {
  VQ_OBJECT(TStrings, TPersistent)

 public:
  ~TStrings() override = default;

  // Element access; indexes outside 0..Count-1 raise EStringListError
  // "List index out of bounds (%d)".
  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual TObject* GetObject(int index) const;
  virtual void Put(int index, const std::string& s);
  virtual void PutObject(int index, TObject* object);
  std::string Strings(int index) const { return Get(index); }
  std::string operator[](int index) const { return Get(index); }
  TObject* Objects(int index) const { return GetObject(index); }

  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void InsertObject(int index, const std::string& s, TObject* object);
  // Appends (or, in a sorted list, inserts in order); answers the index.
  virtual int Add(const std::string& s);
  virtual int AddObject(const std::string& s, TObject* object);
  void Append(const std::string& s) { Add(s); }
  void AddStrings(const TStrings& strings);
  // Copies the strings, objects and separators of another list.
  virtual void Assign(const TStrings& source);
  // Takes another string list's contents; other sources as TPersistent does.
  void Assign(TPersistent* source) override;
  virtual void Exchange(int index1, int index2);
  virtual void Move(int curIndex, int newIndex);

  // Index of the first string equal by CompareStrings; -1 when none.
  virtual int IndexOf(std::string_view s) const;
  int IndexOfObject(const TObject* object) const;
  // Same count and byte-equal strings.
  bool Equals(const TStrings& other) const;

  // Name=Value access. A line without the separator has an empty name and
  // value. Names compare by CompareStrings. Setting an empty value deletes
  // the line; setting another adds the line when the name is new.
  int IndexOfName(std::string_view name) const;
  std::string Names(int index) const;
  std::string Values(std::string_view name) const;
  void SetValues(std::string_view name, std::string_view value);
  std::string ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, std::string_view value);

  // Every line followed by LineBreak. Setting splits at CR LF, LF or CR;
  // a final line break adds no empty line.
  std::string Text() const;
  virtual void SetText(std::string_view text);
  // Delimited form with ',' and '"', blanks separating too.
  std::string CommaText() const;
  void SetCommaText(std::string_view text);
  // Delimited form with Delimiter and QuoteChar: an item is quoted when it
  // holds a quote, the delimiter or (unless StrictDelimiter) a blank or
  // control character; a single empty item reads as two quotes.
  std::string DelimitedText() const;
  void SetDelimitedText(std::string_view text);

  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }
  bool StrictDelimiter() const { return strictDelimiter_; }
  void SetStrictDelimiter(bool value) { strictDelimiter_ = value; }
  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }
  const std::string& LineBreak() const { return lineBreak_; }
  void SetLineBreak(std::string value) { lineBreak_ = std::move(value); }

  // Nested update brackets; change notifications wait for the outermost end.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

  // Lines from bytes (a UTF-8 byte-order mark is skipped) and back (as Text).
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

 protected:
  TStrings() = default;
  // Copies the separators and settings, not the object identity.
  TStrings(const TStrings& other);
  TStrings& operator=(const TStrings& other);
  // <0, 0, >0; the base ignores ASCII case.
  virtual int CompareStrings(std::string_view a, std::string_view b) const;
  virtual void SetUpdateState(bool updating);
  // Replaces a line for the Name=Value setters; a sorted list re-inserts it
  // in order instead of refusing.
  virtual void ReplaceLine(int index, const std::string& s) { Put(index, s); }
  [[noreturn]] static void Error(const char* format, int value);

 private:
  std::string Delimited(char delimiter, char quote, bool strict) const;
  void SetDelimited(std::string_view text, char delimiter, char quote, bool strict);

  char delimiter_ = ',';
  char quoteChar_ = '"';
  char nameValueSeparator_ = '=';
  bool strictDelimiter_ = false;
  std::string lineBreak_ = "\r\n";
  int updateCount_ = 0;
};

class TStringList : public TStrings {
  VQ_OBJECT(TStringList, TStrings)

 public:
  TStringList() = default;
  TStringList(const TStringList& other);
  TStringList& operator=(const TStringList& other);

  int Count() const override { return static_cast<int>(items_.size()); }
  std::string Get(int index) const override;
  TObject* GetObject(int index) const override;
  // Raises EStringListError "Operation not allowed on sorted list" when sorted.
  void Put(int index, const std::string& s) override;
  void PutObject(int index, TObject* object) override;
  void Clear() override;
  void Delete(int index) override;
  // Raises EStringListError "Operation not allowed on sorted list" when sorted.
  void Insert(int index, const std::string& s) override;
  void InsertObject(int index, const std::string& s, TObject* object) override;
  // In a sorted list, a string already present is ignored (answering its
  // index), accepted, or refused with EStringListError "String list does
  // not allow duplicates", as Duplicates says.
  int Add(const std::string& s) override;
  int AddObject(const std::string& s, TObject* object) override;
  void Exchange(int index1, int index2) override;
  int IndexOf(std::string_view s) const override;

  // Binary search of a sorted list: true and the first equal index, or false
  // and the index where `s` belongs.
  bool Find(std::string_view s, int& index) const;
  // Stable sort by CompareStrings, or by a caller's comparison of two indexes.
  virtual void Sort();
  void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }
  bool CaseSensitive() const { return caseSensitive_; }
  // Re-sorts a sorted list under the new rule.
  void SetCaseSensitive(bool value);

  // Called before and after each change outside update brackets.
  std::function<void()> OnChanging;
  std::function<void()> OnChange;

 protected:
  int CompareStrings(std::string_view a, std::string_view b) const override;
  void SetUpdateState(bool updating) override;
  void ReplaceLine(int index, const std::string& s) override;
  void Changing();
  void Changed();

 private:
  struct Item {
    std::string text;
    TObject* object = nullptr;
  };
  void CheckIndex(int index) const;
  void InsertItem(int index, const std::string& s, TObject* object);

  std::vector<Item> items_;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  TDuplicates duplicates_ = dupIgnore;
};

}  // namespace vq
