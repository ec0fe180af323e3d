// The client side of the reference-manager functions against a scripted fake
// server station S that records every call: argument lists in order, result
// handling, time-outs and the remote error codes the client reacts to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>

#include "core/data/memstream.h"
#include "core/values/varrecut.h"
#include "kernel/errorkernel.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"
#include "refs/fake_refserver.h"
#include "refs/items/referent.h"
#include "refs/sync/refremote.h"
#include "rtl/streams.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

class RefRemote : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorKernel().Reset();
    task0_ = std::make_unique<TTask0Scope>();
    server_ = std::make_unique<TFakeRefServer>();
    client_ = std::make_unique<TNetKernel>(Station("A"));
    client_->SetServerAddress("S", Address(server_->Kernel()));
    client_->Start();
    SetNetKernel(client_.get());
    savedShort_ = ShortTimeout;
    savedLong_ = LongTimeout;
    savedServer_ = RefServerName;
  }
  void TearDown() override {
    ShortTimeout = savedShort_;
    LongTimeout = savedLong_;
    RefServerName = savedServer_;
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

  TRecordedCall LastCall() {
    auto calls = server_->Calls();
    return calls.empty() ? TRecordedCall{} : calls.back();
  }

  std::unique_ptr<TTask0Scope> task0_;
  std::unique_ptr<TFakeRefServer> server_;
  std::unique_ptr<TNetKernel> client_;
  TRefRemote remote_{"S", "GOODS", "CASH1"};
  int32_t savedShort_ = 0, savedLong_ = 0;
  std::string savedServer_;
};

using Args = std::vector<std::string>;

TEST_F(RefRemote, GetCollectionSendsItsTenArgumentsAndReadsSevenResults) {
  server_->Script("RefGetCollection", {{TVarRec(false), TVarRec(false), TVarRec(std::string("DATA\0x", 6)), TVarRec(17),
                                        TVarRec("Picture\r\nSound"), TVarRec(201), TVarRec(0)}});
  TRefGetCollectionArgs a;
  a.ClientVersion = 12;
  a.LockIdents = {1, 0x01020304, -1};
  a.ExpectedVersion = 0;
  a.Subscribe = true;
  TRefGetCollectionAnswer r = remote_.GetCollection(a, false);
  TRecordedCall call = LastCall();
  EXPECT_EQ(call.Function, "RefGetCollection");
  const std::string lockList("\x01\x00\x00\x00\x04\x03\x02\x01\xFF\xFF\xFF\xFF", 12);
  EXPECT_EQ(call.Args,
            (Args{"'GOODS'", "12", "'CASH1'", "F", "'" + lockList + "'", "-2147483648", "0", "T", "0", "F"}));
  EXPECT_FALSE(r.ReadOnly);
  EXPECT_FALSE(r.Locked);
  EXPECT_EQ(r.Data, std::string("DATA\0x", 6));
  EXPECT_EQ(r.Version, 17u);
  EXPECT_EQ(r.BlobFields, "Picture\r\nSound");
  EXPECT_EQ(r.EventNumber, 201);
  EXPECT_FALSE(r.Rejected);
}

TEST_F(RefRemote, LockListsAreFourByteLittleEndianIdents) {
  const std::vector<int32_t> idents{0, 1, 256, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u)};
  const std::string bytes = IdentsToLockList(idents);
  EXPECT_EQ(bytes, std::string("\0\0\0\0\1\0\0\0\0\1\0\0\xFF\xFF\xFF\x7F\0\0\0\x80", 20));
  EXPECT_EQ(LockListToIdents(bytes), idents);
  EXPECT_EQ(LockListToIdents(bytes + "\x05"), idents);  // a stray tail byte is no ident
  EXPECT_EQ(IdentsToLockList({}), "");
}

TEST_F(RefRemote, GetCollectionAnswerShapes) {
  // Refused: [read-only, false].
  server_->Script("RefGetCollection", {{TVarRec(true), TVarRec(false)}});
  TRefGetCollectionAnswer r = remote_.GetCollection({}, false);
  EXPECT_TRUE(r.Rejected);
  EXPECT_EQ(r.Data, "");
  EXPECT_EQ(r.Version, 0u);
  EXPECT_EQ(ErrorKernel().ErrorInfo().LastCode, 355);
  // Missing collection: an error unless the synchroniser accepts it.
  server_->Script("RefGetCollection", {{}, kRefErrCollectionNotFound});
  r = remote_.GetCollection({}, true);
  EXPECT_TRUE(r.ReadOnly);
  EXPECT_TRUE(r.Locked);
  EXPECT_EQ(r.Version, 0u);
  EXPECT_EQ(r.Elements, 0u);
  try {
    remote_.GetCollection({}, false);
    ADD_FAILURE() << "no exception";
  } catch (const EReferentException& e) {
    EXPECT_EQ(e.InnerCode, kRefErrCollectionNotFound);
  }
  server_->Script("RefGetCollection", {{}, 407});
  EXPECT_THROW(remote_.GetCollection({}, true), EReferentException);
}

