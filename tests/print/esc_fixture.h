#pragma once
// The two bytes of a printer escape: ESC and its code.
#include <string>

namespace vq {

inline std::string Esc(char code) { return std::string{'\x1b', code}; }

}  // namespace vq
