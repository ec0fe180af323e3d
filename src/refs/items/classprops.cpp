#include "refs/items/classprops.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "refs/items/custprops.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {

constexpr const char* kClassPropsUnit = "STANDART/referent";

struct TextLess {
  bool operator()(const std::string& a, const std::string& b) const { return CompareText(a, b) < 0; }
};

// Case-insensitive hashing for lookups by a view, without folding a copy.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ (c >= 'a' && c <= 'z' ? c - 32 : c)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
struct TextEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a.size() == b.size() && SameText(a, b); }
};

// ASCII case-insensitive equality of short texts, inlined on the lookup path.
inline bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    if ((x | 0x20) != (y | 0x20) || (x | 0x20) < 'a' || (x | 0x20) > 'z') return false;
  }
  return true;
}

bool StoredWithCollection(const TObject* instance, const TPropInfo*) {
  auto* item = ObjectAs<TReferentItem>(const_cast<TObject*>(instance));
  return item != nullptr && item->GetCollection() != nullptr;
}

// Every synthetic record of the process, by class name and property name.
struct TRefPropRecords {
  std::mutex m;
  std::map<std::string, std::unique_ptr<TPropInfo>, TextLess> byKey;
};
TRefPropRecords& Records() {
  static TRefPropRecords records;
  return records;
}

// The reference properties of one class (with or without filters) as built
// for a state of its linked collections.
struct TRefPropCache {
  struct Link {
    int32_t RefNo;
    TReferentCollection* Collection;
    uint64_t ItemsStamp;
    uint32_t Version;
  };
  // The entries of one type record, found by the ident in their name when
  // every name has the form "<collection name>^<ident><suffix>".
  struct Family {
    std::string Prefix;  // collection name and "^"
    std::string Suffix;
    // Dense: the record of ident at ident - First; otherwise Sparse, sorted.
    int32_t First = 0;
    std::vector<const TPropInfo*> Dense;
    std::vector<std::pair<int32_t, const TPropInfo*>> Sparse;

    const TPropInfo* ByIdent(int32_t ident) const {
      if (!Dense.empty()) {
        const int64_t at = int64_t{ident} - First;
        return at >= 0 && at < int64_t(Dense.size()) ? Dense[size_t(at)] : nullptr;
      }
      auto it =
          std::lower_bound(Sparse.begin(), Sparse.end(), ident, [](const auto& e, int32_t k) { return e.first < k; });
      return it != Sparse.end() && it->first == ident ? it->second : nullptr;
    }
    // Sorts the entries and picks the dense form when it costs little room.
    bool Seal() {
      std::sort(Sparse.begin(), Sparse.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t i = 1; i < Sparse.size(); ++i)
        if (Sparse[i].first == Sparse[i - 1].first) return false;
      if (Sparse.empty()) return true;
      const int64_t span = int64_t{Sparse.back().first} - Sparse.front().first + 1;
      if (span <= 4 * int64_t(Sparse.size()) + 64) {
        First = Sparse.front().first;
        Dense.assign(size_t(span), nullptr);
        for (const auto& [ident, p] : Sparse) Dense[size_t(ident - First)] = p;
        Sparse.clear();
      }
      return true;
    }
  };
  std::vector<Link> Links;
  TPropInfoList Props;
  std::unordered_map<std::string, const TPropInfo*, TextHash, TextEqual> ByName;
  std::vector<Family> Families;
  // Every name has the family form, and no published or custom property
  // name holds "^": a name with "^" is looked up here first.
  bool ByIdentOnly = true;
  uint64_t CustGeneration = 0;

  // The record of name, or null; ByName when the family form does not hold.
  // caret: the position of the first "^" in name, npos when none.
  const TPropInfo* Find(std::string_view name, size_t caret) const {
    if (!ByIdentOnly) {
      auto it = ByName.find(name);
      return it == ByName.end() ? nullptr : it->second;
    }
    if (caret == std::string_view::npos) return nullptr;
    // The ident as written: an optional "-", then decimal digits without a
    // leading zero (a lone "0" is the group entry).
    const char* at = name.data() + caret + 1;
    const char* end = name.data() + name.size();
    const bool negative = at < end && *at == '-';
    if (negative) ++at;
    const char* digits = at;
    int64_t value = 0;
    while (at < end && *at >= '0' && *at <= '9' && at - digits < 11) value = value * 10 + (*at++ - '0');
    if (at == digits || (*digits == '0' && (at - digits > 1 || negative))) return nullptr;
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return nullptr;
    const std::string_view prefix = name.substr(0, caret + 1);
    const std::string_view suffix(at, static_cast<size_t>(end - at));
    for (const Family& f : Families)
      if (SameAscii(f.Prefix, prefix) && SameAscii(suffix, f.Suffix))
        if (const TPropInfo* p = f.ByIdent(static_cast<int32_t>(value))) return p;
    return nullptr;
  }

