#include "refs/server/servertransactions.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "core/system/errors.h"
#include "core/system/rpc.h"
#include "core/system/tracecheck.h"
#include "kernel/errorkernel.h"
#include "kernel/programcontext.h"
#include "kernel/taskkernel.h"
#include "refs/items/childreferent.h"
#include "refs/items/classif.h"
#include "refs/items/refcollection.h"
#include "refs/items/referrors.h"
#include "refs/items/refindex.h"
#include "refs/items/refregistry.h"
#include "refs/server/refserver.h"
#include "refs/storage/itemsaveload.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/netsecrets.h"
#include "refs/sync/transactions.h"
#include "rtl/classes.h"
#include "rtl/clock.h"
#include "rtl/format.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

tErrorDescr eTraceCheck{.Code = 33, .NoLastError = 1, .Format = "tsCommitCheck %s(%s)"};
tErrorDescr eTraceExec{.Code = 33, .NoLastError = 1, .Format = "tsCommitExec exception %s(%s)"};
tErrorDescr eTraceManyActions{
    .Code = 33, .NoLastError = 1, .Format = "TRefSynchronizer.CommitActions for %d actions! %s"};
tErrorDescr eTraceVersions{
    .Code = 24, .NoLastError = 1, .Format = "RollbackDBTransaction: Collections to set version: %s"};
tErrorDescr eTraceSetVersion{
    .Code = 24, .NoLastError = 1, .Format = "RollbackDBTransaction: Set collection %s version %d"};
tErrorDescr eTraceStep{.Code = 21, .NoLastError = 1, .Format = "%s(%s %s %d)"};

[[gnu::hot]] std::unique_ptr<TRefServerTransactions>& Instance() {
  static std::unique_ptr<TRefServerTransactions> instance;
  return instance;
}

// "CommitCheck(...)" and "Commit(...)" name the item's ident when it exists.
// Out of line: it is asked twice per action and mostly traces nothing.
[[gnu::noinline]] void TraceCommitStepNow(const char* what, TActionItem* a) {
  int32_t ident = a->ItemIdent;
  if (TReferentCollection* c = FindCollectionByName(a->ColName, false, false))
    if (auto* item = c->Find(a->ItemIdent)) ident = item->GetIdent();
  ProcessErrorDescr(eTraceStep, {std::string(what), OperationTypeName(a->Operation), a->ColName, ident});
}

void TraceCommitStep(const char* what, TActionItem* a) {
  if (TraceGoesNowhere(21) || !ErrorKernel().NeedProcessForCode(21)) return;
  TraceCommitStepNow(what, a);
}

// Lists this long no longer stay in the core's cache from one phase of the
// commit to the next.
constexpr int32_t kPrefetchedLists = 4096;

// Asks the cache for what the coming actions of a long list will read: the
// action after the next (its object) and, when applying, the next one's
// image. Their memory lies apart, and each first read would stall the step.
[[gnu::noinline]] void PrefetchAhead(TActionCollection& actions, int32_t i, bool image) {
  const int32_t count = actions.GetCount();
  if (i + 2 < count) {
    const char* object = reinterpret_cast<const char*>(actions.At(i + 2));
    for (std::size_t at = 0; at < sizeof(TActionItem); at += 64) __builtin_prefetch(object + at);
  }
  if (image && i + 1 < count) {
    const std::string& parameter = actions.At(i + 1)->Parameter;
    for (std::size_t at = 0; at < parameter.size(); at += 64) __builtin_prefetch(parameter.data() + at);
  }
}

// Short lists stay in the cache: they only pay the count's check.
inline void PrefetchActions(TActionCollection& actions, int32_t i, bool image) {
  if (actions.GetCount() >= kPrefetchedLists) PrefetchAhead(actions, i, image);
}

// The last member of the processor chain: the collections do the work.
class TDefaultRefServerActionProcessor final : public TInterfacedObject, public IRefServerActionProcessor {
  VQ_OBJECT(TDefaultRefServerActionProcessor, TInterfacedObject)

