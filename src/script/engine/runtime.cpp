// The runtime: values, checked arithmetic, calls, exceptions, the limits of a
// run, and the engine's public operations.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "rtl/object.h"
#include "rtl/objecthandles.h"
#include "rtl/sysutils.h"
#include "script/engine/nodes_p.h"

namespace vq::script {

thread_local int64_t TMemoryMeter::Live = 0;
thread_local int64_t TMemoryMeter::Ceiling = 0;

void* TMeteredNode::operator new(std::size_t n) {
  CheckMeter(int64_t(n));
  void* p = ::operator new(n);
  TMemoryMeter::Live += int64_t(n);
  return p;
}

void TMeteredNode::operator delete(void* p, std::size_t n) {
  TMemoryMeter::Live -= int64_t(n);
  ::operator delete(p);
}

// ---------------------------------------------------------------- values

TValue DefaultValue(const TType* type) {
  switch (type->Kind) {
    case TTypeKind::tkFloat:
      return TValue::Float(0);
    case TTypeKind::tkStr:
      return TValue::Str(SString());
    case TTypeKind::tkSet:
      return TValue::Str(SString(32, '\0'));
    case TTypeKind::tkRecord: {
      TValue v;
      v.Kind = TValue::vkAgg;
      v.A = std::make_shared<TAggregate>();
      v.A->Items.reserve(type->Fields.size());
      for (auto& f : type->Fields) v.A->Items.push_back(DefaultValue(f.second));
      return v;
    }
    case TTypeKind::tkArray: {
      TValue v;
      v.Kind = TValue::vkAgg;
      v.A = std::make_shared<TAggregate>();
      const int64_t n = type->Hi - type->Lo + 1;
      v.A->Items.reserve(size_t(n));
      for (int64_t i = 0; i < n; ++i) v.A->Items.push_back(DefaultValue(type->Elem));
      return v;
    }
    case TTypeKind::tkDynArray: {
      TValue v;
      v.Kind = TValue::vkAgg;
      return v;
    }
    default:
      return TValue::Int(0);
  }
}

TValue CopyValue(const TType* type, const TValue& value) {
  if (!type->CopiesOnAssign() || !value.A) return value;
  TValue v;
  v.Kind = TValue::vkAgg;
  v.A = std::make_shared<TAggregate>();
  v.A->Items.reserve(value.A->Items.size());
  for (size_t i = 0; i < value.A->Items.size(); ++i) {
    const TType* t = type->Kind == TTypeKind::tkRecord ? type->Fields[i].second : type->Elem;
    v.A->Items.push_back(CopyValue(t, value.A->Items[i]));
  }
  return v;
}

// ---------------------------------------------------------------- arithmetic

void RaiseIntOverflow(TCtx& ctx) { ctx.Raise(erOverflow, "", "Integer overflow"); }

// Products and quotients of fixed-point values, truncated toward zero.
int64_t FixedMul(TCtx& ctx, int64_t a, int64_t b) {
  const __int128 r = (__int128(a) * b) / kFixedScale;
  if (r > std::numeric_limits<int64_t>::max() || r < std::numeric_limits<int64_t>::min())
    ctx.Raise(erOverflow, "", "Floating point overflow");
  return int64_t(r);
}

int64_t FixedDiv(TCtx& ctx, int64_t a, int64_t b) {
  if (b == 0) ctx.Raise(erDivByZero, "", "Division by zero");
  const __int128 r = (__int128(a) * kFixedScale) / b;
  if (r > std::numeric_limits<int64_t>::max() || r < std::numeric_limits<int64_t>::min())
    ctx.Raise(erOverflow, "", "Floating point overflow");
  return int64_t(r);
}

int64_t FloatToFixed(TCtx& ctx, double d) {
  const double scaled = std::trunc(d * double(kFixedScale));
  if (!(scaled > -9.2e18 && scaled < 9.2e18)) ctx.Raise(erOverflow, "", "Floating point overflow");
  return int64_t(scaled);
}

bool TryTextToFixed(std::string_view text, int64_t& value) {
  size_t i = 0;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  __int128 whole = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    whole = whole * 10 + (text[i++] - '0');
    if (whole > __int128(std::numeric_limits<int64_t>::max())) return false;
    ++digits;
  }
  int64_t frac = 0;
  int fracDigits = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (fracDigits < 6) {
        frac = frac * 10 + (text[i] - '0');
        ++fracDigits;
      }
      ++i;
      ++digits;
    }
  }
  int exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E') && digits > 0) {
    ++i;
    bool eneg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) eneg = text[i++] == '-';
    size_t edigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      exponent = std::min(exponent * 10 + (text[i++] - '0'), 1000);
      ++edigits;
    }
    if (edigits == 0) return false;
    if (eneg) exponent = -exponent;
  }
  if (digits == 0 || i != text.size()) return false;
  // The decimal digits as one integer scaled by 10^6, then the exponent.
  __int128 scaled = whole * kFixedScale;
  for (int k = fracDigits; k < 6; ++k) frac *= 10;
  scaled += frac;
  if (exponent != 0) {
    // exact only when the text's digits fit; enough for script constants
    const long double v = (long double)(scaled)*powl(10.0L, exponent);
    if (!(v > -9.2e18L && v < 9.2e18L)) return false;
    scaled = __int128(v);
  }
  if (scaled > __int128(std::numeric_limits<int64_t>::max())) return false;
  value = neg ? -int64_t(scaled) : int64_t(scaled);
  return true;
}

