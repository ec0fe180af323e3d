#include "rtl/inifiles.h"
#include "rtl/inifilestats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "rtl/scopeguard.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/workfiles.h"

namespace vq {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct Line {
  std::string text;  // without its line end
  std::string eol;   // "\r\n", "\n", "\r" or "" for a last line without one
};

bool HeaderName(const std::string& text, std::string& name) {
  const std::string t = Trim(text);
  if (t.empty() || t[0] != '[') return false;
  const size_t close = t.find(']');
  name = Trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

bool KeyValue(const std::string& text, std::string& key, std::string& value) {
  const std::string t = TrimLeft(text);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(std::string_view(t).substr(0, eq));
  value = Trim(std::string_view(t).substr(eq + 1));
  return !key.empty();
}

std::atomic<size_t> gIndexBuilds{0};

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Names match without regard to ASCII case: the index keys are folded so.
std::string Fold(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

}  // namespace

struct TCustomIniFile::Image {
  std::string bom;
  std::vector<Line> lines;
  std::string eol = "\r\n";  // line end for new lines: the file's own, if it has one

  // [begin, end) of the body of the first section named so; false when absent.
  bool Find(std::string_view section, size_t& header, size_t& end) const {
    const Section* s = SectionOf(section);
    if (!s) return false;
    header = s->header;
    end = s->end;
    return true;
  }

  // Index of the first line of the key in the section that starts at header,
  // or npos; value gets the key's value.
  size_t FindKey(size_t header, std::string_view ident, std::string* value) const {
    Section* s = SectionAt(header);
    if (!s) return std::string::npos;
    if (!s->keysIndexed) {
      std::string key, v;
      for (size_t i = s->header + 1; i < s->end; ++i)
        if (KeyValue(lines[i].text, key, v)) s->keys.emplace(Fold(key), i - s->header);
      s->keysIndexed = true;
    }
    auto it = s->keys.find(Fold(ident));
    if (it == s->keys.end()) return std::string::npos;
    const size_t at = s->header + it->second;
    if (value) {
      std::string key;
      KeyValue(lines[at].text, key, *value);
    }
    return at;
  }

  // Lines were removed: the index is rebuilt on the next search.
  void Changed() {
    indexed = false;
    sections.clear();
    byName.clear();
  }

  // A line goes in at `at`. The index follows the insert instead of being
  // rebuilt, so writing a layout key by key stays linear: the sections
  // below move down a line, the one it lands in grows by it.
  void Insert(size_t at, std::string text) {
    if (at > 0 && lines[at - 1].eol.empty()) lines[at - 1].eol = eol;
    std::string name;
    const bool header = HeaderName(text, name);
    std::string key, value;
    const bool isKey = !header && KeyValue(text, key, value);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), eol});
    if (!indexed) return;
    if (header) {
      if (at + 1 != lines.size()) return Changed();
      sections.push_back(Section{at, at + 1, true, {}});
      byName.emplace(Fold(name), sections.size() - 1);
      return;
    }
    for (Section& s : sections) {
      if (s.header >= at) {
        ++s.header;
        ++s.end;
      } else if (at <= s.end) {
        ++s.end;
        const size_t offset = at - s.header;
        if (!s.keysIndexed) continue;
        for (auto& [folded, line] : s.keys)
          if (line >= offset) ++line;
        if (isKey) s.keys.emplace(Fold(key), offset);
      }
    }
  }

  void Erase(size_t from, size_t to) {
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.begin() + static_cast<std::ptrdiff_t>(to));
    Changed();
  }

 private:
  // One section header and its body, with its keys indexed on first use, so
  // reading a section key by key stays linear.
  struct Section {
    size_t header = 0;
    size_t end = 0;
    bool keysIndexed = false;
    std::unordered_map<std::string, size_t> keys;  // folded key -> its first line, counted from the header
  };

  void Index() const {
    if (indexed) return;
    gIndexBuilds.fetch_add(1, std::memory_order_relaxed);
    sections.clear();
    byName.clear();
    std::string name;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!HeaderName(lines[i].text, name)) continue;
      if (!sections.empty()) sections.back().end = i;
      sections.push_back(Section{i, lines.size(), false, {}});
      byName.emplace(Fold(name), sections.size() - 1);
    }
    indexed = true;
  }

  const Section* SectionOf(std::string_view name) const {
    Index();
    auto it = byName.find(Fold(name));
    return it == byName.end() ? nullptr : &sections[it->second];
  }

  Section* SectionAt(size_t header) const {
    Index();
    auto it = std::lower_bound(sections.begin(), sections.end(), header,
                               [](const Section& s, size_t h) { return s.header < h; });
    return it != sections.end() && it->header == header ? &*it : nullptr;
  }

  mutable bool indexed = false;
  mutable std::vector<Section> sections;                   // in file order
  mutable std::unordered_map<std::string, size_t> byName;  // folded name -> first such section
};

