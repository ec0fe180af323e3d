#include "core/data/bcollection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "rtl/sysutils.h"

namespace vq {

VQ_BEGIN_CLASS(TBCollection)
VQ_END_CLASS

TBCollection::TBCollection(int32_t aLimit, int32_t aDelta) {
  SetDelta(aDelta);
  SetLimit(aLimit);
}

TBCollection::~TBCollection() {
  // Virtual calls here reach only this class: FreeItem owns nothing.
  DeleteAll();
}

void TBCollection::AtPut(int32_t index, void* item) {
  if (index < 0 || index >= Count) return;
  Items[size_t(index)] = item;
  if (keyed_) Keys[size_t(index)] = ItemKey(item);
}

int32_t TBCollection::ItemKey(const void*) const { return 0; }

void TBCollection::RebuildKeys() {
  if (!keyed_) return;
  Keys.resize(size_t(Count));
  for (int32_t i = 0; i < Count; ++i) Keys[size_t(i)] = ItemKey(Items[size_t(i)]);
}

void TBCollection::Grow() {
  // Computed in 64 bits: the capacity is clamped, never wrapped.
  int64_t next = (int64_t(Delta) * 5 < Limit) ? int64_t(Limit) * 6 / 5 : int64_t(Limit) + Delta;
  if (next > MaxLimit) next = MaxLimit;
  SetLimit(int32_t(next));
}

void TBCollection::AtInsert(int32_t index, void* item) {
  if (index < 0 || index > Count) return;
  if (Count == Limit) {
    Grow();
    // An insertion that cannot be stored must not look like a success.
    if (Count == Limit) throw EListError("List capacity out of bounds (" + std::to_string(Limit) + ")");
  }
  if (keyed_) Keys.insert(Keys.begin() + index, ItemKey(item));
  void** slots = Items.data();
  if (index < Count) std::memmove(slots + index + 1, slots + index, sizeof(void*) * size_t(Count - index));
  slots[index] = item;
  ++Count;
}

bool TBCollection::Insert(void* item) {
  AtInsert(Count, item);
  return true;
}

void TBCollection::AtDelete(int32_t index) {
  if (index < 0 || index >= Count) return;
  void** slots = Items.data();
  std::memmove(slots + index, slots + index + 1, sizeof(void*) * size_t(Count - index - 1));
  --Count;
  slots[Count] = nullptr;
  if (keyed_) Keys.erase(Keys.begin() + index);
}

void TBCollection::AtFree(int32_t index) {
  void* item = At(index);
  AtDelete(index);
  FreeItem(item);
}

void TBCollection::FreeItem(void*) {}

void TBCollection::FreeAll() {
  for (int32_t i = Count - 1; i >= 0; --i) {
    try {
      FreeItem(Items[size_t(i)]);
    } catch (...) {
      // One item's failure must not leak the others.
    }
  }
  DeleteAll();
}

void TBCollection::SetLimit(int32_t n) {
  if (n < Count) n = Count;
  if (n > MaxLimit) n = MaxLimit;
  if (n == Limit) return;
  if (size_t(n) > Items.capacity()) {
    // The limit grows by a fixed delta; the storage under it grows at least
    // by half, so filling a large collection copies its slots a few times
    // instead of once per delta.
    std::vector<void*> grown;
    grown.reserve(std::max(size_t(n), std::min(size_t(MaxLimit), Items.capacity() + Items.capacity() / 2)));
    grown.assign(Items.begin(), Items.end());
    grown.resize(size_t(n), nullptr);
    Items.swap(grown);
  } else if (n < Limit) {
    Items.resize(size_t(n));
    Items.shrink_to_fit();
  } else {
    Items.resize(size_t(n), nullptr);
  }
  Limit = n;
}

void TBCollection::SetCount(int32_t n) {
  if (n < 0) n = 0;
  if (n > Limit) SetLimit(n);
  if (n > MaxLimit) n = MaxLimit;
  Count = n;
  // New slots hold no item: their key is ItemKey(nullptr).
  if (keyed_) Keys.resize(size_t(n), ItemKey(nullptr));
}

int32_t TBCollection::IndexOf(const void* item) const {
  for (int32_t i = 0; i < Count; ++i)
    if (Items[size_t(i)] == item) return i;
  return -1;
}

void TBCollection::Exchange(int32_t i, int32_t j) {
  if (i < 0 || j < 0 || i >= Count || j >= Count) return;
  std::swap(Items[size_t(i)], Items[size_t(j)]);
  if (keyed_) std::swap(Keys[size_t(i)], Keys[size_t(j)]);
}

int TBCollection::Compare(const void* key1, const void* key2) {
  const auto a = int32_t(reinterpret_cast<intptr_t>(key1));
  const auto b = int32_t(reinterpret_cast<intptr_t>(key2));
  int32_t diff;
  if (__builtin_sub_overflow(a, b, &diff)) throw EIntOverflow("Integer overflow");
  return diff;
}

bool TBCollection::IndexOfKey(const void* key, int32_t& index) {
  for (index = 0; index < Count; ++index)
    if (Compare(Items[size_t(index)], key) == 0) return true;
  return false;
}

bool TBCollection::FindKey(const void* key, void*& item) {
  int32_t index;
  const bool found = IndexOfKey(key, index);
  item = At(index);
  return found;
}

bool TBCollection::SearchNoLock(const void* key, int32_t& index) {
  index = 0;
  if (Count == 0) return false;
  // Steps by descending powers of two from the smallest one above Count / 2;
  // the result is the lower bound.
  int32_t step = 1;
  for (int32_t n = Count / 2; n > 0; n /= 2) step *= 2;
  int c = Compare(Items[0], key);
  while (c != 0 && step > 0) {
    index += (c < 0) ? step : -step;
    if (index < 0) index = 0;
    if (index > Count - 1) index = Count - 1;
    step /= 2;
    c = Compare(Items[size_t(index)], key);
  }
  if (c < 0) ++index;
  if (c != 0) return false;
  while (index > 0 && Compare(Items[size_t(index - 1)], key) == 0) --index;
  return true;
}

bool TBCollection::Search(const void* key, int32_t& index) { return SearchNoLock(key, index); }

bool TBCollection::Find(const void* key, void*& item) {
  int32_t index;
  const bool found = Search(key, index);
  item = found ? At(index) : nullptr;
  return found;
}

int32_t TBCollection::InsertSorted(void* item) {
  int32_t index;
  Search(item, index);
  AtInsert(index, item);
  return index;
}

void TBCollection::Sort() {
  if (Count >= 2) QuickSort(0, Count - 1);
}

void TBCollection::QuickSort(int32_t first, int32_t last) {
  SortRange(first, last);
  RebuildKeys();
}

void TBCollection::SortRange(int32_t first, int32_t last) {
  while (first < last) {
    int32_t i = first;
    int32_t j = last;
    int32_t pivot = (first + last) / 2;
    do {
      while (Compare(Items[size_t(i)], Items[size_t(pivot)]) < 0) ++i;
      while (Compare(Items[size_t(j)], Items[size_t(pivot)]) > 0) --j;
      if (i <= j) {
        std::swap(Items[size_t(i)], Items[size_t(j)]);
        // The pivot is an index: it follows its item.
        if (pivot == i)
          pivot = j;
        else if (pivot == j)
          pivot = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (first < j) SortRange(first, j);
    first = i;
  }
}

}  // namespace vq
