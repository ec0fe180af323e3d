// The statement and expression nodes of a compiled program and how they run.
// Private to the engine: the compiler builds them, the runtime walks them.
#pragma once

#include <cstring>

#include "script/engine/program_p.h"

namespace vq::script {

[[noreturn]] void AbortRun(TCtx& ctx, int code, std::string param, std::string text);
// Frees an object the script created; raises for any other.
void FreeScriptObject(TCtx& ctx, int64_t handle);
void CallLineHook(TCtx& ctx);
// Calls the yield hook and looks at the clock; sets the next PollCredit.
void Poll(TCtx& ctx);

[[gnu::always_inline]] inline void TCtx::Step(int pos, int row, int col) {
  CurPos = pos;
  CurRow = row;
  CurCol = col;
  if (++Steps > MaxSteps) AbortRun(*this, erStepLimit, "", "Step limit exceeded");
  if (LineHook) CallLineHook(*this);
  if (--PollCredit <= 0) Poll(*this);
}

inline void TCtx::Work(size_t bytes) {
  constexpr size_t kBytesPerStep = 4096;
  if (bytes < kBytesPerStep) return;
  PollCredit -= int64_t(bytes / kBytesPerStep);
  if (PollCredit <= 0) Poll(*this);
}

// Fixed-point and integer arithmetic with overflow checks.
[[noreturn]] void RaiseIntOverflow(TCtx& ctx);
inline int64_t CheckedAdd(TCtx& ctx, int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_add_overflow(a, b, &r)) [[unlikely]]
    RaiseIntOverflow(ctx);
  return r;
}
inline int64_t CheckedSub(TCtx& ctx, int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_sub_overflow(a, b, &r)) [[unlikely]]
    RaiseIntOverflow(ctx);
  return r;
}
inline int64_t CheckedMul(TCtx& ctx, int64_t a, int64_t b) {
  int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) [[unlikely]]
    RaiseIntOverflow(ctx);
  return r;
}
int64_t FixedMul(TCtx& ctx, int64_t a, int64_t b);
int64_t FixedDiv(TCtx& ctx, int64_t a, int64_t b);
int64_t FloatToFixed(TCtx& ctx, double d);

// ---- expressions ----

struct TConstExpr final : TExpr {
  TValue V;
  TValue Eval(TCtx&) override { return V; }
};

struct TLocalVar final : TExpr {
  int Slot = 0;
  TValue Eval(TCtx& ctx) override { return ctx.Frame->Slots[Slot].Deref(); }
  TValue* Ref(TCtx& ctx) override { return &ctx.Frame->Slots[Slot].Deref(); }
};

struct TOuterVar final : TExpr {
  int Up = 1, Slot = 0;
  TValue* Find(TCtx& ctx) {
    TFrame* f = ctx.Frame;
    for (int i = 0; i < Up; ++i) f = f->Up;
    return &f->Slots[Slot].Deref();
  }
  TValue Eval(TCtx& ctx) override { return *Find(ctx); }
  TValue* Ref(TCtx& ctx) override { return Find(ctx); }
};

struct TGlobalVar final : TExpr {
  int Slot = 0;
  TValue Eval(TCtx& ctx) override { return ctx.Globals->Slots[Slot]; }
  TValue* Ref(TCtx& ctx) override { return &ctx.Globals->Slots[Slot]; }
};

// The hidden slot of a `with` target: a reference to a record or an object handle.
struct TWithSlot final : TExpr {
  int Slot = 0;
  bool Global = false;
  TValue& Raw(TCtx& ctx) { return (Global ? ctx.Globals : ctx.Frame)->Slots[Slot].Deref(); }
  TValue Eval(TCtx& ctx) override { return Raw(ctx); }
  TValue* Ref(TCtx& ctx) override { return &Raw(ctx); }
};

struct TFieldExpr final : TExpr {
  TExprPtr Base;
  int Index = 0;
  TValue Eval(TCtx& ctx) override {
    if (Base->LValue) return *Ref(ctx);
    TValue b = Base->Eval(ctx);
    return b.A->Items[size_t(Index)];
  }
  TValue* Ref(TCtx& ctx) override { return &Base->Ref(ctx)->A->Items[size_t(Index)]; }
};

