// The values a running script holds, and the metering of the memory they use:
// every string and aggregate of a script allocates through TMeteredAlloc, so
// a run can be stopped when its live memory passes its limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vq::script {

// Live bytes of script values on this thread, and the ceiling the current run
// sets (0: none). Allocating past the ceiling throws EScriptMemoryLimit.
struct TMemoryMeter {
  static thread_local int64_t Live;
  static thread_local int64_t Ceiling;
};

struct EScriptMemoryLimit {};

// Raises EScriptMemoryLimit when bytes more would pass the ceiling.
inline void CheckMeter(int64_t bytes) {
  if (TMemoryMeter::Ceiling > 0 && TMemoryMeter::Live + bytes > TMemoryMeter::Ceiling) throw EScriptMemoryLimit{};
}

// Memory held outside the metered containers (the compiler's token list),
// charged for the charge's lifetime.
class TMeterCharge {
 public:
  explicit TMeterCharge(int64_t bytes) : bytes_(bytes) {
    CheckMeter(bytes);
    TMemoryMeter::Live += bytes;
  }
  ~TMeterCharge() { TMemoryMeter::Live -= bytes_; }
  TMeterCharge(const TMeterCharge&) = delete;
  TMeterCharge& operator=(const TMeterCharge&) = delete;

 private:
  int64_t bytes_;
};

template <class T>
struct TMeteredAlloc {
  using value_type = T;
  TMeteredAlloc() = default;
  template <class U>
  TMeteredAlloc(const TMeteredAlloc<U>&) {}
  T* allocate(std::size_t n) {
    const int64_t bytes = static_cast<int64_t>(n * sizeof(T));
    CheckMeter(bytes);
    T* p = std::allocator<T>().allocate(n);
    TMemoryMeter::Live += bytes;
    return p;
  }
  void deallocate(T* p, std::size_t n) {
    TMemoryMeter::Live -= static_cast<int64_t>(n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const TMeteredAlloc<U>&) const {
    return true;
  }
};

using SString = std::basic_string<char, std::char_traits<char>, TMeteredAlloc<char>>;

inline SString ToS(std::string_view v) { return SString(v.data(), v.size()); }
inline std::string FromS(const SString& v) { return std::string(v.data(), v.size()); }

// Fixed-point numbers (SINGLE, DOUBLE, EXTENDED in scripts): the value times 10^6.
inline constexpr int64_t kFixedScale = 1000000;

struct TValue;
using TValueVector = std::vector<TValue, TMeteredAlloc<TValue>>;

// Records and arrays: a vector of values. Records and static arrays are
// copied on assignment; dynamic arrays are shared.
struct TAggregate {
  TValueVector Items;
};

// One script value. Ordinals (integers, Booleans, chars, enumerations) and
// fixed-point numbers live in I, IEEE numbers in D, strings and sets (32
// bytes of bits) in S, records and arrays in A; objects are handles in I.
// A Ref is a var parameter: a pointer to the caller's storage, with the
// aggregate that holds it kept alive.
struct TValue {
  enum TKind : uint8_t { vkNone, vkInt, vkFloat, vkStr, vkAgg, vkRef };
  TKind Kind = vkNone;
  union {
    int64_t I = 0;
    double D;
    TValue* R;
  };
  SString S;
  std::shared_ptr<TAggregate> A;

  TValue() = default;
  static TValue Int(int64_t v) {
    TValue r;
    r.Kind = vkInt;
    r.I = v;
    return r;
  }
  static TValue Float(double v) {
    TValue r;
    r.Kind = vkFloat;
    r.D = v;
    return r;
  }
  static TValue Str(std::string_view v) {
    TValue r;
    r.Kind = vkStr;
    r.S = ToS(v);
    return r;
  }
  static TValue Str(const char* v) { return Str(std::string_view(v)); }
  static TValue Str(const std::string& v) { return Str(std::string_view(v)); }
  static TValue Str(SString v) {
    TValue r;
    r.Kind = vkStr;
    r.S = std::move(v);
    return r;
  }
  // The storage a var parameter refers to, or this value itself.
  TValue& Deref() { return Kind == vkRef ? *R : *this; }
  std::string Text() const { return FromS(S); }
};

}  // namespace vq::script
