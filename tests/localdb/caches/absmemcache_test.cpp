// The embedded engine's write-back cache: when queue entries fall due, how
// re-stamped and failed writes stay queued, the write through the sort
// index with its version record, and the thread's polling and prompt stop.
#include <gtest/gtest.h>

#include <algorithm>

#include "abs_driver.h"
#include "localdb/sqlite/absmemcache.h"
#include "localdb/sqlite/vqdatabaseabs.h"
#include "rtl/clock.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

class AbsMemCacheTest : public ::testing::Test {
 protected:
  ~AbsMemCacheTest() override { Abs().freeVQDataBase("main"); }
  void At(int hour, int minute, int second) { date_.Set(EncodeDateTime(2026, 12, 14, hour, minute, second, 0)); }

  // "main": a table T (K, V) with its sort index on K, rows 1 and 3, and UPDATEVERSIONS.
  void MakeDatabase() {
    const std::string file = folder_.Path() + "/main.abs";
    Abs().createVQDataBase(file, "");
    Abs().openVQDataBase("main", MakeDatabaseConfig(file + ",multiusers", "", "", 0));
    Abs().createVQTable("main", "T", {{"K", TFieldType::ftInteger, 0}, {"V", TFieldType::ftString, 20}});
    auto t = Abs().getDataSet("main", "T");
    Abs().setTableIndexFields("main", *t, SQLLines("K"));
    Abs().executeCommand("main", std::string_view("INSERT INTO T VALUES (1, 'old'), (3, 'gone')"), {});
    Abs().executeCommand(
        "main", std::string_view("CREATE TABLE UPDATEVERSIONS (TABLENAME VARCHAR(64), TABLEVERS INTEGER)"), {});
  }
  std::vector<std::string> Rows(const std::string& sql) {
    auto rows = Abs().executeQuery("main", std::string_view(sql), {});
    std::vector<std::string> out;
    for (rows->First(); !rows->Eof(); rows->Next()) out.push_back(rows->Fields(0).AsString());
    return out;
  }
  // The copy procedure's records: keys 1 and 2.
  static void FillMemoryTable(const std::string&, TDataSet& table) {
    table.FieldDefs() = {{"K", TFieldType::ftInteger, 0}, {"V", TFieldType::ftString, 20}};
    table.Open();
    for (auto [k, v] : {std::pair{1, "new"}, {2, "added"}}) {
      Variant* record = table.AppendLoaded();
      record[0] = Variant(k);
      record[1] = Variant(v);
    }
  }

  ScopedDate date_{EncodeDateTime(2026, 12, 14, 12, 0, 5, 0)};
  TTempFolder folder_{"vq_abscache"};
};

TEST_F(AbsMemCacheTest, EntryFallsDueWhenTheStampsDifferByMoreThanTen) {
  struct Case {
    int minute, second;
    bool due;
  } cases[] = {{0, 5, false}, {0, 15, false}, {0, 16, true}, {1, 0, true}};
  for (const auto& c : cases) {
    TABSMemoryCache cache(false);
    At(12, 0, 5);
    cache.Enqueue("main.T", 4);
    At(12, c.minute, c.second);
    std::string id, value, table;
    std::int32_t version = 0;
    EXPECT_EQ(cache.TakeNext(id, value, version, table), c.due) << c.minute << ":" << c.second;
    if (c.due) {
      EXPECT_EQ(id, "main.T");
      EXPECT_EQ(value, "20261214120005.4");
      EXPECT_EQ(version, 4);
      EXPECT_EQ(table, "T");
      EXPECT_EQ(cache.Queue().size(), 1u);  // taking does not remove
    }
  }
}

