#include "script/commonns.h"

#include <cmath>
#include <mutex>
#include <random>

#include "rtl/classes.h"
#include "rtl/datetime.h"
#include "rtl/object.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "script/checkns.h"
#include "script/classesunit.h"
#include "script/engine/engine.h"
#include "script/httpns.h"
#include "script/kindexecutors.h"
#include "script/smallns.h"
#include "script/sysns.h"
#include "script/vq7ns.h"

namespace vq::script {

namespace {

TDateTime DateArg(TNativeCall& c, int i) { return TDateTime(c.Param(i).D); }
void SetDate(TNativeCall& c, TDateTime d) { c.Result() = TValue::Float(d.Value()); }
void SetDate(TNativeCall& c, double d) { c.Result() = TValue::Float(d); }

// The text without the blanks around it, as the library's float conversion takes it.
std::string TrimBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t a = 0;
  while (a < s.size() && s[a] == ' ') ++a;
  return s.substr(a);
}

template <class T>
T* Self(TNativeCall& c) {
  T* object = dynamic_cast<T*>(c.Object(0));
  if (!object) throw EInvalidCast("Invalid class typecast");
  return object;
}

std::mt19937& RandomSource() {
  static std::mt19937 source{std::random_device{}()};
  return source;
}

}  // namespace

