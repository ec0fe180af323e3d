#include "script/executor.h"

#include <cctype>

#include "core/system/tasks.h"
#include "rtl/clock.h"
#include "rtl/object.h"
#include "rtl/objecthandles.h"
#include "rtl/scopeguard.h"
#include "rtl/varrec.h"
#include "script/engine/engine.h"
#include "script/namespaces.h"
#include "script/scripttexts.h"

namespace vq::script {

TCommonScriptExecutor::TCommonScriptExecutor()
    : engine_(std::make_unique<TScriptEngine>()), section_(std::make_unique<tTaskCriticalSection>()) {
  InitTaskCriticalSection(*section_);
  TScriptEngine& e = *engine_;
  e.OnCompileImport = [this](TScriptEngine& engine) {
    GlobalScriptNamespaces().RegisterCompileTimeTypes(this, engine);
    GlobalScriptNamespaces().RegisterRuntimeClasses(this, engine);
  };
  e.OnCompileStart = [this](TScriptEngine& engine) {
    GlobalScriptNamespaces().RegisterCompileTimeFunctions(this, engine);
  };
  e.OnAfterCall = [](TScriptEngine&, const TAfterCallInfo& info) {
    GlobalScriptNamespaces().AfterPropertyCall(info.Name, info.Write, info.Ok, *info.Call);
  };
  // Time-outs read the process clock (a test's clock when one is installed);
  // long runs let other kernel tasks in when their switch interval is due.
  e.Limits.NowMs = [] { return CurrentClock().NowMs(); };
  e.OnYield = [](TScriptEngine&) {
    TaskYieldIfDue();
    return true;
  };
  // every procedure but the main block is exported
  e.OnExportCheck = [](std::string_view name) { return name != "!MAIN"; };
}

TCommonScriptExecutor::~TCommonScriptExecutor() = default;

bool TCommonScriptExecutor::NeedsRebuild() { return text_.empty(); }

void TCommonScriptExecutor::BuildScriptText(std::vector<std::string>&) {}

void TCommonScriptExecutor::BuildProgramText() {
  text_.clear();
  bool useDefault = true;
  if (OnGetScriptText) OnGetScriptText(text_, useDefault);
  if (useDefault) BuildScriptText(text_);
  text_.emplace_back("");
  text_.emplace_back("begin");
  text_.emplace_back("end.");
}

bool TCommonScriptExecutor::CompileIfNeeded() {
  if (compiled_ && !NeedsRebuild()) return true;
  BuildProgramText();
  std::string program;
  for (const std::string& line : text_) program += line + "\r\n";
  compiled_ = engine_->Compile(program);
  if (!compiled_) {
    std::string lines;
    ScriptCompileErrorsText(*engine_, 0, lines);
    messages_.clear();
    for (size_t at = 0; at < lines.size();) {
      const size_t end = lines.find("\r\n", at);
      messages_.push_back(lines.substr(at, end - at));
      at = end == std::string::npos ? lines.size() : end + 2;
    }
  }
  return compiled_;
}

bool TCommonScriptExecutor::BeginCall() {
  if (!CompileIfNeeded() || !CanRun()) return false;
  if (!EnterTaskCriticalSection(*section_, -1, false, true)) return false;
  ++callDepth_;
  return true;
}

TValue* TCommonScriptExecutor::AddParameters(std::initializer_list<TVarRec> values) {
  if (!CompileIfNeeded()) return nullptr;
  TValue* last = nullptr;
  for (const TVarRec& v : values) {
    switch (v.VType) {
      case vtInteger:
        params_.push_back(TValue::Int(v.VInteger()));
        break;
      case vtBoolean:
        params_.push_back(TValue::Int(v.VBoolean() ? 1 : 0));
        break;
      case vtString:
      case vtPChar:
      case vtAnsiString:
        params_.push_back(TValue::Str(v.VString()));
        break;
      case vtObject:
        params_.push_back(TValue::Int(ObjectToHandle(v.VObject())));
        break;
      default:
        continue;
    }
    last = &params_.back();
  }
  return last;
}

bool TCommonScriptExecutor::RunProcedure(std::string_view name) {
  if (!CompileIfNeeded()) return false;
  const int proc = engine_->FindProcedure(name);
  if (proc < 0) return false;
  GlobalScriptNamespaces().BindRuntimeObjects(this, *engine_);
  return engine_->RunProcedure(proc, params_);
}

void TCommonScriptExecutor::EndCall() {
  struct TLeave {
    TCommonScriptExecutor& e;
    ~TLeave() {
      if (e.callDepth_ > 0) {
        --e.callDepth_;
        LeaveTaskCriticalSection(*e.section_);
      }
    }
  } leave{*this};
  ScopeExit drop([&] { params_.clear(); });
  AfterCall();
}

std::vector<std::string> TCommonScriptExecutor::ProcedureNames() const {
  std::vector<std::string> names;
  for (const auto& p : engine_->Procedures())
    if (p.Exported) names.push_back(p.Name);
  return names;
}

}  // namespace vq::script
