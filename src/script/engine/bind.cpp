// The closures the runtime runs. A node starts bound to BindInt or BindRun;
// its first run picks the function for its exact operation and operand kinds
// (variables by slot, constants by value, ordinals unboxed) and rebinds the
// node to it, so later runs go straight there. Nodes without a special form
// run their general Eval or Exec.
#include "script/engine/nodes_p.h"

namespace vq::script {

namespace {

// ---------------------------------------------------------------- operands

// Where an operand of an integer operation comes from: read in place when it
// is a constant or a variable, evaluated otherwise.
enum class TFrom : uint8_t { fExpr, fConst, fLocal, fGlobal };

TFrom FromOf(const TExpr& e) {
  if (dynamic_cast<const TConstExpr*>(&e)) return TFrom::fConst;
  if (dynamic_cast<const TLocalVar*>(&e)) return TFrom::fLocal;
  if (dynamic_cast<const TGlobalVar*>(&e)) return TFrom::fGlobal;
  return TFrom::fExpr;
}

template <TFrom F>
inline int64_t Fetch(TExpr& e, TCtx& ctx) {
  if constexpr (F == TFrom::fConst) return static_cast<TConstExpr&>(e).V.I;
  if constexpr (F == TFrom::fLocal) return ctx.Frame->Slots[static_cast<TLocalVar&>(e).Slot].Deref().I;
  if constexpr (F == TFrom::fGlobal) return ctx.Globals->Slots[static_cast<TGlobalVar&>(e).Slot].I;
  return e.EvalInt(ctx);
}

// The storage of an assignment's or loop's target, by slot when it is a variable.
template <TFrom F>
inline TValue* Target(TExpr& e, TCtx& ctx) {
  if constexpr (F == TFrom::fLocal) return &ctx.Frame->Slots[static_cast<TLocalVar&>(e).Slot].Deref();
  if constexpr (F == TFrom::fGlobal) return &ctx.Globals->Slots[static_cast<TGlobalVar&>(e).Slot];
  return e.Ref(ctx);
}

// ---------------------------------------------------------------- expressions

int64_t GeneralInt(TExpr& e, TCtx& ctx) { return e.Eval(ctx).I; }

int64_t ConstInt(TExpr& e, TCtx& ctx) { return Fetch<TFrom::fConst>(e, ctx); }
int64_t LocalInt(TExpr& e, TCtx& ctx) { return Fetch<TFrom::fLocal>(e, ctx); }
int64_t GlobalInt(TExpr& e, TCtx& ctx) { return Fetch<TFrom::fGlobal>(e, ctx); }
int64_t OuterInt(TExpr& e, TCtx& ctx) { return static_cast<TOuterVar&>(e).Find(ctx)->I; }
int64_t CallInt(TExpr& e, TCtx& ctx) { return static_cast<TCallExpr&>(e).CallInt(ctx); }

// The integer operations of TBinaryExpr::Eval, operand for operand the same.
template <TOp Op, TFrom L, TFrom R>
int64_t BinaryInt(TExpr& e, TCtx& ctx) {
  auto& b = static_cast<TBinaryExpr&>(e);
  if constexpr (Op == TOp::opLAnd) return Fetch<L>(*b.L, ctx) && Fetch<R>(*b.R, ctx);
  if constexpr (Op == TOp::opLOr) return Fetch<L>(*b.L, ctx) || Fetch<R>(*b.R, ctx);
  const int64_t x = Fetch<L>(*b.L, ctx);
  const int64_t y = Fetch<R>(*b.R, ctx);
  if constexpr (Op == TOp::opAdd) return FitInt(b.Type, CheckedAdd(ctx, x, y));
  if constexpr (Op == TOp::opSub) return FitInt(b.Type, CheckedSub(ctx, x, y));
  if constexpr (Op == TOp::opMul) return FitInt(b.Type, CheckedMul(ctx, x, y));
  if constexpr (Op == TOp::opDiv) {
    if (y == 0) ctx.Raise(erDivByZero, "", "Division by zero");
    if (y == -1) return FitInt(b.Type, CheckedSub(ctx, 0, x));
    return x / y;
  }
  if constexpr (Op == TOp::opMod) {
    if (y == 0) ctx.Raise(erDivByZero, "", "Division by zero");
    if (y == -1) return 0;
    return x % y;
  }
  if constexpr (Op == TOp::opAnd) return x & y;
  if constexpr (Op == TOp::opOr) return x | y;
  if constexpr (Op == TOp::opXor) return FitInt(b.Type, x ^ y);
  if constexpr (Op == TOp::opShl) return FitInt(b.Type, (y < 0 || y > 63) ? 0 : int64_t(uint64_t(x) << y));
  if constexpr (Op == TOp::opShr) return FitInt(b.Type, (y < 0 || y > 63) ? 0 : int64_t(uint64_t(x) >> y));
  if constexpr (Op == TOp::opFixAdd) return CheckedAdd(ctx, x, y);
  if constexpr (Op == TOp::opFixSub) return CheckedSub(ctx, x, y);
  if constexpr (Op == TOp::opFixMul) return FixedMul(ctx, x, y);
  if constexpr (Op == TOp::opFixDiv) return FixedDiv(ctx, x, y);
  if constexpr (Op == TOp::opLXor) return (x != 0) != (y != 0);
  if constexpr (Op == TOp::opIntEq) return x == y;
  if constexpr (Op == TOp::opIntNe) return x != y;
  if constexpr (Op == TOp::opIntLt) return x < y;
  if constexpr (Op == TOp::opIntLe) return x <= y;
  if constexpr (Op == TOp::opIntGt) return x > y;
  if constexpr (Op == TOp::opIntGe) return x >= y;
}

template <TOp Op, TFrom L>
TIntFn PickRight(TFrom r) {
  switch (r) {
    case TFrom::fConst:
      return &BinaryInt<Op, L, TFrom::fConst>;
    case TFrom::fLocal:
      return &BinaryInt<Op, L, TFrom::fLocal>;
    case TFrom::fGlobal:
      return &BinaryInt<Op, L, TFrom::fGlobal>;
    default:
      return &BinaryInt<Op, L, TFrom::fExpr>;
  }
}

template <TOp Op>
TIntFn PickOperands(const TBinaryExpr& b) {
  const TFrom r = FromOf(*b.R);
  switch (FromOf(*b.L)) {
    case TFrom::fConst:
      return PickRight<Op, TFrom::fConst>(r);
    case TFrom::fLocal:
      return PickRight<Op, TFrom::fLocal>(r);
    case TFrom::fGlobal:
      return PickRight<Op, TFrom::fGlobal>(r);
    default:
      return PickRight<Op, TFrom::fExpr>(r);
  }
}

// The integer operations over operands whose values live in I; null for others.
TIntFn PickBinary(const TBinaryExpr& b) {
  if (!InInt(b.L->Type) || !InInt(b.R->Type)) return nullptr;
  switch (b.Op) {
#define VQ_PICK(op) \
  case TOp::op:     \
    return PickOperands<TOp::op>(b);
    VQ_PICK(opAdd)
    VQ_PICK(opSub)
    VQ_PICK(opMul)
    VQ_PICK(opDiv)
    VQ_PICK(opMod)
    VQ_PICK(opAnd)
    VQ_PICK(opOr)
    VQ_PICK(opXor)
    VQ_PICK(opShl)
    VQ_PICK(opShr)
    VQ_PICK(opFixAdd)
    VQ_PICK(opFixSub)
    VQ_PICK(opFixMul)
    VQ_PICK(opFixDiv)
    VQ_PICK(opLAnd)
    VQ_PICK(opLOr)
    VQ_PICK(opLXor)
    VQ_PICK(opIntEq)
    VQ_PICK(opIntNe)
    VQ_PICK(opIntLt)
    VQ_PICK(opIntLe)
    VQ_PICK(opIntGt)
    VQ_PICK(opIntGe)
#undef VQ_PICK
    default:
      return nullptr;
  }
}

int64_t UnaryInt(TExpr& e, TCtx& ctx) {
  auto& u = static_cast<TUnaryExpr&>(e);
  const int64_t v = u.Arg->EvalInt(ctx);
  switch (u.Op) {
    case TOp::opNeg:
      return FitInt(u.Type, CheckedSub(ctx, 0, v));
    case TOp::opNot:
      return FitInt(u.Type, ~v);
    default:
      return !v;
  }
}

int64_t FitConvInt(TExpr& e, TCtx& ctx) {
  auto& c = static_cast<TConvExpr&>(e);
  return FitInt(c.Type, c.Arg->EvalInt(ctx));
}

int64_t FixedConvInt(TExpr& e, TCtx& ctx) {
  return CheckedMul(ctx, static_cast<TConvExpr&>(e).Arg->EvalInt(ctx), kFixedScale);
}

TIntFn PickInt(TExpr& e) {
  if (!InInt(e.Type)) return &GeneralInt;
  if (FromOf(e) == TFrom::fConst) return &ConstInt;
  if (FromOf(e) == TFrom::fLocal) return &LocalInt;
  if (FromOf(e) == TFrom::fGlobal) return &GlobalInt;
  if (dynamic_cast<TOuterVar*>(&e)) return &OuterInt;
  if (auto* b = dynamic_cast<TBinaryExpr*>(&e)) {
    TIntFn f = PickBinary(*b);
    return f ? f : &GeneralInt;
  }
  if (auto* u = dynamic_cast<TUnaryExpr*>(&e)) return InInt(u->Arg->Type) ? &UnaryInt : &GeneralInt;
  if (auto* c = dynamic_cast<TConvExpr*>(&e)) {
    if (!InInt(c->Arg->Type)) return &GeneralInt;
    if (c->Conv == TConv::cvFit) return &FitConvInt;
    if (c->Conv == TConv::cvIntToFixed) return &FixedConvInt;
    return &GeneralInt;
  }
  if (auto* call = dynamic_cast<TCallExpr*>(&e)) return call->P->ResultSlot >= 0 ? &CallInt : &GeneralInt;
  return &GeneralInt;
}

// ---------------------------------------------------------------- statements

TFlow GeneralRun(TStmt& s, TCtx& ctx) { return s.Exec(ctx); }

// A statement's own Exec without the virtual call: its conditions and
// bounds already evaluate unboxed.
template <class T>
TFlow Direct(TStmt& s, TCtx& ctx) {
  return static_cast<T&>(s).T::Exec(ctx);
}

// A block of one unlabelled statement (a routine's begin ... end around an
// if): that statement, as TCompound::Exec would run it.
TFlow RunSingle(TStmt& s, TCtx& ctx) { return static_cast<TCompound&>(s).Body[0]->Run(ctx); }

// An assignment of a value that lives in I, unboxed.
template <TFrom T>
TFlow AssignInt(TStmt& s, TCtx& ctx) {
  auto& a = static_cast<TAssign&>(s);
  ctx.Step(a.Pos, a.Row, a.Col);
  const int64_t v = a.Rhs->EvalInt(ctx);
  TValue* target = Target<T>(*a.Lhs, ctx);
  target->Kind = TValue::vkInt;
  target->I = v;
  return TFlow::fNormal;
}

// A for loop whose control variable is read by slot.
template <TFrom V>
TFlow RunFor(TStmt& s, TCtx& ctx) {
  return static_cast<TFor&>(s).Loop(ctx, [](TExpr& var, TCtx& c) { return Target<V>(var, c); });
}

template <template <TFrom> class Pick>
TRunFn ByTarget(TExpr& target) {
  switch (FromOf(target)) {
    case TFrom::fLocal:
      return Pick<TFrom::fLocal>::Fn;
    case TFrom::fGlobal:
      return Pick<TFrom::fGlobal>::Fn;
    default:
      return Pick<TFrom::fExpr>::Fn;
  }
}

template <TFrom T>
struct TAssignFn {
  static constexpr TRunFn Fn = &AssignInt<T>;
};
template <TFrom T>
struct TForFn {
  static constexpr TRunFn Fn = &RunFor<T>;
};

TRunFn PickRun(TStmt& s) {
  if (auto* a = dynamic_cast<TAssign*>(&s)) return InInt(a->T) ? ByTarget<TAssignFn>(*a->Lhs) : &GeneralRun;
  if (auto* c = dynamic_cast<TCompound*>(&s))
    return c->Body.size() == 1 && c->Body[0]->Label.empty() ? &RunSingle : &Direct<TCompound>;
  if (dynamic_cast<TIf*>(&s)) return &Direct<TIf>;
  if (dynamic_cast<TWhile*>(&s)) return &Direct<TWhile>;
  if (dynamic_cast<TRepeat*>(&s)) return &Direct<TRepeat>;
  if (dynamic_cast<TCase*>(&s)) return &Direct<TCase>;
  if (auto* f = dynamic_cast<TFor*>(&s)) return ByTarget<TForFn>(*f->Var);
  return &GeneralRun;
}

}  // namespace

int64_t BindInt(TExpr& e, TCtx& ctx) {
  e.IntFn = PickInt(e);
  return e.IntFn(e, ctx);
}

TFlow BindRun(TStmt& s, TCtx& ctx) {
  s.RunFn = PickRun(s);
  return s.RunFn(s, ctx);
}

}  // namespace vq::script
