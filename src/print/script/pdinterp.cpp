#include "print/script/pdinterp.h"

#include <algorithm>

#include "core/system/tasks.h"
#include "kernel/taskkernel.h"
#include "print/pddb.h"
#include "print/pdtrans.h"
#include "print/script/pdlayoutimport.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/objecthandles.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "script/commonns.h"
#include "script/engine/engine.h"
#include "script/namespaces.h"
#include "script/sysns.h"
#include "script/vq7lib.h"
#include "script/vq7ns.h"

namespace vq {

using script::TScriptEngine;
using script::TValue;

// --- the print-layouts executor

bool Tvq7PrintMaketsScriptExecutor::AcceptsNamespace(script::TCommonScriptsNamespace* ns) {
  if (!ns) return false;
  const TClass cls = ns->ClassType();
  return cls == script::TSYSNameSpace::StaticClass() || cls == script::TVQ7NameSpace::StaticClass();
}

Tvq7PrintMaketsScriptExecutor& PrintMaketsScriptExecutor() {
  static Tvq7PrintMaketsScriptExecutor* const executor = new Tvq7PrintMaketsScriptExecutor;
  return *executor;
}

// --- the process-wide run state

namespace {

TPDReport* currentReport = nullptr;

tTaskCriticalSection& LayoutScriptLock() {
  static tTaskCriticalSection* const section = [] {
    auto* s = new tTaskCriticalSection;
    InitTaskCriticalSection(*s);
    return s;
  }();
  return *section;
}

// The script type of a layout value type; empty when it is not declared.
std::string ScriptTypeOf(TPDVarType type) {
  switch (type) {
    case TPDVarType::vtString:
    case TPDVarType::vtLongString:
      return "string";
    case TPDVarType::vtInteger:
    case TPDVarType::vtLargeInteger:
      return "int64";
    case TPDVarType::vtFloat:
    case TPDVarType::vtFrac:
      return "double";
    case TPDVarType::vtBoolean:
      return "boolean";
    case TPDVarType::vtDateTime:
      return "TDateTime";
    default:
      return {};
  }
}

std::string ScriptTypeOfField(const TPDFieldDef& field) {
  return field.IsReference() ? "STRING" : ScriptTypeOf(field.VarType);
}

// A layout value into a script value of the member's declared type.
void PutValue(TValue& target, const TPDFieldDef& field, const VarType& value, const std::string& refText) {
  if (field.IsReference()) {
    target = TValue::Str(refText);
    return;
  }
  switch (field.VarType) {
    case TPDVarType::vtString:
    case TPDVarType::vtLongString:
      target = TValue::Str(VarToText(value));
      break;
    case TPDVarType::vtFloat:
    case TPDVarType::vtFrac:
      target = TValue::Int(VarToFrac(value));
      break;
    case TPDVarType::vtDateTime:
      target = TValue::Float(value.Type == TPDVarType::vtNone ? 0.0 : VarToDateTime(value).Value());
      break;
    case TPDVarType::vtBoolean:
      target = TValue::Int(VarToBool(value) ? 1 : 0);
      break;
    default:
      // Values that fit 32 bits and the others alike: the member is int64.
      target = TValue::Int(VarToInt64(value));
      break;
  }
}

// A script member back into a layout value of the field's type.
VarType TakeValue(const TValue& source, const TPDFieldDef& field) {
  if (field.IsReference()) return VarFromStr(source.Text());
  switch (field.VarType) {
    case TPDVarType::vtString:
    case TPDVarType::vtLongString:
      return VarFromStr(source.Text());
    case TPDVarType::vtFrac:
      return VarFromFrac(source.I);
    case TPDVarType::vtFloat:
      return VarFromFloat(double(source.I) / double(script::kFixedScale));
    case TPDVarType::vtDateTime:
      return VarFromDateTime(TDateTime(source.D));
    case TPDVarType::vtBoolean:
      return VarFromBool(source.I != 0);
    default:
      return VarFromInt(source.I);
  }
}

bool IsIntegerType(const std::string& t) {
  static const char* const names[] = {"INTEGER", "LONGINT",  "SMALLINT", "SHORTINT", "BYTE",
                                      "WORD",    "CARDINAL", "LONGWORD", "INT64"};
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return t == n; });
}

bool IsStringType(const std::string& t) {
  return t == "STRING" || t == "ANSISTRING" || t == "WIDESTRING" || t == "UNICODESTRING" || t == "CHAR" ||
         t == "WIDECHAR" || t == "SHORTSTRING";
}

}  // namespace

TPDReport* CurrentScriptReport() { return currentReport; }

