// A helper of the domain tests that build collections of the real domain
// classes: a registered, loaded collection under its fixed number.
#pragma once

#include <cstdint>

#include "refs/items/refregistry.h"

namespace vq::test {

// A new collection of class C registered as refNo with that table name and
// marked loaded; the reference manager frees it when it stops.
template <class C>
C* RegisterLoaded(int32_t refNo, const char* name) {
  RefCollectionNames()[std::size_t(refNo)] = name;
  auto* c = new C;
  c->SetName(name);
  c->MarkLoaded();
  return c;
}

}  // namespace vq::test
