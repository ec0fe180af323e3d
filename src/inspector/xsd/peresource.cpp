#include "inspector/xsd/peresource.h"

#include <fstream>
#include <optional>

namespace vq {

namespace {

constexpr uint32_t kRtRcData = 10;
constexpr int kMaxSections = 96;

// Little-endian reads that fail instead of leaving the image.
class TImage {
 public:
  explicit TImage(std::string_view bytes) : bytes_(bytes) {}
  bool Has(uint64_t offset, uint64_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
  std::optional<uint16_t> U16(uint64_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    return uint16_t(uint8_t(bytes_[offset]) | uint8_t(bytes_[offset + 1]) << 8);
  }
  std::optional<uint32_t> U32(uint64_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(bytes_[offset + uint64_t(i)]);
    return v;
  }
  std::string_view Bytes(uint64_t offset, uint64_t count) const { return bytes_.substr(offset, count); }

 private:
  std::string_view bytes_;
};

struct TSection {
  uint32_t VirtualAddress, VirtualSize, RawSize, RawOffset;
};

class TPeReader {
 public:
  explicit TPeReader(std::string_view bytes) : image_(bytes) {}

  bool Read(std::string_view name, std::string& data) {
    uint32_t resourceRva = 0;
    if (!ReadHeaders(resourceRva) || resourceRva == 0) return false;
    // The resource tree lives in one section: every offset stays inside it.
    const TSection* section = SectionOf(resourceRva);
    if (section == nullptr) return false;
    resBase_ = uint64_t(section->RawOffset) + (resourceRva - section->VirtualAddress);
    resLimit_ = uint64_t(section->RawOffset) + section->RawSize;
    if (resBase_ >= resLimit_ || !image_.Has(resBase_, resLimit_ - resBase_)) return false;

    uint32_t typeDir = 0, nameDir = 0, dataEntry = 0;
    if (!FindEntry(
            0, [](bool named, uint32_t id) { return !named && id == kRtRcData; }, typeDir, true))
      return false;
    if (!FindEntry(
            typeDir, [&](bool named, uint32_t at) { return named && NameMatches(at, name); }, nameDir, true))
      return false;
    // The first language.
    if (!FindEntry(
            nameDir, [](bool, uint32_t) { return true; }, dataEntry, false))
      return false;
    const auto rva = ResU32(dataEntry);
    const auto size = ResU32(dataEntry + 4);
    if (!rva || !size || *size > kMaxPeFile) return false;
    const TSection* dataSection = SectionOf(*rva);
    if (dataSection == nullptr) return false;
    const uint64_t inSection = *rva - dataSection->VirtualAddress;
    if (inSection + *size > dataSection->RawSize) return false;
    const uint64_t offset = uint64_t(dataSection->RawOffset) + inSection;
    if (!image_.Has(offset, *size)) return false;
    data.assign(image_.Bytes(offset, *size));
    return true;
  }

 private:
  bool ReadHeaders(uint32_t& resourceRva) {
    if (!image_.Has(0, 0x40) || image_.Bytes(0, 2) != "MZ") return false;
    const auto pe = image_.U32(0x3C);
    if (!pe || !image_.Has(*pe, 24) || image_.Bytes(*pe, 4) != std::string_view("PE\0\0", 4)) return false;
    const auto sections = image_.U16(*pe + 6);
    const auto optionalSize = image_.U16(*pe + 20);
    if (!sections || !optionalSize || *sections > kMaxSections) return false;
    const uint64_t optional = uint64_t(*pe) + 24;
    const auto magic = image_.U16(optional);
    if (!magic) return false;
    uint64_t countAt = 0, dirsAt = 0;
    if (*magic == 0x10B) {
      countAt = 92;
      dirsAt = 96;
    } else if (*magic == 0x20B) {
      countAt = 108;
      dirsAt = 112;
    } else {
      return false;
    }
    const auto count = image_.U32(optional + countAt);
    // The resource directory is entry 2, inside the optional header.
    if (!count || *count < 3 || dirsAt + 3 * 8 > *optionalSize) return false;
    const auto rva = image_.U32(optional + dirsAt + 2 * 8);
    if (!rva) return false;
    resourceRva = *rva;
    const uint64_t table = optional + *optionalSize;
    for (uint16_t i = 0; i < *sections; ++i) {
      const uint64_t at = table + uint64_t(i) * 40;
      const auto va = image_.U32(at + 12), vsize = image_.U32(at + 8), rsize = image_.U32(at + 16),
                 roffset = image_.U32(at + 20);
      if (!va || !vsize || !rsize || !roffset) return false;
      // A cut or damaged file: every section's data lies inside it.
      if (*rsize != 0 && !image_.Has(*roffset, *rsize)) return false;
      sections_[sectionCount_++] = TSection{*va, *vsize, *rsize, *roffset};
    }
    // The symbol and string tables after the sections, when there are any.
    const auto symbols = image_.U32(*pe + 12), symbolCount = image_.U32(*pe + 16);
    if (!symbols || !symbolCount) return false;
    if (*symbols != 0) {
      const uint64_t strings = uint64_t(*symbols) + uint64_t(*symbolCount) * 18;
      const auto stringsSize = image_.U32(strings);
      if (!stringsSize || !image_.Has(strings, *stringsSize)) return false;
    }
    return true;
  }

