#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <thread>

#include "localdb/base/dbtrans.h"
#include "localdb/sqlite/sqlitelib.h"
#include "rtl/clock.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

using test::LocalDbTest;

class TransactionTest : public LocalDbTest {
 protected:
  void SetUp() override {
    LocalDbTest::SetUp();
    drv = &OpenNew("t.db", "tr");
    drv->executeCommand("tr", "CREATE TABLE T (X INT32)", {});
    tm = drv->getTransactionManager("tr");
  }
  // Rows as another connection sees them (committed data only).
  int CommittedRows() {
    TSQLite3Database other;
    other.Open(Path("t.db"));
    auto st = other.Prepare("SELECT COUNT(*) FROM T");
    st->Step();
    return st->ColumnInt(0);
  }
  std::string Prefix() const { return "TTransactionManager TvqdbSQLiteCMN(tr)"; }
  const TVQDBIntf* drv = nullptr;
  IDBTransactionManagerPtr tm;
};

TEST_F(TransactionTest, NestedCommitsOnlyWithTheOuterLevel) {
  EXPECT_EQ(tm->GetDescription(), "<no transaction>");
  tm->StartTransaction(true, "outer");
  tm->StartTransaction(true, "inner");
  EXPECT_EQ(tm->TransactionCount(), 2);
  EXPECT_EQ(tm->GetDescription(), "TvqdbSQLiteCMN(tr) from inner");
  drv->executeCommand("tr", "INSERT INTO T VALUES (1)", {});
  tm->Commit();
  EXPECT_TRUE(drv->InternalIsInTransaction("tr"));
  EXPECT_EQ(CommittedRows(), 0);
  tm->Commit();
  EXPECT_FALSE(drv->InternalIsInTransaction("tr"));
  EXPECT_EQ(CommittedRows(), 1);
  EXPECT_EQ(tm->TransactionCount(), 0);
}

// A COMMIT the engine refuses (here a deferred constraint; a full disk
// alike) ends the transaction unchanged: nothing is kept, and the next
// transaction starts from a clean state.
TEST_F(TransactionTest, ARefusedCommitEndsTheTransactionAndTheNextOneWorks) {
  drv->executeCommand("tr", "PRAGMA foreign_keys=ON", {});
  drv->executeCommand("tr", "CREATE TABLE P (ID INTEGER PRIMARY KEY)", {});
  drv->executeCommand("tr", "CREATE TABLE C (P INTEGER REFERENCES P(ID) DEFERRABLE INITIALLY DEFERRED)", {});
  tm->StartTransaction(false, "refused");
  drv->executeCommand("tr", "INSERT INTO T VALUES (1)", {});
  drv->executeCommand("tr", "INSERT INTO C VALUES (7)", {});
  EXPECT_ANY_THROW(tm->Commit());
  EXPECT_EQ(tm->TransactionCount(), 0);
  EXPECT_FALSE(drv->InternalIsInTransaction("tr"));
  EXPECT_EQ(CommittedRows(), 0);
  tm->StartTransaction(false, "next");
  drv->executeCommand("tr", "INSERT INTO T VALUES (2)", {});
  tm->Commit();
  EXPECT_EQ(CommittedRows(), 1);
}

TEST_F(TransactionTest, InnerRollbackForcesTheOuterToRollBack) {
  tm->StartTransaction(true, "outer");
  drv->executeCommand("tr", "INSERT INTO T VALUES (1)", {});
  tm->StartTransaction(true, "inner");
  try {
    tm->Rollback();
    ADD_FAILURE();
  } catch (const ETransactionException& e) {
    EXPECT_EQ(e.Message(), Prefix() + ": Internal transaction rollback. inner");
  }
  EXPECT_FALSE(drv->InternalIsInTransaction("tr"));
  try {
    tm->Commit();
    ADD_FAILURE();
  } catch (const ETransactionException& e) {
    EXPECT_EQ(e.Message(),
              Prefix() + ": Internal transaction is rolled back and transaction can not be commited! (inner)");
  }
  EXPECT_EQ(tm->TransactionCount(), 1);
  EXPECT_NO_THROW(tm->Rollback());
  EXPECT_EQ(tm->TransactionCount(), 0);
  EXPECT_EQ(CommittedRows(), 0);
  // The manager is usable again.
  tm->StartTransaction(false, "again");
  tm->Commit();
}

