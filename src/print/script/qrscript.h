// What scripts see of the graphic documents' QR Code object: the class
// TfrxVQ7QRcode with its Text, read and written. A namespace of the
// program-wide registry, so every script executor that accepts it declares
// the class. Registered at start-up on the main thread.
#pragma once

#include "script/namespaces.h"

namespace vq {

class TQRCodeScriptFunctions : public script::TCommonScriptsNamespace {
 public:
  void RegisterCompileTimeTypes(script::TScriptEngine& engine) override;
  void RegisterRuntimeClasses(script::TScriptEngine& engine) override;
};

// The namespace of the registry; made on first use.
TQRCodeScriptFunctions& QRCodeScriptFunctions();
// Joins the registry (idempotent) / leaves it (tests).
void RegisterQRCodeScriptFunctions();
void UnregisterQRCodeScriptFunctions();

}  // namespace vq