struct TIndexExpr final : TExpr {
  TExprPtr Base, Index;
  int64_t Lo = 0;
  TValue* Element(TCtx& ctx, TValue& b) {
    const int64_t i = Index->Eval(ctx).I - Lo;
    const int64_t n = b.A ? int64_t(b.A->Items.size()) : 0;
    if (i < 0 || i >= n) ctx.Raise(erRange, "", "Out of range");
    return &b.A->Items[size_t(i)];
  }
  TValue Eval(TCtx& ctx) override {
    if (Base->LValue) return *Ref(ctx);
    TValue b = Base->Eval(ctx);
    return *Element(ctx, b);
  }
  TValue* Ref(TCtx& ctx) override { return Element(ctx, *Base->Ref(ctx)); }
};

struct TStrIndexExpr final : TExpr {
  TExprPtr Base, Index;
  TValue Eval(TCtx& ctx) override {
    const int64_t i = Index->Eval(ctx).I;
    if (Base->LValue) {
      const SString& s = Base->Ref(ctx)->S;
      if (i < 1 || i > int64_t(s.size())) ctx.Raise(erRange, "", "Out of range");
      return TValue::Int(static_cast<unsigned char>(s[size_t(i - 1)]));
    }
    TValue b = Base->Eval(ctx);
    if (i < 1 || i > int64_t(b.S.size())) ctx.Raise(erRange, "", "Out of range");
    return TValue::Int(static_cast<unsigned char>(b.S[size_t(i - 1)]));
  }
};

enum class TConv : uint8_t { cvIntToFixed, cvIntToFloat, cvFixedToFloat, cvFloatToFixed, cvCharToStr, cvFit };

struct TConvExpr final : TExpr {
  TExprPtr Arg;
  TConv Conv = TConv::cvFit;
  TValue Eval(TCtx& ctx) override {
    TValue v = Arg->Eval(ctx);
    switch (Conv) {
      case TConv::cvIntToFixed:
        return TValue::Int(CheckedMul(ctx, v.I, kFixedScale));
      case TConv::cvIntToFloat:
        return TValue::Float(double(v.I));
      case TConv::cvFixedToFloat:
        return TValue::Float(double(v.I) / double(kFixedScale));
      case TConv::cvFloatToFixed:
        return TValue::Int(FloatToFixed(ctx, v.D));
      case TConv::cvCharToStr:
        return TValue::Str(std::string(1, char(v.I)));
      case TConv::cvFit:
        v.I = FitInt(Type, v.I);
        return v;
    }
    return v;
  }
};

enum class TOp : uint8_t {
  // integers
  opAdd,
  opSub,
  opMul,
  opDiv,
  opMod,
  opAnd,
  opOr,
  opXor,
  opShl,
  opShr,
  // fixed point, IEEE
  opFixAdd,
  opFixSub,
  opFixMul,
  opFixDiv,
  opFltAdd,
  opFltSub,
  opFltMul,
  opFltDiv,
  // Booleans (short-circuit)
  opLAnd,
  opLOr,
  opLXor,
  // strings
  opStrAdd,
  // comparisons by operand kind
  opIntEq,
  opIntNe,
  opIntLt,
  opIntLe,
  opIntGt,
  opIntGe,
  opFltEq,
  opFltNe,
  opFltLt,
  opFltLe,
  opFltGt,
  opFltGe,
  opStrEq,
  opStrNe,
  opStrLt,
  opStrLe,
  opStrGt,
  opStrGe,
  opSetEq,
  opSetNe,
  opSetUnion,
  opSetDiff,
  opSetMul,
  opIn,
  // unary
  opNeg,
  opFltNeg,
  opNot,
  opLNot,
};

inline bool SetHas(const SString& bits, int64_t e) {
  return e >= 0 && e < 256 && (static_cast<unsigned char>(bits[size_t(e >> 3)]) >> (e & 7)) & 1;
}

