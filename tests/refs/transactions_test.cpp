// Transactions on the editing station (merge rules, commit, rollback), the
// base synchroniser's answers, and the server's two-phase processing with
// undo over an in-memory provider.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fake_saveload.h"
#include "refs/memprovider.h"
#include "refs/netwriter.h"
#include "refs/servertransactions.h"
#include "refs/transactions.h"
#include "refs_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kDone = 100;

// Counts the commits it is asked to send and keeps what they carried.
class TCountingSynchronizer : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  bool Commit(TActionCollection& actions) override {
    ++Commits;
    Sent.clear();
    for (int32_t i = 0; i < actions.GetCount(); ++i) Sent.push_back(actions.At(i)->Parameter);
    for (int32_t i = 0; i < actions.GetCount(); ++i)
      InRPCDuringCommit.push_back(actions.At(i)->Marked);
    if (Fail) throw EBaseReferentException("server refused");
    return true;
  }
  bool ReadRecord(TReferentItem* item, int32_t ident, bool, bool) override {
    Reads.push_back(ident);
    return true;
  }
  int Commits = 0;
  bool Fail = false;
  std::vector<std::string> Sent;
  std::vector<bool> InRPCDuringCommit;
  std::vector<int32_t> Reads;
};

// A memory provider that journals its posts and deletes by ident and fails
// the FailAt-th post.
class TJournalProvider : public TMemoryDataProvider {
 public:
  using TMemoryDataProvider::TMemoryDataProvider;
  bool Locate(TObject* item, TProviderKeys keys) override {
    key_ = keys.empty() ? 0 : keys[0];
    return TMemoryDataProvider::Locate(item, keys);
  }
  void internalAppendRecordWithInstance(TObject* item, TProviderKeys keys) override {
    key_ = keys.empty() ? 0 : keys[0];
    TMemoryDataProvider::internalAppendRecordWithInstance(item, keys);
  }
  void Post() override {
    if (++Posts == FailAt) throw EBaseReferentException("disk full");
    TMemoryDataProvider::Post();
    Journal.push_back("post " + std::to_string(key_));
  }
  bool DeleteRecord() override {
    Journal.push_back("delete " + std::to_string(key_));
    return TMemoryDataProvider::DeleteRecord();
  }
  int Posts = 0;
  int FailAt = 0;
  std::vector<std::string> Journal;

 private:
  int32_t key_ = 0;
};

using Records = std::map<int32_t, std::map<std::string, std::string>>;
Records Snapshot(const TMemoryDataProvider& p) {
  Records r;
  for (const auto& [ident, record] : p.Records()) r[ident] = record.Fields;
  return r;
}

class TransactionsTest : public RefsFixture {
 protected:
  ~TransactionsTest() override {
    FreeServerTransactions();
    ServerCommitRandomHook.Reset();
    DBTransactionWaitTimeout = 20000;
  }
  // A server-synchronised collection with a counting synchroniser.
  TTestCollection* ClientCollection(const std::string& name, TCountingSynchronizer*& sync) {
    TTestCollection* c = NewCollection(name);
    auto s = std::make_unique<TCountingSynchronizer>(c);
    sync = s.get();
    c->SetSynchronizer(std::move(s));
    c->SyncMode = TReferentCollection::smEvents;
    return c;
  }
  // The server's collection over a provider holding items 1..n (code 10*i).
  TTestCollection* ServerCollection(const std::string& name, TJournalProvider*& provider, int n) {
    TTestCollection* c = NewCollection(name);
    c->SetSynchronizer(std::make_unique<TRefSynchronizer>(c));
    provider = new TJournalProvider(name);
    c->OwnsProvider = true;
    c->OpenDataProvider(provider);
    for (int i = 1; i <= n; ++i) {
      TTestItem* item = c->Add(i, "item" + std::to_string(i));
      item->Code = i * 10;
      std::vector<int32_t> keys{i};
      provider->WriteItem(item, keys, TDataProvider::wmWrite);
    }
    provider->Posts = 0;
    provider->Journal.clear();
    return c;
  }
  // A write action carrying the item as a client sends it.
  static void AddWrite(TActionCollection& list, const std::string& col, int32_t ident, int32_t code) {
    auto* a = static_cast<TActionItem*>(list.CreateItem(list.NextIdent()));
    a->ColName = col;
    a->Operation = otRefWriteRecord;
    a->ItemIdent = ident;
    TTestItem image(ident);
    image.Code = code;
    image.Title = "written" + std::to_string(ident);
    a->Parameter = ObjectToNetString(&image);
  }
  static void AddDelete(TActionCollection& list, const std::string& col, int32_t ident) {
    auto* a = static_cast<TActionItem*>(list.CreateItem(list.NextIdent()));
    a->ColName = col;
    a->Operation = otRefDeleteRecord;
    a->ItemIdent = ident;
  }
  static TTestItem* Item(TTestCollection* c, int32_t ident) { return static_cast<TTestItem*>(c->FindItem(ident)); }
};

