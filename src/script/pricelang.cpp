#include "script/pricelang.h"
#include "rtl/scopeguard.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace vq {

namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// --- lexer

enum TTok : uint8_t { ttEof, ttIdent, ttNumber, ttString, ttSymbol, ttKeyword };

struct TToken {
  TTok Kind = ttEof;
  std::string Text;  // upper case for identifiers, keywords and symbols
  std::string Raw;   // as written (identifiers), the value (strings)
  double Number = 0;
  int Row = 1, Col = 1;
};

const char* const kKeywords[] = {"AND",      "ARRAY",  "BEGIN",     "BREAK",   "CASE",   "CONST", "CONTINUE", "DIV",
                                 "DO",       "DOWNTO", "ELSE",      "END",     "EXCEPT", "EXIT",  "FINALLY",  "FOR",
                                 "FUNCTION", "GOTO",   "IF",        "IN",      "IS",     "LABEL", "MOD",      "NOT",
                                 "OF",       "OR",     "PROCEDURE", "PROGRAM", "REPEAT", "SHL",   "SHR",      "THEN",
                                 "TO",       "TRY",    "UNTIL",     "USES",    "VAR",    "WHILE", "WITH",     "XOR"};

bool IsKeyword(const std::string& upper) {
  return std::find_if(std::begin(kKeywords), std::end(kKeywords), [&](const char* k) { return upper == k; }) !=
         std::end(kKeywords);
}

struct TCompileError {
  std::string Message;
  int Row, Col;
};

class TLexer {
 public:
  explicit TLexer(const std::string& text) : s_(text) {}

  std::vector<TToken> Tokens() {
    std::vector<TToken> out;
    for (;;) {
      SkipBlanks();
      TToken t;
      t.Row = row_;
      t.Col = col_;
      if (i_ >= s_.size()) {
        out.push_back(t);
        return out;
      }
      const char c = s_[i_];
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        size_t j = i_;
        while (j < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[j])) || s_[j] == '_')) ++j;
        t.Raw = s_.substr(i_, j - i_);
        t.Text = Upper(t.Raw);
        t.Kind = IsKeyword(t.Text) ? ttKeyword : ttIdent;
        Advance(j - i_);
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        size_t j = i_;
        while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
        // "1..5" is a range, not a fraction
        if (j + 1 < s_.size() && s_[j] == '.' && std::isdigit(static_cast<unsigned char>(s_[j + 1]))) {
          ++j;
          while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
        }
        if (j < s_.size() && (s_[j] == 'e' || s_[j] == 'E')) {
          size_t k = j + 1;
          if (k < s_.size() && (s_[k] == '+' || s_[k] == '-')) ++k;
          if (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) {
            while (k < s_.size() && std::isdigit(static_cast<unsigned char>(s_[k]))) ++k;
            j = k;
          }
        }
        t.Kind = ttNumber;
        t.Number = std::strtod(s_.substr(i_, j - i_).c_str(), nullptr);
        Advance(j - i_);
      } else if (c == '$') {
        size_t j = i_ + 1;
        while (j < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[j]))) ++j;
        if (j == i_ + 1) throw TCompileError{"Expression expected", row_, col_};
        t.Kind = ttNumber;
        t.Number = static_cast<double>(std::stoull(s_.substr(i_ + 1, j - i_ - 1), nullptr, 16));
        Advance(j - i_);
      } else if (c == '\'' || c == '#') {
        t.Kind = ttString;
        while (i_ < s_.size() && (s_[i_] == '\'' || s_[i_] == '#')) {
          if (s_[i_] == '#') {
            size_t j = i_ + 1;
            while (j < s_.size() && std::isdigit(static_cast<unsigned char>(s_[j]))) ++j;
            if (j == i_ + 1) throw TCompileError{"Expression expected", row_, col_};
            t.Raw += static_cast<char>(std::stoi(s_.substr(i_ + 1, j - i_ - 1)) & 0xFF);
            Advance(j - i_);
            continue;
          }
          Advance(1);
          for (;;) {
            if (i_ >= s_.size() || s_[i_] == '\n') throw TCompileError{"Unterminated string", t.Row, t.Col};
            if (s_[i_] == '\'') {
              if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
                t.Raw += '\'';
                Advance(2);
                continue;
              }
              Advance(1);
              break;
            }
            t.Raw += s_[i_];
            Advance(1);
          }
        }
      } else {
        static const char* const two[] = {":=", "<>", "<=", ">=", ".."};
        t.Kind = ttSymbol;
        t.Text = std::string(1, c);
        for (const char* s : two)
          if (s_.compare(i_, 2, s) == 0) t.Text = s;
        if (std::string("+-*/=<>()[],;:.^@").find(c) == std::string::npos)
          throw TCompileError{"Unexpected character '" + std::string(1, c) + "'", row_, col_};
        Advance(t.Text.size());
      }
      out.push_back(std::move(t));
    }
  }

 private:
  void Advance(size_t n) {
    for (size_t k = 0; k < n && i_ < s_.size(); ++k, ++i_) {
      if (s_[i_] == '\n') {
        ++row_;
        col_ = 1;
      } else {
        ++col_;
      }
    }
  }
  void SkipBlanks() {
    for (;;) {
      while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) Advance(1);
      if (s_.compare(i_, 2, "//") == 0) {
        while (i_ < s_.size() && s_[i_] != '\n') Advance(1);
      } else if (i_ < s_.size() && s_[i_] == '{') {
        while (i_ < s_.size() && s_[i_] != '}') Advance(1);
        Advance(1);
      } else if (s_.compare(i_, 2, "(*") == 0) {
        Advance(2);
        while (i_ < s_.size() && s_.compare(i_, 2, "*)") != 0) Advance(1);
        Advance(2);
      } else {
        return;
      }
    }
  }

  const std::string& s_;
  size_t i_ = 0;
  int row_ = 1, col_ = 1;
};

}  // namespace

