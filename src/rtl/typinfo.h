// Run-time type information: type records (TTypeInfo), property records
// (TPropInfo), method pointers (TMethod, TEvent) and the typed property
// helpers (GetOrdProp, SetStrProp, ...). The object streams, the XML and SQL
// layers and the object inspector read and write objects only through these.
//
// Type records and property records are created once and never move; code
// compares their addresses. A C++ type maps to its type record through
// TypeInfoOf<T>(). A type the system declares as distinct over a plain C++
// type (TMoney over Int64) is a distinct C++ type too (VQ_TYPE, VQ_FIXED,
// VQ_LINK below), so registering its property finds its own record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rtl/forward.h"
#include "rtl/namedtype.h"
#include "rtl/set.h"
#include "rtl/sysutils.h"

namespace vq {

class Variant;

// A property read or written with a helper of the wrong kind, a missing
// accessor, or an object of the wrong class for a class-typed property.
VQ_DECLARE_EXCEPTION(EPropertyError, Exception);
// A text that names no value of an enumeration or set.
VQ_DECLARE_EXCEPTION(EPropertyConvertError, Exception);

// ---------------------------------------------------------------------------
// Kinds

enum TTypeKind : std::uint8_t {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray
};
using TTypeKinds = Set<TTypeKind>;

// The type kinds that carry a value in the published-property sense.
inline constexpr TTypeKinds tkAny = TTypeKinds::FromBits(0x3FFFE);
inline constexpr TTypeKinds tkProperties = TTypeKinds::FromBits(0x3FFFE);
inline constexpr TTypeKinds tkOrdinal{tkInteger, tkChar, tkEnumeration, tkSet, tkWChar};
inline constexpr TTypeKinds tkStrings{tkString, tkLString, tkWString};

enum TOrdType : std::uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong, otSQuad };
enum TFloatType : std::uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// The C++ value through which the helpers move a property's value.
enum class TValueFamily : std::uint8_t {
  None,      // arrays, records, interfaces: described, not accessed
  Ordinal,   // int64_t: integer, char, wide char, enumeration, set, Int64
  Float,     // double
  String,    // std::string (UTF-8): short, long and wide strings
  Object,    // TObject*
  Method,    // TMethod
  Variant,   // Variant
  DynArray,  // described, not accessed
};
TValueFamily FamilyOfKind(TTypeKind kind) noexcept;
// The class library's name of a kind ("tkInteger").
const char* TypeKindName(TTypeKind kind) noexcept;

// ---------------------------------------------------------------------------
// Type records

// One record per named type. Which fields mean something depends on Kind.
struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  std::string Name;

  // Ordinals (integer, char, wide char, enumeration, set, Int64).
  TOrdType OrdType = otSLong;
  std::int64_t MinValue = 0;
  std::int64_t MaxValue = 0;
  // Enumeration: the type whose value names apply (itself for a base type,
  // the enumeration it is cut from for a subrange or a named copy).
  const TTypeInfo* BaseType = nullptr;
  // Enumeration: the value names, ordinal 0 first (only on a base type).
  std::vector<std::string> EnumNames;
  // Set: the element type (an enumeration or a subrange).
  const TTypeInfo* CompType = nullptr;

  TFloatType FloatType = ftDouble;    // float
  int MaxLength = 0;                  // short string: at most this many bytes
  TClass ClassType = nullptr;         // class
  const void* Signature = nullptr;    // method: identifies the C++ signature
  const TTypeInfo* ElType = nullptr;  // dynamic array: element type
  // The record this one was declared over (TMoney: Int64), or null.
  const TTypeInfo* Underlying = nullptr;
  // Fixed-point integers: digits after the point (TMoney: 2).
  std::uint8_t Decimals = 0;

  // The names apply through BaseType; answers the base's names.
  const std::vector<std::string>& Names() const { return BaseType ? BaseType->EnumNames : EnumNames; }
};