 public:
  // Marked hot here and in the other files of a server commit: the functions
  // its apply pass runs for every action lie together in the program, so
  // that their code stays in the instruction cache from one action to the
  // next. The check pass, a loop of its own over the actions with less code,
  // keeps its functions in plain text: between the apply pass's they would
  // spread them over more of the cache.
  [[gnu::hot]] void ReadActionParameter(TActionItem* action, const std::string&, TReferentItem* item) override {
    ReadItemKeepingSecrets(*item, action->Parameter, AppliedImageEcho(item, action->Parameter));
  }
  TReferentItem* FindItemForWrite(TReferentCollection* collection, const std::string& station,
                                  TActionItem* action) override {
    // A new item (the check found none: New) is made of the class the
    // client's data name.
    TClass newItemClass = action->New ? WrittenItemClass(collection, action->Parameter) : nullptr;
    return collection->GetSynchronizerObject()->InternalRefWriteRecordFO(
        action->ItemIdent, station, action->NeedUnlock, action->NeedBeLocked, action->AutoUnlock, newItemClass,
        action->CheckedItem, action->CheckedStamp);
  }
  TReferentItem* FindItemForDelete(TReferentCollection* collection, TActionItem* action) override {
    return FindItemOrFail(collection, action->ItemIdent, false, 2);
  }
  void CheckAction(TActionItem* action, const std::string& station) override {
    TReferentCollection* c = transactions_->CollectionOf(action);
    // A collection joins once per commit: the actions of a run after its
    // first find it joined (or without a local source) and skip the look.
    if (c != checkedJoin_ || checkedCommit_ != transactions_->Commits) {
      if (!transactions_->Touches(c->GetNameText())) transactions_->Touched.push_back(c->GetNameText());
      if (c->HasLocalSource() && !transactions_->HasJoined(c->GetNameText())) {
        transactions_->JoinCollection(c);
        const bool changesMembership =
            (action->Operation == otRefWriteRecord && c->FindItem(action->ItemIdent) == nullptr) ||
            action->Operation == otRefDeleteRecord;
        if (changesMembership) JoinDependants(c);
      }
      checkedJoin_ = c;
      checkedCommit_ = transactions_->Commits;
    }
    c->CheckActionItem(action, station);
  }
  [[gnu::hot]] void CommitAction(TActionItem* action, const std::string& station) override {
    transactions_->CollectionOf(action)->CommitActionItem(action, station);
  }
  void Init(TRefServerTransactions* transactions, IRefServerActionProcessor* next) override {
    transactions_ = transactions;
    if (next != nullptr) AssertFailed("This class must be always last in chain", "STANDART/referent", __LINE__);
  }
  int32_t QueryInterface(const TGUID& iid, void** obj) override { return TInterfacedObject::QueryInterface(iid, obj); }
  int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  int32_t _Release() override { return TInterfacedObject::_Release(); }

 private:
  // A new or deleted item changes the trees over the collection: the
  // classifiers that use it as a leaf collection or, without any, the
  // classifiers its child indexes serve.
  void JoinDependants(TReferentCollection* c) {
    if (c->UsingClassifierCount() > 0) {
      for (int32_t i = 0; i < c->UsingClassifierCount(); ++i) transactions_->JoinCollection(c->GetUsingClassifierAt(i));
      return;
    }
    if (!c->GetIndexes()) return;
    for (int32_t i = 0; i < c->GetIndexes()->Count(); ++i) {
      IPtr<IChildCollectionHelper> helper;
      if (!Supports(static_cast<TObject*>(c->GetIndexes()->At(i)), helper)) continue;
      if (TClassifier* classifier = helper->GetClassifierIntf()) transactions_->JoinCollection(classifier);
    }
  }

  TRefServerTransactions* transactions_ = nullptr;
  // The collection whose join the last check looked at, in that commit.
  TReferentCollection* checkedJoin_ = nullptr;
  uint64_t checkedCommit_ = 0;
};

}  // namespace

