// Catch-up polling against a scripted reference server S on loopback: empty
// and continued answers, reload lists, server failures, and event records
// whose length field cannot be trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/system/rpc.h"
#include "domain/olap/eventlogs.h"
#include "kernel/net_support.h"
#include "loader_classes.h"
#include "loader_fixture.h"
#include "refload/collversions.h"
#include "refload/pollevents.h"
#include "refs/fake_refserver.h"
#include "refs/streams/netreader.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/eventstream.h"
#include "refs/sync/netsync.h"
#include "rtl/object.h"
#include "rtl/streams.h"

namespace vq::test {
namespace {

// Counts the full reloads from the server instead of asking it.
class TPolledCollection : public TReferentCollection {
 public:
  TPolledCollection() : TReferentCollection(TLoaderLeaf::StaticClass(), 16, 16) {}
  void InternalLoadFromServer(bool& cleared, bool) override {
    ++Reloads;
    cleared = false;
  }
  int Reloads = 0;
};

class PollEventsTest : public LoaderFixture {
 protected:
  PollEventsTest() {
    ResetEventsPolling();
    server_ = std::make_unique<TFakeRefServer>();
    client_ = std::make_unique<TNetKernel>(Station("A"));
    client_->SetServerAddress("S", Address(server_->Kernel()));
    client_->Start();
    SetNetKernel(client_.get());
    taxes_ = NewPolled("TAXES", 5);
  }
  ~PollEventsTest() override {
    ResetEventsPolling();
    {
      TBatonRelease release;
      client_->Stop();
    }
    SetNetKernel(nullptr);
    server_.reset();
    client_.reset();
  }

  TPolledCollection* NewPolled(const std::string& name, uint32_t version) {
    auto fresh = std::make_unique<TPolledCollection>();
    fresh->SetName(name);
    TPolledCollection* c = fresh.release();
    c->SetSynchronizer(std::make_unique<TNetSynchronizer>(c));
    c->SetRemoteSource(true);
    c->SetRemoteServer("S");
    c->CreateItem(1);
    c->SetVersion(version);
    c->MarkLoaded();
    return c;
  }

  // One event record as the server's event cache answers it.
  std::string Record(TReferentCollection* c, uint8_t type, int32_t version) {
    auto event = TRefEventUserInfo::CreateEvent(TNETRefEventUserInfo::StaticClass(), c, type, "S", 0, 0);
    event->DataVersion = version;
    TBytesStream bytes;
    event->WriteToStream(bytes);
    const TNetBytes block = BuildEventBlock(
        c->GetNameText(), std::string_view(reinterpret_cast<const char*>(bytes.Bytes().data()), bytes.Size()), 200);
    return std::string(block.begin(), block.end());
  }

  static TFakeRefServer::TAnswer Answer(const std::string& events, bool more, const std::string& reload) {
    return TFakeRefServer::TAnswer{{TVarRec(events), TVarRec(more), TVarRec(reload)}, 0};
  }

  bool Poll() {
    bool fatal = false;
    GetAndApplyEvents("S", {taxes_}, fatal);
    return fatal;
  }

  // The versions list of a recorded call, read back as the server reads it.
  std::vector<std::pair<std::string, uint32_t>> VersionsOf(const TRecordedCall& call) {
    std::string text = call.Args.at(0);
    text = text.substr(1, text.size() - 2);  // the recorder quotes texts
    TCollVersions versions;
    EXPECT_TRUE(NetStringToObject(versions, text));
    std::vector<std::pair<std::string, uint32_t>> list;
    for (int32_t i = 0; i < versions.GetCount(); ++i)
      list.emplace_back(versions.At(i)->FRefName, versions.At(i)->FVersion);
    return list;
  }

