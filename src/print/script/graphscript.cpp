#include "print/script/graphscript.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "domain/model/namedclassifier.h"
#include "print/graph/graphfuncs.h"
#include "print/graph/graphreport.h"
#include "refs/items/referent.h"
#include "rtl/object.h"
#include "rtl/objecthandles.h"
#include "rtl/scopeguard.h"
#include "script/engine/engine.h"
#include "script/engine/value.h"
#include "script/executor.h"
#include "script/namespaces.h"

namespace vq {

namespace {

using script::TScriptEngine;
using script::TValue;
using TValueClass = TScriptEngine::TValueClass;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

TValue ToScript(const TGraphValue& value, TValueClass kind) {
  switch (kind) {
    case TValueClass::vcInteger:
    case TValueClass::vcBoolean:
      return TValue::Int(static_cast<int64_t>(value.AsNumber()));
    case TValueClass::vcFixed:
      return TValue::Int(std::llround(value.AsNumber() * double(script::kFixedScale)));
    case TValueClass::vcFloat:
      return TValue::Float(value.AsNumber());
    default:
      return TValue::Str(value.AsText());
  }
}

TGraphValue FromScript(const TValue& value, TValueClass kind) {
  switch (kind) {
    case TValueClass::vcString:
    case TValueClass::vcChar:
      return TGraphValue::Of(value.Text());
    case TValueClass::vcInteger:
    case TValueClass::vcBoolean:
      return TGraphValue::Of(static_cast<double>(value.I));
    case TValueClass::vcFixed:
      return TGraphValue::Of(double(value.I) / double(script::kFixedScale));
    case TValueClass::vcFloat:
      return TGraphValue::Of(value.D);
    default:
      if (value.Kind == TValue::vkInt) return TGraphValue::Of(static_cast<double>(value.I));
      if (value.Kind == TValue::vkFloat) return TGraphValue::Of(value.D);
      if (value.Kind == TValue::vkStr) return TGraphValue::Of(value.Text());
      return {};
  }
}

// Declares the reference item classes the layout's data answers, with the
// two classes the lookups return, as reference scripts know them.
void DeclareReportClasses(TScriptEngine& e) {
  static script::TCommonScriptsNamespace* const declarer = new script::TCommonScriptsNamespace;
  std::vector<TClass> classes = ReportItemClasses();
  classes.push_back(TReferentItem::StaticClass());
  classes.push_back(TCustomNamedClassifierItem::StaticClass());
  for (TClass cls : classes) {
    declarer->RegisterCompileTimeClass(e, cls, script::pmReadOnly);
    declarer->RegisterRuntimeClass(e, cls);
  }
}

// The report functions as a document's script sees them: items by number or
// code as objects of their classes, amounts in words, and the layout's
// variables that the installed callbacks know, as string globals.
void DeclareReportFunctions(TScriptEngine& e) {
  DeclareReportClasses(e);
  e.RegisterFunction("function getItemBySIFRNum(ColName: string; ASIFR: Integer): TReferentItem;",
                     [](script::TNativeCall& c) {
                       c.SetObject(c.Result(), ReportItemBySIFRNum(c.Str(0), static_cast<int32_t>(c.Int(1))));
                     });
  e.RegisterFunction("function getItemByCodeNum(ColName: string; ACode: Integer): TCustomNamedClassifierItem;",
                     [](script::TNativeCall& c) {
                       TObject* item = ReportItemByCodeNum(c.Str(0), static_cast<int32_t>(c.Int(1)));
                       c.SetObject(c.Result(), ObjectAs<TCustomNamedClassifierItem>(item));
                     });
  e.RegisterFunction("function ToWordsRU(Amount: double): string;", [](script::TNativeCall& c) {
    c.Result() = TValue::Str(ToWordsRU(double(c.Int(0)) / double(script::kFixedScale)));
  });
  for (const std::string& name : KnownReportVariables()) e.AddGlobal(name, "string");
}

void BindReportVariables(TScriptEngine& e) {
  for (const std::string& name : KnownReportVariables()) {
    std::string value;
    TValue* global = e.Global(name);
    if (global && ReportVariable(name, value)) *global = TValue::Str(value);
  }
}

class TGraphScript final : public IGraphScript {
 public:
  explicit TGraphScript(TGraphReport& report) {
    executor_.OnGetScriptText = [&report](std::vector<std::string>& lines, bool& useDefault) {
      useDefault = false;
      for (std::string& line : LinesOf(report.Script)) lines.push_back(std::move(line));
    };
    // The document's objects of script classes become globals of their class.
    TScriptEngine& engine = executor_.Engine();
    engine.OnCompileImport = [import = engine.OnCompileImport, &report, this](TScriptEngine& e) {
      import(e);
      DeclareReportFunctions(e);
      globals_.clear();
      for (auto& page : report.Pages)
        for (auto& band : page->Bands)
          for (auto& object : band->Objects) {
            auto* scriptObject = dynamic_cast<TObject*>(object.get());
            if (scriptObject && e.HasClass(object->ClassName()) && e.AddGlobal(object->Name, object->ClassName()))
              globals_.emplace_back(object->Name, scriptObject);
          }
    };
    if (!executor_.CompileIfNeeded()) {
      std::string message = "The report's script does not compile:";
      for (const std::string& line : executor_.CompilerMessages()) message += "\n" + line;
      throw EGraphScriptError(message);
    }
    for (auto& [name, object] : globals_) {
      TValue* global = engine.Global(name);
      global->Kind = TValue::vkInt;
      global->I = ObjectToHandle(object);
    }
    BindReportVariables(engine);
  }

  bool Call(const std::string& name, const std::vector<TGraphValue>& args, TGraphValue& result) override {
    TScriptEngine& engine = executor_.Engine();
    const int proc = engine.FindProcedure(name);
    if (proc < 0 || !engine.IsFunction(proc) || engine.ParamCount(proc) != static_cast<int>(args.size())) return false;
    std::vector<TValue> values;
    for (size_t i = 0; i < args.size(); ++i)
      values.push_back(ToScript(args[i], engine.ValueClass(proc, static_cast<int>(i))));
    TValue out;
    Run(proc, values, &out);
    result = FromScript(out.Deref(), engine.ValueClass(proc, -1));
    return true;
  }

  void RunEvent(const std::string& procedure, TGraphObject& sender) override {
    TScriptEngine& engine = executor_.Engine();
    const int proc = engine.FindProcedure(procedure);
    if (proc < 0) throw EGraphScriptError("The report's script has no procedure " + procedure);
    std::vector<TValue> values;
    if (engine.ParamCount(proc) == 1) values.push_back(TValue::Int(ObjectToHandle(dynamic_cast<TObject*>(&sender))));
    Run(proc, values, nullptr);
  }

 private:
  void Run(int proc, std::vector<TValue>& values, TValue* result) {
    if (!executor_.BeginCall()) throw EGraphScriptError("The report's script cannot run");
    ScopeExit leave([this] { executor_.EndCall(); });
    if (!executor_.Engine().RunProcedure(proc, values, result))
      throw EGraphScriptError("The report's script failed: " + executor_.Engine().LastErrorText());
  }

  script::TCommonScriptExecutor executor_;
  std::vector<std::pair<std::string, TObject*>> globals_;
};

}  // namespace

std::unique_ptr<IGraphScript> MakeGraphScript(TGraphReport& report) { return std::make_unique<TGraphScript>(report); }

void RegisterGraphScriptEngine() { GraphScriptHook.Set(&MakeGraphScript); }

}  // namespace vq