  const TSection* SectionOf(uint32_t rva) const {
    for (int i = 0; i < sectionCount_; ++i) {
      const TSection& s = sections_[i];
      const uint64_t extent = std::max(s.VirtualSize, s.RawSize);
      if (rva >= s.VirtualAddress && uint64_t(rva) < uint64_t(s.VirtualAddress) + extent &&
          rva - s.VirtualAddress < s.RawSize)
        return &s;
    }
    return nullptr;
  }

  // A 32-bit value at an offset inside the resource section.
  std::optional<uint32_t> ResU32(uint64_t offset) const {
    if (offset > resLimit_ - resBase_ || resLimit_ - resBase_ - offset < 4) return std::nullopt;
    return image_.U32(resBase_ + offset);
  }
  std::optional<uint16_t> ResU16(uint64_t offset) const {
    if (offset > resLimit_ - resBase_ || resLimit_ - resBase_ - offset < 2) return std::nullopt;
    return image_.U16(resBase_ + offset);
  }

  // The entry of the directory at dir that matches: a subdirectory offset
  // (wantDirectory) or a data entry offset.
  template <class Match>
  bool FindEntry(uint32_t dir, Match match, uint32_t& found, bool wantDirectory) {
    const auto named = ResU16(uint64_t(dir) + 12);
    const auto ids = ResU16(uint64_t(dir) + 14);
    if (!named || !ids) return false;
    const uint32_t total = uint32_t(*named) + *ids;
    // The whole entry array lies inside the section, or the directory is broken.
    if (uint64_t(dir) + 16 + uint64_t(total) * 8 > resLimit_ - resBase_) return false;
    for (uint32_t i = 0; i < total; ++i) {
      const uint64_t entry = uint64_t(dir) + 16 + uint64_t(i) * 8;
      const auto nameField = ResU32(entry);
      const auto target = ResU32(entry + 4);
      if (!nameField || !target) return false;
      const bool isNamed = (*nameField & 0x80000000u) != 0;
      if (!match(isNamed, *nameField & 0x7FFFFFFFu)) continue;
      const bool isDirectory = (*target & 0x80000000u) != 0;
      if (isDirectory != wantDirectory) return false;
      found = *target & 0x7FFFFFFFu;
      // A directory never points back to itself or above: no loops.
      return found > dir;
    }
    return false;
  }

  bool NameMatches(uint32_t at, std::string_view name) const {
    const auto length = ResU16(at);
    if (!length || *length != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
      const auto c = ResU16(uint64_t(at) + 2 + i * 2);
      if (!c || *c > 0x7F) return false;
      auto upper = [](unsigned ch) { return ch >= 'a' && ch <= 'z' ? ch - 32 : ch; };
      if (upper(*c) != upper(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
  }

  TImage image_;
  TSection sections_[kMaxSections]{};
  int sectionCount_ = 0;
  uint64_t resBase_ = 0, resLimit_ = 0;
};

}  // namespace

bool ReadPeRcData(std::string_view image, std::string_view name, std::string& data) {
  data.clear();
  TPeReader reader(image);
  if (reader.Read(name, data)) return true;
  data.clear();
  return false;
}

bool ReadPeRcDataFile(const std::string& fileName, std::string_view name, std::string& data) {
  data.clear();
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > kMaxPeFile) return false;
  std::string bytes(size_t(size), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), size)) return false;
  return ReadPeRcData(bytes, name, data);
}

std::string DriverLibraryPath(const std::string& folder, const std::string& libraryName) {
  const size_t slash = libraryName.find_last_of("/\\");
  const std::string file = slash == std::string::npos ? libraryName : libraryName.substr(slash + 1);
  if (file.empty() || file == "." || file == ".." || folder.empty()) return {};
  return folder.back() == '/' ? folder + file : folder + "/" + file;
}

}  // namespace vq
