// Script namespaces: each declares its part of the scripts' vocabulary (types,
// constants, classes, natives, global objects) to a script engine and binds
// it before each run. All namespaces join one program-wide registry, which
// runs those an executor accepts, required namespaces first.
// The registry is filled at start-up on the main thread and read afterwards;
// passes run inside the calling executor's lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "rtl/classes.h"
#include "rtl/forward.h"
#include "rtl/sysutils.h"

namespace vq {
struct TPropInfo;
}

namespace vq::script {

class TScriptEngine;
class TNativeCall;
class TCommonScriptExecutor;
struct TValue;

using TArrayOfClass = std::vector<std::type_index>;

// Namespaces whose requirements form a cycle cannot be ordered.
VQ_DECLARE_EXCEPTION(EScriptNamespaceCycle, Exception);

// Access modes of declared classes and properties.
enum : int { pmReadWrite = 0, pmReadOnly = 1, pmWriteOnly = 2 };
enum : int { amRead = 1, amWrite = 2 };

// How a namespace exposes published properties to scripts.
class TClassPropertyAccessProxy {
 public:
  virtual ~TClassPropertyAccessProxy() = default;
  // Integer, char, enumeration, float, short string, set, class, method,
  // long string and Int64 properties.
  virtual bool IsSupportedProperty(const TPropInfo* prop);
  // Converts a value the engine has just read (mode amRead) or written
  // (amWrite); clears notHandled when it did. The base leaves it set.
  virtual void AccessPropertyValue(TObject* instance, const TPropInfo* prop, bool& notHandled, int mode, TValue& value);
  // Whether the property is exposed for the requested mode, under which name,
  // mode and script type name.
  virtual bool DescribeProperty(const TPropInfo* prop, std::string& scriptName, int& mode, std::string& scriptTypeName);
};

// The proxy shared by namespaces that make none of their own.
TClassPropertyAccessProxy& DefaultPropertyAccessProxy();

// The script type name of a property type ("integer", "DOUBLE", "string", or
// the type's own name for enumerations, sets and classes).
std::string ScriptTypeNameOf(const TPropInfo* prop);

class TCommonScriptsNamespace : public TPersistent {
  VQ_OBJECT(TCommonScriptsNamespace, TPersistent)

 public:
  TCommonScriptsNamespace() = default;
  ~TCommonScriptsNamespace() override;
  TCommonScriptsNamespace(const TCommonScriptsNamespace&) = delete;
  TCommonScriptsNamespace& operator=(const TCommonScriptsNamespace&) = delete;

  // Whether this is the GUI namespace, which executors of rules without a
  // screen leave out.
  virtual bool IsGUINamespace() const { return false; }
  // The namespace's own proxy, made on first use; null for the shared one.
  virtual TClassPropertyAccessProxy* NewPropertyProxy() { return nullptr; }
  bool HasOwnProxy();
  TClassPropertyAccessProxy& Proxy();
  // A property description for a name reflection does not know; null.
  virtual const TPropInfo* FindPropInfo(TClass cls, std::string_view name);
  // The namespace classes that must take part before this one.
  virtual void GetRequiredNamespaces(TArrayOfClass& required);
  virtual void RegisterRuntimeClasses(TScriptEngine& engine);
  virtual void RegisterCompileTimeTypes(TScriptEngine& engine);
  virtual void RegisterCompileTimeFunctions(TScriptEngine& engine);
  virtual void BindRuntimeObjects(TScriptEngine& engine);

  // Helpers for the namespaces. Declares cls with its ancestors up to
  // TPersistent and its published properties (names with "^" hidden) with the
  // mode asked; false for a class outside TPersistent.
  bool RegisterCompileTimeClass(TScriptEngine& engine, TClass cls, int mode);
  // Registers cls and its ancestors in the class registry scripts consult.
  bool RegisterRuntimeClass(TScriptEngine& engine, TClass cls);
  bool AddIntegerConstant(TScriptEngine& engine, std::string_view name, int64_t value);
  void AddTypeIfAbsent(TScriptEngine& engine, std::string_view name, std::string_view declaration);
  // Sets the script global of that name to the object; false without it.
  bool SetGlobalObject(TScriptEngine& engine, std::string_view name, TObject* object);

 private:
  TClassPropertyAccessProxy* proxy_ = nullptr;
  bool proxyMade_ = false;
};

class TGlobalScriptNamespaces {
 public:
  void RegisterScriptNamespace(TCommonScriptsNamespace* ns);
  // Removes a namespace (a unit going away; tests).
  void UnregisterScriptNamespace(TCommonScriptsNamespace* ns);
  int NamespaceCount() const { return int(list_.size()); }
  // Null outside 0 .. count - 1.
  TCommonScriptsNamespace* NamespaceAt(int index) const;

  // The passes, over the namespaces the executor accepts (all when it is
  // null), required ones first. A requirement cycle raises EScriptNamespaceCycle.
  void RegisterCompileTimeTypes(TCommonScriptExecutor* executor, TScriptEngine& engine);
  void RegisterRuntimeClasses(TCommonScriptExecutor* executor, TScriptEngine& engine);
  void RegisterCompileTimeFunctions(TCommonScriptExecutor* executor, TScriptEngine& engine);
  void BindRuntimeObjects(TCommonScriptExecutor* executor, TScriptEngine& engine);

  // The first answer of any namespace, in registry order; null when none.
  const TPropInfo* FindPropInfo(TClass cls, std::string_view name);
  // After a native call: offers property reads and writes ("class:" records)
  // to the proxies of namespaces that have their own.
  void AfterPropertyCall(std::string_view procName, bool write, bool ok, TNativeCall& call);

  // The level of each namespace after ordering, in the current order.
  std::vector<int> Levels();

 private:
  struct TEntry {
    TCommonScriptsNamespace* Namespace;
    int Level;
  };
  void OrderNamespaces();
  bool Accepts(TCommonScriptExecutor* executor, TCommonScriptsNamespace* ns) const;
  std::vector<TEntry> list_;
  bool ordered_ = false;
};

// The registry, created on first use.
TGlobalScriptNamespaces& GlobalScriptNamespaces();

// The class registry of scripts: the classes the namespaces' runtime passes
// registered, by name without regard to case; null when none.
TClass FindScriptClass(std::string_view name);

}  // namespace vq::script
