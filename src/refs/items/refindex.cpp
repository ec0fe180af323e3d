#include "refs/items/refindex.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/system/errors.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"

namespace vq {

namespace {

// The collection's re-entrant lock for the scope.
class TCollectionLock {
 public:
  explicit TCollectionLock(TReferentCollection* c) : c_(c) {
    if (c_) c_->Lock();
  }
  ~TCollectionLock() {
    if (c_) c_->Unlock();
  }
  TCollectionLock(const TCollectionLock&) = delete;
  TCollectionLock& operator=(const TCollectionLock&) = delete;

 private:
  TReferentCollection* c_;
};

}  // namespace

VQ_BEGIN_CLASS(TRefCollectionIndex)
VQ_END_CLASS

VQ_BEGIN_CLASS(TSecondaryOrder)
VQ_END_CLASS

TRefCollectionIndex::TRefCollectionIndex(TReferentCollection* collection)
    : TBCollection(std::max<int32_t>(collection ? collection->GetCount() : 0, 128), 128), Collection(collection) {
  heads_.reserve(size_t(Limit));
  tails_.reserve(size_t(Limit));
  if (Collection != nullptr) {
    Collection->Indexes().Add(this);
  }
}

TRefCollectionIndex::~TRefCollectionIndex() {
  if (!ownedByCollection_ && Collection != nullptr && Collection->GetIndexes()) Collection->GetIndexes()->Remove(this);
}

void TRefCollectionIndex::RegisterUnowned(TReferentCollection* collection) {
  Collection = collection;
  ownedByCollection_ = false;
  if (Collection == nullptr) return;
  SetLimit(std::max<int32_t>(Collection->GetCount(), 128));
  Collection->Indexes().Add(this);
}

int TRefCollectionIndex::CompareKeys(std::string_view key1, std::string_view key2) {
  const size_t n = std::min(key1.size(), key2.size());
  const int c = n ? std::memcmp(key1.data(), key2.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return key1.size() < key2.size() ? -1 : key1.size() > key2.size() ? 1 : 0;
}

int TRefCollectionIndex::Compare(const void* item1, const void* item2) {
  std::string a, b;
  GetItemKey(static_cast<TReferentItem*>(const_cast<void*>(item1)), a);
  GetItemKey(static_cast<TReferentItem*>(const_cast<void*>(item2)), b);
  return CompareKeys(a, b);
}

uint64_t TRefCollectionIndex::KeyHead(std::string_view key) {
  uint64_t head = 0;
  const size_t n = std::min<size_t>(key.size(), 8);
  for (size_t i = 0; i < n; ++i) head |= uint64_t(uint8_t(key[i])) << (56 - 8 * i);
  return head;
}

TRefCollectionIndex::TKeyTail TRefCollectionIndex::StoreKey(std::string_view key) {
  TKeyTail tail{uint32_t(key.size()), 0};
  if (key.size() <= 8) return tail;
  if (!freeLongKeys_.empty()) {
    tail.Long = freeLongKeys_.back();
    freeLongKeys_.pop_back();
    longKeys_[tail.Long].assign(key);
  } else {
    tail.Long = uint32_t(longKeys_.size());
    longKeys_.emplace_back(key);
  }
  return tail;
}

void TRefCollectionIndex::ReleaseKey(const TKeyTail& tail) {
  if (tail.Size <= 8) return;
  longKeys_[tail.Long].clear();
  freeLongKeys_.push_back(tail.Long);
}

void TRefCollectionIndex::InsertKey(int32_t position, std::string_view key) {
  heads_.insert(heads_.begin() + position, KeyHead(key));
  tails_.insert(tails_.begin() + position, StoreKey(key));
}

void TRefCollectionIndex::ClearKeys() {
  heads_.clear();
  tails_.clear();
  longKeys_.clear();
  freeLongKeys_.clear();
}

// Equal heads decide by size unless both keys are longer than the head: the
// shorter one then is a prefix of the other (its padding matched zero bytes).
int TRefCollectionIndex::CompareAt(int32_t position, uint64_t head, std::string_view key) const {
  const uint64_t stored = heads_[size_t(position)];
  if (stored != head) return stored < head ? -1 : 1;
  const TKeyTail& tail = tails_[size_t(position)];
  if (tail.Size <= 8 || key.size() <= 8) return tail.Size < key.size() ? -1 : tail.Size > key.size() ? 1 : 0;
  return CompareKeys(LongKey(tail), key);
}

std::string TRefCollectionIndex::KeyAt(int32_t position) const {
  if (position < 0 || position >= Count) return {};
  const TKeyTail& tail = tails_[size_t(position)];
  if (tail.Size > 8) return std::string(LongKey(tail));
  const uint64_t head = heads_[size_t(position)];
  std::string key(tail.Size, '\0');
  for (uint32_t i = 0; i < tail.Size; ++i) key[i] = char(head >> (56 - 8 * i));
  return key;
}

bool TRefCollectionIndex::Find(std::string_view key, int32_t& position) {
  TCollectionLock guard(Collection);
  const uint64_t head = KeyHead(key);
  // The first head not below the sought one, without a branch per step;
  // where heads are equal, the whole keys decide (a search over that run,
  // which many long keys with one prefix can make long).
  const uint64_t* heads = heads_.data();
  size_t n = size_t(Count);
  size_t at = 0;
  if (n > 0) {
    const uint64_t* base = heads;
    while (n > 1) {
      const size_t half = n / 2;
      base += base[half - 1] < head ? half : 0;
      n -= half;
    }
    at = size_t(base - heads) + (*base < head ? 1 : 0);
  }
  if (at == size_t(Count) || heads[at] != head) {
    position = int32_t(at);
    return false;
  }
  // Mostly the head alone decides: the first entry with it is the answer.
  if (const int c = CompareAt(int32_t(at), head, key); c >= 0) {
    position = int32_t(at);
    return c == 0;
  }
  int32_t low = int32_t(at) + 1;
  int32_t high = Count - 1;
  bool found = false;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int c = CompareAt(mid, head, key);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) found = true;
    }
  }
  position = low;
  return found;
}

