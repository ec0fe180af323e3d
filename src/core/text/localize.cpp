#include "core/text/localize.h"

#include "rtl/scopeguard.h"
#include "rtl/unicode.h"

#include <unistd.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "core/data/fileutils.h"
#include "core/system/errors.h"
#include "core/text/dictcharsets.h"
#include "core/text/utf8.h"
#include "rtl/classes.h"
#include "rtl/streams.h"
#include "rtl/typinfo.h"
#include "rtl/workfiles.h"

namespace vq {

namespace {

namespace fs = std::filesystem;

constexpr char kLanguageFileSignature[] = "\x04LNG";
constexpr int32_t kUtf8Charset = 85;

void Log(const std::string& text) { ProcessErrorMsg(7, text); }

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Texts are UTF-8 inside; a file holds them in its charset.
std::string FromFileCharset(std::string_view bytes, int32_t charset) {
  if (charset == kUtf8Charset || bytes.empty()) return std::string(bytes);
  return AnsiCharsetToUtf8(bytes, charset);
}

std::string ToFileCharset(std::string_view text, int32_t charset) {
  if (charset == kUtf8Charset || text.empty()) return std::string(text);
  return Utf8ToAnsiCharset(text, charset);
}

std::string ReadAll(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EvqFileUtError("Cannot open file \"" + fileName + "\"");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first bytes of a file, enough to tell its format without reading a
// large foreign file whole.
std::string ReadHead(const std::string& fileName, size_t count) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EvqFileUtError("Cannot open file \"" + fileName + "\"");
  std::string head(count, '\0');
  in.read(head.data(), static_cast<std::streamsize>(count));
  head.resize(static_cast<size_t>(in.gcount()));
  return head;
}

std::string InvertLanguageBytes(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(~static_cast<unsigned char>(c));
  return out;
}

std::string UpperExt(const std::string& fileName) { return UpperCase(fs::path(fileName).extension().string()); }

int32_t NumberOr(std::string_view text, int32_t fallback) { return StrToIntDef(TrimView(text), fallback); }

// A text of an XML language file as the dictionary keeps it: UTF-8 as read
// unless the program installed a conversion for the charset.
class XmlTextConverter {
 public:
  XmlTextConverter() : hook_(DictList().ConvertTextHook) {}
  std::string operator()(const std::string& text, int32_t charset, uint32_t keyboardId) const {
    if (charset == kUtf8Charset || text.empty() || !hook_) return text;
    std::string result = text;
    hook_(charset, keyboardId, Utf8ToWide(text), result);
    return result;
  }