// Record makers for the declaration macros. Each returns a new record by
// value; the caller keeps it in static storage so its address never changes.
TTypeInfo MakeOrdinalType(const char* name, TTypeKind kind, TOrdType ord, std::int64_t min, std::int64_t max);
TTypeInfo MakeFloatType(const char* name, TFloatType ft);
TTypeInfo MakeStringType(const char* name, TTypeKind kind, int maxLength = 0);
// "a, b, c" (the stringised enumerators) gives values 0, 1, 2 with those names.
TTypeInfo MakeEnumType(const char* name, const char* commaSeparatedNames);
TTypeInfo MakeSetType(const char* name, const TTypeInfo* elementType);
TTypeInfo MakeMethodType(const char* name, const void* signature);
TTypeInfo MakeDynArrayType(const char* name, const TTypeInfo* elementType);
// A distinct named type with the kind and data of base.
TTypeInfo MakeNamedType(const char* name, const TTypeInfo* base);
// A named fixed-point integer type with that many decimals.
TTypeInfo MakeFixedType(const char* name, const TTypeInfo* base, int decimals);

// Default type records of the built-in C++ types, found by overload (and by
// argument-dependent lookup for enumerations, sets, events and classes that
// their declaration macros give an overload of their own).
const TTypeInfo* TypeInfoFor(bool*);
const TTypeInfo* TypeInfoFor(char*);
const TTypeInfo* TypeInfoFor(char16_t*);
const TTypeInfo* TypeInfoFor(signed char*);
const TTypeInfo* TypeInfoFor(unsigned char*);
const TTypeInfo* TypeInfoFor(short*);
const TTypeInfo* TypeInfoFor(unsigned short*);
const TTypeInfo* TypeInfoFor(int*);
const TTypeInfo* TypeInfoFor(unsigned int*);
const TTypeInfo* TypeInfoFor(long*);
const TTypeInfo* TypeInfoFor(long long*);
const TTypeInfo* TypeInfoFor(unsigned long*);
const TTypeInfo* TypeInfoFor(unsigned long long*);
const TTypeInfo* TypeInfoFor(float*);
const TTypeInfo* TypeInfoFor(double*);
const TTypeInfo* TypeInfoFor(long double*);
const TTypeInfo* TypeInfoFor(std::string*);
const TTypeInfo* TypeInfoFor(Variant*);
template <class E>
const TTypeInfo* TypeInfoFor(std::vector<E>*);

template <class T>
const TTypeInfo* TypeInfoOf() {
  return TypeInfoFor(static_cast<std::remove_cvref_t<T>*>(nullptr));
}

template <class E>
const TTypeInfo* TypeInfoFor(std::vector<E>*) {
  static const TTypeInfo info = MakeDynArrayType("", TypeInfoOf<E>());
  return &info;
}

// Named records of the runtime that have no C++ type of their own.
const TTypeInfo* TypeInfo_WideString();   // UTF-8 std::string held as a wide string
const TTypeInfo* TypeInfo_ShortString();  // string[255]
const TTypeInfo* TypeInfo_TDateTime();    // double, days since 1899-12-30
const TTypeInfo* TypeInfo_TDate();
const TTypeInfo* TypeInfo_TTime();
const TTypeInfo* TypeInfo_TDTInterval();     // double, an interval in days
const TTypeInfo* TypeInfo_TComponentName();  // string

// The record of a type declared with one of the macros below.
#define VQ_TYPEINFO(Name) TypeInfo_##Name()

// The type record functions of a named type (found by overload and by name).
#define VQ_NAMED_RECORD_(Name, ...)                                                                    \
  inline const ::vq::TTypeInfo* TypeInfoFor(Name*) {                                                   \
    static const ::vq::TTypeInfo info = __VA_ARGS__;                                                   \
    return &info;                                                                                      \
  }                                                                                                    \
  inline const ::vq::TTypeInfo* TypeInfo_##Name() { return TypeInfoFor(static_cast<Name*>(nullptr)); } \
  static_assert(true)

