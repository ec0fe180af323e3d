// The order and the moment a server's events leave: in the order they were
// sent, those of a commit only once what it kept is durable, and every later
// event behind them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/system/rpc.h"
#include "refs/server/eventjournal.h"
#include "refs/server/servertransactions.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/transactions.h"
#include "refs_fixture.h"

namespace vq::test {
namespace {

// Points count from 0 in every test, as for a new log.
class ServerEventGate : public ::testing::Test {
 protected:
  ServerEventGate() { RestartServerEventPoints(); }
  ~ServerEventGate() override { RestartServerEventPoints(); }
  void Pass(const std::string& name) {
    PassServerEvent([this, name] { sent_.push_back(name); });
  }
  std::vector<std::string> sent_;
};

TEST_F(ServerEventGate, EventsLeaveInOrderAndThoseOfACommitOnceItIsDurable) {
  Pass("before");
  EXPECT_EQ(sent_, std::vector<std::string>{"before"}) << "nothing waits: an event leaves at once";
  {
    TServerEventHold commit;
    Pass("commit 1");
    Pass("commit 2");
    EXPECT_EQ(sent_.size(), 1u) << "held while the commit runs";
    commit.Release(5);
  }
  Pass("later");
  EXPECT_EQ(sent_.size(), 1u) << "left before the commit was durable, or overtook its events";
  ServerEventsDurable(4);
  EXPECT_EQ(sent_.size(), 1u);
  ServerEventsDurable(5);
  EXPECT_EQ(sent_, (std::vector<std::string>{"before", "commit 1", "commit 2", "later"}));
  {
    // A commit that failed keeps nothing to wait for: its events (of the
    // undo too) leave once those before them have.
    TServerEventHold failed;
    Pass("undone");
  }
  EXPECT_EQ(sent_.back(), "undone");
}

class CommitEvents : public RefsFixture {
 protected:
  CommitEvents() {
    IsRefServer = true;
    RestartServerEventPoints();
    SetActiveEventJournal(&journal_);
  }
  ~CommitEvents() override {
    SetActiveEventJournal(nullptr);
    ServerCommitKeepHook.Reset();
    ServerCommitDurableHook.Reset();
    FreeServerTransactions();
    RestartServerEventPoints();
    IsRefServer = false;
  }
  // The events of the collection the journal holds since version.
  std::size_t Journaled(uint32_t since) {
    TEventsAnswer answer =
        journal_.EventsSince({{"NOTES", since}}, [this](const std::string&) { return notes_->GetVersionValue(); });
    std::size_t n = 0;
    for (std::size_t at = 0; at + 4 <= answer.Events.size(); ++n) {
      uint32_t length = 0;
      std::memcpy(&length, answer.Events.data() + at, 4);
      at += length;
    }
    return n;
  }
  TServerEventJournal journal_;
  TTestCollection* notes_ = nullptr;
};

// A commit's event reaches the stations (and the journal polling stations
// read) only once the commit is durable: when the server keeps the commit
// it has not left yet, nor while the commit waits for its log.
TEST_F(CommitEvents, ACommitsEventLeavesOnlyOnceTheCommitIsDurable) {
  notes_ = NewCollection("NOTES");
  notes_->SetSynchronizer(std::make_unique<TJournaledNetSynchronizer>(notes_));
  notes_->Add(1, "one");
  const uint32_t start = notes_->GetVersionValue();
  journal_.Start("NOTES", start);
  std::vector<std::size_t> seen;
  ServerCommitKeepHook.Set([&](bool) -> uint64_t {
    seen.push_back(Journaled(start));
    return 7;
  });
  ServerCommitDurableHook.Set([&](uint64_t point) {
    seen.push_back(Journaled(start));
    EXPECT_EQ(point, 7u);
    ServerEventsDurable(point);
  });
  TActionCollection list;
  auto* a = static_cast<TActionItem*>(list.CreateItem(list.NextIdent()));
  a->ColName = "NOTES";
  a->Operation = otRefWriteRecord;
  a->ItemIdent = 1;
  TTestItem image(1);
  image.Title = "changed";
  a->Parameter = ObjectToNetString(&image);
  ASSERT_TRUE(CommitActions("A", list));
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 0})) << "the event left before the commit was kept";
  EXPECT_EQ(Journaled(start), 1u);
}

}  // namespace
}  // namespace vq::test