TEST_F(TransactionTest, DeferredWorkRunsAtTheOuterCommitOrLearnsOfTheRollback) {
  std::vector<std::string> seen;
  auto note = [&](const char* name) {
    return [this, &seen, name](bool committed) {
      seen.push_back(std::string(name) + (committed ? "+" : "-"));
      // Committed work still runs inside the transaction: nothing is committed yet.
      if (committed) {
        EXPECT_EQ(CommittedRows(), 0);
      }
    };
  };
  tm->DeferUntilEnd(note("now"));  // no transaction: at once
  EXPECT_EQ(seen, (std::vector<std::string>{"now+"}));
  tm->StartTransaction(true, "outer");
  drv->executeCommand("tr", "INSERT INTO T VALUES (1)", {});
  tm->StartTransaction(true, "inner");
  tm->DeferUntilEnd(note("a"));
  tm->Commit();
  EXPECT_EQ(seen.size(), 1u);
  tm->DeferUntilEnd(note("b"));
  tm->Commit();
  EXPECT_EQ(seen, (std::vector<std::string>{"now+", "a+", "b+"}));
  EXPECT_EQ(CommittedRows(), 1);

  tm->StartTransaction(true, "again");
  tm->DeferUntilEnd(note("c"));
  tm->Rollback();
  EXPECT_EQ(seen.back(), "c-");
  // A failing action stops the commit; the caller rolls back.
  tm->StartTransaction(true, "failing");
  drv->executeCommand("tr", "INSERT INTO T VALUES (2)", {});
  tm->DeferUntilEnd([](bool committed) {
    if (committed) throw Exception("refused");
  });
  tm->DeferUntilEnd(note("d"));
  EXPECT_THROW(tm->Commit(), Exception);
  EXPECT_EQ(tm->TransactionCount(), 1);
  tm->Rollback();
  EXPECT_EQ(seen.back(), "d-");
  EXPECT_EQ(CommittedRows(), 1);
}

TEST_F(TransactionTest, StateErrors) {
  try {
    tm->Commit();
    ADD_FAILURE();
  } catch (const ETransactionException& e) {
    EXPECT_EQ(e.Message(), Prefix() + ": No transaction started");
  }
  EXPECT_THROW(tm->Rollback(), ETransactionException);
  tm->StartTransaction(true, "a");
  try {
    tm->StartTransaction(false, "b");
    ADD_FAILURE();
  } catch (const ETransactionException& e) {
    EXPECT_NE(e.Message().find(Prefix() + ": InTransaction state differs. Need False, TTransactionManager True"),
              std::string::npos)
        << e.Message();
  }
  EXPECT_EQ(tm->TransactionCount(), 1);
  tm->Commit();
}

TEST_F(TransactionTest, ManagerBelongsToItsDriverClass) {
  try {
    TvqdbSQLiteENC::Class().getTransactionManager("tr");
    ADD_FAILURE();
  } catch (const ETransactionException& e) {
    EXPECT_EQ(e.Message(), "Transaction manager was created for TvqdbSQLiteCMN(tr) but called for TvqdbSQLiteENC");
  }
}

TEST_F(TransactionTest, SecondThreadIsRefusedWhileATransactionRuns) {
  tm->StartTransaction(true, "owner");
  char owner[16];
  std::snprintf(owner, sizeof owner, "%.8xh", CurrentThreadID());
  auto result = std::async(std::launch::async, [&]() -> std::string {
    try {
      tm->StartTransaction(true, "intruder");
      return "started";
    } catch (const EOtherTransactionExists& e) {
      return e.Message();
    }
  });
  EXPECT_EQ(result.get(), std::string("Transaction now running in thread ") + owner);
  tm->Commit();
}

TEST_F(TransactionTest, WaitForAHeldMutexTimesOutAfterTwoSeconds) {
  // The mutex held without a running transaction: a second thread waits the
  // 2,000 ms of the clock, then gives up with the manager's message.
  ManualClock clock;
  ScopedClock scoped(clock);
  tm->GetMutex().Lock();
  auto late = std::async(std::launch::async, [&]() -> std::string {
    try {
      tm->StartTransaction(true, "late");
      return "started";
    } catch (const ETransactionException& e) {
      return e.Message();
    }
  });
  const int64_t giveUp = clock.NowMs() + 2000;
  // Not ASSERT: the waiting thread ends only once the clock has moved on.
  EXPECT_TRUE(clock.WaitForWaiterUntil(giveUp)) << "the second thread never waited for the mutex";
  clock.Advance(1999);
  EXPECT_TRUE(clock.WaitForWaiterUntil(giveUp)) << "the wait did not go on at 1,999 ms";
  EXPECT_EQ(late.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "gave up before 2,000 ms";
  clock.Advance(1);
  EXPECT_EQ(late.get(), Prefix() +
                            ": transaction in manager is not started, but transaction mutex locked by other "
                            "thread. Call from 00000000h");
  EXPECT_EQ(tm->TransactionCount(), 0);
  tm->GetMutex().Unlock();
  tm->StartTransaction(true, "now");
  tm->Commit();
}

TEST_F(TransactionTest, WaiterStartsOnceTheMutexIsReleased) {
  ManualClock clock;
  ScopedClock scoped(clock);
  tm->GetMutex().Lock();
  auto waiter = std::async(std::launch::async, [&] {
    tm->StartTransaction(true, "waiter");
    int depth = tm->TransactionCount();
    tm->Commit();
    return depth;
  });
  const int64_t giveUp = clock.NowMs() + 2000;
  EXPECT_TRUE(clock.WaitForWaiterUntil(giveUp)) << "the waiter never waited for the mutex";
  clock.Advance(1500);
  EXPECT_TRUE(clock.WaitForWaiterUntil(giveUp)) << "the wait did not go on at 1,500 ms";
  tm->GetMutex().Unlock();
  EXPECT_EQ(waiter.get(), 1);
  EXPECT_EQ(tm->TransactionCount(), 0);
}

}  // namespace
}  // namespace vq::test
