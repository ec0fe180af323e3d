// The output side: committed transactions become consecutive journals that,
// applied to a copy taken before them, give the same rows byte for byte;
// rolled-back work and net-nothing changes publish nothing; a process killed
// while committing and publishing leaves a journal run without a gap.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "localdb/base/dbtrans.h"
#include "localdb/base/dbvalue.h"
#include "refload/dbsync/dbsyncfilestorage.h"
#include "refload/dbsync/dbsyncjournal.h"
#include "refload/dbsync/dbsyncjournalwriter.h"
#include "refload/dbsync/dbsyncpublisher.h"
#include "rtl/streams.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

constexpr const char* kJournalKey = "journal key";
constexpr const char* kBase = "vq7";

class DBSyncPublisherTest : public LocalDbTest {
 protected:
  void SetUp() override {
    const auto& drv = OpenNew("server.db", "srv");
    CreateBookkeeping(drv, "srv");
    drv.executeCommand("srv", "CREATE TABLE T (K INT32 UNIQUE, NAME CHARACTER(40), PRICE REAL, PIC BLOB)", {});
    drv.executeCommand("srv", "CREATE TABLE V (ID INTEGER PRIMARY KEY, A, R FLOAT, D REAL)", {});
    outgoing_ = std::make_shared<tFiles>(Path("out"), ".dat", true, true);
    publisher_ = MakePublisher("srv");
    publisher_->Install();
    // The copy followers start from: the database as it is before any journal.
    drv.backupDataBase("srv", Path("replica.db"));
    drv.OpenDBAlias(Path("replica.db"), "", "replica");
    opened_.push_back("replica");
  }
  void TearDown() override {
    publisher_.reset();
    LocalDbTest::TearDown();
  }

  std::unique_ptr<TDBSyncPublisher> MakePublisher(const std::string& alias) {
    return std::make_unique<TDBSyncPublisher>(TvqdbSQLiteCMN::Class(), alias, Path("server.db"), outgoing_,
                                              TDBSyncPublisherSettings{kBase, kJournalKey, true});
  }

  static const TVQDBIntf& Drv() { return TvqdbSQLiteCMN::Class(); }

  static void InTransaction(const std::string& alias, const std::function<void()>& work, bool commit = true) {
    TTransactionScope scope(Drv().getTransactionManager(alias), "test");
    work();
    if (commit) scope.Commit();
  }

  // Every table's rows with their storage classes and exact bytes, the
  // journal table left out.
  static std::string Snapshot(const std::string& alias) {
    std::string out;
    auto tables = Drv().executeQuery(alias,
                                     "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                     "AND name <> 'DBSYNCOUTJOURNALS' ORDER BY name",
                                     {});
    std::vector<std::string> names;
    for (tables->First(); !tables->Eof(); tables->Next()) names.push_back(tables->Fields(0).AsString());
    for (const std::string& table : names) {
      std::vector<std::string> columns;
      auto info = Drv().executeQuery(alias, "PRAGMA table_info(\"" + table + "\")", {});
      for (info->First(); !info->Eof(); info->Next()) columns.push_back(info->FieldByName("name").AsString());
      std::string sql = "SELECT rowid";
      for (const auto& c : columns)
        sql += ", typeof(\"" + c + "\"), hex(\"" + c + "\"), printf('%!.17g', \"" + c + "\")";
      auto rows = Drv().executeQuery(alias, sql + " FROM \"" + table + "\" ORDER BY rowid", {});
      out += table + ":\n";
      for (rows->First(); !rows->Eof(); rows->Next()) {
        out += rows->Fields(0).AsString();
        for (std::size_t i = 0; i < columns.size(); ++i) {
          const int base = 1 + static_cast<int>(i) * 3;
          const std::string type = rows->Fields(base).AsString();
          out += " " + type + ":";
          if (type == "real") {
            out += rows->Fields(base + 2).AsString();
          } else {
            out += rows->Fields(base + 1).AsString();
          }
        }
        out += "\n";
      }
    }
    return out;
  }

