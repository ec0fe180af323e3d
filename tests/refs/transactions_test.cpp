// Transactions on the editing station (merge rules, commit, rollback), the
// base synchroniser's answers, and the server's two-phase processing with
// undo over an in-memory provider.
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fake_saveload.h"
#include "refs/items/domainhooks.h"
#include "refs/items/validators.h"
#include "refs/server/locklist.h"
#include "refs/server/refserver.h"
#include "refs/server/servertransactions.h"
#include "refs/storage/memprovider.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/transactions.h"
#include "rtl/scopeguard.h"
#include "support/scriptedcontext.h"
#include "trees_fixture.h"

namespace vq::test {
namespace {

constexpr int32_t kTransactionsDone = 100;

// Counts the commits it is asked to send and keeps what they carried.
class TCountingSynchronizer : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  bool Commit(TActionCollection& actions) override {
    ++Commits;
    Sent.clear();
    for (int32_t i = 0; i < actions.GetCount(); ++i) Sent.push_back(actions.At(i)->Parameter);
    for (int32_t i = 0; i < actions.GetCount(); ++i) InRPCDuringCommit.push_back(actions.At(i)->Marked);
    // Once: the next commit runs without it.
    if (std::function<void()> once = std::exchange(WhileAnswering, nullptr)) once();
    if (Fail) throw EBaseReferentException("server refused");
    return true;
  }
  bool ReadRecord(TReferentItem* item, int32_t ident, bool, bool) override {
    Reads.push_back(ident);
    return true;
  }
  int Commits = 0;
  bool Fail = false;
  // Runs as another task would while the station waits for the server's answer.
  std::function<void()> WhileAnswering;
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

// An item whose secondary order 0 is its Code: one key per code, as the
// unique orders of the real collections (a blank new item has code 0).
class TCodedItem : public TTestItem {
  VQ_OBJECT(TCodedItem, TTestItem)

 public:
  using TTestItem::TTestItem;
  void GetSecondaryKey(int32_t orderType, std::string& key) override {
    if (orderType != 0) return TTestItem::GetSecondaryKey(orderType, key);
    key = std::to_string(Code);
  }
};

class TCodedCollection : public TReferentCollection {
  VQ_OBJECT(TCodedCollection, TReferentCollection)