VQ_BEGIN_CLASS(TDefaultRefServerActionProcessor)
VQ_IMPLEMENTS(IRefServerActionProcessor);
VQ_END_CLASS

IPtr<IItemSaveLoadIntf> GetItemSaveLoadIntf(TReferentCollection* collection) {
  IPtr<IItemSaveLoadIntf> intf;
  if (collection != nullptr && collection->GetItemSaveLoad()) Supports(collection->GetItemSaveLoad().Get(), intf);
  return intf;
}

TReferentCollection* ActionCollection(TActionItem* action) {
  TReferentCollection* c = FindCollectionByName(action->ColName, true, true);
  if (c->GetSynchronizerObject() == nullptr) RaiseRefError(eNoSynchronizer, {action->ColName});
  return c;
}

namespace {

// Out of line, so the answer from the previous action stays a short path.
[[gnu::noinline]] void RememberName(std::string& kept, const std::string& name) { kept = name; }

}  // namespace

// --- TRefServerTransactions

TRefServerTransactions::TRefServerTransactions() {
  InitTaskCriticalSection(Lock);
  Processor = IPtr<IRefServerActionProcessor>(new TDefaultRefServerActionProcessor());
  Processor->Init(this, nullptr);
}

TRefServerTransactions::~TRefServerTransactions() { DoneTaskCriticalSection(Lock, false); }

bool TRefServerTransactions::HasJoined(const std::string& name) const {
  // Actions name their collection as it was joined: the exact match is tried first.
  return std::any_of(Collections.begin(), Collections.end(),
                     [&](const std::string& n) { return n == name || SameText(n, name); });
}

bool TRefServerTransactions::Touches(const std::string& name) const {
  return std::any_of(Touched.begin(), Touched.end(),
                     [&](const std::string& n) { return n == name || SameText(n, name); });
}

// A joined collection is held in exclusive mode until the transaction ends,
// so that no other task loads, zaps or batch-updates it between the check
// and the apply phase. The join waits (at most the task's exclusive-mode
// time-out, which RefCommit lowers to the client's time-out) only for
// another task's exclusive mode or an open batch update. It does not wait
// for items being edited or pending elsewhere: such an item is refused by
// the check phase at once (410, 420 logged), whereas waiting for every edit
// of the collection to end would turn that refusal into a wait of up to a
// minute, holding the commit lock, for a conflict the client can only be
// told about.
void TRefServerTransactions::JoinCollection(TReferentCollection* collection) {
  if (collection == nullptr || HasJoined(collection->GetNameText())) return;
  collection->EnterCollectionExclusive(true, Format("<Transaction in %s>", {GetTaskName(GetTaskHandle())}), -2, false,
                                       false);
  Collections.push_back(collection->GetNameText());
}

// Collections outlive a commit (the server's stop waits for it), so the
// collection of the previous action serves while the name is the same and it
// stays loaded; anything else asks the registry again.
[[gnu::hot]] TReferentCollection* TRefServerTransactions::CollectionOf(TActionItem* action) {
  if (lastCollection_ != nullptr && lastCommit_ == Commits && Committing && EqualBytes(action->ColName, lastName_) &&
      lastCollection_->IsLoaded())
    return lastCollection_;
  lastCollection_ = ActionCollection(action);
  RememberName(lastName_, action->ColName);
  lastCommit_ = Commits;
  return lastCollection_;
}

bool TRefServerTransactions::HoldsActionOf(int32_t ident, const std::string& name) {
  if (!Committing || Actions == nullptr) return false;
  if (indexedCommit_ != Commits || indexedState_ != State) {
    actionsByIdent_.clear();
    actionsByIdent_.reserve(Actions->GetCount());
    for (int32_t i = 0; i < Actions->GetCount(); ++i) {
      const TActionItem* a = Actions->At(i);
      actionsByIdent_.emplace(a->ItemIdent, &a->ColName);
    }
    indexedCommit_ = Commits;
    indexedState_ = State;
  }
  const auto [from, to] = actionsByIdent_.equal_range(ident);
  return std::any_of(from, to, [&](const auto& entry) { return SameText(*entry.second, name); });
}