  static std::string GuidOf(const std::string& alias) {
    auto rows = Drv().executeQuery(alias, "SELECT [TransactionGUID] FROM [VERSION] WHERE [QDBNAME] = 'vq7'", {});
    rows->First();
    return rows->Fields(0).AsString();
  }

  // Applies the published journals after the replica's version as a
  // follower would: each must start from the replica's GUID, and every
  // command must change the rows it says.
  std::int64_t ApplyToReplica(std::int64_t from) {
    std::int64_t version = from;
    while (outgoing_->FileExists(version + 1)) {
      ++version;
      auto file = outgoing_->OpenFile(version);
      TDBSyncJournal journal("", "", kJournalKey);
      journal.LoadFromStream(*file, true);
      EXPECT_EQ(journal.OldTransactionGUID(), GuidOf("replica")) << "journal " << version;
      InTransaction("replica", [&] {
        for (int i = 0; i < journal.Count(); ++i) {
          const TSQLQueryInfo& c = journal.Commands(i);
          EXPECT_EQ(Drv().executeCommand("replica", SQLLines(c.SQLText), c.Params), static_cast<int>(c.RowsUpdated))
              << c.SQLText;
        }
      });
    }
    return version;
  }

  std::vector<std::int64_t> PublishedVersions() {
    std::vector<std::int64_t> out;
    for (const auto& f : outgoing_->CreateFileList(0, std::numeric_limits<std::int64_t>::max()))
      if (!f.IsFolder) out.push_back(f.Version);
    return out;
  }

  IDBSyncSimpleStoragePtr outgoing_;
  std::unique_ptr<TDBSyncPublisher> publisher_;
};

void Exec(const std::string& sql, const TArrayOfConst& params = {}) {
  TvqdbSQLiteCMN::Class().executeCommand("srv", SQLLines(sql), params);
}

TEST_F(DBSyncPublisherTest, EachChangingTransactionIsOneJournalThatReproducesTheRows) {
  struct Case {
    const char* name;
    std::function<void()> work;
    bool commit;
    int journals;
  };
  const std::vector<Case> cases = {
      {"insert three rows",
       [] {
         Exec("INSERT INTO T VALUES (1, 'soup', 2.5, x'00FF10')");
         Exec("INSERT INTO T VALUES (2, 'bread', 0.1, NULL)");
         Exec("INSERT INTO T VALUES (3, 'tea', NULL, x'')");
       },
       true, 1},
      {"update one", [] { Exec("UPDATE T SET NAME = 'hot soup', PRICE = 3 WHERE K = 1"); }, true, 1},
      {"delete one", [] { Exec("DELETE FROM T WHERE K = 2"); }, true, 1},
      {"rolled back", [] { Exec("DELETE FROM T"); }, false, 0},
      {"made and removed",
       [] {
         Exec("INSERT INTO T VALUES (9, 'gone', 1, NULL)");
         Exec("DELETE FROM T WHERE K = 9");
       },
       true, 0},
      {"unique keys swapped",
       [] {
         Exec("UPDATE T SET K = -1 WHERE K = 1");
         Exec("UPDATE T SET K = 1 WHERE K = 3");
         Exec("UPDATE T SET K = 3 WHERE K = -1");
       },
       true, 1},
      {"all removed and made again under new row ids",
       [] {
         Exec("DELETE FROM T");
         Exec("INSERT INTO T VALUES (1, 'a', 1, NULL)");
         Exec("INSERT INTO T VALUES (3, 'b', 2, NULL)");
       },
       true, 1},
      {"nested levels commit once",
       [] {
         TTransactionScope inner(TvqdbSQLiteCMN::Class().getTransactionManager("srv"), "inner");
         Exec("INSERT INTO T VALUES (4, 'inner', 4, NULL)");
         inner.Commit();
         Exec("UPDATE T SET NAME = 'outer' WHERE K = 4");
       },
       true, 1},
      {"a key handed to a new row",
       [] {
         Exec("DELETE FROM T WHERE K = 1");
         Exec("INSERT INTO T VALUES (1, 'new owner', 5, NULL)");
       },
       true, 1},
  };
  std::int64_t expected = 0, applied = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InTransaction("srv", c.work, c.commit);
    publisher_->Publish();
    expected += c.journals;
    EXPECT_EQ(publisher_->DataVersion(), expected);
    applied = ApplyToReplica(applied);
    EXPECT_EQ(applied, expected);
    EXPECT_EQ(Snapshot("replica"), Snapshot("srv"));
  }
  std::vector<std::int64_t> want;
  for (std::int64_t v = 1; v <= expected; ++v) want.push_back(v);
  EXPECT_EQ(PublishedVersions(), want);
  // Published journals leave the database.
  publisher_->Purge();
  auto left = Drv().executeQuery("srv", "SELECT COUNT(*) FROM DBSYNCOUTJOURNALS", {});
  left->First();
  EXPECT_EQ(left->Fields(0).AsInteger(), 0);
}

