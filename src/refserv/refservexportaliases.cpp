#include "refserv/refservexportaliases.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/system/errors.h"
#include "refs/server/rescontainer.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

}  // namespace

std::string ExportDescriptionUploadName(const std::string& destination) {
  for (const char* name : {kReferenceDescriptions, kCheckTableDescriptions})
    if (SameText(destination, std::string("%TEMP%\\") + name)) return name;
  return {};
}

std::vector<TColumnComment> AliasTextComments(const std::string& text, const std::string& table) {
  std::vector<TColumnComment> comments;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || !IsNameStart(line[0])) continue;  // bands and anything else
    std::size_t n = 0;
    while (n < line.size() && IsNameChar(line[n])) ++n;
    const std::string column = line.substr(0, n);
    std::string rest = line.substr(n);
    if (const std::size_t help = rest.find("//"); help != std::string::npos) rest.resize(help);
    const std::size_t eq = rest.find('=');
    if (eq == std::string::npos) continue;
    std::string caption = rest.substr(eq + 1);
    // Options may follow the caption after a comma.
    if (const std::size_t comma = caption.find(','); comma != std::string::npos) caption.resize(comma);
    caption = Trim(caption);
    if (caption.empty()) continue;
    bool seen = false;
    for (TColumnComment& c : comments)
      if (SameText(c.Column, column)) {
        c.Text = caption;  // the last entry of a name wins, as in the inspector
        seen = true;
      }
    if (!seen) comments.push_back({table, column, caption});
  }
  return comments;
}

std::vector<TColumnComment> DescriptionContainerComments(const std::string& bytes) {
  const std::vector<TContainerFile> files = ContainerFiles(ReadResourceContainer(bytes));
  auto find = [&](const std::string& name) -> const TContainerFile* {
    for (const TContainerFile& f : files)
      if (SameText(f.Path, name)) return &f;
    return nullptr;
  };
  std::vector<TColumnComment> comments;
  std::vector<std::string> sets;
  for (const TContainerFile& f : files) {
    if (f.Path.size() < 2 || f.Path.find('/') != std::string::npos) continue;
    const char language = char(std::toupper(static_cast<unsigned char>(f.Path[0])));
    if (language != 'M' && language != 'A') continue;
    const std::string set = f.Path.substr(1);
    bool done = false;
    for (const std::string& s : sets) done = done || SameText(s, set);
    if (done) continue;
    sets.push_back(set);
    const TContainerFile* chosen = find("M" + set);
    if (chosen == nullptr) chosen = find("A" + set);
    const std::string table = SameText(set, "VQ7Aliases") ? std::string() : set;
    for (TColumnComment& c : AliasTextComments(chosen->Data, table)) comments.push_back(std::move(c));
  }
  return comments;
}

std::vector<TColumnComment> TakeDescriptionComments(const std::string& name) {
  const std::string file = TakeExportDescriptionUpload(name);
  if (file.empty()) return {};
  ScopeExit remove([&] { std::remove(file.c_str()); });
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return DescriptionContainerComments(bytes);
}

}  // namespace vq