// --- the program tree

namespace pl {

struct TRunError {
  std::string Message;
};

class TRunner;

struct TExpr {
  int Row = 0, Col = 0;
  virtual ~TExpr() = default;
  virtual TFormulaValue Eval(TRunner& r) const = 0;
  // The slot an assignment or a var parameter writes; null for values.
  virtual TFormulaValue* Ref(TRunner&) const { return nullptr; }
};
using TExprPtr = std::unique_ptr<TExpr>;

enum TFlow { flNormal, flBreak, flContinue, flExit };

struct TStmt {
  int Row = 0, Col = 0;
  virtual ~TStmt() = default;
  virtual TFlow Exec(TRunner& r) const = 0;
};
using TStmtPtr = std::unique_ptr<TStmt>;

struct TRoutine {
  std::string Name;
  bool Function = false;
  std::vector<bool> VarParam;
  int Params = 0;
  int Locals = 0;  // params first, then Result, then declared locals
  int ResultSlot = -1;
  std::vector<std::pair<int, TExprPtr>> Inits;  // initialised locals
  TStmtPtr Body;
};

struct TGlobal {
  std::string Name;  // as first written
  bool Host = false;
  std::string Key;  // upper case
};

}  // namespace pl

struct TPriceScript::TProgram {
  std::vector<pl::TGlobal> Globals;
  std::map<std::string, int> GlobalIndex;  // upper-case name
  std::vector<TFormulaValue> Values;
  std::vector<std::pair<int, pl::TExprPtr>> Inits;
  std::vector<std::unique_ptr<pl::TRoutine>> Routines;
  pl::TStmtPtr Main;
};

namespace pl {

class TRunner {
 public:
  TRunner(TPriceScript& script, TPriceScript::TProgram& program) : Script(script), Program(program) {}

  TFormulaValue ReadGlobal(int index) {
    if (Program.Globals[index].Host && Script.OnGetVarValue)
      return Script.OnGetVarValue(Script, Program.Globals[index].Name);
    return Program.Values[index];
  }
  TFormulaValue* Local(int slot) { return Frames.back()[slot]; }

  void Step(int row, int col) {
    Row = row;
    Col = col;
    if (++Steps > Script.MaxSteps) Fail("Step limit exceeded");
    if ((Steps & 255) == 0) {
      if (Script.TimeoutMs > 0 && Script.NowMs && Script.NowMs() - Started >= Script.TimeoutMs)
        Fail("Script timed out");
      if (Script.OnYield) Script.OnYield();
    }
  }
  [[noreturn]] void Fail(const std::string& message) { throw TRunError{message}; }

