#include "print/script/pdlayoutimport.h"

#include "print/pddb.h"
#include "print/pdmain.h"
#include "print/script/pdinterp.h"
#include "rtl/checkedint.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "script/engine/engine.h"
#include "script/httpns.h"
#include "script/namespaces.h"

namespace vq {

using script::TNativeCall;
using script::TScriptEngine;
using script::TValue;

namespace {

// The band types as scripts declare them: the model's list with btChildBand
// before btNone. Values cross by name.
const char* const kScriptBandTypes[] = {"btReportTitle", "btReportSummary", "btPageHeader", "btPageFooter",
                                        "btMasterData",  "btDetailData",    "btChildBand",  "btNone"};
constexpr int64_t kScriptChildBand = 6, kScriptNone = 7;

int64_t BandTypeToScript(TPDBandType type) { return type == btNone ? kScriptNone : int64_t(type); }

// False for btChildBand, which the model lacks.
bool BandTypeFromScript(int64_t value, TPDBandType& type) {
  if (value == kScriptNone) {
    type = btNone;
    return true;
  }
  if (value < 0 || value >= kScriptChildBand) return false;
  type = TPDBandType(value);
  return true;
}

// The layout classes are declared through the namespace helpers; their band
// type property is declared by hand, converted by name.
class TLayoutPropertyProxy : public script::TClassPropertyAccessProxy {
 public:
  bool DescribeProperty(const TPropInfo* prop, std::string& scriptName, int& mode,
                        std::string& scriptTypeName) override {
    if (prop->Name == "BandType") return false;
    return TClassPropertyAccessProxy::DescribeProperty(prop, scriptName, mode, scriptTypeName);
  }
};

class TLayoutClasses : public script::TCommonScriptsNamespace {
 public:
  script::TClassPropertyAccessProxy* NewPropertyProxy() override { return new TLayoutPropertyProxy; }
};

TLayoutClasses& LayoutClasses() {
  static TLayoutClasses* const classes = new TLayoutClasses;
  return *classes;
}

template <class T>
T* Self(TNativeCall& c) {
  auto* self = dynamic_cast<T*>(c.Object(0));
  if (!self) throw Exception("Invalid object");
  return self;
}

TClass LayoutClassList(int i) {
  const TClass classes[] = {TBandSection::StaticClass(), TPDObject::StaticClass(),      TPDMemo::StaticClass(),
                            TPDContainer::StaticClass(), TPDBand::StaticClass(),        TPDVariable::StaticClass(),
                            TPDVariables::StaticClass(), TPDReportParam::StaticClass(), TPDReportParams::StaticClass(),
                            TPDDocument::StaticClass(),  TPDReport::StaticClass()};
  return i < int(std::size(classes)) ? classes[i] : nullptr;
}

// The value of a named report value while a script runs.
VarType ReportValue(const std::string& name) {
  TPDReport* report = CurrentScriptReport();
  return report ? report->GetValue(name) : NullVar();
}

std::string AttrText(const std::string& name) {
  TPDReport* report = CurrentScriptReport();
  return report ? report->GetRefPathValue(name) : std::string(ErrorValueText);
}

int64_t TextToInt(const std::string& text) {
  int64_t v = 0;
  return TryStrToInt64(Trim(text), v) ? v : 0;
}

double TextToDays(const std::string& text) {
  TDateTime v;
  return TryStrToDateTime(Trim(text), v, FormatSettings()) ? v.Value() : 0.0;
}

// Layout date-times count milliseconds; scripts' TDateTime counts days.
double ValueToDays(const VarType& v) {
  if (v.Type == TPDVarType::vtDateTime) return VarToDateTime(v).Value();
  if (v.Type == TPDVarType::vtString) return TextToDays(v.Text);
  return 0.0;
}

void SetInt32(TNativeCall& c, int64_t value) { c.Result() = TValue::Int(RangeCheckInt32(value)); }

}  // namespace

void DeclareLayoutClasses(TScriptEngine& e) {
  TLayoutClasses& ns = LayoutClasses();
  ns.AddTypeIfAbsent(e, "TAlignment", "(taLeftJustify, taRightJustify, taCenter)");
  ns.AddTypeIfAbsent(e, "TVarType", "(vtNone, vtString, vtInteger, vtFloat, vtBoolean, vtFrac, vtDateTime)");
  ns.AddTypeIfAbsent(e, "TReportStage", "(stDesign, stPrecalc, stShowing)");
  std::string bandTypes = "(";
  for (const char* name : kScriptBandTypes) bandTypes += std::string(bandTypes.size() > 1 ? ", " : "") + name;
  ns.AddTypeIfAbsent(e, "TPDBandType", bandTypes + ")");
  for (int i = 0; TClass cls = LayoutClassList(i); ++i) ns.RegisterCompileTimeClass(e, cls, script::pmReadWrite);

  e.AddProperty(
      "TPDMemo", "Text", "string", script::pmReadWrite,
      [](TNativeCall& c) { c.Result() = TValue::Str(Self<TPDMemo>(c)->GetDisplayText()); },
      [](TNativeCall& c) { Self<TPDMemo>(c)->SetText(c.Str(1)); });
  e.AddProperty(
      "TPDBand", "BANDTYPE", "TPDBandType", script::pmReadWrite,
      [](TNativeCall& c) { c.Result() = TValue::Int(BandTypeToScript(Self<TPDBand>(c)->BandType())); },
      [](TNativeCall& c) {
        TPDBandType type;
        if (BandTypeFromScript(c.Int(1), type)) Self<TPDBand>(c)->SetBandType(type);
      });
  // A variable's Value is its value type, as the run time's VARTYPE is.
  e.AddProperty(
      "TPDVariable", "Value", "TVarType", script::pmReadWrite,
      [](TNativeCall& c) {
        const auto kind = int64_t(Self<TPDVariable>(c)->Kind);
        c.Result() = TValue::Int(kind <= int64_t(TPDVarType::vtDateTime) ? kind : 0);
      },
      [](TNativeCall& c) {
        const int64_t kind = c.Int(1);
        if (kind >= 0 && kind <= int64_t(TPDVarType::vtDateTime)) Self<TPDVariable>(c)->Kind = TPDVarType(kind);
      });

  e.AddMethod("TCollection", "function Insert(Index: Integer): TCollectionItem;", [](TNativeCall& c) {
    TCollection* self = Self<TCollection>(c);
    TCollectionItem* item = self->Add();
    item->SetIndex(int(std::clamp<int64_t>(c.Int(1), 0, self->Count() - 1)));
    c.SetObject(c.Result(), item);
  });
  e.AddMethod("TCollection", "procedure Clear;", [](TNativeCall& c) { Self<TCollection>(c)->Clear(); });
  e.AddMethod("TCollection", "procedure Delete(Index: Integer);", [](TNativeCall& c) {
    TCollection* self = Self<TCollection>(c);
    const int64_t i = c.Int(1);
    if (i < 0 || i >= self->Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
    self->Delete(int(i));
  });

  e.AddMethod("TPDVariables", "function IndexOf(const aName: string): integer;",
              [](TNativeCall& c) { c.Result() = TValue::Int(Self<TPDVariables>(c)->IndexOf(c.Str(1))); });
  e.AddMethod("TPDVariables", "function Add(const aName: string): TPDVariable;", [](TNativeCall& c) {
    c.SetObject(c.Result(), Self<TPDVariables>(c)->Add(c.Str(1), TPDVarType::vtNone));
  });
  e.AddProperty(
      "TPDVariables", "Items", "TPDVariable integer", script::pmReadOnly,
      [](TNativeCall& c) {
        TPDVariables* self = Self<TPDVariables>(c);
        const int64_t i = c.Int(1);
        if (i < 0 || i >= self->Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
        c.SetObject(c.Result(), self->Variable(int(i)));
      },
      nullptr);

  e.AddMethod("TPDReportParams", "function IndexOf(const aName: string): integer;",
              [](TNativeCall& c) { c.Result() = TValue::Int(Self<TPDReportParams>(c)->IndexOf(c.Str(1))); });
  e.AddMethod("TPDReportParams", "function Add(const aName: string): TPDReportParam;", [](TNativeCall& c) {
    TPDReportParam* param = Self<TPDReportParams>(c)->Add();
    param->FieldName = c.Str(1);
    c.SetObject(c.Result(), param);
  });
  e.AddMethod("TPDReportParams", "function Find(const aName: string): TPDReportParam;",
              [](TNativeCall& c) { c.SetObject(c.Result(), Self<TPDReportParams>(c)->FindParam(c.Str(1))); });
  e.AddProperty(
      "TPDReportParams", "Items", "TPDReportParam integer", script::pmReadOnly,
      [](TNativeCall& c) {
        TPDReportParams* self = Self<TPDReportParams>(c);
        const int64_t i = c.Int(1);
        if (i < 0 || i >= self->Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
        c.SetObject(c.Result(), self->Param(int(i)));
      },
      nullptr);
  e.AddProperty(
      "TPDReportParams", "Filter", "string", script::pmReadWrite,
      [](TNativeCall& c) { c.Result() = TValue::Str(Self<TPDReportParams>(c)->Filter); },
      [](TNativeCall& c) { Self<TPDReportParams>(c)->Filter = c.Str(1); });
}

void RegisterLayoutRuntimeClasses(TScriptEngine& e) {
  for (int i = 0; TClass cls = LayoutClassList(i); ++i) LayoutClasses().RegisterRuntimeClass(e, cls);
}

void DeclareLayoutFunctions(TScriptEngine& e) {
  e.RegisterFunction("function CatName(): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(VarToText(ReportValue("CatName"))); });
  e.RegisterFunction("function CatValue(): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(VarToText(ReportValue("CatValue"))); });
  e.RegisterFunction("function RecNo(): integer;",
                     [](TNativeCall& c) { SetInt32(c, VarToInt64(ReportValue("RecNo"))); });
  e.RegisterFunction("function RecCount(): integer;",
                     [](TNativeCall& c) { SetInt32(c, VarToInt64(ReportValue("RecCount"))); });
  e.RegisterFunction("function RET(): string;", [](TNativeCall& c) { c.Result() = TValue::Str("\r\n"); });
  e.RegisterFunction("function PageNo(): integer;",
                     [](TNativeCall& c) { SetInt32(c, VarToInt64(ReportValue("PageNo"))); });
  // Append and Post work on the dataset of the band that prints.
  auto bandDataSet = []() -> std::pair<TPDInterpretator*, TPDDataSet*> {
    TPDReport* report = CurrentScriptReport();
    TPDDocument* doc = report ? report->CurrentDocument() : nullptr;
    TPDBand* band = doc ? doc->CurrentBand : nullptr;
    TPDDataSet* ds = band ? band->GetDataSet() : nullptr;
    return {ds ? dynamic_cast<TPDInterpretator*>(report->Interpreter()) : nullptr, ds};
  };
  e.RegisterFunction("procedure Append();", [bandDataSet](TNativeCall&) {
    auto [interpreter, ds] = bandDataSet();
    if (!interpreter) return;
    ds->Append();
    interpreter->LoadRecord(ds);
  });
  e.RegisterFunction("procedure Post();", [bandDataSet](TNativeCall&) {
    auto [interpreter, ds] = bandDataSet();
    if (interpreter) interpreter->StoreRecord(ds);
  });
  e.RegisterFunction("function sAttrValue(const AttrName: string): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(AttrText(c.Str(0))); });
  e.RegisterFunction("function iAttrValue(const AttrName: string): integer;",
                     [](TNativeCall& c) { SetInt32(c, TextToInt(AttrText(c.Str(0)))); });
  e.RegisterFunction("function dAttrValue(const AttrName: string): TDateTime;",
                     [](TNativeCall& c) { c.Result() = TValue::Float(TextToDays(AttrText(c.Str(0)))); });
  e.RegisterFunction("function fAttrValue(const AttrName: string): double;",
                     [](TNativeCall& c) { c.Result() = TValue::Int(StrToFrac(Trim(AttrText(c.Str(0))))); });
  e.RegisterFunction("function bAttrValue(const AttrName: string): boolean;", [](TNativeCall& c) {
    c.Result() = TValue::Int((RangeCheckInt32(TextToInt(AttrText(c.Str(0)))) & 0xFF) != 0 ? 1 : 0);
  });
  e.RegisterFunction("function Stage(): TReportStage;", [](TNativeCall& c) {
    TPDReport* report = CurrentScriptReport();
    c.Result() = TValue::Int(report ? int64_t(report->Stage()) : 0);
  });
  e.RegisterFunction("function CurShiftNum(): integer;",
                     [](TNativeCall& c) { SetInt32(c, VarToInt64(ReportValue("CurShiftNum"))); });
  e.RegisterFunction("function CurShiftDate(): TDateTime;",
                     [](TNativeCall& c) { c.Result() = TValue::Float(ValueToDays(ReportValue("CurShiftDate"))); });
  e.RegisterFunction("function CurCashShiftNum(): integer;",
                     [](TNativeCall& c) { SetInt32(c, VarToInt64(ReportValue("CurCashShiftNum"))); });
  e.RegisterFunction("function MaketName(): string;", [](TNativeCall& c) {
    TPDReport* report = CurrentScriptReport();
    c.Result() = TValue::Str(report ? report->MaketName : std::string());
  });
  e.RegisterFunction("function MaketComment(): string;", [](TNativeCall& c) {
    TPDReport* report = CurrentScriptReport();
    c.Result() = TValue::Str(report ? report->MaketComment : std::string());
  });
  e.RegisterFunction("function sVariable(const VariableName: string): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(VarToText(ReportValue(c.Str(0)))); });
  e.RegisterFunction("function iVariable(const VariableName: string): integer;",
                     [](TNativeCall& c) { SetInt32(c, VarToInt64(ReportValue(c.Str(0)))); });
  e.RegisterFunction("function dVariable(const VariableName: string): TDateTime;",
                     [](TNativeCall& c) { c.Result() = TValue::Float(ValueToDays(ReportValue(c.Str(0)))); });
  e.RegisterFunction("function fVariable(const VariableName: string): double;",
                     [](TNativeCall& c) { c.Result() = TValue::Int(VarToFrac(ReportValue(c.Str(0)))); });
  e.RegisterFunction("function bVariable(const VariableName: string): boolean;", [](TNativeCall& c) {
    c.Result() = TValue::Int((RangeCheckInt32(VarToInt64(ReportValue(c.Str(0)))) & 0xFF) != 0 ? 1 : 0);
  });
}

void DeclareHttpFunctions(TScriptEngine& e) {
  e.RegisterFunction("function HttpGet(const url: string; var ResultText: string): integer;", [](TNativeCall& c) {
    std::string text = c.Str(1);
    c.Result().I = script::ScriptHttpGet(c.Str(0), text);
    c.Param(1) = TValue::Str(text);
  });
  e.RegisterFunction("function HttpPost(const url, PostText: string; var ResultText: string): integer;",
                     [](TNativeCall& c) {
                       std::string text = c.Str(2);
                       c.Result().I = script::ScriptHttpPost(c.Str(0), c.Str(1), text);
                       c.Param(2) = TValue::Str(text);
                     });
  e.RegisterFunction("function HttpLastErrorMessage(): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(script::ScriptHttpLastErrorMessage()); });
}

}  // namespace vq