TEST_F(AbsMemCacheTest, ReStampedEntryIsWrittenAgainLater) {
  TABSMemoryCache cache(false);
  cache.Enqueue("main.T", 1);
  At(12, 0, 20);
  std::string id, value, table;
  std::int32_t version = 0;
  ASSERT_TRUE(cache.TakeNext(id, value, version, table));
  cache.Enqueue("main.T", 2);  // changed again while being written
  cache.Finish(id, value, true);
  ASSERT_EQ(cache.Queue().size(), 1u);
  EXPECT_EQ(cache.Queue()[0].second, "20261214120020.2");
  EXPECT_FALSE(cache.TakeNext(id, value, version, table));
  At(12, 0, 31);
  ASSERT_TRUE(cache.TakeNext(id, value, version, table));
  EXPECT_EQ(version, 2);
  cache.Finish(id, value, true);
  EXPECT_TRUE(cache.Queue().empty());
}

TEST_F(AbsMemCacheTest, FailedWriteMovesBehindLaterEntries) {
  ScopedLogCapture log;
  TABSMemoryCache cache(false);
  cache.Enqueue("main.A", 1);
  cache.Enqueue("main.B", 1);
  At(12, 1, 0);
  // No copy procedure: the write of A fails.
  EXPECT_TRUE(cache.WritePass());
  auto queue = cache.Queue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue[0].first, "main.B");
  EXPECT_EQ(queue[1].first, "main.A");
  auto lines = log.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("TABSMemoryCache: table main.A write fail, moved to queue tail") != std::string::npos;
  }));
  try {
    TDataSet table;
    cache.CopyTableData("main.A", table);
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("TABSMemoryCache.copyTableData: no CopyProc", 0), 0u);
  }
}

TEST_F(AbsMemCacheTest, WriteMovesRecordsThroughTheSortIndexAndRecordsTheVersion) {
  MakeDatabase();
  TABSMemoryCache cache(false);
  cache.SetCopyProc(FillMemoryTable);
  cache.Enqueue("main.T", 7);
  EXPECT_FALSE(cache.WritePass());  // not due yet
  At(12, 0, 17);
  EXPECT_TRUE(cache.WritePass());
  EXPECT_TRUE(cache.Queue().empty());
  EXPECT_EQ(Rows("SELECT K || '=' || V FROM T ORDER BY K"), (std::vector<std::string>{"1=new", "2=added"}));
  EXPECT_EQ(Rows("SELECT TABLENAME || '=' || TABLEVERS FROM UPDATEVERSIONS"), std::vector<std::string>{"T=7"});
  // The next version of the same table updates its row.
  cache.Enqueue("main.T", 8);
  At(12, 0, 30);
  EXPECT_TRUE(cache.WritePass());
  EXPECT_EQ(Rows("SELECT TABLENAME || '=' || TABLEVERS FROM UPDATEVERSIONS"), std::vector<std::string>{"T=8"});
}

TEST_F(AbsMemCacheTest, WriteNeedsTheDatabaseOpenInTheSession) {
  TABSMemoryCache cache(false);
  TDataSet table;
  try {
    cache.SaveDataOntoDisk(table, "nowhere.T", 1);
    ADD_FAILURE();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("TABSMemoryCache.initCacheSession: no db!", 0), 0u);
  }
}

TEST_F(AbsMemCacheTest, ThreadPollsOnTheClockAndStopsAtOnce) {
  MakeDatabase();
  // The manual clock dates the entries in place of the fixture's.
  ManualClock clock;
  clock.SetDate(EncodeDateTime(2026, 12, 14, 12, 0, 5, 0));
  ScopedClock installed(clock);
  {
    TABSMemoryCache cache;
    cache.SetCopyProc(FillMemoryTable);
    cache.Enqueue("main.T", 3);
    clock.SetDate(EncodeDateTime(2026, 12, 14, 12, 0, 20, 0));
    clock.WaitForTimedWaiters(1);
    clock.Advance(250);
    // Back in its wait after one pass.
    clock.WaitForTimedWaiters(1);
    EXPECT_TRUE(cache.Queue().empty());
    EXPECT_EQ(Rows("SELECT K || '=' || V FROM T ORDER BY K"), (std::vector<std::string>{"1=new", "2=added"}));
    // Leaving the scope ends the thread without the clock moving.
  }
  EXPECT_EQ(clock.TimedWaiters(), 0);
}

}  // namespace
}  // namespace vq::test