// --- TPDInterpretator

TPDInterpretator::TPDInterpretator(TComponent* owner) : TComponent(owner) {
  UsedDataSets.SetDuplicates(dupIgnore);
  UsedDataSets.SetSorted(true);
}

TPDInterpretator::~TPDInterpretator() = default;

void TPDInterpretator::Compile() {}

bool TPDInterpretator::TestCompile(TPDObject*, const std::string&, std::string& error, int32_t& position) {
  error = "no scripter";
  position = 0;
  NeedsCompile = true;
  return false;
}

void TPDInterpretator::Execute(const std::string& event) {
  TPDReport* const previous = currentReport;
  EnterTaskCriticalSection(LayoutScriptLock(), -1, false, true);
  ScopeExit leave([previous] {
    currentReport = previous;
    LeaveTaskCriticalSection(LayoutScriptLock());
  });
  currentReport = Report;
  Compile();
  BeforeRun();
  RunEvent(event);
}

void TPDInterpretator::RunObjectEvent(const std::string& event) {
  TPDReport* const previous = currentReport;
  ScopeExit restore([previous] { currentReport = previous; });
  currentReport = Report;
  Execute(event);
  for (int i = 0; i < UsedDataSets.Count(); ++i) StoreRecord(FindDataSet(UsedDataSets.Strings(i)));
}

bool TPDInterpretator::EvaluateFilter(const std::string& event, TPDDataSet& dataSet) {
  TPDReport* const previous = currentReport;
  TPDDataSet* const previousDataSet = CurrentDataSet;
  ScopeExit restore([this, previous, previousDataSet] {
    currentReport = previous;
    CurrentDataSet = previousDataSet;
  });
  currentReport = Report;
  CurrentDataSet = &dataSet;
  Execute(event);
  return VarToBool(GetVariable("Filter"));
}

TPDDataSet* TPDInterpretator::FindDataSet(const std::string& name) const {
  if (CurrentDataSet && SameText(CurrentDataSet->SystemName(), name)) return CurrentDataSet;
  if (CalcFieldsDataSet && SameText(CalcFieldsDataSet->SystemName(), name)) return CalcFieldsDataSet;
  if (!Report) return nullptr;
  TPDDocument* doc = Report->CurrentDocument();
  for (TPDContainer* c = doc ? doc->CurrentBand : nullptr; c; c = c->Parent())
    if (auto* band = dynamic_cast<TPDBand*>(c); band && SameText(band->DataSetName(), name))
      if (TPDDataSet* ds = band->GetDataSet()) return ds;
  TPDDataSource* source = Report->DataSource();
  if (!source) return nullptr;
  for (const auto& [known, ds] : sourceSets_)
    if (known == name && source->IndexOfDataSet(ds) >= 0) return ds;
  TPDDataSet* ds = source->FindDataSet(name, false);
  if (ds) {
    std::erase_if(sourceSets_, [&](const auto& entry) { return entry.first == name; });
    sourceSets_.emplace_back(name, ds);
  }
  return ds;
}

std::string TPDInterpretator::EventScript(TPDObject* object, const std::string& eventPrefix) const {
  auto translated = [&](const TStringList& lines) {
    if (lines.Count() == 0 || !Report) return std::string();
    return GetMaketTranslateManager(*Report, 0)->ScriptToSystem(object, lines.Text());
  };
  if (eventPrefix.empty()) return translated(*object->Script());
  auto* band = dynamic_cast<TPDBand*>(object);
  if (!band) return {};
  if (eventPrefix == "BeforeStart") return translated(*band->BeforeStart());
  if (eventPrefix == "AfterFinish") return translated(*band->AfterFinish());
  if (eventPrefix == "Filter") return FilterToScript(band, band->Filter);
  return {};
}

bool TPDInterpretator::CollectScripts(int mode) {
  if (!Report) return true;
  bool ok = true;
  auto visit = [&](TPDObject* object) {
    if (!ok) return;
    static const char* const bandEvents[] = {"BeforeStart", "AfterFinish", "Filter"};
    if (object->Script()->Count() > 0 && !AddObjectScript(object, mode, "")) ok = false;
    if (!dynamic_cast<TPDBand*>(object)) return;
    for (const char* prefix : bandEvents)
      if (ok && !EventScript(object, prefix).empty() && !AddObjectScript(object, mode, prefix)) ok = false;
  };
  Report->ForEachObject(visit, true);
  return ok;
}

// --- TIFPSPDInterpretator

