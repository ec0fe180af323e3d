#include "refs/items/referent.h"
#include "refs/items/storedscope.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "core/system/tasks.h"
#include "core/text/datalangs.h"
#include "core/text/localize.h"
#include "core/values/rttiutls.h"
#include "refs/items/classprops.h"
#include "refs/items/custprops.h"
#include "refs/items/freeditems.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refregistry.h"
#include "refs/items/validators.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

namespace {

tErrorDescr eExtraLeaveRPC{.Code = 362, .NoLastError = 1, .Format = "Extra LeaveRPCMode for item of item %s"};
tErrorDescr eRPCNotTrusted{.Code = 465,
                           .NoLastError = 1,
                           .Repeat = 10,
                           .Format = "EnterRPCMode called from non-trusted thread for item %s, purpose: %s"};
tErrorDescr eItemNoCollection{
    .Code = 371, .Raise = 1, .NoLastError = 1, .Format = "Collection not defined. Item class %s, Ident=%d"};
tErrorDescr eIdentTaken{.Code = 413,
                        .Raise = 1,
                        .NoLastError = 1,
                        .Format = "Can not change ident to %d, item with the same ident already exists."};
tErrorDescr eChildsExist{.Code = 422,
                         .Raise = 1,
                         .NoLastError = 1,
                         .Format = "Error changing ident of %s(%s) to %d, childs exist in collection %s."};
tErrorDescr eTraceOrd{.Code = 33, .NoLastError = 1, .Format = "TReferentItem.iGetOrdProperty %s(%s)"};
tErrorDescr eTraceInt64{.Code = 33, .NoLastError = 1, .Format = "TReferentItem.iGetInt64Property %s(%s)"};
tErrorDescr eTraceStr{.Code = 33, .NoLastError = 1, .Format = "TReferentItem.iGetStrProperty %s %s(%s)"};
tErrorDescr eTraceDouble{.Code = 33, .NoLastError = 1, .Format = "TReferentItem.iGetDoubleProperty %s %s(%s)"};

constexpr double kMsPerDay = 86400000.0;

bool IsDateTimeType(const TTypeInfo* type) {
  for (const TTypeInfo* t = type; t != nullptr; t = t->Underlying)
    if (t == TypeInfo_TDateTime() || SameText(t->Name, "TDateTime")) return true;
  return false;
}

// --- property lookup by name, cached per class

// Property names are at most 255 bytes; a longer name matches nothing.
constexpr std::size_t kMaxPropName = 255;
constexpr std::size_t kNameWords = (kMaxPropName + 8) / 8;

// ASCII upper case of eight bytes at once; bytes from 0x80 stay as they are.
inline uint64_t UpperWord(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  constexpr uint64_t high = 0x8080808080808080ull;
  const uint64_t ascii = ~w & high;
  const uint64_t low7 = w & ~high;
  const uint64_t atLeastA = (low7 + ones * (0x80 - 'a')) & ascii;
  const uint64_t aboveZ = (low7 + ones * (0x80 - 'z' - 1)) & ascii;
  return w - ((atLeastA & ~aboveZ) >> 2);
}

// The first n (1..8) bytes of p as a little-endian word, zero-padded, without
// reading past p + n.
inline uint64_t LoadTail(const char* p, std::size_t n) {
  if (n >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return uint64_t(lo) | (uint64_t(hi) << (8 * (n - 4)));
  }
  const auto b = [p](std::size_t i) { return uint64_t(static_cast<unsigned char>(p[i])); };
  return b(0) | (b(n / 2) << (8 * (n / 2))) | (b(n - 1) << (8 * (n - 1)));
}

// A name folded to upper case in whole words, on the stack: lookups by name
// neither allocate nor compare byte by byte.
struct TFoldedName {
  uint64_t Words[kNameWords];
  uint32_t Count = 0;  // words used
  uint32_t Length = 0;
  uint64_t Hash = 0;

