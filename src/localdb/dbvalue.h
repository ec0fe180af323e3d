// Values that cross the local database interface: one element of a query's
// parameter list (the "array of const" of the drivers), a field value of the
// data-set layer, and the blob wrapper that binds a byte string as a BLOB.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

// A value that cannot be converted to the asked type.
VQ_DECLARE_EXCEPTION(EVQDBValueError, Exception);

// A byte string bound as a BLOB parameter by the SQLite drivers.
class IBlobValue {
 public:
  virtual ~IBlobValue() = default;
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

// Kind numbers of a value, as error texts report them.
enum class TVarKind : int {
  vtInteger = 0,
  vtBoolean = 1,
  vtExtended = 3,
  vtPointer = 5,
  vtInterface = 14,
  vtString = 11,
  vtInt64 = 16,
};

// Any interface other than a blob; binding one is an error the drivers report.
class IUnknownValue {
 public:
  virtual ~IUnknownValue() = default;
};

// One value: nil, Integer, Int64, Extended, text (UTF-8), blob, Boolean, or
// another interface. Integer and Int64 stay distinct because binding and
// storage tell them apart.
class TDBValue {
 public:
  using Storage = std::variant<std::monostate, std::int32_t, std::int64_t, double, std::string,
                               IBlobValuePtr, bool, std::shared_ptr<const IUnknownValue>>;

  TDBValue() = default;
  TDBValue(std::nullptr_t) {}
  TDBValue(int v) : v_(static_cast<std::int32_t>(v)) {}
  TDBValue(std::int64_t v) : v_(v) {}
  TDBValue(long long v) : v_(static_cast<std::int64_t>(v)) {}
  TDBValue(double v) : v_(v) {}
  TDBValue(std::string v) : v_(std::move(v)) {}
  TDBValue(const char* v) : v_(std::string(v)) {}
  TDBValue(IBlobValuePtr v) : v_(std::move(v)) {}
  TDBValue(bool v) : v_(v) {}
  TDBValue(std::shared_ptr<const IUnknownValue> v) : v_(std::move(v)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
  bool IsInteger() const { return std::holds_alternative<std::int32_t>(v_); }
  bool IsInt64() const { return std::holds_alternative<std::int64_t>(v_); }
  bool IsFloat() const { return std::holds_alternative<double>(v_); }
  bool IsString() const { return std::holds_alternative<std::string>(v_); }
  bool IsBlob() const { return std::holds_alternative<IBlobValuePtr>(v_); }
  bool IsBoolean() const { return std::holds_alternative<bool>(v_); }
  bool IsInterface() const { return std::holds_alternative<std::shared_ptr<const IUnknownValue>>(v_); }

  // Kind number of the value (pointer for nil).
  int Kind() const;

  // Conversions; a value that cannot be converted raises
  // EVQDBValueError. Nil converts to 0, 0.0, false and empty text.
  std::int64_t AsInt64() const;
  std::int32_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  std::string AsString() const;

  const Storage& Raw() const { return v_; }
  bool operator==(const TDBValue& other) const;

 private:
  Storage v_;
};

using TArrayOfConst = std::vector<TDBValue>;

// The values' texts joined with ", ".
std::string VarRecArrayToText(const TArrayOfConst& values);

}  // namespace vq