 public:
  TCodedCollection() : TReferentCollection(TCodedItem::StaticClass(), 16, 16) {}
};

VQ_BEGIN_CLASS(TCodedItem)
VQ_END_CLASS
VQ_BEGIN_CLASS(TCodedCollection)
VQ_END_CLASS

class TransactionsTest : public TreesFixture {
 protected:
  ~TransactionsTest() override {
    FreeServerTransactions();
    DBTransactionWaitTimeout = 20000;
  }
  // A server-synchronised collection with a counting synchroniser.
  TTestCollection* ClientCollection(const std::string& name, TCountingSynchronizer*& sync) {
    TTestCollection* c = NewCollection(name);
    auto s = std::make_unique<TCountingSynchronizer>(c);
    sync = s.get();
    c->SetSynchronizer(std::move(s));
    c->SetSyncModeValue(TReferentCollection::smEvents);
    return c;
  }
  // The server's collection over a provider holding items 1..n (code 10*i);
  // the test runs as the reference server process, which keeps the locks.
  TTestCollection* ServerCollection(const std::string& name, TJournalProvider*& provider, int n) {
    IsRefServer = true;
    TTestCollection* c = NewCollection(name);
    c->SetSynchronizer(std::make_unique<TRefSynchronizer>(c));
    provider = new TJournalProvider(name);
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
  static TTestItem* Item(TTestCollection* c, int32_t ident) { return c->Find<TTestItem>(ident); }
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
      const TOperationType op = s.op == 'w'   ? otRefWriteRecord
                                : s.op == 'd' ? otRefDeleteRecord
                                              : otMoveBeforePriorityItem;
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

TEST_F(TransactionsTest, ActionListTravelsWithItsPublishedFieldsOnly) {
  TActionCollection list;
  AddWrite(list, "TAXES", 7, 70);
  AddDelete(list, "TAXES", 8);
  TActionItem* first = list.At(0);
  first->AutoUnlock = true;
  first->NeedBeLocked = true;
  first->New = true;
  first->RollbackInfo = "image";
  TActionCollection received;
  ASSERT_TRUE(NetStringToObject(received, ObjectToNetString(&list)));
  ASSERT_EQ(received.GetCount(), 2);
  const TActionItem* a = received.At(0);
  EXPECT_EQ(a->Ident, 1);
  EXPECT_EQ(a->ColName, "TAXES");
  EXPECT_EQ(a->Operation, otRefWriteRecord);
  EXPECT_EQ(a->ItemIdent, 7);
  EXPECT_TRUE(a->AutoUnlock);
  EXPECT_TRUE(a->NeedBeLocked);
  EXPECT_EQ(a->Parameter, first->Parameter);
  EXPECT_FALSE(a->New) << "not sent";
  EXPECT_EQ(a->RollbackInfo, "");
  EXPECT_EQ(received.At(1)->Operation, otRefDeleteRecord);
  EXPECT_NE(FindClass("TActionItem"), nullptr);
}

TEST_F(TransactionsTest, ItemsOfOneKindOfSynchroniserOnly) {
  TCountingSynchronizer* sync = nullptr;
  TTestCollection* a = ClientCollection("A", sync);
  TTestCollection* b = NewCollection("B");
  b->SetSynchronizer(std::make_unique<TRefSynchronizer>(b));
  b->SetSyncModeValue(TReferentCollection::smEvents);
  TTestCollection* local = NewCollection("LOCAL");
  SetRefTransactionActive(true);
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  EXPECT_FALSE(m->AddAction(local->Add(1), otRefWriteRecord)) << "not server-synchronised";
  EXPECT_TRUE(m->AddAction(a->Add(1), otRefWriteRecord));
  EXPECT_THROW(m->AddAction(b->Add(1), otRefWriteRecord), EBaseReferentException);

  // Once the list is committed, the next transaction may use another kind,
  // even after the first collection went.
  EXPECT_TRUE(m->Commit());
  AllReferences()->FreeCollectionAt(AllReferences()->IndexOf("A"));
  SetRefTransactionActive(true);
  EXPECT_TRUE(m->AddAction(b->FindItemWait(1, false), otRefWriteRecord));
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
  c->CountLock();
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
  EXPECT_EQ(c->GetLockedCount(), 0);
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

// The window takes its next change while a save waits for the server: that
// change opens the next transaction and must survive the save's clean-up.
TEST_F(TransactionsTest, ChangesMadeWhileTheServerAnswersAreKeptForTheNextCommit) {
  struct Case {
    const char* name;
    bool opens;    // the other task opens a transaction first, as a new item's creation does
    bool records;  // ... and records a new item's write
    bool fails;    // the server refuses the first commit
  };
  for (const Case& k :
       {Case{"opened only", true, false, false}, Case{"opened and recorded", true, true, false},
        Case{"recorded in the open one", false, true, false}, Case{"first commit refused", true, true, true}}) {
    SCOPED_TRACE(k.name);
    TCountingSynchronizer* sync = nullptr;
    TTestCollection* c = ClientCollection(std::string("CLIENT") + k.name, sync);
    TTestItem* saved = c->Add(1);
    TTestItem* fresh = nullptr;
    TRefTransactionManager* m = GetRefTransactionManagerObject();
    SetRefTransactionActive(true);
    ASSERT_TRUE(m->AddAction(saved, otRefWriteRecord));
    sync->Fail = k.fails;
    sync->WhileAnswering = [&] {
      if (k.opens) SetRefTransactionActive(true);
      if (!k.records) return;
      fresh = c->Add(2);
      fresh->MarkNew(true);
      EXPECT_TRUE(m->AddAction(fresh, otRefWriteRecord));
    };
    if (k.fails) {
      EXPECT_THROW(m->Commit(), EBaseReferentException);
      // Both go back: the refused batch first, so Rollback undoes the later change first.
      ASSERT_EQ(m->Actions->GetCount(), 2);
      EXPECT_EQ(m->Actions->At(0)->ItemIdent, 1);
      EXPECT_EQ(m->Actions->At(1)->ItemIdent, 2);
      EXPECT_TRUE(m->Rollback());
      EXPECT_EQ(c->FindItem(2), nullptr) << "the new item goes with the rollback";
      EXPECT_EQ(sync->Reads, std::vector<int32_t>{1});
      SetRefTransactionActive(false);
      continue;
    }
    ASSERT_TRUE(m->Commit());
    ASSERT_EQ(sync->Sent.size(), 1u) << "the change made meanwhile does not travel with the first batch";
    EXPECT_TRUE(IsRefTransactionActive()) << "the transaction opened meanwhile is still open";
    if (!k.records) {
      // The window records its first new item only now: it must be kept.
      fresh = c->Add(2);
      fresh->MarkNew(true);
      EXPECT_TRUE(m->AddAction(fresh, otRefWriteRecord));
    }
    EXPECT_FALSE(fresh->HasFlag(TReferentItem::rfWritten));
    ASSERT_EQ(m->Actions->GetCount(), 1);
    EXPECT_EQ(m->Actions->At(0)->ItemIdent, 2);
    ASSERT_TRUE(m->Commit());
    EXPECT_EQ(sync->Commits, 2);
    EXPECT_EQ(sync->Sent, std::vector<std::string>{ObjectToNetString(fresh)});
    EXPECT_FALSE(IsRefTransactionActive());
    EXPECT_EQ(m->Actions->GetCount(), 0);
  }
}

// A server event rereads an item of an earlier save while the window has
// just opened its next transaction: the reread removes no action and must
// not close that transaction before its first new item is recorded.
TEST_F(TransactionsTest, ARereadOutsideTheTransactionLeavesItOpen) {
  TCountingSynchronizer* sync = nullptr;
  TTestCollection* c = ClientCollection("CLIENT", sync);
  TTestItem* earlier = c->Add(1);
  TTestItem* pending = c->Add(2);
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  SetRefTransactionActive(true);
  earlier->Reread(0);
  EXPECT_EQ(sync->Reads, std::vector<int32_t>{1});
  EXPECT_TRUE(IsRefTransactionActive());
  TTestItem* fresh = c->Add(3);
  fresh->MarkNew(true);
  EXPECT_TRUE(m->AddAction(fresh, otRefWriteRecord));
  EXPECT_TRUE(m->AddAction(pending, otRefWriteRecord));
  // A reread of an item that has an action takes it out; the other stays.
  pending->Reread(0);
  ASSERT_EQ(m->Actions->GetCount(), 1);
  EXPECT_EQ(m->Actions->At(0)->ItemIdent, 3);
  EXPECT_TRUE(IsRefTransactionActive());
  // Taking out the last action closes it, as before.
  m->RemoveActions(fresh, "CLIENT", otAny);
  EXPECT_FALSE(IsRefTransactionActive());
}

TEST_F(TransactionsTest, RollbackRereadsAnItemEditedWithLockOnEditAndDropsItsCountedLock) {
  TCountingSynchronizer* sync = nullptr;
  TTestCollection* c = ClientCollection("LOCKING", sync);
  c->SetLockOnEdit(true);
  TTestItem* item = c->Add(1);
  SetRefTransactionActive(true);
  item->BeginEdit();
  item->Code = 99;
  ASSERT_TRUE(item->HasFlag(TReferentItem::rfLocked));
  ASSERT_EQ(c->GetLockedCount(), 1);
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  ASSERT_EQ(m->Actions->GetCount(), 1);
  EXPECT_TRUE(m->Rollback());
  EXPECT_EQ(sync->Reads, (std::vector<int32_t>{1}));
  EXPECT_FALSE(item->IsEditing());
  EXPECT_FALSE(item->HasFlag(TReferentItem::rfLocked)) << "the server read released the lock";
  EXPECT_EQ(c->GetLockedCount(), 0);
}

// No server lock can be taken inside a transaction, so an edit there only
// counts the item as locked: its write must not claim a lock the server never
// granted (the server would refuse it as a lock lost to a disconnect), and an
// unlock there releases only a lock the server holds. An item the station
// locked before the transaction claims its lock.
TEST_F(TransactionsTest, AnEditInsideATransactionClaimsOnlyALockTheServerHolds) {
  TCountingSynchronizer* sync = nullptr;
  TTestCollection* c = ClientCollection("LOCKING", sync);
  c->SetLockOnEdit(true);
  struct Case {
    const char* what;
    int32_t ident;
    bool lockedBefore;
    bool unlockAfterPost;
    bool needBeLocked;
  } cases[] = {
      {"locked before the transaction", 1, true, false, true},
      {"counted by the edit only", 2, false, false, false},
      {"locked before, unlocked in the transaction", 3, true, true, true},
      {"counted by the edit, unlocked in the transaction", 4, false, true, false},
  };
  // The server granted these locks, as ServerLockRecord counts them.
  for (const Case& k : cases)
    if (k.lockedBefore) c->Add(k.ident)->CountLock();
  SetRefTransactionActive(true);
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TTestItem* item = k.lockedBefore ? Item(c, k.ident) : c->Add(k.ident);
    item->BeginEdit();
    item->Code = 100 + k.ident;
    item->Post();
    if (k.unlockAfterPost) item->UnlockRecord(0);
    TActionItem* action = m->Actions->FindAction(item, "LOCKING");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->NeedBeLocked, k.needBeLocked);
    EXPECT_TRUE(action->AutoUnlock);
  }
  ASSERT_TRUE(m->Commit());
  EXPECT_EQ(sync->Commits, 1);
  for (const Case& k : cases) EXPECT_FALSE(Item(c, k.ident)->HasFlag(TReferentItem::rfLocked)) << k.what;
  EXPECT_EQ(c->GetLockedCount(), 0);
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

  auto event = TRefEventUserInfo::CreateEvent(nullptr, c, seItemModified, "S2", 7, 0);
  sync.SendEvent(event.get(), "B", false);
  EXPECT_EQ(log_->Count("TRefSynchronizer.SendEvent(seItemModified, PLAIN, 7, ChildIdent 0, TargetServer \"B\", "
                        "DataVersion 0)"),
            1);
  EXPECT_EQ(sync.EventInfoClass(), TRefEventUserInfo::StaticClass());

  TRefSynchronizer other(c);
  EXPECT_TRUE(IsSameSynchronizer(&sync, &other));
  TCountingSynchronizer counting(c);
  EXPECT_FALSE(IsSameSynchronizer(&sync, &counting));
  EXPECT_TRUE(CommitIfAny(&counting, actions));
  EXPECT_EQ(counting.Commits, 0);
}

// The server-side steps of a client's write and delete refuse what the
// item's state or another station's lock forbids, and change nothing then.
TEST_F(TransactionsTest, ServerSideWriteAndDeleteRefusals) {
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 3);
  TRefSynchronizer* sync = c->GetSynchronizerObject();
  bool wasFree = false;
  ASSERT_TRUE(c->GetOwnerLocks("OTHER", true)->AddRecordLock(2, wasFree));
  ASSERT_TRUE(c->GetOwnerLocks("S2", true)->AddRecordLock(3, wasFree));
  Item(c, 1)->SetEditState(true);
  struct Case {
    const char* what;
    int32_t ident;
    bool checkLock;
    int32_t code;
    bool lockLost;
  } cases[] = {
      {"an item in edit", 1, false, 410, false},     {"another station's lock", 2, false, 401, false},
      {"the lock was lost", 2, true, 439, true},     {"a missing item needs a lock too", 9, true, 439, true},
      {"the station's own lock", 3, true, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    bool lockLost = !k.lockLost;
    TReferentItem* item = nullptr;
    EXPECT_EQ(CodeOf([&] { item = sync->InternalRefWriteRecordFO(k.ident, "S2", lockLost, k.checkLock, false); }),
              k.code);
    EXPECT_EQ(lockLost, k.lockLost);
    if (k.code == 0) {
      ASSERT_EQ(item, c->FindItem(k.ident));
      c->AddToIndexes(item);
    }
  }
  EXPECT_EQ(log_->Count("Can not update record of item item2 in collection SERVER, it is locked by station OTHER"), 1);
  EXPECT_EQ(CodeOf([&] { sync->InternalRefDeleteRecord(1, "S2", false); }), 420);
  EXPECT_NE(c->FindItem(1), nullptr);
  EXPECT_EQ(CodeOf([&] { sync->InternalRefDeleteRecord(42, "S2", false); }), 0) << "a missing item: nothing";
  EXPECT_TRUE(p->Journal.empty());
  Item(c, 1)->SetEditState(false);
  sync->InternalRefDeleteRecord(3, "S2", true);
  EXPECT_EQ(c->FindItem(3), nullptr);
  EXPECT_EQ(p->Journal, std::vector<std::string>{"delete 3"});
  EXPECT_FALSE(c->GetOwnerLocks("S2", false)->IsRecordWriteLock(3)) << "the deleted item's lock goes with it";
}

// A write that needs the station's record lock, which the station does not
// hold, is refused as a lost lock (439, so the station drops its count)
// saying what happened to the lock: it went with the station's connection
// (told once), another station holds it, the item is gone, or the station
// never took it.
TEST_F(TransactionsTest, AWriteWithoutItsLockSaysWhatHappenedToTheLock) {
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 3);
  bool wasFree = false;
  ASSERT_TRUE(c->GetOwnerLocks("S2", true)->AddRecordLock(1, wasFree));
  ASSERT_TRUE(c->GetOwnerLocks("OTHER", true)->AddRecordLock(2, wasFree));
  // S2's connection went.
  ReleaseStationLocks("S2");
  struct Case {
    const char* what;
    int32_t ident;
    const char* message;
  } cases[] = {
      {"lost with the connection", 1,
       "Can not write record in collection SERVER, item was unlocked (due to disconnect)"},
      {"the same again: not held", 1,
       "Can not write record of item item1 in collection SERVER: this station holds no lock on it"},
      {"held by another station", 2, "Can not write record of item item2 in collection SERVER: station OTHER"},
      {"never locked", 3, "Can not write record of item item3 in collection SERVER: this station holds no lock on it"},
      {"gone", 9, "Can not write record 9 in collection SERVER: the item does not exist"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const int before = log_->Count(k.message);
    bool lockLost = false;
    EXPECT_EQ(
        CodeOf([&] { c->GetSynchronizerObject()->InternalRefWriteRecordFO(k.ident, "S2", lockLost, true, false); }),
        439);
    EXPECT_TRUE(lockLost);
    EXPECT_EQ(log_->Count(k.message), before + 1);
  }
  EXPECT_EQ(log_->Count("due to disconnect"), 1) << "only the lock the connection took";
  EXPECT_TRUE(p->Journal.empty());
}

// A write over a change its writer never saw is refused naming the user
// who made that change: the user the station had at the commit that made
// it, also when the same station wrote before as another user.
TEST_F(TransactionsTest, AWriteOverAnUnseenChangeNamesTheUserOfTheCommitThatMadeIt) {
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 2);
  std::string user;
  StationDisplayNameHook.Set([&user](const std::string& station) { return station == "A" ? user : "someone"; });
  struct Reset {
    ~Reset() { StationDisplayNameHook.Reset(); }
  } reset;
  int64_t seen = 0;
  for (const char* who : {"Ann", "Bob"}) {
    user = who;
    TActionCollection list;
    AddWrite(list, "SERVER", 1, 5);
    AddWrite(list, "SERVER", 2, 5);
    ASSERT_TRUE(CommitActions("A", list)) << who;
    if (seen == 0) seen = int64_t(c->GetVersionValue());
  }
  TActionCollection late;
  AddWrite(late, "SERVER", 1, 6);
  late.At(0)->ReadVersion = seen;
  EXPECT_EQ(CodeOf([&] { CommitActions("B", late); }), 428);
  EXPECT_GT(log_->Count("item changed by A (Bob) since it was read"), 0);
  EXPECT_EQ(log_->Count("(Ann)"), 0);
  EXPECT_EQ(Item(c, 1)->Code, 5);
}

// An edit's write carries the version it started from: the collection's,
// or the item's own read when that ran ahead of the collection's events (a
// re-read after a refusal) — else the server refuses the write again over
// the very change the re-read brought. Versions wrap.
TEST_F(TransactionsTest, AnEditStartsFromTheLaterOfItsReadAndTheCollectionsVersion) {
  TCountingSynchronizer* sync = nullptr;
  TTestCollection* c = ClientCollection("CLIENT", sync);
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  struct Case {
    const char* what;
    uint32_t collection, read;
    int64_t started;
  } cases[] = {
      {"no read version: the collection's", 10, 0, 10},
      {"read ahead of the events", 10, 12, 12},
      {"read behind them", 12, 10, 12},
      {"read at the collection's version", 12, 12, 12},
      {"collection without a version", 0, 7, 7},
      {"read before the versions wrapped", 3, 0xFFFFFFF0u, 3},
      {"read after they wrapped", 0xFFFFFFF0u, 3, 3},
  };
  int32_t ident = 0;
  for (const Case& x : cases) {
    SCOPED_TRACE(x.what);
    c->SetVersion(x.collection);
    TTestItem* item = c->Add(++ident);
    item->SetReadVersion(x.read);
    SetRefTransactionActive(true);
    ASSERT_TRUE(m->AddAction(item, otRefWriteRecord));
    EXPECT_EQ(m->Actions->At(0)->ReadVersion, x.started);
    // A later write of the same edit keeps where it started.
    c->SetVersion(x.collection + 5);
    ASSERT_TRUE(m->AddAction(item, otRefWriteRecord));
    EXPECT_EQ(m->Actions->At(0)->ReadVersion, x.started);
    SetRefTransactionActive(false);
  }
}

// The last writes are kept per item however many a collection has: a
// commit of many items, then a late write over any of them is refused, and
// one over an item that commit left alone is not.
TEST_F(TransactionsTest, ManyWrittenItemsEachKeepTheirLastWrite) {
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 300);
  TActionCollection opening;
  AddWrite(opening, "SERVER", 300, 1);
  ASSERT_TRUE(CommitActions("A", opening));
  const int64_t before = int64_t(c->GetVersionValue());  // where B's edits began
  TActionCollection first;
  for (int32_t i = 1; i <= 250; ++i) AddWrite(first, "SERVER", i, i);
  ASSERT_TRUE(CommitActions("A", first));
  for (const int32_t ident : {1, 64, 65, 177, 250}) {
    TActionCollection late;
    AddWrite(late, "SERVER", ident, 7);
    late.At(0)->ReadVersion = before;
    EXPECT_EQ(CodeOf([&] { CommitActions("B", late); }), 428) << ident;
    EXPECT_EQ(Item(c, ident)->Code, ident);
  }
  TActionCollection untouched;
  AddWrite(untouched, "SERVER", 251, 7);
  untouched.At(0)->ReadVersion = before;
  EXPECT_TRUE(CommitActions("B", untouched));
  EXPECT_EQ(Item(c, 251)->Code, 7);
}

// The apply takes the item its check found only while no item came or went:
// a list that deletes an item and then writes it finds none for the write,
// and the whole commit is undone (the delete too).
TEST_F(TransactionsTest, AWriteOfAnItemTheSameCommitDeletedIsRefusedWhole) {
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 3);
  const Records before = Snapshot(*p);
  TActionCollection list;
  AddWrite(list, "SERVER", 1, 111);
  AddDelete(list, "SERVER", 2);
  AddWrite(list, "SERVER", 2, 222);
  std::string refusal;
  try {
    CommitActions("STATION2", list);
  } catch (const Exception& e) {
    refusal = e.Message();
  }
  EXPECT_NE(refusal.find("no item for the action"), std::string::npos) << refusal;
  EXPECT_EQ(Snapshot(*p), before);
  ASSERT_NE(Item(c, 2), nullptr) << "the deleted item is back";
  EXPECT_EQ(Item(c, 2)->Code, 20);
  EXPECT_EQ(Item(c, 2)->Title, "item2");
  EXPECT_EQ(Item(c, 1)->Code, 10);
  EXPECT_EQ(c->GetCount(), 3);
}