  // False for a name no property can have (empty or too long).
  bool Fold(std::string_view name) {
    if (name.empty() || name.size() > kMaxPropName) return false;
    Length = static_cast<uint32_t>(name.size());
    uint64_t h = Length * 0x9E3779B97F4A7C15ull;
    std::size_t at = 0;
    for (; name.size() - at > 8; at += 8) {
      uint64_t w;
      std::memcpy(&w, name.data() + at, 8);
      Words[Count++] = w = UpperWord(w);
      h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    }
    const uint64_t w = UpperWord(LoadTail(name.data() + at, name.size() - at));
    Words[Count++] = w;
    Hash = Count == 1 ? HashOneWord(w, Length) : Finish(h, w);
    return true;
  }
  static uint64_t Finish(uint64_t h, uint64_t lastWord) {
    h = (h ^ lastWord) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 29);
  }
  // Hash of a name of one word (1..8 bytes), equal to Fold's. word may be
  // folded or not: setting bit 5 of every byte makes both cases hash alike,
  // so a lookup hashes the raw word while it folds it.
  static uint64_t HashOneWord(uint64_t word, uint32_t length) {
    const unsigned __int128 p =
        static_cast<unsigned __int128>((word | 0x2020202020202020ull) ^ length) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint64_t>(p >> 64) ^ static_cast<uint64_t>(p);
  }
};

// Open addressing over the published and custom properties of one class.
// Slots keep the folded first word and length for a quick reject; longer
// names keep their further words in one shared pool.
struct TPropNameTable {
  struct Slot {
    const TPropInfo* Prop = nullptr;
    uint64_t FirstWord = 0;
    uint32_t Length = 0;
    uint32_t RestAt = 0;  // index of the second word in Rest
  };
  uint64_t Generation = 0;
  std::vector<Slot> Slots;
  std::vector<uint64_t> Rest;
  uint64_t Mask = 0;

  bool Matches(const Slot& s, const TFoldedName& n) const {
    if (s.Length != n.Length || s.FirstWord != n.Words[0]) return false;
    for (uint32_t i = 1; i < n.Count; ++i)
      if (Rest[s.RestAt + i - 1] != n.Words[i]) return false;
    return true;
  }
  void Add(const TPropInfo* prop) {
    TFoldedName n;
    if (!n.Fold(prop->Name)) return;
    for (uint64_t i = n.Hash & Mask;; i = (i + 1) & Mask) {
      Slot& s = Slots[i];
      if (s.Prop == nullptr) {
        s = {prop, n.Words[0], n.Length, static_cast<uint32_t>(Rest.size())};
        Rest.insert(Rest.end(), n.Words + 1, n.Words + n.Count);
        return;
      }
      if (Matches(s, n)) return;  // the first one wins
    }
  }
  // Inline: the one-word probe is the whole cost of a read by name.
  const TPropInfo* Find(std::string_view name) const {
    if (name.size() - 1 < 8) [[likely]] {
      // Most names fit one word: no fold buffer, two compares per probe.
      const auto length = static_cast<uint32_t>(name.size());
      const uint64_t raw = LoadTail(name.data(), length);
      const uint64_t w = UpperWord(raw);
      for (uint64_t i = TFoldedName::HashOneWord(raw, length) & Mask;; i = (i + 1) & Mask) {
        const Slot& s = Slots[i];
        if (s.Prop == nullptr) return nullptr;
        if (s.FirstWord == w && s.Length == length) return s.Prop;
      }
    }
    return FindLong(name);
  }
  [[gnu::noinline]] const TPropInfo* FindLong(std::string_view name) const {
    TFoldedName n;
    if (!n.Fold(name)) return nullptr;
    for (uint64_t i = n.Hash & Mask;; i = (i + 1) & Mask) {
      const Slot& s = Slots[i];
      if (s.Prop == nullptr) return nullptr;
      if (Matches(s, n)) return s.Prop;
    }
  }
};

std::unique_ptr<TPropNameTable> BuildTable(TClass cls, uint64_t generation) {
  std::vector<const TPropInfo*> custom;
  CustomPropsOfClass(cls, custom, 0);
  auto table = std::make_unique<TPropNameTable>();
  table->Generation = generation;
  std::size_t size = 8;
  while (size < 2 * (cls->Properties().size() + custom.size() + 1)) size *= 2;
  table->Slots.resize(size);
  table->Mask = size - 1;
  for (const TPropInfo* p : cls->Properties()) table->Add(p);
  for (const TPropInfo* p : custom) table->Add(p);
  return table;
}

struct TPropTables {
  std::shared_mutex m;
  std::unordered_map<TClass, std::unique_ptr<TPropNameTable>> byClass;
  // Replaced tables stay alive: a thread may still hold one in its memo.
  std::vector<std::unique_ptr<TPropNameTable>> retired;
};

TPropTables& PropTables() {
  static TPropTables tables;
  return tables;
}