TEST_F(DBSyncPublisherTest, RowsWrittenByWorkDeferredAfterThePublishersArePublishedWithTheirCommit) {
  InTransaction("srv", [] {
    Exec("INSERT INTO T VALUES (1, 'soup', 2.5, NULL)");
    // Registered after the publisher's own action, which the first row
    // change registered: its rows reach the publisher only as it runs.
    Drv().getTransactionManager("srv")->DeferUntilEnd([](bool committed) {
      if (committed) Exec("INSERT INTO T VALUES (2, 'bread', 0.1, NULL)");
    });
  });
  publisher_->Publish();
  EXPECT_EQ(ApplyToReplica(0), publisher_->DataVersion());
  EXPECT_EQ(Snapshot("replica"), Snapshot("srv"));
  auto rows = Drv().executeQuery("replica", "SELECT COUNT(*) FROM T", {});
  rows->First();
  EXPECT_EQ(rows->Fields(0).AsInteger(), 2);
}

// The publisher hears of each row under the engine's lock and asks the
// transaction manager; a start holds the manager and calls the engine. One
// thread's transactions and another's writes outside them, at once: the
// locks are taken in one order, so neither waits for the other for ever.
TEST_F(DBSyncPublisherTest, TransactionsAndRowsWrittenBesideThemOnAnotherThreadTakeTheLocksInOneOrder) {
  constexpr int kEach = 300;
  std::thread beside([] {
    for (int i = 0; i < kEach; ++i)
      Drv().executeCommand("srv", "INSERT INTO T (K, NAME) VALUES (:K, 'beside')", {TVarRec(10000 + i)});
  });
  for (int i = 0; i < kEach; ++i)
    InTransaction("srv", [i] {
      Drv().executeCommand("srv", "INSERT INTO T (K, NAME) VALUES (:K, 'inside')", {TVarRec(20000 + i)});
    });
  beside.join();
  auto rows = Drv().executeQuery("srv", "SELECT COUNT(*) FROM T", {});
  rows->First();
  EXPECT_EQ(rows->Fields(0).AsInteger(), 2 * kEach);
}

