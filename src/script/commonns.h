// The common namespace: the standard classes every script sees (TObject,
// TPersistent, TComponent, TCollection and its items, string lists, the bit
// set, streams and parser), the TDateTime type with its constants, and the
// date, number and conversion natives. Also the start-up routine that registers this library's namespaces.
#pragma once

#include "script/namespaces.h"

namespace vq::script {

class TCommonNameSpace : public TCommonScriptsNamespace {
 public:
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
};

// The program's common namespace.
TCommonNameSpace& CommonNameSpace();

// The common namespace's natives, in the groups that other compilers
// register on their own; registering a group twice changes nothing.
void RegisterScriptStrToFloatDef(TScriptEngine& engine);
void RegisterScriptDateTimeFunctions(TScriptEngine& engine);
void RegisterScriptNumberFunctions(TScriptEngine& engine);

// Registers the namespaces of the scripting library in the registry, in
// their unit order; once per process (later calls do nothing).
void RegisterScriptNamespaces();

}  // namespace vq::script