bool TRefCollectionIndex::FindItem(std::string_view key, TReferentItem*& item) {
  int32_t position;
  const bool found = Find(key, position);
  item = found ? ItemAt(position) : nullptr;
  return found;
}

bool TRefCollectionIndex::Search(const void* item, int32_t& position) {
  std::string key;
  GetItemKey(static_cast<TReferentItem*>(const_cast<void*>(item)), key);
  return Find(key, position);
}

void TRefCollectionIndex::AtInsert(int32_t index, void* item) {
  if (index < 0 || index > Count) return;
  // The key of the entry being placed comes from InsertSorted; other callers
  // have it computed here.
  std::string key = std::move(pendingKey_);
  pendingKey_.clear();
  if (key.empty() && item != nullptr) GetItemKey(static_cast<TReferentItem*>(item), key);
  TBCollection::AtInsert(index, item);
  InsertKey(index, key);
}

void TRefCollectionIndex::AtDelete(int32_t index) {
  if (index < 0 || index >= Count) return;
  TBCollection::AtDelete(index);
  ReleaseKey(tails_[size_t(index)]);
  heads_.erase(heads_.begin() + index);
  tails_.erase(tails_.begin() + index);
}

void TRefCollectionIndex::ReportDuplicate(TReferentItem* item, TReferentItem* other) {
  ProcessErrorDescr(eOrderDuplication, {GetName(), item->GetItemName(), item->GetCodeStr(), other->GetItemName(),
                                        other->GetCodeStr(), Collection ? Collection->GetCollectionName() : ""});
}

int32_t TRefCollectionIndex::InsertSorted(void* p) {
  auto* item = static_cast<TReferentItem*>(p);
  if (item == nullptr || !AcceptsItem(item)) return -1;
  TCollectionLock guard(Collection);
  std::string key;
  GetItemKey(item, key);
  int32_t position;
  if (Find(key, position)) {
    TReferentItem* old = ItemAt(position);
    if (old != item) {
      ReportDuplicate(item, old);
      AtPut(position, item);
    }
    return position;
  }
  pendingKey_ = std::move(key);
  AtInsert(position, item);
  return position;
}

void TRefCollectionIndex::Rebuild() {
  if (Collection == nullptr) return;
  TCollectionLock guard(Collection);
  std::vector<std::pair<std::string, TReferentItem*>> entries;
  const int32_t n = Collection->GetCount();
  entries.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    auto* item = static_cast<TReferentItem*>(Collection->At(i));
    if (item == nullptr || (item->HasFlag(TReferentItem::rfEditing) && !KeysFollowItems()) || !AcceptsItem(item))
      continue;
    std::string key;
    GetItemKey(item, key);
    entries.emplace_back(std::move(key), item);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return CompareKeys(a.first, b.first) < 0; });
  Clear();
  SetLimit(std::max<int32_t>(int32_t(entries.size()), 128));
  heads_.reserve(entries.size());
  tails_.reserve(entries.size());
  for (auto& [key, item] : entries) {
    TBCollection::AtInsert(Count, item);
    heads_.push_back(KeyHead(key));
    tails_.push_back(StoreKey(key));
  }
}

