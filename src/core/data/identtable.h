// A map from ident to value by open addressing, at most half full. A look-up
// reads one slot where a tree walks a path of nodes, most of them out of the
// cache once entries run to a hundred thousand. Neighbouring idents take
// neighbouring slots, so that look-ups in ident order (a load, a commit of a
// list) walk the table as the cache fetches it; the high bits folded in keep
// idents that differ only there apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vq {

template <class T>
class TIdentTable {
 public:
  std::size_t Count() const { return used_; }

  // The value of ident, null when it has none.
  T* Find(int32_t ident) {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = Home(ident, mask);; i = (i + 1) & mask) {
      TSlot& slot = slots_[i];
      if (!slot.Used) return nullptr;
      if (slot.Ident == ident) return &slot.Value;
    }
  }
  const T* Find(int32_t ident) const { return const_cast<TIdentTable*>(this)->Find(ident); }

  // The value of ident only where it stands in its home slot: one read, for
  // asking the cache ahead of a look-up.
  const T* FindAtHome(int32_t ident) const {
    if (slots_.empty()) return nullptr;
    const TSlot& slot = slots_[Home(ident, slots_.size() - 1)];
    return slot.Used && slot.Ident == ident ? &slot.Value : nullptr;
  }

  // The value of ident, made blank when it had none.
  T& Note(int32_t ident) {
    if ((used_ + 1) * 2 > slots_.size()) Grow(used_ + 1);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(ident, mask);
    while (slots_[i].Used && slots_[i].Ident != ident) i = (i + 1) & mask;
    TSlot& slot = slots_[i];
    if (!slot.Used) {
      slot = TSlot{ident, true, T{}};
      ++used_;
    }
    return slot.Value;
  }

  // Takes ident's entry out; later slots of its probe run move back over the
  // hole, so that no look-up stops there short of its ident.
  void Remove(int32_t ident) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Home(ident, mask);
    while (slots_[i].Used && slots_[i].Ident != ident) i = (i + 1) & mask;
    if (!slots_[i].Used) return;
    --used_;
    for (std::size_t j = (i + 1) & mask; slots_[j].Used; j = (j + 1) & mask) {
      const std::size_t home = Home(slots_[j].Ident, mask);
      const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
      if (between) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i].Used = false;
  }

  void Clear() {
    slots_.clear();
    used_ = 0;
  }
  // Empty, with room for count entries.
  void Reset(std::size_t count) {
    Clear();
    slots_.assign(SlotsFor(count), TSlot{});
  }

 private:
  struct TSlot {
    int32_t Ident = 0;
    bool Used = false;
    T Value{};
  };
  static std::size_t Home(int32_t ident, std::size_t mask) {
    const uint32_t k = static_cast<uint32_t>(ident);
    return (k ^ (k >> 15) ^ (k >> 27)) & mask;
  }
  static std::size_t SlotsFor(std::size_t count) {
    std::size_t size = 16;
    while (size < count * 2 + 2) size *= 2;
    return size;
  }
  void Grow(std::size_t count) {
    std::vector<TSlot> old = std::move(slots_);
    slots_.assign(SlotsFor(count), TSlot{});
    used_ = 0;
    for (TSlot& slot : old)
      if (slot.Used) Note(slot.Ident) = std::move(slot.Value);
  }

  std::vector<TSlot> slots_;
  std::size_t used_ = 0;
};

}  // namespace vq