 private:
  TDictList::TConvertTextHook hook_;
};

size_t CharCount(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string RunningProgramFile() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

std::mutex gTranslatableLock;
std::vector<TClass> gTranslatable;

std::vector<TClass> TranslatableClasses() {
  std::lock_guard lock(gTranslatableLock);
  return gTranslatable;
}

// Ends a TStrings update bracket also when an exception passes.
class UpdateBracket {
 public:
  explicit UpdateBracket(TStrings& lines) : lines_(lines) { lines_.BeginUpdate(); }
  ~UpdateBracket() { lines_.EndUpdate(); }
  UpdateBracket(const UpdateBracket&) = delete;
  UpdateBracket& operator=(const UpdateBracket&) = delete;

 private:
  TStrings& lines_;
};

// The object's "Font" takes the charset of the translations.
void SetFontCharset(TObject* object, int32_t charset) {
  const TPropInfo* fontProp = object->ClassType()->FindProperty("Font");
  if (!fontProp || fontProp->Family != TValueFamily::Object) return;
  TObject* font = GetObjectProp(object, fontProp);
  if (!font) return;
  if (const TPropInfo* charsetProp = font->ClassType()->FindProperty("Charset");
      charsetProp && IsOrdKind(charsetProp->Kind))
    SetOrdProp(font, charsetProp, charset);
}

}  // namespace

namespace {

// False for a key AddTranslate refuses; raises instead when raiseOnEol.
bool KeyAccepted(std::string_view key, bool raiseOnEol) {
  if (key.find('\n') == std::string_view::npos) return true;
  if (raiseOnEol) throw Exception("TDictionary.AddTranslate: EOL symbols are not allowed (" + std::string(key) + ")");
  return false;
}

}  // namespace

int TDictionary::AddTranslate(std::string_view key, std::string_view value, bool raiseOnEol) {
  if (!KeyAccepted(key, raiseOnEol)) return -1;
  int index = 0;
  if (Find(key, index)) {
    entries_[index].translation = std::string(value);
    return index;
  }
  entries_.insert(entries_.begin() + index, Entry{std::string(TrimView(key)), std::string(value), 0});
  return index;
}

void TDictionary::TBatch::Add(std::string key, std::string value, bool raiseOnEol) {
  if (!KeyAccepted(key, raiseOnEol)) return;
  std::string_view trimmed = TrimView(key);
  if (trimmed.size() != key.size()) key = std::string(trimmed);
  entries_.push_back(Entry{std::move(key), std::move(value), 0});
}

void TDictionary::AddBatch(TBatch&& batch) {
  // One sort and one merge instead of an insertion per key: files whose keys
  // come in descending order would otherwise move the whole table per key.
  std::vector<Entry>& added = batch.entries_;
  std::stable_sort(added.begin(), added.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::vector<Entry> merged;
  merged.reserve(entries_.size() + added.size());
  auto old = entries_.begin();
  for (size_t i = 0; i < added.size(); ++i) {
    // The last definition of a key wins.
    if (i + 1 < added.size() && added[i + 1].key == added[i].key) continue;
    while (old != entries_.end() && old->key < added[i].key) merged.push_back(std::move(*old++));
    if (old != entries_.end() && old->key == added[i].key) {
      old->translation = std::move(added[i].translation);
      merged.push_back(std::move(*old++));
    } else {
      merged.push_back(std::move(added[i]));
    }
  }
  while (old != entries_.end()) merged.push_back(std::move(*old++));
  entries_ = std::move(merged);
  added.clear();
}

bool TDictionary::Find(std::string_view text, int& index) const {
  std::string_view key = TrimView(text);
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, std::string_view k) { return CompareStr(e.key, k) < 0; });
  index = static_cast<int>(it - entries_.begin());
  return it != entries_.end() && it->key == key;
}

bool TDictionary::Lookup(std::string_view text, std::string& result) const {
  result = std::string(text);
  int index = 0;
  if (!Find(text, index) || entries_[index].translation.empty()) return false;
  result = entries_[index].translation;
  return true;
}

void TDictionary::ReadOldFormat(std::string_view bytes) {
  std::string text = InvertLanguageBytes(bytes);
  // Lines end with a line feed; a carriage return stays part of the text.
  std::vector<std::string> lines;
  size_t from = 0;
  bool lastEnded = true;
  while (from < text.size()) {
    size_t lf = text.find('\n', from);
    lastEnded = lf != std::string::npos;
    lines.push_back(text.substr(from, (lastEnded ? lf : text.size()) - from));
    from = lastEnded ? lf + 1 : text.size();
  }
  size_t i = 0;
  std::string langName = i < lines.size() ? lines[i++] : "";
  std::string kbd = KbdName;
  int32_t to = ToCharset, fromCs = FromCharset;
  for (int pair = 0; pair < 3 && i + 1 < lines.size() && lines[i] == " "; ++pair, i += 2) {
    const std::string& value = lines[i + 1];
    if (pair == 0) kbd = value.substr(0, 8);
    if (pair == 1) to = NumberOr(value, to);
    if (pair == 2) fromCs = NumberOr(value, fromCs);
  }
  KbdName = kbd;
  ToCharset = to;
  FromCharset = fromCs;
  LangName = FromFileCharset(langName, ToCharset);
  TBatch batch;
  for (; i + 1 < lines.size(); i += 2) {
    bool last = i + 2 == lines.size();
    if (last && !lastEnded) break;  // the translation line was cut off
    if (TrimView(lines[i]).empty()) continue;
    batch.Add(FromFileCharset(lines[i], FromCharset), FromFileCharset(lines[i + 1], ToCharset), false);
  }
  AddBatch(std::move(batch));
}

std::string TDictionary::OldFormatBytes() const {
  std::string text = ToFileCharset(LangName, ToCharset) + "\n";
  text += " \n" + KbdName + "\n";
  text += " \n" + std::to_string(ToCharset) + "\n";
  text += " \n" + std::to_string(FromCharset) + "\n";
  for (const Entry& e : entries_)
    text += ToFileCharset(e.key, FromCharset) + "\n" + ToFileCharset(e.translation, ToCharset) + "\n";
  return std::string(kLanguageFileSignature, 4) + InvertLanguageBytes(text);
}

void TDictionary::LoadFromStream(TStream& stream) {
  std::string bytes(static_cast<size_t>(stream.Size() - stream.Position()), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  std::string_view view(bytes);
  if (view.substr(0, 4) == std::string_view(kLanguageFileSignature, 4)) view.remove_prefix(4);
  ReadOldFormat(view);
}

void TDictionary::SaveToStream(TStream& stream) const {
  std::string bytes = OldFormatBytes();
  stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TDictionary::LoadFromFile(const std::string& fileName) {
  Log("Localize: TDictionary.LoadFromFile " + fileName);
  if (!fs::exists(fileName)) {
    Log("Localize: File " + fileName + " not exist");
    return;
  }
  std::string head = ReadHead(fileName, 4);
  if (head == "<?xm" || (head.size() == 4 && HasUtf8BOM(head) && head[3] == '<')) {
    Log("Localize: xml format");
    LoadFromXML(fileName);
    return;
  }
  if (head != std::string_view(kLanguageFileSignature, 4)) return;
  ReadOldFormat(std::string_view(ReadAll(fileName)).substr(4));
  ProcessErrorMsg(99, "Localize: Old format");
  Ext = UpperExt(fileName);
  FileName = fileName;
}

void TDictionary::SaveToFile(const std::string& fileName) {
  std::string name = fs::path(fileName).replace_extension(Ext).string();
  std::string bytes = OldFormatBytes();
  // Written beside and renamed over, so a failed save keeps the old file.
  std::string work;
  ::close(CreateWorkFile(fs::absolute(name).string(), work));
  {
    std::ofstream out(work, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      DeleteFileChecked(work, true);
      throw EvqFileUtError("Cannot write file \"" + name + "\"");
    }
  }
  ReplaceFileChecked(name, work, "", false);
  FileName = name;
}

void TDictionary::LoadFromXML(const std::string& fileName) {
  std::string full = fs::absolute(fileName).string();
  Log("Localize: TDictionary.LoadFromXML " + full);
  if (!fs::exists(full)) {
    Log("Localize: File " + full + " not exist");
    return;
  }
  if (LoadFromXLIFF(fileName)) return;
  pugi::xml_document doc;
  if (!doc.load_file(full.c_str())) throw EConvertError("Invalid XML in \"" + full + "\"");
  pugi::xml_node data = doc.child("Data");
  if (!data) return;
  FromCharset = data.attribute("fromCharset").as_int(0);
  ToCharset = data.attribute("toCharset").as_int(0);
  KbdName = data.attribute("layoutID").as_string();
  const uint32_t keyboardId = KeyboardId();
  const XmlTextConverter convert;
  LangName = convert(data.attribute("langName").as_string(), ToCharset, 0);
  TBatch batch;
  for (pugi::xml_node item : data.children()) {
    if (item.type() != pugi::node_element) continue;
    batch.Add(convert(item.attribute("from").as_string(), FromCharset, 0),
              convert(item.attribute("to").as_string(), ToCharset, keyboardId), true);
  }
  AddBatch(std::move(batch));
}

bool TDictionary::LoadFromXLIFF(const std::string& fileName) {
  FileName = fileName;
  Ext = UpperExt(fileName);
  pugi::xml_document doc;
  if (!doc.load_file(fileName.c_str())) return false;
  pugi::xml_node root = doc.document_element();
  if (!SameText(root.name(), "xliff")) return false;
  pugi::xml_node file = root.child("file");
  if (!file) return false;
  FromCharset = 204;
  ToCharset = file.attribute("ovalislng:charset").as_int(kUtf8Charset);
  KbdName = file.attribute("ovalislng:kbdname").as_string();
  const uint32_t keyboardId = KeyboardId();
  const XmlTextConverter convert;
  LangName = file.attribute("target-language").as_string();
  bool found = false;
  TBatch batch;
  for (pugi::xml_node unit : file.child("body").children("trans-unit")) {
    found = true;
    std::string key = convert(unit.child("source").text().as_string(), FromCharset, 0);
    std::string translation = convert(unit.child("target").text().as_string(), ToCharset, keyboardId);
    if (translation.empty()) translation = key;
    batch.Add(std::move(key), std::move(translation), true);
  }
  AddBatch(std::move(batch));
  return found;
}

uint32_t TDictionary::KeyboardId() const {
  if (KbdName.empty()) return 0;
  if (KbdName.size() > 8 || KbdName.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw EConvertError("'" + KbdName + "' is not a valid keyboard layout id");
  return static_cast<uint32_t>(std::stoul(KbdName, nullptr, 16));
}

TDictList::TDictList() { EnsureBuiltIn(); }

void TDictList::EnsureBuiltIn() {
  if (!dictionaries_.empty() && dictionaries_.front()->Ext == DefaultExt) return;
  auto builtIn = std::make_shared<TDictionary>();
  builtIn->Ext = DefaultExt;
  builtIn->LangName = DefaultLangName;
  builtIn->KbdName = "00000409";
  builtIn->ToCharset = builtIn->FromCharset = DefaultCharset;
  dictionaries_.insert(dictionaries_.begin(), std::move(builtIn));
}

void TDictList::LoadFilesMask(const std::string& mask) {
  std::vector<TListedFile> files;
  ListFiles(mask, 0, files);
  Log("Localize: TDictList.LoadFilesMask " + mask);
  Log("Localize: TDictList.LoadFilesMask " + mask + std::to_string(files.size()) + " files found");
  std::lock_guard lock(lock_);
  for (const auto& f : files) {
    auto dictionary = std::make_unique<TDictionary>();
    try {
      dictionary->LoadFromFile(f.Path);
    } catch (const std::exception& e) {
      Log("Localize: " + f.Path + ": " + e.what());
      continue;
    }
    Add(std::move(dictionary));
  }
  EnsureBuiltIn();
  activeIndex_ = 0;
}

void TDictList::Add(std::unique_ptr<TDictionary> dictionary) {
  std::lock_guard lock(lock_);
  if (dictionary && !dictionary->LangName.empty()) dictionaries_.emplace_back(std::move(dictionary));
}

void TDictList::Clear() {
  std::lock_guard lock(lock_);
  dictionaries_.clear();
  untranslated_.Clear();
  EnsureBuiltIn();
  activeIndex_ = 0;
}

int TDictList::GetDictCount() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(dictionaries_.size());
}

std::string TDictList::GetDictLangName(int index) const {
  std::lock_guard lock(lock_);
  return dictionaries_.at(index)->LangName;
}

std::string TDictList::GetDictExt(int index) const {
  std::lock_guard lock(lock_);
  return dictionaries_.at(index)->Ext;
}

std::string TDictList::GetDictKbdName(int index) const {
  std::lock_guard lock(lock_);
  return dictionaries_.at(index)->KbdName;
}

std::string TDictList::GetDictFileName(int index) const {
  std::lock_guard lock(lock_);
  return dictionaries_.at(index)->FileName;
}

int32_t TDictList::GetDictCharset(int index) const {
  std::lock_guard lock(lock_);
  return dictionaries_.at(index)->ToCharset;
}

int TDictList::FindDictByLangName(std::string_view name) const {
  std::lock_guard lock(lock_);
  for (size_t i = 0; i < dictionaries_.size(); ++i)
    if (SameText(dictionaries_[i]->LangName, name)) return static_cast<int>(i);
  return -1;
}

int TDictList::GetActiveDictIndex() const {
  std::lock_guard lock(lock_);
  return activeIndex_;
}

int TDictList::SetActiveDictIndex(int index, bool retranslate) {
  int previous;
  bool keepForms;
  {
    std::lock_guard lock(lock_);
    previous = activeIndex_;
    if (index < 0 || index >= static_cast<int>(dictionaries_.size()) || index == activeIndex_) return previous;
    activeIndex_ = index;
    keepForms = KeepForms;
    KeepForms = !retranslate;
  }
  {
    ScopeFail undo([&] {
      std::lock_guard lock(lock_);
      KeepForms = keepForms;
    });
    if (retranslate) RetranslateAllForms();
  }
  std::string file;
  {
    std::lock_guard lock(lock_);
    KeepForms = keepForms;
    if (index < static_cast<int>(dictionaries_.size())) file = dictionaries_[index]->FileName;
  }
  std::error_code ec;
  Log("Localize: active dict changed " + (file.empty() ? file : fs::absolute(file, ec).string()));
  return previous;
}

bool TDictList::LookupIn(int index, std::string_view text, std::string& result) const {
  std::lock_guard lock(lock_);
  if (index < 0 || index >= static_cast<int>(dictionaries_.size())) {
    result.assign(text);
    return false;
  }
  return dictionaries_[index]->Lookup(text, result);
}

std::string TDictList::Translate(std::string_view text) {
  std::lock_guard lock(lock_);
  const TDictionary* active =
      activeIndex_ < static_cast<int>(dictionaries_.size()) ? dictionaries_[activeIndex_].get() : nullptr;
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t at = text.find("\r\n", from);
    std::string_view line = text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
    std::string translated(line);
    if (!line.empty() && active && !active->Lookup(line, translated) && collectUntranslated_) {
      int index;
      if (!untranslated_.Find(line, index)) untranslated_.AddTranslate(line, "", false);
    }
    out += translated;
    if (at == std::string_view::npos) break;
    out += "\r\n";
    from = at + 2;
  }
  return out;
}

std::vector<std::string> TDictList::Untranslated() const {
  std::lock_guard lock(lock_);
  std::vector<std::string> out;
  for (int i = 0; i < untranslated_.Count(); ++i) out.push_back(untranslated_.Key(i));
  return out;
}

void TDictList::SetCollectUntranslated(bool on) {
  std::lock_guard lock(lock_);
  collectUntranslated_ = on;
}

// ---------------------------------------------------------------------------
// The language switch of live objects

struct TDictList::WalkContext {
  std::shared_ptr<TDictionary> dictionary;
  int activeIndex = 0;
  TObjectFilter objectFilter;
  TPropertyFilter propertyFilter;
  TSetPropertyHook setPropertyHook;
  std::vector<TClass> translatable;
  // The objects being walked into, so a reference back to one ends the walk.
  std::unordered_set<const TObject*> path;
};

bool TDictList::IsNotTranslated(const std::string& classDotProperty) const {
  std::lock_guard lock(lock_);
  int index;
  return notTranslated_.Find(classDotProperty, index);
}

void TDictList::AddNotTranslatedProperty(std::string_view className, std::string_view propertyName) {
  std::lock_guard lock(lock_);
  notTranslated_.SetSorted(true);
  notTranslated_.Add(std::string(className) + "." + std::string(propertyName));
}

bool TDictList::PrepareText(const std::string& key, const std::string& current, std::string& source,
                            std::string& translated) {
  std::lock_guard lock(lock_);
  int index;
  if (sourceValues_.Find(key, index)) {
    source = sourceValues_.GetTranslation(index);
  } else {
    source = current;
    index = sourceValues_.AddTranslate(key, current, false);
    if (index < 0) return false;
  }
  if (CharCount(source) < 2 || source.find('\n') != std::string::npos) return false;
  translated = Translate(source);
  // A text the language lacks is set only to bring back the source value.
  return translated != source || sourceValues_.GetUsed(index) != 0;
}

void TDictList::MarkSourceUsed(const std::string& key) {
  std::lock_guard lock(lock_);
  int index;
  if (sourceValues_.Find(key, index)) sourceValues_.SetUsed(index, 1);
}

void TDictList::TranslateTextProp(WalkContext& walk, TObject* object, const TPropInfo* prop, const std::string& key) {
  if (!prop->HasGetter() || !prop->HasSetter()) return;
  std::string source, value;
  if (!PrepareText(key, GetStrProp(object, prop), source, value)) return;
  bool handled = false;
  if (walk.setPropertyHook) walk.setPropertyHook(*walk.dictionary, object, prop, handled, value, source);
  if (!handled) {
    SetStrProp(object, prop, value);
    try {
      SetFontCharset(object, walk.dictionary->ToCharset);
    } catch (const std::exception&) {
    }
  }
  MarkSourceUsed(key);
}

void TDictList::TranslateLines(WalkContext&, TStrings& lines, const std::string& keyPrefix) {
  UpdateBracket bracket(lines);
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string key = keyPrefix + std::to_string(i);
    std::string source, value;
    if (!PrepareText(key, lines.Get(i), source, value)) continue;
    lines.Put(i, value);
    MarkSourceUsed(key);
  }
}

void TDictList::TranslateObject(WalkContext& walk, TObject* object, const std::string& prefix) {
  if (!object || !walk.path.insert(object).second) return;
  ScopeExit leave([&] { walk.path.erase(object); });
  bool allow = true;
  if (walk.objectFilter) walk.objectFilter(object, allow);
  if (!allow) return;
  for (const TPropInfo* prop : object->ClassType()->Properties()) {
    try {
      bool allowProperty = true;
      if (walk.propertyFilter) walk.propertyFilter(object, prop->Name, allowProperty);
      if (!allowProperty || IsNotTranslated(object->ClassName() + "." + prop->Name)) continue;
      const std::string key = prefix + prop->Name;
      if (prop->Family == TValueFamily::String) {
        if (!SameText(prop->Name, "Name")) TranslateTextProp(walk, object, prop, key);
        continue;
      }
      if (prop->Family != TValueFamily::Object || !prop->HasGetter()) continue;
      TObject* value = GetObjectProp(object, prop);
      if (auto* lines = ObjectAs<TStrings>(value)) {
        auto* list = ObjectAs<TStringList>(value);
        if (!list || !list->Sorted()) TranslateLines(walk, *lines, key);
      } else if (auto* items = ObjectAs<TCollection>(value)) {
        for (int i = 0; i < items->Count(); ++i) TranslateObject(walk, items->Items(i), key + std::to_string(i) + ".");
      } else if (value && std::any_of(walk.translatable.begin(), walk.translatable.end(),
                                      [&](TClass cls) { return value->InheritsFrom(cls); })) {
        TranslateObject(walk, value, key);
      }
    } catch (const std::exception&) {
      // One property that cannot be read or set leaves the others translated.
    }
  }
}

void TDictList::LocalizeForm(TComponent* form, std::string_view prefix) {
  if (!form) return;
  WalkContext walk;
  TLanguageChangedHook languageChanged;
  {
    std::lock_guard lock(lock_);
    if (activeIndex_ >= static_cast<int>(dictionaries_.size())) return;
    walk.dictionary = dictionaries_[activeIndex_];
    walk.activeIndex = activeIndex_;
    walk.objectFilter = ObjectFilter;
    walk.propertyFilter = PropertyFilter;
    walk.setPropertyHook = SetPropertyHook;
    languageChanged = LanguageChangedHook;
  }
  walk.translatable = TranslatableClasses();
  const std::string formClass = form->ClassName();
  TranslateObject(walk, form, formClass + ".");
  const std::string componentPrefix = std::string(prefix) + "." + formClass + "/";
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent* component = form->Components(i);
    // Without a name the key would be shared with every other unnamed
    // component, which then took each other's texts.
    if (!component->Name().empty()) TranslateObject(walk, component, componentPrefix + component->Name() + ".");
  }
  if (!languageChanged) return;
  for (int i = 0; i < form->ComponentCount(); ++i) languageChanged(form->Components(i), walk.activeIndex);
  languageChanged(form, walk.activeIndex);
}

