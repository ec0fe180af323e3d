#include "rtl/typinfo.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "rtl/unicode.h"
#include "rtl/variant.h"

#include <cctype>
#include <limits>

#include "rtl/object.h"

namespace vq {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string Describe(const TPropInfo* prop) {
  std::string s;
  if (prop->DeclaringClass) s += prop->DeclaringClass->ClassName() + ".";
  s += prop->Name;
  s += " (";
  s += prop->PropType ? prop->PropType->Name : std::string("?");
  s += ", ";
  s += TypeKindName(prop->Kind);
  s += ")";
  return s;
}

template <class Getter>
Getter GetterOf(const TObject*, const TPropInfo* prop, TValueFamily family, const char* helper) {
  if (prop->Family != family) RaisePropKindError(prop, helper);
  if (!prop->Getter) RaiseNoAccessor(prop, false);
  return reinterpret_cast<Getter>(prop->Getter);
}
template <class Setter>
Setter SetterOf(const TPropInfo* prop, TValueFamily family, const char* helper) {
  if (prop->Family != family) RaisePropKindError(prop, helper);
  if (!prop->Setter) RaiseNoAccessor(prop, true);
  return reinterpret_cast<Setter>(prop->Setter);
}

}  // namespace

TValueFamily FamilyOfKind(TTypeKind kind) noexcept {
  switch (kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkWChar:
    case tkInt64:
      return TValueFamily::Ordinal;
    case tkFloat:
      return TValueFamily::Float;
    case tkString:
    case tkLString:
    case tkWString:
      return TValueFamily::String;
    case tkClass:
      return TValueFamily::Object;
    case tkMethod:
      return TValueFamily::Method;
    case tkVariant:
      return TValueFamily::Variant;
    case tkDynArray:
      return TValueFamily::DynArray;
    default:
      return TValueFamily::None;
  }
}

const char* TypeKindName(TTypeKind kind) noexcept {
  static const char* const names[] = {"tkUnknown", "tkInteger", "tkChar",   "tkEnumeration", "tkFloat",   "tkString",
                                      "tkSet",     "tkClass",   "tkMethod", "tkWChar",       "tkLString", "tkWString",
                                      "tkVariant", "tkArray",   "tkRecord", "tkInterface",   "tkInt64",   "tkDynArray"};
  return kind <= tkDynArray ? names[kind] : "tkUnknown";
}

// --- record makers

TTypeInfo MakeOrdinalType(const char* name, TTypeKind kind, TOrdType ord, std::int64_t min, std::int64_t max) {
  TTypeInfo t;
  t.Kind = kind;
  t.Name = name;
  t.OrdType = ord;
  t.MinValue = min;
  t.MaxValue = max;
  return t;
}

TTypeInfo MakeFloatType(const char* name, TFloatType ft) {
  TTypeInfo t;
  t.Kind = tkFloat;
  t.Name = name;
  t.FloatType = ft;
  return t;
}

TTypeInfo MakeStringType(const char* name, TTypeKind kind, int maxLength) {
  TTypeInfo t;
  t.Kind = kind;
  t.Name = name;
  t.MaxLength = maxLength;
  return t;
}

TTypeInfo MakeEnumType(const char* name, const char* commaSeparatedNames) {
  TTypeInfo t;
  t.Kind = tkEnumeration;
  t.Name = name;
  t.OrdType = otUByte;
  std::string_view rest(commaSeparatedNames);
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view item = TrimBlanks(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (item.empty() && rest.empty()) break;  // a trailing comma
    if (item.empty() || item.find('=') != std::string_view::npos)
      throw EClassError(std::string("Enumeration ") + name + ": values must be plain names in order");
    t.EnumNames.emplace_back(item);
  }
  if (t.EnumNames.empty() || t.EnumNames.size() > 256)
    throw EClassError(std::string("Enumeration ") + name + ": needs 1 to 256 values");
  t.MinValue = 0;
  t.MaxValue = static_cast<std::int64_t>(t.EnumNames.size()) - 1;
  return t;
}

