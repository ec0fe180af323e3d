// Translation of user-visible texts: dictionaries from text key to its
// translation in one language, read from the older inverted-byte language
// files and from XLIFF, one active among those loaded, Translate over it, and
// the language switch of live component trees through their published properties.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/forward.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

class TStream;
struct TPropInfo;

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
  // XLIFF, or else the own "Data" form. Texts other than charset 85 pass
  // through the program's ConvertTextHook when one is installed.
  void LoadFromXML(const std::string& fileName);
  // False unless the document is "xliff" with a "file" element; true when
  // its trans-units were read. An invalid hexadecimal keyboard id raises.
  bool LoadFromXLIFF(const std::string& fileName);
  // The keyboard layout id as a number ("00" + KbdName in hexadecimal); 0
  // when empty. Raises EConvertError for an invalid id.
  uint32_t KeyboardId() const;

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
  // Definitions collected from a file, added in one step by AddBatch with
  // AddTranslate's rules (trimmed keys, the last definition wins, a key with
  // a line feed dropped or raising).
  class TBatch {
   public:
    void Add(std::string key, std::string value, bool raiseOnEol);

   private:
    friend class TDictionary;
    std::vector<Entry> entries_;
  };
  void AddBatch(TBatch&& batch);
  void ReadOldFormat(std::string_view bytes);
  std::string OldFormatBytes() const;
  std::vector<Entry> entries_;
};

// The loaded dictionaries, one active; the first is the built-in language
// whose texts are the keys. Safe to use from any thread; the hooks run
// without the list's lock held.
class TDictList {
 public:
  // Whether an object (ObjectFilter) or one of its properties (PropertyFilter)
  // may be translated; allow comes in true.
  using TObjectFilter = std::function<void(TObject* object, bool& allow)>;
  using TPropertyFilter = std::function<void(TObject* object, const std::string& propertyName, bool& allow)>;
  // Called before a text property is set from a translation: may change
  // value, or set it itself and answer handled.
  using TSetPropertyHook = std::function<void(const TDictionary& dictionary, TObject* object, const TPropInfo* prop,
                                              bool& handled, std::string& value, const std::string& untranslated)>;
  // Turns a text read from an XML language file into the text a dictionary
  // of charset and keyboardId keeps (UTF-8); result comes in as the text.
  using TConvertTextHook =
      std::function<void(int32_t charset, uint32_t keyboardId, std::u16string_view text, std::string& result)>;
  // Lists the open forms to proc (RetranslateAllForms).
  using TEnumFormsHook = std::function<void(const std::function<void(TComponent*)>& proc)>;
  // Told after a form was translated: once for every owned component, then
  // for the form, with the active dictionary's index.
  using TLanguageChangedHook = std::function<void(TComponent* component, int activeIndex)>;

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
  std::string GetDictFileName(int index) const;
  // Index of the language, ignoring case; -1 when none.
  int FindDictByLangName(std::string_view name) const;
  int GetActiveDictIndex() const;
  // Makes index active unless it is out of range or already active; then,
  // unless KeepForms (which is not retranslate meanwhile), translates the
  // open forms again. Answers the previous index.
  int SetActiveDictIndex(int index, bool retranslate);

  // Translate's rules over the active dictionary.
  std::string Translate(std::string_view text);
  // The dictionary at index's Lookup; result := text when index is out of range.
  bool LookupIn(int index, std::string_view text, std::string& result) const;

  // Translates form's published texts (keys under its class name) and those
  // of its named owned components (keys under prefix, the form's class and
  // the component's name), nested TStrings, collections and objects of
  // translatable classes included. The untranslated values are remembered,
  // so a later language starts again from them. Then LanguageChangedHook.
  // Failures of single properties are ignored.
  void LocalizeForm(TComponent* form, std::string_view prefix);
  // LocalizeForm with an empty prefix for every form EnumFormsHook lists.
  void RetranslateAllForms();
  // Never translates that property of objects of that class.
  void AddNotTranslatedProperty(std::string_view className, std::string_view propertyName);

  // Texts looked up and not found, collected while CollectUntranslated is on.
  std::vector<std::string> Untranslated() const;
  void SetCollectUntranslated(bool on);
  // Writes the collected texts with the ".RUS" dictionary's entries (or the
  // first dictionary's) as a ".RUS" language file: over that dictionary's
  // file, or next to ProgramFile. A translation already present is kept.
  void SaveUntranslated();

  // Fills the list from the language files named like programFile (any
  // extension but those of program, library and settings files), the one
  // with DefaultExt first, and makes sure the built-in dictionary leads.
  void LoadProgramFiles(const std::string& programFile);

  std::string DefaultExt = ".ENG";
  std::string DefaultLangName = "English";
  int32_t DefaultCharset = 204;
  // Do not translate open forms again when the active dictionary changes.
  bool KeepForms = false;
  // The running program's file (language files and SaveUntranslated's file
  // sit next to it).
  std::string ProgramFile;

  TObjectFilter ObjectFilter;
  TPropertyFilter PropertyFilter;
  TSetPropertyHook SetPropertyHook;
  TConvertTextHook ConvertTextHook;
  TEnumFormsHook EnumFormsHook;
  TLanguageChangedHook LanguageChangedHook;

 private:
  struct WalkContext;
  void EnsureBuiltIn();
  void TranslateObject(WalkContext& walk, TObject* object, const std::string& prefix);
  void TranslateTextProp(WalkContext& walk, TObject* object, const TPropInfo* prop, const std::string& key);
  void TranslateLines(WalkContext& walk, TStrings& lines, const std::string& keyPrefix);
  // The source value of key (remembering current when new) and its
  // translation; false when the text is not to be set.
  bool PrepareText(const std::string& key, const std::string& current, std::string& source, std::string& translated);
  void MarkSourceUsed(const std::string& key);
  bool IsNotTranslated(const std::string& classDotProperty) const;

  mutable std::recursive_mutex lock_;
  std::vector<std::shared_ptr<TDictionary>> dictionaries_;  // shared: a form walk keeps its dictionary
  int activeIndex_ = 0;
  bool collectUntranslated_ = false;
  TDictionary untranslated_;
  // Untranslated values of translated properties by property key.
  TDictionary sourceValues_;
  TStringList notTranslated_;
};

// The program's dictionary list.
TDictList& DictList();

// Translates text line by line (lines split at CR LF) with the active
// dictionary; empty lines and texts without a dictionary stay as they are.
std::string Translate(std::string_view text);

// LocalizeForm and RetranslateAllForms of the program's list.
void LocalizeForm(TComponent* form, std::string_view prefix);
void RetranslateAllForms();
void AddNotTranslatedProperty(std::string_view className, std::string_view propertyName);
void SaveUntranslated();

// Objects of cls (and descendants) found as published properties are
// translated property by property. Process-wide.
void RegisterTranslatableClass(TClass cls);

// Start-up: makes trace code 7 ignored, then fills the program's list from
// the language files next to programFile (the running program when empty).
void StartLocalize(const std::string& programFile = "");
// The mask of the interface language files the shell loads:
// programFolder + "localize/manager7.*.xlf".
std::string LocalizeFilesMask(const std::string& programFolder);

// "ll-CC" for a hexadecimal locale id: the ISO 639 language and ISO 3166
// country of its language (the low 16 bits); "en" and "US" when unknown.
std::string LcidToLanguageTag(std::string_view hexLocaleId);
// The locale id of an ISO 639 language and ISO 3166 country (case ignored);
// with an empty or unknown country the language's first id; 0 when unknown.
uint16_t LanguageTagToLcid(std::string_view language, std::string_view country);

}  // namespace vq
