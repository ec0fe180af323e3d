// The price language: its grammar's error texts and positions, statements,
// undeclared identifiers answered by the host on every read, null inputs,
// the base script's functions and the bounds of a run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "script/pricelang.h"

namespace vq::test {
namespace {

// Compiles text; the compile error's message, or "" when it compiles.
std::string CompileError(const std::string& text) {
  TPriceScript script;
  script.SetLines(text);
  return script.Compile() ? std::string() : script.ErrorMsg();
}

// Runs text with inputs for the host's variables (absent ones are null) and
// answers PRICE as text ("null" for null).
std::string RunPrice(const std::string& text, const std::map<std::string, TFormulaValue>& inputs = {}) {
  TPriceScript script;
  script.SetLines(text);
  script.CompileOrRaise();
  script.OnGetVarValue = [&](TPriceScript& s, const std::string& name) {
    if (auto it = inputs.find(name); it != inputs.end()) return it->second;
    return s.GetVariable(name);
  };
  script.Execute();
  const TFormulaValue price = script.GetVariable("PRICE");
  return price.IsNull() ? "null" : price.ToText();
}

TEST(PriceLanguage, GrammarErrorTexts) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"begin\r\n  Price := ;\r\nend.", "Expression expected"},
      {"begin Price := 1 end", "'.' expected"},
      {"begin Price := 1 Tax := 2 end.", "';' expected"},
      {"begin Price := 1;", "'END' expected"},
      {"Price := 1;", "'BEGIN' expected"},
      {"var X: Integer; Price := 1;", "':' expected"},
      {"begin 5; end.", "Statement expected"},
      {"begin if P1 Price := 1; end.", "'THEN' expected"},
      {"begin while P1 Price := 1; end.", "'DO' expected"},
      {"begin with P1 Price := 1; end.", "'DO' expected"},
      {"begin for := 1 to 2 do ; end.", "Identifier expected"},
      {"begin for I := 1 upto 3 do ; end.", "'TO' or 'DOWNTO' expected"},
      {"begin repeat Price := 1; end.", "'UNTIL' expected"},
      {"begin case P1 1: Price := 1; end; end.", "'OF' expected"},
      {"begin case P1 of 1 Price := 1; end; end.", "':' expected"},
      {"begin try Price := 1; end; end.", "'FINALLY' or 'EXCEPT' expected"},
      {"begin Price := (1 + 2; end.", "')' expected"},
      {"begin Price := Max(1, 2; end.", "')' expected"},
      {"begin Price := Ord(P1 in [1, 2); end.", "Undeclared identifier: 'Ord'"},
      {"begin if P1 in [1, 2 then ; end.", "']' expected"},
      {"begin if P1 in 1 then ; end.", "'[' expected"},
      {"const X 1; begin end.", "'=' expected"},
      {"var X; begin end.", "':' expected"},
      {"procedure; begin end; begin end.", "Identifier expected"},
      {"program; begin end.", "Identifier expected"},
      {"begin Price := Round(1, 2); end.", "Too many actual parameters"},
      {"begin Price := Power(2); end.", "Not enough actual parameters"},
      {"begin Price := Foo(1); end.", "Undeclared identifier: 'Foo'"},
      {"begin Price := 'open; end.", "Unterminated string"},
      {"{(*#ShortNotation#*)}begin\r\n  Price := P1 * 1.1;\r\nend.", ""},
      {"program Terrace; uses Prices; begin end.", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CompileError(c.text), c.error) << c.text;
}

