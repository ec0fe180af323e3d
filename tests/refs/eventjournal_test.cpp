// The server's event journal behind "RefGetEventsFrom": events since a
// version as length-prefixed blocks, and the reload list whenever the events
// since a version are not all kept.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/netkernel.h"
#include "refs/server/eventjournal.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/eventstream.h"
#include "rtl/sysutils.h"

namespace vq::test {
namespace {

// A block whose record carries only the version as its text.
TNetBytes Block(const std::string& collection, uint32_t version) {
  return BuildEventBlock(collection, "v" + std::to_string(version), 300);
}

// The versions of the blocks of an answer, read through each block's own
// length; -1 for a length that does not fit.
std::vector<int> VersionsOf(const std::string& events) {
  std::vector<int> out;
  std::size_t at = 0;
  while (at < events.size()) {
    uint32_t length = 0;
    if (events.size() - at < 4) return {-1};
    std::memcpy(&length, events.data() + at, 4);
    if (length < kNetEventHeaderSize || length > events.size() - at) return {-1};
    TNetBytes block(events.begin() + std::ptrdiff_t(at), events.begin() + std::ptrdiff_t(at + length));
    TRefEventPayload payload = ParseEventPayload(block);
    out.push_back(std::stoi(std::string(payload.Record.substr(1))));
    at += length;
  }
  return out;
}

class EventJournal : public ::testing::Test {
 protected:
  EventJournal() : journal_(4, 1 << 20, 1 << 20) {
    journal_.Start("TAXES", 5);
    for (uint32_t v : {6u, 7u, 8u}) journal_.Record("TAXES", v, seItemModifiedWithProps, Block("TAXES", v));
  }

  TEventsAnswer Ask(std::initializer_list<std::pair<std::string, uint32_t>> held) {
    std::vector<TCollVersion> versions;
    for (auto& [name, version] : held) versions.push_back({name, version});
    return journal_.EventsSince(versions, [this](const std::string& name) -> std::optional<uint32_t> {
      auto it = live_.find(UpperCase(name));
      if (it == live_.end()) return std::nullopt;
      return it->second;
    });
  }

  TServerEventJournal journal_;
  std::map<std::string, uint32_t> live_{{"TAXES", 8}, {"MENU", 3}};
};

TEST_F(EventJournal, AnswersTheEventsSinceAVersionOrNamesTheCollectionForReload) {
  struct Case {
    const char* name;
    uint32_t since;
    std::vector<int> events;
    std::string reload;
  } cases[] = {
      {"TAXES", 5, {6, 7, 8}, ""},      // from the journal's start
      {"taxes", 7, {8}, ""},            // names without case
      {"TAXES", 8, {}, ""},             // up to date
      {"TAXES", 4, {}, "TAXES\r\n"},    // before the journal's start
      {"TAXES", 9, {}, "TAXES\r\n"},    // ahead of the server: another data set
      {"MENU", 2, {}, "MENU\r\n"},      // served, but no journal
      {"NOSUCH", 0, {}, "NOSUCH\r\n"},  // not served
  };
  for (const Case& c : cases) {
    TEventsAnswer a = Ask({{c.name, c.since}});
    EXPECT_EQ(VersionsOf(a.Events), c.events) << c.name << " since " << c.since;
    EXPECT_EQ(a.Reload, c.reload) << c.name << " since " << c.since;
    EXPECT_FALSE(a.More);
  }
}

TEST_F(EventJournal, DroppedOldEventsAndWholeCollectionChangesForceAReload) {
  live_["TAXES"] = 10;
  journal_.Record("TAXES", 9, seItemDeleted, Block("TAXES", 9));
  journal_.Record("TAXES", 10, seItemModified, Block("TAXES", 10));  // five kept at most four: 6 goes
  EXPECT_EQ(Ask({{"TAXES", 5}}).Reload, "TAXES\r\n");
  EXPECT_EQ(VersionsOf(Ask({{"TAXES", 6}}).Events), (std::vector<int>{7, 8, 9, 10}));

  live_["TAXES"] = 11;
  journal_.Record("TAXES", 11, seCollectionModified, Block("TAXES", 11));
  EXPECT_EQ(Ask({{"TAXES", 10}}).Reload, "TAXES\r\n");
  TEventsAnswer current = Ask({{"TAXES", 11}});
  EXPECT_TRUE(current.Events.empty() && current.Reload.empty());
}

TEST(EventJournalLimits, ALongAnswerIsCutAtAVersionBoundaryAndContinuesOnTheNextPoll) {
  const std::size_t blockSize = Block("TAXES", 1).size();
  TServerEventJournal journal(100, 1 << 20, 2 * blockSize + 1);
  journal.Start("TAXES", 0);
  // Version 2 comes with two events; a cut between them would lose one.
  for (uint32_t v : {1u, 2u, 2u, 3u}) journal.Record("TAXES", v, seItemModified, Block("TAXES", v));
  auto live = [](const std::string&) -> std::optional<uint32_t> { return 3u; };
  std::vector<TCollVersion> held{{"TAXES", 0}};
  TEventsAnswer first = journal.EventsSince(held, live);
  EXPECT_TRUE(first.More);
  EXPECT_EQ(VersionsOf(first.Events), (std::vector<int>{1}));
  held[0].Version = 1;
  TEventsAnswer second = journal.EventsSince(held, live);
  EXPECT_EQ(VersionsOf(second.Events), (std::vector<int>{2, 2}));
  EXPECT_TRUE(second.More);
  held[0].Version = 2;
  TEventsAnswer third = journal.EventsSince(held, live);
  EXPECT_EQ(VersionsOf(third.Events), (std::vector<int>{3}));
  EXPECT_FALSE(third.More);
}

}  // namespace
}  // namespace vq::test
