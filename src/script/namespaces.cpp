#include "script/namespaces.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "rtl/classes.h"
#include "rtl/object.h"
#include "rtl/objecthandles.h"
#include "rtl/typinfo.h"
#include "script/engine/engine.h"
#include "script/executor.h"

namespace vq::script {

VQ_BEGIN_CLASS(TCommonScriptsNamespace)
VQ_END_CLASS

namespace {

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

struct TScriptClassRegistry {
  std::mutex Lock;
  std::map<std::string, TClass> ByName;
};

TScriptClassRegistry& ClassRegistry() {
  static TScriptClassRegistry registry;
  return registry;
}

// The property of an object's class by name, or what a namespace answers for it.
const TPropInfo* ResolveProp(TObject* object, std::string_view name) {
  if (const TPropInfo* p = object->ClassType()->FindProperty(name)) return p;
  return GlobalScriptNamespaces().FindPropInfo(object->ClassType(), name);
}

// The declared property record when the object is of the declaring class
// (records never move), else the property of that name on the object.
const TPropInfo* PropFor(TObject* object, TClass cls, const TPropInfo* declared) {
  if (object && object->InheritsFrom(cls)) return declared;
  const TPropInfo* prop = object ? ResolveProp(object, declared->Name) : nullptr;
  if (!prop) throw EPropertyError("Unknown property " + declared->Name);
  return prop;
}

// Reads a published property into a script value of its script type.
void ReadProp(TNativeCall& call, TClass cls, const TPropInfo* declared) {
  TObject* object = call.Object(0);
  const TPropInfo* prop = PropFor(object, cls, declared);
  TValue& r = call.Result();
  switch (prop->Kind) {
    case tkFloat:
      r.I = int64_t(GetFloatProp(object, prop) * double(kFixedScale));
      break;
    case tkString:
    case tkLString:
    case tkWString:
      r = TValue::Str(GetStrProp(object, prop));
      break;
    case tkClass:
      call.SetObject(r, GetObjectProp(object, prop));
      break;
    case tkSet: {
      const uint32_t bits = uint32_t(GetOrdProp(object, prop));
      r = TValue::Str(SString(32, '\0'));
      for (int i = 0; i < 32; ++i)
        if (bits & (1u << i)) r.S[size_t(i >> 3)] = char(r.S[size_t(i >> 3)] | (1 << (i & 7)));
      break;
    }
    default:
      r.I = GetInt64Prop(object, prop);
      break;
  }
}

void WriteProp(TNativeCall& call, TClass cls, const TPropInfo* declared) {
  TObject* object = call.Object(0);
  const TPropInfo* prop = PropFor(object, cls, declared);
  TValue& v = call.Param(call.Count() - 1);
  switch (prop->Kind) {
    case tkFloat:
      SetFloatProp(object, prop, double(v.I) / double(kFixedScale));
      break;
    case tkString:
    case tkLString:
    case tkWString:
      SetStrProp(object, prop, v.Text());
      break;
    case tkClass:
      SetObjectProp(object, prop, HandleToObject(int32_t(v.I)));
      break;
    case tkSet: {
      uint32_t bits = 0;
      for (int i = 0; i < 32; ++i)
        if ((static_cast<unsigned char>(v.S[size_t(i >> 3)]) >> (i & 7)) & 1) bits |= 1u << i;
      SetOrdProp(object, prop, bits);
      break;
    }
    default:
      SetInt64Prop(object, prop, v.I);
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------- proxy

bool TClassPropertyAccessProxy::IsSupportedProperty(const TPropInfo* prop) {
  switch (prop->Kind) {
    case tkInteger:
    case tkChar:
    case tkEnumeration:
    case tkFloat:
    case tkString:
    case tkSet:
    case tkClass:
    case tkMethod:
    case tkLString:
    case tkInt64:
      return true;
    default:
      return false;
  }
}

void TClassPropertyAccessProxy::AccessPropertyValue(TObject*, const TPropInfo*, bool& notHandled, int, TValue&) {
  notHandled = true;
}

std::string ScriptTypeNameOf(const TPropInfo* prop) {
  switch (prop->Kind) {
    case tkUnknown:
      return "unknown";
    case tkInteger:
      return "integer";
    case tkChar:
      return "char";
    case tkFloat:
      return "DOUBLE";
    case tkString:
    case tkLString:
      return "string";
    case tkWChar:
      return "widechar";
    case tkWString:
      return "widestring";
    case tkVariant:
      return "variant";
    case tkInt64:
      return "int64";
    default:
      return prop->PropType ? prop->PropType->Name : "unknown";
  }
}

bool TClassPropertyAccessProxy::DescribeProperty(const TPropInfo* prop, std::string& scriptName, int& mode,
                                                 std::string& scriptTypeName) {
  if (!IsSupportedProperty(prop)) return false;
  const bool readable = (mode == pmReadWrite || mode == pmReadOnly) && prop->HasGetter();
  const bool writable = (mode == pmReadWrite || mode == pmWriteOnly) && prop->HasSetter();
  if (!readable && !writable) return false;
  mode = readable && writable ? pmReadWrite : readable ? pmReadOnly : pmWriteOnly;
  scriptName = prop->Name;
  scriptTypeName = ScriptTypeNameOf(prop);
  return true;
}

TClassPropertyAccessProxy& DefaultPropertyAccessProxy() {
  static TClassPropertyAccessProxy proxy;
  return proxy;
}

// ---------------------------------------------------------------- namespace base

TCommonScriptsNamespace::~TCommonScriptsNamespace() {
  GlobalScriptNamespaces().UnregisterScriptNamespace(this);
  delete proxy_;
}

bool TCommonScriptsNamespace::HasOwnProxy() {
  Proxy();
  return proxy_ != nullptr;
}

TClassPropertyAccessProxy& TCommonScriptsNamespace::Proxy() {
  if (!proxyMade_) {
    proxyMade_ = true;
    proxy_ = NewPropertyProxy();
  }
  return proxy_ ? *proxy_ : DefaultPropertyAccessProxy();
}

const TPropInfo* TCommonScriptsNamespace::FindPropInfo(TClass, std::string_view) { return nullptr; }
void TCommonScriptsNamespace::GetRequiredNamespaces(TArrayOfClass& required) { required.clear(); }
void TCommonScriptsNamespace::RegisterRuntimeClasses(TScriptEngine&) {}
void TCommonScriptsNamespace::RegisterCompileTimeTypes(TScriptEngine&) {}
void TCommonScriptsNamespace::RegisterCompileTimeFunctions(TScriptEngine&) {}
void TCommonScriptsNamespace::BindRuntimeObjects(TScriptEngine&) {}

bool TCommonScriptsNamespace::RegisterCompileTimeClass(TScriptEngine& engine, TClass cls, int mode) {
  if (!cls) return true;
  if (engine.HasClass(cls->ClassName())) return true;
  TClass parent = cls->ClassParent();
  if (!parent || parent == TObject::StaticClass()) {
    if (!engine.HasClass("TObject")) engine.AddClass("TObject", "");
    if (cls == TObject::StaticClass() || !parent) return true;
  }
  if (cls != TPersistent::StaticClass()) {
    if (!parent || !parent->InheritsFrom(TPersistent::StaticClass())) return false;
    if (!RegisterCompileTimeClass(engine, parent, mode)) return false;
  }
  engine.AddClass(cls->ClassName(), parent ? parent->ClassName() : "TObject");
  // Properties from the last to the first, as the class library lists them.
  auto props = cls->Properties();
  for (auto it = props.rbegin(); it != props.rend(); ++it) {
    const TPropInfo* prop = *it;
    if (prop->DeclaringClass && prop->DeclaringClass != cls) continue;  // the ancestor declares it
    if (prop->Name.find('^') != std::string::npos) continue;
    std::string name, typeName;
    int m = mode;
    if (!Proxy().DescribeProperty(prop, name, m, typeName)) continue;
    if (prop->Kind == tkEnumeration && prop->PropType && !engine.HasType(typeName)) {
      std::string decl = "(";
      const auto& names = prop->PropType->Names();
      for (size_t i = 0; i < names.size(); ++i) decl += (i ? "," : "") + names[i];
      engine.AddType(typeName, decl + ")");
    }
    engine.AddProperty(
        cls->ClassName(), Upper(name), typeName, m, [cls, prop](TNativeCall& c) { ReadProp(c, cls, prop); },
        [cls, prop](TNativeCall& c) { WriteProp(c, cls, prop); });
  }
  return true;
}

bool TCommonScriptsNamespace::RegisterRuntimeClass(TScriptEngine& engine, TClass cls) {
  if (!cls) return true;
  TClass parent = cls->ClassParent();
  if (parent && parent != TObject::StaticClass() && cls != TPersistent::StaticClass()) {
    if (!parent->InheritsFrom(TPersistent::StaticClass())) return false;
    if (!RegisterRuntimeClass(engine, parent)) return false;
  }
  auto& registry = ClassRegistry();
  std::lock_guard lock(registry.Lock);
  registry.ByName[Upper(cls->ClassName())] = cls;
  if (parent == TObject::StaticClass()) registry.ByName["TOBJECT"] = TObject::StaticClass();
  return true;
}

bool TCommonScriptsNamespace::AddIntegerConstant(TScriptEngine& engine, std::string_view name, int64_t value) {
  return engine.AddConstant(name, "integer", TValue::Int(value));
}

void TCommonScriptsNamespace::AddTypeIfAbsent(TScriptEngine& engine, std::string_view name,
                                              std::string_view declaration) {
  if (!engine.HasType(name)) engine.AddType(name, declaration);
}

bool TCommonScriptsNamespace::SetGlobalObject(TScriptEngine& engine, std::string_view name, TObject* object) {
  TValue* v = engine.Global(name);
  if (!v) return false;
  v->Kind = TValue::vkInt;
  v->I = ObjectToHandle(object);
  return true;
}

TClass FindScriptClass(std::string_view name) {
  auto& registry = ClassRegistry();
  std::lock_guard lock(registry.Lock);
  auto it = registry.ByName.find(Upper(name));
  return it == registry.ByName.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- registry

TGlobalScriptNamespaces& GlobalScriptNamespaces() {
  static TGlobalScriptNamespaces* const registry = new TGlobalScriptNamespaces;
  return *registry;
}

void TGlobalScriptNamespaces::RegisterScriptNamespace(TCommonScriptsNamespace* ns) {
  list_.push_back({ns, 0});
  ordered_ = false;
}

void TGlobalScriptNamespaces::UnregisterScriptNamespace(TCommonScriptsNamespace* ns) {
  std::erase_if(list_, [&](const TEntry& e) { return e.Namespace == ns; });
  ordered_ = false;
}

TCommonScriptsNamespace* TGlobalScriptNamespaces::NamespaceAt(int index) const {
  return index >= 0 && index < int(list_.size()) ? list_[size_t(index)].Namespace : nullptr;
}

// Levels: the longest chain of requirements from a root. A requirement on a
// namespace that is not registered counts for nothing; a cycle raises.
void TGlobalScriptNamespaces::OrderNamespaces() {
  if (ordered_) return;
  const size_t n = list_.size();
  std::vector<std::vector<size_t>> requires_(n);
  for (size_t i = 0; i < n; ++i) {
    TArrayOfClass req;
    list_[i].Namespace->GetRequiredNamespaces(req);
    for (size_t j = 0; j < n; ++j)
      if (const TCommonScriptsNamespace& other = *list_[j].Namespace;
          std::find(req.begin(), req.end(), std::type_index(typeid(other))) != req.end())
        requires_[i].push_back(j);
  }
  std::vector<int> level(n, -1), state(n, 0);  // 0 new, 1 in progress, 2 done
  auto walk = [&](auto&& self, size_t i) -> int {
    if (state[i] == 2) return level[i];
    if (state[i] == 1) {
      const TCommonScriptsNamespace& ns = *list_[i].Namespace;
      throw EScriptNamespaceCycle("Script namespaces require each other in a cycle (" + std::string(typeid(ns).name()) +
                                  ")");
    }
    state[i] = 1;
    int l = 0;
    for (size_t j : requires_[i]) l = std::max(l, self(self, j) + 1);
    state[i] = 2;
    return level[i] = l;
  };
  for (size_t i = 0; i < n; ++i) list_[i].Level = walk(walk, i);
  std::stable_sort(list_.begin(), list_.end(), [](const TEntry& a, const TEntry& b) { return a.Level < b.Level; });
  ordered_ = true;
}

std::vector<int> TGlobalScriptNamespaces::Levels() {
  OrderNamespaces();
  std::vector<int> out;
  for (auto& e : list_) out.push_back(e.Level);
  return out;
}

bool TGlobalScriptNamespaces::Accepts(TCommonScriptExecutor* executor, TCommonScriptsNamespace* ns) const {
  return !executor || executor->AcceptsNamespace(ns);
}

void TGlobalScriptNamespaces::RegisterCompileTimeTypes(TCommonScriptExecutor* executor, TScriptEngine& engine) {
  OrderNamespaces();
  // TObject, TPersistent and TComponent exist before any namespace declares a class.
  if (!engine.HasClass("TObject")) engine.AddClass("TObject", "");
  if (!engine.HasClass("TPersistent")) engine.AddClass("TPersistent", "TObject");
  if (!engine.HasClass("TComponent")) engine.AddClass("TComponent", "TPersistent");
  for (auto& e : std::vector<TEntry>(list_))
    if (Accepts(executor, e.Namespace)) e.Namespace->RegisterCompileTimeTypes(engine);
}

void TGlobalScriptNamespaces::RegisterRuntimeClasses(TCommonScriptExecutor* executor, TScriptEngine& engine) {
  OrderNamespaces();
  for (auto& e : std::vector<TEntry>(list_))
    if (Accepts(executor, e.Namespace)) e.Namespace->RegisterRuntimeClasses(engine);
}

void TGlobalScriptNamespaces::RegisterCompileTimeFunctions(TCommonScriptExecutor* executor, TScriptEngine& engine) {
  for (auto& e : std::vector<TEntry>(list_))
    if (Accepts(executor, e.Namespace)) e.Namespace->RegisterCompileTimeFunctions(engine);
}

void TGlobalScriptNamespaces::BindRuntimeObjects(TCommonScriptExecutor* executor, TScriptEngine& engine) {
  for (auto& e : std::vector<TEntry>(list_))
    if (Accepts(executor, e.Namespace)) e.Namespace->BindRuntimeObjects(engine);
}

const TPropInfo* TGlobalScriptNamespaces::FindPropInfo(TClass cls, std::string_view name) {
  for (auto& e : list_)
    if (const TPropInfo* p = e.Namespace->FindPropInfo(cls, name)) return p;
  return nullptr;
}

void TGlobalScriptNamespaces::AfterPropertyCall(std::string_view procName, bool write, bool ok, TNativeCall& call) {
  if (!ok || procName.find("class:") == std::string_view::npos) return;
  // "class:" class "|" property "|" ...
  std::string_view rest = procName.substr(procName.find("class:") + 6);
  const size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return;
  const std::string_view className = rest.substr(0, bar);
  std::string_view propName = rest.substr(bar + 1);
  propName = propName.substr(0, propName.find('|'));
  if (!propName.empty() && propName.back() == '@') propName.remove_suffix(1);
  TClass cls = FindScriptClass(className);
  if (!cls) return;
  const TPropInfo* prop = cls->FindProperty(propName);
  if (!prop) return;
  TObject* instance = call.Object(0);
  if (!instance) return;
  TValue& value = write ? call.Param(call.Count() - 1) : call.Result();
  for (auto& e : list_) {
    if (!e.Namespace->HasOwnProxy()) continue;
    bool notHandled = true;
    e.Namespace->Proxy().AccessPropertyValue(instance, prop, notHandled, write ? amWrite : amRead, value);
    if (!notHandled) return;
  }
}

}  // namespace vq::script
