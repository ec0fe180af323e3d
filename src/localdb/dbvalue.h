// Values that cross the local database interface beside the runtime's own
// argument lists and variants: the blob wrapper a query binds as a BLOB, and
// the helpers that read an argument list the way the drivers bind it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/varrec.h"

namespace vq {

// A byte string bound as a BLOB parameter by the SQLite drivers.
class IBlobValue {
 public:
  IBlobValue();
  IBlobValue(const IBlobValue&) = delete;
  IBlobValue& operator=(const IBlobValue&) = delete;
  virtual ~IBlobValue();
  virtual const std::string& AsString() const = 0;
  virtual const void* Data() const = 0;
  virtual std::int64_t Length() const = 0;
};
using IBlobValuePtr = std::shared_ptr<const IBlobValue>;

// Owns one byte string given at construction.
class TdbBlobValue : public IBlobValue {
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

// The argument-list element (an interface) that carries the blob. Like every
// interface in an argument list it is not owned: keep `blob` alive while the
// list is used.
TVarRec BlobParam(const IBlobValuePtr& blob);

// The blob an interface element carries; nullptr when the element is no
// interface, a nil interface or an interface that is not a blob value.
const IBlobValue* VarRecBlob(const TVarRec& value);

// The kind group of an element: 1 string kinds, 2 wide kinds, 3 Integer and
// Int64, 4 Extended, 5 class, 6 object, 7 interface, 8 pointer, 0 any other
// (Boolean, Char, Currency, Variant).
int VarRecKindGroup(const TVarRec& value);

// The element's value as text ("" for nil, "True"/"False", numbers in their
// shortest form, a blob's bytes).
std::string VarRecText(const TVarRec& value);

// The elements' texts joined with ", ".
std::string VarRecArrayToText(const TArrayOfConst& values);

}  // namespace vq
