// The namespace registry's order, the import of classes through reflection,
// and the common and SYS namespaces as scripts see them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "rtl/object.h"
#include "rtl/objecthandles.h"
#include "rtl/varrec.h"
#include "script/commonns.h"
#include "script/engine/engine.h"
#include "script/executor.h"
#include "script/namespaces.h"
#include "script/sysns.h"

namespace vq {

VQ_ENUM(TScriptTestColour, stcRed, stcGreen, stcBlue);

// A class with the kinds of published properties a namespace exposes.
class TScriptTestItem : public TPersistent {
  VQ_OBJECT(TScriptTestItem, TPersistent)
 public:
  int32_t FCount = 0;
  std::string FCaption;
  TScriptTestColour FColour = stcRed;
  int32_t FSecret = 0;
  int32_t FSink = 0;
  TScriptTestItem* FNext = nullptr;
  int32_t GetFixed() const { return 7; }
};

class TScriptTestChild : public TScriptTestItem {
  VQ_OBJECT(TScriptTestChild, TScriptTestItem)
};

VQ_BEGIN_CLASS(TScriptTestItem)
VQ_PROP(Count, &TScriptTestItem::FCount, &TScriptTestItem::FCount);
VQ_PROP(Caption, &TScriptTestItem::FCaption, &TScriptTestItem::FCaption);
VQ_PROP(Colour, &TScriptTestItem::FColour, &TScriptTestItem::FColour);
b.Prop<&TScriptTestItem::FSecret, &TScriptTestItem::FSecret>("Secret^");
VQ_PROP(Fixed, &TScriptTestItem::GetFixed, nullptr);
VQ_PROP(Sink, nullptr, &TScriptTestItem::FSink);
VQ_PROP(Next, &TScriptTestItem::FNext, &TScriptTestItem::FNext);
VQ_END_CLASS

VQ_BEGIN_CLASS(TScriptTestChild)
VQ_END_CLASS

}  // namespace vq

