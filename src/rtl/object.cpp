#include "rtl/object.h"
#include "rtl/objecthandles.h"
#include "rtl/sysutils.h"

#include <atomic>
#include <cctype>
#include <cstdint>
#include <map>
#include <mutex>

namespace vq {

namespace {

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::atomic<std::uint32_t> nextClassId{1};

struct Registry {
  std::mutex lock;
  std::map<std::string, TClass> byName;  // upper-case name -> class
};
Registry& TheRegistry() {
  static Registry* registry = new Registry;  // lives to the end of the process
  return *registry;
}

}  // namespace

// --- TObject

namespace {

// The handle table: handles given out are remembered both ways; an object's
// destructor drops its entry. Empty tables cost destructors one atomic load.
struct THandleTable {
  std::mutex Lock;
  std::map<std::int32_t, TObject*> ByHandle;
  std::map<const TObject*, std::int32_t> ByObject;
  std::int32_t Next = 0;
  std::atomic<std::size_t> Count{0};
};

THandleTable& Handles() {
  static THandleTable* const table = new THandleTable;
  return *table;
}

}  // namespace

std::int32_t ObjectToHandle(TObject* object) {
  if (!object) return 0;
  THandleTable& t = Handles();
  std::lock_guard lock(t.Lock);
  auto it = t.ByObject.find(object);
  if (it != t.ByObject.end()) return it->second;
  // Positive, never 0, never reused while the old owner may still be named.
  do t.Next = t.Next == INT32_MAX ? 1 : t.Next + 1;
  while (t.ByHandle.count(t.Next));
  t.ByHandle[t.Next] = object;
  t.ByObject[object] = t.Next;
  t.Count.store(t.ByHandle.size(), std::memory_order_relaxed);
  return t.Next;
}

TObject* HandleToObject(std::int32_t handle) {
  THandleTable& t = Handles();
  if (t.Count.load(std::memory_order_relaxed) == 0) return nullptr;
  std::lock_guard lock(t.Lock);
  auto it = t.ByHandle.find(handle);
  return it == t.ByHandle.end() ? nullptr : it->second;
}

TObject::~TObject() {
  THandleTable& t = Handles();
  if (t.Count.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard lock(t.Lock);
  auto it = t.ByObject.find(this);
  if (it == t.ByObject.end()) return;
  t.ByHandle.erase(it->second);
  t.ByObject.erase(it);
  t.Count.store(t.ByHandle.size(), std::memory_order_relaxed);
}

TClassInfo* TObject::ClassRecordSlot() {
  static TClassInfo* const slot = TClassInfo::NewSlot("TObject");
  return slot;
}

TClass TObject::StaticClass() {
  static const TClass cls = [] {
    TClassBuilder<TObject> b(ClassRecordSlot());
    return b.Finish();
  }();
  return cls;
}

TClass TObject::ClassType() const { return StaticClass(); }

const std::string& TObject::ClassName() const { return ClassType()->ClassName(); }

[[gnu::hot]] bool TObject::InheritsFrom(TClass cls) const { return ClassType()->InheritsFrom(cls); }

bool TObject::GetInterface(const TGUID& iid, void** out) {
  *out = nullptr;
  const TInterfaceEntry* e = ClassType()->FindInterface(iid);
  if (!e) return false;
  void* p = e->Get(this);
  if (!p) return false;
  e->AsBase(p)->_AddRef();
  *out = p;
  return true;
}

void* TObject::MethodAddress(std::string_view name) const {
  const TMethodInfo* m = ClassType()->FindMethod(name);
  return m ? m->Code : nullptr;
}

std::string TObject::MethodName(const void* code) const {
  const TMethodInfo* m = ClassType()->FindMethodByCode(code);
  return m ? m->Name : std::string();
}

void TObject::Free() {
  BeforeDestruction();
  delete this;
}

// --- TClassInfo

TClassInfo::TClassInfo(const char* name) : name_(name), parent_(nullptr), classId_(nextClassId.fetch_add(1)) {
  typeInfo_.Kind = tkClass;
  typeInfo_.Name = name_;
  typeInfo_.ClassType = this;
}

void TClassInfo::Begin(TClass parent) {
  parent_ = parent;
  if (parent_) props_.assign(parent_->props_.begin(), parent_->props_.end());
}

void TClassInfo::Reset() {
  parent_ = nullptr;
  ownProps_.clear();
  props_.clear();
  methods_.clear();
  interfaces_.clear();
  create_ = nullptr;
  createOwned_ = nullptr;
  ownerClass_ = nullptr;
}

[[gnu::hot]] bool TClassInfo::InheritsFrom(TClass cls) const {
  for (TClass c = this; c; c = c->parent_)
    if (c == cls) return true;
  return false;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
  for (const TPropInfo* p : props_)
    if (SameText(p->Name, name)) return p;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  for (TClass c = this; c; c = c->parent_)
    for (const TMethodInfo& m : c->methods_)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethodByCode(const void* code) const {
  if (!code) return nullptr;
  for (TClass c = this; c; c = c->parent_)
    for (const TMethodInfo& m : c->methods_)
      if (m.Code == code) return &m;
  return nullptr;
}

const TInterfaceEntry* TClassInfo::FindInterface(const TGUID& iid) const {
  for (TClass c = this; c; c = c->parent_)
    for (const TInterfaceEntry& e : c->interfaces_)
      if (e.IID == iid) return &e;
  return nullptr;
}

std::unique_ptr<TObject> TClassInfo::Create() const {
  if (!create_) throw EClassError("Class " + name_ + " cannot be created without arguments");
  return std::unique_ptr<TObject>(create_());
}

TObject* TClassInfo::CreateOwned(TObject* owner) const {
  if (!createOwned_) throw EClassError("Class " + name_ + " has no constructor that takes an owner");
  if (owner && !owner->InheritsFrom(ownerClass_()))
    throw EClassError("Class " + name_ + " cannot be owned by an object of class " + owner->ClassName());
  return createOwned_(owner);
}

TPropInfo& TClassInfo::AddProp(TPropInfo prop) {
  prop.DeclaringClass = this;
  for (std::size_t i = 0; i < props_.size(); ++i) {
    if (!SameText(props_[i]->Name, prop.Name)) continue;
    if (props_[i]->DeclaringClass == this)
      throw EClassError("Class " + name_ + " declares property " + prop.Name + " twice");
    // A redeclaration in a descendant takes the ancestor's place.
    prop.NameIndex = static_cast<std::int16_t>(i);
    ownProps_.push_back(std::move(prop));
    props_[i] = &ownProps_.back();
    return ownProps_.back();
  }
  prop.NameIndex = static_cast<std::int16_t>(props_.size());
  ownProps_.push_back(std::move(prop));
  props_.push_back(&ownProps_.back());
  return ownProps_.back();
}

void TClassInfo::AddMethod(TMethodInfo method) {
  method.Class = this;
  for (const TMethodInfo& m : methods_)
    if (SameText(m.Name, method.Name))
      throw EClassError("Class " + name_ + " publishes method " + method.Name + " twice");
  methods_.push_back(std::move(method));
}

void TClassInfo::AddInterface(const TInterfaceEntry& entry) {
  for (const TInterfaceEntry& e : interfaces_)
    if (e.IID == entry.IID) return;
  interfaces_.push_back(entry);
}

TClass TClassInfo::Finish() { return this; }

namespace detail {

void CheckPropFits(const char* className, const TPropInfo& prop, TValueFamily valueFamily) {
  if (FamilyOfKind(prop.Kind) != valueFamily || (valueFamily == TValueFamily::None && prop.Kind != tkUnknown))
    throw EClassError(std::string("Class ") + className + ", property " + prop.Name + ": type " + prop.PropType->Name +
                      " (" + TypeKindName(prop.Kind) + ") does not fit the C++ type of the property");
  if (prop.Kind == tkUnknown)
    throw EClassError(std::string("Class ") + className + ", property " + prop.Name + ": no type record");
}

std::string CutShortString(const std::string& value, std::size_t maxLength) {
  std::size_t n = maxLength;
  while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) --n;
  return value.substr(0, n);
}

}  // namespace detail

// --- registry

void RegisterClass(TClass cls) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  for (TClass c = cls; c; c = c->ClassParent()) {
    auto [it, inserted] = r.byName.emplace(UpperAscii(c->ClassName()), c);
    if (!inserted && it->second != c) throw EClassError("A class named " + c->ClassName() + " already exists");
  }
}

void RegisterClasses(std::initializer_list<TClass> classes) {
  for (TClass c : classes) RegisterClass(c);
}

void UnRegisterClass(TClass cls) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  auto it = r.byName.find(UpperAscii(cls->ClassName()));
  if (it != r.byName.end() && it->second == cls) r.byName.erase(it);
}

TClass GetClass(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard guard(r.lock);
  auto it = r.byName.find(UpperAscii(name));
  return it == r.byName.end() ? nullptr : it->second;
}

TClass FindClass(std::string_view name) {
  TClass c = GetClass(name);
  if (!c) throw EClassNotFound("Class " + std::string(name) + " not found");
  return c;
}

}  // namespace vq