std::string FixedToText(int64_t value) {
  const bool neg = value < 0;
  const uint64_t u = neg ? 0 - uint64_t(value) : uint64_t(value);
  std::string text = std::to_string(u / uint64_t(kFixedScale));
  uint64_t frac = u % uint64_t(kFixedScale);
  if (frac != 0) {
    std::string f = std::to_string(frac);
    f = std::string(6 - f.size(), '0') + f;
    while (!f.empty() && f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return neg ? "-" + text : text;
}

// ---------------------------------------------------------------- run control

void AbortRun(TCtx& ctx, int code, std::string param, std::string text) {
  ctx.CaptureError();
  throw EScriptAbort{code, std::move(param), std::move(text)};
}

namespace {

std::string ClassForCode(int code, const std::string& text) {
  switch (code) {
    case erRange:
      return "ERangeError";
    case erDivByZero:
      return "EDivByZero";
    case erOverflow:
      return text == "Integer overflow" ? "EIntOverflow" : "EOverflow";
    case erNilObject:
      return "EAccessViolation";
    default:
      return text == "Invalid pointer operation" ? "EInvalidPointer" : "Exception";
  }
}

// E of an `on E: X do` handler.
class TScriptExceptionObject final : public TObject {
 public:
  TScriptExceptionObject(std::string className, std::string message)
      : className_(std::move(className)), message_(std::move(message)) {}
  const std::string& Name() const { return className_; }
  const std::string& Message() const { return message_; }

 private:
  std::string className_, message_;
};

TScriptExceptionObject* ExceptionSelf(TNativeCall& call) {
  auto* e = dynamic_cast<TScriptExceptionObject*>(call.Object(0));
  if (!e) throw EInvalidCast("Invalid class typecast");
  return e;
}

bool SameClassName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

void TCtx::Raise(int code, std::string param, std::string text, std::string className) {
  CaptureError();
  if (className.empty()) className = ClassForCode(code, text);
  throw EScriptRaise{code, std::move(param), std::move(text), std::move(className)};
}

const TType* TProgram::ExceptionType(const std::string& className) const {
  auto it = ExceptionTypes.find(UpperCase(className));
  return it != ExceptionTypes.end() ? it->second : ExceptionBase;
}

int64_t NewExceptionObject(const EScriptRaise& e) {
  return ObjectToHandle(new TScriptExceptionObject(e.ClassName, e.Text));
}

void FreeExceptionObject(int64_t handle) {
  if (TObject* object = HandleToObject(int32_t(handle))) object->Free();
}

void ReadExceptionMessage(TNativeCall& call) { call.Result() = TValue::Str(ExceptionSelf(call)->Message()); }

void ReadExceptionClassName(TNativeCall& call) { call.Result() = TValue::Str(ExceptionSelf(call)->Name()); }

bool ObjectIsA(const TProgram& program, int64_t handle, const TType* cls) {
  TObject* object = HandleToObject(int32_t(handle));
  if (!object) return false;
  if (auto* e = dynamic_cast<TScriptExceptionObject*>(object)) {
    const TType* t = program.ExceptionType(e->Name());
    return t && t->DescendsFrom(cls);
  }
  // Script classes stand for the library's classes of the same name.
  for (TClass c = object->ClassType(); c; c = c->ClassParent())
    if (SameClassName(c->ClassName(), cls->Name)) return true;
  return false;
}

namespace {

constexpr int64_t kStepsPerPoll = 256;

int64_t NowMs(const TScriptLimits& limits) {
  if (limits.NowMs) return limits.NowMs();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void CallLineHook(TCtx& ctx) {
  if (!ctx.Engine->OnLine(*ctx.Engine, ctx.CurRow)) AbortRun(ctx, erAborted, "", "Script aborted");
}

void Poll(TCtx& ctx) {
  ctx.PollCredit = kStepsPerPoll;
  if (ctx.Engine->OnYield && !ctx.Engine->OnYield(*ctx.Engine)) AbortRun(ctx, erAborted, "", "Script aborted");
  if (ctx.Deadline != 0 && NowMs(ctx.Engine->Limits) >= ctx.Deadline) AbortRun(ctx, erTimeout, "", "Script timed out");
}

namespace {

// Restores the caller's frame when a call ends, also by an exception.
struct TCallScope {
  TCtx& ctx;
  TFrame* frame;
  int proc;
  bool ended = false;  // the body returned; otherwise an exception leaves the call
  TCallScope(TCtx& c, TFrame* callee, int procNo) : ctx(c), frame(c.Frame), proc(c.CurProc) {
    ctx.Frame = callee;
    ctx.CurProc = procNo;
    ++ctx.Depth;
  }
  ~TCallScope() {
    // An error the allocator threw is placed where the callee stood.
    if (!ended) ctx.CaptureError();
    ctx.Frame = frame;
    ctx.CurProc = proc;
    --ctx.Depth;
  }
};

}  // namespace

TValue RefTo(TCtx& ctx, TExpr& e) {
  TValue ref;
  ref.Kind = TValue::vkRef;
  if (auto* f = dynamic_cast<TFieldExpr*>(&e)) {
    TValue* holder = f->Base->Ref(ctx);
    ref.A = holder->A;
    ref.R = &holder->A->Items[size_t(f->Index)];
  } else if (auto* x = dynamic_cast<TIndexExpr*>(&e)) {
    TValue* holder = x->Base->Ref(ctx);
    ref.A = holder->A;
    ref.R = x->Element(ctx, *holder);
  } else {
    ref.R = e.Ref(ctx);
  }
  return ref;
}

namespace {

// The slots of one call of a script routine: a frame a finished call left
// (or a new one), given back when the call ends however it ends. Frames of
// routines with other than scalar slots are emptied first, so strings and
// aggregates do not outlive the call.
class TCallFrame {
 public:
  explicit TCallFrame(TProc& p) : p_(p) {
    if (!p.FramesChecked) {
      p.ScalarSlots = std::all_of(p.Slots.begin(), p.Slots.end(),
                                  [](const TType* t) { return InInt(t) || t->Kind == TTypeKind::tkFloat; }) &&
                      std::none_of(p.Params.begin(), p.Params.end(), [](const TParam& a) { return a.Var; });
      p.FramesChecked = true;
    }
    if (p.FreeFrames.empty()) {
      slots_.reset(new TValue[p.Slots.size()]);
    } else {
      slots_ = std::move(p.FreeFrames.back());
      p.FreeFrames.pop_back();
    }
  }
  ~TCallFrame() {
    if (!p_.ScalarSlots)
      for (size_t i = 0; i < p_.Slots.size(); ++i) slots_[i] = TValue();
    p_.FreeFrames.push_back(std::move(slots_));
  }
  TCallFrame(const TCallFrame&) = delete;
  TCallFrame& operator=(const TCallFrame&) = delete;
  TValue* Slots() { return slots_.get(); }

 private:
  TProc& p_;
  std::unique_ptr<TValue[]> slots_;
};

// Fills the frame with the arguments and fresh locals and runs the body.
void RunCall(TCtx& ctx, TCallExpr& call, TValue* slots) {
  TProc& p = *call.P;
  if (ctx.Depth >= ctx.MaxDepth) AbortRun(ctx, erCallDepthLimit, "", "Call depth limit exceeded");
  const size_t n = p.Slots.size();
  for (size_t i = 0; i < call.Args.size(); ++i) {
    const TParam& param = p.Params[i];
    if (param.Var) {
      slots[i] = RefTo(ctx, *call.Args[i]);
    } else if (InInt(param.Type)) {
      slots[i].Kind = TValue::vkInt;
      slots[i].I = call.Args[i]->EvalInt(ctx);
    } else {
      slots[i] = call.Args[i]->Eval(ctx);
      if (param.Type->CopiesOnAssign()) slots[i] = CopyValue(param.Type, slots[i]);
    }
  }
  if (p.ScalarSlots) {
    for (size_t i = call.Args.size(); i < n; ++i) {
      slots[i].Kind = p.Slots[i]->Kind == TTypeKind::tkFloat ? TValue::vkFloat : TValue::vkInt;
      slots[i].I = 0;
    }
  } else {
    for (size_t i = call.Args.size(); i < n; ++i) slots[i] = DefaultValue(p.Slots[i]);
  }
  // The static link: the frame of the routine that encloses the callee.
  TFrame* up = ctx.Globals;
  if (p.Level > 1) {
    up = ctx.Frame;
    // the caller runs at some level >= p.Level - 1; walk to p.Level - 1
    int callerLevel = ctx.CurProc >= 0 ? ctx.Program->Procs[size_t(ctx.CurProc)]->Level : 0;
    for (; callerLevel >= p.Level; --callerLevel) up = up->Up;
  }
  TFrame frame{slots, up};
  TCallScope scope(ctx, &frame, p.Number);
  p.Body->Run(ctx);
  scope.ended = true;
  ctx.GotoLabel = nullptr;
}

}  // namespace

TValue TCallExpr::Eval(TCtx& ctx) {
  TCallFrame frame(*P);
  RunCall(ctx, *this, frame.Slots());
  return P->ResultSlot >= 0 ? std::move(frame.Slots()[size_t(P->ResultSlot)]) : TValue();
}

int64_t TCallExpr::CallInt(TCtx& ctx) {
  TCallFrame frame(*P);
  RunCall(ctx, *this, frame.Slots());
  return frame.Slots()[size_t(P->ResultSlot)].I;
}

const TType::TMember* TType::FindMember(const std::string& upper) const {
  for (const TType* t = this; t; t = t->Elem)
    for (const TMember& m : t->Members)
      if (UpperCase(m.Name) == upper) return &m;
  return nullptr;
}

TObject* TNativeCall::Object(int i) { return HandleToObject(int32_t(Param(i).I)); }

void TNativeCall::SetObject(TValue& target, TObject* object) {
  target.Kind = TValue::vkInt;
  target.I = ObjectToHandle(object);
}

// What a script-created object counts against the memory limit.
constexpr int64_t kObjectCharge = 256;

void FreeScriptObject(TCtx& ctx, int64_t handle) {
  if (handle == 0) return;
  auto& owned = ctx.Engine->Imports().Owned;
  auto it = std::find(owned.begin(), owned.end(), int32_t(handle));
  if (it == owned.end()) ctx.Raise(erException, "Invalid pointer operation", "Invalid pointer operation");
  owned.erase(it);
  TMemoryMeter::Live -= kObjectCharge;
  if (TObject* object = HandleToObject(int32_t(handle))) object->Free();
}

TValue CallNative(TCtx& ctx, TProc& p, std::vector<TValue>& params) {
  if (p.External) AbortRun(ctx, erCannotImport, p.Name, "Cannot Import " + p.Name);
  if (p.SelfCheck && HandleToObject(int32_t(params[0].Deref().I)) == nullptr)
    ctx.Raise(erNilObject, "", "Nil object or an object that no longer exists");
  TValue result = p.Result ? DefaultValue(p.Result) : TValue();
  size_t text = 0;
  for (TValue& v : params) text += v.Deref().S.size();
  ctx.Work(text);
  TNativeCall call(*ctx.Engine, params.data(), int(params.size()), &result);
  bool ok = true;
  // A native that was told to stop waiting ends the run, whatever it answered.
  auto stopIfAsked = [&ctx] {
    if (ctx.StopCode == 0) return;
    const int code = std::exchange(ctx.StopCode, 0);
    AbortRun(ctx, code, "", code == erTimeout ? "Script timed out" : "Script aborted");
  };
  try {
    p.Native_(call);
  } catch (const EScriptRaise&) {
    throw;
  } catch (const EScriptAbort&) {
    throw;
  } catch (const EScriptMemoryLimit&) {
    throw;
  } catch (const Exception& e) {
    stopIfAsked();
    ok = false;
    ctx.Raise(erException, e.Message(), e.Message(), e.ClassName());
  } catch (const std::exception& e) {
    stopIfAsked();
    ok = false;
    ctx.Raise(erException, e.what(), e.what());
  }
  stopIfAsked();
  if (p.Constructs && result.I != 0) {
    if (TMemoryMeter::Ceiling > 0 && TMemoryMeter::Live + kObjectCharge > TMemoryMeter::Ceiling) {
      if (TObject* object = HandleToObject(int32_t(result.I))) object->Free();
      AbortRun(ctx, erMemoryLimit, "", "Out of memory: the memory limit of the script was exceeded");
    }
    TMemoryMeter::Live += kObjectCharge;
    ctx.Engine->Imports().Owned.push_back(int32_t(result.I));
  }
  if (ctx.Engine->OnAfterCall) {
    TAfterCallInfo info;
    info.Name = p.Name;
    info.Write = p.Write;
    info.Ok = ok;
    info.Call = &call;
    ctx.Engine->OnAfterCall(*ctx.Engine, info);
  }
  if (p.Result && p.Result->Kind == TTypeKind::tkInt) result.I = FitInt(p.Result, result.I);
  return result;
}

TValue TNativeCallExpr::Eval(TCtx& ctx) {
  std::vector<TValue> params(Args.size());
  for (size_t i = 0; i < Args.size(); ++i) {
    if (P->Params[i].Var) {
      params[i].Kind = TValue::vkRef;
      params[i].R = Args[i]->Ref(ctx);
    } else {
      params[i] = Args[i]->Eval(ctx);
    }
  }
  return CallNative(ctx, *P, params);
}

TFlow TTry::Exec(TCtx& ctx) {
  ctx.Step(Pos, Row, Col);
  if (Finally) {
    TFlow f;
    const TFrame* frame = ctx.Frame;
    try {
      f = Body->Run(ctx);
    } catch (const EScriptRaise&) {
      ctx.Frame = const_cast<TFrame*>(frame);
      Finally->Run(ctx);
      throw;
    }
    const TFlow g = Finally->Run(ctx);
    return g == TFlow::fNormal ? f : g;
  }
  const int depth = ctx.Depth;
  const TFrame* frame = ctx.Frame;
  try {
    return Body->Run(ctx);
  } catch (EScriptRaise& e) {
    // `on` handlers take the first that fits the class; none fits and no
    // else part: the exception goes on.
    const THandler* handler = nullptr;
    if (!Handlers.empty()) {
      const TType* raised = ctx.Program->ExceptionType(e.ClassName);
      for (const THandler& h : Handlers)
        if (raised && raised->DescendsFrom(h.Class)) {
          handler = &h;
          break;
        }
      if (!handler && !Except) throw;
    }
    ctx.Depth = depth;
    ctx.Frame = const_cast<TFrame*>(frame);
    ctx.ErrCaptured = false;
    ctx.Handling.push_back(std::move(e));
    struct TPop {
      TCtx& c;
      int64_t object = 0;
      ~TPop() {
        if (object) FreeExceptionObject(object);
        c.Handling.pop_back();
      }
    } pop{ctx};
    if (!handler) return Except->Run(ctx);
    if (handler->Var) {
      pop.object = NewExceptionObject(ctx.Handling.back());
      TValue& slot = handler->Global ? ctx.Globals->Slots[handler->Slot] : ctx.Frame->Slots[handler->Slot];
      slot = TValue::Int(pop.object);
    }
    return handler->Body ? handler->Body->Run(ctx) : TFlow::fNormal;
  }
}

TFlow TWith::Exec(TCtx& ctx) {
  ctx.Step(Pos, Row, Col);
  for (TTarget& t : Targets) {
    TValue& slot = t.Global ? ctx.Globals->Slots[t.Slot] : ctx.Frame->Slots[t.Slot];
    if (!t.ByRef) {
      slot = t.Base->Eval(ctx);
      continue;
    }
    slot = RefTo(ctx, *t.Base);
  }
  return Body ? Body->Run(ctx) : TFlow::fNormal;
}

TValue TIsExpr::Eval(TCtx& ctx) { return TValue::Int(ObjectIsA(*ctx.Program, Arg->Eval(ctx).I, Class)); }

TValue TAsExpr::Eval(TCtx& ctx) {
  TValue v = Arg->Eval(ctx);
  if (v.I != 0 && !ObjectIsA(*ctx.Program, v.I, Class))
    ctx.Raise(erException, "Invalid class typecast", "Invalid class typecast", "EInvalidCast");
  return v;
}

TFlow TRaise::Exec(TCtx& ctx) {
  ctx.Step(Pos, Row, Col);
  if (Message) {
    const TValue m = Message->Eval(ctx);
    ctx.Raise(erException, m.Text(), m.Text(), ClassName);
  }
  if (ctx.Handling.empty()) ctx.Raise(erException, "", "Re-raising an exception only allowed in exception handler");
  throw ctx.Handling.back();
}

// ---------------------------------------------------------------- engine

std::string TCompilerMessage::MessageToString() const {
  const char* kind = Kind == TMessageKind::mkError     ? "[Error] "
                     : Kind == TMessageKind::mkWarning ? "[Warning] "
                                                       : "[Hint] ";
  return std::string(kind) + ": " + Text;
}

TScriptEngine::TScriptEngine() : imports_(std::make_unique<TImports>()) {}

TScriptEngine::~TScriptEngine() {
  // What the scripts constructed and did not free goes with the engine.
  program_.reset();
  for (int32_t handle : imports_->Owned)
    if (TObject* object = HandleToObject(handle)) object->Free();
}

bool TScriptEngine::RegisterFunction(std::string_view declaration, TNativeProc proc) {
  for (auto& n : imports_->Natives)
    if (n.Declaration == declaration) return true;
  // Only the syntax is checked here; types are resolved at each compilation.
  const std::string upper = UpperCase(declaration);
  if (upper.rfind("FUNCTION", 0) != 0 && upper.rfind("PROCEDURE", 0) != 0) return false;
  imports_->Natives.push_back({std::string(declaration), std::move(proc)});
  return true;
}

bool TScriptEngine::AddType(std::string_view name, std::string_view declaration) {
  if (HasType(name)) return false;
  imports_->TypeDecls.push_back({std::string(name), std::string(declaration)});
  return true;
}

bool TScriptEngine::HasType(std::string_view name) const {
  static const char* const kBuiltin[] = {
      "INTEGER", "LONGINT", "INT64",      "BYTE",   "WORD",   "CARDINAL", "LONGWORD", "SHORTINT", "SMALLINT", "BOOLEAN",
      "CHAR",    "STRING",  "ANSISTRING", "SINGLE", "DOUBLE", "EXTENDED", "_SINGLE",  "_DOUBLE",  "_EXTENDED"};
  const std::string upper = UpperCase(name);
  for (const char* b : kBuiltin)
    if (upper == b) return true;
  for (auto& t : imports_->TypeDecls)
    if (UpperCase(t.Name) == upper) return true;
  return false;
}

bool TScriptEngine::AddConstant(std::string_view name, std::string_view typeName, TValue value) {
  const std::string upper = UpperCase(name);
  for (auto& c : imports_->Consts)
    if (UpperCase(c.Name) == upper) return false;
  imports_->Consts.push_back({std::string(name), std::string(typeName), std::move(value)});
  return true;
}

bool TScriptEngine::AddGlobal(std::string_view name, std::string_view typeName) {
  const std::string upper = UpperCase(name);
  for (auto& g : imports_->Globals)
    if (UpperCase(g.Name) == upper) return false;
  imports_->Globals.push_back({std::string(name), std::string(typeName)});
  return true;
}

void TScriptEngine::ClearImports() {
  std::vector<int32_t> owned = std::move(imports_->Owned);
  *imports_ = TImports();
  imports_->Owned = std::move(owned);
}

bool TScriptEngine::AddClass(std::string_view name, std::string_view parent) {
  if (HasClass(name)) return false;
  imports_->Classes.push_back({std::string(name), std::string(parent), {}, {}});
  return true;
}

bool TScriptEngine::HasClass(std::string_view name) const {
  const std::string upper = UpperCase(name);
  for (auto& c : imports_->Classes)
    if (UpperCase(c.Name) == upper) return true;
  return false;
}

namespace {

TScriptEngine::TImports::TClassDecl* FindClassDecl(TScriptEngine::TImports& imports, std::string_view name) {
  const std::string upper = UpperCase(name);
  for (auto& c : imports.Classes)
    if (UpperCase(c.Name) == upper) return &c;
  return nullptr;
}

}  // namespace

bool TScriptEngine::AddProperty(std::string_view className, std::string_view name, std::string_view typeName, int mode,
                                TNativeProc reader, TNativeProc writer) {
  auto* c = FindClassDecl(*imports_, className);
  if (!c) return false;
  const std::string upper = UpperCase(name);
  for (auto& p : c->Props)
    if (UpperCase(p.Name) == upper) return false;
  c->Props.push_back({std::string(name), std::string(typeName), mode, std::move(reader), std::move(writer)});
  return true;
}

bool TScriptEngine::AddMethod(std::string_view className, std::string_view declaration, TNativeProc proc) {
  auto* c = FindClassDecl(*imports_, className);
  if (!c) return false;
  for (auto& m : c->Methods)
    if (m.Declaration == declaration) return true;
  c->Methods.push_back({std::string(declaration), std::move(proc)});
  return true;
}

namespace {

// Sets the memory ceiling of this thread for the scope of a run.
struct TCeiling {
  int64_t saved;
  explicit TCeiling(int64_t limit) : saved(TMemoryMeter::Ceiling) {
    TMemoryMeter::Ceiling = limit > 0 ? TMemoryMeter::Live + limit : 0;
  }
  ~TCeiling() { TMemoryMeter::Ceiling = saved; }
};

}  // namespace

bool TScriptEngine::Compile(std::string_view text) {
  messages_.clear();
  program_.reset();
  if (OnCompileImport) OnCompileImport(*this);
  if (OnCompileStart) OnCompileStart(*this);
  auto program = std::make_unique<TProgram>();
  // The compiler's tokens and nodes count against the memory limit too.
  auto outOfMemory = [this](const char* text) {
    TCompilerMessage m;
    m.Code = ecInternalError;
    m.Param = "Out of memory";
    m.Text = text;
    messages_.push_back(std::move(m));
    return false;
  };
  try {
    TCeiling ceiling(Limits.MaxMemory);
    if (!CompileProgram(*this, text, *program, messages_)) return false;
  } catch (const EScriptMemoryLimit&) {
    program.reset();
    return outOfMemory("Out of memory: the program is too large for the memory limit of the script");
  }
  try {
    TCeiling ceiling(Limits.MaxMemory);
    program->GlobalValues.reserve(program->GlobalTypes.size());
    for (const TType* t : program->GlobalTypes) program->GlobalValues.push_back(DefaultValue(t));
  } catch (const EScriptMemoryLimit&) {
    return outOfMemory("Out of memory for the global variables");
  }
  program->GlobalFrame.Slots = program->GlobalValues.data();
  for (auto& p : program->Procs) {
    if (p->Native || p->Number == program->MainProc) continue;
    // Nested routines need their enclosing frame: they cannot be entered from outside.
    p->Exported = p->Level == 1 && (OnExportCheck ? OnExportCheck(p->Name) : true);
  }
  program_ = std::move(program);
  return true;
}

bool TScriptEngine::Compiled() const { return program_ != nullptr; }

bool TScriptEngine::HasErrors() const {
  return std::any_of(messages_.begin(), messages_.end(),
                     [](const TCompilerMessage& m) { return m.Kind == TMessageKind::mkError; });
}

std::vector<TProcedureInfo> TScriptEngine::Procedures() const {
  std::vector<TProcedureInfo> out;
  if (!program_) return out;
  for (auto& p : program_->Procs) out.push_back({p->Name, p->Number, p->Native, p->Exported});
  return out;
}

int TScriptEngine::FindProcedure(std::string_view name) const {
  if (!program_) return -1;
  const std::string upper = UpperCase(name);
  for (auto& p : program_->Procs)
    if (p->Exported && UpperCase(p->Name) == upper) return p->Number;
  return -1;
}

int TScriptEngine::ParamCount(int procNo) const {
  if (!program_ || procNo < 0 || procNo >= int(program_->Procs.size())) return 0;
  return int(program_->Procs[size_t(procNo)]->Params.size());
}

bool TScriptEngine::IsFunction(int procNo) const {
  if (!program_ || procNo < 0 || procNo >= int(program_->Procs.size())) return false;
  return program_->Procs[size_t(procNo)]->Result != nullptr;
}

bool TScriptEngine::ParamIsVar(int procNo, int i) const {
  if (i < 0 || i >= ParamCount(procNo)) return false;
  return program_->Procs[size_t(procNo)]->Params[size_t(i)].Var;
}

std::string TScriptEngine::ParamTypeName(int procNo, int i) const {
  if (i < 0 || i >= ParamCount(procNo)) return "";
  return UpperCase(program_->Procs[size_t(procNo)]->Params[size_t(i)].Type->Name);
}

TScriptEngine::TValueClass TScriptEngine::ValueClass(int procNo, int i) const {
  if (!program_ || procNo < 0 || procNo >= int(program_->Procs.size())) return TValueClass::vcNone;
  const TProc& p = *program_->Procs[size_t(procNo)];
  const TType* t = i < 0 ? p.Result : i < int(p.Params.size()) ? p.Params[size_t(i)].Type : nullptr;
  if (!t) return TValueClass::vcNone;
  switch (t->Kind) {
    case TTypeKind::tkInt:
      return TValueClass::vcInteger;
    case TTypeKind::tkBool:
      return TValueClass::vcBoolean;
    case TTypeKind::tkChar:
      return TValueClass::vcChar;
    case TTypeKind::tkFixed:
      return TValueClass::vcFixed;
    case TTypeKind::tkFloat:
      return TValueClass::vcFloat;
    case TTypeKind::tkStr:
      return TValueClass::vcString;
    default:
      return TValueClass::vcOther;
  }
}

TValue* TScriptEngine::Global(std::string_view name) {
  if (!program_) return nullptr;
  auto it = program_->GlobalIndex.find(UpperCase(name));
  return it == program_->GlobalIndex.end() ? nullptr : &program_->GlobalValues[size_t(it->second)];
}

std::string TScriptEngine::GlobalTypeName(std::string_view name) const {
  if (!program_) return "";
  auto it = program_->GlobalIndex.find(UpperCase(name));
  return it == program_->GlobalIndex.end() ? "" : UpperCase(program_->GlobalTypes[size_t(it->second)]->Name);
}

TValue* TScriptEngine::RecordMember(std::string_view global, std::string_view member) {
  if (!program_) return nullptr;
  auto it = program_->GlobalIndex.find(UpperCase(global));
  if (it == program_->GlobalIndex.end()) return nullptr;
  const TType* t = program_->GlobalTypes[size_t(it->second)];
  if (t->Kind != TTypeKind::tkRecord) return nullptr;
  const std::string upper = UpperCase(member);
  for (size_t i = 0; i < t->Fields.size(); ++i)
    if (UpperCase(t->Fields[i].first) == upper) return &program_->GlobalValues[size_t(it->second)].A->Items[i];
  return nullptr;
}

bool TScriptEngine::RunMain() {
  if (!program_) return false;
  return RunEntry(program_->MainProc, nullptr, nullptr);
}

bool TScriptEngine::RunProcedure(int procNo, std::vector<TValue>& args, TValue* result) {
  return RunEntry(procNo, &args, result);
}

bool TScriptEngine::RunEntry(int procNo, std::vector<TValue>* args, TValue* result) {
  error_ = TRuntimeError();
  auto fail = [&](int code, std::string param, std::string text, const TCtx* ctx) {
    error_.Code = code;
    error_.Param = std::move(param);
    error_.Text = std::move(text);
    if (ctx) {
      const bool at = ctx->ErrCaptured;
      error_.ProcNo = at ? ctx->ErrProc : ctx->CurProc;
      error_.Pos = at ? ctx->ErrPos : ctx->CurPos;
      error_.Row = at ? ctx->ErrRow : ctx->CurRow;
      error_.Col = at ? ctx->ErrCol : ctx->CurCol;
    }
    return false;
  };
  if (!program_) return fail(erException, "", "Script is not compiled", nullptr);
  if (procNo < 0 || procNo >= int(program_->Procs.size())) return fail(erException, "", "Unknown procedure", nullptr);
  TProc& p = *program_->Procs[size_t(procNo)];
  if (p.Native) return fail(erException, p.Name, "Not a script procedure: " + p.Name, nullptr);
  const bool isMain = procNo == program_->MainProc;
  if (!isMain && (!args || args->size() != p.Params.size()))
    return fail(erException, p.Name, "Invalid number of parameters", nullptr);
  if (OnBeforeRun) OnBeforeRun(*this);
  TCtx ctx;
  ctx.Engine = this;
  ctx.Program = program_.get();
  ctx.Globals = &program_->GlobalFrame;
  ctx.Frame = ctx.Globals;
  ctx.MaxSteps = Limits.MaxSteps > 0 ? Limits.MaxSteps : std::numeric_limits<int64_t>::max();
  // Deep recursion of the tree walker also consumes the C++ stack: cap it.
  ctx.MaxDepth = std::clamp(Limits.MaxDepth, 1, 2000);
  ctx.LineHook = static_cast<bool>(OnLine);
  if (Limits.TimeoutMs > 0) ctx.Deadline = NowMs(Limits) + Limits.TimeoutMs;
  // A native may run this engine again (a nested run): the outer run is current again afterwards.
  struct TRunning {
    TCtx*& Slot;
    TCtx* Outer;
    TRunning(TCtx*& slot, TCtx* ctx) : Slot(slot), Outer(slot) { Slot = ctx; }
    ~TRunning() { Slot = Outer; }
  } running(running_, &ctx);
  ctx.CurProc = procNo;
  ctx.CurPos = p.Pos;
  ctx.CurRow = p.Row;
  ctx.CurCol = p.Col;
  TCeiling ceiling(Limits.MaxMemory);
  try {
    if (isMain) {
      p.Body->Run(ctx);
      return true;
    }
    // A call expression over constant arguments runs the entry like any call.
    TCallExpr call;
    call.P = &p;
    std::vector<TValue*> refs;
    for (size_t i = 0; i < p.Params.size(); ++i) {
      auto c = std::make_unique<TConstExpr>();
      c->V = (*args)[i];
      c->Type = p.Params[i].Type;
      c->LValue = true;
      call.Args.push_back(std::move(c));
    }
    // var parameters: the callee writes into the constant nodes' values.
    struct TRefArg final : TExpr {
      TValue* Target;
      TValue Eval(TCtx&) override { return *Target; }
      TValue* Ref(TCtx&) override { return Target; }
    };
    for (size_t i = 0; i < p.Params.size(); ++i) {
      if (!p.Params[i].Var) continue;
      auto r = std::make_unique<TRefArg>();
      r->Target = &(*args)[i];
      r->LValue = true;
      call.Args[i] = std::move(r);
    }
    ctx.CurProc = -1;
    TValue r = call.Eval(ctx);
    if (result) *result = std::move(r);
    return true;
  } catch (const EScriptRaise& e) {
    return fail(e.Code, e.Param, e.Text, &ctx);
  } catch (const EScriptAbort& e) {
    return fail(e.Code, e.Param, e.Text, &ctx);
  } catch (const EScriptMemoryLimit&) {
    return fail(erMemoryLimit, "", "Out of memory: the memory limit of the script was exceeded", &ctx);
  } catch (const std::bad_alloc&) {
    return fail(erMemoryLimit, "", "Out of memory", &ctx);
  } catch (const std::length_error&) {
    return fail(erMemoryLimit, "", "Out of memory", &ctx);
  }
}

int64_t TScriptEngine::RemainingMs() const {
  if (running_ == nullptr || running_->Deadline == 0) return -1;
  return std::max<int64_t>(0, running_->Deadline - NowMs(Limits));
}

bool TScriptEngine::KeepWaiting() {
  if (running_ == nullptr) return true;
  if (running_->StopCode != 0) return false;
  if (OnYield && !OnYield(*this))
    running_->StopCode = erAborted;
  else if (running_->Deadline != 0 && NowMs(Limits) >= running_->Deadline)
    running_->StopCode = erTimeout;
  return running_->StopCode == 0;
}

std::string TScriptEngine::LastErrorText() const {
  return error_.Text + " at " + std::to_string(error_.Row) + ":" + std::to_string(error_.Col);
}

}  // namespace vq::script
