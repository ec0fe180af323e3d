// The network synchroniser of a collection of this station (A) against the
// scripted fake server S: server name and event numbers, the remote call per
// operation, items in remote-call mode while their call runs, and the events
// this station sends to its clients.
#include <gtest/gtest.h>

#include "core/system/rpc.h"
#include "kernel/errorkernel.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"
#include "refs/fake_refserver.h"
#include "refs/items/refregistry.h"
#include "refs/refs_fixture.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventstream.h"
#include "refs/sync/netsync.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class NetSynchronizer : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorKernel().Reset();
    task0_ = std::make_unique<TTask0Scope>();
    server_ = std::make_unique<TFakeRefServer>();
    client_ = std::make_unique<TNetKernel>(Station("A"));
    client_->SetServerAddress("S", Address(server_->Kernel()));
    client_->Start();
    SetNetKernel(client_.get());
    StartBaseReferenceManager(false, "A");
    StationName = "A";
    SetNextEventNumber(200);
    goods_ = new TTestCollection();
    goods_->SetName("GOODS");
    goods_->Add(7, "Soup");
    goods_->MarkLoaded();
    sync_ = new TNetSynchronizer(goods_);
    goods_->SetSynchronizer(std::unique_ptr<TRefSynchronizer>(sync_));
    sync_->SetServerName("s");
  }
  void TearDown() override {
    StopBaseReferenceManager();
    {
      TBatonRelease release;
      client_->Stop();
    }
    SetNetKernel(nullptr);
    server_.reset();
    client_.reset();
    task0_.reset();
    ErrorKernel().Reset();
  }

  std::vector<std::string> LastArgs() {
    auto calls = server_->Calls();
    return calls.empty() ? std::vector<std::string>{} : calls.back().Args;
  }

  std::unique_ptr<TTask0Scope> task0_;
  std::unique_ptr<TFakeRefServer> server_;
  std::unique_ptr<TNetKernel> client_;
  TTestCollection* goods_ = nullptr;
  TNetSynchronizer* sync_ = nullptr;
};

TEST_F(NetSynchronizer, ServerNameIsCutAndUpperCased) {
  EXPECT_EQ(sync_->GetServerName(), "S");
  sync_->SetServerName(std::string(40, 'r'));
  EXPECT_EQ(sync_->GetServerName(), std::string(31, 'R'));
}

TEST_F(NetSynchronizer, OwnEventNumbersAreUniqueAndWrap) {
  EXPECT_EQ(sync_->OwnEventNumber, 200);
  auto* other = new TTestCollection();
  other->SetName("TAXES");
  auto* second = new TNetSynchronizer(other);
  other->SetSynchronizer(std::unique_ptr<TRefSynchronizer>(second));
  EXPECT_EQ(second->OwnEventNumber, 201);
  SetNextEventNumber(999999);
  EXPECT_EQ(NextEventNumber(), 999999);
  EXPECT_EQ(NextEventNumber(), 202);  // 200 and 201 are taken
}

TEST_F(NetSynchronizer, GetCollectionOfAMissingCollection) {
  server_->Script("RefGetCollection", {{}, kRefErrCollectionNotFound});
  TCollectionAnswer answer;
  answer.Version = 9;
  EXPECT_THROW(sync_->GetCollection({}, answer), EReferentException);
  sync_->AcceptMissingCollection = true;
  sync_->GetCollection({}, answer);
  EXPECT_TRUE(answer.ReadOnly);
  EXPECT_TRUE(answer.Locked);
  EXPECT_EQ(answer.Data, "");
  EXPECT_EQ(answer.Version, 0u);
}