namespace vq::script {
namespace {

// ---- registry order

int gRequirementQueries = 0;

class TRootNs : public TCommonScriptsNamespace {
 public:
  std::vector<std::string>* Log = nullptr;
  std::string Name = "root";
  void GetRequiredNamespaces(TArrayOfClass& r) override {
    ++gRequirementQueries;
    r.clear();
  }
  void RegisterCompileTimeTypes(TScriptEngine&) override {
    if (Log) Log->push_back(Name);
  }
};
class TVq7LikeNs : public TRootNs {
  void GetRequiredNamespaces(TArrayOfClass& r) override { r = {typeid(TRootNs)}; }
};
class TCheckLikeNs : public TRootNs {
  void GetRequiredNamespaces(TArrayOfClass& r) override { r = {typeid(TVq7LikeNs)}; }
};
class TGuiLikeNs : public TRootNs {
  void GetRequiredNamespaces(TArrayOfClass& r) override {
    r = {typeid(TRootNs), typeid(TVq7LikeNs), typeid(TCheckLikeNs)};
  }
};
class TOrphanNs : public TRootNs {
  struct TNeverRegistered {};
  void GetRequiredNamespaces(TArrayOfClass& r) override { r = {typeid(TNeverRegistered)}; }
};
class TCycleANs;
class TCycleBNs : public TRootNs {
  void GetRequiredNamespaces(TArrayOfClass& r) override;
};
class TCycleANs : public TRootNs {
  void GetRequiredNamespaces(TArrayOfClass& r) override { r = {typeid(TCycleBNs)}; }
};
void TCycleBNs::GetRequiredNamespaces(TArrayOfClass& r) { r = {typeid(TCycleANs)}; }

TEST(ScriptNamespaces, RequiredNamespacesComeFirstInAnyRegistrationOrder) {
  std::vector<std::string> log;
  TGuiLikeNs gui;
  TCheckLikeNs check;
  TVq7LikeNs vq7;
  TRootNs root;
  TOrphanNs orphan;
  gui.Name = "gui";
  check.Name = "check";
  vq7.Name = "vq7";
  orphan.Name = "orphan";
  for (TRootNs* ns : std::vector<TRootNs*>{&gui, &check, &vq7, &root, &orphan}) ns->Log = &log;
  // every registration order gives the same levels
  const std::vector<std::vector<TRootNs*>> orders = {
      {&gui, &check, &vq7, &root, &orphan}, {&check, &gui, &orphan, &root, &vq7}, {&orphan, &root, &vq7, &check, &gui}};
  for (const auto& order : orders) {
    TGlobalScriptNamespaces registry;
    for (TRootNs* ns : order) registry.RegisterScriptNamespace(ns);
    log.clear();
    TScriptEngine engine;
    registry.RegisterCompileTimeTypes(nullptr, engine);
    ASSERT_EQ(log.size(), 5u);
    auto at = [&](const char* name) { return std::find(log.begin(), log.end(), name) - log.begin(); };
    EXPECT_LT(at("root"), at("vq7"));
    EXPECT_LT(at("vq7"), at("check"));
    EXPECT_LT(at("check"), at("gui"));
    EXPECT_LT(at("orphan"), at("vq7"));  // requiring an unregistered namespace keeps level 0
    EXPECT_EQ(registry.Levels(), (std::vector<int>{0, 0, 1, 2, 3}));
    for (TRootNs* ns : order) registry.UnregisterScriptNamespace(ns);
  }
}

TEST(ScriptNamespaces, OrderIsCachedUntilTheNextRegistrationAndCyclesRaise) {
  TGlobalScriptNamespaces registry;
  TRootNs root;
  registry.RegisterScriptNamespace(&root);
  TScriptEngine engine;
  gRequirementQueries = 0;
  registry.RegisterCompileTimeTypes(nullptr, engine);
  registry.RegisterRuntimeClasses(nullptr, engine);
  EXPECT_EQ(gRequirementQueries, 1);
  TRootNs other;
  registry.RegisterScriptNamespace(&other);
  registry.RegisterCompileTimeTypes(nullptr, engine);
  EXPECT_EQ(gRequirementQueries, 3);

  TCycleANs a;
  TCycleBNs b;
  registry.RegisterScriptNamespace(&a);
  registry.RegisterScriptNamespace(&b);
  EXPECT_THROW(registry.RegisterCompileTimeTypes(nullptr, engine), EScriptNamespaceCycle);
  registry.UnregisterScriptNamespace(&a);
  registry.UnregisterScriptNamespace(&b);
  registry.UnregisterScriptNamespace(&root);
  registry.UnregisterScriptNamespace(&other);
}

TEST(ScriptNamespaces, EmptyRegistryAndIndexesOutOfRange) {
  TGlobalScriptNamespaces registry;
  TScriptEngine engine;
  registry.RegisterCompileTimeTypes(nullptr, engine);
  registry.RegisterCompileTimeFunctions(nullptr, engine);
  EXPECT_EQ(registry.FindPropInfo(TScriptTestItem::StaticClass(), "Count"), nullptr);
  EXPECT_EQ(registry.NamespaceAt(-1), nullptr);
  EXPECT_EQ(registry.NamespaceAt(0), nullptr);
  TRootNs root;
  registry.RegisterScriptNamespace(&root);
  EXPECT_EQ(registry.NamespaceAt(0), &root);
  EXPECT_EQ(registry.NamespaceAt(1), nullptr);
  registry.UnregisterScriptNamespace(&root);
}

// ---- classes through reflection

class TItemNs : public TCommonScriptsNamespace {
 public:
  int Mode = pmReadWrite;
  TScriptTestItem* Global = nullptr;
  void RegisterCompileTimeTypes(TScriptEngine& e) override {
    RegisterCompileTimeClass(e, TScriptTestChild::StaticClass(), Mode);
  }
  void RegisterRuntimeClasses(TScriptEngine& e) override { RegisterRuntimeClass(e, TScriptTestChild::StaticClass()); }
  void RegisterCompileTimeFunctions(TScriptEngine& e) override { e.AddGlobal("Item", "TScriptTestItem"); }
  void BindRuntimeObjects(TScriptEngine& e) override { SetGlobalObject(e, "Item", Global); }
};

// An executor over the registry with one extra namespace.
struct TItemFixture {
  TItemNs ns;
  TScriptTestItem item;
  TCommonScriptExecutor executor;
  std::string text;
  TItemFixture() {
    ns.Global = &item;
    GlobalScriptNamespaces().RegisterScriptNamespace(&ns);
    executor.OnGetScriptText = [this](std::vector<std::string>& lines, bool& useDefault) {
      lines.push_back(text);
      useDefault = false;
    };
  }
  ~TItemFixture() { GlobalScriptNamespaces().UnregisterScriptNamespace(&ns); }
};

TEST(ScriptNamespaces, PublishedPropertiesReadAndWrittenByScripts) {
  TItemFixture f;
  f.item.FCount = 4;
  f.item.FCaption = "cap";
  f.text =
      "procedure Test;\nbegin\n  Item.Count := Item.Count * 10 + Item.Fixed;\n  Item.Caption := Item.Caption + '!';\n"
      "  if Item.Colour = stcRed then Item.Colour := stcBlue;\n  Item.Sink := 5;\n  Item.Next := Item;\nend;";
  ASSERT_TRUE(f.executor.RunProcedure("test"))
      << (f.executor.CompilerMessages().empty() ? f.executor.Engine().LastErrorText()
                                                : f.executor.CompilerMessages()[0]);
  EXPECT_EQ(f.item.FCount, 47);
  EXPECT_EQ(f.item.FCaption, "cap!");
  EXPECT_EQ(f.item.FColour, stcBlue);
  EXPECT_EQ(f.item.FSink, 5);
  EXPECT_EQ(f.item.FNext, &f.item);
}

TEST(ScriptNamespaces, HiddenReadOnlyAndWriteOnlyProperties) {
  struct TCase {
    int Mode;
    const char* Body;
    bool Compiles;
  } cases[] = {
      {pmReadWrite, "Item.Secret := 1;", false},             // "^" names are never visible
      {pmReadOnly, "Item.Count := 1;", false},               // read-only declaration
      {pmReadOnly, "Item.Sink := 1;", false},                // no reader: left out
      {pmReadOnly, "if Item.Count = 0 then exit;", true},    //
      {pmWriteOnly, "Item.Sink := 1;", true},                //
      {pmWriteOnly, "if Item.Count = 0 then exit;", false},  // write-only declaration
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Body);
    TScriptEngine engine;
    TItemNs ns;
    ns.Mode = c.Mode;
    TGlobalScriptNamespaces registry;
    registry.RegisterScriptNamespace(&CommonNameSpace());
    registry.RegisterScriptNamespace(&ns);
    engine.OnCompileImport = [&](TScriptEngine& e) { registry.RegisterCompileTimeTypes(nullptr, e); };
    engine.OnCompileStart = [&](TScriptEngine& e) { registry.RegisterCompileTimeFunctions(nullptr, e); };
    EXPECT_EQ(engine.Compile(std::string("begin ") + c.Body + " end."), c.Compiles);
    registry.UnregisterScriptNamespace(&ns);
    registry.UnregisterScriptNamespace(&CommonNameSpace());
  }
}

// An executor that takes only some namespaces.
class TOnlySysExecutor : public TCommonScriptExecutor {
 public:
  bool AcceptsNamespace(TCommonScriptsNamespace* ns) override { return ns == &SYSNameSpace(); }
};

TEST(ScriptNamespaces, AnExecutorSeesOnlyTheNamespacesItAccepts) {
  TOnlySysExecutor only;
  EXPECT_FALSE(only.Engine().Compile("var d: double; begin d := StrToFloatDef('1', 0); end."));
  EXPECT_TRUE(only.Engine().Compile("var n: integer; begin n := SYS.ObjToInt(nil); end."));
  TCommonScriptExecutor all;
  EXPECT_TRUE(all.Engine().Compile("var d: double; begin d := StrToFloatDef('1', 0); end."));
}

// ---- the common namespace

// Runs "function F: T" in an executor over every registered namespace.
TValue RunF(const std::string& resultType, const std::string& expr) {
  TCommonScriptExecutor executor;
  executor.OnGetScriptText = [&](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("var R: " + resultType + ";");
    lines.push_back("procedure F; begin R := " + expr + "; end;");
    useDefault = false;
  };
  EXPECT_TRUE(executor.RunProcedure("F"))
      << (executor.CompilerMessages().empty() ? executor.Engine().LastErrorText() : executor.CompilerMessages()[0]);
  TValue* r = executor.Engine().Global("R");
  return r ? *r : TValue();
}

TEST(ScriptCommonNamespace, NumbersAndDates) {
  EXPECT_EQ(RunF("double", "StrToFloatDef('1.5', 0)").I, 1500000);
  EXPECT_EQ(RunF("double", "StrToFloatDef('1,5', 7)").I, 7000000);
  EXPECT_EQ(RunF("double", "StrToFloatDef('-0.0000019', 0)").I, -1);
  EXPECT_EQ(RunF("TDateTime", "Days(2)").D, 2.0);
  EXPECT_EQ(RunF("TDateTime", "ExtractDate(EncodeDate(2024, 3, 5) + EncodeTime(13, 30, 0, 0))").D,
            RunF("TDateTime", "EncodeDate(2024, 3, 5)").D);
  EXPECT_EQ(RunF("integer", "DayOfTheYear(EncodeDate(2024, 1, 1)) * 1000 + DayOfTheYear(EncodeDate(2024, 12, 31))").I,
            1366);
  EXPECT_EQ(RunF("string", "IntToHex(255, 4) + Int64ToStr(StrToInt64('-9000000000'))").Text(), "00FF-9000000000");
  EXPECT_EQ(RunF("integer", "DayOfWeek(EncodeDate(2024, 3, 3))").I, 1);  // a Sunday
  const int64_t r = RunF("integer", "Random(3)").I;
  EXPECT_TRUE(r >= 0 && r < 3);
}

TEST(ScriptCommonNamespace, ConversionErrorsRaiseInsideTheScript) {
  TCommonScriptExecutor executor;
  executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("var R: int64;");
    lines.push_back("procedure F; begin try R := Trunc(EncodeDate(2024, 2, 30)); except R := 2; end; end;");
    lines.push_back("procedure G; begin\n  R := StrToInt64('x');\nend;");
    useDefault = false;
  };
  ASSERT_TRUE(executor.RunProcedure("F")) << executor.Engine().LastErrorText();
  EXPECT_EQ(executor.Engine().Global("R")->I, 2);
  EXPECT_FALSE(executor.RunProcedure("G"));
  EXPECT_EQ(executor.Engine().LastError().Code, erException);
  EXPECT_EQ(executor.Engine().LastError().Row, 4);
}

