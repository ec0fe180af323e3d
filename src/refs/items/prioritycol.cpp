#include "refs/items/prioritycol.h"

#include <algorithm>
#include <cstring>

#include "core/system/errors.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

tErrorDescr eOutOfBounds{.Code = 737,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Format = "Priority property \"%s\", value: %d violates property bounds (%d, %d)"};
tErrorDescr eDifferentGroups{.Code = 515,
                             .Raise = 1,
                             .NoLastError = 1,
                             .Format = "Can not move item '%s' on item '%s' since they belong to different groups."};

constexpr const char* kPriorityColUnit = "STANDART/PriorityCol";

void AppendSortable(std::string& key, int32_t v) {
  const uint32_t s = SortableInt(v);
  key.push_back(static_cast<char>(s >> 24));
  key.push_back(static_cast<char>(s >> 16));
  key.push_back(static_cast<char>(s >> 8));
  key.push_back(static_cast<char>(s));
}

void AppendLittleEndian(std::string& key, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  key.push_back(static_cast<char>(u));
  key.push_back(static_cast<char>(u >> 8));
  key.push_back(static_cast<char>(u >> 16));
  key.push_back(static_cast<char>(u >> 24));
}

// The key with its last four bytes (the priority part) set to S(0).
std::string GroupPart(std::string key) {
  if (key.size() >= 4) key.resize(key.size() - 4);
  return key;
}

}  // namespace

VQ_BEGIN_CLASS(TCustomPriorityCollection)
VQ_IMPLEMENTS(IPriorityCollection);
VQ_END_CLASS

// --- TPriorityOrder

TPriorityOrder::TPriorityOrder(TCustomPriorityCollection* collection) : collection_(collection) {
  if (collection_ == nullptr) AssertFailed("TPriorityOrder without collection", kPriorityColUnit, __LINE__);
}

std::string TPriorityOrder::GetItemKey(TReferentItem* item) const {
  std::string key;
  item->GetSecondaryKey(-1, key);
  if (!key.empty()) return key;
  const TPropInfo* priority = collection_->GetPriorityPropInfo();
  if (priority == nullptr) return key;
  if (const TPropInfo* parent = collection_->GetParentPropInfoOfOrder(); parent && parent->Kind == tkInteger)
    AppendLittleEndian(key, static_cast<int32_t>(GetOrdProp(item, parent)));
  AppendSortable(key, static_cast<int32_t>(GetOrdProp(item, priority)));
  return key;
}

int TPriorityOrder::Compare(TReferentItem* a, TReferentItem* b) const {
  const std::string ka = GetItemKey(a);
  if (ka.empty() && collection_->GetPriorityPropInfo() == nullptr)
    throw EPriorityColError(
        Format("Order type %d for collection '%s' not implemented.", {-1, collection_->GetNameText()}));
  return ka.compare(GetItemKey(b));
}