// An answer fetched ahead serves the one load that asks for what was
// fetched, without a call; any other request drops it and calls.
TEST_F(NetSynchronizer, AFetchedAheadAnswerServesOnlyTheLoadItWasFetchedFor) {
  server_->Script("RefGetCollection", {{TVarRec(false), TVarRec(false), TVarRec(std::string("called")), TVarRec(5),
                                        TVarRec(std::string()), TVarRec(0), TVarRec(0)}});
  auto ahead = [] {
    TRefGetCollectionAnswer a;
    a.ReadOnly = false;
    a.Locked = false;
    a.Data = "ahead";
    a.Version = 4;
    a.Elements = 7;
    return a;
  };
  struct {
    const char* Case;
    void (*Change)(TCollectionRequest&);
    const char* Data;
  } const kCases[] = {
      {"the fetched one", [](TCollectionRequest&) {}, "ahead"},
      {"another version", [](TCollectionRequest& r) { r.ClientVersion = 3; }, "called"},
      {"with the table lock", [](TCollectionRequest& r) { r.LockTable = true; }, "called"},
      {"with item locks", [](TCollectionRequest& r) { r.LockIdents = {7}; }, "called"},
      {"one item", [](TCollectionRequest& r) { r.OneItemIdent = 7; }, "called"},
      {"an expected version", [](TCollectionRequest& r) { r.ExpectedVersion = 4; }, "called"},
      {"subscribed", [](TCollectionRequest& r) { r.Subscribe = true; }, "called"},
      {"not the latest", [](TCollectionRequest& r) { r.NotLatest = true; }, "called"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.Case);
    const std::size_t callsBefore = server_->Calls().size();
    sync_->SetPrefetched(0, false, ahead());
    TCollectionRequest request;
    request.OneItemIdent = kWholeCollection;
    k.Change(request);
    TCollectionAnswer answer;
    sync_->GetCollection(request, answer);
    EXPECT_EQ(answer.Data, k.Data);
    EXPECT_EQ(server_->Calls().size() - callsBefore, std::string(k.Data) == "ahead" ? 0u : 1u);
    EXPECT_FALSE(sync_->HasPrefetched());
    // Taken or dropped, the next load calls.
    sync_->GetCollection({}, answer);
    EXPECT_EQ(answer.Data, "called");
  }
}

TEST_F(NetSynchronizer, RecordCallsRunWithTheItemInRemoteCallMode) {
  auto* soup = goods_->Find(7);
  server_->Script("RefLockRecord", {{TVarRec(true), TVarRec(12), TVarRec(true)}});
  bool missing = true;
  uint32_t version = 0;
  EXPECT_TRUE(sync_->LockRecord(soup, false, missing, version, 0));
  EXPECT_EQ(version, 12u);
  EXPECT_EQ(LastArgs(), (std::vector<std::string>{"'GOODS'", "7", "'A'", "0", "0"}));
  EXPECT_EQ(soup->GetFlags() & TReferentItem::rfInRPC, 0);  // left again
  for (int32_t code : {406, 447}) {
    server_->Script("RefLockRecord", {{}, code});
    EXPECT_FALSE(sync_->LockRecord(soup, false, missing, version, 0));
    EXPECT_EQ(missing, code == 406);
  }
  // The written item travels as a net string.
  bool lockLost = true;
  EXPECT_TRUE(sync_->WriteRecord(soup, true, lockLost, true));
  EXPECT_FALSE(lockLost);
  EXPECT_EQ(LastArgs().back(), "'" + ObjectToNetString(soup) + "'");
}

// A lock whose data version never arrives (the wait times out and the
// reload it makes fails) is given back to the server and the item stays
// unlocked; a version already here keeps the lock.
TEST_F(NetSynchronizer, ALockWhoseDataNeverArrivesIsGivenBack) {
  goods_->SetSyncModeValue(TReferentCollection::smEvents);
  RestoreOnExit waitLimit(RefWaitTimeouts[2], 50u);
  server_->Script("RefGetCollection", {{}, 447});
  auto* soup = goods_->Find(7);
  const uint32_t here = goods_->GetDataVersion();
  for (const bool arrives : {false, true}) {
    SCOPED_TRACE(arrives);
    const uint32_t version = arrives ? here : here + 1000;
    server_->Script("RefLockRecord", {{TVarRec(true), TVarRec(static_cast<int32_t>(version)), TVarRec(true)}});
    const std::size_t before = server_->Calls().size();
    if (arrives) {
      EXPECT_TRUE(soup->LockRecord(false, 0));
    } else {
      EXPECT_ANY_THROW(soup->LockRecord(false, 0));
      ASSERT_TRUE(server_->WaitCalls(before + 3));
      EXPECT_EQ(server_->Calls()[before + 2].Function, "RefUnLockRecord");
    }
    EXPECT_EQ(soup->HasFlag(TReferentItem::rfLocked), arrives);
    EXPECT_EQ(goods_->Find(7), soup);
  }
}