// The table a thread used last: repeated reads on one class skip the map.
struct TTableMemo {
  TClass Class;
  const TPropNameTable* Table;
  uint64_t Generation;
};
thread_local TTableMemo tTableMemo{nullptr, nullptr, 0};

[[gnu::noinline]] const TPropNameTable* TableOfSlow(TClass cls, uint64_t generation) {
  TTableMemo& memo = tTableMemo;
  TPropTables& t = PropTables();
  {
    std::shared_lock lock(t.m);
    auto it = t.byClass.find(cls);
    if (it != t.byClass.end() && it->second->Generation == generation) {
      memo = {cls, it->second.get(), generation};
      return memo.Table;
    }
  }
  // Built outside the lock: enumerators may run arbitrary code.
  std::unique_ptr<TPropNameTable> built = BuildTable(cls, generation);
  std::unique_lock lock(t.m);
  std::unique_ptr<TPropNameTable>& slot = t.byClass[cls];
  if (slot && slot->Generation == generation) {
    memo = {cls, slot.get(), generation};
    return memo.Table;
  }
  if (slot) t.retired.push_back(std::move(slot));
  slot = std::move(built);
  memo = {cls, slot.get(), generation};
  return memo.Table;
}

inline const TPropNameTable* TableOf(TClass cls) {
  const uint64_t generation = CustPropsGeneration();
  const TTableMemo& memo = tTableMemo;
  if (memo.Class == cls && memo.Generation == generation) [[likely]]
    return memo.Table;
  return TableOfSlow(cls, generation);
}

// FindItemProperty, inlined into the readers by name: one call per read
// resolves the class, the table and the slot.
[[gnu::always_inline]] inline const TPropInfo* FindInClass(TClass cls, std::string_view name) {
  if (cls == nullptr) [[unlikely]]
    return nullptr;
  return TableOf(cls)->Find(name);
}

// Out of line so the message building stays off the read path.
[[noreturn, gnu::noinline, gnu::cold]] void RaiseOrdRange(int64_t v, const TPropInfo* prop) {
  throw ERangeError("Value " + std::to_string(v) + " of " + prop->Name + " does not fit in 32 bits");
}

// Answers GetRealClass for reference items to the custom-property registry.
class TReferentItemResolver final : public IItemDataTypeResolver {
 public:
  int32_t QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  int32_t _AddRef() override { return 1; }
  int32_t _Release() override { return 1; }
  bool ResolveDataType(TObject* instance, TClass& cls) override {
    auto* item = ObjectAs<TReferentItem>(instance);
    if (item == nullptr) return false;
    cls = item->GetRealClass();
    return true;
  }
};

const bool gResolverRegistered = [] {
  static TReferentItemResolver resolver;
  RegisterDataTypeResolver(&resolver);
  return true;
}();

}  // namespace

int32_t CopyStrToBuf(const std::string& text, char* buffer, int32_t length) {
  if (buffer == nullptr || length <= 0) return 0;
  if (text.empty()) {
    buffer[0] = '\0';
    return 0;
  }
  const auto n = static_cast<int32_t>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(length)));
  std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
  if (n < length) {
    buffer[n] = '\0';
    return n + 1;
  }
  return n;
}

VQ_BEGIN_CLASS(TReferentItem)
VQ_PROP(ItemIdent, &TReferentItem::Ident, nullptr);
VQ_PROP(SourceIdent, &TReferentItem::GetSourceIdent, &TReferentItem::SetSourceIdent)
    .Stored<&TReferentItem::IsSourceIdentStored>();
VQ_PROP_T(GUIDString, VQ_TYPEINFO(TGUIDString), &TReferentItem::GetGUIDStringIfStored, &TReferentItem::SetGUIDString);
VQ_IMPLEMENTS(IReferentItem);
VQ_END_CLASS

namespace {
std::atomic<uint64_t> gFreedItems{0};
}  // namespace

uint64_t FreedReferentItems() { return gFreedItems.load(std::memory_order_relaxed); }

TReferentItem::~TReferentItem() { gFreedItems.fetch_add(1, std::memory_order_relaxed); }

void TReferentItem::Create(int32_t ident) {
  Ident = ident;
  AfterConstruction();
}

namespace {
thread_local int gStoredItemDepth = 0;
}  // namespace

TStoredItemScope::TStoredItemScope() { ++gStoredItemDepth; }
TStoredItemScope::~TStoredItemScope() { --gStoredItemDepth; }
bool TStoredItemScope::Active() { return gStoredItemDepth > 0; }