void TDictList::RetranslateAllForms() {
  TEnumFormsHook enumForms;
  {
    std::lock_guard lock(lock_);
    enumForms = EnumFormsHook;
  }
  if (enumForms) enumForms([this](TComponent* form) { LocalizeForm(form, ""); });
}

// ---------------------------------------------------------------------------
// Program files

void TDictList::LoadProgramFiles(const std::string& programFile) {
  static constexpr std::string_view kNotLanguages[] = {".EXE", ".DLL", ".DPR", ".DOF", ".CFG",
                                                       ".RES", ".INI", ".TXT", ".VMP", ".STK"};
  const fs::path program(programFile);
  const std::string stem = program.stem().string();
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(program.parent_path().empty() ? "." : program.parent_path(), ec), end;
       !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string ext = UpperCase(path.extension().string());
    if (ext.empty() || !SameText(path.stem().string(), stem) || !it->is_regular_file(ec)) continue;
    if (std::find(std::begin(kNotLanguages), std::end(kNotLanguages), ext) != std::end(kNotLanguages)) continue;
    files.push_back(path.string());
  }
  std::lock_guard lock(lock_);
  // The built-in language's own file first, the others in name order.
  std::sort(files.begin(), files.end(), [&](const std::string& a, const std::string& b) {
    bool aDefault = UpperExt(a) == DefaultExt, bDefault = UpperExt(b) == DefaultExt;
    return aDefault != bDefault ? aDefault : a < b;
  });
  dictionaries_.clear();
  for (const std::string& file : files) {
    auto dictionary = std::make_unique<TDictionary>();
    try {
      dictionary->LoadFromFile(file);
    } catch (const std::exception& e) {
      Log("Localize: " + file + ": " + e.what());
      continue;
    }
    Add(std::move(dictionary));
  }
  EnsureBuiltIn();
  activeIndex_ = 0;
}

