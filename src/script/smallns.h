// Four small namespaces: CNS declares each usable price constant as a
// DOUBLE script constant C<ident>; NET tells the addresses of the servers
// above the station; DBG writes debug text to the program's log; WEB opens
// a web address, which the manager does not do.
#pragma once

#include <string>
#include <utility>

#include "script/namespaces.h"

namespace vq::script {

class TCNSNameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(TCNSNameSpace, TCommonScriptsNamespace)

 public:
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
};

// A namespace that is itself the script global of its name, an object of
// its own class with the methods DeclareMethods adds.
class TObjectNameSpace : public TCommonScriptsNamespace {
  VQ_OBJECT(TObjectNameSpace, TCommonScriptsNamespace)

 public:
  explicit TObjectNameSpace(std::string globalName = {}) : globalName_(std::move(globalName)) {}
  void RegisterCompileTimeTypes(TScriptEngine& engine) override;
  void RegisterRuntimeClasses(TScriptEngine& engine) override;
  void RegisterCompileTimeFunctions(TScriptEngine& engine) override;
  void BindRuntimeObjects(TScriptEngine& engine) override;

 protected:
  virtual void DeclareMethods(TScriptEngine&) {}

 private:
  std::string globalName_;
};

class TNETNameSpace : public TObjectNameSpace {
  VQ_OBJECT(TNETNameSpace, TObjectNameSpace)

 public:
  TNETNameSpace() : TObjectNameSpace("NET") {}

 protected:
  void DeclareMethods(TScriptEngine& engine) override;
};

class TDBGNameSpace : public TObjectNameSpace {
  VQ_OBJECT(TDBGNameSpace, TObjectNameSpace)

 public:
  TDBGNameSpace() : TObjectNameSpace("DBG") {}

 protected:
  void DeclareMethods(TScriptEngine& engine) override;
};

class TWEBNameSpace : public TObjectNameSpace {
  VQ_OBJECT(TWEBNameSpace, TObjectNameSpace)

 public:
  TWEBNameSpace() : TObjectNameSpace("WEB") {}

 protected:
  void DeclareMethods(TScriptEngine& engine) override;
};

TCNSNameSpace& CNSNameSpace();
TNETNameSpace& NETNameSpace();
TDBGNameSpace& DBGNameSpace();
TWEBNameSpace& WEBNameSpace();

// The log level DBG writes to: the manager's detailed log.
inline constexpr int kScriptDebugLogLevel = 1;

}  // namespace vq::script
