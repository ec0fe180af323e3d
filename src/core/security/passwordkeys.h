// The primitives of password proofs: SHA-256, HMAC-SHA-256, the salted slow
// key derivation PBKDF2-HMAC-SHA-256 and random bytes, on byte strings.
// Stateless; safe for concurrent use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// 32 bytes.
std::string Sha256(std::string_view bytes);
// 32 bytes.
std::string HmacSha256(std::string_view key, std::string_view bytes);
// 32 bytes derived from password and salt in iterations rounds (at least 1).
std::string Pbkdf2Sha256(std::string_view password, std::string_view salt, std::int32_t iterations);
// count bytes from the system's random source; raises when it fails.
std::string RandomBytes(std::size_t count);
// Lower-case hexadecimal text of bytes, and back (empty on anything that is not an even run of hex digits).
std::string BytesToHex(std::string_view bytes);
std::string HexToBytes(std::string_view hex);
// Compares in time independent of where the texts differ.
bool SameBytes(std::string_view a, std::string_view b);

}  // namespace vq
