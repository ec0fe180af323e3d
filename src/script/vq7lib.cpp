#include "script/vq7lib.h"

#include <atomic>
#include <cmath>
#include <random>
#include <unordered_map>

#include "core/text/charsets.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "core/values/longset.h"
#include "domain/halls/keyboards.h"
#include "domain/halls/operations.h"
#include "domain/menu/menuitems.h"
#include "domain/model/finders.h"
#include "domain/model/namedclassifier.h"
#include "domain/settings/parameters.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devicelookup.h"
#include "kernel/programcontext.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"
#include "rtl/datetime.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "script/engine/engine.h"
#include "script/namespaces.h"
#include "script/sysns.h"
#include "script/vq7ns.h"

namespace vq::script {

int32_t EmployeeOfCardCode(const std::string& cardCode) {
  const TEmployee* employee = TEmployees::FindEmployee(cardCode);
  return employee != nullptr ? employee->GetIdent() : 0;
}

VQ_BEGIN_CLASS(TScriptImportMarker)
VQ_END_CLASS
VQ_BEGIN_CLASS(TRefCollItemsMarker)
VQ_END_CLASS

namespace {

constexpr int32_t kRestaurantCodeParameter = 108;
constexpr int32_t kParamTypeString = 2;

// What the hook needs of one property routine, resolved once per routine name.
struct TScaledRoutine {
  const TPropInfo* Prop = nullptr;
  int64_t Factor = 0;  // 0: not a scaled property
};

TScaledRoutine ResolveScaledRoutine(std::string_view name) {
  TScaledRoutine r;
  const size_t at = name.find("class:");
  if (at == std::string_view::npos) return r;
  std::string_view rest = name.substr(at + 6);
  const size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return r;
  std::string_view propName = rest.substr(bar + 1);
  propName = propName.substr(0, propName.find('|'));
  if (!propName.empty() && propName.back() == '@') propName.remove_suffix(1);
  TClass cls = FindScriptClass(rest.substr(0, bar));
  const TPropInfo* prop = cls ? cls->FindProperty(propName) : nullptr;
  if (!prop || prop->Kind != tkInt64 || !prop->PropType) return r;
  r.Prop = prop;
  r.Factor = ScaledTypeFactor(prop->PropType->Name, false);
  return r;
}

// The system parameter whose script name (Parameter) is name, without waiting.
TParameter* ParameterNamed(const std::string& name) {
  TReferentCollection* params = CollectionByRefNo(kParametersRefNo);
  for (int32_t i = 0; params && !name.empty() && i < params->GetCount(); ++i) {
    auto* p = ObjectAs<TParameter>(static_cast<TObject*>(params->Item(i)));
    if (p && SameText(p->FParameter.Value(), name)) return p;
  }
  return nullptr;
}

int32_t RestaurantCodeBase() {
  TParameter* p = CollectionByRefNo(kParametersRefNo) ? GetParameter(kRestaurantCodeParameter) : nullptr;
  return vq::CheckedMul(p ? p->FShortValue : 0, 10000);
}

// SaveVar* hand out tokens, never addresses: nothing reads through them.
std::mt19937& ShiftNumberSource() {
  static std::mt19937 source{std::random_device{}()};
  return source;
}

int64_t NextVarToken() {
  static std::atomic<int64_t> next{0};
  return ++next;
}

}  // namespace

TRefCollItemsMarker& RefCollItemsMarker() {
  static TRefCollItemsMarker* const marker = new TRefCollItemsMarker;
  return *marker;
}

std::string TRefCollItemsMarker::ScriptTypeName(const TPropInfo* prop) {
  if (prop->Kind == tkInt64 && prop->PropType && ScaledTypeFactor(prop->PropType->Name, false) != 0) return "DOUBLE";
  return ScriptTypeNameOf(prop);
}

void TRefCollItemsMarker::ScaledPropertyHook(TScriptEngine&, const TAfterCallInfo& info) {
  if (!info.Ok || !info.Call) return;
  // Resolved once per routine record: keyed by where its name lives, checked
  // against the name itself in case a record of another engine took the place.
  // Loops read one property over and over: the last routine is kept at hand.
  struct TResolved {
    std::string Name;
    TScaledRoutine Routine;
  };
  thread_local std::unordered_map<const char*, TResolved> resolved;
  thread_local const TResolved* last = nullptr;
  const TResolved* entry = last;
  if (!entry || entry->Name != info.Name) {
    TResolved& slot = resolved[info.Name.data()];
    if (slot.Name != info.Name) slot = {std::string(info.Name), ResolveScaledRoutine(info.Name)};
    entry = last = &slot;
  }
  const TScaledRoutine& r = entry->Routine;
  if (r.Factor == 0) return;
  TNativeCall& call = *info.Call;
  if (!info.Write) {
    ConvertScaledRead(call.Result(), r.Factor);
    return;
  }
  if (TObject* instance = call.Object(0)) ConvertScaledWrite(instance, r.Prop, r.Factor);
}

std::string ScriptHeaderText() {
  std::string text;
  TReferentCollection* algorithms = CollectionByRefNo(kMcrAlgorithmsRefNo);
  for (int32_t i = 0; algorithms && i < algorithms->GetCount(); ++i) {
    auto* a = ObjectAs<TMcrAlgorithm>(static_cast<TObject*>(algorithms->Item(i)));
    if (!a || a->FObjType != mtScriptHeader || !RefItemIsUsable(a)) continue;
    text += a->GetMcrScrpt()->Text();
  }
  return text;
}

void DeclareReferenceItemClasses(TScriptEngine& e) {
  if (TReferentCollection* ops = CollectionByRefNo(kOperationsRefNo); ops && ops->IsLoaded())
    for (int32_t i = 0; i < ops->GetCount(); ++i) {
      auto* op = ObjectAs<TVQ7Operation>(static_cast<TObject*>(ops->Item(i)));
      if (op && !op->FOperation.empty() && RefItemIsUsable(op))
        e.AddConstant(op->FOperation, "integer", TValue::Int(op->GetIdent()));
    }
  if (!e.HasType("dynstr040")) e.AddType("dynstr040", "string");
  VQ7NameSpace().DeclareItemClasses(e);
}

void RegisterVQ7ScriptLibrary(TScriptEngine& e) {
  const std::string marker = UpperCase(TRefCollItemsMarker::StaticClass()->ClassName());
  if (e.HasType(marker)) return;
  const TFormatSettings& fs = FormatSettings();
  e.AddConstant("DecimalSeparator", "char", TValue::Int(static_cast<unsigned char>(fs.DecimalSeparator)));
  e.AddConstant("ThousandSeparator", "char", TValue::Int(static_cast<unsigned char>(fs.ThousandSeparator)));
  e.AddConstant("DateSeparator", "char", TValue::Int(static_cast<unsigned char>(fs.DateSeparator)));
  e.AddConstant("TimeSeparator", "char", TValue::Int(static_cast<unsigned char>(fs.TimeSeparator)));
  e.AddConstant("ShortDateFormat", "string", TValue::Str(fs.ShortDateFormat));
  e.AddConstant("LongDateFormat", "string", TValue::Str(fs.LongDateFormat));
  e.AddConstant("ShortTimeFormat", "string", TValue::Str(fs.ShortTimeFormat));
  e.AddConstant("LongTimeFormat", "string", TValue::Str(fs.LongTimeFormat));
  e.AddType("TSimpleTransactionInfo",
            "record InterfaceCode: integer; AccountIdent: int64; CardCode: string; Kind: byte; Sum: int64; "
            "VQDate: integer; VQUnit: integer; VQCheck: integer; OpResult: integer; end");

  e.RegisterFunction("function StrParam(ParamName: string): string;", [](TNativeCall& c) {
    const std::string name = c.Str(0);
    const TUserRestaurant restaurant = UserRestaurant();
    if (SameText(name, "RestaurantName")) {
      c.Result() = TValue::Str(restaurant.Name);
    } else if (SameText(name, "AltRestaurantName")) {
      c.Result() = TValue::Str(restaurant.AltName);
    } else if (TParameter* p = ParameterNamed(name)) {
      c.Result() = TValue::Str(int32_t(p->FParType) == kParamTypeString ? p->FStringValue.Value()
                                                                        : std::to_string(p->FShortValue));
    } else {
      c.Result() = TValue::Str("");
    }
  });
  e.RegisterFunction("function IntParam(ParamName: string): integer;", [](TNativeCall& c) {
    const std::string name = c.Str(0);
    if (SameText(name, "RestaurantCode")) {
      c.Result().I = vq::CheckedAdd(RestaurantCodeBase(), UserRestaurant().Code);
      return;
    }
    TParameter* p = ParameterNamed(name);
    c.Result().I = p ? p->FShortValue : 0;
  });
  e.RegisterFunction("function BoolParam(ParamName: string): boolean;", [](TNativeCall& c) {
    TParameter* p = ParameterNamed(c.Str(0));
    c.Result().I = p && p->GetBoolValue();
  });
  e.RegisterFunction("function MenuItemBarcode(BarCode: string): boolean;", [](TNativeCall& c) {
    const std::string code = c.Str(0);
    c.Result().I = FindLookUpItemByInput(TDeviceDataAftSubsts::StaticClass(), code) ||
                   FindLookUpItemByInput(TDeviceDataRIBarCode::StaticClass(), code);
  });
  e.RegisterFunction("function EmployeeCardCode(CardCode: string): boolean;",
                     [](TNativeCall& c) { c.Result().I = EmployeeOfCardCode(c.Str(0).substr(0, 255)) != 0; });
  e.RegisterFunction("function FindEmployee(CardCode: string): integer;",
                     [](TNativeCall& c) { c.Result().I = EmployeeOfCardCode(c.Str(0).substr(0, 255)); });
  e.RegisterFunction("procedure WaiterMessage(MsgWaiter: integer; MsgText: string; ValidUntil: TDateTime);",
                     [](TNativeCall&) {});
  e.RegisterFunction("function Utf8ToAnsi(str: string): string", [](TNativeCall& c) {
    std::string s = c.Str(0);
    s = s.substr(0, s.find('\0'));
    c.Result() = TValue::Str(Utf8ToDataLangStr(s, 0));
  });
  e.RegisterFunction("function AnsiToUtf8(str: string): string",
                     [](TNativeCall& c) { c.Result() = TValue::Str(DataLangStrToUtf8(c.Str(0), 0)); });
  e.RegisterFunction("function RestaurantCode(): integer;",
                     [](TNativeCall& c) { c.Result().I = vq::CheckedAdd(RestaurantCodeBase(), 1); });
  e.RegisterFunction("function CurShiftNum(): integer;", [](TNativeCall& c) {
    c.Result().I = std::uniform_int_distribution<int64_t>(0, 99)(ShiftNumberSource());
  });
  // The manager has no shift: the program clock's date at midnight, taken as
  // whole milliseconds like the layout engine's dates and handed over in days.
  e.RegisterFunction("function CurShiftDate(): TDateTime;", [](TNativeCall& c) {
    const TDateTime midnight(std::trunc(ProgramNow().Value()));
    c.Result() = TValue::Float(MSecsToDays(DateTimeToMSecs(midnight)).Value());
  });
  e.RegisterFunction("function CurCashShiftNum(): integer;", [](TNativeCall& c) {
    c.Result().I = std::uniform_int_distribution<int64_t>(0, 99)(ShiftNumberSource());
  });
  e.RegisterFunction("function ThisStation(): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str("ThisStation"); });
  e.RegisterFunction("function getItemBySIFRNum(ColName: string; ASIFR: Integer): TReferentItem;", [](TNativeCall& c) {
    TReferentItem* item = nullptr;
    try {
      item = FindItemByCollName(c.Str(0), int32_t(c.Int(1)), true);
    } catch (const Exception&) {
      item = nullptr;
    }
    c.SetObject(c.Result(), item);
  });
  e.RegisterFunction("function getItemByCodeNum(ColName: string; ACode: Integer): TCustomNamedClassifierItem;",
                     [](TNativeCall& c) {
                       TReferentItem* item = FindItemByCodeInNamedColl(c.Str(0), int32_t(c.Int(1)), true);
                       c.SetObject(c.Result(), ObjectAs<TCustomNamedClassifierItem>(static_cast<TObject*>(item)));
                     });
  e.RegisterFunction("function Translate( S: String ): String;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(Translate(c.Str(0))); });
  e.RegisterFunction("function ObjectInheritsFrom(PersistentObject: TObject; PersistentClassName: string): boolean;",
                     [](TNativeCall& c) {
                       TObject* object = c.Object(0);
                       TClass cls = FindScriptClass(c.Str(1));
                       c.Result().I = object && cls && object->InheritsFrom(cls);
                     });
  e.RegisterFunction("function SaveVarInt(var Value: integer): integer;",
                     [](TNativeCall& c) { c.Result().I = NextVarToken(); });
  e.RegisterFunction("function SaveVarObj(var Value: TObject): integer;",
                     [](TNativeCall& c) { c.Result().I = NextVarToken(); });
  e.RegisterFunction("function SaveVarStr(var Value: string): integer;",
                     [](TNativeCall& c) { c.Result().I = NextVarToken(); });
  e.RegisterFunction("function getClassName(Obj: TObject): string;", [](TNativeCall& c) {
    TObject* object = c.Object(0);
    c.Result() = TValue::Str(object ? object->ClassName() : std::string());
  });
  e.RegisterFunction("function PerformOperation(Operation, Parameter: integer): integer;",
                     [](TNativeCall& c) { c.Result().I = 0; });
  e.RegisterFunction("function  getCurrentCheckObject: TObject;",
                     [](TNativeCall& c) { c.SetObject(c.Result(), nullptr); });
  e.RegisterFunction("procedure doQLSTransaction(var TransactionInfo: TSimpleTransactionInfo);", [](TNativeCall&) {});
  e.RegisterFunction("function  getCheckObjectsCount: integer;", [](TNativeCall& c) { c.Result().I = -1; });
  e.RegisterFunction("function  getCurrentCardCode: string;", [](TNativeCall& c) { c.Result() = TValue::Str(""); });
  e.RegisterFunction("function  EmployeeHasSomeThing(const RoleID, TypeID: integer; const TypeNo: BYTE): integer;",
                     [](TNativeCall& c) {
                       TReferentItem* item = CollectionByRefNo(kEmployeesRefNo)
                                                 ? FindItemByRefNo(kEmployeesRefNo, int32_t(c.Int(0)), false)
                                                 : nullptr;
                       auto* employee = ObjectAs<TEmployee>(static_cast<TObject*>(item));
                       TRole* role = employee ? employee->GetRole() : nullptr;
                       if (!role)
                         c.Result().I = 0;
                       else if (c.Int(1) != 0)
                         c.Result().I = 1;
                       else
                         c.Result().I = role->GetOpRights()->GetBit(int32_t(c.Int(2))) ? 1 : 0;
                     });
  e.AddType(marker, "integer");
  e.OnAfterCall = [](TScriptEngine& engine, const TAfterCallInfo& info) {
    RefCollItemsMarker().ScaledPropertyHook(engine, info);
  };
}

}  // namespace vq::script