  TPriceScript& Script;
  TPriceScript::TProgram& Program;
  std::vector<std::vector<TFormulaValue*>> Frames;
  int64_t Steps = 0;
  int64_t Started = 0;
  int Row = 0, Col = 0;
};

double AsNumber(TRunner& r, const TFormulaValue& v) {
  switch (v.Kind) {
    case TFormulaValue::pvNumber:
      return v.Number;
    case TFormulaValue::pvBoolean:
      return v.Bool ? -1 : 0;
    case TFormulaValue::pvString: {
      char* end = nullptr;
      const double d = std::strtod(v.Text.c_str(), &end);
      if (v.Text.empty() || end == nullptr || *end != '\0')
        r.Fail("Could not convert variant of type (String) into type (Double)");
      return d;
    }
    default:
      r.Fail("Could not convert variant of type (Null) into type (Double)");
  }
}

bool AsBool(TRunner& r, const TFormulaValue& v) {
  if (v.Kind == TFormulaValue::pvBoolean) return v.Bool;
  if (v.Kind == TFormulaValue::pvNumber) return v.Number != 0;
  if (v.Kind == TFormulaValue::pvNull) return false;
  r.Fail("Could not convert variant of type (String) into type (Boolean)");
}

int64_t AsInt(TRunner& r, const TFormulaValue& v) {
  const double d = AsNumber(r, v);
  if (!std::isfinite(d) || std::fabs(d) > 9.2e18) r.Fail("Integer overflow");
  return static_cast<int64_t>(PriceRound(d));
}

struct TConst : TExpr {
  TFormulaValue Value;
  TFormulaValue Eval(TRunner&) const override { return Value; }
};

struct TGlobalRef : TExpr {
  int Index;
  TFormulaValue Eval(TRunner& r) const override { return r.ReadGlobal(Index); }
  TFormulaValue* Ref(TRunner& r) const override { return &r.Program.Values[Index]; }
};

struct TLocalRef : TExpr {
  int Slot;
  TFormulaValue Eval(TRunner& r) const override { return *r.Local(Slot); }
  TFormulaValue* Ref(TRunner& r) const override { return r.Local(Slot); }
};

int Compare(TRunner& r, const TFormulaValue& a, const TFormulaValue& b) {
  if (a.Kind == TFormulaValue::pvString && b.Kind == TFormulaValue::pvString) return a.Text.compare(b.Text);
  if (a.Kind == TFormulaValue::pvBoolean && b.Kind == TFormulaValue::pvBoolean) return int(a.Bool) - int(b.Bool);
  const double x = AsNumber(r, a), y = AsNumber(r, b);
  return x < y ? -1 : x > y ? 1 : 0;
}

struct TSetCtor : TExpr {
  std::vector<std::pair<TExprPtr, TExprPtr>> Ranges;  // second null for a single element
  bool Contains(TRunner& r, const TFormulaValue& v) const {
    for (const auto& [low, high] : Ranges) {
      const TFormulaValue lo = low->Eval(r);
      if (!high) {
        if (!v.IsNull() && !lo.IsNull() && Compare(r, v, lo) == 0) return true;
        continue;
      }
      const TFormulaValue hi = high->Eval(r);
      if (!v.IsNull() && Compare(r, v, lo) >= 0 && Compare(r, v, hi) <= 0) return true;
    }
    return false;
  }
  TFormulaValue Eval(TRunner& r) const override { r.Fail("A set is not a value"); }
};

struct TBinary : TExpr {
  std::string Op;
  TExprPtr L, R;
  TFormulaValue Eval(TRunner& r) const override {
    if (Op == "IN") {
      const TFormulaValue v = L->Eval(r);
      return TFormulaValue::Boolean(static_cast<const TSetCtor&>(*R).Contains(r, v));
    }
    const TFormulaValue a = L->Eval(r);
    // Boolean and, or short-circuit as the language's evaluation does.
    if ((Op == "AND" || Op == "OR") && a.Kind == TFormulaValue::pvBoolean) {
      if (Op == "AND" && !a.Bool) return a;
      if (Op == "OR" && a.Bool) return a;
    }
    const TFormulaValue b = R->Eval(r);
    if (Op == "=" || Op == "<>" || Op == "<" || Op == "<=" || Op == ">" || Op == ">=") {
      if (a.IsNull() || b.IsNull()) {
        const bool same = a.IsNull() && b.IsNull();
        return TFormulaValue::Boolean(Op == "=" ? same : Op == "<>" ? !same : false);
      }
      const int c = Compare(r, a, b);
      const bool v = Op == "="    ? c == 0
                     : Op == "<>" ? c != 0
                     : Op == "<"  ? c < 0
                     : Op == "<=" ? c <= 0
                     : Op == ">"  ? c > 0
                                  : c >= 0;
      return TFormulaValue::Boolean(v);
    }
    if (Op == "IS") r.Fail("Invalid class typecast");
    if (a.IsNull() || b.IsNull()) return TFormulaValue::Null();
    if (Op == "AND" || Op == "OR" || Op == "XOR") {
      if (a.Kind == TFormulaValue::pvBoolean || b.Kind == TFormulaValue::pvBoolean) {
        const bool x = AsBool(r, a), y = AsBool(r, b);
        return TFormulaValue::Boolean(Op == "AND" ? x && y : Op == "OR" ? x || y : x != y);
      }
      const int64_t x = AsInt(r, a), y = AsInt(r, b);
      return TFormulaValue::Num(static_cast<double>(Op == "AND" ? x & y : Op == "OR" ? x | y : x ^ y));
    }
    if (Op == "+" && a.Kind == TFormulaValue::pvString && b.Kind == TFormulaValue::pvString)
      return TFormulaValue::Str(a.Text + b.Text);
    if (Op == "DIV" || Op == "MOD" || Op == "SHL" || Op == "SHR") {
      const int64_t x = static_cast<int64_t>(PriceTrunc(AsNumber(r, a)));
      const int64_t y = static_cast<int64_t>(PriceTrunc(AsNumber(r, b)));
      if ((Op == "DIV" || Op == "MOD") && y == 0) r.Fail("Division by zero");
      if (Op == "DIV") return TFormulaValue::Num(static_cast<double>(x / y));
      if (Op == "MOD") return TFormulaValue::Num(static_cast<double>(x % y));
      if (y < 0 || y > 63) return TFormulaValue::Num(0);
      return TFormulaValue::Num(static_cast<double>(Op == "SHL" ? static_cast<int64_t>(static_cast<uint64_t>(x) << y)
                                                                : static_cast<int64_t>(static_cast<uint64_t>(x) >> y)));
    }
    const double x = AsNumber(r, a), y = AsNumber(r, b);
    if (Op == "+") return TFormulaValue::Num(x + y);
    if (Op == "-") return TFormulaValue::Num(x - y);
    if (Op == "*") return TFormulaValue::Num(x * y);
    if (y == 0) r.Fail("Division by zero");
    return TFormulaValue::Num(x / y);
  }
};

struct TUnary : TExpr {
  std::string Op;
  TExprPtr E;
  TFormulaValue Eval(TRunner& r) const override {
    const TFormulaValue v = E->Eval(r);
    if (v.IsNull()) return v;
    if (Op == "-") return TFormulaValue::Num(-AsNumber(r, v));
    if (v.Kind == TFormulaValue::pvBoolean) return TFormulaValue::Boolean(!v.Bool);
    return TFormulaValue::Num(static_cast<double>(~AsInt(r, v)));
  }
};

struct TBuiltinCall : TExpr {
  int Function;  // index into PriceScriptFunctions
  std::vector<TExprPtr> Args;
  TFormulaValue Eval(TRunner& r) const override {
    std::vector<TFormulaValue> v;
    for (const auto& a : Args) v.push_back(a->Eval(r));
    for (const TFormulaValue& x : v)
      if (x.IsNull()) return TFormulaValue::Null();
    switch (Function) {
      case 0:
        return TFormulaValue::Num(std::min(AsNumber(r, v[0]), AsNumber(r, v[1])));
      case 1:
        return TFormulaValue::Num(std::max(AsNumber(r, v[0]), AsNumber(r, v[1])));
      case 2:
        return TFormulaValue::Num(std::pow(AsNumber(r, v[0]), AsNumber(r, v[1])));
      case 3:
        return TFormulaValue::Num(PriceRound(AsNumber(r, v[0])));
      default:
        return TFormulaValue::Num(PriceTrunc(AsNumber(r, v[0])));
    }
  }
};

TFormulaValue CallRoutine(TRunner& r, const TRoutine& routine, const std::vector<TExprPtr>& args);

struct TRoutineCall : TExpr {
  const TRoutine* Routine;
  std::vector<TExprPtr> Args;
  TFormulaValue Eval(TRunner& r) const override { return CallRoutine(r, *Routine, Args); }
};

constexpr int kMaxDepth = 200;

TFormulaValue CallRoutine(TRunner& r, const TRoutine& routine, const std::vector<TExprPtr>& args) {
  if (r.Frames.size() >= kMaxDepth) r.Fail("Stack overflow");
  std::vector<TFormulaValue> own(routine.Locals);
  std::vector<TFormulaValue*> slots(routine.Locals);
  for (int i = 0; i < routine.Locals; ++i) slots[i] = &own[i];
  for (int i = 0; i < routine.Params; ++i) {
    if (routine.VarParam[i]) {
      TFormulaValue* target = args[i]->Ref(r);
      if (target == nullptr) r.Fail("Variable required");
      slots[i] = target;
    } else {
      own[i] = args[i]->Eval(r);
    }
  }
  r.Frames.push_back(std::move(slots));
  ScopeExit pop([&] { r.Frames.pop_back(); });
  for (const auto& [slot, init] : routine.Inits) *r.Local(slot) = init->Eval(r);
  routine.Body->Exec(r);
  return routine.ResultSlot >= 0 ? *r.Local(routine.ResultSlot) : TFormulaValue::Null();
}

struct TAssign : TStmt {
  TExprPtr Target, Value;
  TFlow Exec(TRunner& r) const override {
    r.Step(Row, Col);
    TFormulaValue v = Value->Eval(r);
    *Target->Ref(r) = std::move(v);
    return flNormal;
  }
};

struct TCallStmt : TStmt {
  TExprPtr Call;
  TFlow Exec(TRunner& r) const override {
    r.Step(Row, Col);
    Call->Eval(r);
    return flNormal;
  }
};

struct TFlowStmt : TStmt {
  TFlow Flow;
  TFlow Exec(TRunner& r) const override {
    r.Step(Row, Col);
    return Flow;
  }
};

struct TCompound : TStmt {
  std::vector<TStmtPtr> List;
  TFlow Exec(TRunner& r) const override {
    for (const auto& s : List)
      if (TFlow f = s->Exec(r); f != flNormal) return f;
    return flNormal;
  }
};

struct TIf : TStmt {
  TExprPtr Cond;
  TStmtPtr Then, Else;
  TFlow Exec(TRunner& r) const override {
    r.Step(Row, Col);
    if (AsBool(r, Cond->Eval(r))) return Then ? Then->Exec(r) : flNormal;
    return Else ? Else->Exec(r) : flNormal;
  }
};

struct TCase : TStmt {
  TExprPtr Selector;
  std::vector<std::pair<std::unique_ptr<TSetCtor>, TStmtPtr>> Branches;
  TStmtPtr Else;
  TFlow Exec(TRunner& r) const override {
    r.Step(Row, Col);
    const TFormulaValue v = Selector->Eval(r);
    for (const auto& [labels, body] : Branches)
      if (labels->Contains(r, v)) return body ? body->Exec(r) : flNormal;
    return Else ? Else->Exec(r) : flNormal;
  }
};

struct TLoop : TStmt {
  TExprPtr Cond;
  TStmtPtr Body;
  bool Repeat = false;  // repeat ... until Cond; else while Cond do
  TFlow Exec(TRunner& r) const override {
    for (;;) {
      r.Step(Row, Col);
      if (!Repeat && !AsBool(r, Cond->Eval(r))) return flNormal;
      const TFlow f = Body ? Body->Exec(r) : flNormal;
      if (f == flBreak) return flNormal;
      if (f == flExit) return f;
      if (Repeat && AsBool(r, Cond->Eval(r))) return flNormal;
    }
  }
};

struct TFor : TStmt {
  TExprPtr Var, From, To;
  bool Down = false;
  TStmtPtr Body;
  TFlow Exec(TRunner& r) const override {
    r.Step(Row, Col);
    int64_t i = AsInt(r, From->Eval(r));
    const int64_t last = AsInt(r, To->Eval(r));
    for (; Down ? i >= last : i <= last; Down ? --i : ++i) {
      r.Step(Row, Col);
      *Var->Ref(r) = TFormulaValue::Num(static_cast<double>(i));
      const TFlow f = Body ? Body->Exec(r) : flNormal;
      if (f == flBreak) break;
      if (f == flExit) return f;
    }
    return flNormal;
  }
};

struct TTry : TStmt {
  TStmtPtr Body, Handler;
  bool Finally = false;
  TFlow Exec(TRunner& r) const override {
    TFlow f = flNormal;
    try {
      f = Body->Exec(r);
    } catch (const TRunError& e) {
      // The limits end the run whatever the script catches.
      if (e.Message == "Step limit exceeded" || e.Message == "Script timed out") throw;
      if (Finally) {
        Handler->Exec(r);
        throw;
      }
      return Handler->Exec(r);
    } catch (const Exception& e) {
      if (Finally) {
        Handler->Exec(r);
        throw;
      }
      return Handler->Exec(r);
    }
    if (Finally) {
      const TFlow g = Handler->Exec(r);
      if (g != flNormal) return g;
    }
    return f;
  }
};

struct TWith : TStmt {
  std::vector<TExprPtr> Objects;
  TStmtPtr Body;
  TFlow Exec(TRunner& r) const override {
    r.Step(Row, Col);
    for (const auto& o : Objects) o->Eval(r);
    return Body ? Body->Exec(r) : flNormal;
  }
};

// --- parser

class TParser {
 public:
  TParser(std::vector<TToken> tokens, TPriceScript::TProgram& program) : t_(std::move(tokens)), p_(program) {}