  bool IsCurrent() const {
    if (CustGeneration != CustPropsGeneration()) return false;
    for (const Link& l : Links) {
      TReferentCollection* c = nullptr;
      if (l.RefNo >= 0 && l.RefNo < kRefNoCount) c = RefCollectionTable()[size_t(l.RefNo)];
      if (c == nullptr) c = CollectionByRefNo(l.RefNo);
      if (c != l.Collection) return false;
      if (c != nullptr && (c->GetItemsStamp() != l.ItemsStamp || c->GetVersionValue() != l.Version)) return false;
    }
    return true;
  }
};

struct TCacheKey {
  TClass Class;
  bool Filters;
  bool operator==(const TCacheKey&) const = default;
};
struct TCacheKeyHash {
  size_t operator()(const TCacheKey& k) const { return std::hash<const void*>()(k.Class) ^ size_t(k.Filters); }
};

struct TRefPropCaches {
  std::recursive_mutex m;
  std::unordered_map<TClass, std::unique_ptr<TRefPropTypes>> types;
  std::unordered_map<TCacheKey, std::unique_ptr<TRefPropCache>, TCacheKeyHash> byClass;
  // Replaced caches stay alive: a thread may still hold one in its memo.
  std::vector<std::unique_ptr<TRefPropCache>> retired;
};
TRefPropCaches& Caches() {
  static TRefPropCaches caches;
  return caches;
}

struct TCacheMemo {
  TClass Class;
  bool Filters;
  const TRefPropCache* Cache;
};
thread_local TCacheMemo tCacheMemo{nullptr, false, nullptr};

const TRefPropTypes& TypesOf(TClass cls) {
  TRefPropCaches& c = Caches();
  std::unique_ptr<TRefPropTypes>& slot = c.types[cls];
  if (!slot) {
    slot = std::make_unique<TRefPropTypes>();
    TReferentItem::RefPropTypesOfClass(cls, *slot);
  }
  return *slot;
}

std::unique_ptr<TRefPropCache> BuildCache(TClass cls, bool applyFilters) {
  auto cache = std::make_unique<TRefPropCache>();
  for (const TRefPropType& type : TypesOf(cls)) {
    if (type.Getter == nullptr || type.Setter == nullptr) continue;
    TReferentCollection* collection = CollectionByRefNo(type.RefNo);
    cache->Links.push_back({type.RefNo, collection, collection ? collection->GetItemsStamp() : 0,
                            collection ? collection->GetVersionValue() : 0});
    if (collection == nullptr) continue;
    std::vector<std::pair<std::string, TReferentItem*>> items;
    items.reserve(static_cast<size_t>(collection->GetCount()));
    for (int32_t i = 0; i < collection->GetCount(); ++i) {
      auto* item = collection->Item(i);
      if (applyFilters && type.ItemFilter != nullptr && !type.ItemFilter(cls, item)) continue;
      items.emplace_back(item->GetItemName(), item);
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
    TRefPropCache::Family family{collection->GetNameText() + "^", type.NameSuffix, 0, {}, {}};
    auto add = [&](const TPropInfo* p) {
      cache->Props.push_back(p);
      const std::string canonical = family.Prefix + std::to_string(p->Index) + family.Suffix;
      if (!SameText(p->Name, canonical)) cache->ByIdentOnly = false;
      family.Sparse.emplace_back(p->Index, p);
    };
    add(MakeRefPropInfo(cls, &type, nullptr, collection->GetNameText()));
    for (const auto& [name, item] : items) add(MakeRefPropInfo(cls, &type, item, {}));
    if (!family.Seal()) cache->ByIdentOnly = false;
    cache->Families.push_back(std::move(family));
  }
  cache->ByName.reserve(cache->Props.size());
  for (const TPropInfo* p : cache->Props) cache->ByName.emplace(p->Name, p);
  cache->CustGeneration = CustPropsGeneration();
  TPropInfoList custom;
  CustomPropsOfClass(cls, custom, 0);
  for (const TPropInfo* p : cls->Properties())
    if (p->Name.find('^') != std::string::npos) cache->ByIdentOnly = false;
  for (const TPropInfo* p : custom)
    if (p->Name.find('^') != std::string::npos) cache->ByIdentOnly = false;
  return cache;
}

[[gnu::noinline]] const TRefPropCache* CurrentCacheSlow(TClass cls, bool applyFilters) {
  TRefPropCaches& c = Caches();
  std::lock_guard lock(c.m);
  std::unique_ptr<TRefPropCache>& slot = c.byClass[TCacheKey{cls, applyFilters}];
  if (!slot || !slot->IsCurrent()) {
    if (slot) c.retired.push_back(std::move(slot));
    slot = BuildCache(cls, applyFilters);
  }
  tCacheMemo = {cls, applyFilters, slot.get()};
  return slot.get();
}

inline const TRefPropCache* CurrentCache(TClass cls, bool applyFilters) {
  const TCacheMemo& memo = tCacheMemo;
  if (memo.Class == cls && memo.Filters == applyFilters && memo.Cache->IsCurrent()) [[likely]]
    return memo.Cache;
  return CurrentCacheSlow(cls, applyFilters);
}

inline bool KindFits(const TPropInfo* prop, TTypeKinds kinds) { return kinds.Empty() || kinds.Contains(prop->Kind); }

bool IsReferentClass(TClass cls) { return cls->InheritsFrom(TReferentItem::StaticClass()); }

}  // namespace

