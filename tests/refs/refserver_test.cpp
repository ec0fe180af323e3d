// The reference-manager server in this process (station S) answering the
// loopback stations A and C: the calling station comes from the connection,
// rights are checked per collection, locks go with a lost connection, and
// the retry delay after a failed reconnection is capped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "core/data/memstream.h"
#include "core/system/rpc.h"
#include "core/system/tasks.h"
#include "core/system/varray.h"
#include "core/values/varrecut.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"
#include "refs/items/domainhooks.h"
#include "refs/items/prioritycol.h"
#include "refs/items/refregistry.h"
#include "refs/refs_fixture.h"
#include "refs/server/locklist.h"
#include "refs/server/refserver.h"
#include "refs/storage/coldatacache.h"
#include "refs/storage/memprovider.h"
#include "refs/storage/pendingblobs.h"
#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventstream.h"
#include "refs/sync/netsecrets.h"
#include "refs/sync/netsync.h"
#include "refs/sync/refremote.h"
#include "refs/sync/transactions.h"
#include "refs/trees_fixture.h"
#include "rtl/scopeguard.h"
#include "rtl/streams.h"

namespace vq::test {
namespace {

// What a client station gets back: the results, or the remote code.
struct TAnswer {
  bool Ok = false;
  int32_t Code = 0;
  std::string Message;
  TArrayOfConst Results;
  std::vector<std::unique_ptr<TObject>> Objects;
};

class RefServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorKernel().Reset();
    task0_ = std::make_unique<TTask0Scope>();
    RefCollectionNames()[12] = "TAXES";
    server_ = std::make_unique<TNetKernel>(Station("S"));
    SetNetKernel(server_.get());
    server_->Start();
    for (const char* name : {"A", "C"}) {
      auto k = std::make_unique<TNetKernel>(Station(name));
      k->SetServerAddress("S", Address(*server_));
      k->Start();
      clients_[name] = std::move(k);
    }
    SetCollectionDatasCacheClass([] { return std::make_unique<TNetStreamDatasCache>(); });
    ASSERT_TRUE(StartReferenceServer(true, "", false));
    AllReferencesLoaded = true;
    taxes_ = new TTestCollection();
    taxes_->SetName("TAXES");
    taxes_->Add(1, "VAT");
    taxes_->Add(2, "Sales");
    taxes_->SetVersion(7);
    taxes_->MarkLoaded();
    taxes_->SetSynchronizer(std::make_unique<TNetSynchronizer>(taxes_));
  }

  void TearDown() override {
    StopReferenceServer();
    FreeCollectionDatasCache();
    {
      TBatonRelease release;
      for (auto& [name, k] : clients_) k->Stop();
      server_->Stop();
    }
    SetNetKernel(nullptr);
    clients_.clear();
    server_.reset();
    ClearServerFunctions();
    task0_.reset();
    ErrorKernel().Reset();
  }

  // Calls function on S from the client station.
  TAnswer Call(const std::string& client, const std::string& function, const TArrayOfConst& args) {
    TBytesStream out;
    WriteVarArray(out, args);
    TAnswer a;
    try {
      TNetBytes answer;
      {
        TBatonRelease release;
        answer = clients_.at(client)->Call("S", function,
                                           TNetBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size()), 5000);
      }
      tFixedMemStream in(answer.data(), static_cast<std::int64_t>(answer.size()));
      a.Results = ReadVarArray(in, a.Objects, nullptr);
      a.Ok = true;
    } catch (const ENetRemoteError& e) {
      a.Code = e.Info.Code;
      a.Message = e.Info.Message;
    } catch (const ENetError& e) {
      a.Code = e.Code;
      a.Message = e.Message();
    }
    return a;
  }

  TAnswer LockRecord(const std::string& client, const std::string& station, int32_t ident, int32_t wait = 0) {
    return Call(client, "RefLockRecord",
                {TVarRec("TAXES"), TVarRec(ident), TVarRec(station), TVarRec(0), TVarRec(wait)});
  }

  // Polls (real time, bounded) until done answers true; the kernel delivers
  // connection events on its own thread.
  bool Eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
      if (done()) return true;
      TaskSleep(10);
    }
    return done();
  }

  // Client listens to the events of collection c on S until TakeEvent.
  struct TListening {
    std::string client;
    int32_t handle = 0;
    TQueue<TReceivedEvent> events;
  };
  void Listen(TListening& l, const std::string& client, TReferentCollection* c) {
    TBatonRelease release;
    l.client = client;
    l.handle = clients_[client]->Listen(static_cast<TNetSynchronizer*>(c->GetSynchronizerObject())->OwnEventNumber, "S",
                                        SinkTo(l.events), true);
  }
  // The first event the listening brought, which then ends; null when none came.
  std::unique_ptr<TRefEventUserInfo> TakeEvent(TListening& l) {
    std::optional<TReceivedEvent> event;
    {
      TBatonRelease release;
      event = l.events.Pop();
      clients_[l.client]->StopListen(l.handle);
    }
    return event ? ReadSyncEvent(event->Block) : nullptr;
  }

  std::unique_ptr<TTask0Scope> task0_;
  std::unique_ptr<TNetKernel> server_;
  std::map<std::string, std::unique_ptr<TNetKernel>> clients_;
  TTestCollection* taxes_ = nullptr;
};

TEST_F(RefServer, GetCollectionAnswersFullThenShort) {
  TAnswer full = Call("A", "RefGetCollection",
                      {TVarRec("TAXES"), TVarRec(0), TVarRec("A"), TVarRec(false), TVarRec(""),
                       TVarRec(kWholeCollection), TVarRec(0), TVarRec(false), TVarRec(0), TVarRec(false)});
  ASSERT_TRUE(full.Ok) << full.Message;
  ASSERT_EQ(full.Results.size(), 7u);
  EXPECT_FALSE(VarRecBoolValue(full.Results[0]));
  EXPECT_FALSE(VarRecBoolValue(full.Results[1]));
  EXPECT_EQ(VarRecInt64Value(full.Results[3]), 7);
  EXPECT_EQ(VarRecInt64Value(full.Results[5]),
            static_cast<TNetSynchronizer*>(taxes_->GetSynchronizerObject())->OwnEventNumber);
  // The data are the collection in net object form.
  EXPECT_EQ(VarRecToBinStr(full.Results[2]), ObjectToNetString(taxes_));

  // At the current version: a short answer without data.
  TAnswer shortAnswer = Call("A", "RefGetCollection",
                             {TVarRec("TAXES"), TVarRec(7), TVarRec("A"), TVarRec(false), TVarRec(""),
                              TVarRec(kWholeCollection), TVarRec(0), TVarRec(false), TVarRec(0), TVarRec(false)});
  ASSERT_TRUE(shortAnswer.Ok) << shortAnswer.Message;
  EXPECT_EQ(VarRecToBinStr(shortAnswer.Results[2]), "");
  EXPECT_EQ(VarRecInt64Value(shortAnswer.Results[3]), 7);
}

