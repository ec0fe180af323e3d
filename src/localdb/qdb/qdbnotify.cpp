#include "localdb/qdb/qdbnotify.h"

#include <mutex>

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