TIFPSPDInterpretator::TIFPSPDInterpretator(TComponent* owner)
    : TPDInterpretator(owner), engine_(std::make_unique<TScriptEngine>()) {
  TScriptEngine& e = *engine_;
  e.OnCompileImport = [this](TScriptEngine& engine) { DeclareImports(engine); };
  e.OnAfterCall = [](TScriptEngine&, const script::TAfterCallInfo& info) {
    script::GlobalScriptNamespaces().AfterPropertyCall(info.Name, info.Write, info.Ok, *info.Call);
  };
  e.OnExportCheck = [](std::string_view name) { return name != "!MAIN"; };
  // The engine's bounds stop a runaway script; time reads the process clock.
  e.Limits.NowMs = [] { return CurrentClock().NowMs(); };
  e.OnYield = [](TScriptEngine&) {
    TaskYieldIfDue();
    return true;
  };
}

TIFPSPDInterpretator::~TIFPSPDInterpretator() = default;

void TIFPSPDInterpretator::Compile() {
  if (!NeedsCompile) return;
  NeedsCompile = false;
  NeedsBinding = true;
  BuildProgram(nullptr, nullptr);
  bool ok = false;
  {
    const bool wasNoSwitch = GetNoSwitchMode();
    SetNoSwitchMode(true);
    ScopeExit restore([wasNoSwitch] { SetNoSwitchMode(wasNoSwitch); });
    ok = DoCompile();
  }
  if (ok) {
    PruneDataSets();
    return;
  }
  const std::string whole = GetCompileMessage();
  firstFailure_.clear();
  if (!CollectScripts(asmTest)) {
    NeedsCompile = true;
    throw Exception(Format("Could not compile script for object \"%s\": %s", {firstFailure_, GetFirstError()}));
  }
  NeedsCompile = true;
  throw Exception(whole);
}

std::string TIFPSPDInterpretator::GetCompileMessage() {
  const auto& messages = engine_->Messages();
  return messages.empty() ? std::string() : messages.front().Text;
}

std::string TIFPSPDInterpretator::GetFirstError() {
  for (const auto& m : engine_->Messages())
    if (m.Kind == script::TMessageKind::mkError) return m.Text;
  return {};
}

bool TIFPSPDInterpretator::AddObjectScript(TPDObject* object, int mode, const std::string& eventPrefix) {
  const std::string text = EventScript(object, eventPrefix);
  const std::string event = eventPrefix + object->Name();
  if (mode == asmBuild) {
    program_ += Format("procedure %sProc();\r\n%s;\r\n", {event, text});
    return true;
  }
  std::string error;
  int32_t position = 0;
  if (TestCompile(object, text, error, position)) return true;
  firstFailure_ = event;
  return false;
}

void TIFPSPDInterpretator::BuildProgram(TPDObject*, const std::string* text) {
  program_ = script::ScriptHeaderText();
  if (text) {
    program_ += "procedure Test();\r\n" + *text + ";\r\n";
  } else {
    CollectScripts(asmBuild);
  }
  program_ += "begin end.";
}

bool TIFPSPDInterpretator::DoCompile() {
  engine_->ClearImports();
  return engine_->Compile(program_);
}

bool TIFPSPDInterpretator::TestCompile(TPDObject* object, const std::string& text, std::string& error,
                                       int32_t& position) {
  NeedsCompile = true;
  error.clear();
  position = 0;
  const std::string translated =
      object && Report ? GetMaketTranslateManager(*Report, 0)->ScriptToSystem(object, text) : text;
  BuildProgram(object, &translated);
  if (DoCompile()) {
    PruneDataSets();
    return true;
  }
  error = GetFirstError();
  const auto& messages = engine_->Messages();
  if (!messages.empty()) {
    const size_t at = program_.find("procedure Test()");
    position = messages.front().Pos - int32_t(at == std::string::npos ? 0 : at + 1) - 18;
  }
  return false;
}

void TIFPSPDInterpretator::PruneDataSets() {
  const std::string upper = UpperCase(program_);
  for (int i = UsedDataSets.Count() - 1; i >= 0; --i)
    if (upper.find(UpperCase(UsedDataSets.Strings(i)) + ".") == std::string::npos) UsedDataSets.Delete(i);
}

