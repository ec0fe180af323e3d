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
// password is kept in.
std::string StoredPasswordDigest(std::int32_t ident, const std::string& password);

}  // namespace vq
