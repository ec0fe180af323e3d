// An item's values as the one-object writer writes them, kept without the
// stream: the undo image of a server commit, taken for every written item
// but turned into a stream only when a failure or the history needs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rtl/forward.h"

namespace vq {

struct TNetImageCopy {
  TClass Class = nullptr;  // null: nothing kept
  int32_t Ident = 0;
  // One per step of the class's write plan: an ordinal, a double's bits, or
  // the end of a string's bytes in Text.
  std::vector<int64_t> Values;
  std::string Text;

  bool Empty() const { return Class == nullptr; }
  // Values keep their slots, read only while Class is set: a commit copies
  // item after item of one class into the same slots.
  void Clear() {
    Class = nullptr;
    Text.clear();
  }
};

}  // namespace vq