void TRefServerTransactions::LeaveJoinedCollections() {
  for (const std::string& n : Collections)
    if (TReferentCollection* c = FindCollectionByName(n, false, false)) c->LeaveCollectionExclusive();
  Collections.clear();
}

void TRefServerTransactions::BeginDBTransactions() {
  Collections.clear();
  Providers.clear();
  // Actions of one collection mostly come together: a run of them asks once.
  const std::string* last = nullptr;
  for (int32_t i = 0; i < Actions->GetCount(); ++i) {
    TActionItem* a = Actions->At(i);
    if (last != nullptr && EqualBytes(*last, a->ColName)) continue;
    last = &a->ColName;
    IPtr<IItemSaveLoadIntf> p = GetItemSaveLoadIntf(ActionCollection(a));
    if (p && std::find(Providers.begin(), Providers.end(), p) == Providers.end()) Providers.push_back(p);
  }
  const uint32_t start = GetTickCount();
  for (;;) {
    const int32_t elapsed = TickCountDiff(start, GetTickCount());
    const bool timedOut = elapsed >= 0 && elapsed >= DBTransactionWaitTimeout;
    size_t begun = 0;
    {
      ScopeFail undo([&] {
        while (begun > 0) Providers[--begun]->rollbackTransaction();
        Collections.clear();
        Providers.clear();
      });
      while (begun < Providers.size() && Providers[begun]->TryStartTransaction(0, timedOut, true)) ++begun;
    }
    if (begun == Providers.size()) return;
    while (begun > 0) Providers[--begun]->rollbackTransaction();
    TaskSleep(ProgramRandom().Below(30));
  }
}

// Each store leaves the list as it commits: one that refuses its COMMIT (a
// full disk) has ended its transaction unchanged, so the caller's rollback
// ends only the stores still open.
void TRefServerTransactions::CommitDBTransactions() {
  while (!Providers.empty()) {
    IPtr<IItemSaveLoadIntf> p = Providers.front();
    Providers.erase(Providers.begin());
    p->commitTransaction();
  }
}

void TRefServerTransactions::EndDBTransactions(bool success) {
  // Whatever fails below, no joined collection stays in exclusive mode.
  ScopeExit clear([this] {
    Providers.clear();
    LeaveJoinedCollections();
  });
  if (success) {
    CommitDBTransactions();
    return;
  }
  for (auto& p : Providers) p->rollbackTransaction();
  std::string names;
  for (const std::string& n : Collections) names += (names.empty() ? "" : ",") + n;
  ProcessErrorDescr(eTraceVersions, {names});
  IPtr<IItemSaveLoadIntf> previous;
  bool first = true;
  for (const std::string& n : Collections) {
    TReferentCollection* c = FindCollectionByName(n, false, false);
    if (c == nullptr) continue;
    IPtr<IItemSaveLoadIntf> p = GetItemSaveLoadIntf(c);
    if (first || !(p == previous)) {
      if (previous) previous->commitTransaction();
      if (p) p->TryStartTransaction(-1, true, true);
      previous = p;
      first = false;
    }
    // The rolled-back store went back to its old version; the collection's
    // own, which events may already carry, is written again.
    c->SetVersion(c->GetDataVersion());
    ProcessErrorDescr(eTraceSetVersion, {n, int64_t(c->GetDataVersion())});
  }
  if (previous) previous->commitTransaction();
}

void TRefServerTransactions::RollbackActions(int32_t count, int mode) {
  for (int32_t i = count - 1; i >= 0; --i) {
    TActionItem* a = Actions->At(i);
    if (TReferentCollection* c = FindCollectionByName(a->ColName, false, false))
      c->InternalRollbackActionItem(a, Station, mode);
  }
}

bool TRefServerTransactions::Commit(const std::string& station, TActionCollection& actions) {
  CommitLocked(station, actions);
  return true;
}