// A distinct named type over a plain C++ type, at namespace scope: explicit
// conversion to and from CppType (Name(v), v.Value()), equality, ordering and
// hashing, no arithmetic:
//   VQ_TYPE(TGUIDString, std::string);   VQ_TYPE(THTTPPort, std::int32_t);
#define VQ_TYPE(Name, CppType)                           \
  struct Name final : ::vq::TNamedValue<Name, CppType> { \
    using TNamedValue::TNamedValue;                      \
  };                                                     \
  VQ_NAMED_RECORD_(Name, ::vq::MakeNamedType(#Name, ::vq::TypeInfoOf<CppType>()))

// A link to a reference item: its 32-bit ident as a type of its own.
//   VQ_LINK(TLinkToEmployee);
#define VQ_LINK(Name) VQ_TYPE(Name, std::int32_t)

// A fixed-point number held as an integer count of 10^-Decimals, which adds,
// subtracts and scales by a count (see TFixedValue); its record carries the
// decimals:   VQ_FIXED(TMoney, std::int64_t, 2);
#define VQ_FIXED(Name, CppType, Decimals)                          \
  struct Name final : ::vq::TFixedValue<Name, CppType, Decimals> { \
    using TFixedValue::TFixedValue;                                \
  };                                                               \
  VQ_NAMED_RECORD_(Name, ::vq::MakeFixedType(#Name, ::vq::TypeInfoOf<CppType>(), Decimals))

// A bounded 8-bit string (string[N]) over std::string: VQ_SHORTSTRING(String40, 40).
// Longer texts set through its property are cut to MaxLen.
#define VQ_SHORTSTRING(Name, MaxLen)                         \
  struct Name final : ::vq::TNamedValue<Name, std::string> { \
    using TNamedValue::TNamedValue;                          \
  };                                                         \
  VQ_NAMED_RECORD_(Name, ::vq::MakeStringType(#Name, ::vq::tkString, MaxLen))

// A named wide-string type over UTF-8 std::string.
#define VQ_WIDESTRING(Name)                                  \
  struct Name final : ::vq::TNamedValue<Name, std::string> { \
    using TNamedValue::TNamedValue;                          \
  };                                                         \
  VQ_NAMED_RECORD_(Name, ::vq::MakeNamedType(#Name, ::vq::TypeInfo_WideString()))

// An enumeration stored in one byte, with its value names, at namespace scope:
//   VQ_ENUM(TRecordStatus, rsActive, rsDeleted);
// Values run from 0 in order; explicit values are not allowed.
#define VQ_ENUM(Name, ...)                                                                             \
  enum Name : std::uint8_t { __VA_ARGS__ };                                                            \
  inline const ::vq::TTypeInfo* TypeInfoFor(Name*) {                                                   \
    static const ::vq::TTypeInfo info = ::vq::MakeEnumType(#Name, #__VA_ARGS__);                       \
    return &info;                                                                                      \
  }                                                                                                    \
  inline const ::vq::TTypeInfo* TypeInfo_##Name() { return TypeInfoFor(static_cast<Name*>(nullptr)); } \
  static_assert(true)

// A set over an enumeration declared with VQ_ENUM: VQ_SET(TDeviceTypes, TDeviceType);
#define VQ_SET(Name, Element)                                                                          \
  using Name = ::vq::Set<Element>;                                                                     \
  inline const ::vq::TTypeInfo* TypeInfoFor(Name*) {                                                   \
    static const ::vq::TTypeInfo info = ::vq::MakeSetType(#Name, ::vq::TypeInfoOf<Element>());         \
    return &info;                                                                                      \
  }                                                                                                    \
  inline const ::vq::TTypeInfo* TypeInfo_##Name() { return TypeInfoFor(static_cast<Name*>(nullptr)); } \
  static_assert(true)

// ---------------------------------------------------------------------------
// Enumeration and set names

// The name of an enumeration value; empty when the value is out of range.
std::string GetEnumName(const TTypeInfo* type, std::int64_t value);
// The value of a name (compared without case), or -1 when no value has it.
int GetEnumValue(const TTypeInfo* type, std::string_view name);
// As GetEnumValue, but an unknown name raises EPropertyConvertError.
int EnumValueByName(const TTypeInfo* type, std::string_view name);
// "a,b" (with brackets "[a,b]") from a set mask, elements in ordinal order.
std::string SetToString(const TTypeInfo* setType, std::uint32_t bits, bool brackets = false);
// The mask of a text "a,b" or "[a, b]"; an unknown element raises EPropertyConvertError.
std::uint32_t StringToSet(const TTypeInfo* setType, std::string_view text);

// ---------------------------------------------------------------------------
// Method pointers

// A method pointer: Code is the entry (a thunk taking Data first), Data the
// object (a TObject*). Readers may keep other values in Code (component
// streams store handler numbers) as long as such a method is never called.
struct TMethod {
  void* Code = nullptr;
  void* Data = nullptr;
  bool Assigned() const { return Code != nullptr; }
  friend bool operator==(const TMethod&, const TMethod&) = default;
};

// Identifies a C++ function signature; two method types with the same
// signature share it, so a published method fits an event of that signature.
template <class Sig>
inline constexpr char kSignatureTag = 0;
template <class Sig>
constexpr const void* SignatureOf() {
  return &kSignatureTag<Sig>;
}

namespace detail {
template <auto M>
struct MethodThunk;
template <class C, class R, class... A, R (C::*M)(A...)>
struct MethodThunk<M> {
  using Signature = R(A...);
  static R Call(void* data, A... args) {
    return (static_cast<C*>(static_cast<TObject*>(data))->*M)(std::forward<A>(args)...);
  }
};
}  // namespace detail

// A method bound to an object, with its signature known at compile time, so
// that it can only be stored in an event of the same signature.
template <class Sig>
struct TBoundMethod {
  TMethod Method;
};

// MethodOf<&TForm::ButtonClick>(this): the method pointer of one object's method.
template <auto M, class T>
auto MethodOf(T* object) {
  using Thunk = detail::MethodThunk<M>;
  TBoundMethod<typename Thunk::Signature> bound;
  bound.Method.Code = reinterpret_cast<void*>(&Thunk::Call);
  bound.Method.Data = static_cast<TObject*>(object);
  return bound;
}

// An event (a method-typed field): a TMethod that can be called with Sig.
template <class Sig>
class TEvent;
template <class R, class... A>
class TEvent<R(A...)> {
 public:
  using Signature = R(A...);
  TEvent() = default;
  TEvent(TBoundMethod<R(A...)> bound) : method_(bound.Method) {}  // NOLINT: implicit by design
  // From a raw method pointer; the caller vouches that Code fits Sig.
  explicit TEvent(const TMethod& method) : method_(method) {}

  explicit operator bool() const { return method_.Code != nullptr; }
  const TMethod& Method() const { return method_; }
  void SetMethod(const TMethod& method) { method_ = method; }
  void Clear() { method_ = {}; }

  R operator()(A... args) const {
    return reinterpret_cast<R (*)(void*, A...)>(method_.Code)(method_.Data, std::forward<A>(args)...);
  }

 private:
  TMethod method_;
};

// A named event type with a type record of its own, at namespace scope:
//   VQ_EVENT(TNotifyEvent, void(TObject* Sender));
#define VQ_EVENT(Name, ...)                                                                                \
  struct Name : ::vq::TEvent<__VA_ARGS__> {                                                                \
    using TEvent::TEvent;                                                                                  \
  };                                                                                                       \
  inline const ::vq::TTypeInfo* TypeInfoFor(Name*) {                                                       \
    static const ::vq::TTypeInfo info = ::vq::MakeMethodType(#Name, ::vq::SignatureOf<Name::Signature>()); \
    return &info;                                                                                          \
  }                                                                                                        \
  inline const ::vq::TTypeInfo* TypeInfo_##Name() { return TypeInfoFor(static_cast<Name*>(nullptr)); }     \
  static_assert(true)

VQ_EVENT(TNotifyEvent, void(TObject*));

// ---------------------------------------------------------------------------
// Property records

// Accessor thunks by value family. A thunk receives the property record so
// that indexed accessors can pass its Index.
struct TPropInfo;
using TPropThunk = void (*)();
using TOrdGetter = std::int64_t (*)(const TObject*, const TPropInfo*);
using TOrdSetter = void (*)(TObject*, const TPropInfo*, std::int64_t);
using TFloatGetter = double (*)(const TObject*, const TPropInfo*);
using TFloatSetter = void (*)(TObject*, const TPropInfo*, double);
using TStrGetter = void (*)(const TObject*, const TPropInfo*, std::string&);
using TStrSetter = void (*)(TObject*, const TPropInfo*, const std::string&);
using TObjGetter = TObject* (*)(const TObject*, const TPropInfo*);
using TObjSetter = void (*)(TObject*, const TPropInfo*, TObject*);
using TMethodGetter = TMethod (*)(const TObject*, const TPropInfo*);
using TMethodSetter = void (*)(TObject*, const TPropInfo*, const TMethod&);
using TVariantGetter = void (*)(const TObject*, const TPropInfo*, Variant&);
using TVariantSetter = void (*)(TObject*, const TPropInfo*, const Variant&);
using TStoredProc = bool (*)(const TObject*, const TPropInfo*);
// A text property's value where the object holds it (a field, or a getter
// that returns a reference): who only compares or appends it copies nothing.
using TStrRefGetter = const std::string& (*)(const TObject*, const TPropInfo*);

// How an accessor reaches the value (the class library's field or method specifier).
enum class TAccessKind : std::uint8_t { None, Field, Method, IndexedMethod, Custom };

// "nodefault": the Default of a property without a default value.
inline constexpr std::int64_t kNoDefault = INT32_MIN;
// The Index of a property without an index specifier.
inline constexpr std::int32_t kNoIndex = INT32_MIN;

struct TPropInfo {
  const TTypeInfo* PropType = nullptr;
  std::string Name;
  TAccessKind GetAccess = TAccessKind::None;
  TAccessKind SetAccess = TAccessKind::None;
  TPropThunk Getter = nullptr;  // one of the getter types above, by Family
  TPropThunk Setter = nullptr;
  // Set beside Getter for a text the object holds as such; null otherwise.
  TStrRefGetter StrRef = nullptr;
  // stored: a constant unless StoredProc is set (then a method, which
  // object writers do not evaluate).
  bool StoredConst = true;
  TStoredProc StoredProc = nullptr;
  std::int64_t Default = kNoDefault;
  std::int32_t Index = kNoIndex;
  // Position in the class's full property list (ancestors first).
  std::int16_t NameIndex = 0;
  TTypeKind Kind = tkUnknown;  // PropType->Kind, kept here for the fast path
  TValueFamily Family = TValueFamily::None;
  TClass DeclaringClass = nullptr;
  // Free for the maker of custom property records.
  const void* UserData = nullptr;

  bool HasGetter() const { return Getter != nullptr; }
  bool HasSetter() const { return Setter != nullptr; }
  bool HasDefault() const { return Default != kNoDefault; }
  bool StoredIsConstant() const { return StoredProc == nullptr; }
};

// Kind checks and missing accessors end here; each raises EPropertyError
// naming the property, its type and what was asked.
[[noreturn]] void RaisePropKindError(const TPropInfo* prop, const char* helper);
[[noreturn]] void RaiseNoAccessor(const TPropInfo* prop, bool setter);

// True when a value of the property's kind is read with GetOrdProp.
constexpr bool IsOrdKind(TTypeKind kind) {
  return kind == tkInteger || kind == tkChar || kind == tkEnumeration || kind == tkSet || kind == tkWChar;
}

// Property type accessors.
inline const TTypeInfo* GetPropTypeInfo(const TPropInfo* prop) { return prop->PropType; }
inline TTypeKind GetPropKind(const TPropInfo* prop) { return prop->Kind; }
// The element type of a set type.
const TTypeInfo* GetSetElementType(const TTypeInfo* setType);

// Whether the property is stored for this instance (a stored method is called).
bool IsStoredProp(const TObject* instance, const TPropInfo* prop);
// Whether the property's value equals its default (ordinals with a default,
// empty strings, zero floats, nil objects and methods, Int64 zero).
bool IsDefaultPropValue(const TObject* instance, const TPropInfo* prop);

// --- typed helpers. Each raises EPropertyError on a kind the helper does not
// serve and on a missing getter or setter. The ordinal paths are one check and
// one indirect call.

// Integer, char, wide char, enumeration, set (the mask).
inline std::int64_t GetOrdProp(const TObject* instance, const TPropInfo* prop) {
  if (!IsOrdKind(prop->Kind)) [[unlikely]]
    RaisePropKindError(prop, "GetOrdProp");
  if (!prop->Getter) [[unlikely]]
    RaiseNoAccessor(prop, false);
  return reinterpret_cast<TOrdGetter>(prop->Getter)(instance, prop);
}
inline void SetOrdProp(TObject* instance, const TPropInfo* prop, std::int64_t value) {
  if (!IsOrdKind(prop->Kind)) [[unlikely]]
    RaisePropKindError(prop, "SetOrdProp");
  if (!prop->Setter) [[unlikely]]
    RaiseNoAccessor(prop, true);
  reinterpret_cast<TOrdSetter>(prop->Setter)(instance, prop, value);
}
// Int64 and every ordinal kind.
inline std::int64_t GetInt64Prop(const TObject* instance, const TPropInfo* prop) {
  if (prop->Family != TValueFamily::Ordinal) [[unlikely]]
    RaisePropKindError(prop, "GetInt64Prop");
  if (!prop->Getter) [[unlikely]]
    RaiseNoAccessor(prop, false);
  return reinterpret_cast<TOrdGetter>(prop->Getter)(instance, prop);
}
inline void SetInt64Prop(TObject* instance, const TPropInfo* prop, std::int64_t value) {
  if (prop->Family != TValueFamily::Ordinal) [[unlikely]]
    RaisePropKindError(prop, "SetInt64Prop");
  if (!prop->Setter) [[unlikely]]
    RaiseNoAccessor(prop, true);
  reinterpret_cast<TOrdSetter>(prop->Setter)(instance, prop, value);
}

double GetFloatProp(const TObject* instance, const TPropInfo* prop);
void SetFloatProp(TObject* instance, const TPropInfo* prop, double value);

// Short, long and wide strings, as UTF-8. The out form reuses out's capacity.
void GetStrProp(const TObject* instance, const TPropInfo* prop, std::string& out);
std::string GetStrProp(const TObject* instance, const TPropInfo* prop);
void SetStrProp(TObject* instance, const TPropInfo* prop, const std::string& value);
// The same strings as UTF-16, for the boundaries that need wide text.
std::u16string GetWideStrProp(const TObject* instance, const TPropInfo* prop);
void SetWideStrProp(TObject* instance, const TPropInfo* prop, std::u16string_view value);

// Class-typed properties. Setting an object that is not of the property's
// class (or a descendant) raises.
TObject* GetObjectProp(const TObject* instance, const TPropInfo* prop);
void SetObjectProp(TObject* instance, const TPropInfo* prop, TObject* value);
// The class of a class-typed property.
TClass GetObjectPropClass(const TPropInfo* prop);

TMethod GetMethodProp(const TObject* instance, const TPropInfo* prop);
void SetMethodProp(TObject* instance, const TPropInfo* prop, const TMethod& value);

// Variant properties (Variant may be incomplete here; the value moves by reference).
void GetVariantProp(const TObject* instance, const TPropInfo* prop, Variant& out);
void SetVariantProp(TObject* instance, const TPropInfo* prop, const Variant& value);
template <class V = Variant>
V GetVariantProp(const TObject* instance, const TPropInfo* prop) {
  V value;
  GetVariantProp(instance, prop, value);
  return value;
}

// The class whose published properties two objects share: the ancestor of
// the two when one descends from the other, else null.
TClass CommonPropClass(const TObject* a, const TObject* b);
// Copies one plain-valued property (ordinal, Int64, float, string, method,
// variant) from source to target and answers true; other kinds (nested
// objects, interfaces, arrays) answer false for the caller to copy its way.
bool CopyPlainProp(const TObject* source, TObject* target, const TPropInfo* prop);

// Enumeration properties by value name; an unknown name raises EPropertyConvertError.
std::string GetEnumProp(const TObject* instance, const TPropInfo* prop);
void SetEnumProp(TObject* instance, const TPropInfo* prop, std::string_view name);
// Set properties as "a,b" (with brackets "[a,b]").
std::string GetSetProp(const TObject* instance, const TPropInfo* prop, bool brackets = false);
void SetSetProp(TObject* instance, const TPropInfo* prop, std::string_view text);

}  // namespace vq
