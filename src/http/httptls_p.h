// The installation's TLS key: made on first start, never compiled in.
#pragma once

#include <string>

namespace vq {

// The key file of the server under keysBaseFolder/httpKeys: "mylocal.pem" when
// present, else "default.pem", generated (key and self-signed certificate for
// localhost and the loopback addresses, the key enciphered with passPhrase)
// when missing or unreadable with passPhrase. Empty when no file can be had.
std::string InstallationKeyFile(const std::string& keysBaseFolder, const std::string& passPhrase);

}  // namespace vq