TCustomIniFile::TCustomIniFile(std::string fileName)
    : fileName_(std::move(fileName)), image_(std::make_unique<Image>()) {
  struct stat st {};
  if (::stat(fileName_.c_str(), &st) != 0 && errno == ENOENT) return;
  TFileStream in(fileName_, fmOpenRead | fmShareDenyWrite);
  std::string data(static_cast<size_t>(in.Size()), '\0');
  in.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
  std::string_view rest = data;
  if (rest.substr(0, kBom.size()) == kBom) {
    image_->bom = kBom;
    rest.remove_prefix(kBom.size());
  }
  bool eolKnown = false;
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("\r\n");
    Line line;
    if (end == std::string_view::npos) {
      line.text = rest;
      rest = {};
    } else {
      line.text = rest.substr(0, end);
      const size_t eolLength = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1;
      line.eol = rest.substr(end, eolLength);
      rest.remove_prefix(end + eolLength);
      if (!eolKnown) {
        image_->eol = line.eol;
        eolKnown = true;
      }
    }
    image_->lines.push_back(std::move(line));
  }
}

TCustomIniFile::~TCustomIniFile() = default;

std::string TCustomIniFile::ReadString(std::string_view section, std::string_view ident,
                                       std::string_view fallback) const {
  size_t header, end;
  std::string value;
  if (image_->Find(section, header, end) && image_->FindKey(header, ident, &value) != std::string::npos) return value;
  return std::string(fallback);
}

void TCustomIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  const std::string trimmedSection = Trim(section);
  const std::string key = Trim(ident);
  if (trimmedSection.empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos)
    throw EIniFileException("Invalid ini section name \"" + std::string(section) + "\"");
  if (key.empty() || HasLineBreak(ident) || ident.find('=') != std::string_view::npos || key[0] == ';' || key[0] == '[')
    throw EIniFileException("Invalid ini key name \"" + std::string(ident) + "\"");
  if (HasLineBreak(value)) throw EIniFileException("Ini value of \"" + key + "\" must not contain line breaks");
  const std::string written = Trim(value);

  Image& im = *image_;
  size_t header, end;
  if (!im.Find(trimmedSection, header, end)) {
    if (!im.lines.empty() && !Trim(im.lines.back().text).empty()) im.Insert(im.lines.size(), "");
    im.Insert(im.lines.size(), "[" + trimmedSection + "]");
    im.Insert(im.lines.size(), key + "=" + written);
    Changed();
    return;
  }
  const size_t at = im.FindKey(header, key, nullptr);
  if (at != std::string::npos) {
    // Keep the key's spelling and the blanks around "=" as they are.
    std::string& text = im.lines[at].text;
    size_t cut = text.find('=') + 1;
    while (cut < text.size() && (text[cut] == ' ' || text[cut] == '\t')) ++cut;
    if (std::string_view(text).substr(cut) == written) return;
    text = text.substr(0, cut) + written;
    Changed();
    return;
  }
  std::string k, v;
  size_t insertAt = header + 1;
  for (size_t i = header + 1; i < end; ++i)
    if (KeyValue(im.lines[i].text, k, v)) insertAt = i + 1;
  im.Insert(insertAt, key + "=" + written);
  Changed();
}

int32_t TCustomIniFile::ReadInteger(std::string_view section, std::string_view ident, int32_t fallback) const {
  return StrToIntDef(ReadString(section, ident, ""), fallback);
}