bool TPriorityOrder::SearchKey(const std::string& key, int32_t& index) const {
  size_t low = 0, high = Items.size();
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (GetItemKey(Items[mid]).compare(key) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  index = static_cast<int32_t>(low);
  return low < Items.size() && GetItemKey(Items[low]) == key;
}

int32_t TPriorityOrder::IndexOf(const TReferentItem* item) const {
  auto it = std::find(Items.begin(), Items.end(), item);
  return it == Items.end() ? -1 : static_cast<int32_t>(it - Items.begin());
}

// --- properties

void TCustomPriorityCollection::ResolveProps() {
  if (propsResolved_ || ItemClass == nullptr) return;
  const std::string priorityName = PriorityProperty();
  const std::string parentName = ItemParentFieldName();
  PriorityPropInfo = priorityName.empty() ? nullptr : ItemClass->FindProperty(priorityName);
  ParentPropInfo = parentName.empty() ? nullptr : ItemClass->FindProperty(parentName);
  propsResolved_ = true;
}

const TPropInfo* TCustomPriorityCollection::GetPriorityPropInfo() {
  ResolveProps();
  return PriorityPropInfo;
}

const TPropInfo* TCustomPriorityCollection::GetParentPropInfoOfOrder() {
  ResolveProps();
  return ParentPropInfo;
}

void TCustomPriorityCollection::SetItemClass(TClass itemClass) {
  TClassifier::SetItemClass(itemClass);
  propsResolved_ = false;
  LimitsKnown = false;
}

int32_t TCustomPriorityCollection::PriorityOf(TReferentItem* item) {
  return static_cast<int32_t>(GetOrdProp(item, PriorityPropInfo));
}

// --- queries

int32_t TCustomPriorityCollection::MaxPriority() {
  if (GetPriorityPropInfo() == nullptr) return 0;
  int32_t result = 0;
  for (int32_t i = 0; i < GetCount(); ++i) result = std::max(result, PriorityOf(Item(i)));
  return result;
}

int32_t TCustomPriorityCollection::PriorityAt(int32_t position) {
  const int32_t count = Order.Count();
  if (count == 0) return 0;
  if (position >= count) return CheckedAdd<int32_t>(MaxPriority(), 10);
  if (GetPriorityPropInfo() == nullptr || position < 0) return 0;
  return PriorityOf(Order.At(position));
}

int32_t TCustomPriorityCollection::IndexInOrder(TReferentItem* item) {
  if (item == nullptr) return -1;
  int32_t index = -1;
  try {
    if (Order.SearchKey(Order.GetItemKey(item), index)) {
      for (int32_t i = index; i < Order.Count(); ++i) {
        if (Order.At(i) == item) return i;
        if (Order.Compare(Order.At(i), item) != 0) break;
      }
    }
  } catch (const Exception&) {
  }
  index = Order.IndexOf(item);
  if (index < 0 && item->HasFlag(TReferentItem::rfNew)) return GetCount() - 1;
  return index;
}

bool TCustomPriorityCollection::SameGroup(TReferentItem* a, TReferentItem* b) {
  if (a == nullptr || b == nullptr) return false;
  return GroupPart(Order.GetItemKey(a)) == GroupPart(Order.GetItemKey(b));
}

TReferentItem* TCustomPriorityCollection::GetNextItem(TReferentItem* item) {
  const int32_t from = IndexInOrder(item);
  if (from < 0) return nullptr;
  for (int32_t i = from + 1; i < Order.Count(); ++i) {
    TReferentItem* next = Order.At(i);
    if (!SameGroup(item, next)) return nullptr;
    if (IsNavigable(next)) return next;
  }
  return nullptr;
}

TReferentItem* TCustomPriorityCollection::GetPrevItem(TReferentItem* item) {
  const int32_t from = IndexInOrder(item);
  if (from < 0) return nullptr;
  for (int32_t i = std::min(from, Order.Count()) - 1; i >= 0; --i) {
    TReferentItem* prev = Order.At(i);
    if (!SameGroup(item, prev)) return nullptr;
    if (IsNavigable(prev)) return prev;
  }
  return nullptr;
}

int32_t TCustomPriorityCollection::GetNextIdent(TReferentItem* item) {
  TReferentItem* next = GetNextItem(item);
  return next ? next->GetIdent() : 0;
}

int32_t TCustomPriorityCollection::GetPrevIdent(TReferentItem* item) {
  TReferentItem* prev = GetPrevItem(item);
  return prev ? prev->GetIdent() : 0;
}

void TCustomPriorityCollection::GroupRange(int32_t parentIdent, int32_t& first, int32_t& last) {
  const TPropInfo* parent = GetParentPropInfoOfOrder();
  if (parent == nullptr || parent->Kind != tkInteger)
    AssertFailed("GroupRange needs an integer parent property", kPriorityColUnit, __LINE__);
  std::string low, high;
  AppendLittleEndian(low, parentIdent);
  high = low;
  AppendSortable(low, INT32_MIN);
  AppendSortable(high, INT32_MAX);
  Order.SearchKey(low, first);
  int32_t at = 0;
  last = Order.SearchKey(high, at) ? at : at - 1;
}

void TCustomPriorityCollection::GetGroupItemsList(int32_t parentIdent, std::vector<TReferentItem*>& list) {
  list.clear();
  int32_t first = 0, last = -1;
  GroupRange(parentIdent, first, last);
  for (int32_t i = first; i <= last; ++i) list.push_back(Order.At(i));
}

void TCustomPriorityCollection::GetGroupItems(int32_t parentIdent, IReferentItemsList* list) {
  if (list == nullptr) AssertFailed("GetGroupItems without list", kPriorityColUnit, __LINE__);
  list->GetList().Clear();
  std::vector<TReferentItem*> items;
  GetGroupItemsList(parentIdent, items);
  for (TReferentItem* item : items) list->Add(item);
}

// --- changes

void TCustomPriorityCollection::CheckPriorityLimits(const TPropInfo* prop, int32_t value) {
  if (!LimitsKnown) {
    if (prop == nullptr || prop->PropType == nullptr)
      AssertFailed("No TypeData for PriorityProperty", kPriorityColUnit, __LINE__);
    if (prop->Kind != tkInteger)
      AssertFailed("Unsupported PriorityProperty type kind in TPriorityCollection.PriorityLimits", kPriorityColUnit,
                   __LINE__);
    LowerBound = static_cast<int32_t>(std::max<int64_t>(prop->PropType->MinValue, INT32_MIN));
    UpperBound = static_cast<int32_t>(std::min<int64_t>(prop->PropType->MaxValue, INT32_MAX));
    LimitsKnown = true;
  }
  if (value <= LowerBound || value >= UpperBound)
    RaiseRefError(eOutOfBounds, {prop->Name, value, LowerBound, UpperBound});
}

void TCustomPriorityCollection::SetPriority(TReferentItem* item, int32_t value, bool writeThrough) {
  const TPropInfo* prop = GetPriorityPropInfo();
  if (item == nullptr || prop == nullptr || item->GetIdent() == 0 || item->GetCollection() != this) return;
  CheckPriorityLimits(prop, value);
  SetOrdProp(item, prop, value);
  if (!writeThrough) return;
  LockCollection();
  struct Unlock {
    TCustomPriorityCollection* c;
    ~Unlock() { c->UnlockCollection(); }
  } unlock{this};
  if (HasRecordProvider()) {
    std::vector<int32_t> keys;
    GetProviderKey(item, keys);
    if (GetProvider()->Locate(item, keys)) GetProvider()->SetInt64Field(prop->Name, value);
  }
}

void TCustomPriorityCollection::ReportDuplicate(TReferentItem* item, TReferentItem* other) {
  ProcessErrorDescr(eOrderDuplication, {std::string("Priority"), item->GetItemName(), item->GetCodeStr(),
                                        other->GetItemName(), other->GetCodeStr(), GetCollectionName()});
}

void TCustomPriorityCollection::InsertIntoOrder(TReferentItem* item) {
  if (item == nullptr) return;
  int32_t found = 0;
  if (Order.SearchKey(Order.GetItemKey(item), found)) {
    TReferentItem* there = Order.At(found);
    if (there == item) return;
    ReportDuplicate(item, there);
    if (int32_t own = Order.IndexOf(item); own >= 0) {
      Order.Items.erase(Order.Items.begin() + own);
      if (own < found) --found;
    }
    Order.Items.insert(Order.Items.begin() + found + 1, item);
    return;
  }
  if (int32_t own = Order.IndexOf(item); own >= 0) Order.Items.erase(Order.Items.begin() + own);
  Order.SearchKey(Order.GetItemKey(item), found);
  Order.Items.insert(Order.Items.begin() + found, item);
}

void TCustomPriorityCollection::RemoveFromOrder(TReferentItem* item) {
  if (item == nullptr) return;
  int32_t at = -1;
  try {
    if (!Order.SearchKey(Order.GetItemKey(item), at) || Order.At(at) != item) at = -1;
  } catch (const Exception&) {
    at = -1;
  }
  if (at < 0) at = Order.IndexOf(item);
  if (at >= 0) Order.Items.erase(Order.Items.begin() + at);
}

void TCustomPriorityCollection::Reposition(TReferentItem* item) {
  if (item == nullptr) return;
  const int32_t at = Order.IndexOf(item);
  bool inPlace = false;
  if (at >= 0) {
    try {
      int32_t keyAt = 0;
      Order.SearchKey(Order.GetItemKey(item), keyAt);
      inPlace = keyAt <= at && (at == 0 || Order.Compare(item, Order.At(at - 1)) >= 0);
      if (inPlace && at + 1 < Order.Count()) {
        try {
          inPlace = Order.Compare(item, Order.At(at + 1)) <= 0;
        } catch (const Exception&) {
        }
      }
    } catch (const Exception&) {
      inPlace = false;
    }
  }
  if (inPlace) return;
  if (at >= 0) Order.Items.erase(Order.Items.begin() + at);
  InsertIntoOrder(item);
}

void TCustomPriorityCollection::RebuildOrder() {
  Order.Items.clear();
  Order.Items.reserve(static_cast<size_t>(GetCount()));
  for (int32_t i = 0; i < GetCount(); ++i) Order.Items.push_back(Item(i));
  std::vector<std::pair<std::string, TReferentItem*>> keyed;
  keyed.reserve(Order.Items.size());
  for (TReferentItem* item : Order.Items) keyed.emplace_back(Order.GetItemKey(item), item);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) {
    Order.Items[i] = keyed[i].second;
    if (i > 0 && keyed[i].first == keyed[i - 1].first) ReportDuplicate(keyed[i].second, keyed[i - 1].second);
  }
}