TEST_F(TransactionsTest, AFailedServerWriteGivesTheItemItsStoredValuesBack) {
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 2);
  TRefSynchronizer* sync = c->GetSynchronizerObject();
  bool lockLost = false;
  TReferentItem* item = sync->InternalRefWriteRecordFO(2, "S2", lockLost, false, false);
  ASSERT_EQ(item, Item(c, 2));
  Item(c, 2)->Code = 77;  // the client's data, read into the item
  Item(c, 2)->Title = "client";
  p->FailAt = p->Posts + 1;
  EXPECT_THROW(sync->InternalRefWriteRecord(item, 2, 1, false, false, "S2"), EBaseReferentException);
  EXPECT_EQ(Item(c, 2)->Code, 20);
  EXPECT_EQ(Item(c, 2)->Title, "item2");
  EXPECT_FALSE(item->IsEditing());
  EXPECT_FALSE(item->HasFlag(TReferentItem::rfStale));
}

// The new items of a commit are blank until their values are read: they
// join the collection's orders only with their values, so they neither
// collide with each other nor push a stored item out of an order.
TEST_F(TransactionsTest, NewItemsOfACommitJoinTheOrdersWithTheirValues) {
  IsRefServer = true;
  auto* c = new TCodedCollection();
  c->SetName("CODED");
  c->SetSynchronizer(std::make_unique<TRefSynchronizer>(c));
  c->MarkLoaded();
  c->Indexes().SetSecondaryOrderCount(1);
  const std::vector<std::pair<int32_t, int32_t>> stored = {{1, 10}, {2, 0}};  // ident, code
  for (auto [ident, code] : stored) {
    auto* item = static_cast<TCodedItem*>(c->CreateItem(ident));
    c->RemoveFromIndexes(item, true);
    item->Code = code;
    c->AddToIndexes(item);
  }
  auto write = [&](TActionCollection& list, int32_t ident, int32_t code) {
    auto* a = static_cast<TActionItem*>(list.CreateItem(list.NextIdent()));
    a->ColName = "CODED";
    a->Operation = otRefWriteRecord;
    a->ItemIdent = ident;
    TCodedItem image(ident);
    image.Code = code;
    a->Parameter = ObjectToNetString(&image);
  };
  TActionCollection list;
  for (int32_t ident : {5, 6, 7}) write(list, ident, ident * 10);
  write(list, 1, 11);
  ASSERT_TRUE(CommitActions("STATION2", list));
  // A commit of one new item: blank, it would take the stored blank's place.
  TActionCollection single;
  write(single, 8, 80);
  ASSERT_TRUE(CommitActions("STATION2", single));

  EXPECT_EQ(log_->Count("order duplication"), 0);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 11}, {2, 0}, {5, 50}, {6, 60}, {7, 70}, {8, 80}};
  for (auto [ident, code] : expected) {
    SCOPED_TRACE(ident);
    TReferentItem* found = c->FindBySecondaryKey(std::to_string(code), 0, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetIdent(), ident);
  }
  EXPECT_EQ(c->Indexes().GetSecondaryOrder(0)->GetCount(), c->GetCount());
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

