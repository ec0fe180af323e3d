// The login's digests and the "VQ7 " accounts' text hash, shared by the
// manager station that sends them and the reference server that checks them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// The 32-bit text hash (FNV-1a) whose decimal text is a "VQ7 " account's
// credential before the references are loaded.
std::uint32_t PasswordTextHash(std::string_view text);
// MD5 of N as 8 hexadecimal digits + password, N being 0, or 400,000 plus
// the number after "VQ7 " (-1 when it is none).
std::string LoginDigest(const std::string& user, const std::string& password);
// MD5 of the user's ident as 8 hexadecimal digits + password: the form a
// password was kept in, and the input of the salted form's key.
std::string StoredPasswordDigest(std::int32_t ident, const std::string& password);

// The challenge login: the server hands out the salt and rounds of the user's
// salted stored form with a one-use nonce, and the station answers with a
// proof that it knows the password, which itself never travels. The server
// keeps only a key derived from the salted, slow digest, which does not
// answer a challenge by itself.
inline constexpr std::int32_t kStoredPasswordRounds = 100000;
// Rounds a stored form may name: a station must not be made to spin.
inline constexpr std::int32_t kMaxStoredPasswordRounds = 10000000;
struct TLoginChallenge {
  std::int32_t Ident = 0;  // the user's ident, part of the key's input
  std::string Salt;        // hexadecimal
  std::int32_t Rounds = 0;
  std::string Nonce;  // hexadecimal
};
// The salted stored form of password for user ident:
// "SCRAM-SHA-256$<rounds>$<salt hex>$<stored key hex>"; a fresh random salt
// unless saltHex names one.
std::string SaltedStoredPassword(std::int32_t ident, const std::string& password,
                                 std::int32_t rounds = kStoredPasswordRounds, const std::string& saltHex = "");
// The same from the unsalted digest (StoredPasswordDigest) as input: how an
// old stored form is carried over without the password.
std::string SaltedStoredFromDigest(const std::string& digest, const std::string& saltHex, std::int32_t rounds);
// Splits a salted stored form; false for anything else (the old MD5 form included).
bool ParseSaltedStoredPassword(const std::string& stored, std::string& saltHex, std::int32_t& rounds,
                               std::string& storedKey);
// The station's answer to challenge for user and password (hexadecimal).
std::string LoginProof(const std::string& user, const std::string& password, const TLoginChallenge& challenge);
// Asks server ("RefLoginChallenge") for a challenge for user.
TLoginChallenge FetchLoginChallenge(const std::string& server, const std::string& user, std::int32_t timeoutMs);
// The server's check of proof against the salted stored form for user and nonce.
bool CheckLoginProof(const std::string& stored, const std::string& user, const std::string& nonce,
                     const std::string& proof);

}  // namespace vq
