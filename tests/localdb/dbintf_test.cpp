#include <gtest/gtest.h>

#include <fstream>

#include "localdb/base/dbtrans.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

using test::Lines;
using test::LocalDbTest;

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST_F(LocalDbTest, SignatureRecognition) {
  struct Case {
    std::string bytes;
    TVQDBIntfClass expected;
  } cases[] = {
      {"SQLite format", nullptr},
      {"SQLite format 3", &TvqdbSQLiteCMN::Class()},
      {std::string("SQLite format 3\0more", 20), &TvqdbSQLiteCMN::Class()},
      {std::string("SQLeet format 3\0", 16), &TvqdbSQLiteENC::Class()},
      {"7DB3", &TvqdbSQLiteOvalis::Class()},
      {"7DB", nullptr},
      {"sqlite format 3", nullptr},
      {"", nullptr},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string file = Path("f" + std::to_string(i++));
    WriteFile(file, c.bytes);
    if (c.expected) {
      EXPECT_EQ(TVQDBIntf::findVQDBFormat(file), c.expected) << c.bytes;
    } else {
      try {
        TVQDBIntf::findVQDBFormat(file);
        ADD_FAILURE() << "recognised " << c.bytes;
      } catch (const EVQDBIntfUnsupportedDbFormat& e) {
        EXPECT_EQ(e.Message(), "(TVQDBIntf.findVQDBFormat) File is not VQDB: " + file);
      }
    }
  }
}

TEST_F(LocalDbTest, FormatRegistryKeepsOrderAndIgnoresRepeats) {
  TVQDBIntf::registerDBIntfClass("again", &TvqdbSQLiteCMN::Class());
  auto formats = TVQDBIntf::registeredFormats();
  ASSERT_GE(formats.size(), 4u);
  EXPECT_EQ(formats[0].first, "qdb");
  EXPECT_EQ(formats[1].first, "sql");
  EXPECT_EQ(formats[2].first, "sqle");
  EXPECT_EQ(formats[3].first, "vq7");
  for (const auto& f : formats) EXPECT_NE(f.first, "again");
}

TEST_F(LocalDbTest, CreateOpenBySignatureCloseAndReopen) {
  const std::string file = Path("a.db");
  TvqdbSQLiteCMN::Class().createVQDataBase(file, "");
  TVQDBIntfClass drv = TVQDBIntf::findVQDBFormat(file);
  ASSERT_EQ(drv, &TvqdbSQLiteCMN::Class());

  drv->OpenDBAlias(file, "", "db1");
  drv->executeCommand("db1", "CREATE TABLE T (ID INT32, NAME CHARACTER(20))", {});
  EXPECT_EQ(drv->executeCommand("db1", "INSERT INTO T VALUES (?, ?)", {1, "one"}), 1);
  EXPECT_TRUE(drv->CloseDBAlias("db1"));
  EXPECT_THROW(drv->executeCommand("db1", "SELECT 1", {}), EvqdbIOintf);
  EXPECT_THROW(drv->getTransactionManager("db1"), EVQDBIntfError);
  // The record keeps its configuration after the close.
  ASSERT_TRUE(drv->getDatabaseConfig("db1"));
  EXPECT_EQ(drv->getDatabaseConfig("db1")->FileName(), file);

  drv->OpenDBAlias(file, "", "db1");
  auto ds = drv->executeQuery("db1", "SELECT NAME FROM T WHERE ID = ?", {1});
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->FieldByName("NAME").AsString(), "one");
  EXPECT_TRUE(drv->CloseDBAlias("db1"));
}

TEST_F(LocalDbTest, ReusedAliasOpensTheFileAskedFor) {
  const auto& drv = TvqdbSQLiteCMN::Class();
  drv.createVQDataBase(Path("one.db"), "");
  drv.createVQDataBase(Path("two.db"), "");
  drv.OpenDBAlias(Path("one.db"), "", "re");
  drv.executeCommand("re", "CREATE TABLE ONLYONE (X)", {});
  drv.CloseDBAlias("re");
  drv.OpenDBAlias(Path("two.db"), "", "re");
  TStringList tables;
  drv.findTablesList("re", "", tables);
  EXPECT_EQ(tables.IndexOf("ONLYONE"), -1);
  drv.CloseDBAlias("re");
}

TEST_F(LocalDbTest, OpenOfAnotherFormatIsRefused) {
  const std::string file = Path("not.db");
  WriteFile(file, std::string(4096, 'x'));
  EXPECT_THROW(TVQDBIntf::findVQDBFormat(file), EVQDBIntfUnsupportedDbFormat);
  // Opened directly, the driver's failure becomes EVQDBIntfCannotOpenDbFile.
  try {
    TvqdbSQLiteCMN::Class().OpenDBAlias(file, "", "bad");
    ADD_FAILURE() << "opened a file that is no database";
  } catch (const EVQDBIntfCannotOpenDbFile& e) {
    EXPECT_NE(e.Message().find("file is not a database"), std::string::npos) << e.Message();
  }
  // The manager stays registered until the alias is closed.
  EXPECT_NO_THROW(TvqdbSQLiteCMN::Class().getTransactionManager("bad"));
  TvqdbSQLiteCMN::Class().CloseDBAlias("bad");
  EXPECT_THROW(TvqdbSQLiteCMN::Class().executeCommand("bad", "SELECT 1", {}), EvqdbIOintf);
}

