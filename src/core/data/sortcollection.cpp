#include "core/data/sortcollection.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "rtl/filer.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "rtl/variant.h"

namespace vq {
namespace {

const TIdentItem* AsItem(const void* p) { return static_cast<const TIdentItem*>(p); }

// Holds a collection's own lock for a scope.
class CollectionLock {
 public:
  explicit CollectionLock(TSortCollection& c) : c_(c) { c_.Lock(); }
  ~CollectionLock() { c_.Unlock(); }
  CollectionLock(const CollectionLock&) = delete;
  CollectionLock& operator=(const CollectionLock&) = delete;

 private:
  TSortCollection& c_;
};

[[noreturn]] void SortCollAssert(const char* what, int line) { AssertFailed(what, "STANDART/SortColl", line); }

// Smaller collections stay in the core's cache: reading ahead gains nothing.
constexpr int32_t kReadAheadItems = 4096;

}  // namespace

VQ_BEGIN_CLASS(TIdentItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TIntegerID)
VQ_END_CLASS

VQ_BEGIN_CLASS(TSortCollection)
VQ_END_CLASS

VQ_BEGIN_CLASS(TIntValuesList)
VQ_END_CLASS

// ---- TIdentItem -------------------------------------------------------------

namespace {

bool IsStringKind(TTypeKind k) { return k == tkString || k == tkLString || k == tkWString; }

}  // namespace

void TIdentItem::RemoveFromCollection() {
  if (TSortCollection* owner = GetOwnerCollection()) owner->Delete(this);
}

void TIdentItem::BeforeDestruction() {
  TSortCollection* owner = GetOwnerCollection();
  if (owner == nullptr || owner->IsClearing()) return;
  try {
    RemoveFromCollection();
  } catch (const EAssertionFailed&) {
    // Another item holds the key of a unique-key owner: this one was never
    // inserted (a refused duplicate), so there is nothing to unlink.
  }
}

std::string TIdentItem::GetDebugName() const { return ClassName() + " #" + std::to_string(GetIdent()); }

TPersistent* TIdentItem::GetOwner() const { return GetOwnerCollection(); }

std::string TIdentItem::GetNamePath() const {
  if (TSortCollection* owner = GetOwnerCollection())
    return owner->GetNamePath() + "[" + std::to_string(GetIdent()) + "]";
  return ClassName() + "(" + std::to_string(GetIdent()) + ")";
}

int32_t TIdentItem::IndexInOwner() const {
  TSortCollection* owner = GetOwnerCollection();
  int32_t index;
  if (owner == nullptr || !owner->SearchIdent(GetIdent(), index)) return -1;
  return index;
}

void TIdentItem::Assign(TPersistent* source) {
  if (source != nullptr && source->InheritsFrom(TIdentItem::StaticClass())) {
    AssignProps(source);
    return;
  }
  TPersistent::Assign(source);
}

void TIdentItem::AssignProps(TPersistent* source, const TStrings* names) {
  TClass common = source ? CommonPropClass(this, source) : nullptr;
  if (common == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  for (const TPropInfo* prop : common->Properties()) {
    if (names != nullptr && names->IndexOf(prop->Name) < 0) continue;
    AssignProperty(source, prop);
  }
}

void TIdentItem::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (!prop->HasGetter()) return;
  if (!prop->HasSetter() && prop->Kind != tkClass) return;
  if (!IsStoredProp(source, prop)) return;
  if (CopyPlainProp(source, this, prop)) return;
  switch (prop->Kind) {
    case tkClass: {
      auto* from = ObjectAs<TPersistent>(GetObjectProp(source, prop));
      auto* to = ObjectAs<TPersistent>(GetObjectProp(this, prop));
      if (from == nullptr || to == nullptr) break;
      try {
        to->Assign(from);
      } catch (const EConvertError&) {
        // Unrelated nested objects are left as they are.
      }
      break;
    }
    default:
      break;
  }
}

bool TIdentItem::IsDifferent(TIdentItem* other) { return PropertiesDiffer(this, other); }

bool PropertiesDiffer(TPersistent* a, TPersistent* b) {
  if (a == nullptr || b == nullptr) return a != b;
  if (a->ClassType() != b->ClassType()) return true;
  for (const TPropInfo* prop : a->ClassType()->Properties()) {
    if (!prop->HasGetter()) continue;
    const TTypeKind k = prop->Kind;
    if (IsOrdKind(k) || k == tkInt64) {
      if (GetInt64Prop(a, prop) != GetInt64Prop(b, prop)) return true;
    } else if (IsStringKind(k)) {
      if (GetStrProp(a, prop) != GetStrProp(b, prop)) return true;
    } else if (k == tkClass) {
      TObject* x = GetObjectProp(a, prop);
      TObject* y = GetObjectProp(b, prop);
      if (x == nullptr || y == nullptr) {
        if (x != y) return true;
        continue;
      }
      if (x->ClassType() != y->ClassType()) return true;
      if (auto* sx = ObjectAs<TSortCollection>(x)) {
        if (sx->IsDifferent(static_cast<TSortCollection*>(y))) return true;
      } else if (auto* cx = ObjectAs<TCollection>(x)) {
        auto* cy = static_cast<TCollection*>(y);
        if (cx->ItemClass() != cy->ItemClass() || cx->Count() != cy->Count()) return true;
        for (int i = 0; i < cx->Count(); ++i)
          if (PropertiesDiffer(cx->Items(i), cy->Items(i))) return true;
      } else if (auto* px = ObjectAs<TPersistent>(x)) {
        if (PropertiesDiffer(px, static_cast<TPersistent*>(y))) return true;
      }
    }
  }
  return false;
}

void TIntegerID::SetIdent(int32_t value) {
  TSortCollection* owner = GetOwnerCollection();
  if (owner == nullptr) {
    Ident = value;
    return;
  }
  CollectionLock guard(*owner);
  const int32_t previous = Ident;
  RemoveFromCollection();
  Ident = value;
  // A refused duplicate must not drop the item out of its collection: it
  // goes back under its old ident, whose place is free again.
  bool inserted = false;
  {
    ScopeFail undo([&] {
      Ident = previous;
      owner->InsertSorted(this);
    });
    inserted = owner->InsertSorted(this) >= 0;
  }
  if (!inserted) {
    Ident = previous;
    owner->InsertSorted(this);
  }
}

// ---- TSortCollection ----------------------------------------------------------

TSortCollection::TSortCollection() : TBCollection(128, 384) { MirrorKeys(); }

int32_t TSortCollection::ItemKey(const void* item) const { return item ? AsItem(item)->GetIdent() : 0; }

bool TSortCollection::SearchIdentNoLock(int32_t ident, int32_t& index) const {
  const int32_t* keys = Keys.data();
  const int32_t* at = std::lower_bound(keys, keys + Count, ident);
  index = int32_t(at - keys);
  return index < Count && *at == ident;
}

TSortCollection::~TSortCollection() { FreeAll(); }

void TSortCollection::FreeItem(void* item) {
  if (item != nullptr) static_cast<TIdentItem*>(item)->Free();
}

int TSortCollection::Compare(const void* key1, const void* key2) {
  const int32_t a = AsItem(key1)->GetIdent();
  const int32_t b = AsItem(key2)->GetIdent();
  return a > b ? 1 : (a < b ? -1 : 0);
}

void TSortCollection::AtInsert(int32_t index, void* item) {
  std::lock_guard guard(lock_);
  TBCollection::AtInsert(index, item);
}

void TSortCollection::FreeAll() {
  std::lock_guard guard(lock_);
  Clearing = true;
  ScopeExit cleanup([&] { Clearing = false; });
  TBCollection::FreeAll();
}

bool TSortCollection::Search(const void* key, int32_t& index) {
  std::lock_guard guard(lock_);
  if (key == nullptr || Clearing) {
    index = 0;
    return false;
  }
  return SearchIdentNoLock(AsItem(key)->GetIdent(), index);
}

int32_t TSortCollection::InsertSorted(void* item) {
  std::lock_guard guard(lock_);
  int32_t index;
  if (Search(item, index)) {
    if (Duplicates == dupIgnore) return -1;
    if (Duplicates == dupError) {
      DuplicateError(AsItem(item)->GetIdent());
      return -1;
    }
  }
  AtInsert(index, item);
  return index;
}

bool TSortCollection::SearchIdent(int32_t ident, int32_t& index) {
  std::lock_guard guard(lock_);
  if (Clearing) {
    index = 0;
    return false;
  }
  return SearchIdentNoLock(ident, index);
}

TIdentItem* TSortCollection::FindItem(int32_t ident) {
  std::lock_guard guard(lock_);
  if (Clearing) return nullptr;
  // A write asks for its item several times in a row (check, lock, apply),
  // and a list of writes asks in ident order: the place last found, or the
  // one after it, answers while it holds the first item of that ident.
  const int32_t* keys = Keys.data();
  for (int32_t index = lastFound_; index <= lastFound_ + 1 && index < Count; ++index) {
    if (keys[index] != ident) continue;
    if (index > 0 && keys[index - 1] == ident) break;
    // A step forward in a collection too large for the core's cache: the
    // walk will want the item two places on, whose memory is asked for now.
    if (index > lastFound_ && Count >= kReadAheadItems && index + 2 < Count) {
      const char* ahead = static_cast<const char*>(Items[size_t(index + 2)]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      __builtin_prefetch(ahead + 128);
    }
    lastFound_ = index;
    return static_cast<TIdentItem*>(Items[size_t(index)]);
  }
  int32_t index;
  if (!SearchIdentNoLock(ident, index)) return nullptr;
  lastFound_ = index;
  return static_cast<TIdentItem*>(Items[size_t(index)]);
}

int32_t TSortCollection::IndexOfIdent(int32_t ident) const {
  for (int32_t i = Count - 1; i >= 0; --i)
    if (Keys[size_t(i)] == ident) return i;
  return -1;
}

TIdentItem* TSortCollection::CreateItem(int32_t ident) {
  if (ItemClass == nullptr) return nullptr;
  std::unique_ptr<TObject> made = ItemClass->Create();
  auto* item = ObjectAs<TIdentItem>(made.get());
  if (item == nullptr) throw EInvalidCast(ItemClass->ClassName() + " is not a TIdentItem");
  made.release();
  ScopeFail undo([&] { item->Free(); });
  item->Create(ident);
  std::lock_guard guard(lock_);
  // Loading in ident order appends without a search.
  if (Count == 0 || Keys[size_t(Count - 1)] < item->GetIdent()) {
    AtInsert(Count, item);
  } else if (InsertSorted(item) < 0) {
    item->Free();
    return nullptr;
  }
  return item;
}

TIdentItem* TSortCollection::CreateItemOfClass(int32_t ident, TClass cls) {
  if (ItemClass == nullptr || cls == nullptr || !cls->InheritsFrom(ItemClass))
    throw EInvalidCast((cls ? cls->ClassName() : std::string("nil")) + " is not an item class of " + ClassName());
  RestoreOnExit itemClassScope(ItemClass, cls);
  return CreateItem(ident);
}

int32_t TSortCollection::SlotOf(const TIdentItem* item) {
  int32_t index;
  if (!Search(item, index)) return -1;
  if (Duplicates == dupAccept) {
    const int32_t ident = Keys[size_t(index)];
    for (; index < Count && Keys[size_t(index)] == ident; ++index)
      if (Items[size_t(index)] == item) return index;
    return -1;
  }
  if (Items[size_t(index)] != item) SortCollAssert("Another item holds the key of the item to remove", __LINE__);
  return index;
}

void TSortCollection::Delete(TIdentItem* item) {
  std::lock_guard guard(lock_);
  const int32_t index = SlotOf(item);
  if (index >= 0) AtDelete(index);
}

void TSortCollection::DeleteAndFree(TIdentItem* item) {
  if (item == nullptr) return;
  {
    std::lock_guard guard(lock_);
    int32_t index;
    while (Search(item, index)) {
      if (Items[size_t(index)] == item)
        AtDelete(index);
      else
        AtFree(index);
    }
  }
  item->Free();
}

void TSortCollection::DeleteByIdent(int32_t ident) {
  int32_t index;
  while (SearchIdent(ident, index)) {
    TIdentItem* item = GetItem(index);
    if (!BeforeItemChange(item, 1)) break;
    {
      std::lock_guard guard(lock_);
      const int32_t slot = SlotOf(item);
      if (slot >= 0) AtDelete(slot);
    }
    item->Free();
  }
}

void TSortCollection::DuplicateError(int32_t key) {
  throw EListError("Item with key " + std::to_string(key) + " already exists in collection " + GetCollectionName());
}

std::string TSortCollection::GetDebugName() const {
  return GetCollectionName() + "(" + std::to_string(Count) + " items)";
}

void TSortCollection::AssignSettings(TSortCollection* other) {
  SetItemClass(other->ItemClass);
  Duplicates = other->Duplicates;
}

std::string TSortCollection::GetItemClassName() const { return ItemClass ? ItemClass->ClassName() : std::string(); }

void TSortCollection::SetItemClassName(std::string_view name) {
  TClass cls = FindClass(name);
  if (cls->InheritsFrom(TIdentItem::StaticClass())) SetItemClass(cls);
}

bool TSortCollection::IsDifferent(TSortCollection* other) {
  if (PropertiesDiffer(this, other) || Count != other->Count) return true;
  for (int32_t i = 0; i < Count; ++i)
    if (GetItem(i)->IsDifferent(other->GetItem(i))) return true;
  return false;
}

void TSortCollection::Assign(TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    SetItemClass(nullptr);
    FreeAll();
    return;
  }
  auto* other = ObjectAs<TSortCollection>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  AssignSettings(other);
  FreeAll();
  std::lock_guard guard(lock_);
  for (int32_t i = 0; i < other->GetCount(); ++i) {
    TIdentItem* from = other->GetItem(i);
    if (TIdentItem* to = CreateItem(from->GetIdent())) to->Assign(from);
  }
}

// ---- TIntValuesList -----------------------------------------------------------

void TIntValuesList::Assign(TPersistent* source) {
  if (auto* other = ObjectAs<TIntValuesList>(source)) {
    if (other != this) LoadFromString(other->SaveToString());
    return;
  }
  TPersistent::Assign(source);
}

void TIntValuesList::DefineProperties(TFiler& filer) {
  filer.DefineProperty("Data", MethodOf<&TIntValuesList::ReadData>(this), MethodOf<&TIntValuesList::WriteData>(this),
                       true);
}

void TIntValuesList::ReadData(TReader& reader) { LoadFromString(reader.ReadAnsiString()); }

void TIntValuesList::WriteData(TWriter& writer) { writer.WriteAnsiString(SaveToString()); }

TIntValuesList::TIntValuesList(int32_t columns) : TBCollection(20, 100), Columns(columns < 1 ? 1 : columns) {}

TIntValuesList::~TIntValuesList() { FreeAll(); }

void TIntValuesList::FreeItem(void* item) {
  if (Columns > 1) delete[] static_cast<int32_t*>(item);
}

int TIntValuesList::Compare(const void* key1, const void* key2) {
  if (Columns == 1) {
    const auto a = int32_t(reinterpret_cast<intptr_t>(key1));
    const auto b = int32_t(reinterpret_cast<intptr_t>(key2));
    return a > b ? 1 : (a < b ? -1 : 0);
  }
  const auto* a = static_cast<const int32_t*>(key1);
  const auto* b = static_cast<const int32_t*>(key2);
  for (int32_t c = 0; c < Columns; ++c)
    if (a[c] != b[c]) return a[c] > b[c] ? 1 : -1;
  return 0;
}

void* TIntValuesList::MakeRow(std::span<const int32_t> values) const {
  if (Columns == 1) return reinterpret_cast<void*>(intptr_t(values.empty() ? 0 : values[0]));
  auto* row = new int32_t[size_t(Columns)]();
  std::memcpy(row, values.data(), sizeof(int32_t) * std::min(values.size(), size_t(Columns)));
  return row;
}

const int32_t* TIntValuesList::Row(int32_t index) const { return static_cast<const int32_t*>(At(index)); }

bool TIntValuesList::Find(std::span<const int32_t> values, int32_t& index) {
  if (Columns == 1) return Search(MakeRow(values), index);
  std::vector<int32_t> row(size_t(Columns), 0);
  std::memcpy(row.data(), values.data(), sizeof(int32_t) * std::min(values.size(), row.size()));
  return Search(row.data(), index);
}

bool TIntValuesList::Contains(std::span<const int32_t> values) {
  if (values.size() < size_t(Columns) || values.empty()) throw ERangeError("Range check error");
  int32_t index;
  return Find(values, index);
}

void TIntValuesList::Remove(std::span<const int32_t> values) {
  if (values.size() < size_t(Columns) || values.empty()) throw ERangeError("Range check error");
  int32_t index;
  if (Find(values, index)) AtFree(index);
}

void TIntValuesList::AddValues(std::span<const int32_t> values) {
  if (values.empty()) throw ERangeError("Range check error");
  int32_t index;
  if (Find(values, index)) return;
  void* row = MakeRow(values);
  ScopeFail undo([&] { FreeItem(row); });
  AtInsert(index, row);
}

void TIntValuesList::AppendValues(std::span<const int32_t> values) {
  void* row = MakeRow(values);
  ScopeFail undo([&] { FreeItem(row); });
  AtInsert(Count, row);
}

int32_t TIntValuesList::GetValue(int32_t column, int32_t row) const {
  if (row < 0 || row >= Count || column < 0 || column >= Columns) return 0;
  if (Columns == 1) return int32_t(reinterpret_cast<intptr_t>(At(row)));
  return Row(row)[column];
}

void TIntValuesList::GetRowValues(int32_t row, std::span<int32_t> values) const {
  for (size_t c = 0; c < values.size(); ++c) values[c] = GetValue(int32_t(c), row);
}

std::string TIntValuesList::SaveToString() const {
  std::string out;
  out.reserve(size_t(Count) * size_t(Columns) * 4);
  for (int32_t r = 0; r < Count; ++r) {
    for (int32_t c = 0; c < Columns; ++c) {
      const auto v = uint32_t(GetValue(c, r));
      for (int shift = 0; shift < 32; shift += 8) out.push_back(char((v >> shift) & 0xFF));
    }
  }
  return out;
}

void TIntValuesList::LoadFromString(std::string_view bytes) {
  FreeAll();
  const size_t rowBytes = size_t(Columns) * 4;
  const size_t rows = bytes.size() / rowBytes;
  SetLimit(int32_t(rows));
  std::vector<int32_t> row(static_cast<size_t>(Columns));
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < size_t(Columns); ++c) {
      const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + r * rowBytes + c * 4);
      row[c] = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    }
    AppendValues(row);
  }
}

}  // namespace vq
