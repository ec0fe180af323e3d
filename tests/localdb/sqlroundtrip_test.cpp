// Random items with hostile texts survive a save and a fresh load unchanged,
// through both row sources; the vq7db tool and the check library.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "kernel/libmanager.h"
#include "localdb/sqlite/dbchecklib.h"
#include "sqlpersist_fixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char VQ7DB_PATH[];
extern const char CHECKSTUB_DIR[];
extern const char CHECKSTUB_OK[];
extern const char CHECKSTUB_BAD[];

namespace vq::test {
namespace {

std::string RandomText(std::mt19937& rng, bool utf8Only) {
  static const char* pieces[] = {"'",
                                 "\"",
                                 "[",
                                 "]",
                                 ";",
                                 "--",
                                 " ",
                                 "a",
                                 "Z",
                                 "0",
                                 "12",
                                 "\xD0\x96",
                                 "\xF0\x9F\x98\x80" /* non-BMP */,
                                 "\xE2\x82\xAC",
                                 "\\",
                                 "%",
                                 "\r\n",
                                 "GO"};
  std::uniform_int_distribution<int> len(0, 12), pick(0, std::size(pieces) - 1), nul(0, 9);
  std::string s;
  for (int i = len(rng); i > 0; --i) {
    if (!utf8Only && nul(rng) == 0)
      s.push_back('\0');
    else
      s += pieces[pick(rng)];
  }
  return s;
}

TEST_F(SqlPersistTest, RandomItemsRoundTrip) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int64_t> big(INT64_MIN, INT64_MAX);
  std::uniform_int_distribution<int32_t> i32(INT32_MIN, INT32_MAX);
  std::uniform_int_distribution<int> kind(0, 3), days(0, 80000), ms(0, 86399999);
  for (int id = 1; id <= 60; ++id) {
    TSqlTestItem* item = c->Add(id);
    item->Code = i32(rng);
    item->Big = big(rng);
    item->Price = TMoney(big(rng));
    item->Title = RandomText(rng, false);
    item->Short = TSqlTestShort(RandomText(rng, false).substr(0, 40));
    item->Wide = TSqlTestWide(RandomText(rng, true));
    item->When = days(rng) + ms(rng) / 86400000.0;
    item->Rate = static_cast<double>(i32(rng)) / 7.0;
    item->Kind = static_cast<TSqlTestKind>(kind(rng));
    item->Kinds = TSqlTestKinds::FromBits(static_cast<uint32_t>(rng() & 0xF));
    item->Names->SetText(RandomText(rng, true));
    intf_->saveItem(item);
  }
  auto* other = new TSqlTestCollection();
  other->SetIdentRange(0, 0);
  ASSERT_TRUE(intf_->loadCollection(other, nullptr));
  ASSERT_EQ(other->GetCount(), 60);
  for (int id = 1; id <= 60; ++id) {
    SCOPED_TRACE(id);
    TSqlTestItem* a = c->Item(id);
    TSqlTestItem* b = other->Item(id);
    ASSERT_NE(b, nullptr);
    ExpectSameItems(a, b, 0.6 / 86400000.0);
    // The single-row path reads the same values.
    b->Title = "?";
    intf_->reloadItem(b);
    EXPECT_EQ(a->Title, b->Title);
  }
  delete other;
}

std::string RunTool(const std::string& args, int& status) {
  const std::string command = std::string(VQ7DB_PATH) + " " + args + " 2>&1";
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

TEST_F(SqlPersistTest, ToolPrintsSchemaAndRefusesGarbage) {
  OpenDatabase();
  TSqlTestCollection* c = NewCollection();
  c->Add(1)->Code = 1;
  intf_->saveItem(c->Item(1));
  Driver().CloseDBAlias(kRefAlias);
  int status = 0;
  std::string out = RunTool("schema " + file_, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find(TableDDL(TestTable())), std::string::npos) << out;
  EXPECT_NE(out.find("CREATE TABLE [GENERATORS]"), std::string::npos);
  out = RunTool("version " + file_, status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("806050010"), std::string::npos) << out;
  out = RunTool("sql " + file_ + " \"SELECT SIFR, CODE FROM SQLTESTITEMS\"", status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find("1\t1"), std::string::npos) << out;
  out = RunTool("check " + file_, status);
  EXPECT_EQ(status, 0) << out;
  out = RunTool("backup " + file_ + " " + Path("copy.db"), status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(RunTool("schema " + Path("copy.db"), status).find("SQLTESTITEMS"), std::string::npos);

  const std::string garbage = Path("garbage.db");
  {
    FILE* f = std::fopen(garbage.c_str(), "wb");
    std::fputs("this is not a database at all, just text", f);
    std::fclose(f);
  }
  out = RunTool("check " + garbage, status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("vq7db: " + garbage + ":"), std::string::npos) << out;
  out = RunTool("check " + Path("missing.db"), status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("no such database file"), std::string::npos) << out;
  RunTool("frobnicate " + file_, status);
  EXPECT_EQ(status, 2);
}

// The tool finds the enciphered "vq7" kind by its signature and reads it with
// the kind's own key.
TEST_F(SqlPersistTest, ToolReadsTheEncipheredKindBySignature) {
  const auto& vq7 = TvqdbSQLiteOvalis::Class();
  const std::string file = Path("keyed.vq7");
  vq7.createVQDataBase(file, "");
  vq7.OpenDBAlias(file, "", "keyed");
  vq7.executeCommand("keyed", "CREATE TABLE T (ID INT32, TXT CHARACTER(40))", {});
  vq7.executeCommand("keyed", "INSERT INTO T VALUES (?, ?)", {7, "Щи"});
  vq7.CloseDBAlias("keyed");
  int status = 0;
  std::string out = RunTool("check " + file, status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("TvqdbSQLiteOvalis, ok"), std::string::npos) << out;
  out = RunTool("sql " + file + " \"SELECT ID, TXT FROM T\"", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("7\tЩи"), std::string::npos) << out;
}

class CheckConfig : public TVQDatabaseConfig, public IDBCheckLibConfig {
 public:
  CheckConfig(std::string file, std::string library)
      : TVQDatabaseConfig(std::move(file), "", "", 0), library_(std::move(library)) {}
  std::string CheckLibraryName() const override { return library_; }

 private:
  std::string library_;
};

TEST_F(SqlPersistTest, CheckLibraryIsLoadedOnlyFromTheLibraryFolders) {
  OpenDatabase();
  UnloadCheckLibrary();
  SetLibraryFolders({CHECKSTUB_DIR});
  std::string message;
  // Not enabled, or no library named: nothing is loaded.
  auto ok = std::make_shared<CheckConfig>(file_, CHECKSTUB_OK);
  EXPECT_EQ(RunExternalDatabaseCheck(ok, nullptr, false, message), 0);
  EXPECT_FALSE(CheckLibraryLoaded());
  EXPECT_EQ(RunExternalDatabaseCheck(std::make_shared<CheckConfig>(file_, ""), nullptr, true, message), 0);
  EXPECT_FALSE(CheckLibraryLoaded());
  // Paths and missing files are refused with 657, and tried again next time.
  for (const std::string& name :
       {std::string(CHECKSTUB_DIR) + "/" + CHECKSTUB_OK, std::string("../x.so"), std::string("nosuchlib.so")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(
        CodeOf([&] { RunExternalDatabaseCheck(std::make_shared<CheckConfig>(file_, name), nullptr, true, message); }),
        657);
    EXPECT_FALSE(CheckLibraryLoaded());
  }
  EXPECT_EQ(RunExternalDatabaseCheck(ok, nullptr, true, message), 0);
  EXPECT_EQ(message, "No error");
  UnloadCheckLibrary();
  EXPECT_EQ(CodeOf([&] {
              RunExternalDatabaseCheck(std::make_shared<CheckConfig>(file_, CHECKSTUB_BAD), nullptr, true, message);
            }),
            353);
  EXPECT_EQ(message, "table X is damaged");
  UnloadCheckLibrary();
  SetLibraryFolders({});
}

}  // namespace
}  // namespace vq::test
