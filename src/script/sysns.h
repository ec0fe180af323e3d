// The SYS namespace: generic object helpers for scripts (class tests, class
// names, reading a published property of any object by name, objects to and
// from integer handles), reached through the global object SYS.
#pragma once

#include <cstdint>
#include <string>

#include "script/namespaces.h"

namespace vq::script {

class TSYSNameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(TSYSNameSpace, TCommonScriptsNamespace)

 public:
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
  void BindRuntimeObjects(TScriptEngine& engine) override;

  // Free for scripts.
  int32_t Tag = 0;
  std::string StrTag;
};

TSYSNameSpace& SYSNameSpace();

// The property reads of the host interface that SYS offers. Each answers
// false (with 0 or empty) for nil, a missing property and any error.
// "*ClassType" and "*ClassParent" give class ids; class-typed properties give
// the object's handle.
bool GetOrdProperty(TObject* object, std::string_view name, int32_t& value);
bool GetInt64Property(TObject* object, std::string_view name, int64_t& value);
bool GetStrProperty(TObject* object, std::string_view name, std::string& value);

}  // namespace vq::script
