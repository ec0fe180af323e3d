// This build's version, declared once: the manager and the reference server
// send it to each other and show it.
#pragma once

namespace vq {

inline constexpr const char* kProgramVersion = "7.6.5.459";

}  // namespace vq