  void Program() {
    if (IsKw("PROGRAM")) {
      Next();
      Ident();
      Expect(";", "';' expected");
    }
    if (IsKw("USES")) {
      Next();
      Ident();
      while (Is(",")) {
        Next();
        Ident();
      }
      Expect(";", "';' expected");
    }
    Declarations(nullptr);
    if (!IsKw("BEGIN")) Error("'BEGIN' expected");
    p_.Main = Compound();
    Expect(".", "'.' expected");
  }

 private:
  struct TScope {
    TRoutine* Routine;
    std::map<std::string, int> Slots;
  };

  const TToken& Cur() const { return t_[i_]; }
  void Next() {
    if (i_ + 1 < t_.size()) ++i_;
  }
  bool Is(const char* symbol) const { return Cur().Kind == ttSymbol && Cur().Text == symbol; }
  bool IsKw(const char* word) const { return Cur().Kind == ttKeyword && Cur().Text == word; }
  [[noreturn]] void Error(const std::string& message) const { throw TCompileError{message, Cur().Row, Cur().Col}; }
  void Expect(const char* symbol, const char* message) {
    if (!Is(symbol)) Error(message);
    Next();
  }
  void ExpectKw(const char* word, const char* message) {
    if (!IsKw(word)) Error(message);
    Next();
  }
  std::string Ident() {
    if (Cur().Kind != ttIdent) Error("Identifier expected");
    std::string raw = Cur().Raw;
    Next();
    return raw;
  }
  // Statements and expressions nest at most this deep (parentheses, signs,
  // each operator of a chain, which builds a left-deep tree): compiling,
  // running and freeing a formula recurse that deep, and a formula is data
  // any manager can write.
  static constexpr int kMaxNesting = 512;
  struct TNesting {
    int& depth;
    int added = 0;
    ~TNesting() { depth -= added; }
  };
  void Deeper(TNesting& nesting) {
    ++nesting.added;
    if (++nesting_ > kMaxNesting) Error("Formula nested too deeply");
  }
  int nesting_ = 0;

