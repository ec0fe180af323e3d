// Interfaces with GUIDs: TGUID, the basic interface IInterface with
// QueryInterface/_AddRef/_Release, the counted reference IPtr<I>, and Supports.
// An interface is an abstract class deriving virtually from IInterface with
// an IID; a class lists the interfaces it implements in its class record
// (VQ_IMPLEMENTS, object.h), and QueryInterface finds them there by GUID.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "rtl/forward.h"
#include "rtl/sysutils.h"

namespace vq {

// A GUID text that is not in the brace form.
VQ_DECLARE_EXCEPTION(EInvalidGUID, Exception);

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4[8] = {};

  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.D1 != b.D1 || a.D2 != b.D2 || a.D3 != b.D3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.D4[i] != b.D4[i]) return false;
    return true;
  }

  // The brace form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". At compile time
  // a malformed text does not compile; at run time it raises EInvalidGUID.
  static constexpr TGUID Parse(std::string_view text) {
    if (text.size() != 38 || text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' ||
        text[24] != '-' || text[37] != '}')
      BadGUID(text);
    TGUID g;
    g.D1 = static_cast<std::uint32_t>(Hex(text, 1, 8));
    g.D2 = static_cast<std::uint16_t>(Hex(text, 10, 4));
    g.D3 = static_cast<std::uint16_t>(Hex(text, 15, 4));
    const int pos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) g.D4[i] = static_cast<std::uint8_t>(Hex(text, pos[i], 2));
    return g;
  }

 private:
  static constexpr std::uint64_t Hex(std::string_view t, int at, int n) {
    std::uint64_t v = 0;
    for (int i = at; i < at + n; ++i) {
      char c = t[i];
      int d = c >= '0' && c <= '9'   ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (d < 0) BadGUID(t);
      v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
  }
  [[noreturn]] static void BadGUID(std::string_view text);
};

// The brace form with upper-case digits.
std::string GUIDToString(const TGUID& guid);

// Results of QueryInterface.
inline constexpr std::int32_t S_OK = 0;
inline constexpr std::int32_t E_NOINTERFACE = static_cast<std::int32_t>(0x80004002u);

// Declares the IID of an interface, inside its class body.
#define VQ_INTERFACE_GUID(text) static constexpr ::vq::TGUID IID = ::vq::TGUID::Parse(text)

// The basic interface. Interfaces derive from it virtually, so that a class
// implementing several of them has one IInterface whose three operations it
// (or TInterfacedObject) defines once.
class IInterface {
 public:
  VQ_INTERFACE_GUID("{00000000-0000-0000-C000-000000000046}");
  // On success stores the interface in *obj, counts a reference and answers S_OK.
  virtual std::int32_t QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual std::int32_t _AddRef() = 0;
  virtual std::int32_t _Release() = 0;

 protected:
  ~IInterface() = default;
};

// A counted reference to an interface: _AddRef on copy, _Release on reset.
template <class I>
class IPtr {
 public:
  IPtr() = default;
  IPtr(std::nullptr_t) {}  // NOLINT: implicit like a plain pointer
  // Takes a reference to p (counts one).
  explicit IPtr(I* p) : p_(p) {
    if (p_) p_->_AddRef();
  }
  IPtr(const IPtr& o) : IPtr(o.p_) {}
  IPtr(IPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  IPtr& operator=(IPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~IPtr() { Reset(); }

  // Adopts a pointer that already carries one counted reference (QueryInterface's result).
  static IPtr Adopt(I* p) {
    IPtr r;
    r.p_ = p;
    return r;
  }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->_Release();
  }
  I* Get() const { return p_; }
  I* operator->() const { return p_; }
  I& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  friend bool operator==(const IPtr& a, const IPtr& b) { return a.p_ == b.p_; }

 private:
  I* p_ = nullptr;
};

// Whether the object implements the interface (a null object does not).
// Looks at the class record only: no reference is counted.
bool Supports(TObject* instance, const TGUID& iid);
// Asks an object, or an interface, for the interface of that IID; on success
// *out holds it with one counted reference.
bool ObjectSupports(TObject* instance, const TGUID& iid, void** out);
bool InterfaceSupports(IInterface* instance, const TGUID& iid, void** out);
template <class P>
bool Supports(P* instance, const TGUID& iid, void** out) {
  if constexpr (std::is_base_of_v<TObject, P> || std::is_same_v<P, TObject>) {
    return ObjectSupports(instance, iid, out);
  } else {
    return InterfaceSupports(instance, iid, out);
  }
}
// The same into a counted reference.
template <class P, class I>
bool Supports(P* instance, IPtr<I>& out) {
  void* p = nullptr;
  if (!Supports(instance, I::IID, &p)) return false;
  out = IPtr<I>::Adopt(static_cast<I*>(p));
  return true;
}

}  // namespace vq