// The commit holds its collections exclusively: it waits (bounded) while
// another task holds one, and leaves them all however it ends.
TEST_F(TransactionsTest, CommitJoinsItsCollectionsExclusivelyAndLeavesThem) {
  constexpr int32_t kHeld = 101, kRelease = 102, kProbe = 103;
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 2);
  auto freeForOthers = [&] {
    NewTask([c] { SendSignal(0, kProbe, c->IsExclusiveFree() ? 1 : 0, 0); }, 0, nullptr, "probe");
    return Expect(kProbe).Param1 == 1;
  };
  const int holder = NewTask(
      [c] {
        c->EnterCollectionExclusive(true, "holder", -1, false);
        SendSignal(0, kHeld, 0, 0);
        TTaskSignal s;
        TaskWaitSignal(kRelease, s, -1);
        c->LeaveCollectionExclusive();
        SendSignal(0, kHeld, 1, 0);
      },
      0, nullptr, "holder");
  Expect(kHeld);
  TActionCollection list;
  AddWrite(list, "SERVER", 1, 111);
  NewTask(
      [&list] {
        TTaskWaitLimit limit(200);
        SendSignal(0, kTransactionsDone, CodeOf([&] { CommitActions("STATION2", list); }), 0);
      },
      0, nullptr, "committer");
  AdvanceWhenWaiting(1, 250);
  EXPECT_EQ(Expect(kTransactionsDone).Param1, 445);
  EXPECT_EQ(Item(c, 1)->Code, 10);
  SendSignal(holder, kRelease, 0, 0);
  EXPECT_EQ(Expect(kHeld).Param1, 1);
  EXPECT_TRUE(CommitActions("STATION2", list));
  EXPECT_EQ(Item(c, 1)->Code, 111);
  EXPECT_TRUE(freeForOthers()) << "after success";
  // A refused check (an item in edit) answers at once and leaves it too.
  Item(c, 2)->SetEditState(true);
  TActionCollection refused;
  AddWrite(refused, "SERVER", 2, 222);
  EXPECT_EQ(CodeOf([&] { CommitActions("STATION2", refused); }), 410);
  EXPECT_TRUE(freeForOthers()) << "after failure";
  Item(c, 2)->SetEditState(false);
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