  template <class T>
  std::unique_ptr<T> Node() {
    auto n = std::make_unique<T>();
    n->Row = Cur().Row;
    n->Col = Cur().Col;
    return n;
  }

  void Type() {
    if (IsKw("ARRAY")) Error("Arrays are not supported in price formulas");
    Ident();
  }

  int Declare(TScope* scope, const std::string& name, bool host) {
    const std::string key = Upper(name);
    if (scope != nullptr) {
      if (scope->Slots.count(key)) Error("Identifier redeclared: '" + name + "'");
      const int slot = scope->Routine->Locals++;
      scope->Slots[key] = slot;
      return slot;
    }
    if (auto it = p_.GlobalIndex.find(key); it != p_.GlobalIndex.end()) {
      if (!host) Error("Identifier redeclared: '" + name + "'");
      return it->second;
    }
    p_.Globals.push_back({name, host, key});
    p_.Values.emplace_back();
    p_.GlobalIndex[key] = static_cast<int>(p_.Globals.size()) - 1;
    return static_cast<int>(p_.Globals.size()) - 1;
  }

  void Declarations(TScope* scope) {
    for (;;) {
      if (IsKw("CONST")) {
        Next();
        do {
          const std::string name = Ident();
          Expect("=", "'=' expected");
          auto value = Expression(scope);
          Expect(";", "';' expected");
          const std::string key = Upper(name);
          if (consts_.count(key) || p_.GlobalIndex.count(key)) Error("Identifier redeclared: '" + name + "'");
          auto* c = dynamic_cast<TConst*>(value.get());
          if (c == nullptr) Error("Constant expression expected");
          consts_[key] = c->Value;
        } while (Cur().Kind == ttIdent);
      } else if (IsKw("VAR")) {
        Next();
        do {
          std::vector<std::string> names{Ident()};
          while (Is(",")) {
            Next();
            names.push_back(Ident());
          }
          Expect(":", "':' expected");
          Type();
          TExprPtr init;
          if (Is("=")) {
            Next();
            init = Expression(scope);
          }
          Expect(";", "';' expected");
          for (const std::string& n : names) {
            const int slot = Declare(scope, n, false);
            if (!init) continue;
            auto copy = std::make_unique<TConst>();
            if (auto* c = dynamic_cast<TConst*>(init.get()))
              copy->Value = c->Value;
            else
              Error("Constant expression expected");
            (scope != nullptr ? scope->Routine->Inits : p_.Inits).emplace_back(slot, std::move(copy));
          }
        } while (Cur().Kind == ttIdent);
      } else if (IsKw("PROCEDURE") || IsKw("FUNCTION")) {
        Routine(scope);
      } else {
        return;
      }
    }
  }

  void Routine(TScope* outer) {
    if (outer != nullptr) Error("'BEGIN' expected");  // routines are declared at the top level
    const bool function = IsKw("FUNCTION");
    Next();
    auto routine = std::make_unique<TRoutine>();
    routine->Name = Ident();
    routine->Function = function;
    const std::string key = Upper(routine->Name);
    if (routines_.count(key) || p_.GlobalIndex.count(key) || consts_.count(key))
      Error("Identifier redeclared: '" + routine->Name + "'");
    TScope scope{routine.get(), {}};
    if (Is("(")) {
      Next();
      if (!Is(")")) {
        for (;;) {
          bool byRef = false;
          if (IsKw("VAR")) {
            byRef = true;
            Next();
          } else if (IsKw("CONST")) {
            Next();
          }
          std::vector<std::string> names{Ident()};
          while (Is(",")) {
            Next();
            names.push_back(Ident());
          }
          if (Is(":")) {
            Next();
            Type();
          }
          for (const std::string& n : names) {
            Declare(&scope, n, false);
            routine->VarParam.push_back(byRef);
            ++routine->Params;
          }
          if (!Is(";")) break;
          Next();
        }
      }
      Expect(")", "')' expected");
    }
    if (function) {
      Expect(":", "':' expected");
      Type();
      routine->ResultSlot = routine->Locals++;
      scope.Slots["RESULT"] = routine->ResultSlot;
      scope.Slots[key] = routine->ResultSlot;
    }
    Expect(";", "';' expected");
    // Known before its body, so it may call itself.
    TRoutine* raw = routine.get();
    routines_[key] = raw;
    p_.Routines.push_back(std::move(routine));
    Declarations(&scope);
    if (!IsKw("BEGIN")) Error("'BEGIN' expected");
    raw->Body = Compound(&scope);
    Expect(";", "';' expected");
  }