TEST_F(TransactionsTest, MergeRules) {
  struct Step {
    char op;  // 'w' write, 'd' delete, 'm' move
    int32_t ident;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::pair<int32_t, TOperationType>> expected;  // (item, operation) in list order
  };
  // Items 1..3 are stored; 10 and 11 are new.
  const std::vector<Case> cases = {
      {"create then delete leaves nothing", {{'w', 10}, {'d', 10}}, {}},
      {"two writes keep one at the later position",
       {{'w', 1}, {'w', 2}, {'w', 1}},
       {{2, otRefWriteRecord}, {1, otRefWriteRecord}}},
      {"write then delete of a stored item leaves the delete", {{'w', 1}, {'d', 1}}, {{1, otRefDeleteRecord}}},
      {"a new item written twice stays one write",
       {{'w', 11}, {'w', 11}, {'w', 2}},
       {{11, otRefWriteRecord}, {2, otRefWriteRecord}}},
      {"a move stays beside a later write of the item",
       {{'m', 1}, {'w', 1}},
       {{1, otMoveBeforePriorityItem}, {1, otRefWriteRecord}}},
      {"a new item's delete takes its move too", {{'w', 10}, {'m', 10}, {'d', 10}}, {}},
      {"delete of a stored item", {{'d', 3}}, {{3, otRefDeleteRecord}}},
  };
  int number = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TCountingSynchronizer* sync = nullptr;
    TTestCollection* c = ClientCollection("MERGE" + std::to_string(++number), sync);
    for (int i = 1; i <= 3; ++i) c->Add(i);
    SetRefTransactionActive(true);
    TRefTransactionManager* m = GetRefTransactionManagerObject();
    for (const Step& s : k.steps) {
      TTestItem* item = Item(c, s.ident);
      if (item == nullptr) {
        item = c->Add(s.ident);
        item->MarkNew(true);
      }
      const TOperationType op = s.op == 'w' ? otRefWriteRecord : s.op == 'd' ? otRefDeleteRecord : otMoveBeforePriorityItem;
      m->AddAction(item, op, s.op == 'm' ? "2" : "");
      // The item layer clears the new mark once the first write is posted.
      if (s.op == 'w') item->MarkNew(false);
    }
    std::vector<std::pair<int32_t, TOperationType>> listed;
    for (int32_t i = 0; i < m->Actions->GetCount(); ++i)
      listed.emplace_back(m->Actions->At(i)->ItemIdent, m->Actions->At(i)->Operation);
    EXPECT_EQ(listed, k.expected);
    for (int32_t i = 1; i < m->Actions->GetCount(); ++i)
      EXPECT_LT(m->Actions->At(i - 1)->Ident, m->Actions->At(i)->Ident);
    SetRefTransactionActive(false);
  }
}