TEST_F(RefRemote, CommitTimeOutsFollowTheActionCount) {
  struct Case {
    int32_t shortTimeout;
    std::size_t actions;
    uint32_t call, server;
  };
  const Case cases[] = {
      {20000, 1, 20000, 16000},
      {20000, 719, 14380000, 11504000},
      {20000, 720, 14400000, 11520000},
      {20000, 100000, 14400000, 11520000},
      {0, 1, 20000, 16000},  // a zero short time-out counts as 20,000
      {-5, 2, 40000, 32000},
      {2000000000, 3, 14400000, 11520000},  // n limited to 4,294,967,295 div T, then the cap
  };
  for (const Case& c : cases) {
    ShortTimeout = c.shortTimeout;
    TRefCommitTimeouts t = RefCommitTimeouts(c.actions);
    EXPECT_EQ(t.Call, c.call) << c.shortTimeout << " x " << c.actions;
    EXPECT_EQ(t.Server, c.server) << c.shortTimeout << " x " << c.actions;
  }
  // The server's share travels as the second argument; the list as the third.
  ShortTimeout = 20000;
  server_->Script("RefCommit", {{TVarRec("written")}});
  std::string answered;
  ASSERT_TRUE(remote_.Commit("actions", 1, answered));
  EXPECT_EQ(LastCall().Args, (Args{"'CASH1'", "16000", "'actions'"}));
  EXPECT_EQ(answered, "written");
  ASSERT_TRUE(remote_.Commit("actions", 720, answered));
  EXPECT_EQ(LastCall().Args[1], "11520000");
  // No call for an empty list.
  std::size_t before = server_->Calls().size();
  EXPECT_TRUE(remote_.Commit("", 0, answered));
  EXPECT_EQ(server_->Calls().size(), before);
}

TEST_F(RefRemote, CommitFailuresWaitTimeOutIsBusyOtherRaise) {
  for (int32_t code : {407, 440, 445, 447}) {
    server_->Script("RefCommit", {{}, code});
    std::string answered;
    try {
      remote_.Commit("x", 3, answered);
      ADD_FAILURE() << code;
    } catch (const ProcessErrorException& e) {
      EXPECT_EQ(e.Code, 483) << code;
      EXPECT_NE(e.Message().find("Server S is probably busy"), std::string::npos) << e.Message();
    }
  }
  server_->Script("RefCommit", {{}, 406});
  std::string answered;
  EXPECT_THROW(remote_.Commit("x", 1, answered), EReferentException);
}

TEST_F(RefRemote, LockRecordTimeOutAndMissingItem) {
  ShortTimeout = 20000;
  EXPECT_EQ(RefLockRecordTimeout(0), 20000u);
  EXPECT_EQ(RefLockRecordTimeout(4294967295u), 4294967295u);
  EXPECT_EQ(RefLockRecordTimeout(4294967295u - 20000u), 4294967295u);
  EXPECT_EQ(KernelTimeOut(4294967295u), -1);  // beyond the signed range: no limit
  EXPECT_EQ(KernelTimeOut(2147483647u), 2147483647);

  server_->Script("RefLockRecord", {{TVarRec(true), TVarRec(33), TVarRec(true)}});
  bool missing = true, lockedNow = false;
  uint32_t version = 0;
  EXPECT_TRUE(remote_.LockRecord(7, true, 300, missing, version, lockedNow));
  EXPECT_EQ(LastCall().Args, (Args{"'GOODS'", "7", "'CASH1'", "1", "300"}));
  EXPECT_FALSE(missing);
  EXPECT_TRUE(lockedNow);
  EXPECT_EQ(version, 33u);

  struct Case {
    int32_t code;
    bool missing;
  };
  for (Case c : {Case{406, true}, Case{433, false}, Case{447, false}}) {
    server_->Script("RefLockRecord", {{}, c.code});
    EXPECT_FALSE(remote_.LockRecord(7, false, 0, missing, version, lockedNow)) << c.code;
    EXPECT_EQ(missing, c.missing) << c.code;
  }
}