struct TUnaryExpr final : TExpr {
  TExprPtr Arg;
  TOp Op = TOp::opNeg;
  TValue Eval(TCtx& ctx) override {
    TValue v = Arg->Eval(ctx);
    switch (Op) {
      case TOp::opNeg:
        v.I = CheckedSub(ctx, 0, v.I);
        v.I = FitInt(Type, v.I);
        return v;
      case TOp::opFltNeg:
        v.D = -v.D;
        return v;
      case TOp::opNot:
        v.I = FitInt(Type, ~v.I);
        return v;
      default:
        v.I = !v.I;
        return v;
    }
  }
};

struct TBinaryExpr final : TExpr {
  TExprPtr L, R;
  TOp Op = TOp::opAdd;
  TValue Eval(TCtx& ctx) override {
    if (Op == TOp::opLAnd) return TValue::Int(L->Eval(ctx).I && R->Eval(ctx).I);
    if (Op == TOp::opLOr) return TValue::Int(L->Eval(ctx).I || R->Eval(ctx).I);
    TValue a = L->Eval(ctx);
    TValue b = R->Eval(ctx);
    switch (Op) {
      case TOp::opAdd:
        return TValue::Int(FitInt(Type, CheckedAdd(ctx, a.I, b.I)));
      case TOp::opSub:
        return TValue::Int(FitInt(Type, CheckedSub(ctx, a.I, b.I)));
      case TOp::opMul:
        return TValue::Int(FitInt(Type, CheckedMul(ctx, a.I, b.I)));
      case TOp::opDiv:
        if (b.I == 0) ctx.Raise(erDivByZero, "", "Division by zero");
        if (b.I == -1) return TValue::Int(FitInt(Type, CheckedSub(ctx, 0, a.I)));
        return TValue::Int(a.I / b.I);
      case TOp::opMod:
        if (b.I == 0) ctx.Raise(erDivByZero, "", "Division by zero");
        if (b.I == -1) return TValue::Int(0);
        return TValue::Int(a.I % b.I);
      case TOp::opAnd:
        return TValue::Int(a.I & b.I);
      case TOp::opOr:
        return TValue::Int(a.I | b.I);
      case TOp::opXor:
        return TValue::Int(FitInt(Type, a.I ^ b.I));
      case TOp::opShl:
        return TValue::Int(FitInt(Type, (b.I < 0 || b.I > 63) ? 0 : int64_t(uint64_t(a.I) << b.I)));
      case TOp::opShr:
        return TValue::Int(FitInt(Type, (b.I < 0 || b.I > 63) ? 0 : int64_t(uint64_t(a.I) >> b.I)));
      case TOp::opFixAdd:
        return TValue::Int(CheckedAdd(ctx, a.I, b.I));
      case TOp::opFixSub:
        return TValue::Int(CheckedSub(ctx, a.I, b.I));
      case TOp::opFixMul:
        return TValue::Int(FixedMul(ctx, a.I, b.I));
      case TOp::opFixDiv:
        return TValue::Int(FixedDiv(ctx, a.I, b.I));
      case TOp::opFltAdd:
        return TValue::Float(a.D + b.D);
      case TOp::opFltSub:
        return TValue::Float(a.D - b.D);
      case TOp::opFltMul:
        return TValue::Float(a.D * b.D);
      case TOp::opFltDiv:
        if (b.D == 0) ctx.Raise(erDivByZero, "", "Division by zero");
        return TValue::Float(a.D / b.D);
      case TOp::opLXor:
        return TValue::Int((a.I != 0) != (b.I != 0));
      case TOp::opStrAdd:
        ctx.Work(a.S.size() + b.S.size());
        a.S += b.S;
        return a;
      case TOp::opIntEq:
        return TValue::Int(a.I == b.I);
      case TOp::opIntNe:
        return TValue::Int(a.I != b.I);
      case TOp::opIntLt:
        return TValue::Int(a.I < b.I);
      case TOp::opIntLe:
        return TValue::Int(a.I <= b.I);
      case TOp::opIntGt:
        return TValue::Int(a.I > b.I);
      case TOp::opIntGe:
        return TValue::Int(a.I >= b.I);
      case TOp::opFltEq:
        return TValue::Int(a.D == b.D);
      case TOp::opFltNe:
        return TValue::Int(a.D != b.D);
      case TOp::opFltLt:
        return TValue::Int(a.D < b.D);
      case TOp::opFltLe:
        return TValue::Int(a.D <= b.D);
      case TOp::opFltGt:
        return TValue::Int(a.D > b.D);
      case TOp::opFltGe:
        return TValue::Int(a.D >= b.D);
      case TOp::opStrEq:
        return TValue::Int(a.S == b.S);
      case TOp::opStrNe:
        return TValue::Int(a.S != b.S);
      case TOp::opStrLt:
        return TValue::Int(a.S < b.S);
      case TOp::opStrLe:
        return TValue::Int(a.S <= b.S);
      case TOp::opStrGt:
        return TValue::Int(a.S > b.S);
      case TOp::opStrGe:
        return TValue::Int(a.S >= b.S);
      case TOp::opSetEq:
        return TValue::Int(a.S == b.S);
      case TOp::opSetNe:
        return TValue::Int(a.S != b.S);
      case TOp::opSetUnion:
        for (size_t i = 0; i < 32; ++i) a.S[i] = char(a.S[i] | b.S[i]);
        return a;
      case TOp::opSetDiff:
        for (size_t i = 0; i < 32; ++i) a.S[i] = char(a.S[i] & ~b.S[i]);
        return a;
      case TOp::opSetMul:
        for (size_t i = 0; i < 32; ++i) a.S[i] = char(a.S[i] & b.S[i]);
        return a;
      case TOp::opIn:
        return TValue::Int(SetHas(b.S, a.I));
      default:
        return a;
    }
  }
};