TEST(PriceLanguage, AFormulaNestedTooDeeplyIsRefusedWhenCompiled) {
  auto repeat = [](const std::string& part, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += part;
    return text;
  };
  const struct {
    const char* what;
    std::string text;
    std::string error;
  } cases[] = {
      {"a chain of 100 terms", "begin Price := 1" + repeat(" + 1", 100) + "; end.", ""},
      {"a chain of 30,000 terms", "begin Price := 1" + repeat(" + 1", 30000) + "; end.", "Formula nested too deeply"},
      {"100,000 parentheses", "begin Price := " + repeat("(", 100000) + "1; end.", "Formula nested too deeply"},
      {"100,000 signs", "begin Price := " + repeat("-", 100000) + "1; end.", "Formula nested too deeply"},
      {"100,000 nested calls", "begin Price := " + repeat("Max(1, ", 100000) + "1; end.", "Formula nested too deeply"},
      {"100,000 nested blocks", repeat("begin ", 100000) + "end.", "Formula nested too deeply"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompileError(c.text), c.error) << c.what;
  EXPECT_EQ(RunPrice("begin Price := 1" + repeat(" + 1", 100) + "; end."), "101");
}

TEST(PriceLanguage, AnErrorHasItsPositionAndIsRaisedWithIt) {
  TPriceScript script;
  script.SetLines("begin\r\n  Price := ;\r\nend.");
  EXPECT_FALSE(script.Compile());
  EXPECT_FALSE(script.Compiled());
  EXPECT_EQ(script.ErrorPos(), "2:12");
  EXPECT_EQ(script.ErrorUnit(), "");
  try {
    script.CompileOrRaise();
    FAIL() << "compiled";
  } catch (const EPriceScriptError& e) {
    EXPECT_EQ(e.Message(), "[2:12] Expression expected");
  }
}

TEST(PriceLanguage, TheBaseScriptsFunctions) {
  ASSERT_EQ(PriceScriptFunctions().size(), 5u);
  EXPECT_EQ(PriceScriptFunctions()[1].Declaration, "function Max(A, B: Real): Extended");
  const struct {
    const char* expr;
    const char* value;
  } cases[] = {
      {"Round(2.5)", "2"},
      {"Round(3.5)", "4"},
      {"Round(-2.5)", "-2"},
      {"Round(2.51)", "3"},
      {"Trunc(-2.7)", "-2"},
      {"Trunc(2.7)", "2"},
      {"Min(3, -4)", "-4"},
      {"Max(3, -4)", "3"},
      {"Power(2, 10)", "1024"},
      {"Power(9, 0.5)", "3"},
      {"7 div 2", "3"},
      {"-7 mod 2", "-1"},
      {"1 shl 4", "16"},
      {"7 / 2", "3.5"},
      {"'a' + 'b'", "ab"},
      {"not (1 > 2)", "True"},
      {"(1 < 2) and (2 < 1)", "False"},
      {"$1F", "31"},
      {"3 in [1..3, 7]", "True"},
      {"5 in [1..3, 7]", "False"},
      {"6 and 3", "2"},
      {"1.5e2", "150"},
      {"'it''s' + #33", "it's!"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RunPrice(std::string("begin Price := ") + c.expr + "; end."), c.value) << c.expr;
}

TEST(PriceLanguage, StatementsProceduresAndFunctions) {
  const struct {
    const char* what;
    const char* text;
    const char* price;
  } cases[] = {
      {"for with break and continue",
       "var I, S: Integer; begin S := 0; for I := 1 to 10 do begin if I = 3 then continue; if I > 5 then break; "
       "S := S + I; end; Price := S; end.",
       "12"},
      {"for downto", "var I, S: Integer; begin S := 0; for I := 3 downto 1 do S := S * 10 + I; Price := S; end.",
       "321"},
      {"repeat and while",
       "var N: Integer; begin N := 0; repeat N := N + 2 until N >= 7; while N > 3 do N := N - 3; Price := N; end.",
       "2"},
      {"case with ranges and else", "begin case 7 of 1..5: Price := 1; 6, 7: Price := 2; else Price := 3; end; end.",
       "2"},
      {"case else", "begin case 9 of 1: Price := 1; else Price := 3; end; end.", "3"},
      {"a recursive function",
       "function Fact(N: Integer): Integer; begin if N <= 1 then Result := 1 else Result := N * Fact(N - 1); end;\n"
       "begin Price := Fact(5); end.",
       "120"},
      {"a var parameter",
       "procedure AddTax(var V: Extended; Rate: Extended); begin V := V * (1 + Rate / 100); end;\n"
       "var X: Extended; begin X := 10; AddTax(X, 20); Price := X; end.",
       "12"},
      {"the function's name as its result", "function Two: Integer; begin Two := 2; end; begin Price := Two; end.",
       "2"},
      {"exit", "begin Price := 1; exit; Price := 2; end.", "1"},
      {"a constant and an initialised variable", "const K = 4; var V: Integer = 5; begin Price := K * V; end.", "20"},
      {"an error caught", "begin try Price := 1 div 0; except Price := -1; end; end.", "-1"},
      {"finally runs", "begin try Price := 1; finally Price := Price + 1; end; end.", "2"},
      {"comments of three kinds", "begin // one\n { two } (* three *) Price := 1; end.", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunPrice(c.text), c.price) << c.what;
}

TEST(PriceLanguage, UndeclaredIdentifiersAreTheHostsVariables) {
  TPriceScript script;
  script.SetLines("var T: Extended;\nbegin\n  T := P12;\n  PRICE := T * 1.1 + c5 + C5;\nend.");
  script.CompileOrRaise();
  EXPECT_EQ(script.Variables(), (std::vector<std::string>{"T", "P12", "PRICE", "c5"}));
  EXPECT_FALSE(script.IsHostVariable("T"));
  EXPECT_TRUE(script.IsHostVariable("p12"));
  std::vector<std::string> asked;
  std::map<std::string, TFormulaValue> values{{"P12", TFormulaValue::Num(10)}, {"C5", TFormulaValue::Num(0.25)}};
  script.OnGetVarValue = [&](TPriceScript& s, const std::string& name) {
    asked.push_back(name);
    if (name == "PRICE") return s.GetVariable(name);
    return values[name == "c5" ? "C5" : name];
  };
  EXPECT_FALSE(script.HasEmptyVariable());
  asked.clear();
  script.Execute();
  // every read asks, the written PRICE only when read
  EXPECT_EQ(asked, (std::vector<std::string>{"P12", "c5", "c5"}));
  EXPECT_DOUBLE_EQ(script.GetVariable("Price").Number, 11.5);

  // a null or empty input, PRICE excepted in any case
  values["P12"] = TFormulaValue::Null();
  EXPECT_TRUE(script.HasEmptyVariable("price"));
  values["P12"] = TFormulaValue::Str("");
  EXPECT_TRUE(script.HasEmptyVariable("Price"));
  values["P12"] = TFormulaValue::Num(0);
  script.SetVariable("PRICE", TFormulaValue::Null());
  EXPECT_FALSE(script.HasEmptyVariable("Price"));
  EXPECT_TRUE(script.HasEmptyVariable("P12")) << "PRICE itself is null";

  // arithmetic on null gives null
  EXPECT_EQ(RunPrice("begin Price := Q1 * 2 + 1; end."), "null");
  EXPECT_EQ(RunPrice("begin if Q1 = Q2 then Price := 1; end."), "1");
}

TEST(PriceLanguage, RunTimeErrorsAndBounds) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"begin\n  Price := 1 / 0;\nend.", "Division by zero at 2:3"},
      {"begin Price := 'x' * 2; end.", "Could not convert variant of type (String) into type (Double) at 1:7"},
      {"begin while True do ; end.", "Step limit exceeded at 1:7"},
      {"function F(N: Integer): Integer; begin Result := F(N + 1); end; begin Price := F(1); end.",
       "Stack overflow at 1:40"},
  };
  for (const auto& c : cases) {
    try {
      RunPrice(c.text);
      ADD_FAILURE() << c.text << " ran";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.error) << c.text;
    }
  }
  // the bound of time, on the script's clock, and its yields
  TPriceScript script;
  script.SetLines("begin try while True do ; except end; end.");
  script.CompileOrRaise();
  script.MaxSteps = 1'000'000'000;
  int64_t now = 0;
  int yields = 0;
  script.NowMs = [&] { return now += 10; };
  script.OnYield = [&] { ++yields; };
  script.TimeoutMs = 1000;
  try {
    script.Execute();
    FAIL() << "ran on";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message().rfind("Script timed out at ", 0), 0u) << e.Message();
  }
  EXPECT_GE(yields, 90);
}

}  // namespace
}  // namespace vq::test
