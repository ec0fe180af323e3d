// The compiler: a one-pass recursive-descent parser that checks names and
// types as it goes and builds the node tree the runtime walks. It stops at
// the first error; hints (unused variables) are collected as it goes.
#include <map>

#include "script/engine/builtins_p.h"
#include "script/engine/lexer_p.h"
#include "script/engine/nodes_p.h"

namespace vq::script {

namespace {

constexpr int kMaxNesting = 200;

struct TCompileError {
  int Code;
  std::string Param;
  std::string Text;
  const TToken* At;
};

struct TSym {
  enum TKind { sVar, sConst, sType, sProc, sLabel, sBuiltin } Kind = sVar;
  std::string Name;  // as written
  const TType* Type = nullptr;
  int Level = 0;
  int Slot = 0;
  bool VarParam = false;
  bool Param = false;
  bool Used = false;
  bool LabelSet = false;
  bool LabelUsed = false;
  TValue Value;
  TProc* Proc = nullptr;
  int Builtin = 0;
  const TToken* At = nullptr;
};

struct TScope {
  std::map<std::string, TSym> Syms;
  TScope* Parent = nullptr;
  TProc* Proc = nullptr;  // null for the program and system scopes
  int Level = 0;
  std::vector<std::string> Order;  // declaration order of variables, for hints
};

class TCompiler {
 public:
  TCompiler(TScriptEngine& engine, TProgram& program, std::vector<TCompilerMessage>& messages)
      : engine_(engine), program_(program), messages_(messages) {}

  bool Run(std::string_view text);

 private:
  TScriptEngine& engine_;
  TProgram& program_;
  std::vector<TCompilerMessage>& messages_;
  std::vector<TToken> toks_;
  size_t at_ = 0;
  TScope system_, global_;
  TScope* scope_ = nullptr;
  int nesting_ = 0;
  int loops_ = 0;
  const TType *tInteger_ = nullptr, *tInt64_ = nullptr, *tBool_ = nullptr, *tChar_ = nullptr, *tStr_ = nullptr,
              *tFixed_ = nullptr, *tFloat_ = nullptr, *tVoid_ = nullptr, *tSetAny_ = nullptr, *tNil_ = nullptr;

  // ---- tokens ----
  const TToken& Tok() const { return toks_[at_]; }
  const TToken& Next() { return toks_[at_ < toks_.size() - 1 ? at_++ : at_]; }
  bool IsSym(const char* s) const { return Tok().Kind == TTok::tSym && Tok().Text == s; }
  bool IsKw(const char* s) const { return Tok().Kind == TTok::tIdent && Tok().Upper == s; }
  bool AcceptSym(const char* s) {
    if (!IsSym(s)) return false;
    Next();
    return true;
  }
  bool AcceptKw(const char* s) {
    if (!IsKw(s)) return false;
    Next();
    return true;
  }
  [[noreturn]] void Fail(int code, std::string param, std::string text, const TToken* at = nullptr) {
    throw TCompileError{code, std::move(param), std::move(text), at ? at : &Tok()};
  }
  [[noreturn]] void Expected(const std::string& what) {
    if (Tok().Kind == TTok::tError) Fail(ecSyntaxError, "", Tok().Text);
    Fail(ecSyntaxError, what, what + " expected");
  }
  void ExpectSym(const char* s) {
    if (!AcceptSym(s)) Expected(std::string("'") + s + "'");
  }
  void ExpectKw(const char* s) {
    if (!AcceptKw(s)) Expected(std::string("'") + s + "'");
  }
  static bool Reserved(const std::string& upper) {
    static const char* const kWords[] = {
        "AND",     "ARRAY",  "BEGIN",    "CASE",    "CONST", "DIV",     "DO",       "DOWNTO",      "ELSE",
        "END",     "EXCEPT", "EXTERNAL", "FINALLY", "FOR",   "FORWARD", "FUNCTION", "CONSTRUCTOR", "GOTO",
        "IF",      "IN",     "LABEL",    "MOD",     "NIL",   "NOT",     "OF",       "OR",          "PROCEDURE",
        "PROGRAM", "RAISE",  "RECORD",   "REPEAT",  "SET",   "SHL",     "SHR",      "THEN",        "TO",
        "TRY",     "TYPE",   "UNTIL",    "USES",    "VAR",   "WHILE",   "WITH",     "XOR"};
    for (const char* w : kWords)
      if (upper == w) return true;
    return false;
  }
  const TToken& ExpectIdent() {
    if (Tok().Kind != TTok::tIdent || Reserved(Tok().Upper)) Expected("Identifier");
    return Next();
  }
  struct TNest {
    TCompiler& c;
    explicit TNest(TCompiler& compiler) : c(compiler) {
      if (++c.nesting_ > kMaxNesting) c.Fail(ecSyntaxError, "", "Nesting too deep");
    }
    ~TNest() { --c.nesting_; }
  };

  // ---- symbols ----
  TType* NewType(TTypeKind kind, std::string name) {
    program_.Types.push_back(std::make_unique<TType>());
    TType* t = program_.Types.back().get();
    t->Kind = kind;
    t->Name = std::move(name);
    return t;
  }
  TSym* Lookup(const std::string& upper) {
    for (TScope* s = scope_; s; s = s->Parent) {
      auto it = s->Syms.find(upper);
      if (it != s->Syms.end()) return &it->second;
    }
    return nullptr;
  }
  TSym& Declare(const TToken& name, TSym::TKind kind) {
    const bool exists = scope_->Syms.count(name.Upper) || (scope_ == &global_ && system_.Syms.count(name.Upper) &&
                                                           system_.Syms[name.Upper].Kind != TSym::sType);
    if (exists) Fail(ecDuplicateIdentifier, name.Text, "Duplicate identifier '" + name.Text + "'", &name);
    TSym& s = scope_->Syms[name.Upper];
    s.Kind = kind;
    s.Name = name.Text;
    s.Level = scope_->Level;
    s.At = &name;
    return s;
  }
  int NewSlot(const TType* type) {
    if (scope_->Proc) {
      scope_->Proc->Slots.push_back(type);
      return int(scope_->Proc->Slots.size()) - 1;
    }
    program_.GlobalTypes.push_back(type);
    return int(program_.GlobalTypes.size()) - 1;
  }

  // ---- types ----
  void InitSystem();
  const TType* ParseType(const std::string& name = "");
  const TType* TypeByName(const TToken& t) {
    TSym* s = Lookup(t.Upper);
    if (!s || s->Kind != TSym::sType) Fail(ecUnknownType, t.Text, "Unknown type '" + t.Text + "'", &t);
    s->Used = true;
    return s->Type;
  }
  TValue ConstValue(const TType* want = nullptr);

  // ---- declarations ----
  void ParseDecls();
  void ParseConst();
  void ParseTypeSection();
  void ParseVar();
  void ParseLabels();
  void ParseProc();
  void ParseParams(TProc& p);
  void ParseBody(TProc& p, TScope& scope);
  void ReportUnused(TScope& scope);
  void ReportLabels(TScope& scope);

  // ---- statements ----
  TStmtPtr ParseStatement();
  std::unique_ptr<TCompound> ParseStatementList(std::initializer_list<const char*> ends);
  template <class T>
  std::unique_ptr<T> Stmt(const TToken& at) {
    auto s = std::make_unique<T>();
    s->Pos = at.Pos;
    s->Row = at.Row;
    s->Col = at.Col;
    return s;
  }
  TStmtPtr ParseAssignOrCall();
  TStmtPtr ParseFor();
  TStmtPtr ParseCase();
  TStmtPtr ParseTry();