TEST_F(RefRemote, RecordCallsSendTheirArgumentsInOrder) {
  server_->Script("RefReadRecord", {{TVarRec("item bytes")}});
  std::string item;
  ASSERT_TRUE(remote_.ReadRecord(9, true, true, item));
  EXPECT_EQ(item, "item bytes");
  EXPECT_EQ(LastCall().Args, (Args{"'GOODS'", "9", "'CASH1'", "T", "T"}));

  bool lockLost = true;
  ASSERT_TRUE(remote_.WriteRecord(9, "new bytes", false, true, lockLost));
  EXPECT_FALSE(lockLost);
  EXPECT_EQ(LastCall().Args, (Args{"'GOODS'", "9", "'CASH1'", "F", "T", "'new bytes'"}));
  server_->Script("RefWriteRecord", {{}, kRefErrUnlockedByDisconnect});
  EXPECT_FALSE(remote_.WriteRecord(9, "new bytes", false, true, lockLost));
  EXPECT_TRUE(lockLost);

  EXPECT_TRUE(remote_.DeleteRecord(9, true));
  EXPECT_EQ(LastCall().Args, (Args{"'GOODS'", "9", "'CASH1'", "T"}));

  server_->Script("RefLockTable", {{TVarRec(true), TVarRec(40)}});
  uint32_t version = 0;
  ShortTimeout = 1234;
  EXPECT_TRUE(remote_.LockTable(version));
  EXPECT_EQ(version, 40u);
  EXPECT_EQ(LastCall().Args, (Args{"'GOODS'", "'CASH1'", "1234"}));

  server_->Script("RefGenerator", {{TVarRec(77), TVarRec("A\r\nB")}});
  std::string list = "A";
  EXPECT_EQ(remote_.Generator(&list), 77);
  EXPECT_EQ(list, "A\r\nB");
  EXPECT_EQ(LastCall().Args, (Args{"'GOODS'", "'A'"}));
}

TEST_F(RefRemote, UnlockCallsGoUnderTheirWireNames) {
  std::size_t before = server_->Calls().size();
  remote_.UnLockTable();
  remote_.UnLockRecord(5, 1);
  remote_.UnLockAll();
  ASSERT_TRUE(server_->WaitCalls(before + 3));
  auto calls = server_->Calls();
  std::map<std::string, Args> byName;
  for (std::size_t i = before; i < calls.size(); ++i) byName[calls[i].Function] = calls[i].Args;
  EXPECT_EQ(byName["RefUnLockTable"], (Args{"'GOODS'", "'CASH1'"}));
  EXPECT_EQ(byName["RefUnLockRecord"], (Args{"'GOODS'", "5", "'CASH1'", "1"}));
  EXPECT_EQ(byName["RefUnLockAll"], (Args{"'GOODS'", "'CASH1'"}));
}

