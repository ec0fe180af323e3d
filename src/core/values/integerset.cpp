#include "core/values/integerset.h"

#include <algorithm>
#include <string>

#include "rtl/sysutils.h"

namespace vq {
namespace {

constexpr const char* kIntegerSetSource = "common.lib/integerSet";

[[noreturn]] void OutOfBounds(const char* operation) {
  AssertFailed(std::string(operation) + ": index value is out of bounds", kIntegerSetSource, __LINE__);
}

}  // namespace

TIntegerSet::TIntegerSet() { Reallocate(); }

void TIntegerSet::Reallocate() {
  // A range of one value still needs its byte: Low = High holds one value.
  const int64_t bytes = (int64_t(High) - int64_t(Low)) / 8 + 1;
  Bits.assign(size_t(bytes), 0);
}

void TIntegerSet::SetLow(int32_t value) {
  if (value > High) AssertFailed("TIntegerSet.SetLow: Low must not exceed High", kIntegerSetSource, __LINE__);
  Low = value;
  Reallocate();
}

void TIntegerSet::SetHigh(int32_t value) {
  if (value < Low) AssertFailed("TIntegerSet.SetHigh: High must not be below Low", kIntegerSetSource, __LINE__);
  High = value;
  Reallocate();
}

void TIntegerSet::Fill(bool state) { std::fill(Bits.begin(), Bits.end(), state ? 0xFF : 0x00); }

bool TIntegerSet::getBitState(int32_t value) const {
  if (!InRange(value)) OutOfBounds("TIntegerSet.getBitState");
  const int64_t k = int64_t(value) - Low;
  return (Bits[size_t(k / 8)] >> (k % 8)) & 1;
}

void TIntegerSet::setBitState(int32_t value, uint8_t state) {
  if (!InRange(value)) OutOfBounds("TIntegerSet.setBitState");
  const int64_t k = int64_t(value) - Low;
  uint8_t& byte = Bits[size_t(k / 8)];
  if (state == 1)
    byte = uint8_t(byte | (1u << (k % 8)));
  else if (state == 0)
    byte = uint8_t(byte & ~(1u << (k % 8)));
}

bool TIntegerSet::findState(bool state, int32_t& value) const {
  const uint8_t skip = state ? 0x00 : 0xFF;
  for (size_t i = 0; i < Bits.size(); ++i) {
    if (Bits[i] == skip) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if (bool((Bits[i] >> bit) & 1) != state) continue;
      const int64_t found = int64_t(Low) + int64_t(i) * 8 + bit;
      // Spare bits of the last byte lie beyond High.
      if (found > High) return false;
      value = int32_t(found);
      return true;
    }
  }
  return false;
}

}  // namespace vq