void TReferentItem::AfterConstruction() {
  (void)gResolverRegistered;
  if (!GUIDString.empty() || TStoredItemScope::Active() || !NewItemGUIDHook(ClassType())) return;
  const bool wasLoading = HasFlag(rfLoading);
  SetFlag(rfLoading, true);
  SetGUIDString(NewGUIDString());
  SetFlag(rfLoading, wasLoading);
}

[[gnu::hot]] TSortCollection* TReferentItem::GetOwnerCollection() const { return Collection; }

void TReferentItem::Assign(TPersistent* source) {
  TIntegerID::Assign(source);
  // The reference properties stay out: their setters make items of other
  // collections, which an editor's undo of a pasted draft would leave
  // behind. A copy takes them with the rest of the copy (AssignFrom).
  if (auto* other = ObjectAs<TReferentItem>(source)) SetSourceIdent(other->GetIdent());
}

void TReferentItem::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (Collection == nullptr || Collection->CanCopyProperty(prop)) TIntegerID::AssignProperty(source, prop);
}

void TReferentItem::RemoveFromCollection() {
  IPtr<IReferentItem> keepAlive(this);
  if (HasFlag(rfInRPC)) LeaveRPCMode();
  TIntegerID::RemoveFromCollection();
  Collection = nullptr;
}

[[gnu::hot]] bool TReferentItem::CheckCanTransfer(TSortCollection*, TObject*) {
  if (Collection == nullptr) return true;
  if (Collection->GetProvider() && (Collection->GetProvider()->Flags & TDataProvider::kTransferFlag)) return true;
  if (TRefSynchronizer* sync = Collection->GetSynchronizerObject()) return CanWriteProperty(sync->GetCallingStation());
  return true;
}

void TReferentItem::SetIdent(int32_t value) {
  if (value == Ident) return;
  std::string childCollection;
  if (HasChilds(childCollection)) RaiseRefError(eChildsExist, {GetItemName(), GetCodeStr(), value, childCollection});
  TReferentCollection* owner = Collection;
  if (owner == nullptr) {
    Ident = value;
    return;
  }
  if (owner->FindItem(value) != nullptr) RaiseRefError(eIdentTaken, {value});
  if (!HasFlag(rfNew)) throw EBaseReferentException("Not implemented.");
  // Re-sorted in place: the item keeps its collection, edit state and RPC mode.
  owner->Lock();
  ScopeExit cleanup([&] { owner->Unlock(); });
  const int32_t slot = owner->IndexOf(this);
  if (slot >= 0) owner->TBCollection::AtDelete(slot);
  Ident = value;
  owner->InsertSorted(this);
}

