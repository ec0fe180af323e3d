#include "core/localize.h"

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/errors.h"
#include "core/fileutils.h"
#include "core/utf8.h"
#include "rtl/streams.h"

namespace vq {

namespace {

namespace fs = std::filesystem;

constexpr char kSignature[] = "\x04LNG";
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

std::string Invert(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = static_cast<char>(~static_cast<unsigned char>(c));
  return out;
}

std::string UpperExt(const std::string& fileName) { return UpperCase(fs::path(fileName).extension().string()); }

// "00" + the keyboard id read as hexadecimal; an invalid id fails the load.
void CheckKbdName(const std::string& kbdName) {
  if (kbdName.empty()) return;
  if (kbdName.size() > 8 || kbdName.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw EConvertError("'" + kbdName + "' is not a valid keyboard layout id");
}

int32_t NumberOr(std::string_view text, int32_t fallback) { return StrToIntDef(TrimView(text), fallback); }

}  // namespace

int TDictionary::AddTranslate(std::string_view key, std::string_view value, bool raiseOnEol) {
  if (key.find('\n') != std::string_view::npos) {
    if (raiseOnEol)
      throw Exception("TDictionary.AddTranslate: EOL symbols are not allowed (" + std::string(key) + ")");
    return -1;
  }
  int index = 0;
  if (Find(key, index)) {
    entries_[index].translation = std::string(value);
    return index;
  }
  entries_.insert(entries_.begin() + index, Entry{std::string(TrimView(key)), std::string(value), 0});
  return index;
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
  std::string text = Invert(bytes);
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
  for (; i + 1 < lines.size(); i += 2) {
    bool last = i + 2 == lines.size();
    if (last && !lastEnded) break;  // the translation line was cut off
    if (TrimView(lines[i]).empty()) continue;
    AddTranslate(FromFileCharset(lines[i], FromCharset), FromFileCharset(lines[i + 1], ToCharset), false);
  }
}

std::string TDictionary::OldFormatBytes() const {
  std::string text = ToFileCharset(LangName, ToCharset) + "\n";
  text += " \n" + KbdName + "\n";
  text += " \n" + std::to_string(ToCharset) + "\n";
  text += " \n" + std::to_string(FromCharset) + "\n";
  for (const Entry& e : entries_)
    text += ToFileCharset(e.key, FromCharset) + "\n" + ToFileCharset(e.translation, ToCharset) + "\n";
  return std::string(kSignature, 4) + Invert(text);
}

void TDictionary::LoadFromStream(TStream& stream) {
  std::string bytes(static_cast<size_t>(stream.Size() - stream.Position()), '\0');
  stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  std::string_view view(bytes);
  if (view.substr(0, 4) == std::string_view(kSignature, 4)) view.remove_prefix(4);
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
  std::string bytes = ReadAll(fileName);
  std::string_view view(bytes);
  if (view.substr(0, 4) == "<?xm" || (HasUtf8BOM(view) && view.substr(3, 1) == "<")) {
    Log("Localize: xml format");
    LoadFromXML(fileName);
    return;
  }
  if (view.substr(0, 4) != std::string_view(kSignature, 4)) return;
  ReadOldFormat(view.substr(4));
  ProcessErrorMsg(99, "Localize: Old format");
  Ext = UpperExt(fileName);
  FileName = fileName;
}

void TDictionary::SaveToFile(const std::string& fileName) {
  std::string name = fs::path(fileName).replace_extension(Ext).string();
  std::string bytes = OldFormatBytes();
  // Written beside and renamed over, so a failed save keeps the old file.
  std::string work = CreateTempFileName(fs::path(fs::absolute(name)).parent_path().string(), "", "lng");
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
  CheckKbdName(KbdName);
  LangName = data.attribute("langName").as_string();
  for (pugi::xml_node item : data.children()) {
    if (item.type() != pugi::node_element) continue;
    AddTranslate(item.attribute("from").as_string(), item.attribute("to").as_string(), true);
  }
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
  CheckKbdName(KbdName);
  LangName = file.attribute("target-language").as_string();
  bool found = false;
  for (pugi::xml_node unit : file.child("body").children("trans-unit")) {
    found = true;
    std::string key = unit.child("source").text().as_string();
    std::string translation = unit.child("target").text().as_string();
    AddTranslate(key, translation.empty() ? key : translation, true);
  }
  return found;
}

TDictList::TDictList() { EnsureBuiltIn(); }

void TDictList::EnsureBuiltIn() {
  if (!dictionaries_.empty() && dictionaries_.front()->Ext == DefaultExt) return;
  auto builtIn = std::make_unique<TDictionary>();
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
  if (dictionary && !dictionary->LangName.empty()) dictionaries_.push_back(std::move(dictionary));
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
  std::function<void()> hook;
  int previous;
  {
    std::lock_guard lock(lock_);
    previous = activeIndex_;
    if (index < 0 || index >= static_cast<int>(dictionaries_.size()) || index == activeIndex_) return previous;
    activeIndex_ = index;
    if (retranslate) hook = RetranslateHook;
    const std::string& file = dictionaries_[index]->FileName;
    std::error_code ec;
    Log("Localize: active dict changed " + (file.empty() ? file : fs::absolute(file, ec).string()));
  }
  if (hook) hook();
  return previous;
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

TDictList& DictList() {
  static TDictList list;
  return list;
}

std::string Translate(std::string_view text) { return DictList().Translate(text); }

}  // namespace vq