[[gnu::hot]] uint64_t TRefServerTransactions::CommitLocked(const std::string& station, TActionCollection& actions) {
  if (StopRequested) Abort();
  EnterTaskCriticalSection(Lock, -1, false, true);
  Station = station;
  CommitTask = GetTaskHandle();
  ++Commits;
  Committing = true;
  ScopeExit end([this] {
    lastCollection_ = nullptr;
    actionsByIdent_.clear();
    indexedCommit_ = 0;
    Committing = false;
    State = tsIdle;
    Station.clear();
    Actions = nullptr;
    Touched.clear();
    for (int reader : Readers) SendSignal(reader, kCommitEndSignal, 0, 0);
    Readers.clear();
    LeaveTaskCriticalSection(Lock);
  });
  // The events of the commit (and of its undo) wait until it is kept, in the
  // order they were sent; later events of its collections queue behind them,
  // as the collections are left only after the release.
  TServerEventHold events;
  Actions = &actions;
  BeginDBTransactions();
  int32_t checked = 0;
  try {
    for (int32_t i = 0; i < Actions->GetCount(); ++i) {
      TActionItem* a = Actions->At(i);
      PrefetchActions(*Actions, i, false);
      TraceCommitStep("CommitCheck", a);
      State = tsChecking;
      Processor->CheckAction(a, station);
      ++checked;
      if (StopRequested) Abort();
    }
  } catch (...) {
    // Caught, not guarded: the trace reads the exception being handled.
    TraceCurrentException(eTraceCheck, {});
    auto error = SaveErrorInfo();
    State = tsCheckFailed;
    RollbackActions(checked, 0);
    EndDBTransactions(false);
    RestoreErrorInfo(std::move(error), false);
    throw;
  }
  int32_t applied = 0;
  try {
    for (int32_t i = 0; i < Actions->GetCount(); ++i) {
      TActionItem* a = Actions->At(i);
      PrefetchActions(*Actions, i, true);
      TraceCommitStep("Commit", a);
      State = tsApplying;
      Processor->CommitAction(a, station);
      ++applied;
    }
  } catch (...) {
    // Caught, not guarded: the trace reads the exception being handled.
    TraceCurrentException(eTraceExec, {});
    auto error = SaveErrorInfo();
    State = tsApplyFailed;
    RollbackActions(applied, 1);
    RollbackActions(Actions->GetCount(), 0);
    EndDBTransactions(false);
    RestoreErrorInfo(std::move(error), false);
    throw;
  }
  uint64_t point = 0;
  {
    // A refused COMMIT undoes memory as a failed apply does: no station is
    // served values its writer was told were not kept.
    ScopeFail undo([&] {
      State = tsApplyFailed;
      std::unique_ptr<TSavedErrorInfo> error = SaveErrorInfo();
      ScopeExit restore([&] { RestoreErrorInfo(std::move(error), false); });
      ScopeExit keep([&] { events.Release(ServerCommitKeepHook(true)); });
      ScopeExit end([this] { EndDBTransactions(false); });
      RollbackActions(applied, 1);
      RollbackActions(Actions->GetCount(), 0);
    });
    point = ServerCommitKeepHook(false);
    // Durable before the database commits and before the collections are
    // left: a sync that fails undoes the commit as a refused append does,
    // before any station could read or build on what it changed.
    ServerCommitDurableHook(point);
    CommitDBTransactions();
  }
  events.Release(point);
  EndDBTransactions(true);
  return point;
}

// --- module functions

TRefServerTransactions* ServerTransactions() {
  if (!Instance()) Instance() = std::make_unique<TRefServerTransactions>();
  return Instance().get();
}

[[gnu::hot]] TRefServerTransactions* ServerTransactionsIfAny() { return Instance().get(); }

void FreeServerTransactions() { Instance().reset(); }