TEST_F(LocalDbTest, DatabaseVersionByFile) {
  test::ScopedLogCapture capture;
  const auto& drv = OpenNew("v.db", "ver");
  CreateBookkeeping(drv, "ver");
  drv.getVersionManager("ver")->WriteDataVersion("refsdata.qdb", 4711);
  drv.CloseDBAlias("ver");

  EXPECT_EQ(drv.GetDatabaseVersionByFile(MakeDatabaseConfig(Path("v.db"), "", "refsdata.qdb", 0)), 4711);
  EXPECT_EQ(drv.GetDatabaseVersionByFile(MakeDatabaseConfig(Path("missing.db"), "", "x", 0)), -1);
  WriteFile(Path("junk.db"), std::string(2048, 'j'));
  EXPECT_EQ(drv.GetDatabaseVersionByFile(MakeDatabaseConfig(Path("junk.db"), "", "x", 0)), -1);
  // Informational reports of code 33, in the order they were made.
  std::vector<std::string> log;
  for (const auto& line : capture.Lines()) {
    auto at = line.find(" 33: GetDatabaseVersionByFile: ");
    if (at != std::string::npos) log.push_back(line.substr(at + 5));
  }
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "GetDatabaseVersionByFile: Data version in " + Path("v.db") + " is 4711");
  EXPECT_EQ(log[1], "GetDatabaseVersionByFile: file \"" + Path("missing.db") + "\" does not exists");
  EXPECT_EQ(
      log[2].rfind(
          "GetDatabaseVersionByFile: Wrong referent database " + Path("junk.db") + ": EVQDBIntfCannotOpenDbFile(", 0),
      0u)
      << log[2];
}

TEST_F(LocalDbTest, ScriptBatches) {
  const auto& drv = OpenNew("s.db", "scr");
  drv.executeCommand("scr", "CREATE TABLE T (X INT32)", {});
  struct Case {
    TStringList script;
    int result;
    int rows;
  } cases[] = {
      {Lines({}), -1, 0},
      {Lines({"INSERT INTO T VALUES (?)"}), 1, 1},
      {Lines({"INSERT INTO T", "VALUES (?)", "go", "INSERT INTO T VALUES (?)"}), 1, 2},
      {Lines({"INSERT INTO T VALUES (?)", "GO", "GO", "Go"}), 1, 1},
      {Lines({"GO"}), -1, 0},
  };
  for (const auto& c : cases) {
    drv.executeCommand("scr", "DELETE FROM T", {});
    EXPECT_EQ(drv.executeScript("scr", c.script, {7}), c.result);
    auto st = drv.executeQueryToStorage("scr", "SELECT COUNT(*) AS N FROM T", {});
    EXPECT_EQ(test::AsInt(st->Row(0)[0]), c.rows);
  }
}

TEST(VarRecStorage, ColumnsRowsAndGrowth) {
  auto st = MakeVarRecStorage({"Name", "sifr"});
  EXPECT_EQ(st->ColumnIndex("name"), 0);
  EXPECT_EQ(st->ColumnIndex("SIFR"), 1);
  EXPECT_EQ(st->ColumnIndex("none"), -1);
  EXPECT_EQ(st->ColumnName(0), "NAME");
  EXPECT_EQ(st->ColumnName(2), "");
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(st->AddRow(), i);
    st->SetValue(i, 1, i * 10);
  }
  EXPECT_EQ(st->Count(), 50);
  EXPECT_EQ(test::AsInt(st->Row(49)[1]), 490);
  // A new row holds nil in every column.
  EXPECT_EQ(st->Row(3)[0].VType, vtPointer);
  EXPECT_EQ(st->Row(3)[0].VPointer(), nullptr);
  EXPECT_THROW(st->Row(50), EVQDBIntfError);
  EXPECT_THROW(st->SetValue(0, 2, 1), EVQDBIntfError);
  EXPECT_THROW(st->DeleteRow(0), EAssertionFailed);
}

