#include "script/mcrexecutor.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "core/system/tasks.h"
#include "domain/staff/access.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devicelookup.h"
#include "kernel/libmanager.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/clock.h"
#include "rtl/objecthandles.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "script/engine/engine.h"
#include "script/namespaces.h"
#include "script/scripttexts.h"
#include "script/vq7ns.h"

namespace vq::script {

tErrorDescr eMcrCompileError{.Code = 3104, .NoLastError = 1, .Format = "Compile error \"%s\" in mcr algorithms"};
tErrorDescr eMcrExecutionError{.Code = 3105, .NoLastError = 1, .Format = "Execution error \"%s\" in mcr algorithms"};
tErrorDescr eMcrTimeout{.Code = 3505, .Raise = 1, .NoLastError = 1, .Format = "MCR Script execution timeout elapsed."};
tErrorDescr eMcrCardLocked{.Code = 3525,
                           .Raise = 1,
                           .NoLastError = 1,
                           .Format = "Card data '%s' is locked by MCR Algorithm '%s' with reason: '%s'"};
tErrorDescr eMcrRecognised{.Code = 40, .NoLastError = 1, .Format = "%s"};

namespace {

constexpr const char* kFunctionParams =
    "(DeviceSignal: Integer; DeviceIdent: Integer; var Parameter: String): Boolean;";
constexpr const char* kCrLf = "\r\n";

std::string FunctionHeader(int32_t ident) { return "function MCR" + std::to_string(ident) + kFunctionParams; }

std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The script of an algorithm with its function header in front unless its
// first line is that header.
std::string AlgorithmFunctionText(TMcrAlgorithm* algorithm) {
  TStringList* script = algorithm->GetMcrScrpt();
  const std::string header = FunctionHeader(algorithm->GetIdent());
  std::string text;
  if (script->Count() == 0 || !SameText(Trimmed(script->Get(0)), header)) text = header + kCrLf;
  return text + script->Text();
}

void LogRecognised(const std::string& text) { ProcessErrorDescr(eMcrRecognised, {text}); }

std::string AlgorithmCode(TMcrAlgorithm* algorithm) { return std::to_string(algorithm->GetCode()); }

// The algorithms of collection 98 in collection order.
template <class F>
void ForEachAlgorithm(F&& f) {
  TReferentCollection* items = GetCollectionByRefNo(kMcrAlgorithmsRefNo, true, false);
  for (int32_t i = 0; items && i < items->GetCount(); ++i)
    if (auto* a = ObjectAs<TMcrAlgorithm>(static_cast<TObject*>(items->GetItem(i)))) f(a);
}

TMcrAlgorithm* AlgorithmByIdent(int32_t ident) {
  return ObjectAs<TMcrAlgorithm>(static_cast<TObject*>(FindItemByRefNo(kMcrAlgorithmsRefNo, ident, false)));
}

// The ident before the first "/" of a result line and the text after it.
int32_t SplitResultLine(const std::string& line, std::string& parameter) {
  const size_t slash = line.find('/');
  parameter = slash == std::string::npos ? std::string() : line.substr(slash + 1);
  int32_t ident = 0;
  const std::string head = line.substr(0, slash);
  std::from_chars(head.data(), head.data() + head.size(), ident);
  return ident;
}

bool ParseInt64(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
  auto [at, ec] = std::from_chars(begin, text.data() + text.size(), value);
  return ec == std::errc() && at == text.data() + text.size();
}

}  // namespace

// --- parse results

TMCRParseResult::~TMCRParseResult() { Clear(); }

void TMCRParseResult::Clear() {
  for (int i = 0; i < Count(); ++i) delete GetObject(i);
  TStringList::Clear();
}

void TMCRParseResult::Delete(int index) {
  if (index >= 0 && index < Count()) delete GetObject(index);
  TStringList::Delete(index);
}

TAlgorithmParseInfo* TMCRParseResult::Info(int index) const {
  return index >= 0 && index < Count() ? dynamic_cast<TAlgorithmParseInfo*>(GetObject(index)) : nullptr;
}

TMcrAlgorithm* TMCRParseResult::AlgorithmAt(int index) const {
  if (TAlgorithmParseInfo* info = Info(index)) return info->Algorithm;
  std::string parameter;
  return index >= 0 && index < Count() ? AlgorithmByIdent(SplitResultLine(Get(index), parameter)) : nullptr;
}

std::string TMCRParseResult::ParameterAt(int index) const {
  std::string parameter;
  if (index >= 0 && index < Count()) SplitResultLine(Get(index), parameter);
  return parameter;
}

tDLLParser::~tDLLParser() {
  if (Module) UnloadLibrary(Module);
}

// --- free functions

std::string MaskCardData(const std::string& data) {
  if (data.size() <= 4) return data;
  return std::string(data.size() - 4, '*') + data.substr(data.size() - 4);
}

std::string McrParserFileName(const std::string& dllName) {
  // A bare file name; a drive letter or ".." anywhere reads as a way out too.
  if (!IsPlainPathComponent(dllName) || dllName.find(':') != std::string::npos ||
      dllName.find("..") != std::string::npos)
    return {};
  std::string file = dllName;
  if (file.size() > 4 && SameText(file.substr(file.size() - 4), ".dll")) file = file.substr(0, file.size() - 4) + ".so";
  return file;
}

std::string McrConstantSection(int& lineCount) {
  std::string text;
  lineCount = 0;
  TReferentCollection* types = GetCollectionByRefNo(kInpDevTypesRefNo, true, false);
  for (int32_t i = 0; types && i < types->GetCount(); ++i) {
    auto* type = ObjectAs<TInpDevType>(static_cast<TObject*>(types->GetItem(i)));
    if (type == nullptr || type->FDeviceSignalConst.empty()) continue;
    text += type->FDeviceSignalConst + " = " + std::to_string(type->GetIdent()) + ";" + kCrLf;
    ++lineCount;
  }
  if (lineCount > 0) {
    text = std::string("const") + kCrLf + text;
    ++lineCount;
  }
  return text;
}

bool MatchMask(const std::string& mask, const std::string& input, std::string& parameter) {
  if (mask.empty()) {
    parameter = input;
    return true;
  }
  if (mask[0] == '*') {
    parameter.clear();
    return true;
  }
  const size_t star = mask.find('*');
  const std::string compared = mask.substr(0, star);
  if (star == std::string::npos ? input.size() != compared.size() : input.size() < compared.size()) return false;
  std::array<std::string, 26> fields;
  std::string restaurant;
  bool anyField = false;
  for (size_t i = 0; i < compared.size(); ++i) {
    const char m = compared[i];
    const char c = input[i];
    if (m == '+' || m == '-' || m == '/' || m == '=' || std::isdigit(static_cast<unsigned char>(m)) ||
        (m >= 'A' && m <= 'Z')) {
      if (c != m) return false;
    } else if (m == '?') {
    } else if ((m >= 'a' && m <= 'f') || (m >= 'i' && m <= 'n')) {
      fields[size_t(m - 'a')] += c;
      anyField = true;
    } else if (m == 'r') {
      restaurant += c;
    } else {
      return false;
    }
  }
  if (!restaurant.empty()) {
    const TUserRestaurant user = UserRestaurant();
    int64_t code = 0;
    if (user.Item == nullptr || !ParseInt64(restaurant, code) || code != user.Code) return false;
  }
  if (!anyField) {
    parameter = input.substr(0, compared.size());
    return true;
  }
  std::string out;
  for (char f = 'a'; f <= 'f'; ++f)
    if (!fields[size_t(f - 'a')].empty()) out += fields[size_t(f - 'a')] + ";";
  for (char f = 'i'; f <= 'n'; ++f) {
    const std::string& value = fields[size_t(f - 'a')];
    if (value.empty()) continue;
    int64_t number = 0;
    if (!ParseInt64(value, number)) return false;
    out += std::to_string(number) + ";";
  }
  out.pop_back();
  parameter = out;
  return true;
}

void AddParseResult(TStrings* results, int32_t algorithm, const std::string& parameter) {
  if (results == nullptr) return;
  const std::string line = std::to_string(algorithm) + "/" + parameter;
  auto* list = dynamic_cast<TMCRParseResult*>(results);
  if (list == nullptr) {
    results->Add(line);
    return;
  }
  auto info = std::make_unique<TAlgorithmParseInfo>();
  info->Algorithm = AlgorithmByIdent(algorithm);
  info->Parameter = parameter;
  if (info->Algorithm) {
    info->RefNo = int16_t(McrObjectRefNo(info->Algorithm->FObjType));
    if (info->RefNo != 0) info->ObjIdent = info->Algorithm->FObjID;
  }
  list->AddObject(line, info.get());
  info.release();
}

void DeclareMcrScriptLibraries(TScriptEngine& engine) {
  if (!engine.HasClass("TCashScreenHelper")) engine.AddClass("TCashScreenHelper", "TObject");
  RegisterStandardScriptFunctions(engine);
}

// --- the executor

TMcrExecutor::TMcrExecutor() : engine_(std::make_unique<TScriptEngine>()) {
  TScriptEngine& e = *engine_;
  e.OnCompileImport = [](TScriptEngine& engine) {
    GlobalScriptNamespaces().RegisterCompileTimeTypes(nullptr, engine);
    GlobalScriptNamespaces().RegisterRuntimeClasses(nullptr, engine);
  };
  e.OnCompileStart = [this](TScriptEngine& engine) {
    GlobalScriptNamespaces().RegisterCompileTimeFunctions(nullptr, engine);
    McrScriptLibrariesHook(engine);
    engine.AddGlobal("CASHSCREEN", "TCashScreenHelper");
    if (functionMode_)
      engine.AddGlobal("_EXEC_BOOL_RESULT", "BOOLEAN");
    else
      engine.AddGlobal("_EXEC_RESULT_STRINGS", "TSTRINGS");
    engine.RegisterFunction(
        "procedure MCRAlgorithmProcessed(Output: TStrings; const Algorithm: integer; const Parameter: string);",
        [](TNativeCall& c) {
          const int32_t ident = int32_t(c.Int(1));
          const std::string parameter = c.Str(2);
          TMcrAlgorithm* algorithm = AlgorithmByIdent(ident);
          LogRecognised("Script: Parameter=" + MaskCardData(parameter) +
                        " Algorighm.Code=" + (algorithm ? AlgorithmCode(algorithm) : std::string("0")));
          AddParseResult(dynamic_cast<TStrings*>(c.Object(0)), ident, parameter);
        });
    engine.AddGlobal("_EXEC_DEVICE_INPUT", "STRING");
    engine.AddGlobal("_EXEC_DEVICE_SIGNAL", "INTEGER");
    engine.AddGlobal("_EXEC_DEVICE_IDENT", "INTEGER");
  };
  e.OnAfterCall = [](TScriptEngine&, const TAfterCallInfo& info) {
    GlobalScriptNamespaces().AfterPropertyCall(info.Name, info.Write, info.Ok, *info.Call);
  };
  // The run's own guard replaces the engine's wall-time limit.
  e.Limits.TimeoutMs = 0;
  auto due = [this] {
    if (Now() - startMs_ <= kRunTimeoutMs) return false;
    timedOut_ = true;
    return true;
  };
  e.OnLine = [due](TScriptEngine&, int) {
    if (due()) return false;
    TaskYieldIfDue();
    return true;
  };
  e.OnYield = [due](TScriptEngine&) { return !due(); };
  e.OnExportCheck = [](std::string_view name) { return name != "!MAIN"; };
}

TMcrExecutor::~TMcrExecutor() = default;

int64_t TMcrExecutor::Now() const { return NowMs ? NowMs() : CurrentClock().NowMs(); }

void TMcrExecutor::SetScriptText(const std::string& text) {
  scriptText_ = text;
  needsCompile_ = true;
}

std::string TMcrExecutor::GetCompileErrorText() const {
  std::string text;
  ScriptCompileErrorsText(*engine_, constLines_, text);
  return text;
}

bool TMcrExecutor::CompileMcrScript(const std::string& functionName) {
  programText_ = McrConstantSection(constLines_) + scriptText_;
  if (functionMode_ && !functionName.empty())
    programText_ += std::string(kCrLf) + "var TestData: string;" + kCrLf + "begin" + kCrLf +
                    "  _EXEC_BOOL_RESULT := " + functionName + "(_EXEC_DEVICE_SIGNAL, _EXEC_DEVICE_IDENT, TestData);" +
                    kCrLf + "end.";
  compiledFunctionMode_ = functionMode_;
  const bool ok = engine_->Compile(programText_);
  needsCompile_ = !ok;
  if (!ok && raiseOnCompileError_) throw Exception(GetCompileErrorText());
  return ok;
}

bool TMcrExecutor::RunProgram() {
  GlobalScriptNamespaces().BindRuntimeObjects(nullptr, *engine_);
  auto setObject = [this](const char* name, TObject* object) {
    if (TValue* v = engine_->Global(name)) {
      v->Kind = TValue::vkInt;
      v->I = ObjectToHandle(object);
    }
  };
  setObject("CASHSCREEN", CashScreenHelperHook());
  if (functionMode_) {
    if (TValue* v = engine_->Global("_EXEC_BOOL_RESULT")) *v = TValue::Int(0);
  } else {
    setObject("_EXEC_RESULT_STRINGS", results_);
  }
  if (TValue* v = engine_->Global("_EXEC_DEVICE_INPUT")) *v = TValue::Str(deviceInput_);
  if (TValue* v = engine_->Global("_EXEC_DEVICE_SIGNAL")) *v = TValue::Int(DeviceSignal);
  if (TValue* v = engine_->Global("_EXEC_DEVICE_IDENT")) *v = TValue::Int(DeviceIdent);
  timedOut_ = false;
  const bool ok = engine_->RunMain();
  if (!ok && timedOut_) ProcessErrorDescr(eMcrTimeout, {});
  return ok;
}

bool TMcrExecutor::ExecuteFunction(const std::string& functionName) {
  if (!compiledFunctionMode_) needsCompile_ = true;
  functionMode_ = true;
  ScopeExit mode([this] { functionMode_ = false; });
  if (!scriptText_.empty() && needsCompile_ && !CompileMcrScript(functionName)) return false;
  deviceInput_.clear();
  startMs_ = Now();
  lastResult_ = false;
  if (!RunProgram()) {
    std::string text;
    ScriptRuntimeErrorText(*engine_, constLines_, text);
    throw Exception(text);
  }
  if (TValue* v = engine_->Global("_EXEC_BOOL_RESULT")) lastResult_ = v->I != 0;
  return true;
}

std::string TMcrExecutor::CollectScriptHeaders(const std::vector<int32_t>& deviceTypes) {
  std::string text;
  ForEachAlgorithm([&](TMcrAlgorithm* a) {
    if (!IsItemUsable(a) || a->FObjType != mtScriptHeader || a->FAlgType != mcrScript70 ||
        a->GetMcrScrpt()->Count() == 0)
      return;
    const bool serves = std::any_of(deviceTypes.begin(), deviceTypes.end(), [a](int32_t type) {
      return type >= 0 && type < 256 && a->GetMcrDevTypes()->Contains(type);
    });
    if (serves) text += kCrLf + a->GetMcrScrpt()->Text();
  });
  return text;
}

void TMcrExecutor::AddScriptAlgorithm(TMcrAlgorithm* algorithm) {
  if (algorithm->FObjType == mtScriptHeader || algorithm->GetMcrScrpt()->Count() == 0) return;
  const int32_t ident = algorithm->GetIdent();
  const std::string function = AlgorithmFunctionText(algorithm);
  if (singleCheck_) {
    const std::string kept = scriptText_;
    ScopeExit restore([&] { scriptText_ = kept; });
    scriptText_ = function + kCrLf + "var s: string; begin s := 'test'; MCR" + std::to_string(ident) + "(0,0,s); end.";
    if (!CompileMcrScript({})) return;
  }
  const size_t declStart = declarations_.size(), mainStart = mainBlock_.size();
  declarations_ += function;
  const std::string call = "MCR" + std::to_string(ident) + "(_EXEC_DEVICE_SIGNAL, _EXEC_DEVICE_IDENT, str)";
  mainBlock_ += std::string("str := _EXEC_DEVICE_INPUT;") + kCrLf;
  if (algorithm->FMCRDeviceIdent != 0)
    mainBlock_ += "if " + call + " and (_EXEC_DEVICE_IDENT=" + std::to_string(algorithm->FMCRDeviceIdent) + ") then";
  else
    mainBlock_ += "if " + call + " then";
  mainBlock_ +=
      std::string("  MCRAlgorithmProcessed(_EXEC_RESULT_STRINGS, ") + std::to_string(ident) + ", str);" + kCrLf;
  if (singleCheck_) checked_.push_back({declarations_.substr(declStart), mainBlock_.substr(mainStart)});
}

std::string TMcrExecutor::ProgramOf(const std::string& declarations, const std::string& mainBlock) {
  return declarations + kCrLf + "var str:string;" + kCrLf + "begin" + kCrLf + mainBlock + "end." + kCrLf;
}

bool TMcrExecutor::RunChecked() {
  // Each algorithm that compiled alone runs as a program of its own, so
  // algorithms whose texts clash still recognise their inputs.
  bool ok = true;
  for (const auto& [declarations, mainBlock] : checked_) {
    SetScriptText(ProgramOf(declarations, mainBlock));
    if (!CompileMcrScript({})) continue;
    ok = RunProgramLogged() && ok;
  }
  SetScriptText({});
  return ok;
}

bool TMcrExecutor::RunProgramLogged() {
  startMs_ = Now();
  if (RunProgram()) return true;
  std::string text;
  ScriptRuntimeErrorText(*engine_, 0, text);
  ProcessErrorDescr(eMcrExecutionError, {text});
  WriteToLog(3, programText_);
  SetScriptText({});
  return false;
}

void TMcrExecutor::AskParser(TMcrAlgorithm* algorithm, const std::string& input) {
  const std::string name = algorithm->FDLLName.Value();
  auto found = parsers_.find(name);
  if (found == parsers_.end()) {
    auto parser = std::make_unique<tDLLParser>();
    const std::string file = McrParserFileName(name);
    for (const auto& folder : file.empty() ? std::vector<std::filesystem::path>{} : LibraryFolders()) {
      parser->Module = LoadLibraryFromFolders((folder / file).string());
      if (parser->Module) break;
    }
    if (parser->Module)
      parser->ParseInputFunc = reinterpret_cast<tDLLParser::TParseInputFunc>(dlsym(parser->Module, "ParseInputFunc"));
    found = parsers_.emplace(name, std::move(parser)).first;
  }
  tDLLParser& parser = *found->second;
  if (parser.ParseInputFunc == nullptr) return;
  std::array<char, 256> output{};
  int32_t length = -1;
  try {
    length = parser.ParseInputFunc(DeviceSignal, DeviceIdent, input.c_str(), output.data());
  } catch (...) {
    return;
  }
  if (length < 0 || length > 255) return;
  const std::string parameter(output.data(), size_t(length));
  LogRecognised("DLL:" + name + " Parameter=" + MaskCardData(parameter) +
                " Algorithm.Code=" + AlgorithmCode(algorithm));
  AddParseResult(results_, algorithm->GetIdent(), parameter);
}

void TMcrExecutor::CollectAlgorithms(const std::string& raw, const std::string& substituted) {
  ForEachAlgorithm([&](TMcrAlgorithm* a) {
    const std::string& input = a->FLookUpTableMode == ltmBefProcess ? substituted : raw;
    if (!IsItemUsable(a) || !a->GetMcrDevTypes()->Contains(DeviceSignal)) return;
    if (a->FMCRDeviceIdent != 0 && a->FMCRDeviceIdent != DeviceIdent) return;
    std::string parameter;
    switch (a->FAlgType) {
      case mcrScript70:
        AddScriptAlgorithm(a);
        break;
      case mcrDLL70:
        AskParser(a, input);
        break;
      case mcrCheckPrefix: {
        const std::string& prefix = a->FPrefix.Value();
        if (input.compare(0, prefix.size(), prefix) != 0) break;
        parameter = input.substr(prefix.size());
        LogRecognised("Prefix:" + prefix + " Parameter=" + MaskCardData(parameter) +
                      " Algorithm.Code=" + AlgorithmCode(a));
        AddParseResult(results_, a->GetIdent(), parameter);
        break;
      }
      case mcrCheckMask:
        if (!MatchMask(a->FMCRMask.Value(), input, parameter)) break;
        LogRecognised("Mask:" + a->FMCRMask.Value() + " Parameter=" + MaskCardData(parameter) +
                      " Algorithm.Code=" + AlgorithmCode(a));
        AddParseResult(results_, a->GetIdent(), parameter);
        break;
      default:
        break;
    }
  });
}

bool TMcrExecutor::RunAlgorithms(int32_t deviceType, int32_t deviceIdent, TMCRParseResult* results,
                                 const std::string& raw) {
  if (deviceType < 0 || deviceType >= 256) return false;
  DeviceSignal = deviceType;
  DeviceIdent = deviceIdent;
  results_ = results;
  ScopeExit clear([this] {
    results_ = nullptr;
    singleCheck_ = false;
    checked_.clear();
  });
  declarations_.clear();
  mainBlock_.clear();
  std::string substituted;
  SubstituteBeforeProcessing(raw, substituted);
  CollectAlgorithms(raw, substituted);
  if (mainBlock_.empty()) return true;

  raiseOnCompileError_ = false;
  functionMode_ = false;
  if (compiledFunctionMode_) needsCompile_ = true;
  auto buildAndCompile = [this] {
    SetScriptText(ProgramOf(declarations_, mainBlock_));
    return CompileMcrScript({});
  };
  if (needsCompile_ && !buildAndCompile()) {
    singleCheck_ = true;
    declarations_.clear();
    mainBlock_.clear();
    if (results) results->Clear();
    CollectAlgorithms(raw, substituted);
    if (mainBlock_.empty()) return true;
    if (!buildAndCompile()) {
      ProcessErrorDescr(eMcrCompileError, {GetCompileErrorText()});
      WriteToLog(3, programText_);
      scriptText_.clear();
      deviceInput_ = raw;
      return RunChecked();
    }
  }
  deviceInput_ = raw;
  return RunProgramLogged();
}

bool TMcrExecutor::ProcessInput(int32_t deviceType, int32_t deviceIdent, TMCRParseResult* results,
                                const std::string& raw) {
  if (!RunAlgorithms(deviceType, deviceIdent, results, raw)) return false;
  if (results) {
    ApplyBlockList(results);
    ApplyLookUps(results);
    ApplyOnlyLonely(results);
    results->ProcessingFinished();
  }
  return true;
}

void TMcrExecutor::ApplyBlockList(TMCRParseResult* results) {
  for (int i = 0; i < results->Count(); ++i) {
    std::string parameter, reason;
    TMcrAlgorithm* algorithm = AlgorithmByIdent(SplitResultLine(results->Get(i), parameter));
    if (algorithm && algorithm->FLookUpTableMode == ltmBlockList && FindBlockListEntry(parameter, reason))
      ProcessErrorDescr(eMcrCardLocked, {MaskCardData(parameter), algorithm->GetCaption(false), reason});
  }
}

void TMcrExecutor::ApplyLookUps(TMCRParseResult* results) {
  for (int i = results->Count() - 1; i >= 0; --i) {
    TAlgorithmParseInfo* info = results->Info(i);
    std::string parameter;
    const int32_t ident = SplitResultLine(results->Get(i), parameter);
    TMcrAlgorithm* algorithm = info ? info->Algorithm : AlgorithmByIdent(ident);
    if (algorithm == nullptr || algorithm->FLookUpTableMode != ltmAftProcess || info == nullptr || info->RefNo == 0)
      continue;
    std::string text, key;
    int32_t object = 0;
    if (SubstituteAfterProcessing(parameter, text, object)) {
      key = parameter;
    } else {
      const size_t semicolon = parameter.find(';');
      key = parameter.substr(0, semicolon);
      if (!SubstituteAfterProcessing(key, text, object)) {
        results->Delete(i);
        continue;
      }
      text = semicolon == std::string::npos ? std::string() : parameter.substr(semicolon + 1);
    }
    info->Key = key;
    info->Parameter = text;
    info->ObjIdent = object;
    results->Put(i, std::to_string(ident) + "/" + text);
    LogRecognised("LookUpItem: RefNo=" + std::to_string(info->RefNo) + " Ident=" + std::to_string(object) +
                  " Parameter=" + MaskCardData(text));
  }
}

void TMcrExecutor::ApplyOnlyLonely(TMCRParseResult* results) {
  auto lonely = [results](int i) {
    TMcrAlgorithm* a = results->AlgorithmAt(i);
    return a != nullptr && a->FonlyLonely;
  };
  int count = 0;
  for (int i = 0; i < results->Count(); ++i) count += lonely(i) ? 1 : 0;
  if (count == 0) return;
  if (count == results->Count()) {
    while (results->Count() > 1) results->Delete(results->Count() - 1);
    return;
  }
  for (int i = results->Count() - 1; i >= 0; --i)
    if (lonely(i)) results->Delete(i);
}

}  // namespace vq::script