void TDictList::SaveUntranslated() {
  TDictionary out;
  std::string target;
  {
    std::lock_guard lock(lock_);
    if (dictionaries_.empty()) return;
    auto rus = std::find_if(dictionaries_.begin(), dictionaries_.end(), [](const auto& d) { return d->Ext == ".RUS"; });
    const bool ownFile = rus != dictionaries_.end();
    const TDictionary& base = ownFile ? **rus : *dictionaries_.front();
    // The base's translations go in first: a text collected as untranslated
    // in another language must not empty its existing translation.
    for (int i = 0; i < base.Count(); ++i) out.AddTranslate(base.Key(i), base.GetTranslation(i), false);
    for (int i = 0; i < untranslated_.Count(); ++i) {
      int index;
      if (!out.Find(untranslated_.Key(i), index)) out.AddTranslate(untranslated_.Key(i), "", false);
    }
    out.Ext = ".RUS";
    out.KbdName = base.KbdName;
    out.FromCharset = DefaultCharset;
    if (ownFile && !base.FileName.empty()) {
      out.LangName = base.LangName;
      out.ToCharset = base.ToCharset;
      target = base.FileName;
    } else {
      out.LangName = "Russian";
      out.ToCharset = 204;
      target = ProgramFile.empty() ? RunningProgramFile() : ProgramFile;
    }
  }
  out.SaveToFile(target);
}

