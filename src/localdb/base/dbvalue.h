// Values that cross the local database interface beside the runtime's own
// argument lists and variants: the blob wrapper a query binds as a BLOB, and
// the helpers that read an argument list the way the drivers bind it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/classes.h"
#include "rtl/intf.h"
#include "rtl/varrec.h"

namespace vq {

// A byte string bound as a BLOB parameter by the SQLite drivers. Counted:
// the value lives as long as its references.
class IBlobValue : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{6F0B2C4E-8A1D-4E57-9C3B-2D7E5A914F60}");
  virtual const std::string& AsString() const = 0;
  virtual const void* Data() const = 0;
  virtual std::int64_t Length() const = 0;

 protected:
  ~IBlobValue() = default;
};
using IBlobValuePtr = IPtr<IBlobValue>;

// Owns one byte string given at construction.
class TdbBlobValue : public TInterfacedObject, public IBlobValue {
  VQ_OBJECT(TdbBlobValue, TInterfacedObject)

 public:
  explicit TdbBlobValue(std::string bytes) : bytes_(std::move(bytes)) {}
  const std::string& AsString() const override { return bytes_; }
  const void* Data() const override { return bytes_.data(); }
  std::int64_t Length() const override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
};

// Wraps a byte string for binding as a blob.
IBlobValuePtr MakeBlobValue(std::string bytes);

// The argument-list element (vtInterface) that carries the blob. Like every
// interface in an argument list it counts no reference: keep `blob` alive
// while the list is used.
TVarRec BlobParam(const IBlobValuePtr& blob);

// The blob value an interface element carries, counted; null when the
// element is no interface, a nil interface or an interface that is not a
// blob value.
IBlobValuePtr VarRecBlob(const TVarRec& value);

// The kind group of an element: 1 string kinds, 2 wide kinds, 3 Integer and
// Int64, 4 Extended, 5 class, 6 object, 7 interface, 8 pointer, 0 any other
// (Boolean, Char, Currency, Variant).
int VarRecKindGroup(const TVarRec& value);

// The element's value as text ("" for nil, "True"/"False", numbers in their
// shortest form, a blob's bytes).
std::string VarRecText(const TVarRec& value);

// The elements' texts joined with ", "; a masked value shows as "******".
std::string VarRecArrayToText(const TArrayOfConst& values);

// While a scope lives, texts of parameters built on this thread (error
// messages, logged statements) show "******" in place of a string value
// equal to one of the given secrets. Scopes nest; empty secrets are ignored.
class TMaskedParamScope {
 public:
  explicit TMaskedParamScope(std::vector<std::string> secrets);
  ~TMaskedParamScope();
  TMaskedParamScope(const TMaskedParamScope&) = delete;
  TMaskedParamScope& operator=(const TMaskedParamScope&) = delete;

 private:
  std::size_t count_;
};
// True when a scope of this thread masks text.
bool IsMaskedParamText(std::string_view text);
inline constexpr const char* kMaskedParamText = "******";

}  // namespace vq
