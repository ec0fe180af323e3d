#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include "localdb/base/dbtrans.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

using test::LocalDbTest;

std::string RunTool(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
  if (!p) return out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
  return out;
}

TEST_F(LocalDbTest, OnlineBackupCopiesTheDatabaseExactly) {
  const auto& drv = OpenNew("src.db", "bk");
  drv.executeCommand("bk", "CREATE TABLE T (ID INT32, DATA BLOB, NAME CHARACTER(20))", {});
  {
    TTransactionScope tr(drv.getTransactionManager("bk"), "fill");
    for (int i = 0; i < 2600; ++i)
      drv.executeCommand("bk", "INSERT INTO T VALUES (?, randomblob(4000), ?)", {i, "name" + std::to_string(i)});
    tr.Commit();
  }
  std::string target = Path("copy.db");
  { std::ofstream(target) << "an older file that the backup replaces"; }
  drv.backupDataBase("bk", target);

  std::string src = Path("src.db");
  EXPECT_GT(std::filesystem::file_size(target), 10u * 1000 * 1000);
  std::string srcHash = RunTool("sqlite3 '" + src + "' .sha3sum");
  std::string dstHash = RunTool("sqlite3 '" + target + "' .sha3sum");
  ASSERT_FALSE(srcHash.empty()) << "the sqlite3 tool is needed";
  EXPECT_EQ(srcHash, dstHash);
  EXPECT_EQ(RunTool("sqlite3 '" + target + "' 'PRAGMA integrity_check'"), "ok\n");
  EXPECT_EQ(RunTool("sqlite3 '" + target + "' 'SELECT COUNT(*) FROM T'"), "2600\n");
}

TEST_F(LocalDbTest, ProcessKilledInALargeTransactionLeavesAllOrNothing) {
  const std::string file = Path("crash.db");
  {
    const auto& drv = OpenNew("crash.db", "pre");
    drv.executeCommand("pre", "CREATE TABLE T (ID INT32, PAD CHARACTER(200))", {});
    drv.executeCommand("pre", "INSERT INTO T VALUES (-1, 'committed before')", {});
    drv.CloseDBAlias("pre");
    opened_.clear();
  }
  constexpr int kRows = 200000;
  for (int killAfter : {20000, kRows}) {
    ASSERT_TRUE(test::KillChildWhenReady([&](int ready) {
      const auto& drv = TvqdbSQLiteCMN::Class();
      drv.OpenDBAlias(file, "", "child");
      auto tm = drv.getTransactionManager("child");
      tm->StartTransaction(true, "bulk");
      std::string pad(200, 'p');
      for (int i = 0; i < kRows; ++i) {
        drv.executeCommand("child", "INSERT INTO T VALUES (?, ?)", {i, pad});
        if (i + 1 == killAfter && killAfter < kRows) {
          test::SignalReady(ready);
          pause();
        }
      }
      // Signal just before the commit's writes so the kill lands in them.
      test::SignalReady(ready);
      tm->Commit();
    }));

    const auto& drv = TvqdbSQLiteCMN::Class();
    EXPECT_EQ(drv.checkVQDataBase(MakeDatabaseConfig(file, "", "", 0), "after"), 0);
    drv.OpenDBAlias(file, "", "after");
    auto st = drv.executeQueryToStorage("after", "SELECT COUNT(*), SUM(ID = -1) FROM T", {});
    std::int64_t rows = test::AsInt(st->Row(0)[0]);
    EXPECT_TRUE(rows == 1 || rows == kRows + 1) << "rows after kill: " << rows;
    EXPECT_EQ(test::AsInt(st->Row(0)[1]), 1);
    if (rows > 1) drv.executeCommand("after", "DELETE FROM T WHERE ID >= 0", {});
    drv.CloseDBAlias("after");
  }
}

}  // namespace
}  // namespace vq::test
