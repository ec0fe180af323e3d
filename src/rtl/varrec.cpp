#include "rtl/varrec.h"

#include "rtl/variant.h"

namespace vq {

TVarRec::TVarRec(unsigned long value) : VType(vtInt64) {
  if (value > static_cast<unsigned long>(INT64_MAX)) throw ERangeError("Range check error");
  int_ = static_cast<int64_t>(value);
}

TVarRec::TVarRec(unsigned long long value) : VType(vtInt64) {
  if (value > static_cast<unsigned long long>(INT64_MAX)) throw ERangeError("Range check error");
  int_ = static_cast<int64_t>(value);
}

TVarRec::TVarRec(const char* value) : VType(vtAnsiString), str_(value ? value : "") {}

TVarRec::TVarRec(const char16_t* value) : VType(vtPWideChar), wstr_(value ? value : u"") {}

TVarRec::TVarRec(const Variant& value) : VType(vtVariant), var_(std::make_shared<const Variant>(value)) {}

TVarRec TVarRec::ShortString(std::string_view value) {
  if (value.size() > 255) throw ERangeError("Range check error");
  TVarRec r(value);
  r.VType = vtString;
  return r;
}

TVarRec TVarRec::PChar(std::string_view value) {
  TVarRec r(value);
  r.VType = vtPChar;
  return r;
}

void TVarRec::Require(bool ok) const {
  if (!ok) throw EInvalidCast("Invalid class typecast");
}

int32_t TVarRec::VInteger() const { return Require(VType == vtInteger), static_cast<int32_t>(int_); }
bool TVarRec::VBoolean() const { return Require(VType == vtBoolean), int_ != 0; }
char TVarRec::VChar() const { return Require(VType == vtChar), static_cast<char>(int_); }
long double TVarRec::VExtended() const { return Require(VType == vtExtended), ext_; }
const std::string& TVarRec::VString() const {
  Require(VType == vtString || VType == vtPChar || VType == vtAnsiString);
  return str_;
}
const void* TVarRec::VPointer() const { return Require(VType == vtPointer), ptr_; }
TObject* TVarRec::VObject() const {
  Require(VType == vtObject);
  return static_cast<TObject*>(const_cast<void*>(ptr_));
}
TClass TVarRec::VClass() const {
  Require(VType == vtClass);
  return static_cast<TClass>(ptr_);
}
char16_t TVarRec::VWideChar() const { return Require(VType == vtWideChar), static_cast<char16_t>(int_); }
const std::u16string& TVarRec::VWideString() const {
  Require(VType == vtPWideChar || VType == vtWideString);
  return wstr_;
}
Currency TVarRec::VCurrency() const { return Require(VType == vtCurrency), Currency{int_}; }
const Variant& TVarRec::VVariant() const { return Require(VType == vtVariant && var_), *var_; }
IInterface* TVarRec::VInterface() const {
  Require(VType == vtInterface);
  return static_cast<IInterface*>(const_cast<void*>(ptr_));
}
int64_t TVarRec::VInt64() const { return Require(VType == vtInt64), int_; }

}  // namespace vq
