// Four small namespaces: CNS declares each usable price constant as a
// DOUBLE script constant C<ident>; NET tells the addresses of the servers
// above the station; DBG writes debug text to the program's log; WEB opens
// a web address, which the manager does not do.
#pragma once

#include <string>

#include "script/namespaces.h"

namespace vq::script {

class TCNSNameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(TCNSNameSpace, TCommonScriptsNamespace)

 public:
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
};

class TNETNameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(TNETNameSpace, TCommonScriptsNamespace)

 public:
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
  void BindRuntimeObjects(TScriptEngine& engine) override;
};

class TDBGNameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(TDBGNameSpace, TCommonScriptsNamespace)

 public:
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
  void BindRuntimeObjects(TScriptEngine& engine) override;
};

class TWEBNameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(TWEBNameSpace, TCommonScriptsNamespace)

 public:
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
  void BindRuntimeObjects(TScriptEngine& engine) override;
};

TCNSNameSpace& CNSNameSpace();
TNETNameSpace& NETNameSpace();
TDBGNameSpace& DBGNameSpace();
TWEBNameSpace& WEBNameSpace();

// The log level DBG writes to: the manager's detailed log.
inline constexpr int kScriptDebugLogLevel = 1;

}  // namespace vq::script
