#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "dbsync_fixture.h"
#include "localdb/qdb/qdbnotify.h"
#include "support/tempfolder.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7DBSYNC_PATH[];

namespace vq {
namespace {

struct TRun {
  int status;
  std::string output;
};

TRun RunTool(const std::string& args) {
  std::string command = std::string(VQ7DBSYNC_PATH) + " " + args + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  TRun run{-1, {}};
  if (p == nullptr) return run;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) run.output.append(buf, n);
  int status = ::pclose(p);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

const char* kJournal = R"(<J OldTransactionGUID="{A1}">
<C RowsUpdated="2" Duration="5"><Text>UPDATE EMP SET PWD=? WHERE ID=?
GO
DELETE FROM X</Text><Param Type="String" Name="pwd">hunter2</Param><Param Type="Integer">7</Param><Param Type="BLOB">AAEC</Param></C>
</J>)";

class DBSyncToolTest : public ::testing::Test {
 protected:
  DBSyncToolTest() {
    test::WriteFile(dir.File("j.xml"), kJournal);
    test::WriteFile(dir.File("key"), "tool key\n");
  }
  test::TTempFolder dir{"dbsync-tool"};
};

TEST_F(DBSyncToolTest, PackThenDumpShowsTheSQLAndHidesValues) {
  const std::string keyArg = "--key-file '" + dir.File("key") + "' ";
  ASSERT_EQ(RunTool("journal-pack " + keyArg + "'" + dir.File("j.xml") + "' '" + dir.File("j.dat") + "'").status, 0);
  for (const char* file : {"j.xml", "j.dat"}) {
    SCOPED_TRACE(file);
    TRun run = RunTool("journal-dump " + keyArg + "'" + dir.File(file) + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* expected :
         {"OldTransactionGUID: {A1}", "RowsUpdated=2 Duration=5", "UPDATE EMP SET PWD=?", "DELETE FROM X", "-- batch 2",
          "pwd: String <7 bytes>", "?: Integer 7", "?: BLOB <3 bytes>"})
      EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    EXPECT_EQ(run.output.find("hunter2"), std::string::npos);
  }
  TRun shown = RunTool("journal-dump --values " + keyArg + "'" + dir.File("j.dat") + "'");
  EXPECT_NE(shown.output.find("String hunter2"), std::string::npos) << shown.output;
}

TEST_F(DBSyncToolTest, BadInputGivesAMessageAndAStatus) {
  test::WriteFile(dir.File("wrong"), "other key\n");
  test::WriteFile(dir.File("broken.xml"), "<J><C>");
  ASSERT_EQ(RunTool("journal-pack --key-file '" + dir.File("key") + "' '" + dir.File("j.xml") + "' '" +
                    dir.File("j.dat") + "'")
                .status,
            0);
  const std::string cases[] = {
      "journal-dump --key-file '" + dir.File("wrong") + "' '" + dir.File("j.dat") + "'",
      "journal-dump '" + dir.File("broken.xml") + "'",
      "journal-dump '" + dir.File("missing.dat") + "'",
      "journal-dump --key-file '" + dir.File("missing-key") + "' '" + dir.File("j.xml") + "'",
      "journal-dump",
      "journal-unknown x",
      "journal-pack --values a b",
  };
  for (const auto& args : cases) {
    TRun run = RunTool(args);
    EXPECT_GE(run.status, 1) << args;
    EXPECT_LE(run.status, 127) << args;
    EXPECT_FALSE(run.output.empty()) << args;
    EXPECT_EQ(run.output.find("tool key"), std::string::npos);
  }
}

TEST_F(DBSyncToolTest, TheLocalKeyIsTheDefault) {
  ASSERT_EQ(RunTool("journal-pack '" + dir.File("j.xml") + "' '" + dir.File("local.dat") + "'").status, 0);
  test::WriteFile(dir.File("localkey"), GetLocalDBKey() + "\n");
  EXPECT_EQ(RunTool("journal-dump --key-file '" + dir.File("localkey") + "' '" + dir.File("local.dat") + "'").status,
            0);
  EXPECT_NE(RunTool("journal-dump --key-file '" + dir.File("key") + "' '" + dir.File("local.dat") + "'").status, 0);
}

}  // namespace
}  // namespace vq