TTypeInfo MakeSetType(const char* name, const TTypeInfo* elementType) {
  if (elementType->Kind != tkEnumeration || elementType->MinValue < 0 || elementType->MaxValue > 31)
    throw EClassError(std::string("Set ") + name + ": the element type must be an enumeration of at most 32 values");
  TTypeInfo t;
  t.Kind = tkSet;
  t.Name = name;
  t.OrdType = otULong;
  t.CompType = elementType;
  t.MinValue = 0;
  t.MaxValue = static_cast<std::int64_t>((std::uint64_t{1} << (elementType->MaxValue + 1)) - 1);
  return t;
}

TTypeInfo MakeMethodType(const char* name, const void* signature) {
  TTypeInfo t;
  t.Kind = tkMethod;
  t.Name = name;
  t.Signature = signature;
  return t;
}

TTypeInfo MakeDynArrayType(const char* name, const TTypeInfo* elementType) {
  TTypeInfo t;
  t.Kind = tkDynArray;
  t.Name = *name ? std::string(name) : "array of " + elementType->Name;
  t.ElType = elementType;
  return t;
}

TTypeInfo MakeNamedType(const char* name, const TTypeInfo* base) {
  TTypeInfo t = *base;
  t.Name = name;
  t.Underlying = base;
  if (base->Kind == tkEnumeration) {
    t.BaseType = base->BaseType ? base->BaseType : base;
    t.EnumNames.clear();
  }
  return t;
}

TTypeInfo MakeFixedType(const char* name, const TTypeInfo* base, int decimals) {
  TTypeInfo t = MakeNamedType(name, base);
  t.Decimals = static_cast<std::uint8_t>(decimals);
  return t;
}

// --- built-in records

namespace {

const TTypeInfo* MakeBoolean() {
  static const TTypeInfo info = [] {
    TTypeInfo t = MakeEnumType("Boolean", "False, True");
    return t;
  }();
  return &info;
}

template <class T>
constexpr TOrdType OrdTypeOf() {
  if constexpr (sizeof(T) == 1)
    return std::is_signed_v<T> ? otSByte : otUByte;
  else if constexpr (sizeof(T) == 2)
    return std::is_signed_v<T> ? otSWord : otUWord;
  else if constexpr (sizeof(T) == 4)
    return std::is_signed_v<T> ? otSLong : otULong;
  else
    return otSQuad;
}

template <class T>
TTypeInfo Integer(const char* name) {
  return MakeOrdinalType(name, sizeof(T) == 8 ? tkInt64 : tkInteger, OrdTypeOf<T>(),
                         static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                         sizeof(T) == 8 && !std::is_signed_v<T>
                             ? std::numeric_limits<std::int64_t>::max()
                             : static_cast<std::int64_t>(std::numeric_limits<T>::max()));
}

}  // namespace

#define VQ_BUILTIN(CppType, Expr)          \
  const TTypeInfo* TypeInfoFor(CppType*) { \
    static const TTypeInfo info = Expr;    \
    return &info;                          \
  }

const TTypeInfo* TypeInfoFor(bool*) { return MakeBoolean(); }
VQ_BUILTIN(char, MakeOrdinalType("Char", tkChar, otUByte, 0, 255))
VQ_BUILTIN(char16_t, MakeOrdinalType("WideChar", tkWChar, otUWord, 0, 65535))
VQ_BUILTIN(signed char, Integer<signed char>("ShortInt"))
VQ_BUILTIN(unsigned char, Integer<unsigned char>("Byte"))
VQ_BUILTIN(short, Integer<short>("SmallInt"))
VQ_BUILTIN(unsigned short, Integer<unsigned short>("Word"))
VQ_BUILTIN(int, Integer<int>("Integer"))
VQ_BUILTIN(unsigned int, Integer<unsigned int>("Cardinal"))
VQ_BUILTIN(long, Integer<long>("Int64"))
VQ_BUILTIN(unsigned long, Integer<unsigned long>("UInt64"))
VQ_BUILTIN(float, MakeFloatType("Single", ftSingle))
VQ_BUILTIN(double, MakeFloatType("Double", ftDouble))
VQ_BUILTIN(long double, MakeFloatType("Extended", ftExtended))
VQ_BUILTIN(std::string, MakeStringType("string", tkLString))
VQ_BUILTIN(Variant, MakeOrdinalType("Variant", tkVariant, otSLong, 0, 0))
#undef VQ_BUILTIN