  std::unique_ptr<TFakeRefServer> server_;
  std::unique_ptr<TNetKernel> client_;
  TPolledCollection* taxes_ = nullptr;
};

TEST_F(PollEventsTest, AnEmptyAnswerEndsAfterOneCall) {
  server_->Script("RefGetEventsFrom", Answer("", false, ""));
  EXPECT_FALSE(Poll());
  const auto calls = server_->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(VersionsOf(calls[0]), (std::vector<std::pair<std::string, uint32_t>>{{"TAXES", 5}}));
  EXPECT_EQ(log_->Count(" * GetAndApplyEvents started * "), 1);
  EXPECT_EQ(log_->Count(" * GetAndApplyEvents finished * "), 1);
  EXPECT_EQ(taxes_->GetSyncMode(), TReferentCollection::smPolling);
}

TEST_F(PollEventsTest, MoreEventsPollAgainFromTheAppliedVersion) {
  // An event not newer than the collection is skipped; a newer one applies.
  const std::string first = Record(taxes_, seNOP, 4) + Record(taxes_, seNOP, 7);
  server_->ScriptSequence("RefGetEventsFrom", {Answer(first, true, ""), Answer("", false, "")});
  EXPECT_FALSE(Poll());
  EXPECT_EQ(taxes_->GetDataVersion(), 7u);
  const auto calls = server_->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(VersionsOf(calls[1]), (std::vector<std::pair<std::string, uint32_t>>{{"TAXES", 7}}));
  EXPECT_EQ(log_->Count("ApplyEvents finished with " + std::to_string(first.size()) + " from " +
                        std::to_string(first.size()) + " bytes (2 events) processed"),
            1);
}

TEST_F(PollEventsTest, TheReloadListReloadsOnlyListedCollectionsInFull) {
  TPolledCollection* other = NewPolled("EMPLOYEES", 3);
  server_->Script("RefGetEventsFrom", Answer("", false, "EMPLOYEES\r\nPRICES"));
  bool fatal = false;
  GetAndApplyEvents("S", {taxes_, other}, fatal);
  EXPECT_FALSE(fatal);
  EXPECT_EQ(log_->Count("Need full reload of 2 collections"), 1);
  EXPECT_EQ(log_->Count(" fully loaded EMPLOYEES"), 1);
  EXPECT_EQ(log_->Count(" fully loaded PRICES"), 0);
  // Reloaded although loaded: in full. The one listed before it is up to
  // date by events and stays.
  EXPECT_EQ(other->Reloads, 1);
  EXPECT_EQ(taxes_->Reloads, 0);
}

TEST_F(PollEventsTest, ServerFailuresAreReportedAndOnlyAMissingCacheIsFatal) {
  for (const auto& [code, fatal] : {std::pair{462, true}, {216, true}, {405, false}}) {
    server_->Script("RefGetEventsFrom", TFakeRefServer::TAnswer{{}, code});
    EXPECT_EQ(Poll(), fatal) << code;
  }
  EXPECT_EQ(log_->Count("Exception while trying to use polling by call RPCExecWArgsVarRecE(S, RefGetEventsFrom) "
                        "ERPCRunCdeclException("),
            3);
  EXPECT_EQ(log_->Count(" * GetAndApplyEvents finished with fatal error * "), 2);
}

TEST_F(PollEventsTest, UntrustworthyRecordLengthsStopTheLoopAndForceAFullReload) {
  const std::string good = Record(taxes_, seNOP, 6);
  auto withLength = [&](uint32_t length) {
    std::string record = good;
    for (int i = 0; i < 4; ++i) record[std::size_t(i)] = char((length >> (8 * i)) & 0xFF);
    return record;
  };
  const std::vector<std::string> cases = {
      withLength(0),
      withLength(3),
      withLength(uint32_t(good.size() + 1)),
      withLength(0xFFFFFFFFu),
      good + std::string("\x02\x00", 2),  // a tail too short for a length
  };
  for (const std::string& events : cases) {
    server_->Script("RefGetEventsFrom", Answer(events, true, ""));
    const std::size_t before = server_->Calls().size();
    EXPECT_TRUE(Poll());
    // No second poll: the collection loads in full instead.
    EXPECT_EQ(server_->Calls().size(), before + 1);
  }
  EXPECT_EQ(log_->Count("Exception while ApplyEvents ERangeError("), int(cases.size()));
  // Only the complete record before the cut tail was applied.
  EXPECT_EQ(taxes_->GetDataVersion(), 6u);
}

TEST_F(PollEventsTest, AShortAnswerRaisesAfterTheFinishLine) {
  server_->Script("RefGetEventsFrom", TFakeRefServer::TAnswer{{TVarRec(std::string()), TVarRec(false)}, 0});
  EXPECT_THROW(Poll(), ERangeError);
  EXPECT_EQ(log_->Count(" * GetAndApplyEvents finished * "), 1);
}

TEST_F(PollEventsTest, TheInstalledHookStopsPollingAfterAFatalFailure) {
  InstallEventsPolling();
  server_->Script("RefGetEventsFrom", TFakeRefServer::TAnswer{{}, 462});
  bool fatal = false;
  SyncPollingHook("S", {taxes_}, fatal);
  EXPECT_TRUE(fatal);
  EXPECT_TRUE(PollingFailedFatally());
  fatal = false;
  SyncPollingHook("S", {taxes_}, fatal);
  EXPECT_TRUE(fatal);
  EXPECT_EQ(server_->Calls().size(), 1u);
}

TEST(EventLogTest, ItemsAndCollection) {
  const std::vector<std::string> names = {"EventID", "EventsExitCode", "EventsDataText", "EventLink", "EventDateTime"};
  std::vector<std::string> published;
  for (const TPropInfo* prop : TEventLogData::StaticClass()->Properties())
    if (std::find(names.begin(), names.end(), prop->Name) != names.end()) published.push_back(prop->Name);
  EXPECT_EQ(published, names);
  EXPECT_EQ(TEventLogData::StaticClass()->FindProperty("EventLink")->PropType->Name, "TLinkToEventListItem");
  EXPECT_EQ(GetClass("TEventLogData"), TEventLogData::StaticClass());
  EXPECT_EQ(GetClass("TEventLogDatas"), TEventLogDatas::StaticClass());
  TEventLogDatas logs;
  EXPECT_EQ(logs.GetMaxIdent(), 2147483647);
  const TDateTime before = Now();
  TEventLogData item(1);
  EXPECT_GE(item.FEventDateTime.Value(), before.Value());
  EXPECT_EQ(item.GetPresetLockFlags(pmOvalis), 0);
}

}  // namespace
}  // namespace vq::test
