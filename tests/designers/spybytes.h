// The byte strings the spy-stream and remote-view tests build packets from.
#pragma once

#include <initializer_list>
#include <string>

#include "designers/remoteview/spystream.h"

namespace vq {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// A point in the stream's three-byte form.
inline std::string Point(int x, int y) {
  std::string p(3, '\0');
  WriteSpyPoint({x, y}, reinterpret_cast<uint8_t*>(p.data()));
  return p;
}

}  // namespace vq