TEST_F(RefServer, ItemsOfEveryClassReachTheStation) {
  RegisterClass(TTestChildItem::StaticClass());
  auto* child = static_cast<TTestItem*>(taxes_->CreateItemOfClass(3, TTestChildItem::StaticClass()));
  child->Title = "Reduced";
  child->Code = 33;
  taxes_->Add(4, "Luxury");
  TAnswer full = Call("A", "RefGetCollection",
                      {TVarRec("TAXES"), TVarRec(0), TVarRec("A"), TVarRec(false), TVarRec(""),
                       TVarRec(kWholeCollection), TVarRec(0), TVarRec(false), TVarRec(0), TVarRec(false)});
  ASSERT_TRUE(full.Ok) << full.Message;
  // A bare sorted collection receives them: a second collection named
  // TAXES cannot exist beside the server's.
  TSortCollection received;
  received.SetItemClass(TTestItem::StaticClass());
  ScopeExit freeItems([&] { received.FreeAll(); });
  ASSERT_TRUE(NetStringToObject(received, VarRecToBinStr(full.Results[2])));
  ASSERT_EQ(received.GetCount(), 4);
  for (int32_t ident : {1, 2, 4}) EXPECT_EQ(received.FindItem(ident)->ClassType(), TTestItem::StaticClass()) << ident;
  auto* got = static_cast<TTestItem*>(received.FindItem(3));
  EXPECT_EQ(got->ClassType(), TTestChildItem::StaticClass());
  EXPECT_EQ(got->Title, "Reduced");
  EXPECT_EQ(got->Code, 33);
  EXPECT_EQ(static_cast<TTestItem*>(received.FindItem(4))->Title, "Luxury");
}

TEST_F(RefServer, UnknownCollectionIsAnErrorAndCreatesNothing) {
  TAnswer a = Call("A", "RefGetCollection",
                   {TVarRec("NOSUCH"), TVarRec(0), TVarRec("A"), TVarRec(false), TVarRec(""), TVarRec(kWholeCollection),
                    TVarRec(0), TVarRec(false), TVarRec(0), TVarRec(false)});
  EXPECT_FALSE(a.Ok);
  EXPECT_EQ(a.Code, kRefErrCollectionNotFound);
  EXPECT_EQ(FindCollectionByName("NOSUCH", false, false), nullptr);
}

TEST_F(RefServer, StationArgumentMustNameTheCallingStation) {
  TAnswer forged = LockRecord("C", "A", 1);
  EXPECT_FALSE(forged.Ok);
  EXPECT_EQ(forged.Code, kNetErrRefused);
  EXPECT_NE(forged.Message.find("Station C can not act as station A"), std::string::npos) << forged.Message;
  EXPECT_EQ(taxes_->GetOwnerLocks("A", false), nullptr);
  // The name matches without regard to case.
  TAnswer own = LockRecord("C", "c", 1);
  ASSERT_TRUE(own.Ok) << own.Message;
  EXPECT_TRUE(VarRecBoolValue(own.Results[0]));
}

TEST_F(RefServer, RecordLocksBelongToOneStationUntilItsConnectionIsLost) {
  TAnswer a = LockRecord("A", "A", 1);
  ASSERT_TRUE(a.Ok) << a.Message;
  EXPECT_TRUE(VarRecBoolValue(a.Results[0]));
  EXPECT_EQ(VarRecInt64Value(a.Results[1]), 7);
  EXPECT_TRUE(VarRecBoolValue(a.Results[2]));  // taken by this call
  TAnswer c = LockRecord("C", "C", 1);
  ASSERT_TRUE(c.Ok) << c.Message;
  EXPECT_FALSE(VarRecBoolValue(c.Results[0]));
  // A missing item.
  TAnswer missing = LockRecord("C", "C", 99);
  EXPECT_EQ(missing.Code, kRefErrItemNotFound);
  // A goes away: its locks are released.
  {
    TBatonRelease release;
    clients_["A"]->Stop();
  }
  ASSERT_TRUE(Eventually([&] { return taxes_->GetOwnerLocks("A", false) == nullptr; }));
  c = LockRecord("C", "C", 1);
  ASSERT_TRUE(c.Ok) << c.Message;
  EXPECT_TRUE(VarRecBoolValue(c.Results[0]));
}

TEST_F(RefServer, CollectionsServedByALostStationStopTheirSynchronisation) {
  // S is itself the client of A for MENU, and of C for HALLS.
  auto served = [](const std::string& name, const std::string& server) {
    auto* c = new TTestCollection();
    c->SetName(name);
    auto sync = std::make_unique<TNetSynchronizer>(c);
    sync->SetServerName(server);
    c->SetSynchronizer(std::move(sync));
    c->SetSyncModeValue(TReferentCollection::smEvents);
    c->MarkLoadedFromServer();
    return c;
  };
  TTestCollection* menu = served("MENU", "A");
  TTestCollection* halls = served("HALLS", "C");
  ASSERT_TRUE(LockRecord("A", "A", 1).Ok);
  ASSERT_TRUE(LockRecord("C", "C", 2).Ok);
  {
    TBatonRelease release;
    clients_["A"]->Stop();
  }
  ASSERT_TRUE(Eventually([&] { return menu->GetDisconnectCount() == 1; }));
  EXPECT_FALSE(menu->IsLoadedFromServer());
  EXPECT_TRUE(menu->HasExternalSource());
  EXPECT_EQ(halls->GetDisconnectCount(), 0u);
  EXPECT_TRUE(halls->IsLoadedFromServer());
  EXPECT_NE(taxes_->GetOwnerLocks("C", false), nullptr);
}

TEST_F(RefServer, RightsAreCheckedForTheCallingStation) {
  taxes_->SetViewRight(5);
  server_->SetStationUserId("C", 2);
  server_->SetSecurityCheck([](std::int32_t user, std::int32_t right) { return !(user == 2 && right == 5); });
  TAnswer refused =
      Call("C", "RefReadRecord", {TVarRec("TAXES"), TVarRec(1), TVarRec("C"), TVarRec(false), TVarRec(true)});
  EXPECT_EQ(refused.Code, kNetErrRefused);
  TAnswer read =
      Call("A", "RefReadRecord", {TVarRec("TAXES"), TVarRec(1), TVarRec("A"), TVarRec(false), TVarRec(true)});
  ASSERT_TRUE(read.Ok) << read.Message;
  TTestItem item;
  ASSERT_TRUE(NetStringToObject(item, VarRecToBinStr(read.Results[0])));
  EXPECT_EQ(item.Title, "VAT");
}

