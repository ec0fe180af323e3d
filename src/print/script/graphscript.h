// Graphic documents' scripts on the program's script engine: the document's
// text compiled with every namespace of the registry, its objects of script
// classes (the QR Code object) as globals by their names, its functions
// called from [...] expressions and its procedures from objects' events.
#pragma once

#include <memory>

namespace vq {

class IGraphScript;
class TGraphReport;

// Compiles the document's script for one run; raises EGraphScriptError
// with the compiler's messages when it does not compile.
std::unique_ptr<IGraphScript> MakeGraphScript(TGraphReport& report);
// Installs MakeGraphScript as the documents' script engine; at start-up.
void RegisterGraphScriptEngine();

}  // namespace vq
