// Card-reader (MCR) algorithm processing: one input from a device runs every
// algorithm of collection 98 that serves the device type (prefixes, masks,
// parser plug-ins and Pascal functions compiled into one program), then the
// block list, the after-processing look-ups and the onlyLonely rule are
// applied to the results, one "ident/parameter" line per recognising
// algorithm. One executor serves one caller at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/system/errors.h"
#include "rtl/hook.h"
#include "rtl/stringlist.h"

namespace vq {
class TMcrAlgorithm;
}

namespace vq::script {

class TScriptEngine;

extern tErrorDescr eMcrCompileError;    // 3104 (logged)
extern tErrorDescr eMcrExecutionError;  // 3105 (logged)
extern tErrorDescr eMcrTimeout;         // 3505
extern tErrorDescr eMcrCardLocked;      // 3525
extern tErrorDescr eMcrRecognised;      // 40 (logged)

// The object a script reaches as CASHSCREEN; the cash-screen library sets it
// at start-up. Null (a nil helper) until then.
inline Hook<TObject*()> CashScreenHelperHook{[]() -> TObject* { return nullptr; }};
// Declares the class TCashScreenHelper and the libraries MCR scripts compile
// against (the standard script functions). The default declares the class
// without members; the cash-screen library, which knows its members, takes
// this over at start-up.
void DeclareMcrScriptLibraries(TScriptEngine& engine);
inline Hook<void(TScriptEngine&)> McrScriptLibrariesHook{&DeclareMcrScriptLibraries};

// What one recognising algorithm made of an input.
class TAlgorithmParseInfo : public TObject {
 public:
  int16_t RefNo = 0;  // the collection of the designated object
  std::string Parameter;
  std::string Key;  // the look-up key an after-processing look-up matched
  int32_t ObjIdent = 0;
  TMcrAlgorithm* Algorithm = nullptr;  // not owned
};

// The results of one input: lines "%d/%s" (algorithm ident, parameter), each
// with its TAlgorithmParseInfo, which the list owns.
class TMCRParseResult : public TStringList {
 public:
  TMCRParseResult() = default;
  TMCRParseResult(std::string rawInput, int16_t deviceIdent, int32_t tag = 0)
      : RawInput(std::move(rawInput)), DeviceIdent(deviceIdent), Tag(tag) {}
  ~TMCRParseResult() override;
  void Clear() override;
  void Delete(int index) override;
  // Called when processing of the input has finished.
  virtual void ProcessingFinished() {}
  // Null for a line without parse information.
  TAlgorithmParseInfo* Info(int index) const;
  TMcrAlgorithm* AlgorithmAt(int index) const;
  std::string ParameterAt(int index) const;

  std::string RawInput;
  int16_t DeviceIdent = 0;
  int32_t Tag = 0;
};

// A parser plug-in: the module and its "ParseInputFunc" (null when missing).
class tDLLParser : public TObject {
 public:
  using TParseInputFunc = int32_t (*)(int32_t deviceType, int32_t deviceIdent, const char* input, char* output);
  ~tDLLParser() override;
  void* Module = nullptr;
  TParseInputFunc ParseInputFunc = nullptr;
};

class TMcrExecutor {
 public:
  static constexpr int64_t kRunTimeoutMs = 10'000;

  TMcrExecutor();
  ~TMcrExecutor();
  TMcrExecutor(const TMcrExecutor&) = delete;
  TMcrExecutor& operator=(const TMcrExecutor&) = delete;

  // Runs the algorithms of the device type (below 256) over raw; then the
  // block list (3525 raises), the look-ups and the onlyLonely rule, and
  // tells results it is finished. False when nothing ran or the program
  // failed (3104 and 3105 are logged). 3505 raises after 10 s of a run.
  bool ProcessInput(int32_t deviceType, int32_t deviceIdent, TMCRParseResult* results, const std::string& raw);
  void SetScriptText(const std::string& text);
  const std::string& ScriptText() const { return scriptText_; }
  // Compiles the script text wrapped to call the function (an empty name
  // runs the text as the program it is) and runs it once with empty test
  // data; compile and run errors raise. False when compiling failed while
  // compile errors do not raise.
  bool ExecuteFunction(const std::string& functionName);
  bool LastFunctionResult() const { return lastResult_; }
  // The compiler's messages, lines counted from the first script line.
  std::string GetCompileErrorText() const;
  // CR LF and the text of each usable script-header algorithm serving one of
  // the device types, in collection order.
  static std::string CollectScriptHeaders(const std::vector<int32_t>& deviceTypes);
  // The program text of the last compilation, constants included.
  const std::string& ProgramText() const { return programText_; }

  int32_t DeviceSignal = 0;
  int32_t DeviceIdent = 0;
  // The clock of the run-time guard (milliseconds); the process clock when empty.
  std::function<int64_t()> NowMs;

 private:
  bool RunAlgorithms(int32_t deviceType, int32_t deviceIdent, TMCRParseResult* results, const std::string& raw);
  void CollectAlgorithms(const std::string& raw, const std::string& substituted);
  void AddScriptAlgorithm(TMcrAlgorithm* algorithm);
  void AskParser(TMcrAlgorithm* algorithm, const std::string& input);
  bool CompileMcrScript(const std::string& functionName);
  bool RunProgram();
  // RunProgram; a run-time error is logged (3105) and clears the script text.
  bool RunProgramLogged();
  bool RunChecked();
  static std::string ProgramOf(const std::string& declarations, const std::string& mainBlock);
  int64_t Now() const;
  void ApplyBlockList(TMCRParseResult* results);
  void ApplyLookUps(TMCRParseResult* results);
  static void ApplyOnlyLonely(TMCRParseResult* results);

  std::unique_ptr<TScriptEngine> engine_;
  std::string scriptText_;
  std::string programText_;
  bool needsCompile_ = true;
  bool functionMode_ = false;
  bool compiledFunctionMode_ = false;
  bool lastResult_ = false;
  bool raiseOnCompileError_ = true;
  bool singleCheck_ = false;
  bool timedOut_ = false;
  std::string deviceInput_;
  int64_t startMs_ = 0;
  std::string declarations_;
  std::string mainBlock_;
  // Single-check mode: the declarations and main-block lines of each
  // algorithm that compiled alone.
  std::vector<std::pair<std::string, std::string>> checked_;
  TMCRParseResult* results_ = nullptr;
  int constLines_ = 0;
  std::map<std::string, std::unique_ptr<tDLLParser>> parsers_;
};

// "const" and one "%s = %d;" line per input device type with a signal
// constant, each with CR LF; empty without any. lineCount gets its lines.
std::string McrConstantSection(int& lineCount);

// Matches input against an MCR mask; parameter gets what the mask extracts.
bool MatchMask(const std::string& mask, const std::string& input, std::string& parameter);

// Adds "%d/%s" with its parse information (the algorithm, the RefNo of its
// object type and then its ObjID) to a parse result; a plain line to other lists.
void AddParseResult(TStrings* results, int32_t algorithm, const std::string& parameter);

// Card data as logs and error texts show it: the last four characters, "*"
// for each one before.
std::string MaskCardData(const std::string& data);

// The file a parser library name stands for inside the plug-in folder, or
// empty for a name that could leave it (separators, "..", absolute).
std::string McrParserFileName(const std::string& dllName);

}  // namespace vq::script