// Secrets fail closed: a program that installed no caller check hands
// them out masked, as one whose check says no; only a check that says yes
// lets them through.
TEST_F(RefServer, ASecretReachesACallerOnlyWhenAnInstalledCheckAllowsIt) {
  SetItemSecretsHooks(
      [](TReferentItem* item, std::vector<std::string>& secrets) {
        secrets.push_back(static_cast<TTestItem*>(item)->Title);
      },
      nullptr);
  ScopeExit reset([] {
    SetItemSecretsHooks(nullptr, nullptr);
    CallerSeesSecretsHook.Reset();
  });
  struct Case {
    const char* name;
    std::function<bool(TReferentItem*)> check;
    std::string title;
  };
  const Case cases[] = {
      {"no check installed", nullptr, kNetSecretMask},
      {"a check that says no", [](TReferentItem*) { return false; }, kNetSecretMask},
      {"a check that says yes", [](TReferentItem*) { return true; }, "VAT"},
      {"a check that says yes for this item only",
       [](TReferentItem* item) { return item != nullptr && item->GetIdent() == 1; }, "VAT"},
      {"a check that says yes for another item only",
       [](TReferentItem* item) { return item != nullptr && item->GetIdent() == 2; }, kNetSecretMask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallerSeesSecretsHook.Set(c.check);
    EXPECT_EQ(CallerSeesSecrets(taxes_->Find(1)), c.title == "VAT");
    TAnswer read =
        Call("A", "RefReadRecord", {TVarRec("TAXES"), TVarRec(1), TVarRec("A"), TVarRec(false), TVarRec(true)});
    ASSERT_TRUE(read.Ok) << read.Message;
    TTestItem item;
    ASSERT_TRUE(NetStringToObject(item, VarRecToBinStr(read.Results[0])));
    EXPECT_EQ(item.Title, c.title);
  }
}

TEST_F(RefServer, VersionListAndServerTime) {
  TAnswer a = Call("A", "refGetCollectionsVersionList", {TVarRec("TAXES,12,NOSUCH")});
  ASSERT_TRUE(a.Ok) << a.Message;
  EXPECT_EQ(VarRecToStr(a.Results[0]), "TAXES=7,12=7,NOSUCH=70504");
  TAnswer t = Call("A", "RPCGetDateTime", {});
  ASSERT_TRUE(t.Ok);
  ASSERT_GE(t.Results.size(), 1u);
  EXPECT_GT(VarRecInt64Value(t.Results[0]), 0);
}

// A commit's actions as the net string a station sends: item 2 of TAXES
// written with the title "Sales tax".
std::string SalesTaxWrite() {
  TTestItem changed(2);
  changed.Title = "Sales tax";
  TActionCollection actions;
  auto* action = static_cast<TActionItem*>(actions.CreateItem(actions.NextIdent()));
  action->ColName = "TAXES";
  action->ItemIdent = 2;
  action->Operation = otRefWriteRecord;
  action->Parameter = ObjectToNetString(&changed);
  return ObjectToNetString(&actions);
}

TEST_F(RefServer, SecondStartAndUnauthenticatedCallsAreRefused) {
  EXPECT_EQ(CodeOf([] { StartReferenceServer(true, "S2", false); }), 431);
  // A handler run outside a remote call has no calling station.
  EXPECT_THROW(CallingStation({TVarRec("A")}, 0), ENetError);
}

TEST_F(RefServer, CommittedWritesChangeTheServersItems) {
  const std::string actions = SalesTaxWrite();
  TAnswer forged = Call("C", "RefCommit", {TVarRec("A"), TVarRec(16000), TVarRec(actions)});
  EXPECT_EQ(forged.Code, kNetErrRefused);
  TAnswer a = Call("A", "RefCommit", {TVarRec("A"), TVarRec(16000), TVarRec(actions)});
  ASSERT_TRUE(a.Ok) << a.Message;
  EXPECT_EQ(taxes_->Find<TTestItem>(2)->Title, "Sales tax");
  EXPECT_GT(taxes_->GetVersionValue(), 7u);
}

// A read answers the item with the version its values hold, which is never
// behind the version of the event a write of it sent: a station whose copy
// was read so ignores that event when it comes after the read.
TEST_F(RefServer, AReadAnswersTheVersionItsValuesHold) {
  auto read = [&] {
    return Call("A", "RefReadRecord", {TVarRec("TAXES"), TVarRec(2), TVarRec("A"), TVarRec(false), TVarRec(true)});
  };
  TAnswer before = read();
  ASSERT_TRUE(before.Ok) << before.Message;
  ASSERT_EQ(before.Results.size(), 2u);
  EXPECT_EQ(VarRecInt64Value(before.Results[1]), 7);

  TListening listening;
  Listen(listening, "A", taxes_);
  TAnswer committed = Call("A", "RefCommit", {TVarRec("A"), TVarRec(16000), TVarRec(SalesTaxWrite())});
  ASSERT_TRUE(committed.Ok) << committed.Message;
  auto event = TakeEvent(listening);
  ASSERT_NE(event, nullptr);

  TAnswer after = read();
  ASSERT_TRUE(after.Ok) << after.Message;
  ASSERT_EQ(after.Results.size(), 2u);
  TTestItem item;
  ASSERT_TRUE(NetStringToObject(item, VarRecToBinStr(after.Results[0])));
  EXPECT_EQ(item.Title, "Sales tax");
  EXPECT_EQ(VarRecInt64Value(after.Results[1]), int64_t(taxes_->GetVersionValue()));
  EXPECT_GE(VarRecInt64Value(after.Results[1]), int64_t(event->DataVersion));
  EXPECT_GT(event->DataVersion, 7);
}

// A listening station hears of a committed write with what the server item
// then holds: the writer's own image when that is all of it, else the item
// written anew with what the image left out.
TEST_F(RefServer, ACommittedWriteTellsListenersWhatTheServersItemHolds) {
  auto* kept = taxes_->Find<TTestItem>(2);
  kept->Code = 40;
  struct Row {
    const char* what;
    const char* mask;
    const char* title;
  } rows[] = {
      {"a whole image", "*", "Sales tax"},
      {"an image without Code", "!Code", "Purchase tax"},
  };
  for (const Row& row : rows) {
    TTestItem changed(2);
    changed.Title = row.title;
    changed.Code = 41;
    std::string image;
    {
      TNetWriter w(image, row.mask);
      w.WriteObject(&changed);
      w.Finish();
    }
    TActionCollection actions;
    auto* action = static_cast<TActionItem*>(actions.CreateItem(actions.NextIdent()));
    action->ColName = "TAXES";
    action->ItemIdent = 2;
    action->Operation = otRefWriteRecord;
    action->Parameter = image;
    TListening listening;
    Listen(listening, "A", taxes_);
    TAnswer a = Call("A", "RefCommit", {TVarRec("A"), TVarRec(16000), TVarRec(ObjectToNetString(&actions))});
    ASSERT_TRUE(a.Ok) << row.what << ": " << a.Message;
    auto record = TakeEvent(listening);
    ASSERT_NE(record, nullptr) << row.what;
    EXPECT_EQ(record->EventType, seItemModifiedWithProps) << row.what;
    TTestItem told;
    ASSERT_TRUE(NetStringToObject(told, record->GetDataString())) << row.what;
    EXPECT_EQ(told.Title, row.title) << row.what;
    EXPECT_EQ(told.Code, kept->Code) << row.what;
    EXPECT_EQ(record->GetDataString(), ObjectToNetString(kept)) << row.what;
  }
  EXPECT_EQ(kept->Code, 41) << "the whole image's Code stays where the next image left it out";
}

// A client's new item is made of the class its data name, on both write
// paths; a class outside the collection's item classes refuses the write
// and makes nothing.
TEST_F(RefServer, NewItemsAreMadeOfTheClassTheClientWrote) {
  RegisterClass(TTestChildItem::StaticClass());
  auto writeRecord = [&](int32_t ident, const std::string& data) {
    return Call("A", "RefWriteRecord",
                {TVarRec("TAXES"), TVarRec(ident), TVarRec("A"), TVarRec(false), TVarRec(false), TVarRec(data)});
  };
  auto commit = [&](int32_t ident, const std::string& data) {
    TActionCollection actions;
    auto* action = static_cast<TActionItem*>(actions.CreateItem(actions.NextIdent()));
    action->ColName = "TAXES";
    action->ItemIdent = ident;
    action->Operation = otRefWriteRecord;
    action->Parameter = data;
    return Call("A", "RefCommit", {TVarRec("A"), TVarRec(16000), TVarRec(ObjectToNetString(&actions))});
  };
  struct Path {
    const char* name;
    std::function<TAnswer(int32_t, const std::string&)> write;
    int32_t base;
  };
  for (const Path& path : {Path{"RefWriteRecord", writeRecord, 10}, Path{"RefCommit", commit, 20}}) {
    SCOPED_TRACE(path.name);
    TTestChildItem child;
    child.Create(path.base + 1);
    child.Title = "Reduced";
    TAnswer made = path.write(path.base + 1, ObjectToNetString(&child));
    ASSERT_TRUE(made.Ok) << made.Message;
    auto* got = taxes_->Find<TTestItem>(path.base + 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->ClassType(), TTestChildItem::StaticClass());
    EXPECT_EQ(got->Title, "Reduced");

    TTestItem plain(path.base + 2);
    ASSERT_TRUE(path.write(path.base + 2, ObjectToNetString(&plain)).Ok);
    EXPECT_EQ(taxes_->FindItem(path.base + 2)->ClassType(), TTestItem::StaticClass());

    TIntegerID foreign(path.base + 3);
    TAnswer refused = path.write(path.base + 3, ObjectToNetString(&foreign));
    EXPECT_EQ(refused.Code, 335) << refused.Message;
    EXPECT_EQ(taxes_->FindItem(path.base + 3), nullptr);
  }
}

// The server makes a client's new item to read the client's image into it:
// the item carries the GUID the image carries, and none when it has none.
TEST_F(RefServer, ANewItemKeepsTheGUIDOfTheClientsImageOrNone) {
  NewItemGUIDHook.Set([](TClass) { return true; });
  auto commit = [&](int32_t ident, const std::string& data) {
    TActionCollection actions;
    auto* action = static_cast<TActionItem*>(actions.CreateItem(actions.NextIdent()));
    action->ColName = "TAXES";
    action->ItemIdent = ident;
    action->Operation = otRefWriteRecord;
    action->Parameter = data;
    return Call("A", "RefCommit", {TVarRec("A"), TVarRec(16000), TVarRec(ObjectToNetString(&actions))});
  };
  const std::string guid = "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";
  TTestItem without(31);
  TTestItem with(32);
  with.SetFlag(TReferentItem::rfLoading, true);
  with.SetGUIDString(guid);
  with.SetFlag(TReferentItem::rfLoading, false);
  for (const auto& [item, expected] : {std::pair{&without, std::string()}, {&with, guid}}) {
    TAnswer made = commit(item->GetIdent(), ObjectToNetString(item));
    ASSERT_TRUE(made.Ok) << made.Message;
    auto* got = taxes_->Find<TTestItem>(item->GetIdent());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetGUIDString(), expected) << item->GetIdent();
  }
}

