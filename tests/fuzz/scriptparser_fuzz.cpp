// libFuzzer target: random text into the script compiler, and what compiles
// run within tight limits. Compile errors, run-time errors and limit breaches
// are what the target expects; a crash, a sanitizer report or an exception
// escaping the engine is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/engine/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vq::script::TScriptEngine engine;
  engine.Limits.MaxSteps = 20000;
  engine.Limits.MaxDepth = 64;
  engine.Limits.MaxMemory = 1 << 20;
  engine.RegisterFunction("function Twice(x: integer): integer;",
                          [](vq::script::TNativeCall& c) { c.Result().I = c.Int(0) * 2; });
  if (engine.Compile(text)) engine.RunMain();
  return 0;
}