TEST(ScriptCommonNamespace, CollectionsAndStringLists) {
  TCollection collection(TCollectionItem::StaticClass());
  collection.Add();
  collection.Add();
  TCommonScriptExecutor executor;
  executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("var R: string;");
    lines.push_back(
        "procedure F(c: TCollection);\nvar l: TStringList;\nbegin\n  l := TStringList.Create;\n"
        "  try\n    l.Add(IntToStr(c.Count)); l.Values['k'] := 'v';\n"
        "    if c.Items[1] <> nil then l.Add('item');\n    R := l.CommaText;\n  finally\n    l.Free;\n"
        "  end;\nend;");
    useDefault = false;
  };
  ASSERT_TRUE(executor.BeginCall()) << executor.CompilerMessages()[0];
  executor.AddParameters({static_cast<TObject*>(&collection)});
  EXPECT_TRUE(executor.RunProcedure("F")) << executor.Engine().LastErrorText();
  executor.EndCall();
  EXPECT_EQ(executor.Engine().Global("R")->Text(), "2,k=v,item");
}

// ---- SYS

TEST(ScriptSysNamespace, ObjectHelpers) {
  TScriptTestChild child;
  child.FCount = -5;
  child.FCaption = "abc";
  TCommonScriptExecutor executor;
  executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("var N: integer; S: string; B: boolean; O: TObject;");
    lines.push_back(
        "procedure F(x: TObject);\nbegin\n"
        "  B := SYS.ObjectInheritsFrom(nil, 'TPersistent') or SYS.ObjectInheritsFrom(x, 'TNoSuchClass');\n"
        "  if SYS.ObjectInheritsFrom(x, 'TScriptTestItem') then N := 1;\n"
        "  if SYS.GetClassName(nil) = '' then N := N + 10;\n"
        "  S := SYS.GetClassName(x);\n"
        "  if SYS.IntToObj(SYS.ObjToInt(x)) = x then N := N + 100;\n"
        "  if SYS.IntToObj(SYS.ObjToInt(x) + 1000) = nil then N := N + 1000;\n"
        "  O := x;\n  if not SYS.GetObjObjectProperty(x, 'Missing', O) and (O = nil) then N := N + 10000;\n"
        "end;");
    lines.push_back(
        "function OrdOf(x: TObject; const name: string): integer; var v: integer;\n"
        "begin if SYS.GetOrdObjectProperty(x, name, v) then Result := v else Result := -999; end;");
    lines.push_back(
        "function StrOf(x: TObject; const name: string): string;\n"
        "begin if not SYS.GetStrObjectProperty(x, name, Result) then Result := '?'; end;");
    useDefault = false;
  };
  // the class registry knows what the runtime passes registered
  TItemNs ns;
  GlobalScriptNamespaces().RegisterScriptNamespace(&ns);
  ASSERT_TRUE(executor.BeginCall()) << executor.CompilerMessages()[0];
  executor.AddParameters({static_cast<TObject*>(&child)});
  EXPECT_TRUE(executor.RunProcedure("F")) << executor.Engine().LastErrorText();
  executor.EndCall();
  GlobalScriptNamespaces().UnregisterScriptNamespace(&ns);
  EXPECT_EQ(executor.Engine().Global("N")->I, 11111);
  EXPECT_EQ(executor.Engine().Global("B")->I, 0);
  EXPECT_EQ(executor.Engine().Global("S")->Text(), "TScriptTestChild");

  TScriptEngine& e = executor.Engine();
  auto call = [&](const char* proc, const char* name) {
    std::vector<TValue> args{TValue::Int(ObjectToHandle(&child)), TValue::Str(name)};
    TValue r;
    EXPECT_TRUE(e.RunProcedure(e.FindProcedure(proc), args, &r));
    return r;
  };
  EXPECT_EQ(call("OrdOf", "Count").I, -5);
  EXPECT_EQ(call("OrdOf", "Missing").I, -999);
  EXPECT_EQ(call("OrdOf", "*ClassType").I, int64_t(TScriptTestChild::StaticClass()->ClassId()));
  EXPECT_EQ(call("StrOf", "Caption").Text(), "abc");
  EXPECT_EQ(call("StrOf", "*ClassName").Text(), "TScriptTestChild");
  EXPECT_EQ(call("StrOf", "Count").Text(), "?");
}