bool CommitActions(const std::string& station, TActionCollection& actions) {
  // The count is a pass over every action: made only when someone hears it.
  if (actions.GetCount() > 1000 && !TraceGoesNowhere(33) && ErrorKernel().NeedProcessForCode(33)) {
    // Per collection name, in the order the names first appear.
    std::vector<std::pair<std::string, int32_t>> counts;
    for (int32_t i = 0; i < actions.GetCount(); ++i) {
      const std::string& name = actions.At(i)->ColName;
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == name; });
      if (it == counts.end())
        counts.emplace_back(name, 1);
      else
        ++it->second;
    }
    std::string text;
    for (const auto& [name, n] : counts) text += "\n" + Format("%d actions for %s", {n, name});
    ProcessErrorDescr(eTraceManyActions, {actions.GetCount(), text});
  }
  return ServerTransactions()->Commit(station, actions);
}

[[gnu::hot]] void ReadActionParameter(TActionItem* action, const std::string& station, TReferentItem* item) {
  TRefServerTransactions* transactions = Instance().get();
  if (transactions == nullptr)
    AssertFailed("ReadActionParameter: no server transactions", "STANDART/referent", __LINE__);
  transactions->Processor->ReadActionParameter(action, station, item);
}

namespace {

struct TAppliedImage {
  TReferentItem* item = nullptr;
  const std::string* image = nullptr;
  TNetReadEcho echo;  // its buffers serve one action after the other
};

TAppliedImage& AppliedImage() {
  thread_local TAppliedImage applied;
  return applied;
}

}  // namespace

[[gnu::hot]] TAppliedImageScope::TAppliedImageScope(TReferentItem* item, const std::string& image) {
  TAppliedImage& applied = AppliedImage();
  if (applied.item != nullptr) return;
  applied.item = item;
  applied.image = &image;
  applied.echo.exact = false;
  active_ = true;
}

[[gnu::hot]] TAppliedImageScope::~TAppliedImageScope() {
  if (!active_) return;
  TAppliedImage& applied = AppliedImage();
  applied.item = nullptr;
  applied.image = nullptr;
  applied.echo.exact = false;
}

[[gnu::hot]] TNetReadEcho* AppliedImageEcho(TReferentItem* item, const std::string& image) {
  TAppliedImage& applied = AppliedImage();
  return item != nullptr && applied.item == item && applied.image == &image ? &applied.echo : nullptr;
}

[[gnu::hot]] const std::string* AppliedImageOf(TReferentItem* item) {
  TAppliedImage& applied = AppliedImage();
  if (item == nullptr || applied.item != item) return nullptr;
  return TNetWriter::ImageIsObject(item, applied.echo) ? applied.image : nullptr;
}

bool IsServerCommitRunning() { return Instance() && Instance()->Committing; }

void WaitServerCommitEnd() {
  while (IsServerCommitRunning()) TaskSleep(100);
}

void WaitServerCommitOf(TReferentCollection* collection) {
  const std::string name = collection->GetNameText();
  const int me = GetTaskHandle();
  // Tasks hold the baton while they look: the commit's end, which signals
  // the readers it knows, cannot come between the look and the wait.
  for (TRefServerTransactions* t = Instance().get();
       t != nullptr && t->Committing && t->CommitTask != me && t->Touches(name); t = Instance().get()) {
    if (me < 0) {
      TaskSleep(10);  // not a task: no signal reaches it
      continue;
    }
    if (std::find(t->Readers.begin(), t->Readers.end(), me) == t->Readers.end()) t->Readers.push_back(me);
    TTaskSignal signal;
    WaitSignal(kCommitEndSignal, signal, -1);
  }
}

bool ServerCommitAllowsTask() {
  const TRefServerTransactions* t = Instance().get();
  if (t == nullptr || !t->Committing) return true;
  const bool undoing =
      t->State == TRefServerTransactions::tsCheckFailed || t->State == TRefServerTransactions::tsApplyFailed;
  return !(undoing && t->CommitTask == GetTaskHandle());
}

[[gnu::hot]] bool IsItemInServerTransaction(TReferentItem* item) {
  TRefServerTransactions* t = Instance().get();
  if (t == nullptr || item == nullptr || !t->Committing || t->Actions == nullptr) return false;
  return t->HoldsActionOf(item->GetIdent(), item->GetCollectionName());
}

}  // namespace vq
