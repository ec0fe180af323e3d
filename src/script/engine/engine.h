// The Pascal script compiler and bounded runtime under the scripting layer.
// A TScriptEngine compiles one program text against the natives, types,
// constants and globals registered into it, keeps the compiler messages, and
// runs the program's procedures by name within limits on steps, call depth,
// memory and time. One engine is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/engine/value.h"

namespace vq {
class TObject;
}

namespace vq::script {

// Compiler message codes; the scripting layer has its own templates for the
// first six and uses the engine's text for the others.
enum : int {
  ecUnknownIdentifier = 0,
  ecDuplicateIdentifier = 10,
  ecUnknownType = 12,
  ecInternalError = 15,
  ecLabelNotSet = 29,
  ecUnsatisfiedForward = 39,
  ecSyntaxError = 100,
  ecTypeMismatch = 101,
  ecInvalidParameters = 102,
  ecNotAVariable = 103,
  ecUnknownLabel = 104,
  hcVariableNeverUsed = 200,
};

enum class TMessageKind { mkHint, mkWarning, mkError };

struct TCompilerMessage {
  TMessageKind Kind = TMessageKind::mkError;
  int Code = 0;
  std::string Param;  // as written in the script (identifier, type name ...)
  std::string Text;   // the engine's own text, without kind and position
  int Row = 0;        // 1-based
  int Col = 0;        // 1-based
  int Pos = 0;        // 1-based character position in the program text
  // "[Error] : text" (kind, empty module name, text), the engine's own line.
  std::string MessageToString() const;
};

// Run-time error codes: 1 a call of a native that this program does not
// provide, 20 an exception raised by the script or a native; the others end
// a run that broke a limit or was aborted.
enum : int {
  erCannotImport = 1,
  erException = 20,
  erStepLimit = 30,
  erCallDepthLimit = 31,
  erMemoryLimit = 32,
  erTimeout = 33,
  erAborted = 34,
  erRange = 35,
  erNilObject = 36,
  erDivByZero = 37,
  erOverflow = 38,
};

struct TRuntimeError {
  int Code = 0;
  std::string Param;  // the import's name, the exception's message
  std::string Text;   // the engine's own text
  int ProcNo = -1;    // the procedure that was executing
  int Pos = 0;
  int Row = 0;
  int Col = 0;
};

struct TScriptLimits {
  int64_t MaxSteps = 50'000'000;   // statements and loop iterations per run
  int MaxDepth = 200;              // nested calls of script procedures
  int64_t MaxMemory = 64ll << 20;  // live bytes of strings and aggregates
  int64_t TimeoutMs = 60'000;      // wall time per run; 0: none
  std::function<int64_t()> NowMs;  // the clock for TimeoutMs; empty: the steady clock
};

class TScriptEngine;

// One call of a native routine: its parameters (var parameters are writable
// through Param), the result slot of a function and the engine.
class TNativeCall {
 public:
  TNativeCall(TScriptEngine& engine, TValue* params, int count, TValue* result)
      : engine_(engine), params_(params), count_(count), result_(result) {}
  int Count() const { return count_; }
  TValue& Param(int i) { return params_[i].Deref(); }
  int64_t Int(int i) { return Param(i).I; }
  double Float(int i) { return Param(i).D; }
  std::string Str(int i) { return Param(i).Text(); }
  // Object parameters and results cross as handles (null for nil and for
  // objects that no longer exist).
  TObject* Object(int i);
  void SetObject(TValue& target, TObject* object);
  TValue& Result() { return *result_; }
  TScriptEngine& Engine() { return engine_; }

 private:
  TScriptEngine& engine_;
  TValue* params_;
  int count_;
  TValue* result_;
};

using TNativeProc = std::function<void(TNativeCall&)>;

struct TProcedureInfo {
  std::string Name;
  int Number = 0;
  bool Native = false;    // registered or external
  bool Exported = false;  // own procedures only
};

// Info handed to the after-call hook: the native's record name ("class:Cls|Prop|..."
// for property readers and writers) and whether the call succeeded.
struct TAfterCallInfo {
  std::string_view Name;
  bool Write = false;
  bool Ok = true;
  TNativeCall* Call = nullptr;
};

struct TProgram;
struct TCtx;

class TScriptEngine {
 public:
  TScriptEngine();
  ~TScriptEngine();
  TScriptEngine(const TScriptEngine&) = delete;
  TScriptEngine& operator=(const TScriptEngine&) = delete;

