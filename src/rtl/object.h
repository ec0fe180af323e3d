// TObject, the root of every class with run-time type information, and its
// class record TClassInfo: name, parent, virtual constructor, published
// properties (ancestors first, in declaration order), published methods,
// implemented interfaces. The class registry (RegisterClass, FindClass) maps
// names to class records for readers that create objects by class name.
//
// A class takes part by putting VQ_OBJECT(TFoo, TParent) in its body and, in
// exactly one .cpp, a registration block next to the class:
//
//   VQ_BEGIN_CLASS(TFoo)
//     VQ_PROP(Code, &TFoo::FCode, &TFoo::SetCode).Default(0);
//     VQ_PROP(Price, &TFoo::FPrice, &TFoo::FPrice);     // a TMoney field: record "TMoney"
//     VQ_PROP_T(Name, VQ_TYPEINFO(TComponentName), &TFoo::FName, &TFoo::SetName);
//     VQ_PROP(Active, &TFoo::GetActive, nullptr);
//     VQ_METHOD(ButtonClick);
//     VQ_IMPLEMENTS(IFooIntf);
//   VQ_END_CLASS
//
// The record is built on the first call of TFoo::StaticClass() (a
// function-local static, so initialisation order never matters) and lives
// until the process ends. FindClass by name knows a class once RegisterClass
// was called for it.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "rtl/forward.h"
#include "rtl/intf.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace vq {

// FindClass of a name that no registered class has.
VQ_DECLARE_EXCEPTION(EClassNotFound, Exception);
// Registering a second class under a taken name; creating a class without a
// fitting constructor; a class record that does not fit its registration.
VQ_DECLARE_EXCEPTION(EClassError, Exception);

template <class T>
class TClassBuilder;

// A published method: its name, its entry (TMethod::Code) and its signature.
struct TMethodInfo {
  std::string Name;
  void* Code = nullptr;
  const void* Signature = nullptr;
  TClass Class = nullptr;
};

// An implemented interface: its IID and how to reach it from the object.
struct TInterfaceEntry {
  TGUID IID;
  void* (*Get)(TObject*) = nullptr;        // the interface pointer, as void*
  IInterface* (*AsBase)(void*) = nullptr;  // that pointer seen as IInterface
};

class TObject {
 public:
  using TThisClass = TObject;
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  static TClass StaticClass();
  static TClassInfo* ClassRecordSlot();
  // The class record of the object's most derived registered class.
  virtual TClass ClassType() const;
  const std::string& ClassName() const;
  bool InheritsFrom(TClass cls) const;
  template <class T>
  bool Is() const {
    return InheritsFrom(T::StaticClass());
  }

  // The interface of the given IID with one counted reference, or false.
  bool GetInterface(const TGUID& iid, void** out);

  // The entry of a published method of this object's class (or an
  // ancestor), compared without case; null when there is none.
  void* MethodAddress(std::string_view name) const;
  // The published name of a method entry of this class, or empty.
  std::string MethodName(const void* code) const;

  // Called by Free before the destructor, while the object is still whole.
  virtual void BeforeDestruction() {}
  // BeforeDestruction, then delete. Call on an object allocated with new.
  void Free();
};

// Frees the object (when not null) and clears the pointer.
template <class T>
void FreeAndNil(T*& object) {
  if (T* p = std::exchange(object, nullptr)) p->Free();
}

// The object as T when it is one (or inherits from it), else null.
template <class T>
T* ObjectAs(TObject* object) {
  return object && object->InheritsFrom(T::StaticClass()) ? static_cast<T*>(object) : nullptr;
}

class TClassInfo {
 public:
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const std::string& ClassName() const { return name_; }
  TClass ClassParent() const { return parent_; }
  // True for this class and its descendants.
  bool InheritsFrom(TClass cls) const;
  // The type record of kind tkClass that names this class.
  const TTypeInfo* ClassTypeInfo() const { return &typeInfo_; }
  // A small number that identifies the class for the life of the process.
  std::uint32_t ClassId() const { return classId_; }