int32_t TCustomPriorityCollection::Push(TReferentItem* x) {
  const int32_t pos = Order.IndexOf(x);
  if (pos < 0) return PriorityOf(x);
  // The run of followers without a gap above them; the end of the order
  // always has room (MaxPriority + 10).
  int32_t k = pos;
  while (int64_t{PriorityAt(k + 1)} - PriorityOf(Order.At(k)) <= 1) ++k;
  int32_t c = PriorityAt(k + 1);
  for (int32_t j = k; j >= pos; --j) {
    TReferentItem* at = Order.At(j);
    const int32_t b = PriorityOf(at);
    const int32_t value = CheckedAdd<int32_t>(b, CheckedSub<int32_t>(c, b) / 2);
    SetPriority(at, value, true);
    c = value;
  }
  return c;
}

void TCustomPriorityCollection::MoveBeforeItem(TReferentItem* item, TReferentItem* target, bool notify) {
  if (target != nullptr && target->GetCollection() != this) return;
  if (item == nullptr || item->GetCollection() != this || GetPriorityPropInfo() == nullptr) return;
  if (notify) {
    const int32_t from = IndexInOrder(item);
    const int32_t to = target ? IndexInOrder(target) : Order.Count();
    if (to < from)
      PriorityMoving(item, GetPrevItem(item), target);
    else
      PriorityMoving(item, target, GetNextItem(item));
  }
  BeforePriorityMove(item, target);
  RemoveFromOrder(item);
  struct Reinsert {
    TCustomPriorityCollection* c;
    TReferentItem* item;
    ~Reinsert() { c->InsertIntoOrder(item); }
  } reinsert{this, item};
  if (target == nullptr) {
    SetPriority(item, CheckedAdd<int32_t>(MaxPriority(), 10), true);
    return;
  }
  const int32_t p = PriorityOf(item);
  const int32_t t = PriorityOf(target);
  const int32_t targetAt = Order.IndexOf(target);
  if (t < p) {
    const int32_t b = PriorityAt(targetAt - 1);
    if (targetAt >= 0 && CheckedSub<int32_t>(t, b) > 1) {
      SetPriority(item, t - CheckedSub<int32_t>(t, b) / 2, true);
    } else {
      Push(target);
      SetPriority(item, t, true);
    }
    return;
  }
  std::string own;
  item->GetSecondaryKey(-1, own);
  if (own.size() < 4) own.resize(4, '\0');
  own.replace(own.size() - 4, 4, "\xFF\xFF\xFF\xFF");
  int32_t insertion = 0;
  Order.SearchKey(own, insertion);
  const int32_t last = insertion - 1;
  if (targetAt < last) {
    const int32_t d = PriorityAt(targetAt + 1);
    if (CheckedSub<int32_t>(d, t) < 2) {
      Push(Order.At(targetAt + 1));
      SetPriority(item, d, true);
    } else {
      SetPriority(item, CheckedAdd<int32_t>(t, CheckedSub<int32_t>(d, t) / 2), true);
    }
  } else {
    SetPriority(item, CheckedAdd<int32_t>(MaxPriority(), 10), true);
  }
}

