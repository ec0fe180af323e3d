#include "script/smallns.h"

#include "core/system/errors.h"
#include "domain/menu/prices.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "rtl/checkedint.h"
#include "rtl/sysutils.h"
#include "script/engine/engine.h"

namespace vq::script {

VQ_BEGIN_CLASS(TCNSNameSpace)
VQ_END_CLASS
VQ_BEGIN_CLASS(TObjectNameSpace)
VQ_END_CLASS
VQ_BEGIN_CLASS(TNETNameSpace)
VQ_END_CLASS
VQ_BEGIN_CLASS(TDBGNameSpace)
VQ_END_CLASS
VQ_BEGIN_CLASS(TWEBNameSpace)
VQ_END_CLASS

namespace {

// Price constants are money in hundredths; script DOUBLEs are millionths.
constexpr int64_t kMoneyToFixed = 10000;

}  // namespace

void TCNSNameSpace::RegisterCompileTimeFunctions(TScriptEngine& e) {
  // A program without the price constants (no references, tools) has none
  // to declare; one that has them waits for their load, which may raise.
  if (!CollectionByRefNo(kPriceConstantsRefNo)) return;
  TReferentCollection* constants = GetCollectionByRefNo(kPriceConstantsRefNo, true, true);
  for (int32_t i = 0; i < constants->GetCount(); ++i) {
    auto* constant = ObjectAs<TPriceConstant>(static_cast<TObject*>(constants->Item(i)));
    if (!constant || !RefItemIsUsable(constant)) continue;
    const std::string name = constant->GetScriptConstName();
    if (name.empty()) continue;
    e.AddConstant(name, "DOUBLE", TValue::Int(CheckedMul(constant->FValue.Value(), kMoneyToFixed)));
  }
}

void TObjectNameSpace::RegisterCompileTimeTypes(TScriptEngine& e) {
  if (!e.HasClass(ClassName())) e.AddClass(ClassName(), "TPersistent");
  DeclareMethods(e);
}

void TObjectNameSpace::RegisterRuntimeClasses(TScriptEngine& e) { RegisterRuntimeClass(e, ClassType()); }

void TObjectNameSpace::RegisterCompileTimeFunctions(TScriptEngine& e) {
  e.AddGlobal(globalName_, UpperCase(ClassName()));
}

void TObjectNameSpace::BindRuntimeObjects(TScriptEngine& e) { SetGlobalObject(e, globalName_, this); }

void TNETNameSpace::DeclareMethods(TScriptEngine& e) {
  e.AddMethod("TNETNameSpace", "function UpLinkIPAddr(const ALevel: integer): string;",
              [](TNativeCall& c) { c.Result() = TValue::Str(GetUpLinkIPAddr(int32_t(c.Int(1)))); });
  // The servers listen on one port whatever the level.
  e.AddMethod("TNETNameSpace", "function UpLinkIPPort(const ALevel: integer): WORD;",
              [](TNativeCall& c) { c.Result().I = 8080; });
}

void TDBGNameSpace::DeclareMethods(TScriptEngine& e) {
  e.AddMethod("TDBGNameSpace", "procedure dbgprint(const adbgtxt: string);",
              [](TNativeCall& c) { WriteToLog(kScriptDebugLogLevel, c.Str(1)); });
}

void TWEBNameSpace::DeclareMethods(TScriptEngine& e) {
  // Opening pages is a cash-station function; the manager accepts the call.
  e.AddMethod("TWEBNameSpace", "procedure browse(const AURL: string);", [](TNativeCall&) {});
}

TCNSNameSpace& CNSNameSpace() {
  static TCNSNameSpace* const ns = new TCNSNameSpace;
  return *ns;
}
TNETNameSpace& NETNameSpace() {
  static TNETNameSpace* const ns = new TNETNameSpace;
  return *ns;
}
TDBGNameSpace& DBGNameSpace() {
  static TDBGNameSpace* const ns = new TDBGNameSpace;
  return *ns;
}
TWEBNameSpace& WEBNameSpace() {
  static TWEBNameSpace* const ns = new TWEBNameSpace;
  return *ns;
}

}  // namespace vq::script
