// A bit set over an arbitrary integer range Low..High with a search for the
// lowest free or used value; the warehouse-code allocator finds free codes
// with it.
#pragma once

#include <cstdint>
#include <vector>

namespace vq {

class TIntegerSet {
 public:
  // The range 0..0: one value, with its storage.
  TIntegerSet();

  int32_t GetLow() const { return Low; }
  int32_t GetHigh() const { return High; }
  // Change the range, reallocating and clearing every bit. Low must not
  // exceed High (EAssertionFailed otherwise).
  void SetLow(int32_t value);
  void SetHigh(int32_t value);

  bool InRange(int32_t value) const { return value >= Low && value <= High; }
  // Every bit on (true) or off (false).
  void Fill(bool state);
  // The bit of value; a value out of range raises EAssertionFailed
  // "TIntegerSet.getBitState: index value is out of bounds".
  bool getBitState(int32_t value) const;
  // state 1 sets, 0 clears, anything else changes nothing; a value out of
  // range raises EAssertionFailed.
  void setBitState(int32_t value, uint8_t state);
  // The lowest value whose bit equals state; false when there is none.
  bool findState(bool state, int32_t& value) const;

 private:
  void Reallocate();

  std::vector<uint8_t> Bits;  // (High - Low) / 8 + 1 bytes, also when Low = High
  int32_t High = 0;
  int32_t Low = 0;
};

}  // namespace vq
