#include "localdb/sqlite/sealedtext.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

#include "localdb/qdb/qdbnotify.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr std::string_view kMark = "{VQSEALED1}";
constexpr int kSealNonceSize = 12;
constexpr int kSealTagSize = 16;
// Separates this key from every other use of the local database key.
constexpr std::string_view kKeyContext = "vq sealed database text 1";

using TKey = std::array<unsigned char, 32>;

// The derived key of the current local database key, made once per key.
TKey SealingKey() {
  static std::mutex mutex;
  static std::string forKey;
  static TKey key{};
  static bool made = false;
  const std::string local = GetLocalDBKey();
  std::lock_guard<std::mutex> lock(mutex);
  if (!made || forKey != local) {
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), local.data(), static_cast<int>(local.size()),
             reinterpret_cast<const unsigned char*>(kKeyContext.data()), kKeyContext.size(), key.data(),
             &length) == nullptr ||
        length != key.size())
      throw Exception("The sealing key cannot be derived");
    forKey = local;
    made = true;
  }
  return key;
}

struct TCipherFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using TCipher = std::unique_ptr<EVP_CIPHER_CTX, TCipherFree>;

std::string Base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool FromBase64(std::string_view text, std::string& bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  bytes.assign(text.size() / 4 * 3 + 1, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  bytes.resize(static_cast<std::size_t>(n) - padding);
  return true;
}

thread_local std::vector<std::string> tSecrets;

}  // namespace

bool IsSealedText(std::string_view text) { return text.starts_with(kMark); }

std::string SealText(std::string_view plain) {
  if (plain.empty()) return {};
  const TKey key = SealingKey();
  std::string sealed(kSealNonceSize + plain.size() + kSealTagSize, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
  auto* body = nonce + kSealNonceSize;
  TCipher ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  if (!ctx || RAND_bytes(nonce, kSealNonceSize) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), body, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), body + length, &length) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kSealTagSize, body + plain.size()) != 1)
    throw Exception("A secret cannot be sealed for the database");
  return std::string(kMark) + Base64(sealed);
}

std::string OpenSealedText(std::string_view stored) {
  std::string bytes;
  if (!IsSealedText(stored) || !FromBase64(stored.substr(kMark.size()), bytes) ||
      bytes.size() < std::size_t(kSealNonceSize + kSealTagSize))
    return std::string(stored);
  const TKey key = SealingKey();
  const std::size_t size = bytes.size() - kSealNonceSize - kSealTagSize;
  auto* nonce = reinterpret_cast<unsigned char*>(bytes.data());
  auto* body = nonce + kSealNonceSize;
  std::string plain(size, '\0');
  TCipher ctx(EVP_CIPHER_CTX_new());
  int length = 0;
  const bool opened =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, body,
                        static_cast<int>(size)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kSealTagSize, body + size) == 1 &&
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &length) == 1;
  return opened ? plain : std::string(stored);
}

TSealedTextScope::TSealedTextScope(std::vector<std::string> secrets) : count_(0) {
  for (std::string& s : secrets)
    if (!s.empty()) {
      tSecrets.push_back(std::move(s));
      ++count_;
    }
}

TSealedTextScope::~TSealedTextScope() { tSecrets.resize(tSecrets.size() - count_); }

bool SealingTexts() { return !tSecrets.empty(); }

std::string StoredText(std::string text) {
  // A value that did not open (another key) is kept as it was read.
  if (tSecrets.empty() || text.empty() || IsSealedText(text) ||
      std::find(tSecrets.begin(), tSecrets.end(), text) == tSecrets.end())
    return text;
  return SealText(text);
}

}  // namespace vq
