// 64-bit arithmetic that raises the run time's overflow error instead of
// wrapping; shared by the fixed-point units of the core library.
#pragma once

#include <cstdint>

#include "core/rtlerrors_p.h"

namespace vq::checked {

[[noreturn]] inline void RaiseOverflow() { throw EIntOverflow("Integer overflow"); }

inline int64_t Add(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) RaiseOverflow();
  return r;
}

inline int64_t Sub(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) RaiseOverflow();
  return r;
}

inline int64_t Mul(int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) RaiseOverflow();
  return r;
}

inline int64_t Neg(int64_t a) { return Sub(0, a); }

inline int64_t Abs(int64_t a) { return a < 0 ? Neg(a) : a; }

}  // namespace vq::checked