void TCustomPriorityCollection::ExecuteMoveProc(const std::string& sourceStation, int32_t itemIdent,
                                                int32_t targetIdent, bool local) {
  TReferentItem* item = FindItemWait(itemIdent, false);
  if (item == nullptr) return;
  TReferentItem* target = targetIdent == IllegalIdent ? nullptr : FindItemWait(targetIdent, false);
  if (item != nullptr && target != nullptr && !SameGroup(item, target))
    RaiseRefError(eDifferentGroups, {item->GetItemName(), target->GetItemName()});
  const uint8_t origin = SameText(sourceStation, StationName) ? 0 : 1;
  NotifyBefore(itemIdent, item, targetIdent, target, origin, nPriorityOrderChanged);
  {
    // A failed move tells the listeners with origin 3.
    ScopeFail failed([&] { NotifyAfter(itemIdent, item, targetIdent, target, 3, nPriorityOrderChanged); });
    MoveBeforeItem(item, target, local);
  }
  NotifyAfter(itemIdent, item, targetIdent, target, origin, nPriorityOrderChanged);
}

void TCustomPriorityCollection::ExecuteReplProc(const std::string& source, int32_t procNo, bool fromEvent,
                                                int32_t ident, const std::string& data) {
  TClassifier::ExecuteReplProc(source, procNo, fromEvent, ident, data);
  if (procNo != kMoveProc) return;
  int32_t target = IllegalIdent;
  if (data.size() >= 4) std::memcpy(&target, data.data(), 4);
  ExecuteMoveProc(source, ident, target, !fromEvent);
}