std::string TRefCollectionIndex::GetName() const { return ClassName(); }

void TRefCollectionIndex::ModifyProperty(TReferentItem*, int32_t& value, int32_t defaultValue) {
  value = defaultValue;
  AssertFailed(ClassName() + ".ModifyProperty called", "STANDART/referent", __LINE__);
}

void TRefCollectionIndex::CheckOrder() {
  TCollectionLock guard(Collection);
  for (int32_t i = 1; i < Count; ++i) {
    const TKeyTail& a = tails_[size_t(i)];
    const TKeyTail& b = tails_[size_t(i - 1)];
    const bool same =
        heads_[size_t(i)] == heads_[size_t(i - 1)] && a.Size == b.Size && (a.Size <= 8 || LongKey(a) == LongKey(b));
    if (same) ReportDuplicate(ItemAt(i), ItemAt(i - 1));
  }
}

void TRefCollectionIndex::Clear() {
  DeleteAll();
  ClearKeys();
}

int32_t TRefCollectionIndex::PositionOf(TReferentItem* item) {
  if (item == nullptr || Count == 0) return -1;
  TCollectionLock guard(Collection);
  if (KeysFollowItems() && AcceptsItem(item)) {
    std::string key;
    GetItemKey(item, key);
    int32_t position;
    if (Find(key, position) && ItemAt(position) == item) return position;
  }
  return IndexOf(item);
}

bool TRefCollectionIndex::RemoveItem(TReferentItem* item) {
  TCollectionLock guard(Collection);
  const int32_t i = PositionOf(item);
  if (i < 0) return false;
  AtDelete(i);
  return true;
}

void TRefCollectionIndex::Place(TReferentItem* item) {
  if (item == nullptr) return;
  TCollectionLock guard(Collection);
  if (!KeysFollowItems()) {
    // The collection took the item out before its key could change.
    if (IndexOf(item) < 0) InsertSorted(item);
    return;
  }
  if (!AcceptsItem(item)) {
    if (const int32_t i = IndexOf(item); i >= 0) AtDelete(i);
    return;
  }
  std::string key;
  GetItemKey(item, key);
  int32_t position;
  if (Find(key, position) && ItemAt(position) == item) return;
  if (const int32_t i = IndexOf(item); i >= 0) AtDelete(i);
  InsertSorted(item);
}

// --- TSecondaryOrder

TSecondaryOrder::TSecondaryOrder(TReferentCollection* collection, int32_t orderType, std::string orderName)
    : TRefCollectionIndex(nullptr), OrderType(orderType), OrderName(std::move(orderName)) {
  // Registered only now, so the first Rebuild already knows the order type.
  Collection = collection;
  if (Collection != nullptr) {
    SetLimit(std::max<int32_t>(Collection->GetCount(), 128));
    Collection->Indexes().Add(this);
    if (Collection->IsLoaded()) Rebuild();
  }
}

bool TSecondaryOrder::AcceptsItem(TReferentItem* item) { return item->IsActive(OrderType); }

void TSecondaryOrder::GetItemKey(TReferentItem* item, std::string& key) { item->GetSecondaryKey(OrderType, key); }

std::string TSecondaryOrder::GetName() const {
  if (!OrderName.empty()) return OrderName;
  return ClassName() + " (" + std::to_string(OrderType) + ")";
}

// --- TRefCollectionIndexList

void TRefCollectionIndexList::FreeAll() {
  used_ = false;
  const std::vector<TRefCollectionIndex*> list = std::move(list_);
  list_.clear();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if ((*it)->ownedByCollection_)
      delete *it;
    else
      (*it)->Collection = nullptr;
  }
}

void TRefCollectionIndexList::FreeAt(int32_t position) {
  if (position < 0 || position >= Count()) return;
  TRefCollectionIndex* index = list_[size_t(position)];
  list_.erase(list_.begin() + position);
  if (index->ownedByCollection_)
    delete index;
  else
    index->Collection = nullptr;
}

void TRefCollectionIndexList::Remove(TRefCollectionIndex* index) { std::erase(list_, index); }

bool IndexKeyHasPrefix(TRefCollectionIndex& index, std::string_view prefix, int32_t position) {
  if (position < 0 || position >= index.GetCount()) return false;
  std::string key;
  index.GetItemKey(index.ItemAt(position), key);
  return key.size() >= prefix.size() && std::string_view(key).substr(0, prefix.size()) == prefix;
}

}  // namespace vq
