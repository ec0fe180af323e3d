#include "refs/sync/logindigest.h"

#include "core/security/md5.h"
#include "core/security/passwordkeys.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "refs/server/serverfuncs.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

std::string Md5Hex(const std::string& text) {
  TMD5Digest digest;
  MD5OfString(text, digest);
  return DigestToHex(digest);
}

std::string Hex8(std::int64_t value) { return IntToHex(static_cast<std::uint32_t>(value), 8); }

constexpr const char* kSaltedFormPrefix = "SCRAM-SHA-256$";

std::string ClientKeyOf(const std::string& digest, const std::string& saltHex, std::int32_t rounds) {
  const std::string salted = Pbkdf2Sha256(UpperCase(digest), HexToBytes(saltHex), rounds);
  return HmacSha256(salted, "Client Key");
}

std::string AuthMessage(const std::string& user, const std::string& nonce) { return UpperCase(user) + "," + nonce; }

std::string Xor(const std::string& a, const std::string& b) {
  std::string out(a);
  for (std::size_t i = 0; i < out.size() && i < b.size(); ++i) out[i] = static_cast<char>(out[i] ^ b[i]);
  return out;
}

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

std::string SaltedStoredFromDigest(const std::string& digest, const std::string& saltHex, std::int32_t rounds) {
  const std::string storedKey = Sha256(ClientKeyOf(digest, saltHex, rounds));
  return kSaltedFormPrefix + std::to_string(rounds) + "$" + saltHex + "$" + BytesToHex(storedKey);
}

std::string SaltedStoredPassword(std::int32_t ident, const std::string& password, std::int32_t rounds,
                                 const std::string& saltHex) {
  return SaltedStoredFromDigest(StoredPasswordDigest(ident, password),
                                saltHex.empty() ? BytesToHex(RandomBytes(16)) : saltHex, rounds);
}

bool ParseSaltedStoredPassword(const std::string& stored, std::string& saltHex, std::int32_t& rounds,
                               std::string& storedKey) {
  const std::string prefix = kSaltedFormPrefix;
  if (stored.compare(0, prefix.size(), prefix) != 0) return false;
  const std::size_t a = stored.find('$', prefix.size());
  const std::size_t b = a == std::string::npos ? a : stored.find('$', a + 1);
  if (b == std::string::npos) return false;
  if (!TryStrToInt(stored.substr(prefix.size(), a - prefix.size()), rounds) || rounds < 1 ||
      rounds > kMaxStoredPasswordRounds)
    return false;
  saltHex = stored.substr(a + 1, b - a - 1);
  storedKey = HexToBytes(stored.substr(b + 1));
  return !saltHex.empty() && !HexToBytes(saltHex).empty() && storedKey.size() == 32;
}

std::string LoginProof(const std::string& user, const std::string& password, const TLoginChallenge& challenge) {
  if (challenge.Rounds < 1 || challenge.Rounds > kMaxStoredPasswordRounds)
    throw EConvertError("The login challenge names " + std::to_string(challenge.Rounds) + " rounds");
  const std::string clientKey =
      ClientKeyOf(StoredPasswordDigest(challenge.Ident, password), challenge.Salt, challenge.Rounds);
  const std::string signature = HmacSha256(Sha256(clientKey), AuthMessage(user, challenge.Nonce));
  return BytesToHex(Xor(clientKey, signature));
}

TLoginChallenge FetchLoginChallenge(const std::string& server, const std::string& user, std::int32_t timeoutMs) {
  TRPCResults results;
  RPCExecChecked(server, kRefLoginChallenge, {TVarRec(user)}, results, timeoutMs);
  TLoginChallenge challenge;
  challenge.Nonce = GetConstArgStr(results, 0, "");
  challenge.Salt = GetConstArgStr(results, 1, "");
  challenge.Rounds = GetConstArgInt(results, 2, 0);
  challenge.Ident = GetConstArgInt(results, 3, 0);
  return challenge;
}

bool CheckLoginProof(const std::string& stored, const std::string& user, const std::string& nonce,
                     const std::string& proof) {
  std::string saltHex, storedKey;
  std::int32_t rounds = 0;
  if (!ParseSaltedStoredPassword(stored, saltHex, rounds, storedKey)) return false;
  const std::string bytes = HexToBytes(proof);
  if (bytes.size() != 32) return false;
  const std::string clientKey = Xor(bytes, HmacSha256(storedKey, AuthMessage(user, nonce)));
  return SameBytes(Sha256(clientKey), storedKey);
}

}  // namespace vq
