#include "designers/keyboard/kbddriver.h"

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "core/data/lzw.h"
#include "domain/stations/workmodules.h"
#include "rtl/workfiles.h"

namespace vq {

tErrorDescr eKbdDllNotFound{.Code = 474, .NoLastError = 1, .Format = "Keyboard DLL not found."};
tErrorDescr eKbdDllLoadError{.Code = 475, .NoLastError = 1, .Format = "Error loading keyboard DLL %s to directory %s"};
tErrorDescr eKbdDllUnpackError{.Code = 701, .NoLastError = 1, .Format = "Error unpacking keyboard DLL %s."};
tErrorDescr eKbdDllTooLarge{.Code = 701,
                            .NoLastError = 1,
                            .Format = "Keyboard DLL %s unpacks to more than %d bytes, the most a description takes."};

namespace {

// No description comes near this size; a larger file is something else.
constexpr int64_t kMaxDescriptionSize = 64 * 1024;

tErrorDescr eDescriptionRefused{.Code = 33, .NoLastError = 1, .Format = "Keyboard description %s refused: %s"};

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

bool Number(std::string_view word, int32_t low, int32_t high, int32_t& value) {
  const char* end = word.data() + word.size();
  auto [next, error] = std::from_chars(word.data(), end, value);
  return error == std::errc() && next == end && value >= low && value <= high;
}

struct TLoadedDriver {
  std::string Path;
  TKeyboardDescription Description;
};

// Newest first, as the drivers were loaded; the current one is found by path.
struct TDriverList {
  std::vector<std::unique_ptr<TLoadedDriver>> Drivers;
  TLoadedDriver* Current = nullptr;
};

TDriverList& Drivers() {
  static TDriverList list;
  return list;
}

}  // namespace

std::optional<TKeyboardDescription> ParseKeyboardDescription(std::string_view text, std::string* reason) {
  auto refuse = [&](std::string why) -> std::optional<TKeyboardDescription> {
    if (reason != nullptr) *reason = std::move(why);
    return std::nullopt;
  };
  TKeyboardDescription description;
  std::set<int32_t> codes;
  bool header = false, zeros = false, alt = false;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    ++lineNumber;
    const std::string at = "line " + std::to_string(lineNumber);
    if (!header) {
      // The first line decides: anything else is another kind of file.
      if (line != kKbdDescriptionHeader) return refuse("not a keyboard description");
      header = true;
      continue;
    }
    if (line.empty()) continue;
    const std::vector<std::string_view> words = Words(line);
    if (words[0] == "key" && words.size() == 6) {
      TKbdDriverKey key;
      if (!Number(words[1], 0, INT32_MAX, key.Code)) return refuse(at + ": bad key code");
      if (!Number(words[2], 0, kMaxKbdCoordinate, key.Left) || !Number(words[3], 0, kMaxKbdCoordinate, key.Top) ||
          !Number(words[4], 0, kMaxKbdCoordinate, key.Width) || !Number(words[5], 0, kMaxKbdCoordinate, key.Height))
        return refuse(at + ": coordinate out of range");
      if (!codes.insert(key.Code).second) return refuse(at + ": repeated key code " + std::to_string(key.Code));
      if (int32_t(description.Keys.size()) == kMaxKbdKeys)
        return refuse("more than " + std::to_string(kMaxKbdKeys) + " keys");
      description.Keys.push_back(key);
    } else if (words[0] == "zeros" && words.size() == 3 && !zeros) {
      if (!Number(words[1], 0, INT32_MAX, description.ZeroKey) ||
          !Number(words[2], 0, INT32_MAX, description.DoubleZeroKey))
        return refuse(at + ": bad zero key code");
      zeros = description.HasZeros = true;
    } else if (words[0] == "alt" && words.size() == 2 && !alt && (words[1] == "0" || words[1] == "1")) {
      alt = true;
      description.CanMakeALT = words[1] == "1";
    } else {
      return refuse(at + ": unknown line");
    }
  }
  if (!header) return refuse("empty file");
  return description;
}

std::string KeyboardDescriptionText(const TKeyboardDescription& description) {
  std::ostringstream out;
  out << kKbdDescriptionHeader << '\n';
  for (const TKbdDriverKey& k : description.Keys)
    out << "key " << k.Code << ' ' << k.Left << ' ' << k.Top << ' ' << k.Width << ' ' << k.Height << '\n';
  if (description.HasZeros) out << "zeros " << description.ZeroKey << ' ' << description.DoubleZeroKey << '\n';
  out << "alt " << (description.CanMakeALT ? 1 : 0) << '\n';
  return out.str();
}

