#include "refserv/refservhistory.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/security/passwordkeys.h"
#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/values/longset.h"
#include "core/values/varrecut.h"
#include "domain/menu/itemprops.h"
#include "domain/menu/prices.h"
#include "domain/meta/classinfos.h"
#include "domain/staff/employees.h"
#include "localdb/base/dataset.h"
#include "localdb/refsql/refsbase.h"
#include "localdb/sqlite/sqlitekinds.h"
#include "refs/items/prioritycol.h"
#include "refs/items/refcollection.h"
#include "refs/items/refindex.h"
#include "refs/items/refnotify.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/server/serverfuncs.h"
#include "refs/server/servertransactions.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/transactions.h"
#include "refserv/refservfuncs.h"
#include "refserv/refservlogin.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"

namespace vq {

tErrorDescr eGrantWithoutPrivilege{
    .Code = 610, .Raise = 1, .NoLastError = 1, .Format = "User %s should have the privilege %d to give it to role %d."};
tErrorDescr eRoleAboveCaller{
    .Code = 610, .Raise = 1, .NoLastError = 1, .Format = "User %s should have the privilege %d to change role %d."};

namespace {

tErrorDescr eHistoryNoCollection{.Code = 405, .Raise = 1, .NoLastError = 1, .Format = "Unknown collection #%d"};

const TVQDBIntf& HistoryDb() { return TvqdbSQLiteCMN::Class(); }
std::string HistoryAlias() { return TRefsBaseIntf::GetAlias(); }

// Whether a value of the property is a value of the item (not a view of
// others: stored, read and written) and may be kept in a history at all.
bool IsRecordable(TReferentItem* item, const TPropInfo* prop) {
  if (!prop->HasGetter() || !prop->HasSetter()) return false;
  if (prop->StoredIsConstant() && !prop->StoredConst) return false;
  if (prop->PropType != nullptr && prop->PropType->Name == "TPasswordString") return false;
  return !item->IsProtected(prop->Name);
}

// The logged form of the property's value: false for kinds a history does not keep.
bool LogValueOf(TObject* object, const TPropInfo* prop, TLogPartType& kind, std::string& bytes) {
  TLogValue value;
  if (IsOrdKind(prop->Kind)) {
    kind = lptInteger;
    value.SetInteger(static_cast<int32_t>(GetOrdProp(object, prop)));
  } else if (prop->Kind == tkInt64) {
    kind = lptComp;
    value.SetInt64(GetInt64Prop(object, prop));
  } else if (prop->Kind == tkFloat) {
    // Millionths, so that the viewer reads every float kind as one integer.
    kind = lptComp;
    value.SetInt64(std::llround(GetFloatProp(object, prop) * 1000000.0));
  } else if (prop->Kind == tkString || prop->Kind == tkLString || prop->Kind == tkWString) {
    kind = lptString;
    value.FValue = GetStrProp(object, prop);
  } else if (prop->Kind == tkClass) {
    TObject* held = GetObjectProp(object, prop);
    kind = lptBlob;
    if (auto* set = ObjectAs<TLongSet>(held))
      value.FValue = set->GetAsString();
    else if (auto* lines = ObjectAs<TStrings>(held))
      value.FValue = lines->Text();
    else
      return false;
  } else {
    return false;
  }
  bytes = std::move(value.FValue);
  return true;
}

bool IsEmptyLogValue(TLogPartType kind, const std::string& bytes) {
  if (kind == lptString) return bytes.empty();
  return bytes.find_first_not_of('\0') == std::string::npos;
}

// The changes of the running commit, written when it is kept: nothing is
// written while its actions are applied, so a history row never fails an
// applied action, and a refused commit drops them.
struct TPendingEntry {
  int32_t Number;
  int32_t Kind;
  std::string Prop, Value1, Value2;
};
struct TPendingChange {
  TActionItem* Action;
  int32_t RefNo, Mode, User;
  double When;
  std::vector<TPendingEntry> Entries;
  // The item whose history it is, when not the action's own.
  int32_t Ident = -1;
};
// The item a change is kept in the history of.
int32_t HistoryIdent(const TPendingChange& change) {
  return change.Ident >= 0 ? change.Ident : change.Action->ItemIdent;
}

std::vector<TPendingChange>& Pending() {
  static std::vector<TPendingChange> pending;
  return pending;
}

// One commit updates an item once: the properties it changes (a dish's own
// and its prices) are the rows of one change of the item's history.
void AddPendingChange(TPendingChange change) {
  if (change.Mode == nUpdated)
    for (TPendingChange& earlier : Pending()) {
      if (earlier.Mode != nUpdated || earlier.RefNo != change.RefNo || earlier.User != change.User ||
          HistoryIdent(earlier) != HistoryIdent(change))
        continue;
      for (TPendingEntry& entry : change.Entries) {
        entry.Number = static_cast<int32_t>(earlier.Entries.size()) + 1;
        earlier.Entries.push_back(std::move(entry));
      }
      return;
    }
  Pending().push_back(std::move(change));
}

// The number the next history row is stored under. Rows are numbered here,
// not by the store, so that rows written to the store later (see
// TakeItemHistory) keep the number they were given at their commit.
int64_t& NextHistoryNumber() {
  static int64_t next = 0;  // 0: not read from the store yet
  return next;
}

int64_t TakeHistoryNumber() {
  int64_t& next = NextHistoryNumber();
  if (next == 0) {
    auto rows = HistoryDb().executeQuery(HistoryAlias(), "SELECT MAX([ID]) FROM [PRIV].[ITEMHISTORY]", {});
    rows->First();
    next = (rows->Eof() || rows->Fields(0).IsNull() ? 0 : rows->Fields(0).AsLargeInt()) + 1;
  }
  return next++;
}

// A row of the history as it goes into the store.
struct THistoryRow {
  int64_t Number;
  int32_t RefNo, Ident, Mode, User;
  double When;
  const std::vector<TPendingEntry>* Entries;
};

// Writes a row; with again, a row the store holds already stays as it is.
void StoreHistoryRow(const THistoryRow& row, bool again) {
  const TdbParam head[] = {TdbParam::Int64(row.Number), TdbParam::Integer(row.RefNo), TdbParam::Integer(row.Ident),
                           TdbParam::Integer(row.Mode), TdbParam::Integer(row.User),  TdbParam::Double(row.When)};
  HistoryDb().executeBoundCommand(HistoryAlias(),
                                  "INSERT INTO [PRIV].[ITEMHISTORY] ([ID], [REFNO], [IDENT], [MODE], [USERID], "
                                  "[WHENV]) VALUES (?, ?, ?, ?, ?, ?)",
                                  head, again);
  for (const TPendingEntry& e : *row.Entries) {
    const std::string value1 = BytesToHex(e.Value1), value2 = BytesToHex(e.Value2);
    const TdbParam entry[] = {TdbParam::Int64(row.Number), TdbParam::Integer(e.Number), TdbParam::Integer(e.Kind),
                              TdbParam::Text(e.Prop),      TdbParam::Text(value1),      TdbParam::Text(value2)};
    HistoryDb().executeBoundCommand(HistoryAlias(),
                                    "INSERT INTO [PRIV].[ITEMHISTORYENTRIES] ([HISTID], [NO], [KIND], [PROP], "
                                    "[VALUE1], [VALUE2]) VALUES (?, ?, ?, ?, ?, ?)",
                                    entry, again);
  }
}

// The rows taken for the commit log that the store does not hold yet, in
// the form TakeItemHistory gives them.
std::vector<std::string>& HistoryBacklog() {
  static std::vector<std::string> backlog;
  return backlog;
}

void PutHistoryU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

void PutHistoryU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

void PutHistoryText(std::string& out, const std::string& text) {
  PutHistoryU32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

class THistoryReader {
 public:
  explicit THistoryReader(std::string_view bytes) : bytes_(bytes) {}
  uint64_t U64() { return Number(8); }
  uint32_t U32() { return static_cast<uint32_t>(Number(4)); }
  std::string Text() {
    const uint32_t n = U32();
    if (bytes_.size() - at_ < n) throw EReadError("History rows end too early");
    std::string text(bytes_.substr(at_, n));
    at_ += n;
    return text;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  uint64_t Number(std::size_t size) {
    if (bytes_.size() - at_ < size) throw EReadError("History rows end too early");
    uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v |= uint64_t(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    at_ += size;
    return v;
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Writes rows in the form TakeItemHistory gives.
void StoreHistoryRows(std::string_view rows, bool again) {
  THistoryReader r(rows);
  std::vector<TPendingEntry> entries;
  while (!r.AtEnd()) {
    THistoryRow row{};
    row.Number = static_cast<int64_t>(r.U64());
    row.RefNo = static_cast<int32_t>(r.U32());
    row.Ident = static_cast<int32_t>(r.U32());
    row.Mode = static_cast<int32_t>(r.U32());
    row.User = static_cast<int32_t>(r.U32());
    const uint64_t when = r.U64();
    std::memcpy(&row.When, &when, sizeof when);
    entries.clear();
    for (uint32_t n = r.U32(); n > 0; --n) {
      TPendingEntry e;
      e.Number = static_cast<int32_t>(r.U32());
      e.Kind = static_cast<int32_t>(r.U32());
      e.Prop = r.Text();
      e.Value1 = r.Text();
      e.Value2 = r.Text();
      entries.push_back(std::move(e));
    }
    row.Entries = &entries;
    StoreHistoryRow(row, again);
    int64_t& next = NextHistoryNumber();
    if (next != 0 && row.Number >= next) next = row.Number + 1;
  }
}

void WritePending() {
  for (const TPendingChange& change : Pending())
    StoreHistoryRow({TakeHistoryNumber(), change.RefNo, HistoryIdent(change), change.Mode, change.User, change.When,
                     &change.Entries},
                    false);
  Pending().clear();
}

int32_t CallingUser() {
  if (CurrentRPCConnection() == 0) return 0;
  return SessionUser().Ident;
}

// The parent an item names in one classifier: the classifier's number and
// the parent's ident (0: none).
struct TParentLink {
  int32_t ClassifierRefNo;
  int32_t Parent;
};

std::vector<TParentLink> ParentLinks(TReferentCollection* c, TReferentItem* item) {
  std::vector<TParentLink> links;
  TRefCollectionIndexList* indexes = item != nullptr ? c->GetIndexes() : nullptr;
  if (indexes == nullptr) return links;
  for (int32_t i = 0; i < indexes->Count(); ++i) {
    auto* linked = dynamic_cast<IIndexWithClassifier*>(indexes->At(i));
    TReferentCollection* classifier = linked != nullptr ? linked->GetClassifier() : nullptr;
    if (classifier == nullptr) continue;
    TReferentItem* parent = nullptr;
    links.push_back({classifier->GetRefNo(), linked->GetParentLink(item, parent)});
  }
  return links;
}

std::string LoggedInteger(int32_t value) {
  TLogValue v;
  v.SetInteger(value);
  return v.FValue;
}

// A parent change shows in the child's history as "Deleted From Parent"
// (the old parent) and "Added As Child" (the new one), each with the parent
// in its first entry: the classifier's number, then the parent's ident.
void RecordParentChanges(TActionItem* action, int32_t refNo, const std::vector<TParentLink>& before,
                         const std::vector<TParentLink>& after, int32_t user, double when) {
  for (const TParentLink& now : after) {
    int32_t was = 0;
    for (const TParentLink& old : before)
      if (old.ClassifierRefNo == now.ClassifierRefNo) was = old.Parent;
    if (was == now.Parent) continue;
    for (const auto& [mode, parent] : {std::pair{nDeletedAsChild, was}, std::pair{nAddedAsChild, now.Parent}}) {
      if (parent == 0) continue;
      Pending().push_back({action,
                           refNo,
                           mode,
                           user,
                           when,
                           {{1, lptParent, "Parent", LoggedInteger(now.ClassifierRefNo), LoggedInteger(parent)}}});
    }
  }
}

// The neighbours of an item kept in a sequence: its previous and next item (0: none).
struct TOrderLinks {
  int32_t Previous = 0, Next = 0;
  std::string Property;
};

TOrderLinks OrderLinks(TReferentCollection* c, TReferentItem* item) {
  auto* ordered = ObjectAs<TCustomPriorityCollection>(c);
  if (ordered == nullptr || item == nullptr) return {};
  return {ordered->GetPrevIdent(item), ordered->GetNextIdent(item), ordered->PriorityProperty()};
}

// A move in the sequence: "Priority Changed" with the order links that
// changed, ":<property>" the previous item, "<property>:" the next one.
void RecordOrderChange(TReferentCollection* c, TActionItem* action, const TOrderLinks& before, const TOrderLinks& after,
                       int32_t user, double when) {
  TPendingChange change{action, c->GetRefNo(), nPriorityOrderChanged, user, when, {}};
  const std::string name = after.Property.empty() ? before.Property : after.Property;
  if (before.Previous != after.Previous)
    change.Entries.push_back({int32_t(change.Entries.size()) + 1, lptInteger, String32(":" + name).Value(),
                              LoggedInteger(before.Previous), LoggedInteger(after.Previous)});
  if (before.Next != after.Next)
    change.Entries.push_back({int32_t(change.Entries.size()) + 1, lptInteger, String32(name + ":").Value(),
                              LoggedInteger(before.Next), LoggedInteger(after.Next)});
  if (!change.Entries.empty()) Pending().push_back(std::move(change));
}

// A price is a property of its object (a dish's "Main prices" row): its
// change shows in the object's history as a change of that property, the
// old and the new value as money.
void RecordPriceChange(TActionItem* action, TReferentItem* item, TObject* before, int32_t user, double when) {
  auto* price = ObjectAs<TCommonPriceValue>(item);
  if (price == nullptr) return;
  const int32_t owner = PriceSpeciesRefNo(price->FSpecies);
  if (owner == 0 || price->FObjectID.Value() == 0) return;
  auto* was = ObjectAs<TCommonPriceValue>(before);
  if (was != nullptr && was->FValue == price->FValue) return;
  TLogValue old, now;
  if (was != nullptr) old.SetInt64(was->FValue.Value());
  now.SetInt64(price->FValue.Value());
  TPendingChange change{action, owner, nUpdated, user, when, {}, price->FObjectID.Value()};
  change.Entries.push_back(
      {1, lptComp, PricePropertyName(price->FSpecies, price->FPriceType.Value()), old.FValue, now.FValue});
  AddPendingChange(std::move(change));
}

// A role written or deleted by a served call: its user must hold every
// privilege the role holds (a manager neither strips nor removes the
// administrators' role), and every privilege the write would add. One
// missing refuses the whole commit before anything is applied.
void CheckRoleGrants(TReferentCollection* roles, TActionItem* action) {
  if (CurrentRPCConnection() == 0) return;
  if (action->Operation != otRefWriteRecord && action->Operation != otRefDeleteRecord) return;
  const TServerUser user = SessionUser();
  auto* before = roles->Find<TRole>(action->ItemIdent);
  if (before != nullptr) {
    TLongSet* held = before->GetPrivileges();
    for (int32_t bit = 0; bit <= held->GetMaxIndex(); ++bit)
      if (held->Contains(bit) && !SessionUserHasPrivilege(bit))
        ProcessErrorDescr(eRoleAboveCaller, {TVarRec(user.Name), TVarRec(bit), TVarRec(action->ItemIdent)});
  }
  if (action->Operation != otRefWriteRecord) return;
  TClass cls = WrittenItemClass(roles, action->Parameter);
  if (cls == nullptr || !cls->InheritsFrom(TRole::StaticClass())) return;
  std::unique_ptr<TObject> written = cls->Create();
  if (!NetStringToObject(*written, action->Parameter)) return;
  auto* after = static_cast<TRole*>(written.get());
  TLongSet* granted = after->GetPrivileges();
  for (int32_t bit = 0; bit <= granted->GetMaxIndex(); ++bit) {
    if (!granted->Contains(bit) || (before != nullptr && before->GetPrivileges()->Contains(bit))) continue;
    if (!SessionUserHasPrivilege(bit))
      ProcessErrorDescr(eGrantWithoutPrivilege, {TVarRec(user.Name), TVarRec(bit), TVarRec(action->ItemIdent)});
  }
}

// The first link of the commit chain: checks grants before the collections
// check, records the history after each action is applied.
class THistoryActionProcessor final : public TInterfacedObject, public IRefServerActionProcessor {
  VQ_OBJECT(THistoryActionProcessor, TInterfacedObject)

 public:
  THistoryActionProcessor() = default;
  explicit THistoryActionProcessor(IPtr<IRefServerActionProcessor> next) : next_(std::move(next)) {}

  void ReadActionParameter(TActionItem* action, const std::string& station, TReferentItem* item) override {
    next_->ReadActionParameter(action, station, item);
  }
  TReferentItem* FindItemForWrite(TReferentCollection* collection, const std::string& station,
                                  TActionItem* action) override {
    return next_->FindItemForWrite(collection, station, action);
  }
  TReferentItem* FindItemForDelete(TReferentCollection* collection, TActionItem* action) override {
    return next_->FindItemForDelete(collection, action);
  }
  void CheckAction(TActionItem* action, const std::string& station) override {
    TRefServerTransactions* transactions = ServerTransactionsIfAny();
    if (transactions && transactions->Actions && transactions->Actions->GetCount() > 0 &&
        transactions->Actions->At(0) == action)
      Pending().clear();
    TReferentCollection* c = ActionCollection(action);
    if (c->GetRefNo() == kRolesRefNo) CheckRoleGrants(c, action);
    next_->CheckAction(action, station);
  }
  void CommitAction(TActionItem* action, const std::string& station) override {
    TReferentCollection* c = ActionCollection(action);
    TReferentItem* existing = action->Operation == otRefWriteRecord || action->Operation == otMoveBeforePriorityItem
                                  ? c->Find(action->ItemIdent)
                                  : nullptr;
    const std::vector<TParentLink> parentsBefore = ParentLinks(c, existing);
    const TOrderLinks orderBefore =
        action->Operation == otMoveBeforePriorityItem ? OrderLinks(c, existing) : TOrderLinks{};
    next_->CommitAction(action, station);
    const int32_t user = CallingUser();
    const double when = static_cast<double>(Now());
    TPendingChange change{action, c->GetRefNo(), 0, user, when, {}};
    if (action->Operation == otRefDeleteRecord) {
      change.Mode = nDeleted;
    } else if (action->Operation == otMoveBeforePriorityItem) {
      RecordOrderChange(c, action, orderBefore, OrderLinks(c, c->Find(action->ItemIdent)), user, when);
      return;
    } else if (action->Operation == otRefWriteRecord) {
      TReferentItem* item = c->Find(action->ItemIdent);
      if (item == nullptr) return;
      change.Mode = action->New ? nInserted : nUpdated;
      // Applied already: an unreadable image costs the change its values, never the commit.
      try {
        std::unique_ptr<TObject> before;
        if (!action->New && !action->RollbackImage().empty()) {
          before = item->ClassType()->Create();
          // The image is the stored item: it brings its GUID, as a load does.
          auto* image = ObjectAs<TReferentItem>(before.get());
          if (image != nullptr) image->SetFlag(TReferentItem::rfLoading, true);
          if (!NetStringToObject(*before, action->RollbackImage())) before.reset();
          if (before != nullptr && image != nullptr) image->SetFlag(TReferentItem::rfLoading, false);
        }
        if (c->GetRefNo() == kPricesRefNo) RecordPriceChange(action, item, before.get(), user, when);
        THistoryEntries entries;
        DiffLoggedProperties(item, before.get(), item, entries);
        for (int32_t i = 0; i < entries.GetCount(); ++i) {
          auto* e = static_cast<THistoryEntry*>(entries.At(i));
          change.Entries.push_back({e->GetIdent(), static_cast<int32_t>(e->FLogPartType), e->FUserProp,
                                    e->GetValue1()->FValue, e->GetValue2()->FValue});
        }
      } catch (const Exception&) {
        change.Entries.clear();
      }
      if (change.Mode == nInserted || !change.Entries.empty()) AddPendingChange(std::move(change));
      RecordParentChanges(action, c->GetRefNo(), parentsBefore, ParentLinks(c, item), user, when);
      return;
    } else {
      return;
    }
    Pending().push_back(std::move(change));
  }
  void Init(TRefServerTransactions*, IRefServerActionProcessor*) override {}
  int32_t QueryInterface(const TGUID& iid, void** obj) override { return TInterfacedObject::QueryInterface(iid, obj); }
  int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  int32_t _Release() override { return TInterfacedObject::_Release(); }

 private:
  IPtr<IRefServerActionProcessor> next_;
};

// (collection number, item ident) -> the item's history as a TItemHistory in
// net form, oldest change first.
void GetItemHistory(const TArrayOfConst& args, TArrayOfConst& results) {
  const TServerUser user = SessionUser();
  const int32_t refNo = GetConstArgInt(args, 0, 0);
  const int32_t ident = GetConstArgInt(args, 1, 0);
  TReferentCollection* c = refNo == 0 ? nullptr : CollectionByRefNo(refNo);
  if (c == nullptr) ProcessErrorDescr(eHistoryNoCollection, {TVarRec(refNo)});
  if (!SessionUserHasPrivilege(c->GetViewRight()))
    ProcessErrorDescr(eNoViewRight, {TVarRec(user.Name), TVarRec(c->GetCollectionName())});
  // The rows the commit log holds still go into the store first.
  FlushItemHistory();
  TItemHistory history;
  auto rows =
      HistoryDb().executeQuery(HistoryAlias(),
                               "SELECT [ID], [MODE], [USERID], [WHENV] FROM [PRIV].[ITEMHISTORY] WHERE [REFNO] = :R "
                               "AND [IDENT] = :I ORDER BY [ID]",
                               {TVarRec(refNo), TVarRec(ident)});
  for (rows->First(); !rows->Eof(); rows->Next()) {
    const int64_t id = rows->Fields(0).AsLargeInt();
    auto* item = static_cast<THistoryItem*>(history.CreateItem(static_cast<int32_t>(id)));
    item->FMode = rows->Fields(1).AsInteger();
    item->FUser = rows->Fields(2).AsInteger();
    item->FWhen = TDateTime(rows->Fields(3).AsFloat());
    auto entries = HistoryDb().executeQuery(HistoryAlias(),
                                            "SELECT [NO], [KIND], [PROP], [VALUE1], [VALUE2] FROM "
                                            "[PRIV].[ITEMHISTORYENTRIES] WHERE [HISTID] = :H ORDER BY [NO]",
                                            {TVarRec(static_cast<long long>(id))});
    for (entries->First(); !entries->Eof(); entries->Next()) {
      auto* e = static_cast<THistoryEntry*>(item->GetEntries()->CreateItem(entries->Fields(0).AsInteger()));
      e->FLogPartType = static_cast<TLogPartType>(entries->Fields(1).AsInteger());
      e->SetProp(String32(entries->Fields(2).AsString()));
      e->GetValue1()->FValue = HexToBytes(entries->Fields(3).AsString());
      e->GetValue2()->FValue = HexToBytes(entries->Fields(4).AsString());
    }
  }
  results.emplace_back(ObjectToNetString(&history));
}

}  // namespace

VQ_BEGIN_CLASS(THistoryActionProcessor)
VQ_IMPLEMENTS(IRefServerActionProcessor);
VQ_END_CLASS

void DiffLoggedProperties(TReferentItem* item, TObject* before, TObject* after, THistoryEntries& entries) {
  TClassInfoItem* info = FindClassInfo(static_cast<TObject*>(item));
  TStringList* hidden = info ? &info->GetPropList(ciplHideLogVals) : nullptr;
  int32_t number = 0;
  for (const TPropInfo* prop : after->ClassType()->Properties()) {
    if (!IsRecordable(item, prop)) continue;
    if (info != nullptr && !info->IsPropertyLogged(prop->Name)) continue;
    TLogPartType kind = lptInteger;
    std::string now, was;
    if (!LogValueOf(after, prop, kind, now)) continue;
    if (before != nullptr) {
      if (!LogValueOf(before, prop, kind, was) || was == now) continue;
    } else if (IsEmptyLogValue(kind, now)) {
      continue;
    }
    auto* e = static_cast<THistoryEntry*>(entries.CreateItem(++number));
    e->FLogPartType = kind;
    e->SetProp(String32(prop->Name));
    if (hidden != nullptr && hidden->IndexOf(prop->Name) >= 0) continue;
    e->GetValue1()->FValue = std::move(was);
    e->GetValue2()->FValue = std::move(now);
  }
}

void KeepItemHistory(bool undone) {
  if (undone)
    Pending().clear();
  else
    WritePending();
}

std::string TakeItemHistory() {
  std::string rows;
  for (const TPendingChange& change : Pending()) {
    PutHistoryU64(rows, static_cast<uint64_t>(TakeHistoryNumber()));
    PutHistoryU32(rows, static_cast<uint32_t>(change.RefNo));
    PutHistoryU32(rows, static_cast<uint32_t>(HistoryIdent(change)));
    PutHistoryU32(rows, static_cast<uint32_t>(change.Mode));
    PutHistoryU32(rows, static_cast<uint32_t>(change.User));
    uint64_t when;
    std::memcpy(&when, &change.When, sizeof when);
    PutHistoryU64(rows, when);
    PutHistoryU32(rows, static_cast<uint32_t>(change.Entries.size()));
    for (const TPendingEntry& e : change.Entries) {
      PutHistoryU32(rows, static_cast<uint32_t>(e.Number));
      PutHistoryU32(rows, static_cast<uint32_t>(e.Kind));
      PutHistoryText(rows, e.Prop);
      PutHistoryText(rows, e.Value1);
      PutHistoryText(rows, e.Value2);
    }
  }
  Pending().clear();
  return rows;
}

void QueueItemHistory(std::string rows) {
  if (!rows.empty()) HistoryBacklog().push_back(std::move(rows));
}

bool FlushItemHistory() {
  const TVQDBIntf& db = HistoryDb();
  const std::string alias = HistoryAlias();
  // Inside another's transaction the rows would share its fate: later.
  if (HistoryBacklog().empty() || db.InternalIsInTransaction(alias)) return false;
  db.InternalStartTransaction(alias);
  {
    ScopeFail rollback([&] { db.InternalRollback(alias); });
    for (const std::string& rows : HistoryBacklog()) StoreHistoryRows(rows, true);
    db.InternalCommit(alias);
  }
  HistoryBacklog().clear();
  return true;
}

std::size_t ItemHistoryBacklog() { return HistoryBacklog().size(); }

void WriteItemHistory(std::string_view rows) { StoreHistoryRows(rows, true); }

std::string ItemHistoryStoreFile(const std::string& dataFolder) {
  return (std::filesystem::path(dataFolder) / kPrivateDatabaseName).string();
}

void StartItemHistory(const std::string& dataFolder) {
  NextHistoryNumber() = 0;
  HistoryBacklog().clear();
  const std::string file = (std::filesystem::path(dataFolder) / kPrivateDatabaseName).string();
  auto attached = HistoryDb().executeQuery(HistoryAlias(), "PRAGMA database_list", {});
  bool present = false;
  for (attached->First(); !attached->Eof(); attached->Next())
    present = present || SameText(attached->FieldByName("name").AsString(), "PRIV");
  if (!present) HistoryDb().executeCommand(HistoryAlias(), "ATTACH DATABASE :F AS [PRIV]", {TVarRec(file)});
  // As the references: written at COMMIT, where a full disk refuses the commit whole.
  HistoryDb().executeCommand(HistoryAlias(), "PRAGMA [PRIV].journal_mode=WAL", {});
  HistoryDb().executeCommand(HistoryAlias(), "PRAGMA [PRIV].synchronous=NORMAL", {});
  for (const char* ddl :
       {"CREATE TABLE IF NOT EXISTS [PRIV].[ITEMHISTORY] ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, [REFNO] INT32, "
        "[IDENT] INT32, [MODE] INT32, [USERID] INT32, [WHENV] DOUBLE)",
        "CREATE INDEX IF NOT EXISTS [PRIV].[ITEMHISTORY_ITEM] ON [ITEMHISTORY] ([REFNO], [IDENT], [ID])",
        "CREATE TABLE IF NOT EXISTS [PRIV].[ITEMHISTORYENTRIES] ([HISTID] INT64, [NO] INT32, [KIND] INT32, "
        "[PROP] CHARACTER(64), [VALUE1] TEXT, [VALUE2] TEXT, PRIMARY KEY ([HISTID], [NO]))",
        "CREATE TABLE IF NOT EXISTS [PRIV].[CARDCODES] ([IDENT] INT32 PRIMARY KEY, [CODE] CHARACTER(50) UNIQUE)",
        "CREATE TABLE IF NOT EXISTS [PRIV].[EMPLOYEESIDS] ([IDENT] INT32 PRIMARY KEY, [SID] CHARACTER(184) UNIQUE)"})
    HistoryDb().executeCommand(HistoryAlias(), ddl, {});
  if (std::filesystem::exists(file))
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
  TRefServerTransactions* transactions = ServerTransactions();
  if (ObjectAs<THistoryActionProcessor>(dynamic_cast<TObject*>(transactions->Processor.Get())) == nullptr)
    transactions->Processor = IPtr<IRefServerActionProcessor>(new THistoryActionProcessor(transactions->Processor));
  RegisterOwnServerFunction(kRefGetItemHistory, GetItemHistory);
}

}  // namespace vq
