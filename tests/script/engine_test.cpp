// The engine's dialect, its compiler messages and its bounded runtime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/sysutils.h"
#include "script/engine/engine.h"
#include "script/scripttexts.h"

namespace vq::script {
namespace {

// Compiles and runs the main block; fails the test on any error.
void RunOk(TScriptEngine& e, const std::string& text) {
  ASSERT_TRUE(e.Compile(text)) << (e.Messages().empty()
                                       ? ""
                                       : e.Messages()[0].Text + " at " + std::to_string(e.Messages()[0].Row));
  ASSERT_TRUE(e.RunMain()) << e.LastErrorText();
}

std::string CompileErrors(TScriptEngine& e, const std::string& text, int offset = 0) {
  EXPECT_FALSE(e.Compile(text));
  std::string lines;
  ScriptCompileErrorsText(e, offset, lines);
  return lines;
}

struct TResultCase {
  const char* Name;
  const char* Program;
  const char* Global;
  int64_t Int;  // ordinals and fixed point
};

TEST(ScriptEngine, ProgramsComputeTheirResults) {
  const TResultCase cases[] = {
      {"factorial 20 as int64", "var r: int64; i: integer;\nbegin r := 1; for i := 2 to 20 do r := r * i; end.", "R",
       2432902008176640000},
      {"fixed point is exact and truncates toward zero", "var d: double;\nbegin d := 1.5 * 3 - 0.0000019; end.", "D",
       4499999},
      {"fixed division", "var d: extended;\nbegin d := 1 / 3; end.", "D", 333333},
      {"negative fixed division truncates", "var d: single;\nbegin d := -2 / 3; end.", "D", -666666},
      {"integer wraps at 32 bits", "var i: integer;\nbegin i := 2147483647; i := i + 1; end.", "I", -2147483648LL},
      {"byte wraps", "var b: byte;\nbegin b := 250; b := b + 10; end.", "B", 4},
      {"div and mod", "var i: integer;\nbegin i := (17 div 5) * 10 + (17 mod 5) + (-7 div 2) * 100; end.", "I",
       32 - 300},
      {"records",
       "type TR = record RecCount: integer; F: string; end;\nvar r, q: TR; n: integer;\n"
       "begin r.RecCount := 5; r.F := 'ab'; q := r; q.RecCount := 7; n := r.RecCount * 10 + q.RecCount + Length(q.F) * "
       "100; end.",
       "N", 257},
      {"enumerations and sets",
       "type TC = (cRed, cGreen, cBlue); TS = set of TC;\nvar s: TS; n: integer;\n"
       "begin s := [cRed, cBlue]; n := 0; if cBlue in s then n := n + 1; if not (cGreen in s) then n := n + 10;"
       " if Ord(cBlue) = 2 then n := n + 100; end.",
       "N", 111},
      {"case with ranges and else",
       "var i, n: integer;\nbegin n := 0; for i := 1 to 10 do case i of 1, 2: n := n + 1; 3..5: n := n + 10; else n := "
       "n + 100; end; end.",
       "N", 2 + 30 + 500},
      {"while, repeat, break and continue",
       "var i, n: integer;\nbegin i := 0; n := 0; while True do begin i := i + 1; if i > 10 then break; if i mod 2 = 0 "
       "then continue; n := n + i; end;"
       " repeat n := n + 1000; until n > 3000; end.",
       "N", 25 + 3000},
      {"string indexing and built-ins",
       "var s: string; n: integer;\nbegin s := 'hello'; s[1] := 'H'; n := Pos('llo', s) * 100 + Length(Copy(s, 2, 3)) "
       "* 10;"
       " if (s[1] = 'H') and (UpperCase(s) = 'HELLO') and (IntToStr(-12) = '-12') and (Trim('  x ') = 'x') then n := n "
       "+ 1; end.",
       "N", 331},
      {"var and const parameters, forward declarations",
       "procedure Twice(var x: integer); forward;\nfunction Sum(const a, b: integer): integer; begin Result := a + b; "
       "end;\n"
       "procedure Twice(var x: integer); begin x := x * 2; end;\nvar n: integer;\nbegin n := Sum(3, 4); Twice(n); end.",
       "N", 14},
      {"assigning the function name sets its result, exit leaves early",
       "function F(x: integer): integer; begin F := x + 1; if x > 0 then exit; F := -1; end;\nvar n: integer;\nbegin n "
       ":= F(5) * 10 + F(0); end.",
       "N", 59},
      {"nested routines see their enclosing locals",
       "function Outer(a: integer): integer;\nvar b: integer;\n procedure Inner; begin b := b + a; end;\n"
       "begin b := 1; Inner; Inner; Result := b; end;\nvar n: integer;\nbegin n := Outer(5); end.",
       "N", 11},
      {"recursion",
       "function Fib(n: integer): integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); "
       "end;\n"
       "var n: integer;\nbegin n := Fib(20); end.",
       "N", 6765},
      {"labels and goto",
       "label 1, Again;\nvar n: integer;\nbegin n := 0;\nAgain: n := n + 1; if n < 5 then goto Again; goto 1; n := "
       "100;\n1: end.",
       "N", 5},
      {"try except catches a raise, finally always runs",
       "var n: integer;\nbegin n := 0; try try raise Exception.Create('x'); finally n := n + 1; end; except n := n + "
       "10; end;"
       " try n := n div (n - n); except n := n + 100; end; end.",
       "N", 111},
      {"static and dynamic arrays",
       "var a: array[1..3] of integer; d: array of integer; i, n: integer;\n"
       "begin for i := 1 to 3 do a[i] := i * i; SetLength(d, 4); for i := 0 to High(d) do d[i] := a[1 + i mod 3];"
       " n := 0; for i := Low(d) to High(d) do n := n * 10 + d[i]; end.",
       "N", 1491},
      {"names are case-insensitive", "VAR Counter: Integer;\nBEGIN counter := 3; COUNTER := CoUnTeR + 1; END.",
       "COUNTER", 4},
      {"Format and fixed-point text",
       "var s: string; n: integer;\nbegin s := Format('%d-%s', [7, 'x']) + FloatToStr(2.5); if s = '7-x2.5' then n := "
       "1; end.",
       "N", 1},
      {"IEEE numbers beside fixed point", "var f: _double; d: double;\nbegin f := 1; f := f / 4; d := f; end.", "D",
       250000},
      {"Round and Trunc of fixed point",
       "var n: int64;\nbegin n := Round(2.5) * 100 + Round(3.5) * 10 + Trunc(-1.7); end.", "N", 200 + 40 - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptEngine e;
    RunOk(e, c.Program);
    ASSERT_NE(e.Global(c.Global), nullptr);
    EXPECT_EQ(e.Global(c.Global)->I, c.Int);
  }
}

TEST(ScriptEngine, CompileErrorsReadAsTheUserSeesThem) {
  struct TCase {
    const char* Program;
    int Offset;
    const char* Lines;
  } cases[] = {
      {"var\n  a: integer;\n  A: string;\nbegin end.", 0, "[Error] Duplicate identifier A at line 3.\r\n"},
      {"var\n  a: TFoo;\nbegin end.", 0, "[Error] Unknown type TFoo at line 2.\r\n"},
      {"procedure P; forward;\nbegin end.", 0, "[Error] Unsatisfied Forward P at line 1.\r\n"},
      {"label L1;\nbegin\n  goto L1;\nend.", 0, "[Error] Label L1 not set at line 1.\r\n"},
      {"var x: integer;\nbegin\n  x := Foo;\nend.", 0, "[Error] Unknown identifier Foo at line 3.\r\n"},
      // an error on a line of the generated prefix carries no line number
      {"var x: integer;\nvar x: integer;\nbegin end.", 3, "[Error] Duplicate identifier x.\r\n"},
      // a message without a template keeps the engine's text
      {"var x: integer;\nbegin\n  x := 'a' + 1;\nend.", 1, "[Error] Type mismatch at line 2.\r\n"},
      {"begin\n  if then;\nend.", 0, "[Error] Expression expected at line 2.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program);
    TScriptEngine e;
    EXPECT_EQ(CompileErrors(e, c.Program, c.Offset), c.Lines);
  }
}

TEST(ScriptEngine, MessagesCarryKindCodeParameterAndPosition) {
  TScriptEngine e;
  EXPECT_FALSE(e.Compile("begin\n  x := 1;\nend."));
  ASSERT_EQ(e.Messages().size(), 1u);
  const TCompilerMessage& m = e.Messages()[0];
  EXPECT_EQ(m.Kind, TMessageKind::mkError);
  EXPECT_EQ(m.Code, ecUnknownIdentifier);
  EXPECT_EQ(m.Param, "x");
  EXPECT_EQ(m.Row, 2);
  EXPECT_EQ(m.Col, 3);
  EXPECT_EQ(m.Pos, 9);  // 1-based character position
  EXPECT_EQ(m.MessageToString(), "[Error] : Unknown identifier 'x'");
  EXPECT_FALSE(e.Compiled());
}

TEST(ScriptEngine, UnusedVariableGivesOneHintAndStillCompiles) {
  TScriptEngine e;
  ASSERT_TRUE(e.Compile("procedure P;\nvar used, unused: integer;\nbegin used := 1; end;\nbegin P; end."));
  ASSERT_EQ(e.Messages().size(), 1u);
  EXPECT_EQ(e.Messages()[0].Kind, TMessageKind::mkHint);
  EXPECT_EQ(e.Messages()[0].Param, "unused");
  EXPECT_EQ(e.Messages()[0].Row, 2);
  EXPECT_EQ(e.Messages()[0].MessageToString().rfind("[Hint] ", 0), 0u);
  std::string errors;
  ScriptCompileErrorsText(e, 0, errors);
  EXPECT_EQ(errors, "");
}

TEST(ScriptEngine, LimitsEndARunWithTheirError) {
  struct TCase {
    const char* Name;
    const char* Program;
    int Code;
  } cases[] = {
      {"endless loop", "begin while True do ; end.", erStepLimit},
      {"unbounded recursion", "procedure R; begin R; end;\nbegin R; end.", erCallDepthLimit},
      {"doubling string", "var s: string;\nbegin s := 'x'; while True do s := s + s; end.", erMemoryLimit},
      {"huge SetLength", "var a: array of string;\nbegin SetLength(a, 100000000); end.", erMemoryLimit},
      // a limit is not an exception the script can catch
      {"caught endless loop", "begin try while True do ; except end; end.", erStepLimit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptEngine e;
    e.Limits.MaxSteps = 1'000'000;
    e.Limits.MaxDepth = 100;
    e.Limits.MaxMemory = 1 << 20;
    ASSERT_TRUE(e.Compile(c.Program));
    EXPECT_FALSE(e.RunMain());
    EXPECT_EQ(e.LastError().Code, c.Code) << e.LastErrorText();
    // the engine stays usable
    ASSERT_TRUE(e.Compile("var n: integer; begin n := 1; end."));
    EXPECT_TRUE(e.RunMain());
  }
}

TEST(ScriptEngine, TimeoutOnAnInjectedClock) {
  TScriptEngine e;
  int64_t now = 0;
  int lines = 0;
  e.Limits.TimeoutMs = 10000;
  e.Limits.NowMs = [&] { return now; };
  // every executed statement costs 10 ms of the test's clock
  e.OnLine = [&](TScriptEngine&, int) {
    now += 10;
    ++lines;
    return true;
  };
  ASSERT_TRUE(e.Compile("var i: integer;\nbegin\n  while True do\n    i := i + 1;\nend."));
  EXPECT_FALSE(e.RunMain());
  EXPECT_EQ(e.LastError().Code, erTimeout);
  EXPECT_GE(now, 10000);
  EXPECT_LT(now, 10000 + 10 * 512);
  std::string text;
  ScriptRuntimeErrorText(e, 0, text);
  EXPECT_NE(text.find("timed out"), std::string::npos) << text;

  // the per-line hook itself may abort a run
  e.Limits.TimeoutMs = 0;
  e.OnLine = [&](TScriptEngine&, int row) { return row != 4; };
  EXPECT_FALSE(e.RunMain());
  EXPECT_EQ(e.LastError().Code, erAborted);
  EXPECT_EQ(e.LastError().Row, 4);
}

// A native that waits (a network request) asks the run whether it may go
// on; once the time bound or the yield hook says no, the run ends as soon as
// the native returns, and no except block of the script takes it.
TEST(ScriptEngine, AWaitingNativeEndsWithinTheRunsBound) {
  TScriptEngine e;
  int64_t now = 0;
  e.Limits.NowMs = [&] { return now; };
  bool yieldSaysGo = true, waiting = false;
  e.OnYield = [&](TScriptEngine&) { return yieldSaysGo || !waiting; };
  int polls = 0;
  std::vector<int64_t> remaining;
  e.RegisterFunction("function Wait: integer;", [&](TNativeCall& c) {
    remaining.push_back(c.Engine().RemainingMs());
    polls = 0;
    waiting = true;
    // the test's clock moves 100 ms a poll; a wait nothing bounds ends after 1000 polls
    while (polls < 1000 && c.Engine().KeepWaiting()) {
      ++polls;
      now += 100;
    }
    waiting = false;
    c.Result().I = 7;
  });
  ASSERT_TRUE(
      e.Compile("var n, after: integer;\nbegin\n  try\n    n := Wait;\n  except\n    n := -1;\n  end;\n"
                "  after := 1;\nend."));
  const struct {
    const char* What;
    int64_t TimeoutMs;
    bool YieldSaysGo;
    int Code;
    int Polls;
    int64_t Remaining;
  } cases[] = {
      {"the time bound", 3000, true, erTimeout, 30, 3000},
      {"the yield hook (an executor's own bound)", 0, false, erAborted, 0, -1},
      {"no bound", 0, true, 0, 1000, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    now = 0;
    remaining.clear();
    e.Limits.TimeoutMs = c.TimeoutMs;
    yieldSaysGo = c.YieldSaysGo;
    EXPECT_EQ(e.RunMain(), c.Code == 0);
    EXPECT_EQ(e.LastError().Code, c.Code);
    EXPECT_EQ(polls, c.Polls);
    EXPECT_EQ(remaining, std::vector<int64_t>{c.Remaining});
    EXPECT_EQ(e.Global("after")->I, c.Code == 0 ? 1 : 0) << "the run ends in the call";
    if (c.Code == 0) {
      EXPECT_EQ(e.Global("n")->I, 7);
    }
    e.Global("after")->I = 0;
  }
  // Outside a run nothing is bounded.
  EXPECT_EQ(e.RemainingMs(), -1);
  EXPECT_TRUE(e.KeepWaiting());
}

TEST(ScriptEngine, NativesByDeclarationText) {
  TScriptEngine e;
  int calls = 0;
  const char* decl = "function Twice(x: integer): integer;";
  ASSERT_TRUE(e.RegisterFunction(decl, [&](TNativeCall& c) {
    ++calls;
    c.Result().I = c.Int(0) * 2;
  }));
  // the same text again changes nothing: the first routine stays
  ASSERT_TRUE(e.RegisterFunction(decl, [&](TNativeCall& c) { c.Result().I = -1; }));
  ASSERT_TRUE(
      e.RegisterFunction("procedure Split(const s: string; var head: string; var n: integer);", [](TNativeCall& c) {
        c.Param(1) = TValue::Str(c.Str(0).substr(0, 1));
        c.Param(2).I = int64_t(c.Str(0).size());
      }));
  ASSERT_TRUE(
      e.RegisterFunction("procedure Fail(const s: string);", [](TNativeCall& c) { throw EConvertError(c.Str(0)); }));
  EXPECT_FALSE(e.RegisterFunction("garbage", [](TNativeCall&) {}));
  std::vector<std::string> after;
  e.OnAfterCall = [&](TScriptEngine&, const TAfterCallInfo& info) { after.emplace_back(info.Name); };
  RunOk(e, "var n, m: integer; h: string;\nbegin n := Twice(21); Split('abc', h, m); end.");
  EXPECT_EQ(e.Global("n")->I, 42);
  EXPECT_EQ(e.Global("h")->Text(), "a");
  EXPECT_EQ(e.Global("m")->I, 3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(after, (std::vector<std::string>{"Twice", "Split"}));

  // a native's exception is a script exception: catchable, else a run-time error
  RunOk(e, "var n: integer;\nbegin try Fail('bad'); except n := 1; end; end.");
  EXPECT_EQ(e.Global("n")->I, 1);
  ASSERT_TRUE(e.Compile("begin\n  Fail('bad value');\nend."));
  EXPECT_FALSE(e.RunMain());
  EXPECT_EQ(e.LastError().Code, erException);
  std::string text;
  ScriptRuntimeErrorText(e, 0, text);
  EXPECT_EQ(text, "Exception: bad value at line 2.");
  ScriptRuntimeErrorText(e, 5, text);
  EXPECT_EQ(text, "Exception: bad value.");
}

TEST(ScriptEngine, ExternalDeclarationsCompileButNeverLoad) {
  TScriptEngine e;
  ASSERT_TRUE(
      e.Compile("function MessageBeep(k: integer): integer; external 'MessageBeep@user32.dll stdcall';\n"
                "var n: integer;\nbegin\n  n := 1;\n  try n := MessageBeep(0); except n := 2; end;\nend."));
  EXPECT_FALSE(e.RunMain());
  EXPECT_EQ(e.LastError().Code, erCannotImport);
  EXPECT_EQ(e.Global("n")->I, 1);
  std::string text;
  ScriptRuntimeErrorText(e, 0, text);
  EXPECT_EQ(text, "Cannot Import MessageBeep at line 5.");
}

TEST(ScriptEngine, ProceduresByNameWithArgumentsAndExportFilter) {
  TScriptEngine e;
  std::vector<std::string> asked;
  e.OnExportCheck = [&](std::string_view name) {
    asked.emplace_back(name);
    return name != "Hidden";
  };
  ASSERT_TRUE(
      e.Compile("var Total: integer;\n"
                "function Add(a: integer; const s: string; b: boolean): integer;\n"
                "begin if b then Result := a + Length(s) else Result := -a; Total := Total + Result; end;\n"
                "procedure Bump(var x: int64); begin x := x + 1; end;\n"
                "procedure Hidden; begin end;\n"
                "procedure Boom(n: integer); begin\n  n := n div 0;\nend;\n"
                "begin end."));
  EXPECT_EQ(asked, (std::vector<std::string>{"Add", "Bump", "Hidden", "Boom"}));
  const int add = e.FindProcedure("ADD");
  ASSERT_GE(add, 0);
  EXPECT_EQ(e.FindProcedure("hidden"), -1);
  EXPECT_EQ(e.FindProcedure("!MAIN"), -1);
  EXPECT_EQ(e.FindProcedure("Missing"), -1);
  EXPECT_EQ(e.Procedures().back().Name, "!MAIN");
  std::vector<TValue> args{TValue::Int(5), TValue::Str("abc"), TValue::Int(1)};
  TValue result;
  ASSERT_TRUE(e.RunProcedure(add, args, &result));
  EXPECT_EQ(result.I, 8);
  ASSERT_TRUE(e.RunProcedure(add, args, &result));
  EXPECT_EQ(e.Global("total")->I, 16);  // globals keep their values between runs
  std::vector<TValue> bump{TValue::Int(41)};
  ASSERT_TRUE(e.RunProcedure(e.FindProcedure("bump"), bump));
  EXPECT_EQ(bump[0].I, 42);
  std::vector<TValue> wrong{TValue::Int(1), TValue::Int(2)};
  EXPECT_FALSE(e.RunProcedure(add, wrong));
  // a run-time error names the procedure and the position
  std::vector<TValue> one{TValue::Int(1)};
  const int boom = e.FindProcedure("Boom");
  EXPECT_FALSE(e.RunProcedure(boom, one));
  EXPECT_EQ(e.LastError().ProcNo, boom);
  EXPECT_EQ(e.LastError().Row, 7);
  EXPECT_EQ(e.LastError().Code, erDivByZero);
}

TEST(ScriptEngine, GlobalsAndRecordMembersFromOutside) {
  TScriptEngine e;
  ASSERT_TRUE(e.AddType("TPoint", "record X, Y: integer; Name: string; end"));
  ASSERT_TRUE(e.AddGlobal("Origin", "TPoint"));
  ASSERT_TRUE(e.AddConstant("Limit", "integer", TValue::Int(7)));
  ASSERT_TRUE(e.Compile("var n: integer;\nbegin n := Origin.X * Limit; Origin.Name := 'o'; end."));
  e.RecordMember("Origin", "x")->I = 6;
  ASSERT_TRUE(e.RunMain());
  EXPECT_EQ(e.Global("N")->I, 42);
  EXPECT_EQ(e.RecordMember("ORIGIN", "Name")->Text(), "o");
  EXPECT_EQ(e.RecordMember("Origin", "Z"), nullptr);
  EXPECT_EQ(e.GlobalTypeName("origin"), "TPOINT");
}

TEST(ScriptEngine, FixedPointOverflowRaises) {
  TScriptEngine e;
  ASSERT_TRUE(e.Compile("var d: double; i: int64;\nbegin i := 9300000000000; d := i; end."));
  EXPECT_FALSE(e.RunMain());
  EXPECT_EQ(e.LastError().Code, erOverflow);
  ASSERT_TRUE(e.Compile("var i: int64;\nbegin i := 9223372036854775807; i := i + 1; end."));
  EXPECT_FALSE(e.RunMain());
  EXPECT_EQ(e.LastError().Code, erOverflow);
}

TEST(ScriptEngine, TextToFixed) {
  const struct {
    const char* Text;
    bool Ok;
    int64_t Value;
  } cases[] = {{"1.5", true, 1500000}, {"-0.0000019", true, -1},  {"1,5", false, 0}, {"", false, 0},
               {"12", true, 12000000}, {"1e3", true, 1000000000}, {"abc", false, 0}, {"99999999999999", false, 0},
               {"-", false, 0},        {".5", true, 500000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    int64_t v = 0;
    EXPECT_EQ(TryTextToFixed(c.Text, v), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(v, c.Value);
    }
  }
  EXPECT_EQ(FixedToText(-1500000), "-1.5");
  EXPECT_EQ(FixedToText(1), "0.000001");
}

// Calls reuse the frames of finished calls: locals start fresh every time,
// whether the routine's slots are all scalar or hold strings and records,
// and a frame an exception left goes back for the next call too.
TEST(ScriptEngine, CallFramesStartFreshWhenReused) {
  TScriptEngine e;
  RunOk(e,
        "type TRec = record A: integer; end;\n"
        "function Texts(n: integer): string;\n"
        "var s: string; k: integer; r: TRec;\n"
        "begin\n"
        "  s := s + 'x'; k := k + 1; r.A := r.A + 1;\n"
        "  if n > 0 then Result := Texts(n - 1) + s + IntToStr(k) + IntToStr(r.A) else Result := s + IntToStr(k);\n"
        "end;\n"
        "function Sum(n: integer): integer;\n"
        "var k: integer;\n"
        "begin\n"
        "  k := k + n;\n"
        "  if n > 0 then Result := k + Sum(n - 1) else Result := k;\n"
        "end;\n"
        "procedure Boom(n: integer);\n"
        "var k: integer;\n"
        "begin\n"
        "  k := 10 div n;\n"
        "  Boom(n - 1);\n"
        "end;\n"
        "var t: string;\n"
        "begin\n"
        "  t := Texts(2) + '|' + Texts(2);\n"
        "  try Boom(3); except t := t + '|caught'; end;\n"
        "  t := t + '|' + IntToStr(Sum(3)) + '|' + IntToStr(Sum(3));\n"
        "end.");
  EXPECT_EQ(e.Global("t")->Text(), "x1x11x11|x1x11x11|caught|6|6");
}

// Chains of operators and selectors make trees as deep as they are long:
// the compiler bounds their height instead of the run or the clean-up
// overflowing the stack.
TEST(ScriptEngine, LongOperatorChainsStopAtTheTreeBound) {
  auto chain = [](const std::string& term, const char* op, int n) {
    std::string s = term;
    for (int i = 1; i < n; ++i) s += op + term;
    return s;
  };
  struct TCase {
    const char* Name;
    std::string Expr;
  } tooDeep[] = {
      {"30,000 additions", chain("x", " + ", 30000)},
      {"30,000 products", chain("x", "*", 30000)},
      {"comparisons of sums", chain("x", "+", 2000) + " > " + chain("x", "-", 2000)},
      // each parenthesised chain is short, but they nest under one another
      {"chains inside chains",
       [&] {
         std::string e = "x";
         for (int i = 0; i < 60; ++i) e = "(" + e + " + " + chain("x", " + ", 40) + ")";
         return e;
       }()},
  };
  for (const auto& c : tooDeep) {
    SCOPED_TRACE(c.Name);
    TScriptEngine e;
    EXPECT_FALSE(e.Compile("var x: integer;\nbegin\n  x := " + c.Expr + ";\nend."));
    ASSERT_FALSE(e.Messages().empty());
    EXPECT_EQ(e.Messages()[0].Text, "Expression too complex");
    EXPECT_EQ(e.Messages()[0].Row, 3);
  }
  // 700,000 terms: refused, whichever bound comes first.
  {
    TScriptEngine e;
    EXPECT_FALSE(e.Compile("var x: integer;\nbegin\n  x := " + chain("x", "+", 700000) + ";\nend."));
    EXPECT_TRUE(e.HasErrors());
  }
  // Long chains below the bound still compile and run.
  TScriptEngine e;
  RunOk(e, "var x, y: integer;\nbegin\n  x := 1;\n  y := " + chain("x", " + ", 900) + ";\nend.");
  EXPECT_EQ(e.Global("y")->I, 900);
}

// A statement that is slow by itself (a search through a long string) brings
// the clock look closer, so the run ends near its time bound; every run has
// one by default.
TEST(ScriptEngine, SlowStepsEndAtTheDefaultTimeBound) {
  TScriptEngine e;
  ASSERT_GT(e.Limits.TimeoutMs, 0);
  int64_t now = 0;
  int statements = 0;
  e.Limits.NowMs = [&] { return now += 10000; };
  e.OnLine = [&](TScriptEngine&, int) {
    ++statements;
    return true;
  };
  ASSERT_TRUE(
      e.Compile("var s: string; n: integer;\nbegin\n  s := StringOfChar('x', 2000000);\n"
                "  while True do\n    n := n + Pos('y', s);\nend."));
  EXPECT_FALSE(e.RunMain());
  EXPECT_EQ(e.LastError().Code, erTimeout);
  EXPECT_EQ(e.LastError().Text, "Script timed out");
  EXPECT_EQ(e.LastError().Row, 5);
  // 60 s of the test's clock, 10 s a look: a few slow statements, not a few hundred.
  EXPECT_LT(statements, 40);
}

// The compiler's tokens and nodes count against the memory limit, and what a
// program held is given back when it goes.
TEST(ScriptEngine, HugeProgramsFailToCompileWithinTheMemoryLimit) {
  std::string text = "var x: integer;\nbegin\n";
  for (int i = 0; i < 20000; ++i) text += "  x := x + 1;\n";
  text += "end.";
  const int64_t live = TMemoryMeter::Live;
  {
    TScriptEngine e;
    e.Limits.MaxMemory = 1 << 20;
    EXPECT_FALSE(e.Compile(text));
    ASSERT_EQ(e.Messages().size(), 1u);
    EXPECT_EQ(e.Messages()[0].Param, "Out of memory");
    EXPECT_EQ(TMemoryMeter::Live, live);
    e.Limits.MaxMemory = 64 << 20;
    RunOk(e, text);
    EXPECT_EQ(e.Global("x")->I, 20000);
    EXPECT_GT(TMemoryMeter::Live, live);
  }
  EXPECT_EQ(TMemoryMeter::Live, live);
}

}  // namespace
}  // namespace vq::script