TEST_F(RefServer, WritesWaitForAnotherTasksExclusiveModeForNewItemsOnlyAndRespectReadOnly) {
  RefWaitTimeouts[3] = 300;
  auto write = [&](int32_t ident, const std::string& title) {
    TTestItem image(ident);
    image.Title = title;
    return Call("A", "RefWriteRecord",
                {TVarRec("TAXES"), TVarRec(ident), TVarRec("A"), TVarRec(false), TVarRec(false),
                 TVarRec(ObjectToNetString(&image))});
  };
  taxes_->EnterCollectionExclusive(true, "a batch of this task", -1, false);
  {
    ScopeExit leave([&] { taxes_->LeaveCollectionExclusive(); });
    TAnswer waited = write(9, "New");
    EXPECT_EQ(waited.Code, 445) << waited.Message;
    EXPECT_EQ(taxes_->FindItem(9), nullptr);
    TAnswer existing = write(1, "VAT 2");
    ASSERT_TRUE(existing.Ok) << existing.Message;
    EXPECT_EQ(taxes_->Find<TTestItem>(1)->Title, "VAT 2");
  }
  TAnswer made = write(9, "New");
  ASSERT_TRUE(made.Ok) << made.Message;
  ASSERT_NE(taxes_->FindItem(9), nullptr);
  EXPECT_EQ(taxes_->Find<TTestItem>(9)->Title, "New");

  // A collection with an external source keeps its items as they are.
  taxes_->SetExternalSource(true);
  ScopeExit writable([&] { taxes_->SetExternalSource(false); });
  EXPECT_EQ(write(1, "VAT 3").Code, 430);
  EXPECT_EQ(taxes_->Find<TTestItem>(1)->Title, "VAT 2");
}