  TStmtPtr Compound(TScope* scope = nullptr) {
    auto block = Node<TCompound>();
    ExpectKw("BEGIN", "'BEGIN' expected");
    StatementList(scope, block->List, "END");
    ExpectKw("END", "'END' expected");
    return block;
  }

  // Statements separated by ';' up to one of the closing words; another
  // closing word or the end of the text means the awaited one is missing.
  void StatementList(TScope* scope, std::vector<TStmtPtr>& list, const char* close, const char* close2 = nullptr) {
    for (;;) {
      if (TStmtPtr s = Statement(scope)) list.push_back(std::move(s));
      if (Is(";")) {
        Next();
        continue;
      }
      if (IsKw(close) || (close2 != nullptr && IsKw(close2))) return;
      if (Cur().Kind == ttEof || IsKw("END") || IsKw("UNTIL") || IsKw("EXCEPT") || IsKw("FINALLY")) {
        if (close2 != nullptr) Error(std::string("'") + close + "' or '" + close2 + "' expected");
        Error(std::string("'") + close + "' expected");
      }
      Error("';' expected");
    }
  }

  bool EndsStatement() const {
    return Is(";") || IsKw("END") || IsKw("UNTIL") || IsKw("ELSE") || IsKw("EXCEPT") || IsKw("FINALLY") ||
           Cur().Kind == ttEof;
  }

  TStmtPtr Statement(TScope* scope) {
    TNesting nesting{nesting_};
    Deeper(nesting);
    if (EndsStatement()) return nullptr;
    if (Cur().Kind == ttIdent) {
      const int row = Cur().Row, col = Cur().Col;
      TExprPtr target = Designator(scope, true);
      if (Is(":=")) {
        if (!IsAssignable(*target)) Error("Left side cannot be assigned to");
        Next();
        auto s = std::make_unique<TAssign>();
        s->Row = row;
        s->Col = col;
        s->Target = std::move(target);
        s->Value = Expression(scope);
        return s;
      }
      auto s = std::make_unique<TCallStmt>();
      s->Row = row;
      s->Col = col;
      s->Call = std::move(target);
      return s;
    }
    if (Cur().Kind != ttKeyword) Error("Statement expected");
    const std::string word = Cur().Text;
    if (word == "BEGIN") return Compound(scope);
    if (word == "BREAK" || word == "CONTINUE" || word == "EXIT") {
      auto s = Node<TFlowStmt>();
      s->Flow = word == "BREAK" ? flBreak : word == "CONTINUE" ? flContinue : flExit;
      Next();
      return s;
    }
    if (word == "IF") {
      auto s = Node<TIf>();
      Next();
      s->Cond = Expression(scope);
      ExpectKw("THEN", "'THEN' expected");
      s->Then = Statement(scope);
      if (IsKw("ELSE")) {
        Next();
        s->Else = Statement(scope);
      }
      return s;
    }
    if (word == "CASE") {
      auto s = Node<TCase>();
      Next();
      s->Selector = Expression(scope);
      ExpectKw("OF", "'OF' expected");
      while (!IsKw("END") && !IsKw("ELSE")) {
        if (Cur().Kind == ttEof) Error("'END' expected");
        auto labels = Node<TSetCtor>();
        Ranges(scope, *labels);
        Expect(":", "':' expected");
        TStmtPtr body = Statement(scope);
        s->Branches.emplace_back(std::move(labels), std::move(body));
        if (!Is(";")) break;
        Next();
      }
      if (IsKw("ELSE")) {
        Next();
        auto block = Node<TCompound>();
        StatementList(scope, block->List, "END");
        s->Else = std::move(block);
      }
      ExpectKw("END", "'END' expected");
      return s;
    }
    if (word == "REPEAT") {
      auto s = Node<TLoop>();
      s->Repeat = true;
      Next();
      auto block = Node<TCompound>();
      StatementList(scope, block->List, "UNTIL");
      ExpectKw("UNTIL", "'UNTIL' expected");
      s->Body = std::move(block);
      s->Cond = Expression(scope);
      return s;
    }
    if (word == "WHILE") {
      auto s = Node<TLoop>();
      Next();
      s->Cond = Expression(scope);
      ExpectKw("DO", "'DO' expected");
      s->Body = Statement(scope);
      return s;
    }
    if (word == "FOR") {
      auto s = Node<TFor>();
      Next();
      if (Cur().Kind != ttIdent) Error("Identifier expected");
      s->Var = Designator(scope, false);
      if (!IsAssignable(*s->Var)) Error("Identifier expected");
      Expect(":=", "':' expected");
      s->From = Expression(scope);
      if (IsKw("DOWNTO"))
        s->Down = true;
      else if (!IsKw("TO"))
        Error("'TO' or 'DOWNTO' expected");
      Next();
      s->To = Expression(scope);
      ExpectKw("DO", "'DO' expected");
      s->Body = Statement(scope);
      return s;
    }
    if (word == "TRY") {
      auto s = Node<TTry>();
      Next();
      auto body = Node<TCompound>();
      StatementList(scope, body->List, "FINALLY", "EXCEPT");
      if (!IsKw("FINALLY") && !IsKw("EXCEPT")) Error("'FINALLY' or 'EXCEPT' expected");
      s->Finally = IsKw("FINALLY");
      Next();
      auto handler = Node<TCompound>();
      StatementList(scope, handler->List, "END");
      ExpectKw("END", "'END' expected");
      s->Body = std::move(body);
      s->Handler = std::move(handler);
      return s;
    }
    if (word == "WITH") {
      auto s = Node<TWith>();
      Next();
      s->Objects.push_back(Expression(scope));
      while (Is(",")) {
        Next();
        s->Objects.push_back(Expression(scope));
      }
      ExpectKw("DO", "'DO' expected");
      s->Body = Statement(scope);
      return s;
    }
    Error("Statement expected");
  }