TEST_F(DBSyncPublisherTest, ValuesTravelWithTheirStorageClassAndBytes) {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
  const IBlobValuePtr blob = MakeBlobValue(allBytes);  // the parameter borrows it
  const std::vector<TVarRec> values = {
      TVarRec(0),
      TVarRec(static_cast<long long>(std::numeric_limits<std::int64_t>::min())),
      TVarRec(static_cast<long long>(std::numeric_limits<std::int64_t>::max())),
      TVarRec(0.1),
      TVarRec(1.0 / 3.0),
      TVarRec(0.1 + 0.2),
      TVarRec(1e300),
      TVarRec(5e-324),
      TVarRec(-2.5),
      TVarRec(std::string()),
      TVarRec(std::string("caf\xC3\xA9 \xF0\x9F\x8D\xB2")),
      TVarRec(std::string("line\r\nbreak")),
      TVarRec(std::string("  padded  ")),
      TVarRec(std::string("   ")),
      TVarRec(std::string("ctl\x01\x1F")),
      TVarRec(std::string("bad \xFF\xFE utf")),
      TVarRec(std::string("<a href=\"x\">&amp;</a>")),
      BlobParam(blob),
  };
  InTransaction("srv", [&] {
    for (const TVarRec& v : values) Exec("INSERT INTO V (A, R, D) VALUES (?, ?, ?)", {v, v, v});
    Exec("INSERT INTO V (A) VALUES (NULL)");
  });
  publisher_->Publish();
  EXPECT_EQ(ApplyToReplica(0), 1);
  EXPECT_EQ(Snapshot("replica"), Snapshot("srv"));
  // Reals compared as doubles, in columns of every kind the server's
  // tables use: the replica holds the very same values.
  for (double real : {0.1, 1.0 / 3.0, 0.1 + 0.2, 1e300, 5e-324, -2.5})
    for (const char* column : {"A", "R", "D"}) {
      auto rows = Drv().executeQuery("replica", std::string("SELECT COUNT(*) FROM V WHERE ") + column + " = ?", {real});
      rows->First();
      EXPECT_EQ(rows->Fields(0).AsInteger(), 1) << column << " " << real;
    }
}

TEST(DBSyncJournalWriter, XmlSafeTextTable) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"plain", true},         {"tab\tand\nline", true},    {"\r", false},           {std::string("\0", 1), false},
      {"\x7F", false},         {"\xC3\xA9", true},          {"\xE2\x82\xAC", true},  {"\xF0\x9F\x8D\xB2", true},
      {"\xC0\x80", false},     {"\xE0\x80\x80", false},     {"\xED\xA0\x80", false}, {"\xE2\x82", false},
      {"\xEF\xBF\xBE", false}, {"\xF4\x90\x80\x80", false}, {"\x80", false},         {"", true},
  };
  for (const auto& [text, safe] : cases) EXPECT_EQ(IsXmlSafeText(text), safe) << testing::PrintToString(text);
}

TEST_F(DBSyncPublisherTest, KilledWhileCommittingLeavesJournalsWithoutAGap) {
  publisher_.reset();
  for (const auto& a : opened_) Drv().CloseDBAlias(a);
  opened_.clear();
  int next = 0;
  for (int killAfter : {1, 25, 120}) {
    SCOPED_TRACE(killAfter);
    ASSERT_TRUE(KillChildWhenReady([&](int ready) {
      Drv().OpenDBAlias(Path("server.db"), "", "kid");
      TDBSyncPublisher publisher(Drv(), "kid", Path("server.db"), outgoing_, {kBase, kJournalKey, true});
      publisher.Install();
      publisher.StartThread();
      for (int i = next; i < next + 100000; ++i) {
        InTransaction("kid", [&] {
          Drv().executeCommand("kid", "INSERT INTO T VALUES (?, ?, ?, randomblob(64))", {i, "row", i * 0.5});
          Drv().executeCommand("kid", "UPDATE T SET NAME = 'seen' WHERE K = ?", {i - 1});
        });
        if (i == next + killAfter) SignalReady(ready);
      }
    }));
    next += 100000;
    Drv().OpenDBAlias(Path("server.db"), "", "srv");
    {
      auto publisher = MakePublisher("srv");
      publisher->Install();  // publishes what the killed run committed
      const std::int64_t version = publisher->DataVersion();
      EXPECT_GE(version, killAfter);
      const std::vector<std::int64_t> published = PublishedVersions();
      ASSERT_FALSE(published.empty());
      EXPECT_EQ(published.front(), 1);
      EXPECT_EQ(published.back(), version);
      EXPECT_EQ(static_cast<std::int64_t>(published.size()), version);
    }
    Drv().CloseDBAlias("srv");
  }
  Drv().OpenDBAlias(Path("server.db"), "", "srv");
  Drv().OpenDBAlias(Path("replica.db"), "", "replica");
  opened_ = {"srv", "replica"};
  ApplyToReplica(0);
  EXPECT_EQ(Snapshot("replica"), Snapshot("srv"));
}

}  // namespace
}  // namespace vq::test