struct TSetLiteral final : TExpr {
  std::vector<std::pair<TExprPtr, TExprPtr>> Items;  // element or range
  TValue Eval(TCtx& ctx) override {
    TValue v = TValue::Str(SString(32, '\0'));
    for (auto& [lo, hi] : Items) {
      const int64_t a = lo->Eval(ctx).I;
      const int64_t b = hi ? hi->Eval(ctx).I : a;
      if (a < 0 || b > 255) ctx.Raise(erRange, "", "Out of range");
      for (int64_t e = a; e <= b; ++e) v.S[size_t(e >> 3)] = char(v.S[size_t(e >> 3)] | (1 << (e & 7)));
    }
    return v;
  }
};

// A reference to the storage of an lvalue (a var parameter, a with target).
// An element or field keeps the aggregate that holds it alive, so the
// reference stays valid when the script resizes or replaces that aggregate.
TValue RefTo(TCtx& ctx, TExpr& e);

// Whether values of the type live in TValue::I (ordinals, fixed point, objects).
inline bool InInt(const TType* t) {
  switch (t->Kind) {
    case TTypeKind::tkInt:
    case TTypeKind::tkBool:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnum:
    case TTypeKind::tkFixed:
    case TTypeKind::tkClass:
    case TTypeKind::tkNil:
      return true;
    default:
      return false;
  }
}

struct TCallExpr final : TExpr {
  TProc* P = nullptr;
  std::vector<TExprPtr> Args;
  TValue Eval(TCtx& ctx) override;
  // The result of a function whose result lives in I.
  int64_t CallInt(TCtx& ctx);
};

// Calls a native routine with evaluated parameters (var parameters as Refs).
TValue CallNative(TCtx& ctx, TProc& p, std::vector<TValue>& params);

struct TNativeCallExpr final : TExpr {
  TProc* P = nullptr;
  std::vector<TExprPtr> Args;
  TValue Eval(TCtx& ctx) override;
};

// obj.Prop or obj.Prop[i]: reads through the property's reader.
struct TPropExpr final : TExpr {
  TExprPtr Obj;
  std::vector<TExprPtr> Index;
  const TType::TMember* Member = nullptr;
  TValue Eval(TCtx& ctx) override {
    std::vector<TValue> params;
    params.reserve(Index.size() + 1);
    params.push_back(Obj->Eval(ctx));
    for (auto& i : Index) params.push_back(i->Eval(ctx));
    return CallNative(ctx, *Member->Reader, params);
  }
};

