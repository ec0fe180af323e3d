// Strict readers of one element of an argument list (error arguments, remote
// call arguments and results, stored parameters), owned copies of lists, and
// their text for logs. A wrong kind raises EVarRecException naming the kind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rtl/intf.h"
#include "rtl/object.h"
#include "rtl/varrec.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EVarRecException, Exception);

using TArrayOfClass = std::vector<TClass>;

// Groups of element kinds.
enum TVarRecKind : uint8_t {
  vrkOther = 0,    // boolean, char, currency, variant
  vrkString = 1,   // short string, C string, string
  vrkWide = 2,     // wide char, wide C string, wide string
  vrkInteger = 3,  // integer, Int64
  vrkFloat = 4,    // extended
  vrkClass = 5,
  vrkObject = 6,
  vrkInterface = 7,
  vrkPointer = 8,
};
TVarRecKind VarRecKind(const TVarRec& v);

// char, short string, C string, string, or a variant converted; else
// "illegal type for string".
std::string VarRecToStr(const TVarRec& v);
// integer (sign-extended) or Int64; else "<kind> is illegal variant type for integer".
int64_t VarRecInt64Value(const TVarRec& v);
// integer or Int64 (not 0), or boolean; else "... for boolean".
bool VarRecBoolValue(const TVarRec& v);
// extended; else "... for extended".
long double VarRecExtendedValue(const TVarRec& v);
// class, or a nil pointer as nil; a non-nil pointer raises
// "VarRecClassRefValue: only null pointers acceptable"; else "... for class".
TClass VarRecClassRefValue(const TVarRec& v);
// object; else "... for instance".
TObject* VarRecObjectValue(const TVarRec& v);
// interface, or an object's basic interface (null when it has none), with a
// counted reference; else "... for interface".
IPtr<IInterface> VarRecInterfaceValue(const TVarRec& v);
// The interface iid of an object or interface element, with one counted
// reference. Other kinds: "VarRecQueryInterface: <kind> is illegal variant
// type for interface request"; unsupported: "VarRecQueryInterface:
// interface <iid> not supported".
void* VarRecQueryInterface(const TVarRec& v, const TGUID& iid);
template <class I>
IPtr<I> VarRecQueryInterface(const TVarRec& v) {
  return IPtr<I>::Adopt(static_cast<I*>(VarRecQueryInterface(v, I::IID)));
}
// The text of a string or wide element as UTF-16; other kinds raise
// "<kind> is illegal variant type for wide string".
std::u16string VarRecToWideStr(const TVarRec& v);
// The kinds of VarRecToStr as bytes; else tInterfacedException
// "illegal type for binary string".
std::string VarRecToBinStr(const TVarRec& v);

// The value of an element in the field of its group; a pointer element is
// classified and nothing is read.
struct TVarRecScalar {
  std::string Str;
  std::u16string Wide;
  int64_t Int = 0;
  long double Float = 0;
  TClass Class = nullptr;
  TObject* Object = nullptr;
  IInterface* Intf = nullptr;
};
TVarRecKind VarRecScalarValue(const TVarRec& v, TVarRecScalar& out);

// The element at index read as above, or dflt outside the list. GetConstArgInt
// raises ERangeError for a value beyond 32 bits.
std::string GetConstArgStr(std::span<const TVarRec> list, int index, const std::string& dflt);
int32_t GetConstArgInt(std::span<const TVarRec> list, int index, int32_t dflt);
int64_t GetConstArgInt64(std::span<const TVarRec> list, int index, int64_t dflt);
bool GetConstArgBool(std::span<const TVarRec> list, int index, bool dflt);

// extended, strings, wide char (its code), currency, variant and Int64 as a
// variant; every other kind raises "not implemented.".
Variant VarRecToVariant(const TVarRec& v);
// Frees target, then makes it an owned copy of source (a C string becomes a
// string); wide kinds raise "not implemented." and leave target empty.
void CopyVarRec(const TVarRec& source, TVarRec& target);
// Releases an owned payload: the element becomes integer 0, a string or wide
// string is emptied.
void FreeVarRec(TVarRec& v);
TArrayOfConst CopyConstArray(std::span<const TVarRec> list);
void FreeConstArray(TArrayOfConst& list);
TArrayOfClass MakeArrayOfClass(std::span<const TClass> classes);

// Text for logs: strings as they are, integers in decimal, floats by "%g",
// a class by name, an object as "<class> instance <address>", an interface
// as "Interface instance <address>", anything else empty.
std::string VarRecToDisplayStr(const TVarRec& v);
// The display texts joined by ", ".
std::string ConstArrayToDisplayStr(const TArrayOfConst& list);
std::string OpenArrayToDisplayStr(std::span<const TVarRec> list);

}  // namespace vq