// SYS is an object of its own class at run time: scripts can test for it and
// read its published fields like any other object's.
TEST(ScriptSysNamespace, SysIsATSYSNameSpace) {
  TCommonScriptExecutor executor;
  executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("var S: string; B, P: boolean; T: integer;");
    lines.push_back(
        "procedure F;\nbegin\n"
        "  S := SYS.GetClassName(SYS);\n"
        "  B := SYS.ObjectInheritsFrom(SYS, 'TSYSNameSpace');\n"
        "  P := SYS.ObjectInheritsFrom(SYS, 'TPersistent');\n"
        "  SYS.Tag := 42;\n"
        "  if not SYS.GetOrdObjectProperty(SYS, 'Tag', T) then T := -1;\n"
        "end;");
    useDefault = false;
  };
  const int32_t tag = SYSNameSpace().Tag;
  ASSERT_TRUE(executor.BeginCall()) << executor.CompilerMessages()[0];
  EXPECT_TRUE(executor.RunProcedure("F")) << executor.Engine().LastErrorText();
  executor.EndCall();
  SYSNameSpace().Tag = tag;
  EXPECT_EQ(executor.Engine().Global("S")->Text(), "TSYSNameSpace");
  EXPECT_EQ(executor.Engine().Global("B")->I, 1);
  EXPECT_EQ(executor.Engine().Global("P")->I, 1);
  EXPECT_EQ(executor.Engine().Global("T")->I, 42);
}

