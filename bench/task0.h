// The program's task 0 for benchmarks that need one: made once per process,
// whichever case asks first, and never ended (the kernel lives until exit),
// so every case of a program can run in one process.
#pragma once

#include "kernel/taskkernel.h"

namespace vq::bench {

inline void EnsureTask0() {
  static TTask0Scope* const task0 = new TTask0Scope;
  (void)task0;
}

}  // namespace vq::bench
