#include "refs/server/rescontainer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "rtl/sysutils.h"

namespace vq {

namespace {

namespace fs = std::filesystem;

// The image every container starts with; the version byte changes with the layout.
constexpr char kMagic[8] = {'V', 'Q', '7', 'R', 'S', 'R', 'C', 1};
// A name is short; a DATA entry carries a whole file.
constexpr std::uint32_t kMaxNameBytes = 255;

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

std::uint32_t GetU32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(bytes[at + std::size_t(i)])) << (8 * i);
  return v;
}

std::string Serialize(const std::vector<TContainerEntry>& entries) {
  std::string out = EmptyResourceContainer();
  for (const TContainerEntry& e : entries) {
    if (e.Name.empty() || e.Name.size() > kMaxNameBytes) throw EConvertError("Bad container entry name");
    if (e.Data.size() > 0xFFFFFFFFu) throw EConvertError("Container entry too large: " + e.Name);
    PutU32(out, std::uint32_t(e.Name.size()));
    out += e.Name;
    PutU32(out, std::uint32_t(e.Data.size()));
    out += e.Data;
  }
  return out;
}

std::string ReadWhole(const std::string& file, bool& ok) {
  std::ifstream in(file, std::ios::binary);
  ok = bool(in);
  if (!ok) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ok = !in.bad();
  return bytes;
}

// Written beside the target and renamed over it.
void WriteWhole(const std::string& file, const std::string& bytes) {
  const std::string part = file + ".part" + std::to_string(::getpid());
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) throw EFCreateError("Cannot create file \"" + part + "\"");
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
      std::remove(part.c_str());
      throw EWriteError("Cannot write file \"" + part + "\"");
    }
  }
  std::error_code ec;
  fs::rename(part, file, ec);
  if (ec) {
    std::remove(part.c_str());
    throw EWriteError("Cannot write file \"" + file + "\": " + ec.message());
  }
}

std::string Numbered(const char* prefix, int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%.4X", prefix, unsigned(i) & 0xFFFFu);
  return text;
}

}  // namespace

std::string EmptyResourceContainer() { return std::string(kMagic, sizeof kMagic); }

void WriteEmptyResourceContainer(const std::string& file) { WriteWhole(file, EmptyResourceContainer()); }

std::vector<TContainerEntry> ReadResourceContainer(const std::string& bytes, std::size_t maxEntries) {
  if (bytes.size() < sizeof kMagic || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
    throw EConvertError("Not a resource container");
  std::vector<TContainerEntry> entries;
  std::size_t at = sizeof kMagic;
  while (at < bytes.size()) {
    if (entries.size() >= maxEntries) throw EConvertError("The resource container holds too many entries");
    if (bytes.size() - at < 4) throw EConvertError("Truncated resource container");
    const std::uint32_t nameSize = GetU32(bytes, at);
    at += 4;
    if (nameSize == 0 || nameSize > kMaxNameBytes || bytes.size() - at < std::size_t(nameSize) + 4)
      throw EConvertError("Truncated resource container");
    TContainerEntry e;
    e.Name = bytes.substr(at, nameSize);
    at += nameSize;
    const std::uint32_t dataSize = GetU32(bytes, at);
    at += 4;
    if (bytes.size() - at < dataSize) throw EConvertError("Truncated resource container");
    e.Data = bytes.substr(at, dataSize);
    at += dataSize;
    entries.push_back(std::move(e));
  }
  return entries;
}

void AddContainerEntries(const std::string& file, const std::vector<TContainerEntry>& entries) {
  bool ok = false;
  const std::string bytes = ReadWhole(file, ok);
  if (!ok) throw EFOpenError("Cannot open file \"" + file + "\"");
  std::vector<TContainerEntry> all = ReadResourceContainer(bytes, std::size_t(-1));
  for (const TContainerEntry& e : entries) {
    auto same =
        std::find_if(all.begin(), all.end(), [&](const TContainerEntry& a) { return SameText(a.Name, e.Name); });
    if (same != all.end())
      same->Data = e.Data;
    else
      all.push_back(e);
  }
  WriteWhole(file, Serialize(all));
}

int BuildFolderContainer(const std::string& folder, const std::string& container) {
  std::error_code ec;
  if (!fs::exists(container, ec)) WriteEmptyResourceContainer(container);
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  int added = 0;
  for (const fs::path& path : files) {
    bool ok = false;
    const std::string data = ReadWhole(path.string(), ok);
    if (!ok) continue;
    const std::string relative = path.lexically_relative(folder).generic_string();
    AddContainerEntries(container, {{Numbered("NAME", added), relative}, {Numbered("DATA", added), data}});
    ++added;
  }
  return added;
}

std::vector<TContainerFile> ContainerFiles(const std::vector<TContainerEntry>& entries) {
  std::vector<TContainerFile> files;
  for (const TContainerEntry& name : entries) {
    if (name.Name.size() != 8 || !SameText(name.Name.substr(0, 4), "NAME")) continue;
    const std::string number = name.Name.substr(4);
    for (const TContainerEntry& data : entries)
      if (SameText(data.Name, "DATA" + number)) {
        files.push_back({name.Data, data.Data});
        break;
      }
  }
  return files;
}

}  // namespace vq
