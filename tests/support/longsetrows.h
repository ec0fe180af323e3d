// Reading and setting bit sets, and finding a set editor's element row, in
// tests of the set editors.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/values/longset.h"
#include "inspector/editors/longsetedit.h"

namespace vq::test {

// The set bits as "a,b".
inline std::string BitsText(const TLongSet& set) {
  std::string text;
  for (int32_t bit = 0; bit <= set.GetMaxIndex(); ++bit)
    if (set.GetBit(bit)) text += (text.empty() ? "" : ",") + std::to_string(bit);
  return text;
}

// Exactly these bits.
inline void SetBitsTo(TLongSet& set, std::initializer_list<int32_t> bits) {
  set.Clear();
  for (int32_t b : bits) set.Include(b);
}

// The editor's element row of that caption (the first), or null.
inline std::unique_ptr<TvqPropertyEditor> ElementRow(TLongSetProperty& editor, const std::string& caption) {
  std::unique_ptr<TvqPropertyEditor> found;
  editor.GetProperties(nullptr, [&](TvqPropertyEditor* row) {
    std::string name;
    row->GetName(name);
    if (name == caption && !found)
      found.reset(row);
    else
      delete row;
  });
  return found;
}

}  // namespace vq::test
