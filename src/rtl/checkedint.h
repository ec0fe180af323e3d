// Overflow-checked 32- and 64-bit integer arithmetic: the run time's overflow
// checking, raising EIntOverflow ("Integer overflow") instead of wrapping, and
// the range check of a 64-bit value narrowed to 32 bits (ERangeError).
#pragma once

#include <cstdint>
#include <type_traits>

#include "rtl/sysutils.h"

namespace vq {

namespace checked_detail {
[[noreturn]] void RaiseIntOverflow();
[[noreturn]] void RaiseRangeError();
template <class T>
concept CheckedInt = std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>;
}  // namespace checked_detail

// a + b; raises EIntOverflow when the result does not fit in T.
template <checked_detail::CheckedInt T>
T CheckedAdd(T a, std::type_identity_t<T> b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) checked_detail::RaiseIntOverflow();
  return r;
}

// a - b; raises EIntOverflow when the result does not fit in T.
template <checked_detail::CheckedInt T>
T CheckedSub(T a, std::type_identity_t<T> b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) checked_detail::RaiseIntOverflow();
  return r;
}

// a * b; raises EIntOverflow when the result does not fit in T.
template <checked_detail::CheckedInt T>
T CheckedMul(T a, std::type_identity_t<T> b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) checked_detail::RaiseIntOverflow();
  return r;
}

// -a; raises EIntOverflow for the smallest value of T.
template <checked_detail::CheckedInt T>
T CheckedNeg(T a) {
  T r;
  if (__builtin_sub_overflow(T{0}, a, &r)) checked_detail::RaiseIntOverflow();
  return r;
}

// The value as 32 bits; raises ERangeError ("Range check error") when it does
// not fit.
inline int32_t RangeCheckInt32(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) checked_detail::RaiseRangeError();
  return static_cast<int32_t>(value);
}

}  // namespace vq