TClass GetItemPropsClass(TObject* object) {
  if (object == nullptr) return nullptr;
  if (auto* item = ObjectAs<TReferentItem>(object)) return item->GetRealClass();
  return object->ClassType();
}

const TPropInfo* MakeRefPropInfo(TClass cls, const TRefPropType* type, TReferentItem* linkedItem,
                                 const std::string& collectionName) {
  if (cls == nullptr || type == nullptr)
    AssertFailed("MakeRefPropInfo: no class or type record", kClassPropsUnit, __LINE__);
  const std::string name = linkedItem ? linkedItem->GetRefPropName(*type) : collectionName + "^0" + type->NameSuffix;
  TRefPropRecords& records = Records();
  std::lock_guard lock(records.m);
  std::unique_ptr<TPropInfo>& slot = records.byKey[cls->ClassName() + "." + name];
  if (!slot) slot = std::make_unique<TPropInfo>();
  TPropInfo& info = *slot;
  info.PropType = type->TypeInfo;
  info.Name = name;
  info.GetAccess = TAccessKind::IndexedMethod;
  info.SetAccess = TAccessKind::IndexedMethod;
  info.Getter = type->Getter;
  info.Setter = type->Setter;
  info.StoredConst = true;
  info.StoredProc = &StoredWithCollection;
  info.Default = kNoDefault;
  info.Index = linkedItem ? linkedItem->GetIdent() : 0;
  info.NameIndex = static_cast<int16_t>(type->RefNo);
  info.Kind = type->TypeInfo ? type->TypeInfo->Kind : tkUnknown;
  info.Family = FamilyOfKind(info.Kind);
  info.DeclaringClass = cls;
  return &info;
}

int32_t GetRefPropsPropInfos(TClass cls, TPropInfoList& list, int32_t start, bool applyFilters) {
  if (start < 0) start = 0;
  if (list.size() > size_t(start)) list.resize(size_t(start));
  if (cls == nullptr || !IsReferentClass(cls)) return 0;
  const TRefPropCache* cache = CurrentCache(cls, applyFilters);
  list.insert(list.end(), cache->Props.begin(), cache->Props.end());
  return static_cast<int32_t>(cache->Props.size());
}

int32_t GetClassPropList(TClass cls, TPropInfoList& list, bool applyFilters) {
  list.clear();
  if (cls == nullptr) return 0;
  list.assign(cls->Properties().begin(), cls->Properties().end());
  if (IsReferentClass(cls)) GetRefPropsPropInfos(cls, list, static_cast<int32_t>(list.size()), applyFilters);
  CustomPropsOfClass(cls, list, static_cast<int>(list.size()));
  return static_cast<int32_t>(list.size());
}

int32_t GetClassPropListFiltered(TClass cls, TPropInfoList& list) { return GetClassPropList(cls, list, true); }

int32_t GetObjectPropList(TObject* object, TPropInfoList& list, bool applyFilters) {
  list.clear();
  if (object == nullptr) return 0;
  return GetClassPropList(GetItemPropsClass(object), list, applyFilters);
}

const TPropInfo* GetClassPropInfo(TClass cls, std::string_view name, TTypeKinds kinds, bool applyFilters) {
  if (cls == nullptr) return nullptr;
  if (!IsReferentClass(cls)) {
    const TPropInfo* prop = cls->FindProperty(name);
    return prop && KindFits(prop, kinds) ? prop : nullptr;
  }
  // A name with "^" is no published or custom one when the cache says so:
  // the reference properties answer alone.
  size_t caret = std::string_view::npos;
  for (size_t i = 0; i < name.size(); ++i)
    if (name[i] == '^') {
      caret = i;
      break;
    }
  if (caret != std::string_view::npos) {
    const TRefPropCache* cache = CurrentCache(cls, applyFilters);
    if (cache->ByIdentOnly) {
      const TPropInfo* prop = cache->Find(name, caret);
      return prop && KindFits(prop, kinds) ? prop : nullptr;
    }
  }
  // Published, then custom: one probe of the item's name table.
  if (const TPropInfo* prop = TReferentItem::FindItemProperty(cls, name)) return KindFits(prop, kinds) ? prop : nullptr;
  const TPropInfo* prop = CurrentCache(cls, applyFilters)->Find(name, caret);
  return prop && KindFits(prop, kinds) ? prop : nullptr;
}

const TPropInfo* GetObjectPropInfo(TObject* object, std::string_view name, TTypeKinds kinds, bool applyFilters) {
  if (object == nullptr) return nullptr;
  return GetClassPropInfo(object->ClassType(), name, kinds, applyFilters);
}

}  // namespace vq
