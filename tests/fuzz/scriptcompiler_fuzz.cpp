// libFuzzer target: the input's bytes choose a program of the script
// dialect (declarations, routines with value, var and const parameters,
// records, arrays, strings, fixed and IEEE numbers, every statement kind),
// almost always well-typed, so the compiler's type checks and the runtime's
// closures see deep, valid trees rather than the lexer's first refusal. Each
// program compiles and runs within tight limits, twice in one engine (the
// second run goes through the closures the first one bound). A crash, a
// sanitizer report, a run-time error the engine does not define, or memory
// the meter still counts after the engine is gone is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/engine/engine.h"

namespace {

using vq::script::TScriptEngine;

// The input as a stream of choices; zeros once it is used up.
class TChoices {
 public:
  TChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }
  unsigned Pick(unsigned n) { return Next() % n; }
  bool Done() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The globals every program declares, by type.
const char* const kInts[] = {"i0", "i1", "i2", "r.FA", "arr[1]", "b8"};
const char* const kStrs[] = {"s0", "s1", "r.FS", "sa[2]"};
const char* const kFloats[] = {"d0", "r.FF", "x0"};

class TGenerator {
 public:
  explicit TGenerator(TChoices& in) : in_(in) {}

  std::string Program() {
    std::string p =
        "type TRec = record FA: integer; FS: string; FF: double; end;\n"
        "  TColor = (cRed, cGreen, cBlue);\n"
        "var i0, i1, i2: integer; b8: byte; s0, s1: string; d0: double; x0: extended; r: TRec;\n"
        "  arr: array of integer; sa: array[1..4] of string; c0: TColor; k: boolean;\n"
        "procedure P(var q: TRec; z: double); forward;\n";
    p += "function F(n: integer; var m: integer; const t: string): integer;\nvar j: integer;\nbegin\n";
    depth_ = 0;
    inRoutine_ = true;
    p += Statements(3) + "  Result := " + Int() + ";\nend;\n";
    inRoutine_ = false;
    p += "procedure P(var q: TRec; z: double);\nbegin\n" + Statements(2) + "end;\n";
    p += "begin\n  SetLength(arr, 4);\n" + Statements(8) + "end.\n";
    return p;
  }

 private:
  TChoices& in_;
  int depth_ = 0;
  int loops_ = 0;
  bool inRoutine_ = false;

  template <size_t N>
  std::string One(const char* const (&names)[N]) {
    return names[in_.Pick(N)];
  }
  // Deep enough to matter, shallow enough to stay well under the tree bound.
  bool Leaf() { return depth_ > 6 || in_.Done() || in_.Pick(3) == 0; }
  struct TDeeper {
    int& d;
    explicit TDeeper(int& depth) : d(++depth) {}
    ~TDeeper() { --d; }
  };

  std::string Literal() {
    switch (in_.Pick(5)) {
      case 0:
        return std::to_string(in_.Next());
      case 1:
        return std::to_string(int32_t(in_.Next() << 24 | in_.Next() << 16 | in_.Next() << 8 | in_.Next()));
      case 2:
        return "0";
      case 3:
        return "-" + std::to_string(in_.Next());
      default:
        return "2147483647";
    }
  }

  std::string Int() {
    if (Leaf()) {
      switch (in_.Pick(inRoutine_ ? 4 : 2)) {
        case 0:
          return Literal();
        case 1:
          return One(kInts);
        case 2:
          return "n";
        default:
          return "m";
      }
    }
    TDeeper d(depth_);
    static const char* const kOps[] = {" + ", " - ", " * ", " div ", " mod ", " and ", " or ", " xor ", " shl ", " shr "};
    switch (in_.Pick(12)) {
      case 0:
        return "-(" + Int() + ")";
      case 1:
        return "Length(" + Str() + ")";
      case 2:
        return "Pos(" + Str() + ", " + Str() + ")";
      case 3:
        return "StrToIntDef(" + Str() + ", " + Int() + ")";
      case 4:
        return "Trunc(" + Float() + ")";
      case 5:
        return "Ord(" + One(kStrs) + "[1])";
      case 6:
        return inRoutine_ ? "F(" + Int() + ", j, " + Str() + ")" : "F(" + Int() + ", i2, " + Str() + ")";
      case 7:
        return "arr[" + Int() + "]";
      case 8:
        return "(Ord(c0) + High(arr))";
      default:
        return "(" + Int() + One(kOps) + Int() + ")";
    }
  }

  std::string Str() {
    if (Leaf()) {
      switch (in_.Pick(inRoutine_ ? 3 : 2)) {
        case 0:
          return "'" + std::string(1 + in_.Pick(3), char('a' + in_.Pick(26))) + "'";
        case 1:
          return One(kStrs);
        default:
          return "t";
      }
    }
    TDeeper d(depth_);
    switch (in_.Pick(7)) {
      case 0:
        return "IntToStr(" + Int() + ")";
      case 1:
        return "Copy(" + Str() + ", " + Int() + ", " + Int() + ")";
      case 2:
        return "UpperCase(" + Str() + ")";
      case 3:
        return "Trim(" + Str() + ")";
      case 4:
        return "StringOfChar('x', " + Int() + " mod 64)";
      case 5:
        return "FloatToStr(" + Float() + ")";
      default:
        return "(" + Str() + " + " + Str() + ")";
    }
  }