TEST_F(TransactionsTest, NewItemActionAndMoveToEnd) {
  TCountingSynchronizer* sync = nullptr;
  TTestCollection* c = ClientCollection("CLIENT", sync);
  TTestItem* fresh = c->Add(11);
  fresh->MarkNew(true);
  TTestItem* stored = c->Add(1);
  SetRefTransactionActive(true);
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  EXPECT_TRUE(m->AddAction(fresh, otRefWriteRecord));
  fresh->MarkNew(false);
  EXPECT_TRUE(m->AddAction(stored, otRefWriteRecord));
  EXPECT_TRUE(m->AddAction(fresh, otRefWriteRecord)) << "still new: its first write is not on the server";
  EXPECT_TRUE(m->IsNewItemAction(fresh));
  EXPECT_FALSE(m->IsNewItemAction(stored));
  EXPECT_FALSE(m->AddAction(fresh, otRefDeleteRecord));
  EXPECT_EQ(m->Actions->GetCount(), 1);
  EXPECT_TRUE(HasActionsForCollection(c));

  TTestItem* other = c->Add(2);
  m->AddAction(other, otRefWriteRecord);
  m->MoveActionToEnd(stored, "CLIENT");
  EXPECT_EQ(m->Actions->At(1)->ItemIdent, 1);
  m->AddAction(c->Add(3), otRefWriteRecord);
  m->MoveActionToEnd(stored, "CLIENT");
  EXPECT_EQ(m->Actions->At(1)->ItemIdent, 1) << "an action moves to the end once";
  EXPECT_EQ(log_->Count("Action moved to end (otRefWriteRecord CLIENT 1)"), 1);
  SetActionLockFlags(stored, true, true);
  EXPECT_TRUE(m->Actions->FindAction(stored, "CLIENT")->AutoUnlock);

  SetRefTransactionActive(false);
  EXPECT_FALSE(HasActionsForCollection(c));
  EXPECT_FALSE(m->AddAction(stored, otRefWriteRecord)) << "nothing is recorded outside a transaction";
}

TEST_F(TransactionsTest, ItemsOfOneKindOfSynchroniserOnly) {
  TCountingSynchronizer* sync = nullptr;
  TTestCollection* a = ClientCollection("A", sync);
  TTestCollection* b = NewCollection("B");
  b->SetSynchronizer(std::make_unique<TRefSynchronizer>(b));
  b->SyncMode = TReferentCollection::smEvents;
  TTestCollection* local = NewCollection("LOCAL");
  SetRefTransactionActive(true);
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  EXPECT_FALSE(m->AddAction(local->Add(1), otRefWriteRecord)) << "not server-synchronised";
  EXPECT_TRUE(m->AddAction(a->Add(1), otRefWriteRecord));
  EXPECT_THROW(m->AddAction(b->Add(1), otRefWriteRecord), EBaseReferentException);
  SetRefTransactionActive(false);
}

TEST_F(TransactionsTest, CommitSendsSerialisedWritesOnceAndAnEmptyListNothing) {
  TCountingSynchronizer* sync = nullptr;
  TTestCollection* c = ClientCollection("CLIENT", sync);
  TTestItem* item = c->Add(1);
  SetRefTransactionActive(true);
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  EXPECT_TRUE(m->Commit());
  EXPECT_EQ(sync->Commits, 0) << "an empty list makes no call";
  EXPECT_FALSE(IsRefTransactionActive()) << "and closes the transaction";

  SetRefTransactionActive(true);
  m->AddAction(item, otRefWriteRecord);
  item->Code = 77;  // serialised at commit, not when recorded
  item->SetFlag(TReferentItem::rfLocked, true);
  ++c->LockedCount;
  SetActionLockFlags(item, true, true);
  TTestItem* gone = c->Add(2);
  m->AddAction(gone, otRefWriteRecord);
  c->DeleteAndFree(gone);
  EXPECT_TRUE(m->Commit());
  EXPECT_EQ(sync->Commits, 1);
  ASSERT_EQ(sync->Sent.size(), 1u) << "the write of a vanished item is dropped at commit";
  EXPECT_EQ(sync->Sent[0], ObjectToNetString(item));
  EXPECT_EQ(sync->InRPCDuringCommit, std::vector<bool>{true});
  EXPECT_EQ(log_->Count("Action removed for otRefWriteRecord at commit(otRefWriteRecord CLIENT 2)"), 1);
  EXPECT_EQ(m->Actions->GetCount(), 0);
  EXPECT_FALSE(IsRefTransactionActive());
  EXPECT_TRUE(item->HasFlag(TReferentItem::rfWritten));
  EXPECT_FALSE(item->HasFlag(TReferentItem::rfInRPC));
  EXPECT_FALSE(item->HasFlag(TReferentItem::rfLocked)) << "auto-unlock drops the local lock mark";
  EXPECT_EQ(c->LockedCount, 0);
}