// obj.Prop := value through the property's writer.
struct TPropAssign final : TStmt {
  TExprPtr Obj, Value;
  std::vector<TExprPtr> Index;
  const TType::TMember* Member = nullptr;
  TFlow Exec(TCtx& ctx) override {
    ctx.Step(Pos, Row, Col);
    std::vector<TValue> params;
    params.reserve(Index.size() + 2);
    params.push_back(Obj->Eval(ctx));
    for (auto& i : Index) params.push_back(i->Eval(ctx));
    params.push_back(Value->Eval(ctx));
    CallNative(ctx, *Member->Writer, params);
    return TFlow::fNormal;
  }
};

struct TBuiltinExpr final : TExpr {
  int Id = 0;
  std::vector<TExprPtr> Args;
  TValue Eval(TCtx& ctx) override;
};

// ---- statements ----

struct TEmptyStmt final : TStmt {
  TFlow Exec(TCtx& ctx) override {
    ctx.Step(Pos, Row, Col);
    return TFlow::fNormal;
  }
};

struct TAssign final : TStmt {
  TExprPtr Lhs, Rhs;
  const TType* T = nullptr;
  TFlow Exec(TCtx& ctx) override {
    ctx.Step(Pos, Row, Col);
    TValue v = Rhs->Eval(ctx);
    if (T->CopiesOnAssign()) v = CopyValue(T, v);
    *Lhs->Ref(ctx) = std::move(v);
    return TFlow::fNormal;
  }
};

// s := s + x, appended in place.
struct TAppend final : TStmt {
  TExprPtr Lhs, Rhs;
  TFlow Exec(TCtx& ctx) override {
    ctx.Step(Pos, Row, Col);
    TValue v = Rhs->Eval(ctx);
    ctx.Work(v.S.size());
    TValue* target = Lhs->Ref(ctx);
    target->S += v.S;
    return TFlow::fNormal;
  }
};

struct TCharAssign final : TStmt {
  TExprPtr Base, Index, Rhs;
  TFlow Exec(TCtx& ctx) override {
    ctx.Step(Pos, Row, Col);
    const int64_t i = Index->Eval(ctx).I;
    const int64_t c = Rhs->Eval(ctx).I;
    SString& s = Base->Ref(ctx)->S;
    if (i < 1 || i > int64_t(s.size())) ctx.Raise(erRange, "", "Out of range");
    s[size_t(i - 1)] = char(c);
    return TFlow::fNormal;
  }
};

struct TExprStmt final : TStmt {
  TExprPtr E;
  TFlow Exec(TCtx& ctx) override {
    ctx.Step(Pos, Row, Col);
    E->Eval(ctx);
    return TFlow::fNormal;
  }
};

struct TCompound final : TStmt {
  std::vector<TStmtPtr> Body;
  TFlow Exec(TCtx& ctx) override {
    size_t i = 0;
    while (i < Body.size()) {
      const TFlow f = Body[i]->Run(ctx);
      if (f == TFlow::fNormal) {
        ++i;
        continue;
      }
      if (f != TFlow::fGoto) return f;
      size_t j = 0;
      while (j < Body.size() && Body[j]->Label != *ctx.GotoLabel) ++j;
      if (j == Body.size()) return f;  // the label is further out
      ctx.GotoLabel = nullptr;
      i = j;
    }
    return TFlow::fNormal;
  }
};

struct TIf final : TStmt {
  TExprPtr Cond;
  TStmtPtr Then, Else;
  TFlow Exec(TCtx& ctx) override {
    ctx.Step(Pos, Row, Col);
    if (Cond->EvalInt(ctx)) return Then ? Then->Run(ctx) : TFlow::fNormal;
    return Else ? Else->Run(ctx) : TFlow::fNormal;
  }
};

inline bool LoopFlow(TFlow f, TFlow& out) {
  // true: leave the loop with out
  if (f == TFlow::fBreak) {
    out = TFlow::fNormal;
    return true;
  }
  if (f == TFlow::fExit || f == TFlow::fGoto) {
    out = f;
    return true;
  }
  return false;
}

struct TWhile final : TStmt {
  TExprPtr Cond;
  TStmtPtr Body;
  TFlow Exec(TCtx& ctx) override {
    for (;;) {
      ctx.Step(Pos, Row, Col);
      if (!Cond->EvalInt(ctx)) return TFlow::fNormal;
      if (Body) {
        TFlow out;
        if (LoopFlow(Body->Run(ctx), out)) return out;
      }
    }
  }
};

