// TVarRec: one tagged argument of an "array of const" (error arguments, remote
// call arguments, Format). Every value owns its payload, so a TArrayOfConst
// outlives the temporaries it was built from. The kind numbers are stored in
// files and sent on the wire: never renumber them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/forward.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"

namespace vq {

class Variant;

enum : uint8_t {
  vtInteger = 0,
  vtBoolean = 1,
  vtChar = 2,
  vtExtended = 3,
  vtString = 4,  // short string: at most 255 bytes
  vtPointer = 5,
  vtPChar = 6,
  vtObject = 7,
  vtClass = 8,
  vtWideChar = 9,
  vtPWideChar = 10,
  vtAnsiString = 11,
  vtCurrency = 12,
  vtVariant = 13,
  vtInterface = 14,
  vtWideString = 15,
  vtInt64 = 16,
};

class TVarRec {
 public:
  // The kind of the value (vtInteger ... vtInt64).
  uint8_t VType = vtInteger;

  // Integer 0.
  TVarRec() = default;
  // Integers: types up to 32 bits give vtInteger; 64-bit types and unsigned
  // 32-bit give vtInt64 (unsigned 64-bit values above the Int64 range raise
  // ERangeError).
  TVarRec(int value) : VType(vtInteger), int_(value) {}
  TVarRec(short value) : VType(vtInteger), int_(value) {}
  TVarRec(unsigned short value) : VType(vtInteger), int_(value) {}
  TVarRec(signed char value) : VType(vtInteger), int_(value) {}
  TVarRec(unsigned char value) : VType(vtInteger), int_(value) {}
  TVarRec(unsigned int value) : VType(vtInt64), int_(value) {}
  TVarRec(long value) : VType(vtInt64), int_(value) {}
  TVarRec(long long value) : VType(vtInt64), int_(value) {}
  TVarRec(unsigned long value);
  TVarRec(unsigned long long value);
  TVarRec(bool value) : VType(vtBoolean), int_(value ? 1 : 0) {}
  TVarRec(char value) : VType(vtChar), int_(static_cast<unsigned char>(value)) {}
  TVarRec(char16_t value) : VType(vtWideChar), int_(value) {}
  TVarRec(float value) : VType(vtExtended), ext_(value) {}
  TVarRec(double value) : VType(vtExtended), ext_(value) {}
  TVarRec(long double value) : VType(vtExtended), ext_(value) {}
  // Strings: copied into the value as vtAnsiString (a null pointer is empty).
  TVarRec(const char* value);
  TVarRec(std::string_view value) : VType(vtAnsiString), str_(value) {}
  TVarRec(const std::string& value) : VType(vtAnsiString), str_(value) {}
  TVarRec(std::string&& value) : VType(vtAnsiString), str_(std::move(value)) {}
  TVarRec(const std::u16string& value) : VType(vtWideString), wstr_(value) {}
  // A zero-terminated wide text, copied (vtPWideChar).
  TVarRec(const char16_t* value);
  TVarRec(Currency value) : VType(vtCurrency), int_(value.Value) {}
  TVarRec(const Variant& value);
  // References: not owned. A pointer to a TObject descendant picks vtObject
  // only where the descendant's definition is visible (else it is vtPointer).
  TVarRec(TObject* value) : VType(vtObject), ptr_(value) {}
  TVarRec(TClass value) : VType(vtClass), ptr_(value) {}
  TVarRec(IInterface* value) : VType(vtInterface), ptr_(value) {}
  TVarRec(const void* value) : VType(vtPointer), ptr_(value) {}
  TVarRec(std::nullptr_t) : VType(vtPointer) {}

  // A short string (vtString); raises ERangeError above 255 bytes.
  static TVarRec ShortString(std::string_view value);
  // A C string (vtPChar), copied.
  static TVarRec PChar(std::string_view value);

  // Payload readers: each raises EInvalidCast when VType is not one of the
  // kinds named.
  int32_t VInteger() const;                   // vtInteger
  bool VBoolean() const;                      // vtBoolean
  char VChar() const;                         // vtChar
  long double VExtended() const;              // vtExtended
  const std::string& VString() const;         // vtString, vtPChar, vtAnsiString
  const void* VPointer() const;               // vtPointer
  TObject* VObject() const;                   // vtObject
  TClass VClass() const;                      // vtClass
  char16_t VWideChar() const;                 // vtWideChar
  const std::u16string& VWideString() const;  // vtPWideChar, vtWideString
  Currency VCurrency() const;                 // vtCurrency
  const Variant& VVariant() const;            // vtVariant
  IInterface* VInterface() const;             // vtInterface
  int64_t VInt64() const;                     // vtInt64

 private:
  void Require(bool ok) const;

  int64_t int_ = 0;
  long double ext_ = 0;
  const void* ptr_ = nullptr;
  std::string str_;
  std::u16string wstr_;
  std::shared_ptr<const Variant> var_;  // never mutated, so copies may share it
};

// An owned argument list.
using TArrayOfConst = std::vector<TVarRec>;

}  // namespace vq