  static bool IsAssignable(const TExpr& e) {
    return dynamic_cast<const TGlobalRef*>(&e) != nullptr || dynamic_cast<const TLocalRef*>(&e) != nullptr;
  }

  // An identifier in an expression or at the start of a statement: a local,
  // a declared global, a constant, a routine or function call, or else a
  // variable the host supplies.
  TExprPtr Designator(TScope* scope, bool statement) {
    const int row = Cur().Row, col = Cur().Col;
    const std::string raw = Cur().Raw, key = Cur().Text;
    Next();
    auto at = [&](auto node) {
      node->Row = row;
      node->Col = col;
      return node;
    };
    if (scope != nullptr) {
      if (auto it = routines_.find(key); it != routines_.end() && it->second == scope->Routine && Is("(")) {
        // a recursive call of the function being declared
      } else if (auto s = scope->Slots.find(key); s != scope->Slots.end()) {
        auto n = at(std::make_unique<TLocalRef>());
        n->Slot = s->second;
        return n;
      }
    }
    if (auto c = consts_.find(key); c != consts_.end()) {
      auto n = at(std::make_unique<TConst>());
      n->Value = c->second;
      return n;
    }
    if (auto it = routines_.find(key); it != routines_.end()) {
      auto n = at(std::make_unique<TRoutineCall>());
      n->Routine = it->second;
      n->Args = Arguments(scope);
      if (static_cast<int>(n->Args.size()) != n->Routine->Params)
        ArgumentCountError(n->Args.size(), n->Routine->Params);
      for (int i = 0; i < n->Routine->Params; ++i)
        if (n->Routine->VarParam[i] && !IsAssignable(*n->Args[i])) Error("Variable required");
      if (!statement && !n->Routine->Function) Error("Expression expected");
      return n;
    }
    const auto& functions = PriceScriptFunctions();
    for (size_t f = 0; f < functions.size(); ++f) {
      if (Upper(functions[f].Name) != key) continue;
      auto n = at(std::make_unique<TBuiltinCall>());
      n->Function = static_cast<int>(f);
      n->Args = Arguments(scope);
      const size_t wanted = f < 3 ? 2 : 1;
      if (n->Args.size() != wanted) ArgumentCountError(n->Args.size(), static_cast<int>(wanted));
      return n;
    }
    if (key == "TRUE" || key == "FALSE") {
      auto n = at(std::make_unique<TConst>());
      n->Value = TFormulaValue::Boolean(key == "TRUE");
      return n;
    }
    if (Is("(")) throw TCompileError{"Undeclared identifier: '" + raw + "'", row, col};
    auto n = at(std::make_unique<TGlobalRef>());
    n->Index = Declare(nullptr, raw, true);
    return n;
  }

  [[noreturn]] void ArgumentCountError(size_t given, int wanted) {
    Error(static_cast<int>(given) < wanted ? "Not enough actual parameters" : "Too many actual parameters");
  }

  std::vector<TExprPtr> Arguments(TScope* scope) {
    std::vector<TExprPtr> args;
    if (!Is("(")) return args;
    Next();
    if (!Is(")")) {
      args.push_back(Expression(scope));
      while (Is(",")) {
        Next();
        args.push_back(Expression(scope));
      }
    }
    Expect(")", "')' expected");
    return args;
  }

  static bool IsRelational(const TToken& t) {
    return (t.Kind == ttSymbol &&
            (t.Text == "=" || t.Text == "<>" || t.Text == "<" || t.Text == "<=" || t.Text == ">" || t.Text == ">=")) ||
           (t.Kind == ttKeyword && (t.Text == "IN" || t.Text == "IS"));
  }

  TExprPtr Expression(TScope* scope) {
    TNesting nesting{nesting_};
    Deeper(nesting);
    TExprPtr left = Simple(scope);
    while (IsRelational(Cur())) {
      Deeper(nesting);
      auto n = Node<TBinary>();
      n->Op = Cur().Text;
      Next();
      n->L = std::move(left);
      n->R = n->Op == "IN" ? SetConstructor(scope) : Simple(scope);
      left = std::move(n);
    }
    return left;
  }

  TExprPtr Simple(TScope* scope) {
    TNesting nesting{nesting_};
    TExprPtr left = Term(scope);
    while (Is("+") || Is("-") || IsKw("OR") || IsKw("XOR")) {
      Deeper(nesting);
      auto n = Node<TBinary>();
      n->Op = Cur().Text;
      Next();
      n->L = std::move(left);
      n->R = Term(scope);
      left = std::move(n);
    }
    return left;
  }

  TExprPtr Term(TScope* scope) {
    TNesting nesting{nesting_};
    TExprPtr left = Factor(scope);
    while (Is("*") || Is("/") || IsKw("DIV") || IsKw("MOD") || IsKw("AND") || IsKw("SHL") || IsKw("SHR")) {
      Deeper(nesting);
      auto n = Node<TBinary>();
      n->Op = Cur().Text;
      Next();
      n->L = std::move(left);
      n->R = Factor(scope);
      left = std::move(n);
    }
    return left;
  }

  // Elements and ranges separated by ',': set constructors and case labels.
  void Ranges(TScope* scope, TSetCtor& set) {
    for (;;) {
      TExprPtr low = Expression(scope), high;
      if (Is("..")) {
        Next();
        high = Expression(scope);
      }
      set.Ranges.emplace_back(std::move(low), std::move(high));
      if (!Is(",")) return;
      Next();
    }
  }

  std::unique_ptr<TSetCtor> SetConstructor(TScope* scope) {
    if (!Is("[")) Error("'[' expected");
    auto set = Node<TSetCtor>();
    Next();
    if (!Is("]")) Ranges(scope, *set);
    Expect("]", "']' expected");
    return set;
  }

