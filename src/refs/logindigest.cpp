#include "refs/logindigest.h"

#include "core/md5.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::string Md5Hex(const std::string& text) {
  TMD5Digest digest;
  MD5OfString(text, digest);
  return DigestToHex(digest);
}

std::string Hex8(std::int64_t value) { return IntToHex(static_cast<std::uint32_t>(value), 8); }

}  // namespace

std::uint32_t PasswordTextHash(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

std::string LoginDigest(const std::string& user, const std::string& password) {
  std::int64_t n = 0;
  if (user.find("VQ7 ") != std::string::npos) {
    std::string rest = user.size() > 4 ? user.substr(4) : "";
    rest = rest.substr(0, rest.find(' '));
    std::int32_t number = 0;
    if (!TryStrToInt(rest, number)) number = -1;
    n = 400000 + static_cast<std::int64_t>(number);
  }
  return Md5Hex(Hex8(n) + password);
}

std::string StoredPasswordDigest(std::int32_t ident, const std::string& password) {
  return Md5Hex(Hex8(ident) + password);
}

}  // namespace vq