std::string TCustomPriorityCollection::MoveProcData(int32_t targetIdent) {
  std::string data(4, '\0');
  std::memcpy(data.data(), &targetIdent, 4);
  return data;
}

std::optional<int32_t> TCustomPriorityCollection::ServerMoveTarget(TReferentItem* item, int32_t targetIdent) {
  if (item == nullptr) return std::nullopt;
  auto* target = targetIdent == IllegalIdent ? nullptr : Find(targetIdent);
  if (target != nullptr && IndexInOrder(item) < IndexInOrder(target)) {
    const int32_t prev = GetPrevIdent(target);
    if (prev == item->GetIdent()) return std::nullopt;
    targetIdent = prev;
  }
  return targetIdent;
}

std::string TCustomPriorityCollection::GetMoveRollbackInfo(TReferentItem* item) {
  return std::to_string(GetNextIdent(item));
}

// --- overrides

TIdentItem* TCustomPriorityCollection::CreateItem(int32_t ident) {
  TIdentItem* created = nullptr;
  {
    creating_ = true;
    ScopeExit notCreating([this] { creating_ = false; });
    created = TClassifier::CreateItem(ident);
  }
  auto* item = ObjectAs<TReferentItem>(created);
  if (item == nullptr || GetPriorityPropInfo() == nullptr || !IsLoaded()) return created;
  ScopeFail drop([&] {
    RemoveFromOrder(item);
    DeleteAndFree(item);
  });
  SetPriority(item, CheckedAdd<int32_t>(MaxPriority(), 10), false);
  InsertIntoOrder(item);
  return created;
}

void TCustomPriorityCollection::AtInsert(int32_t index, void* item) {
  TClassifier::AtInsert(index, item);
  if (IsLoaded() && !creating_) InsertIntoOrder(static_cast<TReferentItem*>(item));
}

void TCustomPriorityCollection::AtDelete(int32_t index) {
  // Also while not loaded: the order must never keep an item that left.
  auto* item = static_cast<TReferentItem*>(At(index));
  const bool ordered = item != nullptr && Order.IndexOf(item) >= 0;
  if (ordered) RemoveFromOrder(item);
  ScopeFail reinsert([&] {
    if (ordered) InsertIntoOrder(item);
  });
  TClassifier::AtDelete(index);
}

void TCustomPriorityCollection::FreeAll() {
  Order.Items.clear();
  TClassifier::FreeAll();
}

bool TCustomPriorityCollection::CanCopyProperty(const TPropInfo* prop) {
  if (prop != nullptr && SameText(prop->Name, PriorityProperty())) return false;
  return TClassifier::CanCopyProperty(prop);
}

void TCustomPriorityCollection::RebuildIndexes() {
  TClassifier::RebuildIndexes();
  // Empty until loaded: a load rebuilds it once at its end.
  if (IsLoaded()) RebuildOrder();
}

void TCustomPriorityCollection::AddToIndexes(TReferentItem* item) {
  // Reposition rather than a key search: an item back from an edit still
  // stands where its old key put it, so the order around it is not sorted
  // by its new key.
  if (IsLoaded()) Reposition(item);
  TClassifier::AddToIndexes(item);
}

void TCustomPriorityCollection::AfterItemWritten(TReferentItem* item) {
  TClassifier::AfterItemWritten(item);
  if (item != nullptr && GetPriorityPropInfo() != nullptr) SetPriority(item, PriorityOf(item), true);
}

void TCustomPriorityCollection::NotifyAfter(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other,
                                            uint8_t origin, TNotifyChangeType changeType) {
  TClassifier::NotifyAfter(ident, item, value, other, origin, changeType);
  if (item == nullptr) return;
  if (changeType == nInserted && Order.IndexOf(item) < 0)
    InsertIntoOrder(item);
  else if (changeType == nAddedAsChild)
    Reposition(item);
}

}  // namespace vq