// One item written twice in a commit (a list the station did not merge):
// whichever write fails, the undo leaves the item and its record as the
// commit found them, not as the first write left them.
TEST_F(TransactionsTest, ApplyFailureUndoesAnItemWrittenTwice) {
  for (const int failAt : {2, 3}) {
    SCOPED_TRACE(failAt);
    const std::string name = "TWICE" + std::to_string(failAt);
    TJournalProvider* p = nullptr;
    TTestCollection* c = ServerCollection(name, p, 2);
    const Records before = Snapshot(*p);
    TActionCollection list;
    AddWrite(list, name, 1, 111);
    AddWrite(list, name, 1, 112);
    AddWrite(list, name, 2, 222);
    p->FailAt = failAt;  // the second write of item 1, or the write after it
    EXPECT_THROW(CommitActions("STATION2", list), EBaseReferentException);
    EXPECT_EQ(Snapshot(*p), before);
    EXPECT_EQ(Item(c, 1)->Code, 10);
    EXPECT_EQ(Item(c, 1)->Title, "item1");
    EXPECT_EQ(Item(c, 2)->Code, 20);
  }
}

// The undo of a failed commit writes its items back without validating them
// again (their old values may no longer pass); the same ident in another
// collection and another item of the collection are not the commit's.
TEST_F(TransactionsTest, UndoWritesTheCommitsItemsBackWithoutValidatingThem) {
  TJournalProvider* p = nullptr;
  TJournalProvider* q = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 4);
  TTestCollection* other = ServerCollection("OTHER", q, 1);
  const Records before = Snapshot(*p);
  struct TRefuser : TReferentItemValidators {
    std::vector<std::string> seen;
    TReferentItem* outside[2] = {};
    void Validate(TClass cls, TReferentItem* item) override {
      if (cls != TTestItem::StaticClass()) return;
      seen.push_back(std::to_string(item->GetIdent()) + (IsItemInServerTransaction(item) ? " in" : " out"));
      for (TReferentItem* o : outside)
        if (IsItemInServerTransaction(o)) seen.push_back("outside item in");
      if (static_cast<TTestItem*>(item)->Code < 100) throw EBaseReferentException("refused");
    }
  };
  auto refuser = std::make_unique<TRefuser>();
  TRefuser* r = refuser.get();
  r->outside[0] = Item(c, 4);
  r->outside[1] = Item(other, 1);
  ReferentItemValidators() = std::move(refuser);
  ScopeExit reset([] { ReferentItemValidators().reset(); });

  TActionCollection list;
  for (int32_t ident : {1, 2, 3}) AddWrite(list, "SERVER", ident, ident * 111);
  p->FailAt = 3;  // the third write's post fails: the first two are undone
  EXPECT_THROW(CommitActions("STATION2", list), EBaseReferentException);
  EXPECT_EQ(r->seen, (std::vector<std::string>{"1 in", "2 in", "3 in"})) << "the undo validated nothing";
  EXPECT_EQ(Snapshot(*p), before);
  EXPECT_EQ(Item(c, 1)->Code, 10);
  EXPECT_EQ(Item(c, 2)->Code, 20);
  EXPECT_FALSE(IsItemInServerTransaction(Item(c, 1))) << "no commit runs";
}

