// The parts of the dialect that work on scopes, classes and exceptions:
// with, exception handlers by class, is/as and Exit with a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/classes.h"
#include "rtl/objecthandles.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "script/engine/engine.h"
#include "script/scripttexts.h"

namespace vq::script {
namespace {

// An engine with a few library classes: string lists (constructible) and
// components, which a string list is not.
void AddClasses(TScriptEngine& e) {
  e.AddClass("TObject", "");
  e.AddClass("TPersistent", "TObject");
  e.AddClass("TComponent", "TPersistent");
  e.AddClass("TStrings", "TPersistent");
  e.AddClass("TStringList", "TStrings");
  auto self = [](TNativeCall& c) { return dynamic_cast<TStrings*>(c.Object(0)); };
  e.AddProperty(
      "TStrings", "Count", "integer", 1, [self](TNativeCall& c) { c.Result().I = self(c)->Count(); }, nullptr);
  e.AddMethod("TStrings", "function Add(const S: string): integer;",
              [self](TNativeCall& c) { c.Result().I = self(c)->Add(c.Str(1)); });
  e.AddMethod("TStringList", "constructor Create;", [](TNativeCall& c) { c.SetObject(c.Result(), new TStringList); });
  e.RegisterFunction("procedure Fail(const s: string);", [](TNativeCall& c) { throw EListError(c.Str(0)); });
}

struct TCase {
  const char* Name;
  const char* Program;
  const char* Global;
  int64_t Int;
  const char* Text;  // the global's text when not null
};

TEST(ScriptDialect, WithHandlersIsAsAndExitCompute) {
  const TCase cases[] = {
      {"with a record reads and writes its fields",
       "type TR = record A, B: integer; end;\nvar r: TR; n: integer;\n"
       "begin with r do begin A := 2; B := A * 3; end; n := r.A * 10 + r.B; end.",
       "N", 26, nullptr},
      {"the last target of a with list wins, outer names stay reachable",
       "type TR = record A: integer; end; TQ = record A, C: integer; end;\nvar r: TR; q: TQ; n: integer;\n"
       "begin n := 1; with r, q do begin A := 5; C := n + 1; end; n := r.A * 100 + q.A * 10 + q.C; end.",
       "N", 52, nullptr},
      {"with an array element: its target is evaluated once",
       "type TR = record A: integer; end;\nvar d: array of TR; i, n: integer;\n"
       "begin SetLength(d, 3); i := 1; with d[i] do begin i := 2; A := 7; end; n := d[1].A * 10 + d[2].A; end.",
       "N", 70, nullptr},
      {"with a record whose array is reallocated under it does not crash",
       "type TR = record A: integer; end;\nvar d: array of TR; n: integer;\n"
       "begin SetLength(d, 1); with d[0] do begin SetLength(d, 0); A := 9; n := A + Length(d); end; end.",
       "N", 9, nullptr},
      {"a var parameter into an array the callee resizes stays valid",
       "var d: array of integer; n: integer;\n"
       "procedure P(var x: integer); begin SetLength(d, 0); x := 5; n := x + Length(d); end;\n"
       "begin SetLength(d, 1); P(d[0]); end.",
       "N", 5, nullptr},
      {"with an object calls its methods and properties",
       "var l: TStringList; n: integer;\n"
       "begin l := TStringList.Create; with l do begin Add('a'); Add('b'); n := Count; Free; end; end.",
       "N", 2, nullptr},
      {"Exit with a value",
       "function F(x: integer): integer; begin if x > 0 then Exit(x * 2); Result := -1; end;\n"
       "var n: integer;\nbegin n := F(5) * 10 + F(0); end.",
       "N", 99, nullptr},
      {"the first handler whose class fits runs",
       "var n, z: integer;\nbegin z := 0; try n := 1 div z; except on ERangeError do n := 1; on EIntError do n := 2;"
       " on Exception do n := 3; end; end.",
       "N", 2, nullptr},
      {"E carries the class and message of a library conversion",
       "var s: string;\nbegin try StrToInt('x1'); except on E: EConvertError do s := E.ClassName + ': ' + E.Message;"
       " end; end.",
       "S", 0, "EConvertError: 'x1' is not a valid integer value"},
      {"a raised class reaches its handler, an unfitting handler passes it on",
       "var s: string;\nbegin try try raise EListError.Create('gone'); except on EConvertError do s := 'wrong'; end;"
       " except on E: EListError do s := E.Message; end; end.",
       "S", 0, "gone"},
      {"the else part takes what no handler fits",
       "var n: integer;\nbegin try raise Exception.Create('x'); except on EConvertError do n := 1; else n := 2; end;"
       " end.",
       "N", 2, nullptr},
      {"raise in a handler raises the same class again",
       "var s: string;\nbegin try try Fail('native'); except on Exception do raise; end;"
       " except on E: EListError do s := E.ClassName + ' ' + E.Message; end; end.",
       "S", 0, "EListError native"},
      {"is and as on objects and exceptions",
       "var l: TStringList; o: TPersistent; n: integer;\n"
       "begin n := 0; l := TStringList.Create; o := l; if o is TStrings then n := n + 1;"
       " if not (o is TComponent) then n := n + 10; if not (nil is TStrings) then n := n + 100;"
       " (o as TStrings).Add('x'); n := n + 1000 * l.Count;"
       " try (o as TComponent).Free; except on E: EInvalidCast do if E is Exception then n := n + 10000; end;"
       " l.Free; end.",
       "N", 11111, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptEngine e;
    AddClasses(e);
    ASSERT_TRUE(e.Compile(c.Program)) << (e.Messages().empty() ? "" : e.Messages()[0].Text);
    ASSERT_TRUE(e.RunMain()) << e.LastErrorText();
    ASSERT_NE(e.Global(c.Global), nullptr);
    if (c.Text)
      EXPECT_EQ(e.Global(c.Global)->Text(), c.Text);
    else
      EXPECT_EQ(e.Global(c.Global)->I, c.Int);
  }
}

// Members reach scripts as registered, however late the script first names
// their class and whatever it declared before; a change of the registrations
// shows at the next compilation.
TEST(ScriptDialect, MembersKeepTheirRegisteredTypesWhateverTheScriptDeclares) {
  TScriptEngine e;
  AddClasses(e);
  // The script's own Integer is a string; Count stays the registered integer.
  const char* program =
      "type Integer = string;\nvar l: TStringList; n: LongInt; s: Integer;\n"
      "function Twice(x: LongInt): LongInt; begin Result := x * 2; end;\n"
      "begin s := 'x'; l := TStringList.Create; l.Add(s); n := Twice(l.Count); l.Free; end.";
  ASSERT_TRUE(e.Compile(program)) << (e.Messages().empty() ? "" : e.Messages()[0].Text);
  ASSERT_TRUE(e.RunMain()) << e.LastErrorText();
  EXPECT_EQ(e.Global("n")->I, 2);
  // The script's own routines keep their numbers after the natives, the main block last.
  const std::vector<TProcedureInfo> procs = e.Procedures();
  ASSERT_GE(procs.size(), 2u);
  EXPECT_EQ(procs.back().Name, "!MAIN");
  EXPECT_EQ(procs[procs.size() - 2].Name, "Twice");
  EXPECT_EQ(e.FindProcedure("twice"), procs[procs.size() - 2].Number);
  for (size_t i = 0; i + 2 < procs.size(); ++i) EXPECT_TRUE(procs[i].Native) << procs[i].Name;

  const char* sorted = "var l: TStringList; b: boolean;\nbegin l := TStringList.Create; b := l.Sorted; l.Free; end.";
  EXPECT_FALSE(e.Compile(sorted));
  e.AddProperty(
      "TStringList", "Sorted", "boolean", 1, [](TNativeCall& c) { c.Result().I = 1; }, nullptr);
  ASSERT_TRUE(e.Compile(sorted)) << (e.Messages().empty() ? "" : e.Messages()[0].Text);
  ASSERT_TRUE(e.RunMain()) << e.LastErrorText();
  EXPECT_EQ(e.Global("b")->I, 1);
}

TEST(ScriptDialect, AnExceptionNoHandlerFitsEndsTheRun) {
  TScriptEngine e;
  AddClasses(e);
  ASSERT_TRUE(
      e.Compile("var n: integer;\nbegin\n  try\n    Fail('lost');\n  except\n    on EConvertError do n := 1;\n"
                "  end;\nend."));
  EXPECT_FALSE(e.RunMain());
  EXPECT_EQ(e.Global("n")->I, 0);
  std::string text;
  ScriptRuntimeErrorText(e, 0, text);
  EXPECT_EQ(text, "Exception: lost at line 4.");
}

TEST(ScriptDialect, HandlerObjectDiesWithItsHandler) {
  // E kept in a global after the handler is a dead handle: nil to natives.
  TScriptEngine e;
  AddClasses(e);
  ASSERT_TRUE(
      e.Compile("var x: Exception; s: string;\nbegin try raise Exception.Create('m'); except on E: Exception do"
                " x := E; end;\n try s := x.Message; except s := 'dead'; end; end."));
  ASSERT_TRUE(e.RunMain()) << e.LastErrorText();
  EXPECT_EQ(e.Global("s")->Text(), "dead");
  EXPECT_EQ(HandleToObject(int32_t(e.Global("x")->I)), nullptr);
}

TEST(ScriptDialect, MisusesAreCompileErrors) {
  const struct {
    const char* Program;
    int Code;
    const char* Text;
  } cases[] = {
      {"procedure P; begin Exit(1); end;\nbegin end.", ecInvalidParameters, "Invalid number of parameters"},
      {"begin Exit(1); end.", ecInvalidParameters, "Invalid number of parameters"},
      {"begin try except on E: TStringList do ; end; end.", ecTypeMismatch, "Type mismatch"},
      {"var n: integer;\nbegin with n do ; end.", ecSyntaxError, "Record or object expected"},
      {"var n: integer;\nbegin if n is TStrings then ; end.", ecTypeMismatch, "Type mismatch"},
      {"var l: TStringList;\nbegin if l is Integer then ; end.", ecTypeMismatch, "Type mismatch"},
      {"begin try except on E: Exception do ; end; E.Message; end.", ecUnknownIdentifier, "Unknown identifier 'E'"},
      {"type TR = record A: integer; end;\nvar r: TR;\nbegin with r do B := 1; end.", ecUnknownIdentifier,
       "Unknown identifier 'B'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program);
    TScriptEngine e;
    AddClasses(e);
    EXPECT_FALSE(e.Compile(c.Program));
    ASSERT_FALSE(e.Messages().empty());
    EXPECT_EQ(e.Messages()[0].Code, c.Code);
    EXPECT_EQ(e.Messages()[0].Text, c.Text);
  }
}

}  // namespace
}  // namespace vq::script