  std::string Float() {
    if (Leaf()) return in_.Pick(2) ? One(kFloats) : std::to_string(in_.Next()) + ".25";
    TDeeper d(depth_);
    static const char* const kOps[] = {" + ", " - ", " * ", " / "};
    switch (in_.Pick(3)) {
      case 0:
        return "(" + Int() + " + 0.5)";
      default:
        return "(" + Float() + One(kOps) + Float() + ")";
    }
  }

  std::string Bool() {
    if (Leaf()) return in_.Pick(2) ? "k" : "True";
    TDeeper d(depth_);
    static const char* const kRel[] = {" = ", " <> ", " < ", " <= ", " > ", " >= "};
    switch (in_.Pick(6)) {
      case 0:
        return "(" + Int() + One(kRel) + Int() + ")";
      case 1:
        return "(" + Str() + One(kRel) + Str() + ")";
      case 2:
        return "(" + Float() + One(kRel) + Float() + ")";
      case 3:
        return "not " + Bool();
      case 4:
        return "(c0 in [cRed, cBlue])";
      default:
        return "(" + Bool() + (in_.Pick(2) ? " and " : " or ") + Bool() + ")";
    }
  }

  std::string Statements(int count) {
    std::string s;
    for (int i = 0; i < count && !in_.Done(); ++i) s += "  " + Statement() + ";\n";
    return s;
  }

  std::string Statement() {
    TDeeper d(depth_);
    if (depth_ > 5) return One(kInts) + " := " + Int();
    switch (in_.Pick(19)) {
      case 0:
        return One(kInts) + " := " + Int();
      case 1:
        return One(kStrs) + " := " + Str();
      case 2:
        return One(kFloats) + " := " + Float();
      case 3:
        return "k := " + Bool();
      case 4:
        return "if " + Bool() + " then " + Statement() + " else " + Statement();
      case 5: {
        ++loops_;
        std::string w = "while " + Bool() + " do begin " + Statement() + "; " + Statement() + " end";
        --loops_;
        return w;
      }
      case 6: {
        ++loops_;
        const std::string v = inRoutine_ ? "j" : "i1";
        std::string f = "for " + v + " := " + Int() + (in_.Pick(2) ? " to " : " downto ") + Int() + " do " +
                        Statement();
        --loops_;
        return f;
      }
      case 7: {
        ++loops_;
        std::string r = "repeat " + Statement() + " until " + Bool();
        --loops_;
        return r;
      }
      case 8:
        return "case " + Int() + " of 0: " + Statement() + "; 1..9: " + Statement() + " else " + Statement() + " end";
      case 9:
        return "try " + Statement() + " except on E: Exception do s0 := E.Message; end";
      case 10:
        return "try " + Statement() + " finally " + Statement() + " end";
      case 11:
        return "raise Exception.Create(" + Str() + ")";
      case 12:
        return (in_.Pick(2) ? "Inc(" : "Dec(") + One(kInts) + ")";
      case 13:
        return "SetLength(arr, " + Int() + " mod 100)";
      case 14:
        return "Delete(s0, " + Int() + ", " + Int() + ")";
      case 15:
        return "with r do begin FA := " + Int() + "; FS := " + Str() + " end";
      case 16:
        return inRoutine_ ? "P(r, " + Float() + ")" : "P(r, " + Float() + "); c0 := cGreen";
      case 17:
        return loops_ > 0 ? (in_.Pick(2) ? "break" : "continue") : "exit";
      default:
        return "begin " + Statement() + "; " + Statement() + " end";
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TChoices choices(data, size);
  const std::string text = TGenerator(choices).Program();
  const int64_t live = vq::script::TMemoryMeter::Live;
  {
    TScriptEngine engine;
    engine.Limits.MaxSteps = 20000;
    engine.Limits.MaxDepth = 64;
    engine.Limits.MaxMemory = 1 << 20;
    if (engine.Compile(text)) {
      for (int run = 0; run < 2; ++run) {
        if (engine.RunMain()) continue;
        switch (engine.LastError().Code) {
          case vq::script::erException:
          case vq::script::erStepLimit:
          case vq::script::erCallDepthLimit:
          case vq::script::erMemoryLimit:
          case vq::script::erRange:
          case vq::script::erNilObject:
          case vq::script::erDivByZero:
          case vq::script::erOverflow:
            break;
          default:
            std::abort();
        }
      }
    }
  }
  // What the program, its values and its frames held is given back.
  if (vq::script::TMemoryMeter::Live != live) std::abort();
  return 0;
}