TEST(ScriptSysNamespace, HandlesDieWithTheirObject) {
  auto* item = new TScriptTestItem;
  const int32_t handle = ObjectToHandle(item);
  EXPECT_NE(handle, 0);
  EXPECT_EQ(ObjectToHandle(item), handle);
  EXPECT_EQ(HandleToObject(handle), item);
  item->Free();
  EXPECT_EQ(HandleToObject(handle), nullptr);
  EXPECT_EQ(HandleToObject(0), nullptr);

  // a script that kept the object sees nil, never freed memory
  TCommonScriptExecutor executor;
  executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
    lines.push_back("procedure F(i: integer); begin if SYS.IntToObj(i) <> nil then raise 'alive'; end;");
    lines.push_back(
        "procedure G(i: integer); var l: TStringList; begin l := TStringList(SYS.IntToObj(i)); l.Add('x'); end;");
    useDefault = false;
  };
  ASSERT_TRUE(executor.BeginCall());
  executor.AddParameters({handle});
  EXPECT_TRUE(executor.RunProcedure("F")) << executor.Engine().LastErrorText();
  EXPECT_FALSE(executor.RunProcedure("G"));
  EXPECT_EQ(executor.Engine().LastError().Code, erNilObject);
  executor.EndCall();
}

}  // namespace
}  // namespace vq::script

