// What layout scripts see of the layout engine: the layout classes with
// their members, the enumerations, the 24 layout functions over the report
// that runs, and the HTTP functions. Used by the layout-script interpreter
// when it declares a program.
#pragma once

namespace vq::script {
class TScriptEngine;
}

namespace vq {

// The layout classes at compile time, in the order scripts see them.
void DeclareLayoutClasses(script::TScriptEngine& engine);
// The layout classes in the class registry scripts consult at run time.
void RegisterLayoutRuntimeClasses(script::TScriptEngine& engine);
// CatName ... bVariable, over CurrentScriptReport().
void DeclareLayoutFunctions(script::TScriptEngine& engine);
// HttpGet, HttpPost and HttpLastErrorMessage.
void DeclareHttpFunctions(script::TScriptEngine& engine);

}  // namespace vq
