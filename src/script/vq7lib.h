// The plain functions, constants and record type that station scripts use
// beside the namespaces (system parameters by name, restaurant codes, item
// lookups, text conversions, functions that exist so station scripts compile
// everywhere), and the after-call hook that shows scaled amounts and
// quantities of reference items to scripts as numbers. Registered straight
// into an engine, at most once per engine.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/classes.h"
#include "rtl/hook.h"

namespace vq {
struct TPropInfo;
}

namespace vq::script {

class TScriptEngine;
struct TAfterCallInfo;

class TScriptImportMarker : public TPersistent {
  VQ_OBJECT(TScriptImportMarker, TPersistent)
};

// The library's "registered" flag in an engine is a type named after this
// class; it converts scaled properties once installed.
class TRefCollItemsMarker : public TScriptImportMarker {
  VQ_OBJECT(TRefCollItemsMarker, TScriptImportMarker)
 public:
  // "DOUBLE" for a scaled fixed-point type, else the engine's name of the kind.
  std::string ScriptTypeName(const TPropInfo* prop);
  // After a successful property read or write of a registered class's Int64
  // property of a scaled type: read divides by the factor, write multiplies
  // the engine's number by the factor over 10^6, truncated; overflow raises.
  void ScaledPropertyHook(TScriptEngine& engine, const TAfterCallInfo& info);
};

TRefCollItemsMarker& RefCollItemsMarker();

// Declares the library into the engine and makes its after-call handler the
// marker's ScaledPropertyHook; does nothing when the engine knows the marker.
void RegisterVQ7ScriptLibrary(TScriptEngine& engine);

// The employee of a card code as the reference server names it; 0 for none
// and on every failure of the look-up.
int32_t EmployeeOfCardCode(const std::string& cardCode);

// The text layout scripts start with: the script texts of the usable
// card-reader algorithms that are script headers, each with CR LF.
std::string ScriptHeaderText();
// Operation constants, then the item classes of the collections 0 to 203,
// read-only, with Ident and GetCategory bound.
void DeclareReferenceItemClasses(TScriptEngine& engine);

}  // namespace vq::script
