#include "core/values/varrecut.h"

#include <cstdio>

#include "core/values/rttiutls.h"
#include "core/values/stdtypes.h"
#include "rtl/checkedint.h"
#include "rtl/variant.h"

namespace vq {
namespace {

[[noreturn]] void IllegalKind(const TVarRec& v, const char* what) {
  throw EVarRecException(std::to_string(int(v.VType)) + " is illegal variant type for " + what);
}

[[noreturn]] void NotImplemented() { throw EVarRecException("not implemented."); }

bool IsStringVarKind(uint8_t k) {
  return k == vtChar || k == vtString || k == vtPChar || k == vtAnsiString || k == vtVariant;
}

std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%.8llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

}  // namespace

TVarRecKind VarRecKind(const TVarRec& v) {
  switch (v.VType) {
    case vtString:
    case vtPChar:
    case vtAnsiString:
      return vrkString;
    case vtWideChar:
    case vtPWideChar:
    case vtWideString:
      return vrkWide;
    case vtInteger:
    case vtInt64:
      return vrkInteger;
    case vtExtended:
      return vrkFloat;
    case vtClass:
      return vrkClass;
    case vtObject:
      return vrkObject;
    case vtInterface:
      return vrkInterface;
    case vtPointer:
      return vrkPointer;
    default:
      return vrkOther;
  }
}

std::string VarRecToStr(const TVarRec& v) {
  switch (v.VType) {
    case vtChar:
      return std::string(1, v.VChar());
    case vtString:
    case vtPChar:
    case vtAnsiString:
      return v.VString();
    case vtVariant:
      return VarToStr(v.VVariant());
    default:
      throw EVarRecException("illegal type for string");
  }
}

int64_t VarRecInt64Value(const TVarRec& v) {
  if (v.VType == vtInteger) return v.VInteger();
  if (v.VType == vtInt64) return v.VInt64();
  IllegalKind(v, "integer");
}

bool VarRecBoolValue(const TVarRec& v) {
  if (v.VType == vtInteger) return v.VInteger() != 0;
  if (v.VType == vtBoolean) return v.VBoolean();
  if (v.VType == vtInt64) return v.VInt64() != 0;
  IllegalKind(v, "boolean");
}

long double VarRecExtendedValue(const TVarRec& v) {
  if (v.VType == vtExtended) return v.VExtended();
  IllegalKind(v, "extended");
}

TClass VarRecClassRefValue(const TVarRec& v) {
  if (v.VType == vtClass) return v.VClass();
  if (v.VType == vtPointer) {
    if (v.VPointer() != nullptr) throw EVarRecException("VarRecClassRefValue: only null pointers acceptable");
    return nullptr;
  }
  IllegalKind(v, "class");
}

TObject* VarRecObjectValue(const TVarRec& v) {
  if (v.VType == vtObject) return v.VObject();
  IllegalKind(v, "instance");
}

IPtr<IInterface> VarRecInterfaceValue(const TVarRec& v) {
  if (v.VType == vtInterface) return IPtr<IInterface>(v.VInterface());
  if (v.VType == vtObject) {
    void* p = nullptr;
    if (v.VObject() != nullptr && v.VObject()->GetInterface(IInterface::IID, &p))
      return IPtr<IInterface>::Adopt(static_cast<IInterface*>(p));
    return nullptr;
  }
  IllegalKind(v, "interface");
}

void* VarRecQueryInterface(const TVarRec& v, const TGUID& iid) {
  void* p = nullptr;
  bool ok = false;
  if (v.VType == vtObject)
    ok = v.VObject() != nullptr && v.VObject()->GetInterface(iid, &p);
  else if (v.VType == vtInterface)
    ok = v.VInterface() != nullptr && v.VInterface()->QueryInterface(iid, &p) == S_OK;
  else
    throw EVarRecException("VarRecQueryInterface: " + std::to_string(int(v.VType)) +
                           " is illegal variant type for interface request");
  if (!ok) throw EVarRecException("VarRecQueryInterface: interface " + GUIDToStr(iid) + " not supported");
  return p;
}

std::u16string VarRecToWideStr(const TVarRec& v) {
  switch (v.VType) {
    case vtWideChar:
      return std::u16string(1, v.VWideChar());
    case vtPWideChar:
    case vtWideString:
      return v.VWideString();
    case vtChar:
    case vtString:
    case vtPChar:
    case vtAnsiString:
    case vtVariant:
      return Utf8ToWide(VarRecToStr(v));
    default:
      IllegalKind(v, "wide string");
  }
}

std::string VarRecToBinStr(const TVarRec& v) {
  if (!IsStringVarKind(v.VType)) throw tInterfacedException("illegal type for binary string");
  return VarRecToStr(v);
}

TVarRecKind VarRecScalarValue(const TVarRec& v, TVarRecScalar& out) {
  const TVarRecKind kind = VarRecKind(v);
  switch (kind) {
    case vrkString:
      out.Str = VarRecToStr(v);
      break;
    case vrkWide:
      out.Wide = VarRecToWideStr(v);
      break;
    case vrkInteger:
      out.Int = VarRecInt64Value(v);
      break;
    case vrkFloat:
      out.Float = v.VExtended();
      break;
    case vrkClass:
      out.Class = v.VClass();
      break;
    case vrkObject:
      out.Object = v.VObject();
      break;
    case vrkInterface:
      out.Intf = v.VInterface();
      break;
    default:
      break;
  }
  return kind;
}

namespace {
bool Inside(std::span<const TVarRec> list, int index) { return index >= 0 && size_t(index) < list.size(); }
}  // namespace

std::string GetConstArgStr(std::span<const TVarRec> list, int index, const std::string& dflt) {
  return Inside(list, index) ? VarRecToStr(list[size_t(index)]) : dflt;
}

int32_t GetConstArgInt(std::span<const TVarRec> list, int index, int32_t dflt) {
  return Inside(list, index) ? RangeCheckInt32(VarRecInt64Value(list[size_t(index)])) : dflt;
}

int64_t GetConstArgInt64(std::span<const TVarRec> list, int index, int64_t dflt) {
  return Inside(list, index) ? VarRecInt64Value(list[size_t(index)]) : dflt;
}

bool GetConstArgBool(std::span<const TVarRec> list, int index, bool dflt) {
  return Inside(list, index) ? VarRecBoolValue(list[size_t(index)]) : dflt;
}

Variant VarRecToVariant(const TVarRec& v) {
  switch (v.VType) {
    case vtExtended:
      return Variant(double(v.VExtended()));
    case vtString:
    case vtAnsiString:
      return Variant(v.VString());
    case vtWideString:
      return Variant::OfType(Variant(WideToUtf8(v.VWideString())), varOleStr);
    case vtWideChar:
      return Variant::OfType(Variant(int(v.VWideChar())), varSmallint);
    case vtCurrency:
      return Variant(v.VCurrency());
    case vtVariant:
      return v.VVariant();
    case vtInt64:
      return Variant(static_cast<long long>(v.VInt64()));
    default:
      // Interfaces included: a variant of this runtime cannot hold one.
      NotImplemented();
  }
}

void FreeVarRec(TVarRec& v) {
  switch (v.VType) {
    case vtAnsiString:
      v = TVarRec(std::string());
      break;
    case vtWideString:
      v = TVarRec(std::u16string());
      break;
    case vtInterface:
      v = TVarRec(static_cast<IInterface*>(nullptr));
      break;
    case vtExtended:
    case vtString:
    case vtPChar:
    case vtPWideChar:
    case vtCurrency:
    case vtInt64:
    case vtVariant:
      v = TVarRec();
      break;
    default:
      break;
  }
}

void CopyVarRec(const TVarRec& source, TVarRec& target) {
  if (&source == &target) return;
  FreeVarRec(target);
  switch (source.VType) {
    case vtWideChar:
    case vtPWideChar:
    case vtWideString:
      target = TVarRec();
      NotImplemented();
    case vtPChar:
      target = TVarRec(source.VString());
      break;
    default:
      target = source;
      break;
  }
}

TArrayOfConst CopyConstArray(std::span<const TVarRec> list) {
  TArrayOfConst out(list.size());
  for (size_t i = 0; i < list.size(); ++i) CopyVarRec(list[i], out[i]);
  return out;
}

void FreeConstArray(TArrayOfConst& list) {
  for (TVarRec& v : list) FreeVarRec(v);
  list.clear();
}

TArrayOfClass MakeArrayOfClass(std::span<const TClass> classes) {
  return TArrayOfClass(classes.begin(), classes.end());
}

std::string VarRecToDisplayStr(const TVarRec& v) {
  switch (VarRecKind(v)) {
    case vrkString:
      return VarRecToStr(v);
    case vrkWide:
      return WideToUtf8(VarRecToWideStr(v));
    case vrkInteger:
      return std::to_string(VarRecInt64Value(v));
    case vrkFloat: {
      char text[64];
      std::snprintf(text, sizeof text, "%g", double(v.VExtended()));
      return text;
    }
    case vrkClass:
      return v.VClass() ? v.VClass()->ClassName() : std::string();
    case vrkObject:
      if (v.VObject() == nullptr) return {};
      return v.VObject()->ClassName() + " instance " + Address(v.VObject());
    case vrkInterface:
      return "Interface instance " + Address(v.VInterface());
    default:
      return {};
  }
}

std::string OpenArrayToDisplayStr(std::span<const TVarRec> list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ", ";
    out += VarRecToDisplayStr(list[i]);
  }
  return out;
}

std::string ConstArrayToDisplayStr(const TArrayOfConst& list) { return OpenArrayToDisplayStr(list); }

}  // namespace vq
