// Translation of user-visible texts: dictionaries from text key to its
// translation in one language, read from the older inverted-byte language
// files and from XLIFF, one active among those loaded, and Translate over it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

class TStream;

// One language: trimmed keys in byte order, each with its translation and a
// used mark. Texts are UTF-8 inside; files hold them in the dictionary's
// charsets (85 keeps UTF-8).
class TDictionary {
 public:
  TDictionary() = default;

  // Adds the trimmed key or replaces its translation (the last definition
  // wins); answers its index. A key with a line feed answers -1, or with
  // raiseOnEol raises Exception "TDictionary.AddTranslate: EOL symbols are
  // not allowed (%s)".
  int AddTranslate(std::string_view key, std::string_view value, bool raiseOnEol);
  // Binary search of the trimmed text: true and its index, or false and
  // where it belongs.
  bool Find(std::string_view text, int& index) const;
  // result := text; true only for a found key with a non-empty translation,
  // which then is the result.
  bool Lookup(std::string_view text, std::string& result) const;

  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& Key(int index) const { return entries_.at(index).key; }
  const std::string& GetTranslation(int index) const { return entries_.at(index).translation; }
  int32_t GetUsed(int index) const { return entries_.at(index).used; }
  void SetUsed(int index, int32_t value) { entries_.at(index).used = value; }
  void Clear() { entries_.clear(); }

  // Reads a language file by its first bytes: XML (also after a UTF-8 byte-
  // order mark) or the older format; anything else loads nothing. A missing
  // file only logs. Raises for a broken file.
  void LoadFromFile(const std::string& fileName);
  // The older format from the stream's position to its end.
  void LoadFromStream(TStream& stream);
  // Writes the older format to fileName with its extension replaced by Ext,
  // and remembers that name.
  void SaveToFile(const std::string& fileName);
  void SaveToStream(TStream& stream) const;
  // XLIFF, or else the own "Data" form.
  void LoadFromXML(const std::string& fileName);
  // False unless the document is "xliff" with a "file" element; true when
  // its trans-units were read. An invalid hexadecimal keyboard id raises.
  bool LoadFromXLIFF(const std::string& fileName);

  std::string FileName;
  std::string Ext;       // upper case, with the dot, at most 4 characters
  std::string LangName;  // a dictionary without one is not kept
  std::string KbdName;   // keyboard layout id in hexadecimal, at most 8 characters
  int32_t ToCharset = 204;
  int32_t FromCharset = 204;

 private:
  struct Entry {
    std::string key;
    std::string translation;
    int32_t used = 0;
  };
  void ReadOldFormat(std::string_view bytes);
  std::string OldFormatBytes() const;
  std::vector<Entry> entries_;
};

// The loaded dictionaries, one active; the first is the built-in language
// whose texts are the keys. Safe to use from any thread.
class TDictList {
 public:
  TDictList();

  // Loads every file matching mask (a folder and a name pattern) into its own
  // dictionary; those without a language name or failing to load are dropped.
  // Then makes sure the built-in dictionary comes first.
  void LoadFilesMask(const std::string& mask);
  // Adds a loaded dictionary (kept only with a language name).
  void Add(std::unique_ptr<TDictionary> dictionary);
  void Clear();

  int GetDictCount() const;
  std::string GetDictLangName(int index) const;
  std::string GetDictExt(int index) const;
  std::string GetDictKbdName(int index) const;
  int32_t GetDictCharset(int index) const;
  // Index of the language, ignoring case; -1 when none.
  int FindDictByLangName(std::string_view name) const;
  int GetActiveDictIndex() const;
  // Makes index active unless it is out of range or already active; then,
  // with retranslate, calls the retranslate hook (the open forms). Answers
  // the previous index.
  int SetActiveDictIndex(int index, bool retranslate);

  // Translate's rules over the active dictionary.
  std::string Translate(std::string_view text);

  // Texts looked up and not found, collected while CollectUntranslated is on.
  std::vector<std::string> Untranslated() const;
  void SetCollectUntranslated(bool on);

  std::string DefaultExt = ".ENG";
  std::string DefaultLangName = "English";
  int32_t DefaultCharset = 204;
  // Called after the active dictionary changed with retranslate; the user
  // interface installs the walk over its open forms.
  std::function<void()> RetranslateHook;

 private:
  void EnsureBuiltIn();
  mutable std::recursive_mutex lock_;
  std::vector<std::unique_ptr<TDictionary>> dictionaries_;
  int activeIndex_ = 0;
  bool collectUntranslated_ = false;
  TDictionary untranslated_;
};

// The program's dictionary list.
TDictList& DictList();

// Translates text line by line (lines split at CR LF) with the active
// dictionary; empty lines and texts without a dictionary stay as they are.
std::string Translate(std::string_view text);

}  // namespace vq