// A record or table unlock is done on the connected server when the call
// returns, so a lock asked for next (here or, once told, at another station)
// cannot overtake it however long the server takes. A failed unlock is
// dropped as before and leaves the task's error state alone.
TEST_F(RefRemote, AnUnlockIsDoneOnTheServerBeforeTheNextLockIsAsked) {
  bool missing = false, lockedNow = false;
  uint32_t version = 0;
  server_->Script("RefLockRecord", {{TVarRec(true), TVarRec(3), TVarRec(true)}});
  ASSERT_TRUE(remote_.LockRecord(5, false, 0, missing, version, lockedNow));
  server_->Delay("RefUnLockRecord", 300);
  server_->Delay("RefUnLockTable", 300);
  server_->Delay("RefUnLockAll", 300);
  struct Case {
    const char* function;
    int32_t failCode;
    std::function<void()> unlock;
  };
  const Case cases[] = {
      {"RefUnLockRecord", 0, [&] { remote_.UnLockRecord(5, 0); }},
      {"RefUnLockTable", 0, [&] { remote_.UnLockTable(); }},
      {"RefUnLockRecord", 447, [&] { remote_.UnLockRecord(5, 1); }},
      {"RefUnLockAll", 0, [&] { remote_.UnLockAll(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.failCode));
    server_->Script(c.function, {{}, c.failCode});
    ErrorKernel().ErrorInfo().LastCode = 12345;
    const std::size_t before = server_->Calls().size();
    EXPECT_NO_THROW(c.unlock());
    EXPECT_EQ(ErrorKernel().ErrorInfo().LastCode, 12345);
    ASSERT_TRUE(remote_.LockRecord(5, false, 0, missing, version, lockedNow));
    auto calls = server_->Calls();
    ASSERT_EQ(calls.size(), before + 2);
    EXPECT_EQ(calls[before].Function, c.function);
    EXPECT_EQ(calls[before + 1].Function, "RefLockRecord");
  }
  ErrorKernel().Reset();
  // A server this station is not connected to has dropped its locks with
  // the connection: the unlock goes without waiting and nothing is raised.
  TRefRemote unreachable("GONE", "GOODS", "CASH1");
  client_->SetServerAddress("GONE", "127.0.0.1:1");
  EXPECT_NO_THROW(unreachable.UnLockRecord(5, 0));
  EXPECT_NO_THROW(unreachable.UnLockTable());
  EXPECT_NO_THROW(unreachable.UnLockAll());
  EXPECT_EQ(ErrorKernel().ErrorInfo().LastCode, 0);
}

TEST_F(RefRemote, ZapFailuresAreError391) {
  for (TFakeRefServer::TAnswer answer :
       {TFakeRefServer::TAnswer{{}, 414}, TFakeRefServer::TAnswer{{TVarRec(false), TVarRec(3)}, 0},
        TFakeRefServer::TAnswer{{TVarRec(true)}, 0}}) {
    server_->Script("RefZapTable", answer);
    try {
      remote_.ZapTable();
      ADD_FAILURE() << "no exception";
    } catch (const ProcessErrorException& e) {
      EXPECT_EQ(e.Code, 391);
      EXPECT_EQ(e.Message(), "Error deleting collection GOODS on server");
    }
  }
  server_->Script("RefZapTable", {{TVarRec(true), TVarRec(8)}});
  EXPECT_EQ(remote_.ZapTable(), 8u);
}

TEST_F(RefRemote, BlobCalls) {
  server_->Script("RefGetBlobs", {{TVarRec("part"), TVarRec(false), TVarRec(5), TVarRec(6)}});
  int32_t contA = 1, contB = 2;
  std::string data;
  bool noData = true, more = false;
  ASSERT_TRUE(remote_.GetBlobs("Picture", contA, contB, data, noData, more));
  EXPECT_EQ(LastCall().Args, (Args{"'GOODS'", "'Picture'", "'CASH1'", "1", "524288", "2"}));
  EXPECT_FALSE(noData);
  EXPECT_TRUE(more);
  EXPECT_EQ(contA, 5);
  EXPECT_EQ(contB, 6);
  server_->Script("RefGetBlobs", {{}, kRefErrNoBlobData});
  EXPECT_FALSE(remote_.GetBlobs("Picture", contA, contB, data, noData, more));
  EXPECT_TRUE(noData);
  server_->Script("RefGetBlobs", {{}, 405});
  EXPECT_THROW(remote_.GetBlobs("Picture", contA, contB, data, noData, more), EReferentException);

  LongTimeout = 200000;
  server_->Script("RefReadBlob", {{TVarRec("bytes"), TVarRec(true), TVarRec(12)}});
  int32_t handle = -1;
  remote_.ReadBlob(3, "Picture", 0, -1, handle, more, data);
  EXPECT_EQ(LastCall().Args, (Args{"'GOODS'", "3", "'CASH1'", "'Picture'", "0", "524288", "100000", "-1"}));
  EXPECT_EQ(handle, 12);
  EXPECT_TRUE(more);

  server_->Script("RefWriteBlob", {{TVarRec(true)}});
  bool lockedNow = false;
  remote_.WriteBlob(3, "Picture", "abc", 0, true, false, lockedNow);
  EXPECT_EQ(LastCall().Args, (Args{"'GOODS'", "3", "'CASH1'", "'Picture'", "'abc'", "0", "T", "F", "F"}));
  EXPECT_TRUE(lockedNow);

  server_->Script("RefGetBlobSize", {{TVarRec(1000)}});
  EXPECT_EQ(remote_.GetBlobSize(3, "Picture"), 1000);
}

TEST_F(RefRemote, FileUploadSendsPartsAndClosesAfterAFailure) {
  TTempFolder folder;
  const std::string file = folder.File("upload.bin");
  {
    std::ofstream out(file, std::ios::binary);
    out << std::string(524288 + 10, 'x');
  }
  RefServerName = "S";
  SendFileToServer("S", file, "target.bin");
  auto calls = server_->Calls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].Args, (Args{"1", "'target.bin'"}));
  EXPECT_EQ(calls[1].Args[0], "2");
  EXPECT_EQ(calls[2].Args[0], "2");
  EXPECT_EQ(calls[3].Args, (Args{"3"}));

  server_->Script("RefFileOperation", {{}, 500});
  EXPECT_THROW(SendFileToServer("S", file, "target.bin"), ERPCRunCdeclException);
  calls = server_->Calls();
  EXPECT_EQ(calls.back().Args, (Args{"3"}));  // closed after the failed open
}

}  // namespace
}  // namespace vq::test