void TCommonNameSpace::RegisterCompileTimeTypes(TScriptEngine& e) {
  // The standard declarations of TObject, TPersistent and TComponent.
  if (!e.HasClass("TObject")) e.AddClass("TObject", "");
  if (!e.HasClass("TPersistent")) e.AddClass("TPersistent", "TObject");
  if (!e.HasClass("TComponent")) e.AddClass("TComponent", "TPersistent");
  AddTypeIfAbsent(e, "TComponentStateE",
                  "(csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor, csUpdating, csFixups, "
                  "csFreeNotification, csInline, csDesignInstance)");
  AddTypeIfAbsent(e, "TComponentState", "set of TComponentStateE");
  AddTypeIfAbsent(e, "TRect", "record Left, Top, Right, Bottom: integer; end");
  e.AddProperty(
      "TComponent", "Name", "string", pmReadWrite,
      [](TNativeCall& c) { c.Result() = TValue::Str(Self<TComponent>(c)->Name()); },
      [](TNativeCall& c) { Self<TComponent>(c)->SetName(c.Str(1)); });
  e.AddProperty(
      "TComponent", "Tag", "integer", pmReadWrite, [](TNativeCall& c) { c.Result().I = Self<TComponent>(c)->Tag(); },
      [](TNativeCall& c) { Self<TComponent>(c)->SetTag(int32_t(c.Int(1))); });
  e.AddProperty(
      "TComponent", "Owner", "TComponent", pmReadOnly,
      [](TNativeCall& c) { c.SetObject(c.Result(), Self<TComponent>(c)->Owner()); }, nullptr);
  e.AddProperty(
      "TComponent", "ComponentCount", "integer", pmReadOnly,
      [](TNativeCall& c) { c.Result().I = Self<TComponent>(c)->ComponentCount(); }, nullptr);
  e.AddProperty(
      "TComponent", "Components", "TComponent integer", pmReadOnly,
      [](TNativeCall& c) {
        TComponent* self = Self<TComponent>(c);
        const int64_t i = c.Int(1);
        if (i < 0 || i >= self->ComponentCount())
          throw EListError("List index out of bounds (" + std::to_string(i) + ")");
        c.SetObject(c.Result(), self->Components(int(i)));
      },
      nullptr);
  e.AddMethod("TComponent", "function FindComponent(const AName: string): TComponent;",
              [](TNativeCall& c) { c.SetObject(c.Result(), Self<TComponent>(c)->FindComponent(c.Str(1))); });
  e.AddMethod("TPersistent", "procedure Assign(Source: TPersistent);",
              [](TNativeCall& c) { Self<TPersistent>(c)->Assign(dynamic_cast<TPersistent*>(c.Object(1))); });

  AddTypeIfAbsent(e, "TDateTime", "_DOUBLE");
  e.AddConstant("OneSec", "TDateTime", TValue::Float(1.0 / 86400));
  e.AddConstant("OneMin", "TDateTime", TValue::Float(1.0 / 1440));
  e.AddConstant("OneHour", "TDateTime", TValue::Float(1.0 / 24));

  // TCollectionItem and TCollection, read-only.
  if (!e.HasClass("TCollectionItem")) e.AddClass("TCollectionItem", "TPersistent");
  if (!e.HasClass("TCollection")) e.AddClass("TCollection", "TPersistent");
  e.AddProperty(
      "TCollection", "Count", "integer", pmReadOnly,
      [](TNativeCall& c) { c.Result().I = Self<TCollection>(c)->Count(); }, nullptr);
  e.AddProperty(
      "TCollection", "Items", "TCollectionItem integer", pmReadOnly,
      [](TNativeCall& c) {
        TCollection* self = Self<TCollection>(c);
        const int64_t i = c.Int(1);
        if (i < 0 || i >= self->Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
        c.SetObject(c.Result(), self->Items(int(i)));
      },
      nullptr);

  // String lists, the part of the classes unit scripts use.
  if (!e.HasClass("TStrings")) e.AddClass("TStrings", "TPersistent");
  if (!e.HasClass("TStringList")) e.AddClass("TStringList", "TStrings");
  e.AddProperty(
      "TStrings", "Count", "integer", pmReadOnly, [](TNativeCall& c) { c.Result().I = Self<TStrings>(c)->Count(); },
      nullptr);
  e.AddProperty(
      "TStrings", "Text", "string", pmReadWrite,
      [](TNativeCall& c) { c.Result() = TValue::Str(Self<TStrings>(c)->Text()); },
      [](TNativeCall& c) { Self<TStrings>(c)->SetText(c.Str(1)); });
  e.AddProperty(
      "TStrings", "CommaText", "string", pmReadWrite,
      [](TNativeCall& c) { c.Result() = TValue::Str(Self<TStrings>(c)->CommaText()); },
      [](TNativeCall& c) { Self<TStrings>(c)->SetCommaText(c.Str(1)); });
  e.AddProperty(
      "TStrings", "Strings", "string integer", pmReadWrite,
      [](TNativeCall& c) { c.Result() = TValue::Str(Self<TStrings>(c)->Strings(int(c.Int(1)))); },
      [](TNativeCall& c) { Self<TStrings>(c)->Put(int(c.Int(1)), c.Str(2)); });
  e.AddProperty(
      "TStrings", "Values", "string string", pmReadWrite,
      [](TNativeCall& c) { c.Result() = TValue::Str(Self<TStrings>(c)->Values(c.Str(1))); },
      [](TNativeCall& c) { Self<TStrings>(c)->SetValues(c.Str(1), c.Str(2)); });
  e.AddMethod("TStrings", "function Add(const S: string): integer;",
              [](TNativeCall& c) { c.Result().I = Self<TStrings>(c)->Add(c.Str(1)); });
  e.AddMethod("TStrings", "function IndexOf(const S: string): integer;",
              [](TNativeCall& c) { c.Result().I = Self<TStrings>(c)->IndexOf(c.Str(1)); });
  e.AddMethod("TStrings", "procedure Delete(Index: integer);",
              [](TNativeCall& c) { Self<TStrings>(c)->Delete(int(c.Int(1))); });
  e.AddMethod("TStrings", "procedure Clear;", [](TNativeCall& c) { Self<TStrings>(c)->Clear(); });
  e.AddMethod("TStringList", "constructor Create;",
              [](TNativeCall& c) { c.SetObject(c.Result(), new TScriptStringList); });
  e.AddProperty(
      "TStringList", "Sorted", "boolean", pmReadWrite,
      [](TNativeCall& c) { c.Result().I = Self<TStringList>(c)->Sorted(); },
      [](TNativeCall& c) { Self<TStringList>(c)->SetSorted(c.Int(1) != 0); });
  // The bit set, streams and the parser.
  DeclareClassesUnit(e);
}

void TCommonNameSpace::RegisterRuntimeClasses(TScriptEngine& e) {
  RegisterRuntimeClass(e, TBits::StaticClass());
  RegisterRuntimeClass(e, TParser::StaticClass());
  RegisterRuntimeClass(e, TComponent::StaticClass());
  RegisterRuntimeClass(e, TCollection::StaticClass());
  RegisterRuntimeClass(e, TCollectionItem::StaticClass());
  RegisterRuntimeClass(e, TStringList::StaticClass());
}

void TCommonNameSpace::RegisterCompileTimeFunctions(TScriptEngine& e) {
  RegisterScriptStrToFloatDef(e);
  RegisterScriptDateTimeFunctions(e);
  RegisterScriptNumberFunctions(e);
}

void RegisterScriptStrToFloatDef(TScriptEngine& e) {
  e.RegisterFunction("function StrToFloatDef(str: string; Default: double): double;", [](TNativeCall& c) {
    int64_t v = 0;
    c.Result().I = TryTextToFixed(TrimBlanks(c.Str(0)), v) ? v : c.Int(1);
  });
}

void RegisterScriptDateTimeFunctions(TScriptEngine& e) {
  // A compiler without the common namespace still needs the type.
  if (!e.HasType("TDateTime")) e.AddType("TDateTime", "_DOUBLE");
  e.RegisterFunction("function Date: TDateTime;", [](TNativeCall& c) { SetDate(c, Date()); });
  e.RegisterFunction("function Time: TDateTime;", [](TNativeCall& c) { SetDate(c, Time()); });
  e.RegisterFunction("function Now(): TDateTime;", [](TNativeCall& c) { SetDate(c, Now()); });
  e.RegisterFunction("function DateToStr(d: TDateTime): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(DateToStr(DateArg(c, 0))); });
  e.RegisterFunction("function StrToDate(const s: string): TDateTime;",
                     [](TNativeCall& c) { SetDate(c, StrToDate(c.Str(0))); });
  e.RegisterFunction("function TimeToStr(d: TDateTime): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(TimeToStr(DateArg(c, 0))); });
  e.RegisterFunction("function StrToTime(const s: string): TDateTime;",
                     [](TNativeCall& c) { SetDate(c, StrToTime(c.Str(0))); });
  e.RegisterFunction("function DateTimeToStr(d: TDateTime): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(DateTimeToStr(DateArg(c, 0))); });
  e.RegisterFunction("function StrToDateTime(const s: string): TDateTime;",
                     [](TNativeCall& c) { SetDate(c, StrToDateTime(c.Str(0))); });
  e.RegisterFunction("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: integer);",
                     [](TNativeCall& c) {
                       int y, m, d;
                       DecodeDate(DateArg(c, 0), y, m, d);
                       c.Param(1).I = y;
                       c.Param(2).I = m;
                       c.Param(3).I = d;
                     });
  e.RegisterFunction("procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: integer);",
                     [](TNativeCall& c) {
                       int h, m, s, ms;
                       DecodeTime(DateArg(c, 0), h, m, s, ms);
                       c.Param(1).I = h;
                       c.Param(2).I = m;
                       c.Param(3).I = s;
                       c.Param(4).I = ms;
                     });
  e.RegisterFunction("function EncodeDate(Year, Month, Day: integer): TDateTime;",
                     [](TNativeCall& c) { SetDate(c, EncodeDate(int(c.Int(0)), int(c.Int(1)), int(c.Int(2)))); });
  e.RegisterFunction("function EncodeTime(Hour, Min, Sec, MSec: integer): TDateTime;", [](TNativeCall& c) {
    SetDate(c, EncodeTime(int(c.Int(0)), int(c.Int(1)), int(c.Int(2)), int(c.Int(3))));
  });
  e.RegisterFunction("function DayOfWeek(const DateTime: TDateTime): Word;",
                     [](TNativeCall& c) { c.Result().I = DayOfWeek(DateArg(c, 0)); });
  e.RegisterFunction("function FormatDateTime(const Format: string;DateTime: TDateTime): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(FormatDateTime(c.Str(0), DateArg(c, 1))); });
  e.RegisterFunction("function DayOfTheYear(const DateTime: TDateTime): integer;", [](TNativeCall& c) {
    int y, m, d;
    DecodeDate(DateArg(c, 0), y, m, d);
    c.Result().I = int64_t(std::trunc(DateArg(c, 0).Value()) - EncodeDate(y, 1, 1).Value()) + 1;
  });
  e.RegisterFunction("function ExtractDate(const DateTime: TDateTime): TDateTime;",
                     [](TNativeCall& c) { SetDate(c, std::trunc(DateArg(c, 0).Value())); });
  e.RegisterFunction("function ExtractTime(const DateTime: TDateTime): TDateTime;", [](TNativeCall& c) {
    const double d = DateArg(c, 0).Value();
    SetDate(c, std::fabs(d - std::trunc(d)));
  });
  e.RegisterFunction("function Days(const Count: integer): TDateTime;",
                     [](TNativeCall& c) { SetDate(c, double(c.Int(0))); });
}

void RegisterScriptNumberFunctions(TScriptEngine& e) {
  e.RegisterFunction("function Random(Range: Integer): integer;", [](TNativeCall& c) {
    const int64_t range = c.Int(0);
    c.Result().I = range <= 0 ? 0 : int64_t(std::uniform_int_distribution<int64_t>(0, range - 1)(RandomSource()));
  });
  e.RegisterFunction("function Int64ToStr(Value: int64): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(std::to_string(c.Int(0))); });
  e.RegisterFunction("function StrToInt64(Value: string): int64;",
                     [](TNativeCall& c) { c.Result().I = StrToInt64(c.Str(0)); });
  e.RegisterFunction("procedure ProcStrToInt64(Value: string; var res: int64);",
                     [](TNativeCall& c) { c.Param(1).I = StrToInt64(c.Str(0)); });
  e.RegisterFunction("function IntToHex(Value: Int64; Digits: Integer): string;",
                     [](TNativeCall& c) { c.Result() = TValue::Str(IntToHex(c.Int(0), int(c.Int(1)))); });
}

TCommonNameSpace& CommonNameSpace() {
  static TCommonNameSpace* const ns = new TCommonNameSpace;
  return *ns;
}

void RegisterScriptNamespaces() {
  static std::once_flag once;
  std::call_once(once, [] {
    GlobalScriptNamespaces().RegisterScriptNamespace(&CommonNameSpace());
    GlobalScriptNamespaces().RegisterScriptNamespace(&SYSNameSpace());
    // VQCHECK declares the usage-rule parameters the usage-rule namespace declared.
    GlobalScriptNamespaces().RegisterScriptNamespace(&VQ7NameSpace());
    GlobalScriptNamespaces().RegisterScriptNamespace(&CheckNameSpace());
    GlobalScriptNamespaces().RegisterScriptNamespace(&XMLReceiptNameSpace());
    GlobalScriptNamespaces().RegisterScriptNamespace(&CNSNameSpace());
    GlobalScriptNamespaces().RegisterScriptNamespace(&NETNameSpace());
    GlobalScriptNamespaces().RegisterScriptNamespace(&DBGNameSpace());
    GlobalScriptNamespaces().RegisterScriptNamespace(&WEBNameSpace());
    GlobalScriptNamespaces().RegisterScriptNamespace(&HTTPNameSpace());
  });
}

}  // namespace vq::script