// long long and long are both 64-bit here; they share one record per signedness.
const TTypeInfo* TypeInfoFor(long long*) { return TypeInfoFor(static_cast<long*>(nullptr)); }
const TTypeInfo* TypeInfoFor(unsigned long long*) { return TypeInfoFor(static_cast<unsigned long*>(nullptr)); }

const TTypeInfo* TypeInfo_WideString() {
  static const TTypeInfo info = MakeStringType("WideString", tkWString);
  return &info;
}
const TTypeInfo* TypeInfo_ShortString() {
  static const TTypeInfo info = MakeStringType("ShortString", tkString, 255);
  return &info;
}
const TTypeInfo* TypeInfo_TDateTime() {
  static const TTypeInfo info = MakeNamedType("TDateTime", TypeInfoOf<double>());
  return &info;
}
const TTypeInfo* TypeInfoFor(TDateTime*) { return TypeInfo_TDateTime(); }
const TTypeInfo* TypeInfo_TDate() {
  static const TTypeInfo info = MakeNamedType("TDate", TypeInfo_TDateTime());
  return &info;
}
const TTypeInfo* TypeInfo_TTime() {
  static const TTypeInfo info = MakeNamedType("TTime", TypeInfo_TDateTime());
  return &info;
}
const TTypeInfo* TypeInfo_TDTInterval() {
  static const TTypeInfo info = MakeNamedType("TDTInterval", TypeInfoOf<double>());
  return &info;
}
const TTypeInfo* TypeInfo_TComponentName() {
  static const TTypeInfo info = MakeNamedType("TComponentName", TypeInfoOf<std::string>());
  return &info;
}

// --- names

std::string GetEnumName(const TTypeInfo* type, std::int64_t value) {
  if (type->Kind != tkEnumeration) return std::to_string(value);
  const auto& names = type->Names();
  if (value < type->MinValue || value > type->MaxValue || value < 0 || value >= static_cast<std::int64_t>(names.size()))
    return {};
  return names[static_cast<std::size_t>(value)];
}

int GetEnumValue(const TTypeInfo* type, std::string_view name) {
  if (type->Kind != tkEnumeration) return -1;
  const auto& names = type->Names();
  for (std::int64_t v = type->MinValue; v <= type->MaxValue && v < static_cast<std::int64_t>(names.size()); ++v)
    if (v >= 0 && SameText(names[static_cast<std::size_t>(v)], name)) return static_cast<int>(v);
  return -1;
}

int EnumValueByName(const TTypeInfo* type, std::string_view name) {
  int v = GetEnumValue(type, name);
  if (v < 0)
    throw EPropertyConvertError("Invalid enumeration value: '" + std::string(name) + "' is not a value of " +
                                type->Name);
  return v;
}

std::string SetToString(const TTypeInfo* setType, std::uint32_t bits, bool brackets) {
  const TTypeInfo* element = setType->CompType;
  std::string s;
  for (std::int64_t v = 0; v < 32; ++v) {
    if (!(bits & (std::uint32_t{1} << v))) continue;
    if (!s.empty()) s += ',';
    std::string name = element ? GetEnumName(element, v) : std::string();
    s += name.empty() ? std::to_string(v) : name;
  }
  return brackets ? "[" + s + "]" : s;
}

