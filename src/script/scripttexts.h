// The texts through which compile and run-time errors of scripts reach the
// user: one line per compile error, lines counted from the first line of the
// user's own script (the executor's generated prefix is subtracted).
#pragma once

#include <cstdint>
#include <string>

namespace vq::script {

class TScriptEngine;

// One line per error message of the last compilation, each ending in CR LF:
// "[Error] Unknown identifier Foo at line 3." (translated). A message on a
// line above lineOffset carries no line number and ends in ".".
void ScriptCompileErrorsText(const TScriptEngine& compiler, int lineOffset, std::string& text);

// The text of the last run-time error: "Exception: %s" for script and native
// exceptions, "Cannot Import %s" for routines this program does not provide,
// the engine's own text otherwise, each with " at line %d." or ".".
void ScriptRuntimeErrorText(const TScriptEngine& executor, int lineOffset, std::string& text);

// The value with its four bytes in reverse order.
constexpr uint32_t SwapBytes32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

}  // namespace vq::script
