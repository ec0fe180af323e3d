// Named value types: a distinct C++ type over a plain one (TMoney over Int64,
// TLinkToEmployee over a 32-bit ident), so a value of one meaning cannot pass
// for another and reflection finds the type's own record by overload.
// Conversions to and from the base type are explicit; the wrapper costs
// nothing in an optimised build. Declare them with VQ_TYPE, VQ_LINK and
// VQ_FIXED (rtl/typinfo.h), not by hand.
#pragma once

#include <compare>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>

namespace vq {

// The common part: explicit construction from the base, explicit conversion
// back, equality, ordering and hashing. Self is the named type itself.
template <class Self, class Base>
class TNamedValue {
 public:
  using BaseType = Base;

  constexpr TNamedValue() = default;
  constexpr explicit TNamedValue(const Base& value) : value_(value) {}
  constexpr explicit TNamedValue(Base&& value) : value_(std::move(value)) {}

  constexpr const Base& Value() const& { return value_; }
  constexpr Base& Value() & { return value_; }
  constexpr Base&& Value() && { return std::move(value_); }
  constexpr explicit operator Base() const { return value_; }

  friend constexpr bool operator==(const Self& a, const Self& b) { return a.Value() == b.Value(); }
  friend constexpr auto operator<=>(const Self& a, const Self& b) { return a.Value() <=> b.Value(); }

 private:
  Base value_{};
};

// A fixed-point number with Decimals digits after the point, held as an
// integer count of 10^-Decimals. Values of one type add and subtract and
// scale by a plain count; products and quotients of two fixed-point values
// need a rounding rule and go through the numeric helpers (core/values/numeric.h).
template <class Self, class Base, int Decimals>
class TFixedValue : public TNamedValue<Self, Base> {
 public:
  static_assert(std::is_integral_v<Base>);
  static constexpr int kDecimals = Decimals;
  using TNamedValue<Self, Base>::TNamedValue;

  friend constexpr Self operator+(const Self& a, const Self& b) { return Self(Base(a.Value() + b.Value())); }
  friend constexpr Self operator-(const Self& a, const Self& b) { return Self(Base(a.Value() - b.Value())); }
  friend constexpr Self operator-(const Self& a) { return Self(Base(-a.Value())); }
  friend constexpr Self operator*(const Self& a, Base count) { return Self(Base(a.Value() * count)); }
  friend constexpr Self operator*(Base count, const Self& a) { return Self(Base(count * a.Value())); }
  friend constexpr Self& operator+=(Self& a, const Self& b) { return a = a + b; }
  friend constexpr Self& operator-=(Self& a, const Self& b) { return a = a - b; }
};

namespace detail {
template <class Self, class Base>
void NamedBaseOf(const TNamedValue<Self, Base>*);
}  // namespace detail

// True for every type declared as a named type.
template <class T>
concept NamedValueType = requires(const T* p) {
  detail::NamedBaseOf(p);
};

// The value of a named type as its base; any other value as it is.
template <class T>
constexpr decltype(auto) UnwrapNamed(T&& value) {
  if constexpr (NamedValueType<std::remove_cvref_t<T>>) {
    return std::forward<T>(value).Value();
  } else {
    return std::forward<T>(value);
  }
}

// Test output shows a named value as its base (GoogleTest finds PrintTo).
template <NamedValueType T>
void PrintTo(const T& value, std::ostream* out) {
  *out << value.Value();
}

}  // namespace vq

// Named types hash as their base, so they key unordered containers.
template <vq::NamedValueType T>
struct std::hash<T> {
  std::size_t operator()(const T& value) const noexcept { return std::hash<typename T::BaseType>{}(value.Value()); }
};
