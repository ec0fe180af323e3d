#include "localdb/qdb/qdbnotify.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include "localdb/sqlite/sqlitekinds.h"
#include "rtl/inifiles.h"
#include "rtl/sysutils.h"

namespace vq {

void TQDBNotify::Reset() {
  DatabaseOpened = {};
  DatabaseClosed = {};
  BeforeDelete = {};
  AfterPost = {};
}

namespace {

// The built-in key is kept scrambled so that it does not show as text in the
// program; ScrambleKeyText undoes it.
constexpr unsigned char kStoredKey[12] = {0x2E, 0x3A, 0x3E, 0x2F, 0x26, 0x1E, 0x29, 0x2A, 0x7E, 0x69, 0x68, 0x7A};
constexpr unsigned char kKeyConstant = 0x5C;

std::string ScrambleKeyText(const unsigned char* text, std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<char>(text[i] ^ kKeyConstant ^ static_cast<unsigned char>(i * 3));
  return out;
}

std::mutex gKeyMutex;
std::string gConfiguredKey;

}  // namespace

std::string GetLocalDBKey() {
  std::lock_guard<std::mutex> lock(gKeyMutex);
  if (!gConfiguredKey.empty()) return gConfiguredKey;
  return ScrambleKeyText(kStoredKey, sizeof kStoredKey);
}

void SetLocalDBKey(const std::string& key) {
  std::lock_guard<std::mutex> lock(gKeyMutex);
  gConfiguredKey = key;
}

namespace {

// The first line of the key file an ini key names (relative to folder); empty
// when the key names none.
std::string ReadKeyFile(const TCustomIniFile& ini, const std::string& name, const std::string& folder) {
  const std::string keyFile = ini.ReadString("LocalDB", name, "");
  if (keyFile.empty()) return {};
  const std::filesystem::path path = std::filesystem::path(folder) / keyFile;
  std::ifstream in(path);
  std::string key;
  if (!in || !std::getline(in, key) || key.empty())
    throw Exception("The local database key file " + path.string() + " cannot be read");
  if (!key.empty() && key.back() == '\r') key.pop_back();
  return key;
}

}  // namespace

void ReadLocalDBKeySetting(const TCustomIniFile& ini, const std::string& folder) {
  SetLocalDBKey(ReadKeyFile(ini, "KeyFile", folder));
  SetVq7DatabaseKey(ReadKeyFile(ini, "Vq7KeyFile", folder));
}

std::int32_t QdbCheckValue(const void* data, std::size_t length) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  std::uint16_t h = 0, l = 0;
  for (std::size_t i = 0; i < length; ++i) {
    h = static_cast<std::uint16_t>((h & 0xFF00) | ((h & 0xFF) ^ p[i]));
    h = static_cast<std::uint16_t>((h << 3) | (h >> 13));
    l = static_cast<std::uint16_t>((l & 0xFF00) | ((l & 0xFF) ^ p[i]));
    l = static_cast<std::uint16_t>((l >> 5) | (l << 11));
  }
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(h) << 16) | l);
}

}  // namespace vq
