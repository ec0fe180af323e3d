#include "core/values/numeric.h"

#include <atomic>

#include "rtl/checkedint.h"

namespace vq {
namespace {

constexpr const char* kMulOverflow = "MulNum: Int64 overflow";

std::atomic<uint32_t> g_randomState{0};

// The division core shared by DivNum and DivNumNatural: the quotient V with D
// decimals, D at most maxDigits unless the operands already carry more.
void DivCore(const TNumeric& a, const TNumeric& b, int maxDigits, int& decimals, int64_t& value) {
  if (b.Value == 0) throw eNumericException("Division by zero");
  if (a.Value == 0) {
    decimals = a.Decimals;
    value = 0;
    return;
  }
  int64_t c = b.Value;
  int i = b.Decimals;
  while (c % 10 == 0) {
    c /= 10;
    --i;
  }
  int64_t w = a.Value;
  int j = a.Decimals;
  while (j - i < maxDigits && !MulWouldOverflow(10, w)) {
    w *= 10;
    ++j;
  }
  value = DivRound(a.RoundRule, c, w);
  decimals = j - i;
}

}  // namespace

void SetRoundRandomState(uint32_t state) { g_randomState.store(state); }

bool NextRoundRandomDraw() {
  uint32_t state = g_randomState.load();
  uint32_t next;
  do {
    next = state * 134775813u + 1u;
  } while (!g_randomState.compare_exchange_weak(state, next));
  return (next >> 31) != 0;
}

int Int64BitLength(int64_t v) {
  uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
  return magnitude == 0 ? 0 : 64 - __builtin_clzll(magnitude);
}

bool MulWouldOverflow(int64_t a, int64_t b) { return Int64BitLength(a) + Int64BitLength(b) > 63; }

void CheckMulOverflow(int64_t a, int64_t b) {
  if (MulWouldOverflow(a, b)) throw eNumericException(kMulOverflow);
}

int64_t Int64Sign(int64_t v) { return v < 0 ? -1 : 1; }

int64_t PowerOf10(uint8_t n) {
  int64_t result = 1;
  for (uint8_t k = 0; k < n; ++k) result = CheckedMul<int64_t>(result, 10);
  return result;
}

void InitNum(TNumeric& num, uint8_t decimals, TRoundRule rule) {
  num.Value = 0;
  num.Decimals = decimals;
  num.RoundRule = rule;
}

int64_t DivRound(TRoundRule rule, int64_t divisor, int64_t dividend) {
  if (divisor == 0) throw EDivByZero("Division by zero");
  if (divisor == -1) return CheckedNeg(dividend);
  const int64_t q = dividend / divisor;
  const int64_t rem = dividend % divisor;
  if (rem == 0) return q;
  // Magnitudes as unsigned so that the smallest 64-bit divisor stays exact.
  const uint64_t r = rem < 0 ? uint64_t(0) - uint64_t(rem) : uint64_t(rem);
  const uint64_t d = divisor < 0 ? uint64_t(0) - uint64_t(divisor) : uint64_t(divisor);
  const int64_t s = Int64Sign(dividend) * Int64Sign(divisor);
  if (rule == rrAllUp) return q + s;
  if (rule == rrAllDown) return q;
  const uint64_t rest = d - r;  // 2r compared with d without overflow
  if (r > rest) return q + s;
  if (r < rest) return q;
  switch (rule) {
    case rrMath:
      return q + s;
    case rrHalfRandom:
      return NextRoundRandomDraw() ? q + s : q;
    case rrBank:
      return (q % 2 != 0) ? q + s : q;
    default:
      return q;
  }
}

int64_t RescaleValue(const TNumeric& num, int fromDecimals, int64_t value) {
  const int diff = int(num.Decimals) - fromDecimals;
  if (diff == 0) return value;
  if (diff >= 256 || diff <= -256) throw ERangeError("Range check error");
  if (diff > 0) {
    const int64_t scale = PowerOf10(uint8_t(diff));
    CheckMulOverflow(value, scale);
    return value * scale;
  }
  return DivRound(num.RoundRule, PowerOf10(uint8_t(-diff)), value);
}

void SetNumDecimals(TNumeric& num, uint8_t newDecimals) {
  if (num.Value != 0) {
    TNumeric target = num;
    target.Decimals = newDecimals;
    num.Value = RescaleValue(target, num.Decimals, num.Value);
  }
  num.Decimals = newDecimals;
}

void AddNum(TNumeric& num, const TNumeric& other) {
  num.Value = CheckedAdd(num.Value, RescaleValue(num, other.Decimals, other.Value));
}

void AssignNum(TNumeric& num, const TNumeric& other) { num.Value = RescaleValue(num, other.Decimals, other.Value); }

void MulNum(TNumeric& num, const TNumeric& other) {
  const int a = num.Decimals;
  const int b = other.Decimals;
  if (!MulWouldOverflow(num.Value, other.Value)) {
    num.Value = RescaleValue(num, a + b, num.Value * other.Value);
    return;
  }
  // Reduced path: drop trailing zeros of num and digits of other until the
  // product fits; the dropped digits of other are rounded by rrMath.
  const int64_t whole = DivRound(rrMath, PowerOf10(uint8_t(b)), other.Value);
  CheckMulOverflow(whole, num.Value);
  int64_t m = num.Value;
  int e = a;
  while (m % 10 == 0) {
    m /= 10;
    --e;
  }
  int64_t k = 1;
  int f = b;
  while (MulWouldOverflow(DivRound(rrMath, k, other.Value), m)) {
    k = CheckedMul<int64_t>(k, 10);
    --f;
  }
  const int64_t product = DivRound(rrMath, k, other.Value) * m;
  num.Value = RescaleValue(num, e + f, product);
}

void DivNum(TNumeric& num, const TNumeric& other) {
  int decimals;
  int64_t value;
  DivCore(num, other, int(num.Decimals) + 18, decimals, value);
  num.Value = RescaleValue(num, decimals, value);
}

void DivNumNatural(TNumeric& num, const TNumeric& other) {
  int decimals;
  int64_t value;
  DivCore(num, other, 18, decimals, value);
  if (decimals < 0) {
    TNumeric target = num;
    target.Decimals = 0;
    num.Value = RescaleValue(target, decimals, value);
    num.Decimals = 0;
    return;
  }
  if (decimals > 255) throw ERangeError("Range check error");
  num.Decimals = uint8_t(decimals);
  num.Value = value;
}

}  // namespace vq