TDictList& DictList() {
  static TDictList list;
  return list;
}

std::string Translate(std::string_view text) { return DictList().Translate(text); }

void LocalizeForm(TComponent* form, std::string_view prefix) { DictList().LocalizeForm(form, prefix); }

void RetranslateAllForms() { DictList().RetranslateAllForms(); }

void AddNotTranslatedProperty(std::string_view className, std::string_view propertyName) {
  DictList().AddNotTranslatedProperty(className, propertyName);
}

void SaveUntranslated() { DictList().SaveUntranslated(); }

void RegisterTranslatableClass(TClass cls) {
  std::lock_guard lock(gTranslatableLock);
  if (cls && std::find(gTranslatable.begin(), gTranslatable.end(), cls) == gTranslatable.end())
    gTranslatable.push_back(cls);
}

void StartLocalize(const std::string& programFile) {
  IgnoreErrors({7});
  InstallDictionaryTextConversion();
  TDictList& list = DictList();
  list.ProgramFile = programFile.empty() ? RunningProgramFile() : programFile;
  list.LoadProgramFiles(list.ProgramFile);
}

std::string LocalizeFilesMask(const std::string& programFolder) {
  return (fs::path(programFolder) / "localize" / "manager7.*.xlf").string();
}

namespace {

struct LocaleNames {
  uint16_t id;
  const char* language;
  const char* country;
};

// The ISO names the system gives for its locale ids, by language id.
constexpr LocaleNames kLocales[] = {
    {0x0401, "ar", "SA"}, {0x0402, "bg", "BG"}, {0x0403, "ca", "ES"}, {0x0404, "zh", "TW"}, {0x0405, "cs", "CZ"},
    {0x0406, "da", "DK"}, {0x0407, "de", "DE"}, {0x0408, "el", "GR"}, {0x0409, "en", "US"}, {0x040A, "es", "ES"},
    {0x040B, "fi", "FI"}, {0x040C, "fr", "FR"}, {0x040D, "he", "IL"}, {0x040E, "hu", "HU"}, {0x040F, "is", "IS"},
    {0x0410, "it", "IT"}, {0x0411, "ja", "JP"}, {0x0412, "ko", "KR"}, {0x0413, "nl", "NL"}, {0x0414, "nb", "NO"},
    {0x0415, "pl", "PL"}, {0x0416, "pt", "BR"}, {0x0418, "ro", "RO"}, {0x0419, "ru", "RU"}, {0x041A, "hr", "HR"},
    {0x041B, "sk", "SK"}, {0x041C, "sq", "AL"}, {0x041D, "sv", "SE"}, {0x041E, "th", "TH"}, {0x041F, "tr", "TR"},
    {0x0420, "ur", "PK"}, {0x0421, "id", "ID"}, {0x0422, "uk", "UA"}, {0x0423, "be", "BY"}, {0x0424, "sl", "SI"},
    {0x0425, "et", "EE"}, {0x0426, "lv", "LV"}, {0x0427, "lt", "LT"}, {0x0428, "tg", "TJ"}, {0x0429, "fa", "IR"},
    {0x042A, "vi", "VN"}, {0x042B, "hy", "AM"}, {0x042C, "az", "AZ"}, {0x042D, "eu", "ES"}, {0x042F, "mk", "MK"},
    {0x0436, "af", "ZA"}, {0x0437, "ka", "GE"}, {0x0438, "fo", "FO"}, {0x0439, "hi", "IN"}, {0x043A, "mt", "MT"},
    {0x043E, "ms", "MY"}, {0x043F, "kk", "KZ"}, {0x0440, "ky", "KG"}, {0x0441, "sw", "KE"}, {0x0442, "tk", "TM"},
    {0x0443, "uz", "UZ"}, {0x0444, "tt", "RU"}, {0x0450, "mn", "MN"}, {0x0456, "gl", "ES"}, {0x0804, "zh", "CN"},
    {0x0807, "de", "CH"}, {0x0809, "en", "GB"}, {0x080A, "es", "MX"}, {0x080C, "fr", "BE"}, {0x0810, "it", "CH"},
    {0x0813, "nl", "BE"}, {0x0814, "nn", "NO"}, {0x0816, "pt", "PT"}, {0x0818, "ro", "MD"}, {0x0819, "ru", "MD"},
    {0x081D, "sv", "FI"}, {0x082C, "az", "AZ"}, {0x0843, "uz", "UZ"}, {0x0C04, "zh", "HK"}, {0x0C07, "de", "AT"},
    {0x0C09, "en", "AU"}, {0x0C0A, "es", "ES"}, {0x0C0C, "fr", "CA"}, {0x1004, "zh", "SG"}, {0x1007, "de", "LU"},
    {0x1009, "en", "CA"}, {0x100C, "fr", "CH"}, {0x1407, "de", "LI"}, {0x1409, "en", "NZ"}, {0x1809, "en", "IE"},
};

}  // namespace

std::string LcidToLanguageTag(std::string_view hexLocaleId) {
  std::string_view text = TrimView(hexLocaleId);
  uint32_t lcid = 0;
  bool valid =
      !text.empty() && text.size() <= 8 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
  if (valid) lcid = static_cast<uint32_t>(std::stoul(std::string(text), nullptr, 16));
  for (const LocaleNames& locale : kLocales)
    if (valid && locale.id == (lcid & 0xFFFF)) return std::string(locale.language) + "-" + locale.country;
  return "en-US";
}

uint16_t LanguageTagToLcid(std::string_view language, std::string_view country) {
  uint16_t first = 0;
  for (const LocaleNames& locale : kLocales) {
    if (!SameText(language, locale.language)) continue;
    if (!country.empty() && SameText(country, locale.country)) return locale.id;
    if (first == 0) first = locale.id;
  }
  return first;
}
}  // namespace vq