struct TRepeat final : TStmt {
  TExprPtr Cond;
  std::unique_ptr<TCompound> Body;
  TFlow Exec(TCtx& ctx) override {
    for (;;) {
      ctx.Step(Pos, Row, Col);
      TFlow out;
      if (LoopFlow(Body->Run(ctx), out)) return out;
      if (Cond->EvalInt(ctx)) return TFlow::fNormal;
    }
  }
};

struct TFor final : TStmt {
  TExprPtr Var, From, To;
  TStmtPtr Body;
  bool Down = false;
  TFlow Exec(TCtx& ctx) override {
    return Loop(ctx, [](TExpr& var, TCtx& c) { return var.Ref(c); });
  }
  // The loop with the control variable's storage from target(Var, ctx).
  template <class TTarget>
  TFlow Loop(TCtx& ctx, TTarget target) {
    ctx.Step(Pos, Row, Col);
    const int64_t a = From->EvalInt(ctx);
    const int64_t b = To->EvalInt(ctx);
    if (Down ? a < b : a > b) return TFlow::fNormal;
    for (int64_t i = a;; Down ? --i : ++i) {
      target(*Var, ctx)->I = i;
      if (Body) {
        TFlow out;
        if (LoopFlow(Body->Run(ctx), out)) return out;
      }
      if (i == b) return TFlow::fNormal;
      ctx.Step(Pos, Row, Col);
    }
  }
};

struct TCase final : TStmt {
  struct TBranch {
    std::vector<std::pair<TValue, TValue>> Ranges;
    TStmtPtr Body;
  };
  TExprPtr Selector;
  bool Strings = false;
  std::vector<TBranch> Branches;
  TStmtPtr Else;
  TFlow Exec(TCtx& ctx) override {
    ctx.Step(Pos, Row, Col);
    const TValue v = Strings ? Selector->Eval(ctx) : TValue::Int(Selector->EvalInt(ctx));
    for (auto& b : Branches)
      for (auto& [lo, hi] : b.Ranges) {
        const bool hit = Strings ? (v.S >= lo.S && v.S <= hi.S) : (v.I >= lo.I && v.I <= hi.I);
        if (hit) return b.Body ? b.Body->Run(ctx) : TFlow::fNormal;
      }
    return Else ? Else->Run(ctx) : TFlow::fNormal;
  }
};

struct TTry final : TStmt {
  // on [E:] Class do Body; E lives in a slot of the enclosing routine.
  struct THandler {
    const TType* Class = nullptr;
    bool Var = false, Global = false;
    int Slot = 0;
    TStmtPtr Body;
  };
  std::unique_ptr<TCompound> Body, Except, Finally;  // Except: the handlers' else part
  std::vector<THandler> Handlers;
  TFlow Exec(TCtx& ctx) override;
};

struct TRaise final : TStmt {
  TExprPtr Message;  // null: raise the exception being handled again
  std::string ClassName = "Exception";
  TFlow Exec(TCtx& ctx) override;
};

// with a, b do ...: each target is evaluated once into a hidden slot of the
// routine (records by reference, objects by handle); the body's names of
// their fields and members read that slot.
struct TWith final : TStmt {
  struct TTarget {
    TExprPtr Base;
    bool ByRef = false, Global = false;
    int Slot = 0;
  };
  std::vector<TTarget> Targets;
  TStmtPtr Body;
  TFlow Exec(TCtx& ctx) override;
};

struct TIsExpr final : TExpr {
  TExprPtr Arg;
  const TType* Class = nullptr;
  TValue Eval(TCtx& ctx) override;
};

struct TAsExpr final : TExpr {
  TExprPtr Arg;
  const TType* Class = nullptr;
  TValue Eval(TCtx& ctx) override;
};

struct TFlowStmt final : TStmt {
  TFlow F = TFlow::fExit;
  std::string Target;  // goto
  TFlow Exec(TCtx& ctx) override {
    ctx.Step(Pos, Row, Col);
    if (F == TFlow::fGoto) ctx.GotoLabel = &Target;
    return F;
  }
};

}  // namespace vq::script
