// The routines every script has, defined once here.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "rtl/format.h"
#include "rtl/object.h"
#include "rtl/objecthandles.h"
#include "rtl/sysutils.h"
#include "rtl/varrec.h"
#include "script/engine/builtins_p.h"
#include "script/engine/nodes_p.h"

namespace vq::script {

int FindBuiltin(std::string_view upper) {
  static const char* const kNames[] = {
      "LENGTH", "SETLENGTH", "HIGH",         "LOW",      "INC",         "DEC",        "ORD",        "CHR",
      "SUCC",   "PRED",      "INTTOSTR",     "STRTOINT", "STRTOINTDEF", "COPY",       "POS",        "DELETE",
      "INSERT", "UPPERCASE", "LOWERCASE",    "TRIM",     "FORMAT",      "FLOATTOSTR", "STRTOFLOAT", "ROUND",
      "TRUNC",  "ABS",       "STRINGOFCHAR", "ASSIGNED", "FREE"};
  for (int i = 0; i < bCount; ++i)
    if (upper == kNames[i]) return i;
  return -1;
}

namespace {

bool ParseInt(std::string_view text, int64_t& out) {
  std::string t(text);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
  size_t i = 0;
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
  const bool hex = i < t.size() && t[i] == '$';
  if (hex) ++i;
  if (i == t.size()) return false;
  unsigned __int128 v = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (hex && std::isxdigit(static_cast<unsigned char>(c)))
      d = std::toupper(c) - 'A' + 10;
    else
      return false;
    v = v * (hex ? 16 : 10) + unsigned(d);
    if (v > (unsigned __int128)(std::numeric_limits<int64_t>::max()) + 1) return false;
  }
  if (!neg && v > (unsigned __int128)(std::numeric_limits<int64_t>::max())) return false;
  out = neg ? int64_t(0 - uint64_t(v)) : int64_t(v);
  return true;
}

}  // namespace