[[gnu::hot]] void TReferentItem::SetGUIDString(const std::string& text) {
  if (!HasFlag(rfLoading)) return;
  // Upper-cased in the item's own buffer: every image read sets it.
  GUIDString.assign(text);
  for (char& c : GUIDString)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

namespace {
// At namespace scope: no guard is checked on each read, as a function's
// static would need (not constinit: not every compiler's library makes an
// empty string a constant).
const std::string kNoGUID;
}  // namespace

// By reference: every image of an item reads it, and a copy would allocate.
// The ident is asked first: only the rare item without one asks its collection.
[[gnu::hot]] const std::string& TReferentItem::GetGUIDStringIfStored() const {
  if (Ident == 0 && InLoadedCollection()) return kNoGUID;
  return GUIDString;
}

std::string TReferentItem::GetItemName() { return GetNameWithFallback(IsAltLanguageActive()); }

std::string TReferentItem::GetRefPropName(const TRefPropType& type) const {
  return GetCollectionName() + "^" + std::to_string(Ident) + type.NameSuffix;
}

[[gnu::hot]] void TReferentItem::Validate() { TReferentItemValidators::ValidateItem(this); }

std::string TReferentItem::GetCaption(bool) { return "Item " + std::to_string(Ident); }

std::string TReferentItem::GetFullName() { return Translate(GetClassCaption()) + ": " + GetItemName(); }

std::string TReferentItem::GetClassCaption() { return vq::GetClassCaption(GetRealClass()); }

void TReferentItem::GetSecondaryKey(int32_t orderType, std::string& key) {
  key.clear();
  if (orderType >= 0)
    throw EBaseReferentException(
        Format("Secondary order type %d for collection %s not implemented.", {orderType, GetCollectionName()}));
}

bool TReferentItem::InLoadedCollection() const {
  return Collection != nullptr && Collection->IsLoaded() && !HasFlag(rfLoading);
}

std::string TReferentItem::GetKeyFieldName(int32_t index) { return index == 0 ? "Name" : index == 1 ? "AltName" : ""; }

std::string TReferentItem::GetKeyFieldText(int32_t index) {
  return index == 0 ? GetName() : index == 1 ? GetAltName() : "";
}

bool TReferentItem::GetReferringProps(TRefLinkInfos& infos) {
  if (Collection == nullptr) return false;
  return ReferringPropsHook(Collection->GetRefID(), infos, false) > 0;
}

std::string TReferentItem::GetNameWithFallback(bool alternative) {
  std::string name = GetCaption(alternative);
  if (name.empty()) name = GetCaption(!alternative);
  return name;
}

std::string TReferentItem::GetCollectionName() const { return Collection ? Collection->GetNameText() : std::string(); }

std::string TReferentItem::GetCollectionTitle() const {
  return Collection ? Collection->GetCollectionName() : std::string();
}

std::string TReferentItem::GetNameAndCode() { return Format("%s(%d)", {GetItemName(), GetItemCode()}); }

TRefSynchronizer* TReferentItem::GetSynchronizer() const {
  if (Collection == nullptr) RaiseRefError(eItemNoCollection, {ClassName(), Ident});
  TRefSynchronizer* sync = Collection->GetSynchronizerObject();
  if (sync == nullptr) RaiseRefError(eNoSynchronizer, {Collection->GetNameText()});
  return sync;
}

namespace {

// Out of line: a commit enters and leaves twice per item, and the reports'
// argument building would otherwise weigh on every call.
[[gnu::noinline, gnu::cold]] void ReportRPCNotTrusted(TReferentItem* item, std::string_view reason) {
  ProcessErrorDescr(eRPCNotTrusted, {item->GetDebugName(), reason});
}

[[gnu::noinline, gnu::cold]] void ReportExtraLeaveRPC(TReferentItem* item) {
  ProcessErrorDescr(eExtraLeaveRPC, {item->GetDebugName()});
}

}  // namespace

[[gnu::hot]] bool TReferentItem::EnterRPCMode(const TRPCReason& reason) {
  if (!IsTrustedThread()) [[unlikely]]
    ReportRPCNotTrusted(this, reason.Text());
  if (HasFlag(rfInRPC) || Collection == nullptr) return false;
  // The entry keeps the reason only: the item's name is put in front when the
  // list is shown (ExclusiveBusyText), not for every item a commit touches.
  Collection->NoteInRPC(this, reason);
  SetFlag(rfInRPC, true);
  return true;
}

[[gnu::hot]] void TReferentItem::LeaveRPCMode() {
  const bool wasIn = HasFlag(rfInRPC);
  SetFlag(rfInRPC, false);
  if (Collection != nullptr) Collection->NoteOutOfRPC(this);
  if (!wasIn) [[unlikely]]
    ReportExtraLeaveRPC(this);
}

void TReferentItem::AssignValues(TPersistent* source, bool post) {
  {
    const bool wasLoading = HasFlag(rfLoading);
    SetFlag(rfLoading, true);
    ScopeExit cleanup([&] { SetFlag(rfLoading, wasLoading); });
    Assign(source);
  }
  if (post && HasFlag(rfNew)) Post();
  auto* from = ObjectAs<TReferentItem>(source);
  if (from == nullptr || Collection == nullptr || Collection->GetNameText().empty() || from->GetIdent() == Ident)
    return;
  TReferentItem* held = Collection->Find(from->GetIdent());
  if (held == from) {
    AssignFromCopy(from, 0, true, StationName);
  } else if (held != nullptr && from->ClassType() == ClassType() && from->GetCollectionName().empty() &&
             held->GetItemName() == from->GetItemName()) {
    // A detached image of a stored item (a clipboard's) stands for that item.
    AssignFromCopy(held, 0, true, StationName);
  }
}

void TReferentItem::AssignFrom(TReferentItem* source, uint8_t origin, bool withRefProps, const std::string& station) {
  AssignBlobsFrom(source, origin, station);
  if (withRefProps) AssignRefProps(source);
}

void TReferentItem::AssignFromCopy(TReferentItem* source, uint8_t origin, bool withRefProps,
                                   const std::string& station) {
  if (source == nullptr || Collection == nullptr)
    AssertFailed("AssignFromCopy without source or collection", "STANDART/referent", __LINE__);
  const bool wasCopying = HasFlag(rfCopying);
  SetFlag(rfCopying, true);
  ScopeExit cleanup([&] { SetFlag(rfCopying, wasCopying); });
  AssignFrom(source, origin, withRefProps, station);
}

void TReferentItem::AssignRefProps(TReferentItem* source) {
  if (source == nullptr) return;
  TPropInfoList infos;
  GetRefPropsPropInfos(source->ClassType(), infos, 0, true);
  for (const TPropInfo* prop : infos) {
    if (!prop->HasSetter()) continue;
    try {
      AssignProperty(source, prop);
    } catch (const Exception& e) {
      ProcessErrorDescr(eDaemonError, {std::string("AssignRefProps"), std::string(e.ClassName()), e.Message()});
    }
  }
}

bool TReferentItem::IsRequiredProperty(TReferentItem* item, std::string_view name) {
  if (item == nullptr) return false;
  TStringList list;
  item->FillRequiredProps(list);
  for (int i = 0; i < list.Count(); ++i)
    if (SameText(list.Names(i), name)) return true;
  return false;
}

bool TReferentItem::FindUsages(TStrings& list, bool (*filter)(TReferentItem*, void*), void* data) {
  TRefLinkInfos infos;
  if (!GetReferringProps(infos)) return false;
  auto limitReached = [&] { return RefUsageLimit > 0 && list.Count() >= RefUsageLimit; };
  auto counts = [&](TReferentItem* candidate, const TPropInfo* prop) {
    if (candidate == nullptr) return false;
    if (filter ? !filter(candidate, data) : !candidate->IsDeletable()) return false;
    return prop->Family == TValueFamily::Ordinal && GetInt64Prop(candidate, prop) == Ident;
  };
  for (const TRefLinkInfo& info : infos) {
    if (limitReached()) break;
    TReferentCollection* other = CollectionByRefNo(info.RefNo);
    if (other == nullptr || !IsSuitableItem(other) || other->GetItemClass() == nullptr) continue;
    const TPropInfo* prop = other->GetItemClass()->FindProperty(info.PropName);
    if (prop == nullptr) continue;
    for (int32_t i = 0; i < other->GetCount() && !limitReached(); ++i) {
      auto* candidate = other->Item(i);
      if (!counts(candidate, prop)) continue;
      TReferentItem* reported = candidate->TranslateLink(candidate);
      if (reported != candidate && !counts(reported, prop)) continue;
      if (list.IndexOfObject(reported) < 0) list.AddObject(info.PropName, reported);
    }
  }
  return list.Count() > 0;
}

bool TReferentItem::FindUsagesFiltered(TStrings& list, bool (*filter)(TReferentItem*, void*), void* data) {
  FindUsages(list, filter, data);
  for (int i = list.Count() - 1; i >= 0; --i)
    if (!UsageFilterHook(this, static_cast<TReferentItem*>(list.GetObject(i)), list.Get(i))) list.Delete(i);
  return list.Count() > 0;
}

void TReferentItem::ReportUsages(tErrorDescr& descr, bool (*filter)(TReferentItem*, void*), void* data) {
  TStringList usages;
  if (!FindUsages(usages, filter, data)) return;
  std::string text;
  for (int i = 0; i < usages.Count(); ++i) {
    auto* user = static_cast<TReferentItem*>(usages.GetObject(i));
    if (!text.empty()) text += ", ";
    text += user->GetFullName() + "(ID: " + std::to_string(user->GetIdent()) + ")";
  }
  ProcessErrorDescr(descr, {Translate(GetClassCaption()), GetItemName(), text});
}

int TReferentItem::RefPropTypesOfClass(TClass cls, TRefPropTypes& types) {
  if (cls == nullptr || !cls->InheritsFrom(TReferentItem::StaticClass()) || !cls->CanCreate())
    return static_cast<int>(types.size());
  std::unique_ptr<TObject> probe = cls->Create();
  auto* item = ObjectAs<TReferentItem>(probe.get());
  return item ? item->GetRefPropTypes(types) : static_cast<int>(types.size());
}

// --- IReferentItem

int32_t TReferentItem::GetDisplayNameBuf(char* buffer, int32_t length) {
  return CopyStrToBuf(GetItemName(), buffer, length);
}

int32_t TReferentItem::GetNameBuf(char* buffer, int32_t length) { return CopyStrToBuf(GetName(), buffer, length); }

int32_t TReferentItem::GetAltNameBuf(char* buffer, int32_t length) {
  return CopyStrToBuf(GetAltName(), buffer, length);
}

IPtr<IReferentCollection> TReferentItem::GetCollectionIntf() {
  return Collection ? IPtr<IReferentCollection>(Collection) : IPtr<IReferentCollection>();
}

bool TReferentItem::IsClassName(std::string_view name) { return SameText(ClassName(), name); }

const TPropInfo* TReferentItem::FindItemProperty(TClass cls, std::string_view name) { return FindInClass(cls, name); }

bool TReferentItem::iGetOrdProperty(std::string_view name, intptr_t& value) {
  value = 0;
  try {
    if (!name.empty() && name[0] == '*') {
      if (SameText(name, "*ClassType")) {
        value = reinterpret_cast<intptr_t>(ClassType());
        return true;
      }
      if (SameText(name, "*ClassParent")) {
        value = reinterpret_cast<intptr_t>(ClassType()->ClassParent());
        return true;
      }
    }
    const TPropInfo* prop = FindInClass(GetRealClass(), name);
    if (prop == nullptr) return false;
    if (prop->Kind == tkInt64) {
      const int64_t v = GetInt64Prop(this, prop);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) RaiseOrdRange(v, prop);
      value = static_cast<intptr_t>(v);
    } else {
      value = static_cast<intptr_t>(GetOrdProp(this, prop));
    }
    return true;
  } catch (...) {
    value = 0;
    TraceCurrentException(eTraceOrd, {});
    return false;
  }
}

