// Object handles: a 32-bit number that stands for a live object where an
// object must cross as an integer (scripts). A handle of a dead object or any
// number never handed out answers null: TObject's destructor drops its entry.
// Safe for concurrent use.
#pragma once

#include <cstdint>

namespace vq {

class TObject;

// 0 for null; the same object keeps its handle while it lives.
std::int32_t ObjectToHandle(TObject* object);
TObject* HandleToObject(std::int32_t handle);

}  // namespace vq