TValue TBuiltinExpr::Eval(TCtx& ctx) {
  auto arg = [&](size_t i) { return Args[i]->Eval(ctx); };
  switch (Id) {
    case bLength: {
      TValue v = arg(0);
      if (v.Kind == TValue::vkStr) return TValue::Int(int64_t(v.S.size()));
      return TValue::Int(v.A ? int64_t(v.A->Items.size()) : 0);
    }
    case bSetLength: {
      TValue* target = Args[0]->Ref(ctx);
      const int64_t n = arg(1).I;
      if (n < 0) ctx.Raise(erRange, "", "Out of range");
      if (Args[0]->Type->Kind == TTypeKind::tkStr) {
        ctx.Work(size_t(n));
        target->S.resize(size_t(n), ' ');
        return TValue();
      }
      // A fresh vector: var references into the old one stay valid.
      auto fresh = std::make_shared<TAggregate>();
      fresh->Items.reserve(size_t(n));
      const size_t keep = target->A ? std::min(target->A->Items.size(), size_t(n)) : 0;
      for (size_t i = 0; i < keep; ++i) fresh->Items.push_back(target->A->Items[i]);
      for (int64_t i = int64_t(keep); i < n; ++i) fresh->Items.push_back(DefaultValue(Args[0]->Type->Elem));
      target->Kind = TValue::vkAgg;
      target->A = std::move(fresh);
      return TValue();
    }
    case bHigh:
    case bLow: {
      if (Id == bLow) return TValue::Int(Args[0]->Type->Kind == TTypeKind::tkStr ? 1 : 0);
      TValue v = arg(0);
      if (v.Kind == TValue::vkStr) return TValue::Int(int64_t(v.S.size()));
      return TValue::Int((v.A ? int64_t(v.A->Items.size()) : 0) - 1);
    }
    case bInc:
    case bDec: {
      TValue* target = Args[0]->Ref(ctx);
      const int64_t by = Args.size() > 1 ? arg(1).I : 1;
      const int64_t r = Id == bInc ? CheckedAdd(ctx, target->I, by) : CheckedSub(ctx, target->I, by);
      target->I = FitInt(Args[0]->Type, r);
      return TValue();
    }
    case bOrd:
      return TValue::Int(arg(0).I);
    case bChr:
      return TValue::Int(arg(0).I & 0xFF);
    case bSucc:
    case bPred: {
      const TType* t = Args[0]->Type;
      int64_t v = arg(0).I;
      v = Id == bSucc ? CheckedAdd(ctx, v, 1) : CheckedSub(ctx, v, 1);
      if ((t->Kind == TTypeKind::tkEnum || t->Kind == TTypeKind::tkBool) && (v < t->Lo || v > t->Hi))
        ctx.Raise(erRange, "", "Out of range");
      return TValue::Int(FitInt(t, v));
    }
    case bIntToStr:
      return TValue::Str(std::to_string(arg(0).I));
    case bStrToInt: {
      const std::string s = arg(0).Text();
      int64_t v = 0;
      if (!ParseInt(s, v) || v != int64_t(int32_t(v))) {
        const std::string m = "'" + s + "' is not a valid integer value";
        ctx.Raise(erException, m, m, "EConvertError");
      }
      return TValue::Int(v);
    }
    case bStrToIntDef: {
      int64_t v = 0;
      TValue d = arg(1);
      if (!ParseInt(arg(0).Text(), v) || v != int64_t(int32_t(v))) return d;
      return TValue::Int(v);
    }
    case bCopy: {
      TValue s = arg(0);
      int64_t from = arg(1).I, count = arg(2).I;
      const int64_t len = int64_t(s.S.size());
      ctx.Work(s.S.size());
      if (from < 1) from = 1;
      if (from > len || count <= 0) return TValue::Str(SString());
      count = std::min(count, len - from + 1);
      return TValue::Str(s.S.substr(size_t(from - 1), size_t(count)));
    }
    case bPos: {
      TValue sub = arg(0), s = arg(1);
      ctx.Work(s.S.size());
      if (sub.S.empty()) return TValue::Int(0);
      const size_t p = s.S.find(sub.S);
      return TValue::Int(p == SString::npos ? 0 : int64_t(p) + 1);
    }
    case bDelete: {
      SString& s = Args[0]->Ref(ctx)->S;
      int64_t from = arg(1).I, count = arg(2).I;
      const int64_t len = int64_t(s.size());
      ctx.Work(s.size());
      if (from < 1 || from > len || count <= 0) return TValue();
      s.erase(size_t(from - 1), size_t(std::min(count, len - from + 1)));
      return TValue();
    }
    case bInsert: {
      TValue src = arg(0);
      SString& s = Args[1]->Ref(ctx)->S;
      int64_t at = arg(2).I;
      ctx.Work(s.size() + src.S.size());
      at = std::clamp<int64_t>(at, 1, int64_t(s.size()) + 1);
      s.insert(size_t(at - 1), src.S);
      return TValue();
    }
    case bUpperCase:
    case bLowerCase: {
      TValue s = arg(0);
      ctx.Work(s.S.size());
      for (char& c : s.S)
        c = char(Id == bUpperCase ? std::toupper(static_cast<unsigned char>(c))
                                  : std::tolower(static_cast<unsigned char>(c)));
      return s;
    }
    case bTrim: {
      TValue s = arg(0);
      ctx.Work(s.S.size());
      size_t a = 0, b = s.S.size();
      while (a < b && static_cast<unsigned char>(s.S[a]) <= ' ') ++a;
      while (b > a && static_cast<unsigned char>(s.S[b - 1]) <= ' ') --b;
      return TValue::Str(s.S.substr(a, b - a));
    }
    case bFormat: {
      const std::string fmt = arg(0).Text();
      auto* list = static_cast<TBuiltinExpr*>(Args[1].get());
      std::vector<TVarRec> recs;
      for (auto& a : list->Args) {
        TValue v = a->Eval(ctx);
        switch (a->Type->Kind) {
          case TTypeKind::tkStr:
            recs.emplace_back(v.Text());
            break;
          case TTypeKind::tkChar:
            recs.emplace_back(char(v.I));
            break;
          case TTypeKind::tkBool:
            recs.emplace_back(v.I != 0);
            break;
          case TTypeKind::tkFixed:
            recs.emplace_back(double(v.I) / double(kFixedScale));
            break;
          case TTypeKind::tkFloat:
            recs.emplace_back(v.D);
            break;
          case TTypeKind::tkInt:
            if (a->Type->Bits == 64)
              recs.emplace_back(static_cast<long long>(v.I));
            else
              recs.emplace_back(int(v.I));
            break;
          default:
            recs.emplace_back(int(v.I));
            break;
        }
      }
      try {
        return TValue::Str(Format(fmt, std::span<const TVarRec>(recs)));
      } catch (const Exception& e) {
        ctx.Raise(erException, e.Message(), e.Message(), e.ClassName());
      }
    }
    case bFloatToStr: {
      TValue v = arg(0);
      if (Args[0]->Type->Kind == TTypeKind::tkFloat) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v.D);
        return TValue::Str(std::string_view(buf));
      }
      return TValue::Str(FixedToText(v.I));
    }
    case bStrToFloat: {
      const std::string s = arg(0).Text();
      int64_t v = 0;
      if (!TryTextToFixed(s, v)) {
        const std::string m = "'" + s + "' is not a valid floating point value";
        ctx.Raise(erException, m, m, "EConvertError");
      }
      return TValue::Int(v);
    }
    case bRound:
    case bTrunc: {
      TValue v = arg(0);
      if (Args[0]->Type->Kind == TTypeKind::tkFloat) {
        const double d = Id == bRound ? std::nearbyint(v.D) : std::trunc(v.D);
        if (!(d > -9.2e18 && d < 9.2e18)) ctx.Raise(erOverflow, "", "Invalid floating point operation");
        return TValue::Int(int64_t(d));
      }
      const int64_t whole = v.I / kFixedScale;
      if (Id == bTrunc) return TValue::Int(whole);
      // round half to even, as the IEEE rounding of the class library does
      const int64_t rest = v.I % kFixedScale;
      const int64_t half = kFixedScale / 2;
      int64_t r = whole;
      if (rest > half || (rest == half && (whole & 1)))
        ++r;
      else if (rest < -half || (rest == -half && (whole & 1)))
        --r;
      return TValue::Int(r);
    }
    case bAbs: {
      TValue v = arg(0);
      if (Args[0]->Type->Kind == TTypeKind::tkFloat) return TValue::Float(std::fabs(v.D));
      if (v.I < 0) v.I = CheckedSub(ctx, 0, v.I);
      return v;
    }
    case bStringOfChar: {
      const int64_t c = arg(0).I, n = arg(1).I;
      if (n <= 0) return TValue::Str(SString());
      ctx.Work(size_t(n));
      return TValue::Str(SString(size_t(n), char(c)));
    }
    case bAssigned:
      return TValue::Int(HandleToObject(int32_t(arg(0).I)) != nullptr);
    case bFree:
      FreeScriptObject(ctx, arg(0).I);
      return TValue();
    default:
      return TValue();
  }
}

}  // namespace vq::script