TEST_F(TransactionsTest, FailedCommitKeepsTheActionsUntilRollbackUndoesThemLastFirst) {
  TCountingSynchronizer* sync = nullptr;
  TTestCollection* c = ClientCollection("CLIENT", sync);
  TTestItem* stored = c->Add(1);
  TTestItem* deleted = c->Add(2);
  sync->Fail = true;
  SetRefTransactionActive(true);
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  m->AddAction(stored, otRefWriteRecord);
  m->AddAction(deleted, otRefDeleteRecord);
  c->DeleteAndFree(deleted);
  TTestItem* fresh = c->Add(5);
  fresh->MarkNew(true);
  m->AddAction(fresh, otRefWriteRecord);
  fresh->MarkNew(false);
  EXPECT_THROW(m->Commit(), EBaseReferentException);
  EXPECT_EQ(m->LastError, "server refused");
  EXPECT_EQ(m->Actions->GetCount(), 3);
  EXPECT_FALSE(stored->HasFlag(TReferentItem::rfInRPC));
  EXPECT_EQ(log_->Count("CommitActions EBaseReferentException(server refused)"), 1);

  EXPECT_TRUE(m->Rollback());
  EXPECT_EQ(m->Actions->GetCount(), 0);
  EXPECT_FALSE(IsRefTransactionActive());
  EXPECT_FALSE(IsRefTransactionRollingBack());
  EXPECT_EQ(c->FindItem(5), nullptr) << "the item created in the transaction goes";
  EXPECT_EQ(sync->Reads, (std::vector<int32_t>{2, 1})) << "the deleted and the written item are read again, last first";
  const auto lines = log_->Lines();
  std::vector<std::string> order;
  for (const std::string& l : lines)
    if (l.find("Action rollbacking") != std::string::npos) order.push_back(l.substr(l.find("Action rollbacking")));
  EXPECT_EQ(order, (std::vector<std::string>{"Action rollbacking (otRefWriteRecord CLIENT 5)",
                                             "Action rollbacking (otRefDeleteRecord CLIENT 2)",
                                             "Action rollbacking (otRefWriteRecord CLIENT 1)"}));
}

TEST_F(TransactionsTest, BaseSynchroniserHasNoServer) {
  TTestCollection* c = NewCollection("PLAIN");
  TRefSynchronizer sync(c);
  EXPECT_EQ(CodeOf([&] {
              TCollectionAnswer answer;
              answer.Version = 9;
              try {
                sync.GetCollection({}, answer);
              } catch (...) {
                EXPECT_EQ(answer.Version, 0u);
                throw;
              }
            }),
            370);
  EXPECT_EQ(CodeOf([&] { sync.ReadRecord(nullptr, 1, false, false); }), 370);
  EXPECT_EQ(CodeOf([&] { sync.SetServerName("srv"); }), 370);
  sync.SetServerName("");
  EXPECT_EQ(sync.GetServerName(), "");
  TActionCollection actions;
  EXPECT_TRUE(sync.Commit(actions));
  bool lockLost = true, missing = true;
  uint32_t version = 0;
  EXPECT_FALSE(sync.WriteRecord(c->Add(1), false, lockLost, false));
  EXPECT_FALSE(lockLost);
  EXPECT_FALSE(sync.LockRecord(c->FindItemWait(1, false), false, missing, version, 0));
  EXPECT_TRUE(sync.UnLockRecord(nullptr, 0));
  EXPECT_FALSE(sync.DeleteRecord(nullptr, false));
  EXPECT_TRUE(sync.LockTable(version));
  EXPECT_FALSE(sync.ZapTable(version));
  EXPECT_TRUE(sync.IsConnected());
  EXPECT_TRUE(sync.CheckRight(1, "S", true));
  EXPECT_EQ(sync.Generator(nullptr), 0);
  EXPECT_FALSE(sync.HasEventCache());

  TRefSynchronizer other(c);
  EXPECT_TRUE(IsSameSynchronizer(&sync, &other));
  TCountingSynchronizer counting(c);
  EXPECT_FALSE(IsSameSynchronizer(&sync, &counting));
  EXPECT_TRUE(CommitIfAny(&counting, actions));
  EXPECT_EQ(counting.Commits, 0);
}

TEST_F(TransactionsTest, ServerCheckFailureChangesNothing) {
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 3);
  const Records before = Snapshot(*p);
  Item(c, 2)->SetEditState(true);
  TActionCollection list;
  AddWrite(list, "SERVER", 1, 111);
  AddWrite(list, "SERVER", 9, 999);  // a new item
  AddWrite(list, "SERVER", 2, 222);  // being edited: refused by the check
  EXPECT_EQ(CodeOf([&] { CommitActions("STATION2", list); }), 410);
  EXPECT_EQ(Snapshot(*p), before);
  EXPECT_TRUE(p->Journal.empty());
  EXPECT_EQ(c->FindItem(9), nullptr) << "the item made for the new write is gone";
  EXPECT_EQ(Item(c, 1)->Code, 10);
  EXPECT_EQ(ServerTransactions()->State, TRefServerTransactions::tsIdle);
  EXPECT_FALSE(IsServerCommitRunning());
  EXPECT_EQ(log_->Count("tsCommitCheck "), 1);
}