void TIFPSPDInterpretator::DeclareImports(TScriptEngine& e) {
  Tvq7PrintMaketsScriptExecutor* const executor = &PrintMaketsScriptExecutor();
  script::TGlobalScriptNamespaces& registry = script::GlobalScriptNamespaces();
  // Classes: the standard ones, the layout's, the time types, the reference
  // items, then those of the accepted namespaces.
  script::CommonNameSpace().RegisterCompileTimeTypes(e);
  DeclareLayoutClasses(e);
  script::DeclareReferenceItemClasses(e);
  registry.RegisterCompileTimeTypes(executor, e);
  script::CommonNameSpace().RegisterRuntimeClasses(e);
  RegisterLayoutRuntimeClasses(e);
  registry.RegisterRuntimeClasses(executor, e);

  // 1. every layout object, the report included, as a global.
  if (Report) {
    auto declare = [&e](TPDObject* o) {
      if (!o->Name().empty()) e.AddGlobal(UpperCase(o->Name()), UpperCase(o->ClassName()));
    };
    declare(Report);
    Report->ForEachObject(declare, true);
  }
  // 2. the scripting layer's natives.
  script::CommonNameSpace().RegisterCompileTimeFunctions(e);
  DeclareHttpFunctions(e);
  script::RegisterVQ7ScriptLibrary(e);
  // 3. report variables, 4. FILTER, 5. the layout functions.
  if (Report)
    for (int i = 0; i < Report->IVars()->Count(); ++i) {
      const TPDVariable* v = Report->IVars()->Variable(i);
      if (const std::string type = ScriptTypeOf(v->Kind); !type.empty()) e.AddGlobal(v->Name(), type);
    }
  e.AddGlobal("FILTER", "boolean");
  DeclareLayoutFunctions(e);
  // 6. the data source's datasets as records.
  DeclareDataSets(e);
  // 7. the accepted namespaces' functions.
  registry.RegisterCompileTimeFunctions(executor, e);
}

void TIFPSPDInterpretator::DeclareDataSets(TScriptEngine& e) {
  records_.clear();
  sourceSets_.clear();
  UsedDataSets.Clear();
  TPDDataSource* source = Report ? Report->DataSource() : nullptr;
  if (!source) return;
  for (int i = 0; i < source->GetDataSetCount(); ++i) {
    const std::string systemName = source->GetDataSet(i)->SystemName();
    if (systemName.empty()) continue;
    TPDDataSet* ds = FindDataSet(systemName);
    if (!ds) continue;
    // Calculated fields of the bands over this dataset join its fields.
    Report->ForEachContainer([&](TPDContainer* c) {
      auto* band = dynamic_cast<TPDBand*>(c);
      if (band && band->CalcFields()->GetCount() > 0 && SameText(band->DataSetName(), systemName))
        ds->FieldDefs()->MergeFrom(*band->CalcFields());
    });
    TRecordInfo info;
    info.SystemName = systemName;
    info.GlobalName = UpperCase(systemName);
    info.HasRecCount = ds->FieldIndex("RecCount") < 0;
    std::string decl = "record ";
    if (info.HasRecCount) decl += "RecCount: integer; ";
    for (int f = 0; f < ds->GetFieldCount(); ++f) {
      const TPDFieldDef& field = *ds->FieldDefs()->GetFieldDef(f);
      const std::string type = ScriptTypeOfField(field);
      if (type.empty()) continue;
      decl += field.FieldName() + ": " + type + "; ";
      info.Members.push_back(field.FieldName());
    }
    decl += " end";
    const std::string upper = UpperCase(systemName);
    if (!e.AddType("T" + upper, decl) || !e.AddGlobal(upper, "T" + upper)) continue;
    records_.push_back(std::move(info));
    UsedDataSets.Add(systemName);
  }
}

TIFPSPDInterpretator::TRecordInfo* TIFPSPDInterpretator::RecordOf(const TPDDataSet& dataSet) {
  TRecordInfo* info = nullptr;
  for (TRecordInfo& r : records_)
    if (r.LastDataSet == &dataSet) info = &r;
  if (!info) {
    const std::string name = dataSet.SystemName();
    for (TRecordInfo& r : records_)
      if (SameText(r.SystemName, name)) info = &r;
  }
  if (!info) return nullptr;
  // Field positions are looked up again when the dataset or its columns change.
  if (info->LastDataSet != &dataSet || info->LastFieldCount != dataSet.GetFieldCount()) {
    info->LastDataSet = &dataSet;
    info->LastFieldCount = dataSet.GetFieldCount();
    info->Fields.clear();
    for (const std::string& member : info->Members) info->Fields.push_back(dataSet.FieldIndex(member));
  }
  return info;
}

void TIFPSPDInterpretator::BeforeRun() {
  if (!NeedsBinding || !Report) return;
  NeedsBinding = false;
  auto bind = [this](TPDObject* o) {
    if (TValue* v = engine_->Global(UpperCase(o->Name()))) {
      v->Kind = TValue::vkInt;
      v->I = ObjectToHandle(o);
    }
  };
  // The report's own global is bound as well, so scripts can reach it.
  bind(Report);
  Report->ForEachObject(bind, true);
  script::GlobalScriptNamespaces().BindRuntimeObjects(&PrintMaketsScriptExecutor(), *engine_);
}