TEST_F(RefServer, ADeleteIsCheckedLikeALocalOneAndTheListeningStationsAreTold) {
  taxes_->Add(3, "Zero")->Children = "RATES";
  taxes_->Add(4, "Old");
  taxes_->Add(5, "Held");
  bool wasFree = false;
  ASSERT_TRUE(taxes_->GetOwnerLocks("C", true)->AddRecordLock(5, wasFree));
  auto remove = [&](int32_t ident) {
    return Call("A", "RefDeleteRecord", {TVarRec("TAXES"), TVarRec(ident), TVarRec("A"), TVarRec(false)});
  };
  struct Row {
    const char* what;
    int32_t ident;
    bool forbidden;
    int32_t code;
  } rows[] = {
      {"an item with children", 3, false, 414},
      {"an item another station holds", 5, false, 409},
      {"deletion forbidden in the collection", 4, true, 460},
  };
  const uint32_t before = taxes_->GetVersionValue();
  auto forbidDeletion = [this](bool on) {
    TTableSettings settings = taxes_->GetTableSettings();
    settings.DeletionForbidden = on;
    taxes_->ApplyTableSettings(settings);
  };
  for (const Row& row : rows) {
    forbidDeletion(row.forbidden);
    TAnswer a = remove(row.ident);
    EXPECT_EQ(a.Code, row.code) << row.what << ": " << a.Message;
    EXPECT_NE(taxes_->FindItem(row.ident), nullptr) << row.what;
  }
  forbidDeletion(false);
  EXPECT_EQ(taxes_->GetVersionValue(), before);
  EXPECT_TRUE(remove(9).Ok) << "a missing item is no error";

  // A listens: the delete reaches it as an event with the new data version.
  TListening listening;
  Listen(listening, "A", taxes_);
  TAnswer done = remove(4);
  ASSERT_TRUE(done.Ok) << done.Message;
  EXPECT_EQ(taxes_->FindItem(4), nullptr);
  EXPECT_EQ(taxes_->GetVersionValue(), before + 1);
  auto record = TakeEvent(listening);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->EventType, seItemDeleted);
  EXPECT_EQ(record->Ident, 4);
  EXPECT_EQ(record->Source, "A");
  EXPECT_EQ(static_cast<uint32_t>(record->DataVersion), before + 1);
}

TEST_F(RefServer, ChildLinksNeedTheChildRight) {
  auto* menu = new TTreeClassifier();
  menu->SetName("MENU");
  menu->Add(1);
  menu->MarkLoaded();
  auto* dishes = new TLeafCollection();
  dishes->SetName("DISHES");
  menu->GetLeafCollections().AddCollection(dishes);
  TTreeLeaf* dish = dishes->Add(5, 1);
  dishes->MarkLoaded();
  menu->SetChildRight(9);
  server_->SetStationUserId("C", 2);
  server_->SetSecurityCheck([](std::int32_t user, std::int32_t right) { return !(user == 2 && right == 9); });
  TAnswer refused = Call("C", "RefDeleteChild", {TVarRec("MENU"), TVarRec(1), TVarRec("C"), TVarRec(5)});
  EXPECT_EQ(refused.Code, kNetErrRefused);
  EXPECT_EQ(dish->Parent, 1);
  TAnswer done = Call("A", "RefDeleteChild", {TVarRec("MENU"), TVarRec(1), TVarRec("A"), TVarRec(5)});
  ASSERT_TRUE(done.Ok) << done.Message;
  EXPECT_EQ(dish->Parent, 0);
  // An unknown collection is no error: there is nothing to link.
  EXPECT_TRUE(Call("A", "RefAddChild", {TVarRec("NOSUCH"), TVarRec(1), TVarRec("A"), TVarRec(5)}).Ok);
}

// A station's new group made as a copy of group 1 with its subitems: the
// server reads the copy's flag and source and copies the children of the
// source under the new group, a subgroup with its own dishes.
TEST_F(RefServer, ACommittedCopyOfAGroupTakesCopiesOfTheSourcesChildrenOnTheServer) {
  auto* menu = new TCopyTree();
  menu->SetName("MENU");
  menu->SetIdentRange(1, 100);
  menu->Add(1);
  menu->Add(2, 1);
  auto* dishes = new TLeafCollection();
  dishes->SetName("DISHES");
  dishes->SetIdentRange(1, 100);
  menu->GetLeafCollections().AddCollection(dishes);
  dishes->Add(5, 1);
  dishes->Add(6, 1);
  dishes->Add(7, 2);
  for (TReferentCollection* c : std::initializer_list<TReferentCollection*>{menu, dishes}) {
    c->MarkLoaded();
    c->SetSynchronizer(std::make_unique<TNetSynchronizer>(c));
  }
  auto commitCopy = [&](int32_t ident, bool withChildren) {
    TCopyNode copy;
    copy.Create(ident);
    copy.MarkNew();
    copy.Source = 1;
    copy.AssignChilds = withChildren;
    TActionCollection actions;
    auto* action = static_cast<TActionItem*>(actions.CreateItem(actions.NextIdent()));
    action->ColName = "MENU";
    action->ItemIdent = ident;
    action->Operation = otRefWriteRecord;
    action->Parameter = ObjectToNetString(&copy);
    return Call("A", "RefCommit", {TVarRec("A"), TVarRec(16000), TVarRec(ObjectToNetString(&actions))});
  };
  auto children = [](TReferentItem* node) {
    std::vector<TReferentItem*> list;
    GetChildItemsList(node, list);
    return list;
  };

  TAnswer plain = commitCopy(50, false);
  ASSERT_TRUE(plain.Ok) << plain.Message;
  ASSERT_NE(menu->FindItem(50), nullptr);
  EXPECT_TRUE(children(menu->Find(50)).empty());
  EXPECT_EQ(dishes->GetCount(), 3);

  TAnswer a = commitCopy(60, true);
  ASSERT_TRUE(a.Ok) << a.Message;
  TReferentItem* group = menu->Find(60);
  ASSERT_NE(group, nullptr);
  const std::vector<TReferentItem*> copied = children(group);
  ASSERT_EQ(copied.size(), 3u);
  int copiedDishes = 0;
  for (TReferentItem* child : copied) {
    EXPECT_FALSE(child->IsEditing());
    if (child->GetCollection() == dishes) {
      ++copiedDishes;
      EXPECT_TRUE(child->GetIdent() != 5 && child->GetIdent() != 6);
    } else {
      EXPECT_EQ(children(child).size(), 1u) << "the subgroup's copy holds a copy of its dish";
    }
  }
  EXPECT_EQ(copiedDishes, 2);
  EXPECT_EQ(dishes->GetCount(), 6);
  EXPECT_EQ(children(menu->Find(1)).size(), 3u) << "the source keeps its own";
}

