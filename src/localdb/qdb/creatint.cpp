#include "localdb/qdb/creatint.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>

#include "localdb/qdb/qdblow.h"
#include "localdb/qdb/scrambler.h"
#include "rtl/classes.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

bool IsPartChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == ':' || c == '\\';
}
bool IsFileChar(char c) { return c == '.' || c == ':' || c == '\\'; }

bool IsIntegerPart(const std::string& s, std::int64_t* value = nullptr) {
  if (s.empty()) return false;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data() + (s[0] == '+' ? 1 : 0), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return false;
  if (value) *value = v;
  return true;
}

int TypeByName(const std::string& s) {
  static const char* const kNames[] = {"FTBYTE",   "FTSMALLINT", "FTLONGINT", "FTDOUBLE", "FTDATE",
                                       "FTSTRING", "FTBINARY",   "FTBLOB",    "FTCOMP"};
  const std::string u = UpperCase(s);
  for (int i = 0; i < 9; ++i) {
    if (u == kNames[i]) return i;
  }
  return -1;
}

int TypeByLetter(const std::string& s) {
  if (s.size() != 1) return -1;
  static const std::string kLetters = "BILNDSVFW";
  const auto at = kLetters.find(static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

std::int64_t InRange(const std::string& s, std::int64_t max) {
  std::int64_t v = 0;
  IsIntegerPart(s, &v);
  if (v < 0 || v > max) throw ERangeError("Range check error");
  return v;
}

}  // namespace

TDescriptionLine ParseDescriptionLine(const std::string& raw) {
  TDescriptionLine out;
  const std::string line = Trim(raw);
  if (line.empty() || line[0] == ';') return out;
  const std::size_t semi = line.find(';');
  const bool fileLine = std::any_of(line.begin(), line.begin() + std::min(semi, line.size()), IsFileChar);
  std::string cur;
  bool open = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (IsPartChar(c)) {
      cur += c;
      open = true;
    } else if (c == ' ') {
      continue;
    } else if (c == ';') {
      break;
    } else {
      out.parts.push_back(Trim(cur));
      cur.clear();
      open = false;
      if (fileLine && out.parts.size() == 1) {
        out.parts.push_back(Trim(line.substr(i + 1)));
        break;
      }
    }
  }
  if (open) out.parts.push_back(Trim(cur));
  const auto& p = out.parts;
  if (fileLine && !p.empty()) {
    out.kind = TDescriptionLine::File;
  } else if (p.size() >= 3 && IsValidIdent(p[0]) && IsIntegerPart(p[1]) && IsIntegerPart(p[2])) {
    out.kind = TDescriptionLine::Table;
  } else if (p.size() >= 4 && IsIntegerPart(p[0]) && IsValidIdent(p[1]) && TypeByName(p[2]) >= 0) {
    out.kind = TDescriptionLine::Field;
    out.fieldType = TypeByName(p[2]);
  } else if (p.size() >= 4 && TypeByLetter(p[2]) >= 0 && IsIntegerPart(p[3])) {
    out.kind = TDescriptionLine::Field;
    out.fieldType = TypeByLetter(p[2]);
  } else {
    out.kind = TDescriptionLine::Unrecognized;
  }
  return out;
}

void SetDescriptionTarget(std::vector<std::string>& description, const std::string& fileName,
                          const std::string& password) {
  if (fileName.empty() && password.empty()) return;
  std::string name, pass;
  std::size_t at = 0;
  for (std::size_t i = 0; i < description.size(); ++i) {
    const auto line = ParseDescriptionLine(description[i]);
    if (line.kind == TDescriptionLine::Skip) continue;
    if (line.kind == TDescriptionLine::File) {
      name = line.parts[0];
      if (line.parts.size() > 1) pass = line.parts[1];
      description.erase(description.begin() + static_cast<std::ptrdiff_t>(i));
      at = i;
    }
    break;
  }
  if (!fileName.empty()) name = fileName;
  if (!password.empty()) pass = password;
  name = std::filesystem::path(name).replace_extension(".qdb").string();
  description.insert(description.begin() + static_cast<std::ptrdiff_t>(at), name + ", " + pass);
}

void CreateDatabaseFromDescription(const std::vector<std::string>& description, int startLine,
                                   const std::string& fileName, const TQdbMessageCallback& message,
                                   const std::string& tableListFile, const std::string& password) {
  auto say = [&](int kind, const std::string& text) { return message ? message(kind, text) : std::string(); };
  TODatabase db;
  db.SetFileName(fileName);
  if (password == "**RAWPAGES**") {
    db.SetScrambler(std::make_unique<TSummedNullScrambler>());
  } else {
    db.SetPassword(password);
  }
  std::set<std::string> wanted;
  const bool filtered = !tableListFile.empty();
  if (filtered) {
    std::ifstream in(tableListFile);
    for (std::string l; std::getline(in, l);) {
      l = Trim(l);
      if (!l.empty()) wanted.insert(UpperCase(l));
    }
  }
  int current = -1;
  bool skipFileLine = startLine == 0;
  for (std::size_t i = static_cast<std::size_t>(std::max(startLine, 0)); i < description.size(); ++i) {
    const auto line = ParseDescriptionLine(description[i]);
    if (line.kind == TDescriptionLine::Skip) continue;
    if (skipFileLine) {
      skipFileLine = false;
      if (line.kind == TDescriptionLine::File) continue;
    }
    switch (line.kind) {
      case TDescriptionLine::Table: {
        const int keys = static_cast<int>(InRange(line.parts[1], 255));
        const int pageSize = static_cast<int>(InRange(line.parts[2], 65535));
        if (filtered && !wanted.count(UpperCase(line.parts[0]))) {
          current = -1;
          break;
        }
        db.AddTable(line.parts[0], keys, pageSize);
        current = db.FindTable(line.parts[0].substr(0, 24));
        break;
      }
      case TDescriptionLine::Field: {
        const int size = static_cast<int>(InRange(line.parts[3], 65535));
        if (current >= 0) db.AddField(current, line.parts[1], line.fieldType, size);
        break;
      }
      default:
        say(6, Format("Unrecognized string at line %d", {static_cast<int>(i + 1)}));
        break;
    }
  }
  int rc = db.Create();
  if (rc == qdbCanNotOpenFile) {
    const std::string bare = std::filesystem::path(fileName).filename().string();
    const std::string full = std::filesystem::absolute(fileName).string();
    if (UpperCase(Trim(say(3, Format("Error creating file %s. Create file %s? (Y/N)", {full, bare})))) == "Y")
      rc = db.Create();
  }
  say(2, Format("Database creation result: %d.", {rc}));
  say(3, "Press ENTER...");
}

}  // namespace vq
