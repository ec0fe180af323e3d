// The compiler: a one-pass recursive-descent parser that checks names and
// types as it goes and builds the node tree the runtime walks. It stops at
// the first error; hints (unused variables) are collected as it goes.
// This unit: the system scope, the program, declarations and statements.
#include "script/engine/compiler_p.h"

namespace vq::script {

namespace compiler_detail {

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
  DeclareExceptionClasses();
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
  const TMeterCharge tokensCharge(int64_t(toks_.capacity() * sizeof(TToken)));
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

// The exception classes of the library, for raise and `on` handlers; the
// root descends from TObject when a namespace declared it.
void TCompiler::DeclareExceptionClasses() {
  static const char* const kClasses[][2] = {
      {"Exception", ""},
      {"EAbort", "Exception"},
      {"EConvertError", "Exception"},
      {"EListError", "Exception"},
      {"EStringListError", "EListError"},
      {"EStreamError", "Exception"},
      {"EReadError", "EStreamError"},
      {"EWriteError", "EStreamError"},
      {"EFileStreamError", "EStreamError"},
      {"EFOpenError", "EFileStreamError"},
      {"EFCreateError", "EFileStreamError"},
      {"EIntError", "Exception"},
      {"EIntOverflow", "EIntError"},
      {"ERangeError", "EIntError"},
      {"EDivByZero", "EIntError"},
      {"EMathError", "Exception"},
      {"EZeroDivide", "EMathError"},
      {"EOverflow", "EMathError"},
      {"EInvalidOperation", "Exception"},
      {"EInvalidCast", "Exception"},
      {"EInvalidPointer", "Exception"},
      {"EAccessViolation", "Exception"},
      {"EOutOfMemory", "Exception"},
      {"EOSError", "Exception"},
      {"EVariantError", "Exception"},
      {"EAssertionFailed", "Exception"},
  };
  for (auto& [name, parentName] : kClasses) {
    const std::string upper = UpperCase(name);
    if (system_.Syms.count(upper)) continue;
    const TType* parent = nullptr;
    if (*parentName) {
      parent = program_.ExceptionTypes[UpperCase(parentName)];
    } else if (TSym* o = Lookup("TOBJECT"); o && o->Kind == TSym::sType && o->Type->Kind == TTypeKind::tkClass) {
      parent = o->Type;
    }
    TType* t = NewType(TTypeKind::tkClass, name);
    t->Elem = parent;
    if (!*parentName) {
      program_.ExceptionBase = t;
      auto reader = [&](const char* prop, TNativeProc proc) {
        TProc* p = NewNative(std::string("class:Exception|") + prop + "|read");
        p->SelfCheck = true;
        p->Params.push_back(TParam{"Self", t, false, false});
        p->Result = tStr_;
        p->Native_ = std::move(proc);
        TType::TMember m;
        m.Name = prop;
        m.Mode = 1;
        m.Reader = p;
        t->Members.push_back(std::move(m));
      };
      reader("Message", ReadExceptionMessage);
      reader("ClassName", ReadExceptionClassName);
    }
    program_.ExceptionTypes[upper] = t;
    TSym& sym = system_.Syms[upper];
    sym.Kind = TSym::sType;
    sym.Name = name;
    sym.Type = t;
    sym.Level = -1;
  }
}

const TType* TCompiler::ParseExceptionClass() {
  const TToken& c = ExpectIdent();
  const TType* t = TypeByName(c);
  if (!program_.ExceptionBase || !t->DescendsFrom(program_.ExceptionBase))
    Fail(ecTypeMismatch, "", "Type mismatch", &c);
  return t;
}

void TCompiler::ImportClasses() {
  for (auto& c : engine_.Imports().Classes) {
    TSym* cs = Lookup(UpperCase(c.Name));
    if (!cs || cs->Kind != TSym::sType || cs->Type->Kind != TTypeKind::tkClass || cs->Type->Name != c.Name) continue;
    pendingMembers_.emplace(cs->Type, &c);
  }
}

const TType::TMember* TCompiler::FindMember(const TType* type, const std::string& upper) {
  for (const TType* t = type; t && !pendingMembers_.empty(); t = t->Elem) {
    auto it = pendingMembers_.find(t);
    if (it == pendingMembers_.end()) continue;
    const TClassDecl& c = *it->second;
    pendingMembers_.erase(it);
    ImportMembers(const_cast<TType*>(t), c);
  }
  return type->FindMember(upper);
}

void TCompiler::ImportMembers(TType* cls, const TClassDecl& c) {
  // The declarations name the registered types only, as when they were
  // registered, whatever the script declared since.
  struct TSystemScope {
    TCompiler& c;
    TScope* scope = c.scope_;
    int nesting = c.nesting_, height = c.height_, peak = c.peak_;
    explicit TSystemScope(TCompiler& compiler) : c(compiler) { c.scope_ = &c.system_; }
    ~TSystemScope() {
      c.scope_ = scope;
      c.nesting_ = nesting;
      c.height_ = height;
      c.peak_ = peak;
    }
  } system(*this);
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
      TProc* p = NewMemberNative("class:" + c.Name + "|" + prop.Name + (write ? "@|write" : "|read"));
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
      TProc* p = NewMemberNative(c.Name + "." + name.Text);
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
  if (AcceptKw("WITH")) return ParseWith();
  if (AcceptKw("RAISE")) {
    auto s = Stmt<TRaise>(at);
    TSym* cls = Tok().Kind == TTok::tIdent ? Lookup(Tok().Upper) : nullptr;
    if (cls && cls->Kind == TSym::sType && program_.ExceptionBase && cls->Type->DescendsFrom(program_.ExceptionBase)) {
      s->ClassName = cls->Type->Name;
      cls->Used = true;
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
    if (at.Upper == "EXIT" && IsSym("(")) return ParseExit(at);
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
  if (IsSym("(")) {  // (obj as TClass).Method
    TExprPtr call = ParseFactor();
    if (!dynamic_cast<TNativeCallExpr*>(call.get()) && !dynamic_cast<TBuiltinExpr*>(call.get())) Expected("':='");
    auto s = Stmt<TExprStmt>(at);
    s->E = std::move(call);
    return s;
  }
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

// Exit(value): sets the function's result and leaves it.
TStmtPtr TCompiler::ParseExit(const TToken& at) {
  TProc* p = scope_->Proc;
  if (!p || !p->Result) Fail(ecInvalidParameters, at.Text, "Invalid number of parameters", &at);
  ExpectSym("(");
  auto v = std::make_unique<TLocalVar>();
  v->Slot = p->ResultSlot;
  v->Type = p->Result;
  v->LValue = true;
  auto assign = Stmt<TAssign>(at);
  const TToken& r = Tok();
  assign->Rhs = Coerce(ParseExpr(), v->Type, r);
  assign->T = v->Type;
  assign->Lhs = std::move(v);
  ExpectSym(")");
  auto exit = Stmt<TFlowStmt>(at);
  exit->F = TFlow::fExit;
  auto list = Stmt<TCompound>(at);
  list->Body.push_back(std::move(assign));
  list->Body.push_back(std::move(exit));
  return list;
}

TStmtPtr TCompiler::ParseWith() {
  const TToken& at = toks_[at_ - 1];
  auto s = Stmt<TWith>(at);
  const size_t outer = withs_.size();
  do {
    const TToken& t = Tok();
    TExprPtr base = ParseExpr();
    const TTypeKind k = base->Type->Kind;
    if (k != TTypeKind::tkRecord && k != TTypeKind::tkClass) Fail(ecSyntaxError, "", "Record or object expected", &t);
    TWith::TTarget target;
    target.ByRef = k == TTypeKind::tkRecord && base->LValue;
    target.Slot = HiddenSlot(base->Type, target.Global);
    withs_.push_back({base->Type, target.Slot, target.Global});
    target.Base = std::move(base);
    s->Targets.push_back(std::move(target));
  } while (AcceptSym(","));
  ExpectKw("DO");
  s->Body = ParseStatement();
  withs_.resize(outer);
  return s;
}

TStmtPtr TCompiler::ParseTry() {
  const TToken& at = toks_[at_ - 1];
  auto s = Stmt<TTry>(at);
  s->Body = ParseStatementList({"EXCEPT", "FINALLY"});
  const bool except = AcceptKw("EXCEPT");
  if (except && IsKw("ON")) {
    // on [E:] Class do statement; ...; [else statements] end
    while (AcceptKw("ON")) {
      TTry::THandler h;
      TScope local;
      local.Parent = scope_;
      local.Proc = scope_->Proc;
      local.Level = scope_->Level;
      TScope* outer = scope_;
      scope_ = &local;
      if (Tok().Kind == TTok::tIdent && toks_[at_ + 1].Kind == TTok::tSym && toks_[at_ + 1].Text == ":") {
        const TToken& name = ExpectIdent();
        Next();
        h.Class = ParseExceptionClass();
        TSym& e = Declare(name, TSym::sVar);
        e.Type = h.Class;
        e.Used = true;
        e.Slot = HiddenSlot(h.Class, h.Global);
        h.Slot = e.Slot;
        h.Var = true;
      } else {
        h.Class = ParseExceptionClass();
      }
      ExpectKw("DO");
      h.Body = ParseStatement();
      scope_ = outer;
      s->Handlers.push_back(std::move(h));
      if (!AcceptSym(";")) break;
    }
    if (AcceptKw("ELSE")) s->Except = ParseStatementList({"END"});
  } else if (except) {
    s->Except = ParseStatementList({"END"});
  } else {
    ExpectKw("FINALLY");
    s->Finally = ParseStatementList({"END"});
  }
  ExpectKw("END");
  return s;
}

}  // namespace compiler_detail

bool CompileProgram(TScriptEngine& engine, std::string_view text, TProgram& program,
                    std::vector<TCompilerMessage>& messages) {
  compiler_detail::TCompiler c(engine, program, messages);
  return c.Run(text);
}

}  // namespace vq::script