TValue* TIFPSPDInterpretator::RecordMembers(const TPDDataSet& dataSet, TRecordInfo*& info) {
  info = RecordOf(dataSet);
  if (!info) return nullptr;
  TValue* record = engine_->Global(info->GlobalName);
  const size_t members = info->Members.size() + (info->HasRecCount ? 1 : 0);
  if (!record || !record->A || record->A->Items.size() != members) return nullptr;
  return record->A->Items.data();
}

void TIFPSPDInterpretator::LoadRecord(TPDDataSet* dataSet) {
  if (!dataSet || dataSet->SystemName().empty() || !Report || Report->Stage() == stDesign) return;
  Compile();
  TRecordInfo* info = nullptr;
  TValue* members = RecordMembers(*dataSet, info);
  if (!members) return;
  // The next execution starts from a fresh compilation.
  ScopeFail recompile([this] { NeedsCompile = true; });
  // Members follow the declaration: RecCount first when declared, then the fields.
  if (info->HasRecCount) *members++ = TValue::Int(dataSet->GetRecCount());
  for (const int field : info->Fields) {
    TValue& m = *members++;
    if (field < 0) {
      const TValue::TKind kind = m.Kind;
      m = TValue();
      m.Kind = kind;
      continue;
    }
    const TPDFieldDef& def = *dataSet->FieldDefs()->GetFieldDef(field);
    const VarType value = dataSet->GetValue(field);
    PutValue(m, def, value, def.IsReference() ? def.ReferenceText(value) : std::string());
  }
}

void TIFPSPDInterpretator::StoreRecord(TPDDataSet* dataSet) {
  if (!dataSet || dataSet->GetRecCount() == 0) return;
  TRecordInfo* info = nullptr;
  TValue* members = RecordMembers(*dataSet, info);
  if (!members) return;
  if (info->HasRecCount) ++members;
  for (const int field : info->Fields) {
    const TValue& m = *members++;
    if (field < 0) continue;
    const TPDFieldDef& def = *dataSet->FieldDefs()->GetFieldDef(field);
    const VarType now = dataSet->GetValue(field);
    const VarType value = TakeValue(m, def);
    if (def.IsReference() ? value.Text == def.ReferenceText(now) : VarEquals(value, now)) continue;
    dataSet->SetValue(field, value);
  }
}

void TIFPSPDInterpretator::RunEvent(const std::string& event) {
  const std::string procedure = UpperCase(event + "Proc");
  const int procNo = engine_->FindProcedure(procedure);
  if (procNo < 0) return;
  for (int i = 0; i < UsedDataSets.Count(); ++i) LoadRecord(FindDataSet(UsedDataSets.Strings(i)));
  std::vector<TValue> args;
  if (engine_->RunProcedure(procNo, args)) return;
  const script::TRuntimeError& error = engine_->LastError();
  const std::string text = error.Param.empty() ? error.Text : error.Text + " " + error.Param;
  throw Exception(Format("%s: %s at %d.%d", {procedure, text, error.ProcNo, error.Pos}));
}

VarType TIFPSPDInterpretator::GetVariable(const std::string& name) {
  const std::string upper = UpperCase(name);
  const TValue* v = engine_->Global(upper);
  if (!v) return NullVar();
  const std::string type = UpperCase(engine_->GlobalTypeName(upper));
  if (IsIntegerType(type)) return VarFromInt(v->I);
  if (IsStringType(type)) return VarFromStr(v->Text());
  if (type == "DOUBLE" || type == "SINGLE" || type == "EXTENDED") return VarFromFrac(v->I);
  // FILTER is read through here.
  if (type == "BOOLEAN") return VarFromBool(v->I != 0);
  return NullVar();
}

// --- installation

void InstallLayoutScripts() {
  ReportInterpreterHook.Set([](TPDReport& report) -> std::unique_ptr<TPDReportInterpreter> {
    auto interpreter = std::make_unique<TIFPSPDInterpretator>();
    interpreter->Report = &report;
    return interpreter;
  });
}

void ResetLayoutScripts() { ReportInterpreterHook.Reset(); }

}  // namespace vq

namespace vq {

VQ_BEGIN_CLASS(TPDInterpretator)
VQ_END_CLASS

VQ_BEGIN_CLASS(TIFPSPDInterpretator)
VQ_END_CLASS

}  // namespace vq