std::string KeyboardDriverFolder(const std::string& startFolder) {
  return (std::filesystem::path(startFolder) / kKbdDriverFolderName).string();
}

bool PrepareKeyboardDriver(const std::string& moduleName, int32_t moduleIdent, const std::string& startFolder,
                           TWModDescList* descriptions) {
  const TWModDescript* described =
      descriptions == nullptr ? nullptr : descriptions->FindModule(moduleName, moduleIdent);
  if ((described != nullptr && described->FAClass != kKeyboardModuleClass) || !IsBareModuleFileName(moduleName)) {
    if (!moduleName.empty() && moduleIdent >= 0) ProcessErrorMsg(eKbdDllNotFound.Code, eKbdDllNotFound.Format);
    return false;
  }
  const std::filesystem::path folder = KeyboardDriverFolder(startFolder);
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (!std::filesystem::is_directory(folder, failed)) {
    ProcessErrorFmt(eKbdDllLoadError.Code, eKbdDllLoadError.Format, {moduleName, folder.string()});
    return false;
  }
  const std::filesystem::path file = folder / moduleName;
  if (std::filesystem::exists(file, failed)) return true;
  std::string unpacked;
  const int result = LZWDecompressBytes(AGetWorkModFile(moduleName, moduleIdent), unpacked, kMaxDescriptionSize);
  if (result == kLZWTooLarge) {
    ProcessErrorFmt(eKbdDllTooLarge.Code, eKbdDllTooLarge.Format, {moduleName, kMaxDescriptionSize});
    return false;
  }
  // An empty driver would stay in the folder and never be fetched again.
  if (result == kLZWCorrupt || (result == kLZWOk && unpacked.empty())) {
    ProcessErrorFmt(eKbdDllUnpackError.Code, eKbdDllUnpackError.Format, {moduleName});
    return false;
  }
  // Written beside the target and renamed, so that a failure (or another
  // manager on the same folder) never leaves a partial driver.
  bool written = result == kLZWOk;
  if (written) {
    try {
      WriteFileDurably(file.string(), unpacked, TFileSync::No);
    } catch (const EFCreateError&) {
      written = false;
    }
  }
  if (!written) {
    ProcessErrorFmt(eKbdDllLoadError.Code, std::string(eKbdDllLoadError.Format) + ".", {moduleName, folder.string()});
    return false;
  }
  return true;
}

bool FindKeyboardDriver(const std::string& path) {
  TDriverList& list = Drivers();
  for (const auto& driver : list.Drivers)
    if (driver->Path == path) {
      list.Current = driver.get();
      return true;
    }
  return false;
}

bool LoadKeyboardDriver(const std::string& path) {
  TDriverList& list = Drivers();
  if (list.Current != nullptr && list.Current->Path == path) return true;
  if (FindKeyboardDriver(path)) return true;
  std::ifstream in(path, std::ios::binary);
  std::string reason = "cannot be read";
  std::optional<TKeyboardDescription> description;
  if (in) {
    constexpr std::streamsize kMaxText = kMaxDescriptionSize;
    std::string text(size_t(kMaxText) + 1, '\0');
    in.read(text.data(), kMaxText + 1);
    text.resize(size_t(in.gcount()));
    if (std::streamsize(text.size()) > kMaxText)
      reason = "too large";
    else
      description = ParseKeyboardDescription(text, &reason);
  }
  if (!description) {
    ProcessErrorDescr(eDescriptionRefused, {path, reason});
    return false;
  }
  auto driver = std::make_unique<TLoadedDriver>();
  driver->Path = path;
  driver->Description = std::move(*description);
  list.Current = driver.get();
  list.Drivers.insert(list.Drivers.begin(), std::move(driver));
  return true;
}

void DriverGetKeys(const std::function<void(const TKbdDriverKey&)>& key) {
  if (const TLoadedDriver* current = Drivers().Current)
    for (const TKbdDriverKey& k : current->Description.Keys) key(k);
}

bool DriverFixedZeros(int32_t& zeroKey, int32_t& doubleZeroKey) {
  const TLoadedDriver* current = Drivers().Current;
  const bool has = current != nullptr && current->Description.HasZeros;
  zeroKey = has ? current->Description.ZeroKey : -1;
  doubleZeroKey = has ? current->Description.DoubleZeroKey : -1;
  return has;
}

bool DriverCanMakeALT() {
  const TLoadedDriver* current = Drivers().Current;
  return current != nullptr && current->Description.CanMakeALT;
}

void UnloadKeyboardDrivers() {
  Drivers().Current = nullptr;
  Drivers().Drivers.clear();
}

}  // namespace vq