void TCustomIniFile::WriteInteger(std::string_view section, std::string_view ident, int32_t value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(std::string_view section, std::string_view ident, bool fallback) const {
  const std::string s = ReadString(section, ident, "");
  int32_t v;
  if (TryStrToInt(s, v)) return v != 0;
  if (SameText(s, "true")) return true;
  if (SameText(s, "false")) return false;
  return fallback;
}

void TCustomIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(std::string_view section, std::string_view ident, double fallback) const {
  const std::string s = ReadString(section, ident, "");
  TFormatSettings dot;
  double v;
  if (TryStrToFloat(s, v, dot) || TryStrToFloat(s, v)) return v;
  return fallback;
}

void TCustomIniFile::WriteFloat(std::string_view section, std::string_view ident, double value) {
  WriteString(section, ident, FloatToStr(value, TFormatSettings()));
}

void TCustomIniFile::ReadSection(std::string_view section, TStrings& keys) const {
  {
    UpdateScope update(keys);
    keys.Clear();
    size_t header, end;
    std::string k, v;
    if (image_->Find(section, header, end))
      for (size_t i = header + 1; i < end; ++i)
        if (KeyValue(image_->lines[i].text, k, v)) keys.Add(k);
  }
}

void TCustomIniFile::ReadSections(TStrings& sections) const {
  {
    UpdateScope update(sections);
    sections.Clear();
    std::vector<std::string> seen;
    std::string name;
    for (const Line& line : image_->lines) {
      if (!HeaderName(line.text, name)) continue;
      bool known = false;
      for (const auto& s : seen) known = known || SameText(s, name);
      if (!known) {
        seen.push_back(name);
        sections.Add(name);
      }
    }
  }
}

void TCustomIniFile::ReadSectionValues(std::string_view section, TStrings& values) const {
  {
    UpdateScope update(values);
    values.Clear();
    size_t header, end;
    std::string k, v;
    if (image_->Find(section, header, end))
      for (size_t i = header + 1; i < end; ++i)
        if (KeyValue(image_->lines[i].text, k, v)) values.Add(k + "=" + v);
  }
}

bool TCustomIniFile::SectionExists(std::string_view section) const {
  size_t header, end;
  return image_->Find(section, header, end);
}

bool TCustomIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  size_t header, end;
  return image_->Find(section, header, end) && image_->FindKey(header, ident, nullptr) != std::string::npos;
}

void TCustomIniFile::EraseSection(std::string_view section) {
  bool changed = false;
  size_t header, end;
  while (image_->Find(section, header, end)) {
    image_->Erase(header, end);
    changed = true;
  }
  if (changed) Changed();
}

void TCustomIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  size_t header, end;
  if (!image_->Find(section, header, end)) return;
  bool changed = false;
  size_t at;
  while ((at = image_->FindKey(header, ident, nullptr)) != std::string::npos) {
    image_->Erase(at, at + 1);
    changed = true;
  }
  if (changed) Changed();
}

size_t IniIndexBuilds() { return gIndexBuilds.load(std::memory_order_relaxed); }

void TCustomIniFile::UpdateFile() {
  std::string data = image_->bom;
  for (const Line& line : image_->lines) {
    data += line.text;
    data += line.eol;
  }
  // A power loss leaves the old or the new file, never an empty one.
  WriteFileDurably(fileName_, data);
}

namespace {

std::mutex& ProgramIniLock() {
  static std::mutex lock;
  return lock;
}

std::string& ProgramIni() {
  static std::string name;
  return name;
}

}  // namespace

std::string ProgramIniFileName() {
  std::lock_guard<std::mutex> guard(ProgramIniLock());
  return ProgramIni();
}

void SetProgramIniFileName(std::string fileName) {
  std::lock_guard<std::mutex> guard(ProgramIniLock());
  ProgramIni() = std::move(fileName);
}

std::string SelectProgramIniFile(int argc, const char* const* argv, std::string_view defaultName) {
  std::string chosen(defaultName);
  if (argc > 1 && argv[1] != nullptr && *argv[1] != '\0') {
    std::error_code ec;
    if (std::filesystem::is_regular_file(argv[1], ec)) chosen = argv[1];
  }
  SetProgramIniFileName(chosen);
  return chosen;
}

}  // namespace vq