  // Published properties: ancestors' first, each class's in declaration
  // order; a property redeclared by a descendant keeps its ancestor's place.
  std::span<const TPropInfo* const> Properties() const { return props_; }
  int PropCount() const { return static_cast<int>(props_.size()); }
  // The property of that name (compared without case), or null.
  const TPropInfo* FindProperty(std::string_view name) const;

  // Published methods of this class and its ancestors, compared without case.
  const TMethodInfo* FindMethod(std::string_view name) const;
  const TMethodInfo* FindMethodByCode(const void* code) const;
  // The methods this class itself publishes, in declaration order.
  std::span<const TMethodInfo> OwnMethods() const { return methods_; }

  const TInterfaceEntry* FindInterface(const TGUID& iid) const;

  // Virtual constructors. Create makes an object of this class with its
  // parameterless constructor; CreateOwned one whose constructor takes an
  // owner (a TComponent's owner, a TCollectionItem's collection), which then
  // owns the result (a null owner leaves it to the caller). Both raise
  // EClassError when the class has no such constructor.
  bool CanCreate() const { return create_ != nullptr; }
  bool CanCreateOwned() const { return createOwned_ != nullptr; }
  std::unique_ptr<TObject> Create() const;
  TObject* CreateOwned(TObject* owner) const;

 private:
  template <class T>
  friend class TClassBuilder;
  friend class TObject;
  // A record with its name and type record only; the builder fills the rest.
  // Class-typed properties point at a record before it is built, which lets
  // a class (or two classes) refer to each other.
  explicit TClassInfo(const char* name);
  static TClassInfo* NewSlot(const char* name) { return new TClassInfo(name); }
  void Begin(TClass parent);
  // Empties a record whose building raised, so a later call starts afresh.
  void Reset();
  TPropInfo& AddProp(TPropInfo prop);
  void AddMethod(TMethodInfo method);
  void AddInterface(const TInterfaceEntry& entry);
  TClass Finish();

  std::string name_;
  TClass parent_;
  TTypeInfo typeInfo_;
  std::uint32_t classId_;
  std::deque<TPropInfo> ownProps_;  // a deque: records never move
  std::vector<const TPropInfo*> props_;
  std::vector<TMethodInfo> methods_;  // complete before the record is published
  std::vector<TInterfaceEntry> interfaces_;
  TObject* (*create_)() = nullptr;
  TObject* (*createOwned_)(TObject*) = nullptr;
  TClass (*ownerClass_)() = nullptr;
};

// --- the class registry (thread-safe)

// Registers the class and its ancestors by name. Registering the same class
// again does nothing; another class under a taken name raises EClassError.
void RegisterClass(TClass cls);
void RegisterClasses(std::initializer_list<TClass> classes);
void UnRegisterClass(TClass cls);
// The registered class of that name (compared without case), or null.
TClass GetClass(std::string_view name);
// As GetClass, but an unknown name raises EClassNotFound "Class %s not found".
TClass FindClass(std::string_view name);

// The class type record of a TObject descendant, found for T* properties.
template <class C>
requires std::is_base_of_v<TObject, C>
const TTypeInfo* TypeInfoFor(C**) {
  static_assert(std::is_same_v<typename C::TThisClass, C>, "the class lacks VQ_OBJECT");
  return C::ClassRecordSlot()->ClassTypeInfo();
}

// Inside the body of a class with run-time type information.
#define VQ_OBJECT(Class, Parent)                                    \
 public:                                                            \
  using inherited = Parent;                                         \
  using TThisClass = Class;                                         \
  static ::vq::TClass StaticClass();                                \
  static ::vq::TClassInfo* ClassRecordSlot();                       \
  ::vq::TClass ClassType() const override { return StaticClass(); } \
                                                                    \
 private:

// The registration block of a class (in one .cpp; see the top of this file).
#define VQ_BEGIN_CLASS(Class)                                                             \
  ::vq::TClassInfo* Class::ClassRecordSlot() {                                            \
    static ::vq::TClassInfo* const vq_slot = ::vq::TClassBuilder<Class>::NewSlot(#Class); \
    return vq_slot;                                                                       \
  }                                                                                       \
  ::vq::TClass Class::StaticClass() {                                                     \
    static const ::vq::TClass vq_class = [] {                                        \
      using Self = Class;                                                            \
      ::vq::TClassBuilder<Self> b(Class::ClassRecordSlot());
#define VQ_END_CLASS \
  return b.Finish(); \
  }                  \
  ();                \
  return vq_class;   \
  }

// A published property; Get and Set are a field, a getter or setter method
// (an indexed one takes the property's Index first), or nullptr for none.
#define VQ_PROP(Name, Get, Set) b.Prop<Get, Set>(#Name)
// The same with a type record other than the C++ type's own one; only for a
// runtime record that has no C++ type (TComponentName over std::string).
#define VQ_PROP_T(Name, TypeRecord, Get, Set) b.Prop<Get, Set>(#Name, TypeRecord)
#define VQ_METHOD(Name) b.Method<&Self::Name>(#Name)
#define VQ_IMPLEMENTS(Interface) b.Implements<Interface>()

// ---------------------------------------------------------------------------
// Builder internals

namespace detail {

template <class V>
struct IsSetType : std::false_type {};
template <class E>
struct IsSetType<Set<E>> : std::true_type {};
template <class V>
struct IsVectorType : std::false_type {};
template <class E, class A>
struct IsVectorType<std::vector<E, A>> : std::true_type {};

template <class V>
constexpr TValueFamily FamilyOfValue() {
  if constexpr (NamedValueType<V>) {
    return FamilyOfValue<typename V::BaseType>();
  } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V> || IsSetType<V>::value) {
    return TValueFamily::Ordinal;
  } else if constexpr (std::is_floating_point_v<V>) {
    return TValueFamily::Float;
  } else if constexpr (std::is_same_v<V, std::string>) {
    return TValueFamily::String;
  } else if constexpr (std::is_pointer_v<V>) {
    return std::is_base_of_v<TObject, std::remove_pointer_t<V>> ? TValueFamily::Object : TValueFamily::None;
  } else if constexpr (std::is_same_v<V, Variant>) {
    return TValueFamily::Variant;
  } else if constexpr (IsVectorType<V>::value) {
    return TValueFamily::DynArray;
  } else if constexpr (requires { typename V::Signature; }) {
    return std::is_base_of_v<TEvent<typename V::Signature>, V> ? TValueFamily::Method : TValueFamily::None;
  } else {
    return TValueFamily::None;
  }
}

template <class V>
constexpr std::int64_t ToOrd(const V& v) {
  if constexpr (NamedValueType<V>) {
    return ToOrd<typename V::BaseType>(v.Value());
  } else if constexpr (IsSetType<V>::value) {
    return static_cast<std::int64_t>(v.Bits());
  } else {
    return static_cast<std::int64_t>(v);
  }
}
template <class V>
constexpr V FromOrd(std::int64_t i) {
  if constexpr (NamedValueType<V>) {
    return V(FromOrd<typename V::BaseType>(i));
  } else if constexpr (IsSetType<V>::value) {
    return V::FromBits(static_cast<std::uint32_t>(i));
  } else if constexpr (std::is_same_v<V, bool>) {
    return i != 0;
  } else {
    return static_cast<V>(i);
  }
}

// Reads through a field, a getter or an indexed getter.
template <class T, auto M>
decltype(auto) Read(const TObject* o, const TPropInfo* p) {
  T* self = const_cast<T*>(static_cast<const T*>(o));
  using MP = decltype(M);
  if constexpr (std::is_member_object_pointer_v<MP>) {
    return (self->*M);
  } else if constexpr (std::is_invocable_v<MP, T*>) {
    return (self->*M)();  // not std::invoke: keeps M a constant the compiler inlines
  } else {
    return (self->*M)(p->Index);
  }
}

template <class MP>
struct SetterTraits;
template <class C, class V>
requires(!std::is_function_v<V>) struct SetterTraits<V C::*> {
  using Value = V;
  static constexpr bool kIndexed = false;
};
template <class C, class P>
struct SetterTraits<void (C::*)(P)> {
  using Value = std::remove_cvref_t<P>;
  static constexpr bool kIndexed = false;
};
template <class C, class I, class P>
struct SetterTraits<void (C::*)(I, P)> {
  using Value = std::remove_cvref_t<P>;
  static constexpr bool kIndexed = true;
};

template <class T, auto M, class V>
void Write(TObject* o, const TPropInfo* p, V&& v) {
  T* self = static_cast<T*>(o);
  using MP = decltype(M);
  if constexpr (std::is_member_object_pointer_v<MP>) {
    self->*M = std::forward<V>(v);
  } else if constexpr (SetterTraits<MP>::kIndexed) {
    (self->*M)(p->Index, std::forward<V>(v));
  } else {
    (self->*M)(std::forward<V>(v));
  }
}

template <auto M>
constexpr TAccessKind AccessKindOf(bool setter) {
  using MP = decltype(M);
  if constexpr (std::is_same_v<MP, std::nullptr_t>) {
    return TAccessKind::None;
  } else if constexpr (std::is_member_object_pointer_v<MP>) {
    return TAccessKind::Field;
  } else if constexpr (requires { SetterTraits<MP>::kIndexed; }) {
    return setter && SetterTraits<MP>::kIndexed ? TAccessKind::IndexedMethod : TAccessKind::Method;
  } else {
    return TAccessKind::Method;
  }
}

// Cuts an over-long value of a short string at its maximum length, on a
// UTF-8 character boundary.
std::string CutShortString(const std::string& value, std::size_t maxLength);

template <class T, auto G, class V>
struct Getters {
  static std::int64_t Ord(const TObject* o, const TPropInfo* p) { return ToOrd<V>(Read<T, G>(o, p)); }
  static double Float(const TObject* o, const TPropInfo* p) {
    return static_cast<double>(UnwrapNamed(Read<T, G>(o, p)));
  }
  static void Str(const TObject* o, const TPropInfo* p, std::string& out) { out = UnwrapNamed(Read<T, G>(o, p)); }
  static const std::string& StrRef(const TObject* o, const TPropInfo* p) { return Read<T, G>(o, p); }
  // The in-place getter of a text held as a std::string, else none.
  static TStrRefGetter RefFor() {
    using R = decltype(Read<T, G>(nullptr, nullptr));
    if constexpr (std::is_lvalue_reference_v<R> && std::is_same_v<std::remove_cvref_t<R>, std::string>)
      return &StrRef;
    else
      return nullptr;
  }
  static TObject* Obj(const TObject* o, const TPropInfo* p) { return Read<T, G>(o, p); }
  static TMethod Meth(const TObject* o, const TPropInfo* p) { return Read<T, G>(o, p).Method(); }
  template <class Var>
  static void Vari(const TObject* o, const TPropInfo* p, Var& out) {
    out = Read<T, G>(o, p);
  }
  static TPropThunk For() {
    constexpr TValueFamily f = FamilyOfValue<V>();
    if constexpr (f == TValueFamily::Ordinal)
      return reinterpret_cast<TPropThunk>(&Ord);
    else if constexpr (f == TValueFamily::Float)
      return reinterpret_cast<TPropThunk>(&Float);
    else if constexpr (f == TValueFamily::String)
      return reinterpret_cast<TPropThunk>(&Str);
    else if constexpr (f == TValueFamily::Object)
      return reinterpret_cast<TPropThunk>(&Obj);
    else if constexpr (f == TValueFamily::Method)
      return reinterpret_cast<TPropThunk>(&Meth);
    else if constexpr (f == TValueFamily::Variant)
      return reinterpret_cast<TPropThunk>(&Vari<V>);
    else
      return nullptr;
  }
};

template <class T, auto S, class V>
struct Setters {
  static void Ord(TObject* o, const TPropInfo* p, std::int64_t v) { Write<T, S>(o, p, FromOrd<V>(v)); }
  static void Float(TObject* o, const TPropInfo* p, double v) {
    if constexpr (NamedValueType<V>)
      Write<T, S>(o, p, V(static_cast<typename V::BaseType>(v)));
    else
      Write<T, S>(o, p, static_cast<V>(v));
  }
  static void Str(TObject* o, const TPropInfo* p, const std::string& v) {
    const int max = p->PropType->MaxLength;
    if (max > 0 && v.size() > static_cast<std::size_t>(max)) [[unlikely]]
      Write<T, S>(o, p, V(CutShortString(v, static_cast<std::size_t>(max))));
    else if constexpr (NamedValueType<V>)
      Write<T, S>(o, p, V(v));
    else
      Write<T, S>(o, p, v);
  }
  static void Obj(TObject* o, const TPropInfo* p, TObject* v) { Write<T, S>(o, p, static_cast<V>(v)); }
  static void Meth(TObject* o, const TPropInfo* p, const TMethod& m) {
    V e;
    e.SetMethod(m);
    Write<T, S>(o, p, std::move(e));
  }
  template <class Var>
  static void Vari(TObject* o, const TPropInfo* p, const Var& v) {
    Write<T, S>(o, p, v);
  }
  static TPropThunk For() {
    constexpr TValueFamily f = FamilyOfValue<V>();
    if constexpr (f == TValueFamily::Ordinal)
      return reinterpret_cast<TPropThunk>(&Ord);
    else if constexpr (f == TValueFamily::Float)
      return reinterpret_cast<TPropThunk>(&Float);
    else if constexpr (f == TValueFamily::String)
      return reinterpret_cast<TPropThunk>(&Str);
    else if constexpr (f == TValueFamily::Object)
      return reinterpret_cast<TPropThunk>(&Obj);
    else if constexpr (f == TValueFamily::Method)
      return reinterpret_cast<TPropThunk>(&Meth);
    else if constexpr (f == TValueFamily::Variant)
      return reinterpret_cast<TPropThunk>(&Vari<V>);
    else
      return nullptr;
  }
};

template <class T, auto M>
bool CallStored(const TObject* o, const TPropInfo* p) {
  T* self = const_cast<T*>(static_cast<const T*>(o));
  if constexpr (std::is_invocable_v<decltype(M), T*>) {
    return (self->*M)();
  } else {
    return (self->*M)(p->Index);
  }
}

// Checks a property's type record against its C++ value; raises EClassError.
void CheckPropFits(const char* className, const TPropInfo& prop, TValueFamily valueFamily);

}  // namespace detail

