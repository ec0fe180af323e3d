// What the designers' benchmarks share: the offscreen application their
// windows and pictures need, and bare loaded collections under their names.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

#include "refs/items/refregistry.h"

namespace vq::bench {

inline void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "bench_designers";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(argc, argv);  // never destroyed, as Qt expects
}

// A new collection of class C, loaded and empty, under its number's name.
template <class C>
C* Collection(std::int32_t refNo, const char* name) {
  RefCollectionNames()[std::size_t(refNo)] = name;
  auto* c = new C;
  c->SetName(name);
  c->MarkLoaded();
  return c;
}

}  // namespace vq::bench