TEST_F(TransactionsTest, ServerApplyFailureUndoesTheAppliedActionsLastFirst) {
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 3);
  const Records before = Snapshot(*p);
  TActionCollection list;
  AddWrite(list, "SERVER", 1, 111);
  AddDelete(list, "SERVER", 2);
  AddWrite(list, "SERVER", 3, 333);
  p->FailAt = 2;  // the first write posts; the third action's post fails
  EXPECT_THROW(CommitActions("STATION2", list), EBaseReferentException);
  EXPECT_EQ(p->Journal, (std::vector<std::string>{"post 1", "delete 2", "post 2", "post 1"}))
      << "the delete is undone before the first write";
  EXPECT_EQ(Snapshot(*p), before);
  EXPECT_EQ(Item(c, 1)->Code, 10);
  ASSERT_NE(c->FindItem(2), nullptr) << "the deleted item is back";
  EXPECT_EQ(Item(c, 2)->Title, "item2");
  EXPECT_EQ(Item(c, 3)->Code, 30);
  EXPECT_EQ(c->GetCount(), 3);

  // Without a failure the same list takes effect.
  EXPECT_TRUE(CommitActions("STATION2", list));
  EXPECT_EQ(Item(c, 1)->Code, 111);
  EXPECT_EQ(c->FindItem(2), nullptr);
  EXPECT_EQ(p->Records().count(2), 0u);
  EXPECT_EQ(p->Records().at(3).Fields.at("Code"), "333");
}

TEST_F(TransactionsTest, RefusedDatabaseTransactionsRetryThenAskWithTheTimeOutFlag) {
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 1);
  auto* store = new TFakeItemSaveLoad();
  store->Refusals = 1000000;
  c->SetItemSaveLoad(IPtr<IInterface>(static_cast<IItemSaveLoadIntf*>(store)));
  DBTransactionWaitTimeout = 100;
  std::vector<int32_t> bounds;
  ServerCommitRandomHook.Set([&bounds](int32_t bound) {
    bounds.push_back(bound);
    return 7;
  });
  NewTask(
      [c] {
        TActionCollection list;
        AddWrite(list, c->GetNameText(), 1, 5);
        bool ok = false;
        try {
          ok = CommitActions("S2", list);
        } catch (...) {
        }
        SendSignal(0, kDone, ok, 0);
      },
      0, nullptr, "committer");
  EXPECT_EQ(ExpectAdvancing(kDone, 7).Param1, 1);
  ASSERT_GE(store->Flags.size(), 2u);
  EXPECT_FALSE(store->Flags.front());
  EXPECT_TRUE(store->Flags.back()) << "after the wait time-out the store is asked with the flag";
  EXPECT_EQ(bounds.size(), store->Flags.size() - 1) << "one pause between rounds";
  EXPECT_EQ(bounds.front(), 30);
  EXPECT_EQ(store->Open, 0);
  EXPECT_EQ(store->Commits, 1);
  EXPECT_EQ(Item(c, 1)->Code, 5);
}

TEST_F(TransactionsTest, LargeCommitsLogTheirCountsPerCollection) {
  TJournalProvider* p = nullptr;
  TJournalProvider* q = nullptr;
  ServerCollection("BIG", p, 0);
  ServerCollection("SMALL", q, 0);
  TActionCollection list;
  for (int i = 1; i <= 1000; ++i) AddWrite(list, "BIG", i, i);
  EXPECT_TRUE(CommitActions("S2", list));
  EXPECT_EQ(log_->Count("CommitActions for"), 0) << "1000 actions are not many";
  AddWrite(list, "SMALL", 1, 1);
  EXPECT_TRUE(CommitActions("S2", list));
  EXPECT_EQ(log_->Count("TRefSynchronizer.CommitActions for 1001 actions! \n1000 actions for BIG\n1 actions for SMALL"),
            1);
}

}  // namespace
}  // namespace vq::test
