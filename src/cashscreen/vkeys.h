// The Windows virtual-key codes the screen components answer, shared so no
// unit keeps a file-local copy that another unit's would clash with.
#pragma once

namespace vq {

inline constexpr int kVKBack = 8;
inline constexpr int kVKReturn = 13;
inline constexpr int kVKEscape = 27;
inline constexpr int kVKPageUp = 33;
inline constexpr int kVKPageDown = 34;
inline constexpr int kVKLeft = 37;
inline constexpr int kVKUp = 38;
inline constexpr int kVKRight = 39;
inline constexpr int kVKDown = 40;
inline constexpr int kVKInsert = 45;
inline constexpr int kVKDelete = 46;
inline constexpr int kVKDecimal = 110;

}  // namespace vq