std::uint32_t StringToSet(const TTypeInfo* setType, std::string_view text) {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '[') {
    text.remove_prefix(1);
    if (!text.empty() && text.back() == ']') text.remove_suffix(1);
  }
  std::uint32_t bits = 0;
  while (true) {
    std::size_t comma = text.find(',');
    std::string_view item = TrimBlanks(text.substr(0, comma));
    if (!item.empty()) {
      int v = setType->CompType ? GetEnumValue(setType->CompType, item) : -1;
      if (v < 0 || v > 31)
        throw EPropertyConvertError("Invalid property element: '" + std::string(item) + "' is not an element of " +
                                    setType->Name);
      bits |= std::uint32_t{1} << v;
    }
    if (comma == std::string_view::npos) break;
    text = text.substr(comma + 1);
  }
  return bits;
}

// --- errors

void RaisePropKindError(const TPropInfo* prop, const char* helper) {
  throw EPropertyError(std::string("Invalid property type: ") + helper + " cannot access property " + Describe(prop));
}

void RaiseNoAccessor(const TPropInfo* prop, bool setter) {
  throw EPropertyError(std::string("Property ") + Describe(prop) + (setter ? " is read-only" : " is write-only"));
}

const TTypeInfo* GetSetElementType(const TTypeInfo* setType) { return setType->CompType; }

bool IsStoredProp(const TObject* instance, const TPropInfo* prop) {
  return prop->StoredProc ? prop->StoredProc(instance, prop) : prop->StoredConst;
}

bool IsDefaultPropValue(const TObject* instance, const TPropInfo* prop) {
  if (!prop->Getter) return false;
  switch (prop->Family) {
    case TValueFamily::Ordinal:
      if (prop->Kind == tkInt64) return GetInt64Prop(instance, prop) == 0;
      return prop->HasDefault() && GetOrdProp(instance, prop) == prop->Default;
    case TValueFamily::Float:
      return GetFloatProp(instance, prop) == 0.0;
    case TValueFamily::String: {
      std::string s;
      GetStrProp(instance, prop, s);
      return s.empty();
    }
    case TValueFamily::Object:
      return GetObjectProp(instance, prop) == nullptr;
    case TValueFamily::Method:
      return !GetMethodProp(instance, prop).Assigned();
    default:
      return false;
  }
}

// --- typed helpers

[[gnu::hot]] double GetFloatProp(const TObject* instance, const TPropInfo* prop) {
  return GetterOf<TFloatGetter>(instance, prop, TValueFamily::Float, "GetFloatProp")(instance, prop);
}
void SetFloatProp(TObject* instance, const TPropInfo* prop, double value) {
  SetterOf<TFloatSetter>(prop, TValueFamily::Float, "SetFloatProp")(instance, prop, value);
}

[[gnu::hot]] void GetStrProp(const TObject* instance, const TPropInfo* prop, std::string& out) {
  GetterOf<TStrGetter>(instance, prop, TValueFamily::String, "GetStrProp")(instance, prop, out);
}
std::string GetStrProp(const TObject* instance, const TPropInfo* prop) {
  std::string s;
  GetStrProp(instance, prop, s);
  return s;
}
void SetStrProp(TObject* instance, const TPropInfo* prop, const std::string& value) {
  SetterOf<TStrSetter>(prop, TValueFamily::String, "SetStrProp")(instance, prop, value);
}
std::u16string GetWideStrProp(const TObject* instance, const TPropInfo* prop) {
  if (prop->Family != TValueFamily::String) RaisePropKindError(prop, "GetWideStrProp");
  return Utf8ToWide(GetStrProp(instance, prop));
}
void SetWideStrProp(TObject* instance, const TPropInfo* prop, std::u16string_view value) {
  if (prop->Family != TValueFamily::String) RaisePropKindError(prop, "SetWideStrProp");
  SetStrProp(instance, prop, WideToUtf8(value));
}