// A refused save's sequel against S: the station re-reads the item, S
// answering its values with the version they hold, the user begins the next
// edit, and only then does the other station's item event of that version
// arrive. The edit starts from the re-read's version (S would refuse an
// older one over that very change), and the event, older or equal, neither
// reads the item again nor marks the edit stale; a later change still does.
// A server that answers no version leaves it unknown.
TEST_F(NetSynchronizer, AnEventAReReadRanAheadOfLeavesTheNextEditAlone) {
  goods_->SetSyncModeValue(TReferentCollection::smEvents);
  goods_->SetVersion(10);
  auto* soup = goods_->Find<TTestItem>(7);
  TTestItem stored(7);
  stored.Title = "Broth";
  const std::string values = ObjectToNetString(&stored);
  server_->Script("RefReadRecord", {{TVarRec(values)}});
  soup->Reread(0);
  EXPECT_EQ(soup->GetReadVersion(), 0u) << "a server that tells no version";
  server_->Script("RefReadRecord", {{TVarRec(values), TVarRec(12)}});
  soup->Reread(0);
  EXPECT_EQ(soup->Title, "Broth");
  EXPECT_EQ(soup->GetReadVersion(), 12u);

  TRefTransactionManager* manager = GetRefTransactionManagerObject();
  SetRefTransactionActive(true);
  ScopeExit close([] { SetRefTransactionActive(false); });
  soup->BeginEdit();
  ASSERT_EQ(manager->Actions->GetCount(), 1);
  EXPECT_EQ(manager->Actions->At(0)->ReadVersion, 12);
  soup->Title = "Consomme";
  const std::size_t calls = server_->Calls().size();
  auto deliver = [&](int32_t version) {
    auto event = TRefEventUserInfo::CreateEvent(nullptr, goods_, seItemModified, "B", 7, 0);
    event->DataVersion = version;
    goods_->ProcessEvent("S", *event);
  };
  for (const int32_t version : {11, 12}) {
    SCOPED_TRACE(version);
    deliver(version);
    EXPECT_EQ(goods_->GetDataVersion(), uint32_t(version));
    EXPECT_EQ(server_->Calls().size(), calls) << "nothing read";
    EXPECT_FALSE(soup->HasFlag(TReferentItem::rfStale));
    EXPECT_TRUE(soup->IsEditing());
    EXPECT_EQ(soup->Title, "Consomme");
  }
  deliver(13);
  EXPECT_TRUE(soup->HasFlag(TReferentItem::rfStale)) << "a change after the re-read";
  EXPECT_EQ(manager->Actions->At(0)->ReadVersion, 12);
  soup->SetEditState(false);
}

TEST_F(NetSynchronizer, CommitSendsTheActionListAndReadsTheAnswer) {
  TActionCollection actions;
  auto* action = static_cast<TActionItem*>(actions.CreateItem(actions.NextIdent()));
  action->ColName = "GOODS";
  action->ItemIdent = 7;
  action->Operation = otRefWriteRecord;
  TActionCollection written;
  written.CopyFrom(actions);
  static_cast<TActionItem*>(written.At(0))->Parameter = "from the server";
  server_->Script("RefCommit", {{TVarRec(ObjectToNetString(&written))}});
  const std::string sent = ObjectToNetString(&actions);
  EXPECT_TRUE(sync_->Commit(actions));
  EXPECT_EQ(LastArgs()[2], "'" + sent + "'");
  EXPECT_EQ(static_cast<TActionItem*>(actions.At(0))->Parameter, "from the server");
}

