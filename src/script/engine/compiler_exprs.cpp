// The compiler's expressions: coercions, operators, factors, designators,
// members, calls and the built-in routines.
#include "script/engine/compiler_p.h"

namespace vq::script::compiler_detail {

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
  if (IsKw("IS")) {
    const TToken& op = Next();
    auto x = std::make_unique<TIsExpr>();
    x->Pos = op.Pos;
    x->Class = ClassOperand(*l, op);
    x->Type = tBool_;
    x->Arg = std::move(l);
    return x;
  }
  return l;
}

TExprPtr TCompiler::ParseSimple() {
  TChain chain(*this);
  TExprPtr l = ParseTerm();
  while (IsSym("+") || IsSym("-") || IsKw("OR") || IsKw("XOR")) {
    chain.Link();
    const TToken& op = Next();
    l = MakeBinary(op, std::move(l), ParseTerm());
  }
  return l;
}

TExprPtr TCompiler::ParseTerm() {
  TChain chain(*this);
  TExprPtr l = ParseFactor();
  while (IsSym("*") || IsSym("/") || IsKw("DIV") || IsKw("MOD") || IsKw("AND") || IsKw("SHL") || IsKw("SHR") ||
         IsKw("AS")) {
    chain.Link();
    const TToken& op = Next();
    if (op.Upper == "AS") {
      auto x = std::make_unique<TAsExpr>();
      x->Pos = op.Pos;
      x->Class = ClassOperand(*l, op);
      x->Type = x->Class;
      x->Arg = std::move(l);
      l = std::move(x);
      continue;
    }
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
    // (obj as TClass).Member
    if (e->Type->Kind == TTypeKind::tkClass && IsSym(".")) return ParseSelectors(std::move(e));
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
  if (TExprPtr member = WithMember(name)) return ParseSelectors(std::move(member));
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
        const TType::TMember* member = FindMember(s->Type, m.Upper);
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
  return ParseSelectors(std::move(e));
}

// A field or member of the innermost with target that has one; the name is
// still the current token.
TExprPtr TCompiler::WithMember(const TToken& name) {
  for (auto w = withs_.rbegin(); w != withs_.rend(); ++w) {
    int field = -1;
    if (w->Type->Kind == TTypeKind::tkRecord) {
      for (size_t i = 0; i < w->Type->Fields.size(); ++i)
        if (UpperCase(w->Type->Fields[i].first) == name.Upper) field = int(i);
      if (field < 0) continue;
    } else if (name.Upper != "FREE" && !FindMember(w->Type, name.Upper)) {
      continue;
    }
    auto slot = std::make_unique<TWithSlot>();
    slot->Slot = w->Slot;
    slot->Global = w->Global;
    slot->Type = w->Type;
    slot->Pos = name.Pos;
    slot->LValue = true;
    if (field < 0) return ParseMember(std::move(slot));
    Next();
    auto x = std::make_unique<TFieldExpr>();
    x->Pos = name.Pos;
    x->Type = w->Type->Fields[size_t(field)].second;
    x->Index = field;
    x->LValue = true;
    x->Base = std::move(slot);
    return x;
  }
  return nullptr;
}

TExprPtr TCompiler::ParseSelectors(TExprPtr e) {
  TChain chain(*this, false);
  for (;;) {
    if (IsSym(".") || IsSym("[")) chain.Link();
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
  const TType::TMember* member = FindMember(obj->Type, m.Upper);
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

}  // namespace vq::script::compiler_detail