// Sets the details of one property being registered.
template <class T>
class TPropBuilder {
 public:
  explicit TPropBuilder(TPropInfo* prop) : prop_(prop) {}
  // The default value of an ordinal property (an integer, enumeration value,
  // Boolean or set).
  template <class V>
  TPropBuilder& Default(const V& value) {
    prop_->Default = detail::ToOrd<V>(value);
    return *this;
  }
  TPropBuilder& NoDefault() {
    prop_->Default = kNoDefault;
    return *this;
  }
  TPropBuilder& Stored(bool stored) {
    prop_->StoredConst = stored;
    prop_->StoredProc = nullptr;
    return *this;
  }
  // stored by a method of the class (bool() or bool(int index)).
  template <auto M>
  TPropBuilder& Stored() {
    prop_->StoredProc = &detail::CallStored<T, M>;
    return *this;
  }
  TPropBuilder& Index(std::int32_t index) {
    prop_->Index = index;
    return *this;
  }

 private:
  TPropInfo* prop_;
};

template <class T>
class TClassBuilder {
 public:
  static TClassInfo* NewSlot(const char* name) { return TClassInfo::NewSlot(name); }

  explicit TClassBuilder(TClassInfo* slot) : info_(slot) {
    // The record is emptied again if registration raises; Finish publishes it.
    info_->Begin(ParentClass());
    if constexpr (!std::is_abstract_v<T>) {
      if constexpr (std::is_default_constructible_v<T>) info_->create_ = []() -> TObject* { return new T(); };
      if constexpr (requires { typename T::TOwnerArg; }) {
        using O = typename T::TOwnerArg;
        if constexpr (std::is_constructible_v<T, O*>) {
          info_->createOwned_ = [](TObject* owner) -> TObject* { return new T(static_cast<O*>(owner)); };
          info_->ownerClass_ = &O::StaticClass;  // later: O may be T itself
        }
      }
    }
  }

