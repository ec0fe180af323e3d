// OpenSSL 3 marks the one-shot MD5 calls deprecated, but they are the only ones
// that keep the context in the caller's memory without an allocation.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "core/security/md5.h"

#include <openssl/md5.h>

#include <cstring>

namespace vq {

static_assert(sizeof(MD5_CTX) <= sizeof(TMD5Context::State));
static_assert(alignof(MD5_CTX) <= 8);

namespace {
MD5_CTX* Ctx(TMD5Context& context) { return reinterpret_cast<MD5_CTX*>(context.State); }
}  // namespace

void MD5Init(TMD5Context& context) {
  std::memset(context.State, 0, sizeof(context.State));
  MD5_Init(Ctx(context));
}

void MD5Update(TMD5Context& context, const void* bytes, size_t length) {
  if (length > 0) MD5_Update(Ctx(context), bytes, length);
}

void MD5Final(TMD5Digest& digest, TMD5Context& context) {
  MD5_Final(digest.Bytes, Ctx(context));
  std::memset(context.State, 0, sizeof(context.State));
}

void MD5OfBuffer(const void* bytes, size_t length, TMD5Digest& digest) {
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, bytes, length);
  MD5Final(digest, context);
}

void MD5OfString(std::string_view s, TMD5Digest& digest) { MD5OfBuffer(s.data(), s.size(), digest); }

std::string DigestToHex(const TMD5Digest& digest) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text(32, '0');
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kHex[digest.Bytes[i] >> 4];
    text[2 * i + 1] = kHex[digest.Bytes[i] & 15];
  }
  return text;
}

}  // namespace vq
