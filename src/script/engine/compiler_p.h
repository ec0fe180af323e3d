// The compiler's private parts: its symbols and scopes and the parser class,
// shared by its units (declarations and statements in compiler.cpp,
// expressions in compiler_exprs.cpp).
#pragma once

#include <map>
#include <unordered_map>

#include "script/engine/builtins_p.h"
#include "script/engine/lexer_p.h"
#include "script/engine/nodes_p.h"

namespace vq::script::compiler_detail {

constexpr int kMaxNesting = 200;
// The height of a statement's or expression's tree, left-deep operator and
// selector chains included: running and freeing the tree recurse that deep.
constexpr int kMaxTreeHeight = 1000;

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
  // The height of the tree being built below the current point, and the
  // deepest it reached (see TChain).
  int height_ = 0;
  int peak_ = 0;
  int loops_ = 0;
  // The targets of the enclosing with statements, innermost last.
  struct TWithTarget {
    const TType* Type;
    int Slot;
    bool Global;
  };
  std::vector<TWithTarget> withs_;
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
      c.Deeper(c.height_ + 1);
    }
    ~TNest() {
      --c.nesting_;
      --c.height_;
    }
  };
  void Deeper(int height) {
    height_ = height;
    if (height_ > kMaxTreeHeight) Fail(ecSyntaxError, "", "Expression too complex");
    if (height_ > peak_) peak_ = height_;
  }
  // A left-deep chain (a + b + c, x.a.b[1]) is as deep as it is long: each
  // link puts the nodes built so far one level below. The chain keeps the
  // height of its tree so far (top) and each operand counts from the
  // chain's base, so the tree's height stays under kMaxTreeHeight however
  // long the chain.
  struct TChain {
    TCompiler& c;
    int base, savedPeak;
    int top = -1;  // base plus the height of the tree before the operand being parsed; -1 before the first link
    // fresh: the chain's first node is yet to be parsed; otherwise it was
    // built just before and the deepest point so far may be its own.
    explicit TChain(TCompiler& compiler, bool fresh = true)
        : c(compiler), base(compiler.height_), savedPeak(compiler.peak_) {
      if (fresh) c.peak_ = c.height_;
    }
    // Before the next operand, whose node joins the tree so far one level up.
    void Link() {
      top = top < 0 ? std::max(c.peak_, base) : std::max(top, c.peak_) + 1;
      if (top + 1 > kMaxTreeHeight) c.Fail(ecSyntaxError, "", "Expression too complex");
      c.peak_ = base;
    }
    ~TChain() {
      c.height_ = base;
      const int height = top < 0 ? c.peak_ : std::max(top, c.peak_) + 1;
      c.peak_ = std::max(savedPeak, height);
    }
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
  TStmtPtr ParseWith();
  TStmtPtr ParseExit(const TToken& at);
  const TType* ParseExceptionClass();
  void DeclareExceptionClasses();
  // A slot of the current routine (a global in the main block) the compiler
  // uses for itself.
  int HiddenSlot(const TType* type, bool& global) {
    global = scope_->Proc == nullptr;
    return NewSlot(type);
  }

  // ---- expressions ----
  TExprPtr ParseExpr();
  TExprPtr ParseSimple();
  TExprPtr ParseTerm();
  TExprPtr ParseFactor();
  TExprPtr ParseDesignator();
  TExprPtr ParseSelectors(TExprPtr e);
  TExprPtr WithMember(const TToken& name);
  const TType* ClassOperand(const TExpr& e, const TToken& at) {
    if (e.Type->Kind != TTypeKind::tkClass && e.Type->Kind != TTypeKind::tkNil)
      Fail(ecTypeMismatch, "", "Type mismatch", &at);
    const TToken& c = ExpectIdent();
    const TType* t = TypeByName(c);
    if (t->Kind != TTypeKind::tkClass) Fail(ecTypeMismatch, "", "Type mismatch", &c);
    return t;
  }
  TExprPtr ParseCall(TProc* p, const TToken& name, std::vector<TExprPtr> leading = {});
  TExprPtr ParseMember(TExprPtr obj);
  // Class members are imported on first use: a script names few of the
  // many registered classes. ImportClasses notes the classes' declarations;
  // FindMember imports the members of a class and its ancestors before
  // looking one up.
  using TClassDecl = TScriptEngine::TImports::TClassDecl;
  std::unordered_map<const TType*, const TClassDecl*> pendingMembers_;
  void ImportClasses();
  const TType::TMember* FindMember(const TType* type, const std::string& upper);
  void ImportMembers(TType* cls, const TClassDecl& c);
  // A member's routine: reached through its class, never by number.
  TProc* NewMemberNative(std::string name) {
    auto p = std::make_unique<TProc>();
    p->Name = std::move(name);
    p->Native = true;
    p->Number = -1;
    program_.MemberProcs.push_back(std::move(p));
    return program_.MemberProcs.back().get();
  }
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

}  // namespace vq::script::compiler_detail