TEST(VarRecStorage, CellsReadLeanAndAsElementsAcrossBlocks) {
  // Enough rows of 3 columns to span several blocks of cells and of text bytes.
  auto st = MakeVarRecStorage({"I", "T", "X"});
  const int rows = 20000;
  const std::string big(300 * 1024, 'b');
  for (int r = 0; r < rows; ++r) {
    st->AddRow();
    st->SetInteger(r, 0, r);
    st->SetBytes(r, 1, r == 7 ? std::string_view(big) : std::string_view("t" + std::to_string(r)));
  }
  TdbParam cell;
  for (int r : {0, 5461, 5462, 19999}) {
    ASSERT_TRUE(st->ReadCell(r, 0, cell));
    EXPECT_EQ(cell.Kind, TdbParam::pkInteger);
    EXPECT_EQ(cell.Int, r);
    ASSERT_TRUE(st->ReadCell(r, 1, cell));
    EXPECT_EQ(cell.Kind, TdbParam::pkText);
    EXPECT_EQ(cell.Bytes, "t" + std::to_string(r));
    EXPECT_EQ(st->Row(r)[1].VString(), "t" + std::to_string(r));
    // An untouched cell is nil: no lean value, a nil pointer as element.
    EXPECT_FALSE(st->ReadCell(r, 2, cell));
    EXPECT_EQ(st->Row(r)[2].VType, vtPointer);
  }
  EXPECT_EQ(st->Row(7)[1].VString(), big);

  // Each kind written as an element reads back as the same element.
  const long double notADouble = 1.0L / 3.0L;
  const std::string withNul("x\0y", 3);
  struct Case {
    TVarRec value;
    bool lean;
  } cases[] = {
      {TVarRec(-5), true},      {TVarRec(1LL << 40), true},   {TVarRec(2.5), true},
      {TVarRec(withNul), true}, {TVarRec(notADouble), false}, {TVarRec(std::u16string(u"w")), false},
      {TVarRec(true), false},
  };
  for (const auto& c : cases) {
    st->SetValue(3, 2, c.value);
    const TVarRec& back = st->Row(3)[2];
    EXPECT_EQ(back.VType, c.value.VType) << VarRecText(c.value);
    EXPECT_EQ(VarRecText(back), VarRecText(c.value));
    EXPECT_EQ(st->ReadCell(3, 2, cell), c.lean) << VarRecText(c.value);
  }
  st->SetValue(3, 2, TVarRec(notADouble));
  EXPECT_EQ(st->Row(3)[2].VExtended(), notADouble) << "extended precision is kept";
  EXPECT_THROW(st->ReadCell(rows, 0, cell), EVQDBIntfError);
  EXPECT_FALSE(st->ReadCell(0, 3, cell));
}

TEST(QueryParams, ToParamsCollection) {
  TParams params(5);
  TVQDBIntf::queryParamToParamsCollection({"a", 5, 2.5, nullptr, std::u16string(u"w")}, params);
  EXPECT_EQ(params[0].Value.AsString(), "a");
  EXPECT_EQ(params[1].DataType, TFieldType::ftLargeint);
  EXPECT_EQ(params[1].Value.VarType(), varInt64);
  EXPECT_EQ(params[1].Value.AsInt64(), 5);
  EXPECT_EQ(params[2].Value.AsDouble(), 2.5);
  EXPECT_TRUE(params[3].Value.IsNull());
  EXPECT_EQ(params[4].DataType, TFieldType::ftWideString);
  EXPECT_EQ(params[4].Value.AsString(), "w");
  int object = 0;
  TParams pointer(1);
  EXPECT_THROW(TVQDBIntf::queryParamToParamsCollection({static_cast<const void*>(&object)}, pointer), EAssertionFailed);
  TParams one(1);
  try {
    TVQDBIntf::queryParamToParamsCollection({true}, one);
    ADD_FAILURE();
  } catch (const EVQDBIntfError& e) {
    EXPECT_EQ(e.Message(), "(TVQDBIntf.queryParamToParamsCollection) Param type unsupported: 0");
  }
  EXPECT_THROW(TVQDBIntf::queryParamToParamsCollection({1, 2}, one), EAssertionFailed);
}

TEST(DriverClasses, KindAndBaseBehaviour) {
  const TVQDBIntf& base = TVQDBIntf::Class();
  EXPECT_TRUE(TvqdbSQLiteENC::Class().isDriverKindOf(&TvqdbSQLiteCMN::Class()));
  EXPECT_TRUE(TvqdbSQLiteENC::Class().isDriverKindOf(&base));
  EXPECT_FALSE(TvqdbSQLiteCMN::Class().isDriverKindOf(&TvqdbSQLiteENC::Class()));
  EXPECT_THROW(base.executeCommand("x", "SELECT 1", {}), EVQDBAbstractError);
  EXPECT_EQ(base.getDatabaseConfig("x"), nullptr);
  EXPECT_NO_THROW(base.setReadOnly("x", false));
  EXPECT_THROW(base.setReadOnly("x", true), EAssertionFailed);
  try {
    base.backupDataBase("a", "b.db");
    ADD_FAILURE();
  } catch (const EVQDBIntfError& e) {
    EXPECT_EQ(e.Message(), "TVQDBIntf.backupDataBase('a', 'b.db'): unable to backup database");
  }
}

}  // namespace
}  // namespace vq::test