// The server writes an item of a collection its store keeps together with the
// collection's next version, in one store transaction: alone (a station's
// single write) as in a commit. A version written outside it would reach no
// DB-sync journal, and a station following the journals would wait for it.
TEST_F(TransactionsTest, AServerWriteStoresItsItemAndVersionInOneStoreTransaction) {
  for (const bool alone : {true, false}) {
    SCOPED_TRACE(alone ? "a write alone" : "a write of a commit");
    IsRefServer = true;
    const std::string name = alone ? "KEPTALONE" : "KEPTCOMMIT";
    TTestCollection* c = NewCollection(name);
    c->SetSynchronizer(std::make_unique<TRefSynchronizer>(c));
    c->Add(1, "item1");
    auto* store = new TFakeItemSaveLoad();
    c->Storage().BindItemSaveLoad(IPtr<IInterface>(static_cast<IItemSaveLoadIntf*>(store)));
    store->Versions[name] = 4;
    if (alone) {
      c->GetSynchronizerObject()->InternalRefWriteRecord(Item(c, 1), 1, 1, false, false, "S2");
    } else {
      TActionCollection list;
      AddWrite(list, name, 1, 5);
      ASSERT_TRUE(CommitActions("S2", list));
    }
    EXPECT_EQ(store->Saves, 1);
    EXPECT_EQ(store->SavesOutside, 0);
    EXPECT_EQ(store->VersionWritesOutside, 0) << "the version was written outside the item's transaction";
    EXPECT_GT(store->Versions[name], 4u);
    EXPECT_EQ(store->Versions[name], c->GetDataVersion());
    EXPECT_EQ(store->Open, 0);
    EXPECT_EQ(store->Rollbacks, 0);
  }
}

TEST_F(TransactionsTest, RefusedDatabaseTransactionsRetryThenAskWithTheTimeOutFlag) {
  test::TScriptedContext context;
  TJournalProvider* p = nullptr;
  TTestCollection* c = ServerCollection("SERVER", p, 1);
  auto* store = new TFakeItemSaveLoad();
  store->Refusals = 1000000;
  c->Storage().BindItemSaveLoad(IPtr<IInterface>(static_cast<IItemSaveLoadIntf*>(store)));
  DBTransactionWaitTimeout = 100;
  std::vector<int32_t> bounds;
  // The pause before another round is the context's random number below 30.
  context.Random.Answer = [&bounds](int32_t bound) {
    bounds.push_back(bound);
    return 7;
  };
  NewTask(
      [c] {
        TActionCollection list;
        AddWrite(list, c->GetNameText(), 1, 5);
        bool ok = false;
        try {
          ok = CommitActions("S2", list);
        } catch (...) {
        }
        SendSignal(0, kTransactionsDone, ok, 0);
      },
      0, nullptr, "committer");
  EXPECT_EQ(ExpectAdvancing(kTransactionsDone, 7).Param1, 1);
  ASSERT_GE(store->Flags.size(), 2u);
  EXPECT_FALSE(store->Flags.front());
  EXPECT_TRUE(store->Flags.back()) << "after the wait time-out the store is asked with the flag";
  EXPECT_EQ(bounds.size(), store->Flags.size() - 1) << "one pause between rounds";
  EXPECT_EQ(bounds.front(), 30);
  EXPECT_EQ(store->Open, 0);
  EXPECT_EQ(store->Commits, 1);
  EXPECT_EQ(Item(c, 1)->Code, 5);
}