namespace vq::script {
namespace {

// Scripts free only what they made; what they leave goes with the engine.
TEST(ScriptObjects, OwnershipOfScriptMadeObjects) {
  TScriptTestItem host;
  int32_t kept = 0;
  {
    TCommonScriptExecutor executor;
    executor.OnGetScriptText = [](std::vector<std::string>& lines, bool& useDefault) {
      lines.push_back("var Kept: integer;");
      lines.push_back(
          "procedure Leave; var l: TStringList; begin l := TStringList.Create; Kept := SYS.ObjToInt(l); end;");
      lines.push_back("procedure FreeHost(x: TObject); begin x.Free; end;");
      lines.push_back("procedure Twice; var l: TStringList; begin l := TStringList.Create; l.Free; l.Free; end;");
      useDefault = false;
    };
    ASSERT_TRUE(executor.RunProcedure("Leave")) << executor.Engine().LastErrorText();
    kept = int32_t(executor.Engine().Global("Kept")->I);
    EXPECT_NE(HandleToObject(kept), nullptr);
    ASSERT_TRUE(executor.BeginCall());
    executor.AddParameters({static_cast<TObject*>(&host)});
    EXPECT_FALSE(executor.RunProcedure("FreeHost"));
    EXPECT_EQ(executor.Engine().LastError().Text, "Invalid pointer operation");
    executor.EndCall();
    EXPECT_FALSE(executor.RunProcedure("Twice"));
    EXPECT_EQ(executor.Engine().LastError().Text, "Invalid pointer operation");
  }
  EXPECT_EQ(HandleToObject(kept), nullptr);
  EXPECT_EQ(host.FCount, 0);  // still alive and untouched
}

}  // namespace
}  // namespace vq::script
