// The price language: the small Pascal in which price types compute their
// prices from other prices and price constants. Its own language object, not
// the cash station's script engine: identifiers a formula does not declare
// are variables whose values the host supplies on every read (null
// included), and the only functions are those of the base price script
// (Min, Max, Power, Round, Trunc). Errors carry a message, a position and a
// unit. One script is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

// A value of the language: null, a number, a string or a Boolean.
struct TFormulaValue {
  enum TKind : uint8_t { pvNull, pvNumber, pvString, pvBoolean };
  TKind Kind = pvNull;
  double Number = 0;
  std::string Text;
  bool Bool = false;

  static TFormulaValue Null() { return {}; }
  static TFormulaValue Num(double v) { return {pvNumber, v, {}, false}; }
  static TFormulaValue Str(std::string v) { return {pvString, 0, std::move(v), false}; }
  static TFormulaValue Boolean(bool v) { return {pvBoolean, 0, {}, v}; }
  bool IsNull() const { return Kind == pvNull; }
  // Null or an empty string: an input without a value.
  bool IsEmpty() const { return Kind == pvNull || (Kind == pvString && Text.empty()); }
  // As the user reads it: "" for null, numbers with up to 15 digits, "True"/"False".
  std::string ToText() const;
};

// A function of the base price script: its name and declaration.
struct TPriceFunction {
  std::string Name;
  std::string Declaration;
};
// Min, Max, Power, Round and Trunc, in that order of the base script.
const std::vector<TPriceFunction>& PriceScriptFunctions();

// Round halves to even; Trunc toward zero; both to 64-bit integers.
double PriceRound(double x);
double PriceTrunc(double x);

// A compile error of a price script, raised as "%s[%s] %s" (unit, position, message).
VQ_DECLARE_EXCEPTION(EPriceScriptError, Exception);

class TPriceScript {
 public:
  // The host's answer for an undeclared variable, asked on every read.
  using TValueHandler = std::function<TFormulaValue(TPriceScript& script, const std::string& name)>;

  TPriceScript();
  ~TPriceScript();
  TPriceScript(const TPriceScript&) = delete;
  TPriceScript& operator=(const TPriceScript&) = delete;

  void SetLines(std::string text);
  const std::string& Lines() const { return text_; }

  // Compiles the lines; false with the error's message, position ("row:col")
  // and unit (empty: the script itself) set.
  bool Compile();
  bool Compiled() const;
  const std::string& ErrorMsg() const { return errorMsg_; }
  const std::string& ErrorPos() const { return errorPos_; }
  // The same position as numbers, counted from 1; 0 without an error.
  int ErrorRow() const { return errorRow_; }
  int ErrorCol() const { return errorCol_; }
  const std::string& ErrorUnit() const { return errorUnit_; }
  // "%s[%s] %s" of the last compile error.
  std::string ErrorText() const;
  // Compile, raising EPriceScriptError with ErrorText on failure.
  void CompileOrRaise();

  // Runs the compiled main block. A run-time error raises an Exception
  // whose message ends with " at row:col".
  void Execute();

  // The script's variables (declared globals, then undeclared identifiers,
  // each in order of first appearance); empty before a compilation.
  std::vector<std::string> Variables() const;
  // Whether the name is a variable the host supplies (not declared).
  bool IsHostVariable(std::string_view name) const;
  // The variable's own value, not asked from the handler; null when unknown.
  TFormulaValue GetVariable(std::string_view name) const;
  // Sets a variable's own value; false when the script has none of that name.
  bool SetVariable(std::string_view name, TFormulaValue value);
  // Every variable's own value back to null.
  void ClearVariables();
  // A read as the script reads it: through the handler for host variables.
  TFormulaValue ReadVariable(std::string_view name);
  // Whether a host variable other than except (any case) reads as null or ''.
  bool HasEmptyVariable(std::string_view except = "PRICE");

  TValueHandler OnGetVarValue;

  // Bounds of one run: statements, wall time on NowMs (0: none); OnYield is
  // called every few hundred statements.
  int64_t MaxSteps = 1'000'000;
  int64_t TimeoutMs = 0;
  std::function<int64_t()> NowMs;
  std::function<void()> OnYield;

  struct TProgram;

 private:
  std::string text_;
  std::unique_ptr<TProgram> program_;
  std::string errorMsg_, errorPos_, errorUnit_;
  int errorRow_ = 0, errorCol_ = 0;
};

}  // namespace vq