  // Registers a native routine by its declaration text, e.g.
  // "function Days(const Count: integer): TDateTime;". Registering the same
  // text again changes nothing; false when the text does not parse or names
  // an unknown type (the routine is then not available).
  bool RegisterFunction(std::string_view declaration, TNativeProc proc);
  // Declares a type by name and declaration text ("(a, b)", "record ... end",
  // "_DOUBLE"); false when it does not parse or the name exists.
  bool AddType(std::string_view name, std::string_view declaration);
  bool HasType(std::string_view name) const;
  // Declares a constant of a known type; false when the name exists.
  bool AddConstant(std::string_view name, std::string_view typeName, TValue value);
  // Declares a global variable of a known type.
  bool AddGlobal(std::string_view name, std::string_view typeName);
  // Declares a class under its parent (empty for a root such as TObject);
  // false when a class of that name exists (it stays as it is).
  bool AddClass(std::string_view name, std::string_view parent);
  bool HasClass(std::string_view name) const;
  // Declares a property: its type name, followed by the index types of an
  // array property ("TCollectionItem integer"), and its mode (0 read and
  // write, 1 read only, 2 write only). The reader gets the object and the
  // indexes and sets Result; the writer gets the object, the indexes and
  // the value. Their records are named "class:Cls|Prop|read" and
  // "class:Cls|Prop@|write" for the after-call hook.
  bool AddProperty(std::string_view className, std::string_view name, std::string_view typeName, int mode,
                   TNativeProc reader, TNativeProc writer);
  // Declares a method by its declaration text ("function IndexOf(const S:
  // string): integer;"); the native gets the object as parameter 0. A
  // "constructor Create(...)" gets only the arguments and returns the new
  // object, which the script owns and may Free.
  bool AddMethod(std::string_view className, std::string_view declaration, TNativeProc proc);
  // Forgets every registration (natives, types, constants, globals, classes).
  void ClearImports();

  // Hooks. OnCompileImport runs first at every compilation (the place to
  // register types and natives), OnCompileStart after it; OnBeforeRun before
  // every run; OnLine before every statement (false aborts the run); OnYield
  // every few hundred statements and after long string work, where the
  // time bound is checked too (the place to let other tasks or the windows
  // in; false aborts the run); OnExportCheck decides which procedures are exported (default: all
  // but "!MAIN"); OnAfterCall after every native call.
  std::function<void(TScriptEngine&)> OnCompileImport;
  std::function<void(TScriptEngine&)> OnCompileStart;
  std::function<void(TScriptEngine&)> OnBeforeRun;
  std::function<bool(TScriptEngine&, int row)> OnLine;
  std::function<bool(TScriptEngine&)> OnYield;
  std::function<bool(std::string_view name)> OnExportCheck;
  std::function<void(TScriptEngine&, const TAfterCallInfo&)> OnAfterCall;

  TScriptLimits Limits;

  // Compiles the text; true without errors. Messages hold errors and hints.
  bool Compile(std::string_view text);
  bool Compiled() const;
  const std::vector<TCompilerMessage>& Messages() const { return messages_; }
  bool HasErrors() const;

  // Procedures of the compiled program: natives first, then the script's own
  // in declaration order, the main block last as "!MAIN".
  std::vector<TProcedureInfo> Procedures() const;
  // The number of an exported own procedure, case-insensitive; -1 if none.
  int FindProcedure(std::string_view name) const;
  // The parameter count and result presence of a procedure.
  int ParamCount(int procNo) const;
  bool IsFunction(int procNo) const;
  // Whether parameter i of a procedure is a var parameter / its type name.
  bool ParamIsVar(int procNo, int i) const;
  std::string ParamTypeName(int procNo, int i) const;
  // The kind of a parameter (i >= 0) or of the result (i = -1), for callers
  // that convert text to arguments and results to text.
  enum class TValueClass { vcNone, vcInteger, vcBoolean, vcChar, vcFixed, vcFloat, vcString, vcOther };
  TValueClass ValueClass(int procNo, int i) const;

  // Runs the main block / a procedure with positional arguments (var
  // parameters are written back into args). Globals keep their values
  // between runs of one compilation. False on a run-time error (LastError).
  bool RunMain();
  bool RunProcedure(int procNo, std::vector<TValue>& args, TValue* result = nullptr);
  const TRuntimeError& LastError() const { return error_; }
  // "Runtime error text at row:col" of the last error, the engine's own line.
  std::string LastErrorText() const;

  // For a native that waits (a network request): the milliseconds left of
  // the running run's time bound, -1 when it has none or nothing runs.
  int64_t RemainingMs() const;
  // Asked by such a native while it waits: the yield hook and the time bound
  // decide whether the run may go on. After false the native returns at
  // once, and the run then ends as aborted or timed out. True when nothing runs.
  bool KeepWaiting();

  // A global variable of the compiled program, case-insensitive; null if none.
  TValue* Global(std::string_view name);
  // The type name of a global ("INTEGER", "STRING", record types by name).
  std::string GlobalTypeName(std::string_view name) const;
  // A member of a record-typed global, by name; null if none.
  TValue* RecordMember(std::string_view global, std::string_view member);

  // Values the scripting layer keeps per engine (the executor, plug-ins).
  void* Tag = nullptr;

  // Implementation details shared by the engine's own units.
  struct TImports;
  TImports& Imports() { return *imports_; }
  TProgram* Program() { return program_.get(); }

 private:
  std::unique_ptr<TImports> imports_;
  std::unique_ptr<TProgram> program_;
  std::vector<TCompilerMessage> messages_;
  TRuntimeError error_;
  TCtx* running_ = nullptr;  // the run under way, for natives that wait
  bool RunEntry(int procNo, std::vector<TValue>* args, TValue* result);
};

// Fixed-point helpers: text to fixed (truncated toward zero); false on bad text.
bool TryTextToFixed(std::string_view text, int64_t& value);
std::string FixedToText(int64_t value);

}  // namespace vq::script
