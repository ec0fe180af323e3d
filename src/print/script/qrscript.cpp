#include "print/script/qrscript.h"

#include "print/graph/graphqrcode.h"
#include "rtl/sysutils.h"
#include "script/engine/engine.h"

namespace vq {

namespace {

TfrxVQ7QRcode& QRCodeOf(script::TNativeCall& call) {
  auto* code = dynamic_cast<TfrxVQ7QRcode*>(call.Object(0));
  if (!code) throw Exception("Invalid object");
  return *code;
}

bool registered = false;

}  // namespace

void TQRCodeScriptFunctions::RegisterCompileTimeTypes(script::TScriptEngine& engine) {
  if (engine.HasClass("TfrxVQ7QRcode")) return;
  engine.AddClass("TfrxVQ7QRcode", "TObject");
  engine.AddProperty(
      "TfrxVQ7QRcode", "Text", "string", script::pmReadWrite,
      [](script::TNativeCall& c) { c.Result() = script::TValue::Str(QRCodeOf(c).Text()); },
      [](script::TNativeCall& c) { QRCodeOf(c).SetText(c.Str(c.Count() - 1)); });
}

void TQRCodeScriptFunctions::RegisterRuntimeClasses(script::TScriptEngine& engine) {
  RegisterRuntimeClass(engine, TfrxVQ7QRcode::StaticClass());
}

TQRCodeScriptFunctions& QRCodeScriptFunctions() {
  static TQRCodeScriptFunctions* const functions = new TQRCodeScriptFunctions;
  return *functions;
}

void RegisterQRCodeScriptFunctions() {
  if (registered) return;
  script::GlobalScriptNamespaces().RegisterScriptNamespace(&QRCodeScriptFunctions());
  registered = true;
}

void UnregisterQRCodeScriptFunctions() {
  if (!registered) return;
  script::GlobalScriptNamespaces().UnregisterScriptNamespace(&QRCodeScriptFunctions());
  registered = false;
}

}  // namespace vq