// A commit finds the collection of a run of actions once: actions that
// switch between collections must each reach their own, and a collection
// made again under a name between two commits takes the second one's writes.
TEST_F(TransactionsTest, EachActionReachesItsCollectionAlsoOneMadeAgainUnderItsName) {
  TJournalProvider *p = nullptr, *q = nullptr;
  TTestCollection* a = ServerCollection("ALPHA", p, 3);
  TTestCollection* b = ServerCollection("BETA", q, 3);
  TActionCollection list;
  AddWrite(list, "ALPHA", 1, 11);
  AddWrite(list, "ALPHA", 2, 12);
  AddWrite(list, "BETA", 1, 21);
  AddWrite(list, "ALPHA", 3, 13);
  AddWrite(list, "BETA", 2, 22);
  ASSERT_TRUE(CommitActions("STATION2", list));
  EXPECT_EQ((std::vector<int32_t>{Item(a, 1)->Code, Item(a, 2)->Code, Item(a, 3)->Code}),
            (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ((std::vector<int32_t>{Item(b, 1)->Code, Item(b, 2)->Code, Item(b, 3)->Code}),
            (std::vector<int32_t>{21, 22, 30}));

  AllReferences()->FreeCollectionAt(AllReferences()->IndexOf("BETA"));
  // Another collection first, so that the new one does not simply take the old one's place.
  TJournalProvider* filler = nullptr;
  ServerCollection("FILLER", filler, 1);
  TJournalProvider* again = nullptr;
  TTestCollection* b2 = ServerCollection("BETA", again, 3);
  TActionCollection next;
  AddWrite(next, "BETA", 3, 33);
  ASSERT_TRUE(CommitActions("STATION2", next));
  EXPECT_EQ(Item(b2, 3)->Code, 33);
  EXPECT_EQ(again->Journal, std::vector<std::string>{"post 3"});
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

// Priority moves travel as actions; the server applies the move as it was
// meant (right before the target) and a failure later in the commit puts the
// item back where it stood.
TEST_F(TransactionsTest, PriorityMovesAsActions) {
  auto makePrio = [this](const std::string& name, bool synchronised, TJournalProvider** provider) {
    auto* c = Register<TPrioCollection>(name, false);
    c->SetSynchronizer(std::make_unique<TRefSynchronizer>(c));
    if (provider != nullptr) {
      *provider = new TJournalProvider(name);
      c->OpenDataProvider(*provider);
    }
    for (int32_t i = 1; i <= 4; ++i) {
      auto* item = static_cast<TPrioItem*>(c->CreateItem(i));
      item->Priority = i * 10;
      if (provider != nullptr) {
        std::vector<int32_t> keys{i};
        (*provider)->WriteItem(item, keys, TDataProvider::wmWrite);
      }
    }
    c->MarkLoaded();
    c->RebuildOrder();
    if (synchronised) c->SetSyncModeValue(TReferentCollection::smEvents);
    return c;
  };
  auto order = [](TPrioCollection* c) {
    std::vector<int32_t> out;
    for (TReferentItem* item : c->GetOrder().Items) out.push_back(item->GetIdent());
    return out;
  };
  // Order of the stored records by their stored priority.
  auto storedOrder = [](TJournalProvider* p) {
    std::map<int64_t, int32_t> byPriority;
    for (const auto& [ident, record] : p->Records()) byPriority[StrToInt64(record.Fields.at("Priority"))] = ident;
    std::vector<int32_t> out;
    for (const auto& [priority, ident] : byPriority) out.push_back(ident);
    return out;
  };

  // The editing station records the move; without a transaction it moves at once.
  TPrioCollection* client = makePrio("PRIOCLIENT", true, nullptr);
  SetRefTransactionActive(true);
  client->RequestMoveBefore(client->FindItemWait(4, false), client->FindItemWait(2, false));
  TRefTransactionManager* m = GetRefTransactionManagerObject();
  ASSERT_EQ(m->Actions->GetCount(), 1);
  EXPECT_EQ(m->Actions->At(0)->Operation, otMoveBeforePriorityItem);
  EXPECT_EQ(m->Actions->At(0)->Parameter, "2");
  EXPECT_EQ(order(client), (std::vector<int32_t>{1, 2, 3, 4})) << "the server's event moves it";
  SetRefTransactionActive(false);
  // Without one, a synchronised collection has its server run the move
  // procedure (this synchroniser runs nothing, so nothing moves here); a
  // collection of its own moves at once and steps its version.
  client->RequestMoveBefore(client->FindItemWait(1, false), nullptr);
  EXPECT_EQ(order(client), (std::vector<int32_t>{1, 2, 3, 4}));
  client->SetSyncModeValue(TReferentCollection::smNone);
  const uint32_t before = client->GetVersionValue();
  client->RequestMoveBefore(client->FindItemWait(4, false), nullptr);
  EXPECT_EQ(order(client), (std::vector<int32_t>{1, 2, 3, 4}));
  client->RequestMoveBefore(client->FindItemWait(1, false), nullptr);
  EXPECT_EQ(order(client), (std::vector<int32_t>{2, 3, 4, 1}));
  EXPECT_EQ(client->GetVersionValue(), before + 2);

  // The server: a move towards the front and one towards the back, then a
  // write in another collection whose store fails.
  struct Case {
    int32_t item, target;
    std::vector<int32_t> applied;
  } cases[] = {{4, 2, {1, 4, 2, 3}}, {1, 4, {2, 3, 1, 4}}, {3, 1, {3, 1, 2, 4}}};
  int serial = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.item);
    const std::string name = "PRIOSERVER" + std::to_string(++serial);
    TJournalProvider* p = nullptr;
    TPrioCollection* c = makePrio(name, false, &p);
    TJournalProvider* q = nullptr;
    ServerCollection("OTHER" + std::to_string(serial), q, 1);
    TActionCollection list;
    auto* move = static_cast<TActionItem*>(list.CreateItem(list.NextIdent()));
    move->ColName = name;
    move->Operation = otMoveBeforePriorityItem;
    move->ItemIdent = k.item;
    move->Parameter = std::to_string(k.target);
    AddWrite(list, "OTHER" + std::to_string(serial), 1, 5);
    q->FailAt = 1;
    EXPECT_THROW(CommitActions("S2", list), EBaseReferentException);
    EXPECT_EQ(order(c), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(storedOrder(p), (std::vector<int32_t>{1, 2, 3, 4}));
    q->FailAt = 0;
    EXPECT_TRUE(CommitActions("S2", list));
    EXPECT_EQ(order(c), k.applied);
    EXPECT_EQ(storedOrder(p), k.applied);
  }
}

// Random commits over a small collection (creates, writes, deletes) and a
// small priority collection (moves): with a failure injected at a random
// point (a refused check, or a store failing at a random write) every
// provider and collection ends as it began; without one they end as
// committing the actions one at a time leaves a twin of them.
TEST_F(TransactionsTest, RandomCommitsAreAllOrNothing) {
  std::mt19937 random(20261213);
  auto pick = [&random](int n) { return int(random() % uint32_t(n)); };
  auto makePrio = [this](const std::string& name, TJournalProvider*& p) {
    auto* c = Register<TPrioCollection>(name, false);
    c->SetSynchronizer(std::make_unique<TRefSynchronizer>(c));
    p = new TJournalProvider(name);
    c->OpenDataProvider(p);
    for (int32_t i = 1; i <= 5; ++i) {
      auto* item = static_cast<TPrioItem*>(c->CreateItem(i));
      item->Priority = i * 10;
      std::vector<int32_t> keys{i};
      p->WriteItem(item, keys, TDataProvider::wmWrite);
    }
    c->MarkLoaded();
    c->RebuildOrder();
    return c;
  };
  auto order = [](TPrioCollection* c) {
    std::vector<int32_t> out;
    for (TReferentItem* item : c->GetOrder().Items) out.push_back(item->GetIdent());
    return out;
  };
  auto values = [](TTestCollection* c) {
    std::map<int32_t, std::string> out;
    for (int32_t i = 0; i < c->GetCount(); ++i) {
      auto* item = static_cast<TTestItem*>(c->GetItem(i));
      out[item->GetIdent()] = std::to_string(item->Code) + "|" + item->Title;
    }
    return out;
  };
  auto renamed = [](const TActionItem* a, const std::string& plain, const std::string& prio, TActionCollection& to) {
    auto* copy = static_cast<TActionItem*>(to.CreateItem(to.NextIdent()));
    copy->CopyFrom(*a);
    copy->ColName = a->Operation == otMoveBeforePriorityItem ? prio : plain;
  };

  int failures = 0, checkFailures = 0;
  for (int round = 0; round < 120; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const std::string r = std::to_string(round);
    TJournalProvider *pa = nullptr, *pb = nullptr, *qa = nullptr, *qb = nullptr;
    TTestCollection* a = ServerCollection("PA" + r, pa, 4);
    TTestCollection* b = ServerCollection("PB" + r, pb, 4);
    TPrioCollection* qA = makePrio("QA" + r, qa);
    TPrioCollection* qB = makePrio("QB" + r, qb);
    const Records beforeP = Snapshot(*pa);
    const auto beforeValues = values(a);
    const auto beforeOrder = order(qA);

    // Every item at most once (the editing station merges an item's actions),
    // moves between them.
    TActionCollection list;
    std::vector<int32_t> idents = {1, 2, 3, 4, 5, 6};
    std::shuffle(idents.begin(), idents.end(), random);
    const int n = 1 + pick(6);
    int writes = 0;
    std::vector<int32_t> written;
    for (int i = 0; i < n; ++i) {
      while (pick(3) == 0) {
        auto* move = static_cast<TActionItem*>(list.CreateItem(list.NextIdent()));
        move->ColName = "QA" + r;
        move->Operation = otMoveBeforePriorityItem;
        move->ItemIdent = 1 + pick(5);
        const int32_t target = pick(6);  // 0: to the end
        move->Parameter = std::to_string(target == 0 || target == move->ItemIdent ? IllegalIdent : target);
      }
      const int32_t ident = idents[size_t(i)];
      if (ident <= 4 && pick(3) == 0) {
        AddDelete(list, "PA" + r, ident);
      } else {
        AddWrite(list, "PA" + r, ident, 1 + pick(1000));
        ++writes;
        if (ident <= 4) written.push_back(ident);
      }
    }

    const int failure = pick(3);  // 0 none, 1 a store fails, 2 a check refuses
    TTestItem* edited = nullptr;
    if (failure == 1 && writes > 0) pa->FailAt = 1 + pick(writes);
    if (failure == 2 && !written.empty()) {
      edited = Item(a, written[size_t(pick(int(written.size())))]);
      edited->SetEditState(true);
    }
    if (pa->FailAt > 0 || edited != nullptr) {
      ++failures;
      if (edited != nullptr) ++checkFailures;
      EXPECT_ANY_THROW(CommitActions("S2", list));
      if (edited != nullptr) edited->SetEditState(false);
      EXPECT_EQ(Snapshot(*pa), beforeP);
      EXPECT_EQ(values(a), beforeValues);
      EXPECT_EQ(order(qA), beforeOrder);
      continue;
    }
    EXPECT_TRUE(CommitActions("S2", list));
    for (int32_t i = 0; i < list.GetCount(); ++i) {
      TActionCollection one;
      renamed(list.At(i), "PB" + r, "QB" + r, one);
      EXPECT_TRUE(CommitActions("S2", one));
    }
    EXPECT_EQ(Snapshot(*pa), Snapshot(*pb));
    EXPECT_EQ(values(a), values(b));
    EXPECT_EQ(order(qA), order(qB));
    EXPECT_EQ(Snapshot(*qa), Snapshot(*qb));
  }
  EXPECT_GT(failures, 20);
  EXPECT_GT(checkFailures, 5);
}

}  // namespace
}  // namespace vq::test