bool TReferentItem::iGetInt64Property(std::string_view name, int64_t& value) {
  value = 0;
  try {
    const TPropInfo* prop = FindInClass(GetRealClass(), name);
    if (prop == nullptr) return false;
    if (prop->Kind == tkInt64) {
      value = GetInt64Prop(this, prop);
    } else if (prop->Kind == tkInteger) {
      value = static_cast<int32_t>(GetOrdProp(this, prop));
    } else if (prop->Kind == tkFloat && IsDateTimeType(prop->PropType)) {
      value = std::llround(GetFloatProp(this, prop) * kMsPerDay);
    } else {
      return false;
    }
    return true;
  } catch (...) {
    value = 0;
    TraceCurrentException(eTraceInt64, {});
    return false;
  }
}

bool TReferentItem::iGetStrProperty(std::string_view name, char* buffer, int32_t& length) {
  const int32_t size = buffer == nullptr || length < 0 ? 0 : length;
  length = 0;
  if (size > 0) buffer[0] = '\0';
  try {
    std::string text;
    if (SameText(name, "*ClassName")) {
      text = ClassName();
    } else {
      const TPropInfo* prop = FindInClass(GetRealClass(), name);
      if (prop == nullptr) return false;
      GetStrProp(this, prop, text);
    }
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
      throw ERangeError("Text of " + std::string(name) + " too long");
    const auto full = static_cast<int32_t>(text.size());
    if (full >= size) {
      if (size > 0) std::memcpy(buffer, text.data(), static_cast<std::size_t>(size));
    } else {
      std::memcpy(buffer, text.data(), text.size());
      buffer[full] = '\0';
    }
    length = full;
    return true;
  } catch (...) {
    length = 0;
    if (size > 0) buffer[0] = '\0';
    TraceCurrentException(eTraceStr, {name});
    return false;
  }
}

bool TReferentItem::iGetDoubleProperty(std::string_view name, double& value) {
  value = 0;
  try {
    const TPropInfo* prop = FindInClass(GetRealClass(), name);
    if (prop == nullptr || prop->Kind != tkFloat) return false;
    value = GetFloatProp(this, prop);
    return true;
  } catch (...) {
    value = 0;
    TraceCurrentException(eTraceDouble, {name});
    return false;
  }
}

int32_t TReferentItem::QueryInterface(const TGUID& iid, void** obj) {
  return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE;
}

int32_t TReferentItem::_AddRef() { return ++refCount_; }

int32_t TReferentItem::_Release() {
  const int32_t n = --refCount_;
  if (n == 0 && HasFlag(rfFreeOnRelease)) {
    SetFlag(rfFreeOnRelease, false);
    Free();
  }
  return n;
}

}  // namespace vq