TEST_F(NetSynchronizer, EventsGoToTheClientsOfTheOwnEventNumber) {
  // S listens to A's events for GOODS.
  server_->Kernel().SetServerAddress("A", Address(*client_));
  TQueue<TReceivedEvent> received;
  int32_t handle = 0;
  {
    TBatonRelease release;
    handle = server_->Kernel().Listen(sync_->OwnEventNumber, "A", SinkTo(received));
    // A call after it makes sure the subscription reached A.
    try {
      server_->Kernel().Call("A", "NoSuchFunction", TNetBytes{0, 0, 0, 0}, 5000);
    } catch (const ENetError&) {
    }
  }
  auto event = TRefEventUserInfo::CreateEvent(sync_->EventInfoClass(), goods_, seItemDeleted, "A", 7, 0);
  sync_->SendEvent(event.get(), "**NOBODY**", false);
  sync_->SendEvent(event.get(), "", false);
  std::optional<TReceivedEvent> got;
  {
    TBatonRelease release;
    got = received.Pop();
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(got->EventNo, sync_->OwnEventNumber);
  TRefEventPayload payload = ParseEventPayload(got->Block);
  EXPECT_EQ(payload.CollectionName, "GOODS");
  TBytesStream expected;
  event->WriteToStream(expected);
  EXPECT_EQ(payload.Record, std::string_view(reinterpret_cast<const char*>(expected.Bytes().data()), expected.Size()));
  {
    TBatonRelease release;
    EXPECT_FALSE(received.Pop(200));  // the "**NOBODY**" send sent nothing
    // The collection's destruction sends an event too: not into the gone queue.
    server_->Kernel().StopListen(handle);
  }
}

// A synchroniser whose event to the clients waits in the kernel, as a
// journaling one may.
class TWaitingSynchronizer : public TNetSynchronizer {
 public:
  using TNetSynchronizer::TNetSynchronizer;
  static constexpr int32_t kSending = 301, kNever = 302;
  void SendEvent(TRefEventUserInfo*, const std::string&, bool) override {
    SendSignal(0, kSending, 0, 0);
    TTaskSignal never;
    WaitSignal(kNever, never, -1);
  }
};

// A task asked to end while its collection goes (its destruction tells the
// clients) or is closed for good ends: the end is delivered once, and
// swallowing it let the task run on. A closed collection is unloaded either way.
TEST_F(NetSynchronizer, ATaskAskedToEndWhileItsCollectionGoesOrClosesEnds) {
  constexpr int32_t kDone = 303;
  struct Case {
    const char* name;
    const char* collection;  // one name each: the first stays registered until the end
    void (*run)(TReferentCollection* menu, TWaitingSynchronizer* waiting);
  } cases[] = {
      {"destroying", "MENU",
       [](TReferentCollection*, TWaitingSynchronizer* waiting) { waiting->CollectionDestroying(); }},
      {"closing", "MENU2", [](TReferentCollection* menu, TWaitingSynchronizer*) { menu->CheckExclusiveMode(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* menu = new TTestCollection();
    menu->SetName(c.collection);
    menu->MarkLoaded();
    auto* waiting = new TWaitingSynchronizer(menu);
    menu->SetSynchronizer(std::unique_ptr<TRefSynchronizer>(waiting));
    waiting->SetServerName("S");
    const int task = NewTask(
        [&c, menu, waiting] {
          intptr_t outcome = 0;  // 0: it returned
          try {
            c.run(menu, waiting);
          } catch (const TTaskTerminate&) {
            outcome = 1;
          } catch (...) {
            outcome = 2;
          }
          SendSignal(0, kDone, outcome, 0);
        },
        0, nullptr, c.name);
    TTaskSignal signal;
    ASSERT_TRUE(WaitSignal(TWaitingSynchronizer::kSending, signal, 10000));
    ASSERT_TRUE(TerminateEx(task));
    ASSERT_TRUE(WaitSignal(kDone, signal, 10000));
    EXPECT_EQ(signal.Param1, 1) << "the task's end was swallowed";
    if (std::string_view(c.name) == "closing") {
      EXPECT_FALSE(menu->IsLoaded());
    }
    // It goes with the others at the end, through a synchroniser that does not wait.
    auto plain = std::make_unique<TNetSynchronizer>(menu);
    plain->SetServerName("S");
    menu->SetSynchronizer(std::move(plain));
  }
}

}  // namespace
}  // namespace vq::test