TObject* GetObjectProp(const TObject* instance, const TPropInfo* prop) {
  return GetterOf<TObjGetter>(instance, prop, TValueFamily::Object, "GetObjectProp")(instance, prop);
}
void SetObjectProp(TObject* instance, const TPropInfo* prop, TObject* value) {
  auto setter = SetterOf<TObjSetter>(prop, TValueFamily::Object, "SetObjectProp");
  TClass cls = prop->PropType->ClassType;
  if (value && cls && !value->InheritsFrom(cls))
    throw EPropertyError("Invalid property value: an object of class " + value->ClassName() +
                         " cannot be stored in property " + Describe(prop));
  setter(instance, prop, value);
}
TClass GetObjectPropClass(const TPropInfo* prop) {
  if (prop->Kind != tkClass) RaisePropKindError(prop, "GetObjectPropClass");
  return prop->PropType->ClassType;
}

TMethod GetMethodProp(const TObject* instance, const TPropInfo* prop) {
  return GetterOf<TMethodGetter>(instance, prop, TValueFamily::Method, "GetMethodProp")(instance, prop);
}
void SetMethodProp(TObject* instance, const TPropInfo* prop, const TMethod& value) {
  SetterOf<TMethodSetter>(prop, TValueFamily::Method, "SetMethodProp")(instance, prop, value);
}

void GetVariantProp(const TObject* instance, const TPropInfo* prop, Variant& out) {
  GetterOf<TVariantGetter>(instance, prop, TValueFamily::Variant, "GetVariantProp")(instance, prop, out);
}
void SetVariantProp(TObject* instance, const TPropInfo* prop, const Variant& value) {
  SetterOf<TVariantSetter>(prop, TValueFamily::Variant, "SetVariantProp")(instance, prop, value);
}

std::string GetEnumProp(const TObject* instance, const TPropInfo* prop) {
  if (prop->Kind != tkEnumeration) RaisePropKindError(prop, "GetEnumProp");
  return GetEnumName(prop->PropType, GetOrdProp(instance, prop));
}
void SetEnumProp(TObject* instance, const TPropInfo* prop, std::string_view name) {
  if (prop->Kind != tkEnumeration) RaisePropKindError(prop, "SetEnumProp");
  SetOrdProp(instance, prop, EnumValueByName(prop->PropType, name));
}
std::string GetSetProp(const TObject* instance, const TPropInfo* prop, bool brackets) {
  if (prop->Kind != tkSet) RaisePropKindError(prop, "GetSetProp");
  return SetToString(prop->PropType, static_cast<std::uint32_t>(GetOrdProp(instance, prop)), brackets);
}
void SetSetProp(TObject* instance, const TPropInfo* prop, std::string_view text) {
  if (prop->Kind != tkSet) RaisePropKindError(prop, "SetSetProp");
  SetOrdProp(instance, prop, StringToSet(prop->PropType, text));
}

TClass CommonPropClass(const TObject* a, const TObject* b) {
  if (a->InheritsFrom(b->ClassType())) return b->ClassType();
  if (b->InheritsFrom(a->ClassType())) return a->ClassType();
  return nullptr;
}

bool CopyPlainProp(const TObject* source, TObject* target, const TPropInfo* prop) {
  switch (prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkSet:
    case tkWChar:
      SetOrdProp(target, prop, GetOrdProp(source, prop));
      return true;
    case tkInt64:
      SetInt64Prop(target, prop, GetInt64Prop(source, prop));
      return true;
    case tkFloat:
      SetFloatProp(target, prop, GetFloatProp(source, prop));
      return true;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(target, prop, GetStrProp(source, prop));
      return true;
    case tkMethod:
      SetMethodProp(target, prop, GetMethodProp(source, prop));
      return true;
    case tkVariant:
      SetVariantProp(target, prop, GetVariantProp(source, prop));
      return true;
    default:
      return false;
  }
}

}  // namespace vq