  template <auto Get, auto Set = nullptr>
  TPropBuilder<T> Prop(const char* name, const TTypeInfo* type = nullptr) {
    using V = typename ValueOf<Get, Set>::type;
    constexpr TValueFamily family = detail::FamilyOfValue<V>();
    TPropInfo p;
    p.Name = name;
    p.PropType = type ? type : TypeInfoOf<V>();
    p.Kind = p.PropType->Kind;
    p.Family = FamilyOfKind(p.Kind);
    p.GetAccess = detail::AccessKindOf<Get>(false);
    p.SetAccess = detail::AccessKindOf<Set>(true);
    if constexpr (!std::is_same_v<decltype(Get), std::nullptr_t>) {
      p.Getter = detail::Getters<T, Get, V>::For();
      if constexpr (family == TValueFamily::String) p.StrRef = detail::Getters<T, Get, V>::RefFor();
    }
    if constexpr (!std::is_same_v<decltype(Set), std::nullptr_t>)
      p.Setter = detail::Setters<T, Set, typename SetValueOf<Set, V>::type>::For();
    detail::CheckPropFits(info_->ClassName().c_str(), p, family);
    return TPropBuilder<T>(&info_->AddProp(std::move(p)));
  }

  template <auto M>
  void Method(const char* name) {
    using Thunk = detail::MethodThunk<M>;
    TMethodInfo m;
    m.Name = name;
    m.Code = reinterpret_cast<void*>(&Thunk::Call);
    m.Signature = SignatureOf<typename Thunk::Signature>();
    info_->AddMethod(std::move(m));
  }