TEST_F(RefServer, GeneratorZapAndReplicationProceduresNeedTheirRights) {
  server_->SetStationUserId("C", 2);
  server_->SetSecurityCheck([](std::int32_t user, std::int32_t) { return user != 2; });
  taxes_->SetUpdateRight(4);
  taxes_->SetDeleteRight(6);
  taxes_->SetIdentRange(1, 100);  // idents from a range: no generator table needed
  EXPECT_EQ(Call("C", "RefGenerator", {TVarRec("TAXES"), TVarRec("")}).Code, kNetErrRefused);
  TAnswer generated = Call("A", "RefGenerator", {TVarRec("TAXES"), TVarRec("")});
  ASSERT_TRUE(generated.Ok) << generated.Message;
  const int64_t ident = VarRecInt64Value(generated.Results[0]);
  EXPECT_GT(ident, 0);
  EXPECT_EQ(taxes_->FindItem(static_cast<int32_t>(ident)), nullptr) << "a free ident";
  EXPECT_EQ(Call("A", "RefGenerator", {TVarRec("NOSUCH"), TVarRec("")}).Code, kRefErrCollectionNotFound);

  // The move procedure of a priority collection, run for A.
  auto* prio = new TPrioCollection();
  prio->SetName("PRIO");
  for (int32_t i = 1; i <= 3; ++i) static_cast<TPrioItem*>(prio->CreateItem(i))->Priority = i * 10;
  prio->MarkLoaded();
  prio->RebuildOrder();
  prio->SetSynchronizer(std::make_unique<TNetSynchronizer>(prio));
  prio->SetUpdateRight(4);
  const uint32_t before = prio->GetVersionValue();
  const TArrayOfConst move{TVarRec("PRIO"), TVarRec("C"), TVarRec(TCustomPriorityCollection::kMoveProc), TVarRec(3),
                           TVarRec(TCustomPriorityCollection::MoveProcData(1))};
  EXPECT_EQ(Call("C", "RefRunReplProc", move).Code, kNetErrRefused);
  // A listens to PRIO: the procedure reaches it as an event to run too.
  TListening listening;
  Listen(listening, "A", prio);
  TArrayOfConst byA = move;
  byA[1] = TVarRec("A");
  TAnswer moved = Call("A", "RefRunReplProc", byA);
  ASSERT_TRUE(moved.Ok) << moved.Message;
  auto record = TakeEvent(listening);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->EventType, seCollectionRunProc);
  EXPECT_EQ(record->Source, "A");
  EXPECT_EQ(record->ProcNo, TCustomPriorityCollection::kMoveProc);
  EXPECT_EQ(record->Ident, 3);
  EXPECT_EQ(record->GetDataString(), TCustomPriorityCollection::MoveProcData(1));
  std::vector<int32_t> order;
  for (TReferentItem* item : prio->GetOrder().Items) order.push_back(item->GetIdent());
  EXPECT_EQ(order, (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(prio->GetVersionValue(), before + 1);
  EXPECT_EQ(VarRecInt64Value(moved.Results[0]), prio->GetVersionValue());

  // The zap needs the delete right and empties the collection.
  EXPECT_EQ(Call("C", "RefZapTable", {TVarRec("TAXES"), TVarRec("C")}).Code, kNetErrRefused);
  EXPECT_EQ(taxes_->GetCount(), 2);
  TAnswer zapped = Call("A", "RefZapTable", {TVarRec("TAXES"), TVarRec("A")});
  ASSERT_TRUE(zapped.Ok) << zapped.Message;
  EXPECT_TRUE(VarRecBoolValue(zapped.Results[0]));
  EXPECT_EQ(taxes_->GetCount(), 0);
}

// A collection over a memory provider that keeps the blob "Pic", items 1..3.
TTestCollection* NewPictures(const std::string& name, TMemoryDataProvider*& provider) {
  auto* c = new TTestCollection();
  c->SetName(name);
  provider = new TMemoryDataProvider();
  provider->AddBlobName("Pic");
  c->OpenDataProvider(provider);
  for (int32_t id : {1, 2, 3}) {
    c->Add(id, "picture");
    provider->Records()[id];
  }
  c->MarkLoaded();
  return c;
}

TEST_F(RefServer, BlobsAreReadWholeOrInPartsAndAFailureIsReported) {
  TMemoryDataProvider* provider = nullptr;
  TTestCollection* pics = NewPictures("PICS", provider);
  pics->SetSynchronizer(std::make_unique<TNetSynchronizer>(pics));
  provider->Records()[1].Blobs["Pic"] = "";
  provider->Records()[2].Blobs["Pic"] = "Sales";
  auto args = [](int32_t ident, const char* blob, std::initializer_list<int32_t> located) {
    TArrayOfConst a{TVarRec("PICS"), TVarRec(ident), TVarRec("A"), TVarRec(blob)};
    for (int32_t v : located) a.push_back(TVarRec(v));
    return a;
  };
  struct Row {
    const char* what;
    TArrayOfConst args;
    std::string data;
    bool more;
  } rows[] = {
      {"whole without position", args(2, "Pic", {}), "Sales", false},
      {"whole from 0 with -1", args(2, "Pic", {0, -1, 0, -1}), "Sales", false},
      {"a part in the middle", args(2, "Pic", {1, 2, 0, -1}), "al", true},
      {"the last part", args(2, "Pic", {3, 9, 0, -1}), "es", false},
      {"an empty blob", args(1, "Pic", {}), "", false},
  };
  for (const Row& row : rows) {
    TAnswer a = Call("A", "RefReadBlob", row.args);
    ASSERT_TRUE(a.Ok) << row.what << ": " << a.Message;
    EXPECT_EQ(VarRecToBinStr(a.Results[0]), row.data) << row.what;
    EXPECT_EQ(VarRecBoolValue(a.Results[1]), row.more) << row.what;
  }
  TAnswer size = Call("A", "RefGetBlobSize", args(2, "Pic", {}));
  ASSERT_TRUE(size.Ok) << size.Message;
  EXPECT_EQ(VarRecInt64Value(size.Results[0]), 5);

  // Only blob columns are blobs: a text property of the items (the title)
  // or an unknown name is refused by every blob function, naming the name.
  for (const char* name : {"Title", "NoSuchBlob"}) {
    for (const char* function : {"RefReadBlob", "RefGetBlobSize"}) {
      TAnswer refused = Call("A", function, args(2, name, {}));
      EXPECT_EQ(refused.Code, kRefErrNoBlobData) << function << " " << name;
      EXPECT_NE(refused.Message.find(std::string("no Blob field with name ") + name), std::string::npos)
          << refused.Message;
    }
    EXPECT_EQ(Call("A", "RefReadBlob", args(2, name, {0, 2, 0, -1})).Code, kRefErrNoBlobData) << name;
    EXPECT_EQ(Call("A", "RefGetBlobs",
                   {TVarRec("PICS"), TVarRec(name), TVarRec("A"), TVarRec(IllegalIdent), TVarRec(4), TVarRec(0)})
                  .Code,
              kRefErrNoBlobData)
        << name;
    EXPECT_EQ(Call("A", "RefWriteBlob",
                   {TVarRec("PICS"), TVarRec(2), TVarRec("A"), TVarRec(name), TVarRec("x"), TVarRec(0), TVarRec(true),
                    TVarRec(false), TVarRec(true)})
                  .Code,
              kRefErrNoBlobData)
        << name;
  }
  EXPECT_EQ(pics->Find<TTestItem>(2)->Title, "picture");
  EXPECT_EQ(provider->Records()[2].Blobs["Pic"], "Sales");

  // A blob column the store cannot read is reported as a failed read.
  pics->Add(4, "no record");
  EXPECT_EQ(Call("A", "RefReadBlob", args(4, "Pic", {})).Code, 358);
  EXPECT_EQ(Call("A", "RefReadBlob", args(9, "Pic", {})).Code, kRefErrItemNotFound);
  pics->SetViewRight(5);
  server_->SetStationUserId("C", 2);
  server_->SetSecurityCheck([](std::int32_t user, std::int32_t right) { return !(user == 2 && right == 5); });
  TArrayOfConst byC = args(2, "Pic", {});
  byC[2] = TVarRec("C");
  EXPECT_EQ(Call("C", "RefGetBlobSize", byC).Code, kNetErrRefused);
}

TEST_F(RefServer, BlobsAreWrittenCopiedAndListedForStationsWithTheRight) {
  TMemoryDataProvider* provider = nullptr;
  TTestCollection* pics = NewPictures("PICS", provider);
  pics->SetSynchronizer(std::make_unique<TNetSynchronizer>(pics));
  pics->SetUpdateRight(4);
  pics->SetViewRight(5);
  server_->SetStationUserId("C", 2);
  server_->SetSecurityCheck([](std::int32_t user, std::int32_t) { return user != 2; });
  auto stored = [&](int32_t ident) { return provider->Records()[ident].Blobs["Pic"]; };
  auto write = [&](const std::string& client, const std::string& station, int32_t ident, const std::string& blob,
                   const std::string& data, int32_t position, bool last) {
    return Call(client, "RefWriteBlob",
                {TVarRec("PICS"), TVarRec(ident), TVarRec(station), TVarRec(blob), TVarRec(data), TVarRec(position),
                 TVarRec(last), TVarRec(false), TVarRec(true)});
  };

  // Writes: whole, in two parts, and the refusals.
  struct WriteRow {
    const char* what;
    const char* client;
    const char* station;
    int32_t ident;
    const char* blob;
    const char* data;
    int32_t position;
    bool last;
    int32_t code;  // 0: answered
  } writes[] = {
      {"no update right", "C", "C", 1, "Pic", "refused", 0, true, kNetErrRefused},
      {"another station named", "A", "C", 1, "Pic", "forged", 0, true, kNetErrRefused},
      {"an unknown blob", "A", "A", 1, "NoSuchPic", "x", 0, true, kRefErrNoBlobData},
      {"whole", "A", "A", 1, "Pic", "whole", 0, true, 0},
      {"first part", "A", "A", 2, "Pic", "abc", 0, false, 0},
      {"last part", "A", "A", 2, "Pic", "def", 3, true, 0},
      {"a missing item: no answer", "A", "A", 9, "Pic", "lost", 0, true, 0},
  };
  for (const WriteRow& row : writes) {
    TAnswer a = write(row.client, row.station, row.ident, row.blob, row.data, row.position, row.last);
    EXPECT_EQ(a.Code, row.code) << row.what << ": " << a.Message;
  }
  EXPECT_EQ(stored(1), "whole");
  EXPECT_EQ(stored(2), "abcdef");
  EXPECT_EQ(pics->FindItem(9), nullptr);
  // A later part whose start this station never sent is refused, and the
  // stored value stays.
  EXPECT_FALSE(write("A", "A", 2, "Pic", "ghi", 6, true).Ok);
  EXPECT_EQ(stored(2), "abcdef");
  // Parts follow each other without gaps: one far beyond what the write
  // holds allocates nothing and is refused; a station's unfinished parts
  // go when its connection goes.
  auto* second = pics->Find(2);
  ASSERT_TRUE(write("A", "A", 2, "Pic", "abc", 0, false).Ok);
  EXPECT_FALSE(write("A", "A", 2, "Pic", "far", 1 << 30, false).Ok);
  EXPECT_FALSE(write("A", "A", 2, "Pic", "gap", 4, false).Ok);
  EXPECT_EQ(PendingBlobPartsSize(second, "A", "Pic"), 3);
  DropPendingBlobParts("A");
  EXPECT_EQ(PendingBlobPartsSize(second, "A", "Pic"), -1);
  EXPECT_EQ(stored(2), "abcdef");
  // The blob write released the record lock it took.
  EXPECT_EQ(LockRecord("C", "C", 2).Code, 0);

  // Item 3 takes item 1's blobs: only for a station with the update right.
  EXPECT_EQ(Call("C", "RefAssignBlobs", {TVarRec("PICS"), TVarRec(3), TVarRec("C"), TVarRec(1)}).Code, kNetErrRefused);
  EXPECT_EQ(stored(3), "");
  ASSERT_TRUE(Call("A", "RefAssignBlobs", {TVarRec("PICS"), TVarRec(3), TVarRec("A"), TVarRec(1)}).Ok);
  EXPECT_EQ(stored(3), "whole");
  // A missing source or target changes nothing.
  EXPECT_TRUE(Call("A", "RefAssignBlobs", {TVarRec("PICS"), TVarRec(3), TVarRec("A"), TVarRec(9)}).Ok);
  EXPECT_EQ(stored(3), "whole");
  EXPECT_EQ(Call("A", "RefAssignBlobs", {TVarRec("NOSUCH"), TVarRec(3), TVarRec("A"), TVarRec(1)}).Code,
            kRefErrCollectionNotFound);

  // The blob list in answers of at most 4 bytes, continued until finished,
  // stored by a copy of the collection as a station stores it.
  auto list = [&](const std::string& client, int32_t contA, int32_t contB) {
    return Call(client, "RefGetBlobs",
                {TVarRec("PICS"), TVarRec("Pic"), TVarRec(client), TVarRec(contA), TVarRec(4), TVarRec(contB)});
  };
  EXPECT_EQ(list("C", IllegalIdent, 0).Code, kNetErrRefused);
  TMemoryDataProvider* copyProvider = nullptr;
  TTestCollection* copy = NewPictures("PICSCOPY", copyProvider);
  int32_t contA = IllegalIdent, contB = 0;
  int calls = 0;
  for (bool finished = false; !finished && calls < 20; ++calls) {
    TAnswer a = list("A", contA, contB);
    ASSERT_TRUE(a.Ok) << a.Message;
    TStringStream part(VarRecToBinStr(a.Results[0]));
    copy->ReadBlobParts("Pic", part, false);
    finished = VarRecBoolValue(a.Results[1]);
    contA = static_cast<int32_t>(VarRecInt64Value(a.Results[2]));
    contB = static_cast<int32_t>(VarRecInt64Value(a.Results[3]));
  }
  EXPECT_EQ(calls, 6);  // two parts of at most 4 bytes for each of the three blobs
  for (int32_t ident : {1, 2, 3}) EXPECT_EQ(copyProvider->Records()[ident].Blobs["Pic"], stored(ident)) << ident;
}

// The cache's whole-collection write holds first, in a thread of its own
// as the real cache writes: a read held there stands for a large collection
// still being written when the server stops.
class THeldReadCache : public TNetStreamDatasCache {
 public:
  explicit THeldReadCache(std::function<void()> hold) : hold_(std::move(hold)) {}
  void WriteCollectionData(const std::string& server, const std::string& station, TStream& stream,
                           const std::string& mask, TObject* object, const std::string& clientVersion) override {
    Task = GetTaskHandle();
    // The thread keeps its own copy: the cache may be gone before it ends.
    RunInIndependentThread({}, [hold = hold_](TTaskParams&) { hold(); });
    // The write goes on past the stop's begin, as a large one does, through
    // kernel calls that the stop's request to end interrupts.
    for (int i = 0; i < 5000; ++i) TaskSleep(1);
    TNetStreamDatasCache::WriteCollectionData(server, station, stream, mask, object, clientVersion);
  }
  static inline std::atomic<int> Task{-1};

 private:
  std::function<void()> hold_;
};

// A server stopped while a station's read is under way: the owner ends the
// manager task first, so the kernel's stop event starts no teardown beside
// the read the kernel is draining; the read's task ends when asked to
// (rather than answering a write failure and serving on), and the
// references stay until the owner stops them.
TEST_F(RefServer, AReadUnderWayKeepsTheReferencesThroughTheKernelsStop) {
  const int manager = ManagerTask;
  ASSERT_GE(manager, 0);
  std::promise<void> reading, held;
  std::future<void> heldEnded = held.get_future();
  std::atomic<bool> teardownDuringRead{false};
  auto until = [](const std::function<bool()>& done, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done()) ADD_FAILURE() << "the held read waited 5 s for " << what;
  };
  SetCollectionDatasCacheClass([&] {
    return std::make_unique<THeldReadCache>([&] {
      reading.set_value();
      // Held until the kernel's stop has begun and the manager task is gone
      // (ended by the owner, or after a teardown of its own).
      until([&] { return !server_->Running(); }, "the kernel's stop");
      TTaskInfo info;
      until([&] { return StopRequested || !GetTaskInfo(manager, info); }, "the manager task's end");
      teardownDuringRead = StopRequested || AllReferences() == nullptr;
      held.set_value();
    });
  });
  std::thread reader([&] {
    Call("A", "RefGetCollection",
         {TVarRec("TAXES"), TVarRec(0), TVarRec("A"), TVarRec(false), TVarRec(""), TVarRec(kWholeCollection),
          TVarRec(0), TVarRec(false), TVarRec(0), TVarRec(false)});
  });
  {
    TBatonRelease release;
    reading.get_future().wait();
  }
  StopReferenceManagerTask();
  EXPECT_EQ(ManagerTask.load(), -1);
  server_->Stop();
  reader.join();
  {
    // The held write's thread reads this test's locals until it has looked.
    TBatonRelease release;
    ASSERT_EQ(heldEnded.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the held write never ended";
  }
  EXPECT_FALSE(teardownDuringRead);
  TTaskInfo info;
  EXPECT_TRUE(Eventually([&] { return !GetTaskInfo(THeldReadCache::Task, info); })) << "the read's task serves on";
  EXPECT_EQ(FindCollectionByName("TAXES", false, false), taxes_);
  StopReferenceServer();
  EXPECT_EQ(AllReferences(), nullptr);
}

// A stopper outside the baton (a thread of its own, or a task that gave the
// baton up) runs beside the dying manager task: it returns once the task has
// ended, not once the task is on its way out, so the server starts again
// under the same name straight away.
TEST_F(RefServer, StoppingTheManagerTaskOutsideTheBatonWaitsForItsEnd) {
  for (int round = 0; round < 20; ++round) {
    const int manager = ManagerTask;
    ASSERT_GE(manager, 0) << "round " << round;
    TTaskInfo info;
    bool alive = false;
    {
      TBatonRelease release;
      StopReferenceManagerTask();
      alive = GetTaskInfo(manager, info);
    }
    EXPECT_FALSE(alive) << "round " << round;
    EXPECT_EQ(ManagerTask.load(), -1);
    StopReferenceServer();
    ASSERT_TRUE(StartReferenceServer(true, "", false)) << "round " << round;
    EXPECT_NE(ManagerTask.load(), manager);
  }
}

// The relogin is a call to the server: a task asked to end meanwhile ends
// rather than reporting a failed login and carrying on disconnected.
TEST(ReloginToServer, ATaskAskedToEndEndsInsteadOfFailingTheLogin) {
  ScopeExit reset([] { ServerReloginHook.Reset(); });
  std::string asked;
  ServerReloginHook.Set([&](const std::string& server) { asked = server; });
  EXPECT_TRUE(ReloginToServer("HEAD"));
  EXPECT_EQ(asked, "HEAD");
  ServerReloginHook.Set([](const std::string&) { throw TTaskTerminate(); });
  EXPECT_THROW(ReloginToServer("HEAD"), TTaskTerminate);
}

TEST(ReconnectDelay, GrowsByAThirdUpToTheCap) {
  int32_t saved = ReconnectRetryMaxDelay;
  ReconnectRetryMaxDelay = 60000;
  std::vector<int32_t> delays{1000};
  while (delays.size() < 20) delays.push_back(NextReconnectDelay(delays.back()));
  EXPECT_EQ(delays[1], 1333);
  EXPECT_EQ(delays[2], 1777);
  EXPECT_EQ(delays.back(), 60000);
  EXPECT_EQ(NextReconnectDelay(2000000000), 60000);  // no overflow on the way
  ReconnectRetryMaxDelay = saved;
}

}  // namespace
}  // namespace vq::test