  // ---- expressions ----
  TExprPtr ParseExpr();
  TExprPtr ParseSimple();
  TExprPtr ParseTerm();
  TExprPtr ParseFactor();
  TExprPtr ParseDesignator();
  TExprPtr ParseCall(TProc* p, const TToken& name, std::vector<TExprPtr> leading = {});
  TExprPtr ParseMember(TExprPtr obj);
  void ImportClasses();
  TProc* NewNative(std::string name) {
    auto p = std::make_unique<TProc>();
    p->Name = std::move(name);
    p->Native = true;
    p->Number = int(program_.Procs.size());
    program_.Procs.push_back(std::move(p));
    return program_.Procs.back().get();
  }
  TExprPtr ParseBuiltin(int id, const TToken& name);
  TExprPtr Coerce(TExprPtr e, const TType* to, const TToken& at);
  TExprPtr Binary(TOp op, TExprPtr l, TExprPtr r, const TType* type) {
    auto b = std::make_unique<TBinaryExpr>();
    b->Pos = l->Pos;
    b->Op = op;
    b->Type = type;
    b->Const = l->Const && r->Const;
    b->L = std::move(l);
    b->R = std::move(r);
    return b;
  }
  TExprPtr MakeBinary(const TToken& op, TExprPtr l, TExprPtr r);
  TExprPtr Const(TValue v, const TType* t, int pos) {
    auto c = std::make_unique<TConstExpr>();
    c->V = std::move(v);
    c->Type = t;
    c->Pos = pos;
    c->Const = true;
    return c;
  }
  TValue Fold(TExpr& e, const TToken& at);
  const TType* IntResult(const TType* a, const TType* b) {
    return (a->Bits == 64 || b->Bits == 64) ? tInt64_ : tInteger_;
  }
  bool SameType(const TType* a, const TType* b) const {
    if (a == b) return true;
    if (a->Kind != b->Kind) return false;
    switch (a->Kind) {
      case TTypeKind::tkInt:
        return a->Bits == b->Bits && a->Signed == b->Signed;
      case TTypeKind::tkEnum:
      case TTypeKind::tkRecord:
      case TTypeKind::tkArray:
      case TTypeKind::tkClass:
        return false;
      case TTypeKind::tkDynArray:
        return SameType(a->Elem, b->Elem);
      default:
        return true;
    }
  }
  void RequireOrdinal(const TExpr& e, const TToken& at) {
    if (!e.Type->IsOrdinal()) Fail(ecTypeMismatch, "", "Type mismatch", &at);
  }
};

// ---------------------------------------------------------------- system

void TCompiler::InitSystem() {
  auto addType = [&](const char* name, TType* t) {
    TSym& s = system_.Syms[UpperCase(name)];
    s.Kind = TSym::sType;
    s.Name = name;
    s.Type = t;
    s.Level = -1;
    return t;
  };
  auto intType = [&](const char* name, int bits, bool sign) {
    TType* t = NewType(TTypeKind::tkInt, name);
    t->Bits = bits;
    t->Signed = sign;
    return addType(name, t);
  };
  tInteger_ = intType("Integer", 32, true);
  system_.Syms["LONGINT"] = system_.Syms["INTEGER"];
  tInt64_ = intType("Int64", 64, true);
  intType("Byte", 8, false);
  intType("Word", 16, false);
  intType("Cardinal", 32, false);
  system_.Syms["LONGWORD"] = system_.Syms["CARDINAL"];
  intType("ShortInt", 8, true);
  intType("SmallInt", 16, true);
  TType* b = NewType(TTypeKind::tkBool, "Boolean");
  b->Lo = 0;
  b->Hi = 1;
  b->EnumNames = {"False", "True"};
  tBool_ = addType("Boolean", b);
  TType* c = NewType(TTypeKind::tkChar, "Char");
  c->Lo = 0;
  c->Hi = 255;
  tChar_ = addType("Char", c);
  tStr_ = addType("String", NewType(TTypeKind::tkStr, "String"));
  system_.Syms["ANSISTRING"] = system_.Syms["STRING"];
  tFixed_ = addType("Double", NewType(TTypeKind::tkFixed, "Double"));
  system_.Syms["SINGLE"] = system_.Syms["DOUBLE"];
  system_.Syms["EXTENDED"] = system_.Syms["DOUBLE"];
  tFloat_ = addType("_Double", NewType(TTypeKind::tkFloat, "_Double"));
  system_.Syms["_SINGLE"] = system_.Syms["_DOUBLE"];
  system_.Syms["_EXTENDED"] = system_.Syms["_DOUBLE"];
  tVoid_ = NewType(TTypeKind::tkVoid, "");
  tNil_ = NewType(TTypeKind::tkNil, "nil");
  TType* set = NewType(TTypeKind::tkSet, "set");
  set->Elem = tInteger_;
  tSetAny_ = set;
  auto addConst = [&](const char* name, const TType* t, int64_t v) {
    TSym& s = system_.Syms[UpperCase(name)];
    s.Kind = TSym::sConst;
    s.Name = name;
    s.Type = t;
    s.Value = TValue::Int(v);
    s.Level = -1;
  };
  addConst("False", tBool_, 0);
  addConst("True", tBool_, 1);
  addConst("MaxInt", tInteger_, 2147483647);
  static const char* const kBuiltins[] = {
      "Length",     "SetLength",  "High",   "Low",       "Inc",       "Dec",          "Ord",
      "Chr",        "Succ",       "Pred",   "IntToStr",  "StrToInt",  "StrToIntDef",  "Copy",
      "Pos",        "Delete",     "Insert", "UpperCase", "LowerCase", "Trim",         "Format",
      "FloatToStr", "StrToFloat", "Round",  "Trunc",     "Abs",       "StringOfChar", "Assigned"};
  for (const char* name : kBuiltins) {
    TSym& s = system_.Syms[UpperCase(name)];
    s.Kind = TSym::sBuiltin;
    s.Name = name;
    s.Builtin = FindBuiltin(UpperCase(name));
    s.Level = -1;
  }
}

// Registered declarations are parsed with the program's own parser, each from
// its own token list, into the system scope.
struct TTokenSwap {
  std::vector<TToken>& toks;
  size_t& at;
  std::vector<TToken> saved;
  size_t savedAt;
  TTokenSwap(std::vector<TToken>& t, size_t& a, std::vector<TToken> next) : toks(t), at(a), savedAt(a) {
    saved.swap(toks);
    toks = std::move(next);
    at = 0;
  }
  ~TTokenSwap() {
    toks.swap(saved);
    at = savedAt;
  }
};

bool TCompiler::Run(std::string_view text) {
  scope_ = &system_;
  system_.Level = -1;
  InitSystem();
  auto& imports = engine_.Imports();
  // Imports keep the token lists they were parsed from alive: symbols point at them.
  std::vector<std::unique_ptr<std::vector<TToken>>> kept;
  auto importTokens = [&](std::string_view decl) { return Tokenize(decl); };
  // Class shells first (parents before children), so that types and
  // members may name any class.
  {
    std::vector<bool> done(imports.Classes.size(), false);
    for (bool progress = true; progress;) {
      progress = false;
      for (size_t i = 0; i < imports.Classes.size(); ++i) {
        if (done[i]) continue;
        auto& c = imports.Classes[i];
        const TType* parent = nullptr;
        if (!c.Parent.empty()) {
          TSym* ps = Lookup(UpperCase(c.Parent));
          if (!ps || ps->Kind != TSym::sType || ps->Type->Kind != TTypeKind::tkClass) continue;
          parent = ps->Type;
        }
        done[i] = progress = true;
        if (system_.Syms.count(UpperCase(c.Name))) continue;
        TType* t = NewType(TTypeKind::tkClass, c.Name);
        t->Elem = parent;
        TSym& s = system_.Syms[UpperCase(c.Name)];
        s.Kind = TSym::sType;
        s.Name = c.Name;
        s.Type = t;
        s.Level = -1;
      }
    }
  }
  for (auto& t : imports.TypeDecls) {
    try {
      TTokenSwap swap(toks_, at_, importTokens(t.Declaration));
      TType* named = nullptr;
      const TType* parsed = ParseType(t.Name);
      if (parsed->Kind == TTypeKind::tkEnum || parsed->Kind == TTypeKind::tkRecord) {
        named = const_cast<TType*>(parsed);
        named->Name = t.Name;
      }
      TSym& s = system_.Syms[UpperCase(t.Name)];
      s.Kind = TSym::sType;
      s.Name = t.Name;
      s.Type = named ? named : parsed;
      s.Level = -1;
    } catch (const TCompileError&) {
    }
  }
  for (auto& c : imports.Consts) {
    TSym* t = Lookup(UpperCase(c.TypeName));
    if (!t || t->Kind != TSym::sType) continue;
    TSym& s = system_.Syms[UpperCase(c.Name)];
    s.Kind = TSym::sConst;
    s.Name = c.Name;
    s.Type = t->Type;
    s.Value = c.Value;
    s.Level = -1;
  }
  ImportClasses();
  for (auto& n : imports.Natives) {
    try {
      TTokenSwap swap(toks_, at_, importTokens(n.Declaration));
      const bool function = IsKw("FUNCTION");
      if (!AcceptKw("FUNCTION") && !AcceptKw("PROCEDURE")) continue;
      const TToken name = ExpectIdent();
      auto p = std::make_unique<TProc>();
      p->Name = name.Text;
      p->Native = true;
      p->Declaration = n.Declaration;
      p->Native_ = n.Proc;
      ParseParams(*p);
      if (function) {
        ExpectSym(":");
        p->Result = TypeByName(ExpectIdent());
      }
      if (system_.Syms.count(name.Upper)) continue;
      p->Number = int(program_.Procs.size());
      TSym& s = system_.Syms[name.Upper];
      s.Kind = TSym::sProc;
      s.Name = name.Text;
      s.Proc = p.get();
      s.Level = -1;
      program_.Procs.push_back(std::move(p));
    } catch (const TCompileError&) {
    }
  }
  scope_ = &global_;
  global_.Parent = &system_;
  global_.Level = 0;
  for (auto& g : imports.Globals) {
    TSym* t = Lookup(UpperCase(g.TypeName));
    if (!t || t->Kind != TSym::sType || global_.Syms.count(UpperCase(g.Name))) continue;
    TSym& s = global_.Syms[UpperCase(g.Name)];
    s.Kind = TSym::sVar;
    s.Name = g.Name;
    s.Type = t->Type;
    s.Used = true;
    s.Slot = NewSlot(t->Type);
    program_.GlobalIndex[UpperCase(g.Name)] = s.Slot;
  }

  toks_ = Tokenize(text);
  at_ = 0;
  auto main = std::make_unique<TProc>();
  main->Name = "!MAIN";
  main->Level = 0;
  try {
    if (AcceptKw("PROGRAM")) {
      ExpectIdent();
      ExpectSym(";");
    }
    if (AcceptKw("USES")) {
      do ExpectIdent();
      while (AcceptSym(","));
      ExpectSym(";");
    }
    ParseDecls();
    const TToken& begin = Tok();
    ExpectKw("BEGIN");
    main->Pos = begin.Pos;
    main->Row = begin.Row;
    main->Col = begin.Col;
    main->Body = ParseStatementList({"END"});
    ExpectKw("END");
    ExpectSym(".");
    for (auto& [upper, sym] : global_.Syms)
      if (sym.Kind == TSym::sProc && sym.Proc->Forward)
        Fail(ecUnsatisfiedForward, sym.Name, "Unsatisfied forward '" + sym.Name + "'", sym.At);
    ReportLabels(global_);
    ReportUnused(global_);
  } catch (const TCompileError& e) {
    TCompilerMessage m;
    m.Kind = TMessageKind::mkError;
    m.Code = e.Code;
    m.Param = e.Param;
    m.Text = e.Text;
    m.Row = e.At->Row;
    m.Col = e.At->Col;
    m.Pos = e.At->Pos;
    messages_.push_back(std::move(m));
    return false;
  }
  main->Number = int(program_.Procs.size());
  program_.MainProc = main->Number;
  program_.Procs.push_back(std::move(main));
  for (auto& [upper, sym] : global_.Syms)
    if (sym.Kind == TSym::sVar) program_.GlobalIndex[upper] = sym.Slot;
  return true;
}

void TCompiler::ImportClasses() {
  for (auto& c : engine_.Imports().Classes) {
    TSym* cs = Lookup(UpperCase(c.Name));
    if (!cs || cs->Kind != TSym::sType || cs->Type->Kind != TTypeKind::tkClass || cs->Type->Name != c.Name) continue;
    TType* cls = const_cast<TType*>(cs->Type);
    for (auto& prop : c.Props) {
      // "Type" or "Type Index1 Index2" for an array property
      std::vector<std::string> words;
      std::string word;
      for (char ch : prop.TypeName + " ") {
        if (ch == ' ' || ch == '\t') {
          if (!word.empty()) words.push_back(UpperCase(word));
          word.clear();
        } else {
          word += ch;
        }
      }
      if (words.empty()) continue;
      std::vector<const TType*> types;
      for (auto& w : words) {
        TSym* ts = Lookup(w);
        if (!ts || ts->Kind != TSym::sType) break;
        types.push_back(ts->Type);
      }
      if (types.size() != words.size()) continue;
      TType::TMember m;
      m.Name = prop.Name;
      m.Mode = prop.Mode;
      auto make = [&](bool write) {
        TProc* p = NewNative("class:" + c.Name + "|" + prop.Name + (write ? "@|write" : "|read"));
        p->SelfCheck = true;
        p->Write = write;
        p->Params.push_back(TParam{"Self", cls, false, false});
        for (size_t i = 1; i < types.size(); ++i) p->Params.push_back(TParam{"Index", types[i], false, false});
        if (write)
          p->Params.push_back(TParam{"Value", types[0], false, false});
        else
          p->Result = types[0];
        p->Native_ = write ? prop.Writer : prop.Reader;
        return p;
      };
      if (prop.Mode != 2 && prop.Reader) m.Reader = make(false);
      if (prop.Mode != 1 && prop.Writer) m.Writer = make(true);
      if (m.Reader || m.Writer) cls->Members.push_back(std::move(m));
    }
    for (auto& meth : c.Methods) {
      try {
        TTokenSwap swap(toks_, at_, Tokenize(meth.Declaration));
        const bool ctor = IsKw("CONSTRUCTOR");
        const bool function = IsKw("FUNCTION");
        if (!AcceptKw("FUNCTION") && !AcceptKw("PROCEDURE") && !AcceptKw("CONSTRUCTOR")) continue;
        const TToken name = ExpectIdent();
        TProc probe;
        ParseParams(probe);
        const TType* result = nullptr;
        if (function) {
          ExpectSym(":");
          result = TypeByName(ExpectIdent());
        }
        TProc* p = NewNative(c.Name + "." + name.Text);
        p->Declaration = meth.Declaration;
        p->Native_ = meth.Proc;
        if (ctor) {
          p->Result = cls;
          p->Constructs = true;
        } else {
          p->SelfCheck = true;
          p->Params.push_back(TParam{"Self", cls, false, false});
          p->Result = result;
        }
        for (auto& prm : probe.Params) p->Params.push_back(prm);
        TType::TMember m;
        m.Name = name.Text;
        m.Method = true;
        m.Constructor = ctor;
        m.Reader = p;
        cls->Members.push_back(std::move(m));
      } catch (const TCompileError&) {
      }
    }
  }
}

void TCompiler::ReportUnused(TScope& scope) {
  for (const std::string& upper : scope.Order) {
    const TSym& s = scope.Syms[upper];
    if (s.Kind != TSym::sVar || s.Used || s.Param) continue;
    TCompilerMessage m;
    m.Kind = TMessageKind::mkHint;
    m.Code = hcVariableNeverUsed;
    m.Param = s.Name;
    m.Text = "Variable '" + s.Name + "' never used";
    m.Row = s.At->Row;
    m.Col = s.At->Col;
    m.Pos = s.At->Pos;
    messages_.push_back(std::move(m));
  }
}

void TCompiler::ReportLabels(TScope& scope) {
  for (auto& [upper, s] : scope.Syms)
    if (s.Kind == TSym::sLabel && s.LabelUsed && !s.LabelSet)
      Fail(ecLabelNotSet, s.Name, "Label '" + s.Name + "' not set", s.At);
}

// ---------------------------------------------------------------- declarations

void TCompiler::ParseDecls() {
  for (;;) {
    if (AcceptKw("CONST"))
      ParseConst();
    else if (AcceptKw("TYPE"))
      ParseTypeSection();
    else if (AcceptKw("VAR"))
      ParseVar();
    else if (AcceptKw("LABEL"))
      ParseLabels();
    else if (IsKw("PROCEDURE") || IsKw("FUNCTION"))
      ParseProc();
    else
      return;
  }
}

TValue TCompiler::Fold(TExpr& e, const TToken& at) {
  if (!e.Const) Fail(ecSyntaxError, "", "Constant expression expected", &at);
  TCtx ctx;
  ctx.Engine = &engine_;
  try {
    return e.Eval(ctx);
  } catch (const EScriptRaise& r) {
    Fail(ecSyntaxError, "", r.Text, &at);
  }
}

TValue TCompiler::ConstValue(const TType* want) {
  const TToken& at = Tok();
  TExprPtr e = ParseExpr();
  if (want) e = Coerce(std::move(e), want, at);
  return Fold(*e, at);
}

void TCompiler::ParseConst() {
  while (Tok().Kind == TTok::tIdent && !Reserved(Tok().Upper)) {
    const TToken& name = Next();
    const TType* type = nullptr;
    if (AcceptSym(":")) type = ParseType();
    ExpectSym("=");
    const TToken& at = Tok();
    TExprPtr e = ParseExpr();
    if (type) e = Coerce(std::move(e), type, at);
    TValue v = Fold(*e, at);
    TSym& s = Declare(name, TSym::sConst);
    s.Type = e->Type;
    s.Value = std::move(v);
    ExpectSym(";");
  }
}

void TCompiler::ParseTypeSection() {
  while (Tok().Kind == TTok::tIdent && !Reserved(Tok().Upper)) {
    const TToken& name = Next();
    ExpectSym("=");
    const TType* t = ParseType(name.Text);
    TSym& s = Declare(name, TSym::sType);
    s.Type = t;
    ExpectSym(";");
  }
}

const TType* TCompiler::ParseType(const std::string& name) {
  TNest nest(*this);
  if (AcceptSym("(")) {
    TType* t = NewType(TTypeKind::tkEnum, name);
    do {
      const TToken& v = ExpectIdent();
      TSym& s = Declare(v, TSym::sConst);
      s.Type = t;
      s.Value = TValue::Int(int64_t(t->EnumNames.size()));
      t->EnumNames.push_back(v.Text);
      if (t->EnumNames.size() > 256) Fail(ecSyntaxError, "", "Too many enumeration values", &v);
    } while (AcceptSym(","));
    ExpectSym(")");
    t->Lo = 0;
    t->Hi = int64_t(t->EnumNames.size()) - 1;
    return t;
  }
  if (AcceptKw("SET")) {
    ExpectKw("OF");
    const TToken& at = Tok();
    const TType* elem = ParseType();
    if (!elem->IsOrdinal() || (elem->Kind == TTypeKind::tkInt && elem->Bits > 8 && elem->Signed))
      Fail(ecTypeMismatch, "", "Type mismatch", &at);
    TType* t = NewType(TTypeKind::tkSet, name);
    t->Elem = elem;
    return t;
  }
  if (AcceptKw("RECORD")) {
    TType* t = NewType(TTypeKind::tkRecord, name);
    while (!IsKw("END")) {
      std::vector<const TToken*> names;
      do {
        const TToken& f = ExpectIdent();
        for (auto& [n, ft] : t->Fields)
          if (UpperCase(n) == f.Upper) Fail(ecDuplicateIdentifier, f.Text, "Duplicate identifier '" + f.Text + "'", &f);
        names.push_back(&f);
        t->Fields.emplace_back(f.Text, nullptr);
      } while (AcceptSym(","));
      ExpectSym(":");
      const TType* ft = ParseType();
      for (size_t i = t->Fields.size() - names.size(); i < t->Fields.size(); ++i) t->Fields[i].second = ft;
      if (!AcceptSym(";")) break;
    }
    ExpectKw("END");
    return t;
  }
  if (AcceptKw("ARRAY")) {
    if (AcceptSym("[")) {
      const TToken& at = Tok();
      const TValue lo = ConstValue();
      ExpectSym("..");
      const TValue hi = ConstValue();
      ExpectSym("]");
      ExpectKw("OF");
      TType* t = NewType(TTypeKind::tkArray, name);
      t->Lo = lo.I;
      t->Hi = hi.I;
      if (t->Hi < t->Lo || t->Hi - t->Lo >= (int64_t(1) << 24)) Fail(ecSyntaxError, "", "Invalid array bounds", &at);
      t->Elem = ParseType();
      return t;
    }
    ExpectKw("OF");
    TType* t = NewType(TTypeKind::tkDynArray, name);
    t->Elem = ParseType();
    return t;
  }
  const TToken& tn = ExpectIdent();
  const TType* t = TypeByName(tn);
  if (t->Kind == TTypeKind::tkStr && AcceptSym("[")) {  // short strings are strings here
    ConstValue();
    ExpectSym("]");
  }
  return t;
}

void TCompiler::ParseVar() {
  while (Tok().Kind == TTok::tIdent && !Reserved(Tok().Upper)) {
    std::vector<const TToken*> names;
    do names.push_back(&ExpectIdent());
    while (AcceptSym(","));
    ExpectSym(":");
    const TType* t = ParseType();
    for (const TToken* n : names) {
      TSym& s = Declare(*n, TSym::sVar);
      s.Type = t;
      s.Slot = NewSlot(t);
      scope_->Order.push_back(n->Upper);
    }
    ExpectSym(";");
  }
}

void TCompiler::ParseLabels() {
  do {
    const TToken& t = Tok();
    if (t.Kind != TTok::tIdent && t.Kind != TTok::tInt) Expected("Identifier");
    Next();
    const std::string key = t.Kind == TTok::tInt ? t.Text : t.Upper;
    if (scope_->Syms.count(key)) Fail(ecDuplicateIdentifier, t.Text, "Duplicate identifier '" + t.Text + "'", &t);
    TSym& s = scope_->Syms[key];
    s.Kind = TSym::sLabel;
    s.Name = t.Text;
    s.Level = scope_->Level;
    s.At = &t;
  } while (AcceptSym(","));
  ExpectSym(";");
}

void TCompiler::ParseParams(TProc& p) {
  if (!AcceptSym("(")) return;
  if (AcceptSym(")")) return;
  do {
    bool isVar = false, isConst = false;
    if (AcceptKw("VAR"))
      isVar = true;
    else if (AcceptKw("CONST"))
      isConst = true;
    std::vector<const TToken*> names;
    do names.push_back(&ExpectIdent());
    while (AcceptSym(","));
    ExpectSym(":");
    const TType* t = ParseType();
    for (const TToken* n : names) {
      for (auto& q : p.Params)
        if (UpperCase(q.Name) == n->Upper)
          Fail(ecDuplicateIdentifier, n->Text, "Duplicate identifier '" + n->Text + "'", n);
      p.Params.push_back(TParam{n->Text, t, isVar, isConst});
    }
  } while (AcceptSym(";"));
  ExpectSym(")");
}

void TCompiler::ParseProc() {
  TNest nest(*this);
  const bool function = IsKw("FUNCTION");
  Next();
  const TToken& name = ExpectIdent();
  auto fresh = std::make_unique<TProc>();
  fresh->Name = name.Text;
  fresh->Level = scope_->Level + 1;
  fresh->Pos = name.Pos;
  fresh->Row = name.Row;
  fresh->Col = name.Col;
  ParseParams(*fresh);
  if (function) {
    ExpectSym(":");
    fresh->Result = TypeByName(ExpectIdent());
  }
  ExpectSym(";");
  // A body for an earlier forward declaration, or a new routine.
  TProc* p = nullptr;
  auto it = scope_->Syms.find(name.Upper);
  if (it != scope_->Syms.end() && it->second.Kind == TSym::sProc && it->second.Proc->Forward) {
    p = it->second.Proc;
    const bool same = p->Params.size() == fresh->Params.size() && p->Result == fresh->Result;
    if (!same && (!fresh->Params.empty() || fresh->Result))
      Fail(ecSyntaxError, name.Text, "Declaration of '" + name.Text + "' differs from previous declaration", &name);
    p->Forward = false;
  } else {
    TSym& s = Declare(name, TSym::sProc);
    fresh->Number = int(program_.Procs.size());
    s.Proc = fresh.get();
    p = fresh.get();
    program_.Procs.push_back(std::move(fresh));
    if (AcceptKw("FORWARD")) {
      ExpectSym(";");
      p->Forward = true;
      return;
    }
    if (AcceptKw("EXTERNAL")) {
      if (Tok().Kind == TTok::tString) Next();
      while (Tok().Kind == TTok::tIdent && !Reserved(Tok().Upper) && !IsSym(";")) Next();
      ExpectSym(";");
      p->External = true;
      p->Native = true;
      return;
    }
  }
  p->Slots.clear();
  for (auto& prm : p->Params) p->Slots.push_back(prm.Type);
  if (p->Result) {
    p->Slots.push_back(p->Result);
    p->ResultSlot = int(p->Slots.size()) - 1;
  }
  TScope local;
  local.Parent = scope_;
  local.Proc = p;
  local.Level = p->Level;
  TScope* outer = scope_;
  scope_ = &local;
  for (size_t i = 0; i < p->Params.size(); ++i) {
    TSym& s = local.Syms[UpperCase(p->Params[i].Name)];
    s.Kind = TSym::sVar;
    s.Name = p->Params[i].Name;
    s.Type = p->Params[i].Type;
    s.Level = p->Level;
    s.Slot = int(i);
    s.VarParam = p->Params[i].Var;
    s.Param = true;
    s.At = &name;
  }
  if (p->Result) {
    TSym& s = local.Syms["RESULT"];
    s.Kind = TSym::sVar;
    s.Name = "Result";
    s.Type = p->Result;
    s.Level = p->Level;
    s.Slot = p->ResultSlot;
    s.Param = true;
    s.At = &name;
  }
  ParseBody(*p, local);
  scope_ = outer;
  ExpectSym(";");
}

void TCompiler::ParseBody(TProc& p, TScope& scope) {
  ParseDecls();
  for (auto& [upper, sym] : scope.Syms)
    if (sym.Kind == TSym::sProc && sym.Proc->Forward)
      Fail(ecUnsatisfiedForward, sym.Name, "Unsatisfied forward '" + sym.Name + "'", sym.At);
  ExpectKw("BEGIN");
  p.Body = ParseStatementList({"END"});
  ExpectKw("END");
  ReportLabels(scope);
  ReportUnused(scope);
}

// ---------------------------------------------------------------- statements

std::unique_ptr<TCompound> TCompiler::ParseStatementList(std::initializer_list<const char*> ends) {
  auto list = std::make_unique<TCompound>();
  list->Pos = Tok().Pos;
  list->Row = Tok().Row;
  list->Col = Tok().Col;
  for (;;) {
    bool atEnd = false;
    for (const char* e : ends) atEnd = atEnd || IsKw(e);
    if (atEnd) break;
    TStmtPtr s = ParseStatement();
    if (s) list->Body.push_back(std::move(s));
    if (AcceptSym(";")) continue;
    atEnd = false;
    for (const char* e : ends) atEnd = atEnd || IsKw(e);
    if (!atEnd) Expected("';'");
  }
  return list;
}

TStmtPtr TCompiler::ParseStatement() {
  TNest nest(*this);
  const TToken& at = Tok();
  // label: statement
  if ((at.Kind == TTok::tIdent || at.Kind == TTok::tInt) && toks_[at_ + 1].Kind == TTok::tSym &&
      toks_[at_ + 1].Text == ":") {
    const std::string key = at.Kind == TTok::tInt ? at.Text : at.Upper;
    TSym* s = Lookup(key);
    if (!s || s->Kind != TSym::sLabel || s->Level != scope_->Level)
      Fail(ecUnknownIdentifier, at.Text, "Unknown identifier '" + at.Text + "'", &at);
    if (s->LabelSet) Fail(ecDuplicateIdentifier, at.Text, "Duplicate identifier '" + at.Text + "'", &at);
    s->LabelSet = true;
    Next();
    Next();
    TStmtPtr st;
    if (IsKw("END") || IsSym(";") || IsKw("UNTIL") || IsKw("EXCEPT") || IsKw("FINALLY"))
      st = Stmt<TEmptyStmt>(at);
    else
      st = ParseStatement();
    if (!st) st = Stmt<TEmptyStmt>(at);
    st->Label = key;
    return st;
  }
  if (IsSym(";") || IsKw("END") || IsKw("UNTIL") || IsKw("ELSE") || IsKw("EXCEPT") || IsKw("FINALLY")) return nullptr;
  if (AcceptKw("BEGIN")) {
    auto body = ParseStatementList({"END"});
    ExpectKw("END");
    return body;
  }
  if (AcceptKw("IF")) {
    auto s = Stmt<TIf>(at);
    const TToken& c = Tok();
    s->Cond = Coerce(ParseExpr(), tBool_, c);
    ExpectKw("THEN");
    s->Then = ParseStatement();
    if (AcceptKw("ELSE")) s->Else = ParseStatement();
    return s;
  }
  if (AcceptKw("WHILE")) {
    auto s = Stmt<TWhile>(at);
    const TToken& c = Tok();
    s->Cond = Coerce(ParseExpr(), tBool_, c);
    ExpectKw("DO");
    ++loops_;
    s->Body = ParseStatement();
    --loops_;
    return s;
  }
  if (AcceptKw("REPEAT")) {
    auto s = Stmt<TRepeat>(at);
    ++loops_;
    s->Body = ParseStatementList({"UNTIL"});
    --loops_;
    ExpectKw("UNTIL");
    const TToken& c = Tok();
    s->Cond = Coerce(ParseExpr(), tBool_, c);
    return s;
  }
  if (AcceptKw("FOR")) return ParseFor();
  if (AcceptKw("CASE")) return ParseCase();
  if (AcceptKw("TRY")) return ParseTry();
  if (AcceptKw("RAISE")) {
    auto s = Stmt<TRaise>(at);
    if (IsKw("EXCEPTION")) {
      Next();
      ExpectSym(".");
      const TToken& create = ExpectIdent();
      if (create.Upper != "CREATE")
        Fail(ecUnknownIdentifier, create.Text, "Unknown identifier '" + create.Text + "'", &create);
      ExpectSym("(");
      const TToken& m = Tok();
      s->Message = Coerce(ParseExpr(), tStr_, m);
      ExpectSym(")");
    } else if (!IsSym(";") && !IsKw("END") && !IsKw("ELSE") && !IsKw("UNTIL") && !IsKw("EXCEPT") && !IsKw("FINALLY")) {
      const TToken& m = Tok();
      s->Message = Coerce(ParseExpr(), tStr_, m);
    }
    return s;
  }
  if (AcceptKw("GOTO")) {
    const TToken& t = Tok();
    if (t.Kind != TTok::tIdent && t.Kind != TTok::tInt) Expected("Identifier");
    Next();
    const std::string key = t.Kind == TTok::tInt ? t.Text : t.Upper;
    TSym* s = Lookup(key);
    if (!s || s->Kind != TSym::sLabel) Fail(ecUnknownIdentifier, t.Text, "Unknown identifier '" + t.Text + "'", &t);
    s->LabelUsed = true;
    auto g = Stmt<TFlowStmt>(at);
    g->F = TFlow::fGoto;
    g->Target = key;
    return g;
  }
  if (at.Kind == TTok::tIdent && (at.Upper == "EXIT" || at.Upper == "BREAK" || at.Upper == "CONTINUE") &&
      !Lookup(at.Upper)) {
    Next();
    auto f = Stmt<TFlowStmt>(at);
    if (at.Upper == "EXIT") {
      f->F = TFlow::fExit;
    } else {
      if (loops_ == 0) Fail(ecSyntaxError, at.Text, at.Text + " outside a loop", &at);
      f->F = at.Upper == "BREAK" ? TFlow::fBreak : TFlow::fContinue;
    }
    return f;
  }
  return ParseAssignOrCall();
}

TStmtPtr TCompiler::ParseAssignOrCall() {
  const TToken& at = Tok();
  if (at.Kind != TTok::tIdent || Reserved(at.Upper)) Expected("Identifier");
  // Assignment to the function's own name sets its result.
  if (toks_[at_ + 1].Kind == TTok::tSym && toks_[at_ + 1].Text == ":=" && scope_->Proc && scope_->Proc->Result &&
      at.Upper == UpperCase(scope_->Proc->Name)) {
    Next();
    Next();
    auto v = std::make_unique<TLocalVar>();
    v->Slot = scope_->Proc->ResultSlot;
    v->Type = scope_->Proc->Result;
    v->LValue = true;
    auto s = Stmt<TAssign>(at);
    const TToken& r = Tok();
    s->Rhs = Coerce(ParseExpr(), v->Type, r);
    s->T = v->Type;
    s->Lhs = std::move(v);
    return s;
  }
  TExprPtr lhs = ParseDesignator();
  if (AcceptSym(":=")) {
    const TToken& r = Tok();
    if (auto* prop = dynamic_cast<TPropExpr*>(lhs.get())) {
      if (!prop->Member->Writer) Fail(ecSyntaxError, prop->Member->Name, "Property is read-only", &at);
      auto s = Stmt<TPropAssign>(at);
      s->Value = Coerce(ParseExpr(), prop->Type, r);
      s->Obj = std::move(prop->Obj);
      s->Index = std::move(prop->Index);
      s->Member = prop->Member;
      return s;
    }
    if (auto* ch = dynamic_cast<TStrIndexExpr*>(lhs.get())) {
      if (!ch->Base->LValue) Fail(ecNotAVariable, "", "Variable expected", &at);
      auto s = Stmt<TCharAssign>(at);
      s->Rhs = Coerce(ParseExpr(), tChar_, r);
      s->Base = std::move(ch->Base);
      s->Index = std::move(ch->Index);
      return s;
    }
    if (!lhs->LValue) Fail(ecNotAVariable, "", "Variable expected", &at);
    TExprPtr rhs = Coerce(ParseExpr(), lhs->Type, r);
    // s := s + x appends in place.
    if (auto* b = dynamic_cast<TBinaryExpr*>(rhs.get()); b && b->Op == TOp::opStrAdd) {
      auto* lv = dynamic_cast<TLocalVar*>(lhs.get());
      auto* rv = dynamic_cast<TLocalVar*>(b->L.get());
      auto* lg = dynamic_cast<TGlobalVar*>(lhs.get());
      auto* rg = dynamic_cast<TGlobalVar*>(b->L.get());
      if ((lv && rv && lv->Slot == rv->Slot) || (lg && rg && lg->Slot == rg->Slot)) {
        auto s = Stmt<TAppend>(at);
        s->Lhs = std::move(lhs);
        s->Rhs = std::move(b->R);
        return s;
      }
    }
    auto s = Stmt<TAssign>(at);
    s->T = lhs->Type;
    s->Lhs = std::move(lhs);
    s->Rhs = std::move(rhs);
    return s;
  }
  if (auto* prop = dynamic_cast<TPropExpr*>(lhs.get()); prop && !prop->Member->Reader)
    Fail(ecSyntaxError, prop->Member->Name, "Property is write-only", &at);
  if (!dynamic_cast<TCallExpr*>(lhs.get()) && !dynamic_cast<TNativeCallExpr*>(lhs.get()) &&
      !dynamic_cast<TBuiltinExpr*>(lhs.get()))
    Expected("':='");
  auto s = Stmt<TExprStmt>(at);
  s->E = std::move(lhs);
  return s;
}

TStmtPtr TCompiler::ParseFor() {
  const TToken& at = toks_[at_ - 1];
  auto s = Stmt<TFor>(at);
  const TToken& v = Tok();
  s->Var = ParseDesignator();
  if (!s->Var->LValue || !s->Var->Type->IsOrdinal()) Fail(ecTypeMismatch, "", "Type mismatch", &v);
  ExpectSym(":=");
  const TToken& f = Tok();
  s->From = Coerce(ParseExpr(), s->Var->Type, f);
  if (AcceptKw("DOWNTO"))
    s->Down = true;
  else
    ExpectKw("TO");
  const TToken& t = Tok();
  s->To = Coerce(ParseExpr(), s->Var->Type, t);
  ExpectKw("DO");
  ++loops_;
  s->Body = ParseStatement();
  --loops_;
  return s;
}

TStmtPtr TCompiler::ParseCase() {
  const TToken& at = toks_[at_ - 1];
  auto s = Stmt<TCase>(at);
  const TToken& e = Tok();
  s->Selector = ParseExpr();
  const TType* t = s->Selector->Type;
  s->Strings = t->Kind == TTypeKind::tkStr;
  if (!s->Strings) RequireOrdinal(*s->Selector, e);
  ExpectKw("OF");
  while (!IsKw("ELSE") && !IsKw("END")) {
    TCase::TBranch b;
    do {
      TValue lo = ConstValue(t);
      TValue hi = lo;
      if (AcceptSym("..")) hi = ConstValue(t);
      b.Ranges.emplace_back(std::move(lo), std::move(hi));
    } while (AcceptSym(","));
    ExpectSym(":");
    b.Body = ParseStatement();
    s->Branches.push_back(std::move(b));
    if (!AcceptSym(";")) break;
  }
  if (AcceptKw("ELSE")) s->Else = ParseStatementList({"END"});
  ExpectKw("END");
  return s;
}

TStmtPtr TCompiler::ParseTry() {
  const TToken& at = toks_[at_ - 1];
  auto s = Stmt<TTry>(at);
  s->Body = ParseStatementList({"EXCEPT", "FINALLY"});
  if (AcceptKw("EXCEPT"))
    s->Except = ParseStatementList({"END"});
  else {
    ExpectKw("FINALLY");
    s->Finally = ParseStatementList({"END"});
  }
  ExpectKw("END");
  return s;
}

// ---------------------------------------------------------------- expressions

TExprPtr TCompiler::Coerce(TExprPtr e, const TType* to, const TToken& at) {
  const TType* from = e->Type;
  if (SameType(from, to)) return e;
  auto conv = [&](TConv c) {
    auto x = std::make_unique<TConvExpr>();
    x->Pos = e->Pos;
    x->Conv = c;
    x->Type = to;
    x->Const = e->Const;
    x->Arg = std::move(e);
    return x;
  };
  using K = TTypeKind;
  if (from->Kind == K::tkInt && to->Kind == K::tkInt) return conv(TConv::cvFit);
  if (from->Kind == K::tkInt && to->Kind == K::tkFixed) return conv(TConv::cvIntToFixed);
  if (from->Kind == K::tkInt && to->Kind == K::tkFloat) return conv(TConv::cvIntToFloat);
  if (from->Kind == K::tkFixed && to->Kind == K::tkFloat) return conv(TConv::cvFixedToFloat);
  if (from->Kind == K::tkFloat && to->Kind == K::tkFixed) return conv(TConv::cvFloatToFixed);
  if (from->Kind == K::tkChar && to->Kind == K::tkStr) return conv(TConv::cvCharToStr);
  if (from->Kind == K::tkStr && to->Kind == K::tkChar && e->Const) {
    auto* c = static_cast<TConstExpr*>(e.get());
    if (c->V.S.size() == 1) return Const(TValue::Int(static_cast<unsigned char>(c->V.S[0])), to, e->Pos);
  }
  if (to->Kind == K::tkClass && (from->Kind == K::tkNil || (from->Kind == K::tkClass && from->DescendsFrom(to)))) {
    e->Type = to;
    return e;
  }
  if (from->Kind == K::tkSet && to->Kind == K::tkSet) {
    e->Type = to;
    return e;
  }
  if (from->Kind == K::tkDynArray && to->Kind == K::tkDynArray && from->Elem == nullptr) {
    e->Type = to;  // the empty literal
    return e;
  }
  Fail(ecTypeMismatch, "", "Type mismatch", &at);
}

TExprPtr TCompiler::ParseExpr() {
  TNest nest(*this);
  TExprPtr l = ParseSimple();
  static const char* const kRel[] = {"=", "<>", "<", "<=", ">", ">="};
  for (const char* r : kRel)
    if (IsSym(r)) {
      const TToken& op = Next();
      return MakeBinary(op, std::move(l), ParseSimple());
    }
  if (IsKw("IN")) {
    const TToken& op = Next();
    return MakeBinary(op, std::move(l), ParseSimple());
  }
  return l;
}

TExprPtr TCompiler::ParseSimple() {
  TExprPtr l = ParseTerm();
  while (IsSym("+") || IsSym("-") || IsKw("OR") || IsKw("XOR")) {
    const TToken& op = Next();
    l = MakeBinary(op, std::move(l), ParseTerm());
  }
  return l;
}

TExprPtr TCompiler::ParseTerm() {
  TExprPtr l = ParseFactor();
  while (IsSym("*") || IsSym("/") || IsKw("DIV") || IsKw("MOD") || IsKw("AND") || IsKw("SHL") || IsKw("SHR")) {
    const TToken& op = Next();
    l = MakeBinary(op, std::move(l), ParseFactor());
  }
  return l;
}

TExprPtr TCompiler::MakeBinary(const TToken& opTok, TExprPtr l, TExprPtr r) {
  using K = TTypeKind;
  const std::string op = opTok.Kind == TTok::tSym ? opTok.Text : opTok.Upper;
  const TType* a = l->Type;
  const TType* b = r->Type;
  auto mismatch = [&]() -> TExprPtr { Fail(ecTypeMismatch, "", "Type mismatch", &opTok); };
  if (op == "IN") {
    if (!a->IsOrdinal() || b->Kind != K::tkSet) return mismatch();
    return Binary(TOp::opIn, std::move(l), std::move(r), tBool_);
  }
  const bool cmp = op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=";
  const int ci = op == "=" ? 0 : op == "<>" ? 1 : op == "<" ? 2 : op == "<=" ? 3 : op == ">" ? 4 : 5;
  auto cmpOp = [&](TOp first) { return TOp(int(first) + ci); };
  // strings and chars
  const bool aStr = a->Kind == K::tkStr || a->Kind == K::tkChar;
  const bool bStr = b->Kind == K::tkStr || b->Kind == K::tkChar;
  if (aStr && bStr && (a->Kind == K::tkStr || b->Kind == K::tkStr || op == "+")) {
    l = Coerce(std::move(l), tStr_, opTok);
    r = Coerce(std::move(r), tStr_, opTok);
    if (op == "+") return Binary(TOp::opStrAdd, std::move(l), std::move(r), tStr_);
    if (cmp) return Binary(cmpOp(TOp::opStrEq), std::move(l), std::move(r), tBool_);
    return mismatch();
  }
  if (a->Kind == K::tkSet && b->Kind == K::tkSet) {
    if (op == "+") return Binary(TOp::opSetUnion, std::move(l), std::move(r), a);
    if (op == "-") return Binary(TOp::opSetDiff, std::move(l), std::move(r), a);
    if (op == "*") return Binary(TOp::opSetMul, std::move(l), std::move(r), a);
    if (op == "=") return Binary(TOp::opSetEq, std::move(l), std::move(r), tBool_);
    if (op == "<>") return Binary(TOp::opSetNe, std::move(l), std::move(r), tBool_);
    return mismatch();
  }
  if (a->Kind == K::tkBool && b->Kind == K::tkBool) {
    if (op == "AND") return Binary(TOp::opLAnd, std::move(l), std::move(r), tBool_);
    if (op == "OR") return Binary(TOp::opLOr, std::move(l), std::move(r), tBool_);
    if (op == "XOR") return Binary(TOp::opLXor, std::move(l), std::move(r), tBool_);
    if (cmp) return Binary(cmpOp(TOp::opIntEq), std::move(l), std::move(r), tBool_);
    return mismatch();
  }
  if (a->IsNumeric() && b->IsNumeric()) {
    const bool flt = a->Kind == K::tkFloat || b->Kind == K::tkFloat;
    const bool fix = !flt && (a->Kind == K::tkFixed || b->Kind == K::tkFixed || op == "/");
    if (flt || fix) {
      const TType* t = flt ? tFloat_ : tFixed_;
      l = Coerce(std::move(l), t, opTok);
      r = Coerce(std::move(r), t, opTok);
      if (cmp) return Binary(cmpOp(flt ? TOp::opFltEq : TOp::opIntEq), std::move(l), std::move(r), tBool_);
      if (op == "+") return Binary(flt ? TOp::opFltAdd : TOp::opFixAdd, std::move(l), std::move(r), t);
      if (op == "-") return Binary(flt ? TOp::opFltSub : TOp::opFixSub, std::move(l), std::move(r), t);
      if (op == "*") return Binary(flt ? TOp::opFltMul : TOp::opFixMul, std::move(l), std::move(r), t);
      if (op == "/") return Binary(flt ? TOp::opFltDiv : TOp::opFixDiv, std::move(l), std::move(r), t);
      return mismatch();
    }
    const TType* t = IntResult(a, b);
    if (cmp) return Binary(cmpOp(TOp::opIntEq), std::move(l), std::move(r), tBool_);
    static const std::pair<const char*, TOp> kIntOps[] = {
        {"+", TOp::opAdd},   {"-", TOp::opSub}, {"*", TOp::opMul},   {"DIV", TOp::opDiv}, {"MOD", TOp::opMod},
        {"AND", TOp::opAnd}, {"OR", TOp::opOr}, {"XOR", TOp::opXor}, {"SHL", TOp::opShl}, {"SHR", TOp::opShr}};
    for (auto& [name, o] : kIntOps)
      if (op == name) return Binary(o, std::move(l), std::move(r), t);
    return mismatch();
  }
  const bool aObj = a->Kind == K::tkClass || a->Kind == K::tkNil;
  const bool bObj = b->Kind == K::tkClass || b->Kind == K::tkNil;
  if ((op == "=" || op == "<>") && aObj && bObj) return Binary(cmpOp(TOp::opIntEq), std::move(l), std::move(r), tBool_);
  if (cmp && a->IsOrdinal() && b->IsOrdinal() && (a == b || (a->Kind == b->Kind && a->Kind != K::tkEnum)))
    return Binary(cmpOp(TOp::opIntEq), std::move(l), std::move(r), tBool_);
  return mismatch();
}

TExprPtr TCompiler::ParseFactor() {
  TNest nest(*this);
  const TToken& t = Tok();
  switch (t.Kind) {
    case TTok::tInt: {
      Next();
      const bool small = t.Int <= 2147483647;
      return Const(TValue::Int(t.Int), small ? tInteger_ : tInt64_, t.Pos);
    }
    case TTok::tReal: {
      Next();
      int64_t v = 0;
      if (!TryTextToFixed(t.Text, v)) Fail(ecSyntaxError, t.Text, "Invalid number", &t);
      return Const(TValue::Int(v), tFixed_, t.Pos);
    }
    case TTok::tString: {
      Next();
      if (t.Text.size() == 1) return Const(TValue::Int(static_cast<unsigned char>(t.Text[0])), tChar_, t.Pos);
      return Const(TValue::Str(t.Text), tStr_, t.Pos);
    }
    case TTok::tError:
      Fail(ecSyntaxError, "", t.Text, &t);
    case TTok::tEnd:
      Expected("Expression");
    default:
      break;
  }
  if (AcceptKw("NIL")) return Const(TValue::Int(0), tNil_, t.Pos);
  if (t.Kind == TTok::tIdent && Reserved(t.Upper) && t.Upper != "NOT") Expected("Expression");
  if (AcceptSym("(")) {
    TExprPtr e = ParseExpr();
    ExpectSym(")");
    return e;
  }
  if (AcceptSym("[")) {
    auto s = std::make_unique<TSetLiteral>();
    s->Pos = t.Pos;
    s->Type = tSetAny_;
    s->Const = true;
    if (!IsSym("]")) do {
        const TToken& e = Tok();
        TExprPtr lo = ParseExpr();
        RequireOrdinal(*lo, e);
        TExprPtr hi;
        if (AcceptSym("..")) {
          hi = ParseExpr();
          RequireOrdinal(*hi, e);
          s->Const = s->Const && hi->Const;
        }
        s->Const = s->Const && lo->Const;
        s->Items.emplace_back(std::move(lo), std::move(hi));
      } while (AcceptSym(","));
    ExpectSym("]");
    return s;
  }
  if (AcceptSym("-")) {
    TExprPtr a = ParseFactor();
    if (!a->Type->IsNumeric()) Fail(ecTypeMismatch, "", "Type mismatch", &t);
    auto u = std::make_unique<TUnaryExpr>();
    u->Pos = t.Pos;
    u->Op = a->Type->Kind == TTypeKind::tkFloat ? TOp::opFltNeg : TOp::opNeg;
    u->Type = a->Type->Kind == TTypeKind::tkInt && a->Type->Bits < 64 ? tInteger_ : a->Type;
    u->Const = a->Const;
    u->Arg = std::move(a);
    return u;
  }
  if (AcceptSym("+")) {
    TExprPtr a = ParseFactor();
    if (!a->Type->IsNumeric()) Fail(ecTypeMismatch, "", "Type mismatch", &t);
    return a;
  }
  if (AcceptKw("NOT")) {
    TExprPtr a = ParseFactor();
    auto u = std::make_unique<TUnaryExpr>();
    u->Pos = t.Pos;
    if (a->Type->Kind == TTypeKind::tkBool)
      u->Op = TOp::opLNot;
    else if (a->Type->Kind == TTypeKind::tkInt)
      u->Op = TOp::opNot;
    else
      Fail(ecTypeMismatch, "", "Type mismatch", &t);
    u->Type = a->Type;
    u->Const = a->Const;
    u->Arg = std::move(a);
    return u;
  }
  return ParseDesignator();
}

TExprPtr TCompiler::ParseDesignator() {
  const TToken& name = Tok();
  if (name.Kind != TTok::tIdent || Reserved(name.Upper)) {
    if (name.Kind == TTok::tError) Fail(ecSyntaxError, "", name.Text, &name);
    Expected("Identifier");
  }
  Next();
  TSym* s = Lookup(name.Upper);
  if (!s || s->Kind == TSym::sLabel)
    Fail(ecUnknownIdentifier, name.Text, "Unknown identifier '" + name.Text + "'", &name);
  s->Used = true;
  TExprPtr e;
  switch (s->Kind) {
    case TSym::sConst:
      e = Const(s->Value, s->Type, name.Pos);
      break;
    case TSym::sType: {
      if (s->Type->Kind == TTypeKind::tkClass && IsSym(".")) {
        Next();
        const TToken& m = ExpectIdent();
        const TType::TMember* member = s->Type->FindMember(m.Upper);
        if (!member || !member->Constructor)
          Fail(ecUnknownIdentifier, m.Text, "Unknown identifier '" + m.Text + "'", &m);
        e = ParseCall(member->Reader, m);
        break;
      }
      // a cast: Integer(x), TEnum(n), TSomeClass(obj)
      ExpectSym("(");
      const TToken& at = Tok();
      TExprPtr a = ParseExpr();
      ExpectSym(")");
      if (s->Type->Kind == TTypeKind::tkClass &&
          (a->Type->Kind == TTypeKind::tkClass || a->Type->Kind == TTypeKind::tkNil)) {
        a->Type = s->Type;  // natives check the object's real class
        e = std::move(a);
      } else if (!a->Type->IsOrdinal() || !s->Type->IsOrdinal()) {
        e = Coerce(std::move(a), s->Type, at);
      } else {
        auto c = std::make_unique<TConvExpr>();
        c->Pos = name.Pos;
        c->Conv = TConv::cvFit;
        c->Type = s->Type;
        c->Const = a->Const;
        c->Arg = std::move(a);
        e = std::move(c);
      }
      break;
    }
    case TSym::sProc:
      e = ParseCall(s->Proc, name);
      break;
    case TSym::sBuiltin:
      e = ParseBuiltin(s->Builtin, name);
      break;
    case TSym::sVar: {
      const int cur = scope_->Level;
      if (s->Level == 0) {
        auto v = std::make_unique<TGlobalVar>();
        v->Slot = s->Slot;
        e = std::move(v);
      } else if (s->Level == cur) {
        auto v = std::make_unique<TLocalVar>();
        v->Slot = s->Slot;
        e = std::move(v);
      } else {
        auto v = std::make_unique<TOuterVar>();
        v->Slot = s->Slot;
        v->Up = cur - s->Level;
        e = std::move(v);
      }
      e->Type = s->Type;
      e->Pos = name.Pos;
      e->LValue = true;
      break;
    }
    default:
      Fail(ecUnknownIdentifier, name.Text, "Unknown identifier '" + name.Text + "'", &name);
  }
  // selectors
  for (;;) {
    if (IsSym(".") && e->Type->Kind == TTypeKind::tkClass) {
      Next();
      e = ParseMember(std::move(e));
      continue;
    }
    if (IsSym(".")) {
      const TToken& dot = Next();
      const TToken& f = ExpectIdent();
      if (e->Type->Kind != TTypeKind::tkRecord) Fail(ecSyntaxError, "", "Record expected", &dot);
      int index = -1;
      for (size_t i = 0; i < e->Type->Fields.size(); ++i)
        if (UpperCase(e->Type->Fields[i].first) == f.Upper) index = int(i);
      if (index < 0) Fail(ecUnknownIdentifier, f.Text, "Unknown identifier '" + f.Text + "'", &f);
      auto x = std::make_unique<TFieldExpr>();
      x->Pos = f.Pos;
      x->Type = e->Type->Fields[size_t(index)].second;
      x->Index = index;
      x->LValue = e->LValue;
      x->Base = std::move(e);
      e = std::move(x);
      continue;
    }
    if (IsSym("[")) {
      const TToken& br = Next();
      do {
        const TToken& it = Tok();
        TExprPtr index = ParseExpr();
        const TTypeKind k = e->Type->Kind;
        if (k == TTypeKind::tkStr) {
          auto x = std::make_unique<TStrIndexExpr>();
          x->Pos = br.Pos;
          x->Type = tChar_;
          x->Index = Coerce(std::move(index), tInt64_, it);
          x->Base = std::move(e);
          e = std::move(x);
        } else if (k == TTypeKind::tkArray || k == TTypeKind::tkDynArray) {
          auto x = std::make_unique<TIndexExpr>();
          x->Pos = br.Pos;
          x->Type = e->Type->Elem;
          x->Lo = k == TTypeKind::tkArray ? e->Type->Lo : 0;
          RequireOrdinal(*index, it);
          x->Index = std::move(index);
          x->LValue = e->LValue;
          x->Base = std::move(e);
          e = std::move(x);
        } else {
          Fail(ecSyntaxError, "", "Array expected", &br);
        }
      } while (AcceptSym(","));
      ExpectSym("]");
      continue;
    }
    return e;
  }
}

TExprPtr TCompiler::ParseMember(TExprPtr obj) {
  const TToken& m = ExpectIdent();
  if (m.Upper == "FREE") {
    auto b = std::make_unique<TBuiltinExpr>();
    b->Id = bFree;
    b->Pos = m.Pos;
    b->Type = tVoid_;
    b->Args.push_back(std::move(obj));
    return b;
  }
  const TType::TMember* member = obj->Type->FindMember(m.Upper);
  if (!member) Fail(ecUnknownIdentifier, m.Text, "Unknown identifier '" + m.Text + "'", &m);
  if (member->Method) {
    if (member->Constructor) Fail(ecSyntaxError, m.Text, "Constructors are called on the class", &m);
    std::vector<TExprPtr> self;
    self.push_back(std::move(obj));
    return ParseCall(member->Reader, m, std::move(self));
  }
  auto p = std::make_unique<TPropExpr>();
  p->Pos = m.Pos;
  p->Member = member;
  const bool assigned = toks_[at_].Kind == TTok::tSym && (toks_[at_].Text == ":=" || toks_[at_].Text == "[");
  if (!member->Reader && !assigned) Fail(ecSyntaxError, m.Text, "Property is write-only", &m);
  const TProc* sig = member->Reader ? member->Reader : member->Writer;
  const size_t indexCount = sig->Params.size() - (member->Reader ? 1 : 2);
  p->Type = member->Reader ? member->Reader->Result : sig->Params.back().Type;
  if (indexCount > 0) {
    ExpectSym("[");
    for (size_t i = 0; i < indexCount; ++i) {
      if (i > 0) ExpectSym(",");
      const TToken& at = Tok();
      p->Index.push_back(Coerce(ParseExpr(), sig->Params[i + 1].Type, at));
    }
    ExpectSym("]");
  }
  p->Obj = std::move(obj);
  return p;
}

TExprPtr TCompiler::ParseCall(TProc* p, const TToken& name, std::vector<TExprPtr> leading) {
  std::vector<TExprPtr> args = std::move(leading);
  std::vector<const TToken*> at(args.size(), &name);
  if (AcceptSym("(")) {
    if (!AcceptSym(")")) {
      do {
        at.push_back(&Tok());
        args.push_back(ParseExpr());
      } while (AcceptSym(","));
      ExpectSym(")");
    }
  }
  if (args.size() != p->Params.size()) Fail(ecInvalidParameters, name.Text, "Invalid number of parameters", &name);
  for (size_t i = 0; i < args.size(); ++i) {
    const TParam& prm = p->Params[i];
    if (prm.Var) {
      if (!args[i]->LValue || !SameType(args[i]->Type, prm.Type)) Fail(ecTypeMismatch, "", "Type mismatch", at[i]);
    } else {
      args[i] = Coerce(std::move(args[i]), prm.Type, *at[i]);
    }
  }
  TExprPtr e;
  if (p->Native) {
    auto c = std::make_unique<TNativeCallExpr>();
    c->P = p;
    c->Args = std::move(args);
    e = std::move(c);
  } else {
    auto c = std::make_unique<TCallExpr>();
    c->P = p;
    c->Args = std::move(args);
    e = std::move(c);
  }
  e->Pos = name.Pos;
  e->Type = p->Result ? p->Result : tVoid_;
  return e;
}

TExprPtr TCompiler::ParseBuiltin(int id, const TToken& name) {
  std::vector<TExprPtr> args;
  std::vector<const TToken*> at;
  if (AcceptSym("(")) {
    if (!AcceptSym(")")) {
      do {
        at.push_back(&Tok());
        if (id == bFormat && args.size() == 1 && IsSym("[")) {
          // the argument list of Format: an open array of any values
          Next();
          auto list = std::make_unique<TBuiltinExpr>();
          list->Id = -1;
          list->Type = tVoid_;
          if (!IsSym("]")) do
              list->Args.push_back(ParseExpr());
            while (AcceptSym(","));
          ExpectSym("]");
          args.push_back(std::move(list));
          continue;
        }
        args.push_back(ParseExpr());
      } while (AcceptSym(","));
      ExpectSym(")");
    }
  }
  auto b = std::make_unique<TBuiltinExpr>();
  b->Id = id;
  b->Pos = name.Pos;
  auto count = [&](size_t lo, size_t hi) {
    if (args.size() < lo || args.size() > hi)
      Fail(ecInvalidParameters, name.Text, "Invalid number of parameters", &name);
  };
  auto want = [&](size_t i, const TType* t) { args[i] = Coerce(std::move(args[i]), t, *at[i]); };
  auto lvalue = [&](size_t i) {
    if (!args[i]->LValue) Fail(ecNotAVariable, "", "Variable expected", at[i]);
  };
  using K = TTypeKind;
  switch (id) {
    case bLength: {
      count(1, 1);
      const K k = args[0]->Type->Kind;
      if (k != K::tkStr && k != K::tkArray && k != K::tkDynArray && k != K::tkChar)
        Fail(ecTypeMismatch, "", "Type mismatch", at[0]);
      if (k == K::tkChar) want(0, tStr_);
      b->Type = tInteger_;
      break;
    }
    case bSetLength:
      count(2, 2);
      lvalue(0);
      if (args[0]->Type->Kind != K::tkStr && args[0]->Type->Kind != K::tkDynArray)
        Fail(ecTypeMismatch, "", "Type mismatch", at[0]);
      want(1, tInt64_);
      b->Type = tVoid_;
      break;
    case bHigh:
    case bLow: {
      count(1, 1);
      const TType* t = args[0]->Type;
      if (t->Kind == K::tkArray) {
        auto c = Const(TValue::Int(id == bHigh ? t->Hi : t->Lo), tInteger_, name.Pos);
        return c;
      }
      if (t->Kind != K::tkDynArray && t->Kind != K::tkStr) Fail(ecTypeMismatch, "", "Type mismatch", at[0]);
      b->Type = tInteger_;
      break;
    }
    case bInc:
    case bDec:
      count(1, 2);
      lvalue(0);
      RequireOrdinal(*args[0], *at[0]);
      if (args.size() == 2) want(1, tInt64_);
      b->Type = tVoid_;
      break;
    case bOrd:
      count(1, 1);
      RequireOrdinal(*args[0], *at[0]);
      b->Type = args[0]->Type->Kind == K::tkInt ? args[0]->Type : tInteger_;
      break;
    case bChr:
      count(1, 1);
      want(0, tInt64_);
      b->Type = tChar_;
      break;
    case bSucc:
    case bPred:
      count(1, 1);
      RequireOrdinal(*args[0], *at[0]);
      b->Type = args[0]->Type;
      break;
    case bIntToStr:
      count(1, 1);
      want(0, tInt64_);
      b->Type = tStr_;
      break;
    case bStrToInt:
      count(1, 1);
      want(0, tStr_);
      b->Type = tInteger_;
      break;
    case bStrToIntDef:
      count(2, 2);
      want(0, tStr_);
      want(1, tInteger_);
      b->Type = tInteger_;
      break;
    case bCopy:
      count(3, 3);
      want(0, tStr_);
      want(1, tInt64_);
      want(2, tInt64_);
      b->Type = tStr_;
      break;
    case bPos:
      count(2, 2);
      want(0, tStr_);
      want(1, tStr_);
      b->Type = tInteger_;
      break;
    case bDelete:
      count(3, 3);
      lvalue(0);
      if (args[0]->Type->Kind != K::tkStr) Fail(ecTypeMismatch, "", "Type mismatch", at[0]);
      want(1, tInt64_);
      want(2, tInt64_);
      b->Type = tVoid_;
      break;
    case bInsert:
      count(3, 3);
      want(0, tStr_);
      lvalue(1);
      if (args[1]->Type->Kind != K::tkStr) Fail(ecTypeMismatch, "", "Type mismatch", at[1]);
      want(2, tInt64_);
      b->Type = tVoid_;
      break;
    case bUpperCase:
    case bLowerCase:
    case bTrim:
      count(1, 1);
      want(0, tStr_);
      b->Type = tStr_;
      break;
    case bFormat:
      count(2, 2);
      want(0, tStr_);
      if (dynamic_cast<TBuiltinExpr*>(args[1].get()) == nullptr || static_cast<TBuiltinExpr*>(args[1].get())->Id != -1)
        Fail(ecTypeMismatch, "", "Type mismatch", at[1]);
      b->Type = tStr_;
      break;
    case bFloatToStr:
      count(1, 1);
      if (args[0]->Type->Kind != K::tkFloat) want(0, tFixed_);
      b->Type = tStr_;
      break;
    case bStrToFloat:
      count(1, 1);
      want(0, tStr_);
      b->Type = tFixed_;
      break;
    case bRound:
    case bTrunc:
      count(1, 1);
      if (args[0]->Type->Kind != K::tkFloat) want(0, tFixed_);
      b->Type = tInt64_;
      break;
    case bAbs:
      count(1, 1);
      if (!args[0]->Type->IsNumeric()) Fail(ecTypeMismatch, "", "Type mismatch", at[0]);
      b->Type = args[0]->Type;
      break;
    case bStringOfChar:
      count(2, 2);
      want(0, tChar_);
      want(1, tInt64_);
      b->Type = tStr_;
      break;
    case bAssigned:
      count(1, 1);
      if (args[0]->Type->Kind != K::tkClass && args[0]->Type->Kind != K::tkNil)
        Fail(ecTypeMismatch, "", "Type mismatch", at[0]);
      b->Type = tBool_;
      break;
    default:
      Fail(ecInternalError, name.Text, "Internal error (" + name.Text + ")", &name);
  }
  b->Args = std::move(args);
  return b;
}

}  // namespace

bool CompileProgram(TScriptEngine& engine, std::string_view text, TProgram& program,
                    std::vector<TCompilerMessage>& messages) {
  TCompiler c(engine, program, messages);
  return c.Run(text);
}

}  // namespace vq::script