  template <class I>
  void Implements() {
    static_assert(std::is_base_of_v<IInterface, I> && std::is_convertible_v<T*, I*>);
    TInterfaceEntry e;
    e.IID = I::IID;
    e.Get = [](TObject* o) -> void* { return static_cast<I*>(static_cast<T*>(o)); };
    e.AsBase = [](void* p) -> IInterface* { return static_cast<I*>(p); };
    info_->AddInterface(e);
  }

  TClassBuilder(const TClassBuilder&) = delete;
  TClassBuilder& operator=(const TClassBuilder&) = delete;
  ~TClassBuilder() {
    if (info_) info_->Reset();
  }

  TClass Finish() {
    if constexpr (std::is_convertible_v<T*, IInterface*>) Implements<IInterface>();
    return std::exchange(info_, nullptr)->Finish();
  }

 private:
  static TClass ParentClass() {
    if constexpr (std::is_same_v<T, TObject>) {
      return nullptr;
    } else {
      static_assert(std::is_same_v<typename T::TThisClass, T>, "the class lacks VQ_OBJECT");
      return T::inherited::StaticClass();
    }
  }
  template <auto Get, auto Set>
  struct ValueOf {
    using type = std::remove_cvref_t<decltype(detail::Read<T, Get>(nullptr, nullptr))>;
  };
  template <auto Set>
  struct ValueOf<nullptr, Set> {
    using type = typename detail::SetterTraits<decltype(Set)>::Value;
  };
  template <auto Set, class V>
  struct SetValueOf {
    using type = typename detail::SetterTraits<decltype(Set)>::Value;
  };
  template <class V>
  struct SetValueOf<nullptr, V> {
    using type = V;
  };

  TClassInfo* info_;  // the class's slot; null once published
};

}  // namespace vq