  TExprPtr Factor(TScope* scope) {
    const TToken& t = Cur();
    if (t.Kind == ttNumber || t.Kind == ttString) {
      auto n = Node<TConst>();
      n->Value = t.Kind == ttNumber ? TFormulaValue::Num(t.Number) : TFormulaValue::Str(t.Raw);
      Next();
      return n;
    }
    if (t.Kind == ttIdent) return Designator(scope, false);
    TNesting nesting{nesting_};
    if (Is("(")) {
      Deeper(nesting);
      Next();
      TExprPtr e = Expression(scope);
      Expect(")", "')' expected");
      return e;
    }
    if (Is("-") || Is("+") || IsKw("NOT")) {
      Deeper(nesting);
      auto n = Node<TUnary>();
      n->Op = Cur().Text;
      Next();
      n->E = Factor(scope);
      if (n->Op == "+") return std::move(n->E);
      return n;
    }
    if (Is("[")) Error("A set is not a value");
    Error("Expression expected");
  }

  std::vector<TToken> t_;
  size_t i_ = 0;
  TPriceScript::TProgram& p_;
  std::map<std::string, TFormulaValue> consts_;
  std::map<std::string, TRoutine*> routines_;
};

}  // namespace pl

std::string TFormulaValue::ToText() const {
  switch (Kind) {
    case pvNumber: {
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.15g", Number);
      return buf;
    }
    case pvString:
      return Text;
    case pvBoolean:
      return Bool ? "True" : "False";
    default:
      return {};
  }
}

const std::vector<TPriceFunction>& PriceScriptFunctions() {
  static const std::vector<TPriceFunction> functions{
      {"Min", "function Min(A, B: Extended): Extended"},          {"Max", "function Max(A, B: Real): Extended"},
      {"Power", "function Power(Base, Exp: Extended): Extended"}, {"Round", "function Round(X: Extended): Extended"},
      {"Trunc", "function Trunc(X: Extended): Extended"},
  };
  return functions;
}

double PriceRound(double x) { return std::nearbyint(x); }

double PriceTrunc(double x) { return std::trunc(x); }

TPriceScript::TPriceScript() = default;
TPriceScript::~TPriceScript() = default;

void TPriceScript::SetLines(std::string text) {
  text_ = std::move(text);
  program_.reset();
}

bool TPriceScript::Compile() {
  program_.reset();
  errorMsg_.clear();
  errorPos_.clear();
  errorUnit_.clear();
  errorRow_ = errorCol_ = 0;
  auto program = std::make_unique<TProgram>();
  try {
    pl::TParser parser(TLexer(text_).Tokens(), *program);
    parser.Program();
  } catch (const TCompileError& e) {
    errorMsg_ = e.Message;
    errorRow_ = e.Row;
    errorCol_ = e.Col;
    errorPos_ = std::to_string(e.Row) + ":" + std::to_string(e.Col);
    return false;
  }
  program_ = std::move(program);
  return true;
}

bool TPriceScript::Compiled() const { return program_ != nullptr; }

std::string TPriceScript::ErrorText() const { return errorUnit_ + "[" + errorPos_ + "] " + errorMsg_; }

void TPriceScript::CompileOrRaise() {
  if (!Compile()) throw EPriceScriptError(ErrorText());
}

void TPriceScript::Execute() {
  if (!program_) throw Exception("The price script is not compiled");
  pl::TRunner runner(*this, *program_);
  runner.Started = NowMs ? NowMs() : 0;
  try {
    for (const auto& [index, init] : program_->Inits) program_->Values[index] = init->Eval(runner);
    program_->Main->Exec(runner);
  } catch (const pl::TRunError& e) {
    throw Exception(e.Message + " at " + std::to_string(runner.Row) + ":" + std::to_string(runner.Col));
  }
}

std::vector<std::string> TPriceScript::Variables() const {
  std::vector<std::string> names;
  if (program_)
    for (const auto& g : program_->Globals) names.push_back(g.Name);
  return names;
}

bool TPriceScript::IsHostVariable(std::string_view name) const {
  if (!program_) return false;
  auto it = program_->GlobalIndex.find(Upper(name));
  return it != program_->GlobalIndex.end() && program_->Globals[it->second].Host;
}

TFormulaValue TPriceScript::GetVariable(std::string_view name) const {
  if (!program_) return {};
  auto it = program_->GlobalIndex.find(Upper(name));
  return it != program_->GlobalIndex.end() ? program_->Values[it->second] : TFormulaValue{};
}

bool TPriceScript::SetVariable(std::string_view name, TFormulaValue value) {
  if (!program_) return false;
  auto it = program_->GlobalIndex.find(Upper(name));
  if (it == program_->GlobalIndex.end()) return false;
  program_->Values[it->second] = std::move(value);
  return true;
}

TFormulaValue TPriceScript::ReadVariable(std::string_view name) {
  if (!program_) return {};
  auto it = program_->GlobalIndex.find(Upper(name));
  if (it == program_->GlobalIndex.end()) return {};
  pl::TRunner runner(*this, *program_);
  return runner.ReadGlobal(it->second);
}

bool TPriceScript::HasEmptyVariable(std::string_view except) {
  if (!program_) return false;
  const std::string skip = Upper(except);
  pl::TRunner runner(*this, *program_);
  for (size_t i = 0; i < program_->Globals.size(); ++i)
    if (program_->Globals[i].Host && program_->Globals[i].Key != skip &&
        runner.ReadGlobal(static_cast<int>(i)).IsEmpty())
      return true;
  return false;
}

void TPriceScript::ClearVariables() {
  if (program_)
    for (TFormulaValue& v : program_->Values) v = TFormulaValue::Null();
}

}  // namespace vq
