// MD5 digests (RFC 1321) of byte strings, and their hexadecimal text. The
// login digests passwords with it; the browser back end digests request
// values. The context lives in the caller's memory: nothing is allocated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// The digest: 16 bytes, the state words little-endian.
struct TMD5Digest {
  uint8_t Bytes[16];
};

// Running state of one digest. Opaque; large enough for the library's state.
struct TMD5Context {
  alignas(8) uint8_t State[104];
};

void MD5Init(TMD5Context& context);
// Feeds bytes; any split of a text into pieces gives the same digest.
void MD5Update(TMD5Context& context, const void* bytes, size_t length);
// Pads, writes the digest and clears the whole context to zeros.
void MD5Final(TMD5Digest& digest, TMD5Context& context);

void MD5OfBuffer(const void* bytes, size_t length, TMD5Digest& digest);
// The bytes of an 8-bit string as they are (no terminator, no conversion).
void MD5OfString(std::string_view s, TMD5Digest& digest);
// 32 upper-case hexadecimal digits, the bytes in order.
std::string DigestToHex(const TMD5Digest& digest);

}  // namespace vq
