// The embedded engine's driver: its files and signature, options, key search
// through the sort index, version records, refusals and the structure copier.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "abs_driver.h"
#include "localdb/sqlite/absengine_p.h"
#include "localdb/sqlite/vqdatabaseabs.h"
#include "rtl/stringlist.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

class AbsDriverTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& a : opened_) Abs().freeVQDataBase(a);
  }
  std::string Path(const std::string& name) const { return folder_.Path() + "/" + name; }

  // A new file opened under the alias.
  void OpenNew(const std::string& file, const std::string& alias, const std::string& options = "") {
    Abs().createVQDataBase(Path(file), "");
    Open(Path(file) + options, alias);
  }
  void Open(const std::string& fileName, const std::string& alias) {
    Abs().openVQDataBase(alias, MakeDatabaseConfig(fileName, "secret", "", 0));
    opened_.push_back(alias);
  }
  void Run(const std::string& alias, const std::string& sql, const TArrayOfConst& params = {}) {
    Abs().executeCommand(alias, std::string_view(sql), params);
  }
  std::vector<std::string> Column(const std::string& alias, const std::string& sql) {
    auto rows = Abs().executeQuery(alias, std::string_view(sql), {});
    std::vector<std::string> out;
    for (rows->First(); !rows->Eof(); rows->Next()) out.push_back(rows->Fields(0).AsString());
    return out;
  }

  TTempFolder folder_{"vq_abs"};
  std::vector<std::string> opened_;
};

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST_F(AbsDriverTest, FilesAreRecognisedByTheirSignatureOnly) {
  const std::string sig = "ABS0LUTEDATABASE";
  struct Case {
    std::string bytes;
    bool recognised;
  } cases[] = {
      {"", false},
      {sig, false},  // exactly 16 bytes: the file must be longer
      {sig + "x", true},
      {"ABS0LUTEDATABASX" + std::string(20, 'x'), false},
      {std::string("SQLite format 3\0", 16) + std::string(100, '\0'), false},
  };
  int i = 0;
  for (const auto& c : cases) {
    const std::string file = Path("sig" + std::to_string(i++));
    WriteBytes(file, c.bytes);
    EXPECT_EQ(Abs().isVQDBFormat(file), c.recognised) << c.bytes;
  }
  // A file the driver made is found by the registry, and plain SQLite does not claim it.
  Abs().createVQDataBase(Path("made.abs"), "");
  EXPECT_EQ(TVQDBIntf::findVQDBFormat(Path("made.abs")), &Abs());
  EXPECT_FALSE(TvqdbSQLiteCMN::Class().isVQDBFormat(Path("made.abs")));
  std::ifstream in(Path("made.abs"), std::ios::binary);
  std::string head(32, '\0');
  in.read(head.data(), 32);
  EXPECT_EQ(head.substr(0, 16), sig);
  EXPECT_EQ(head.substr(16, 15), "SQLite format 3");
}

TEST_F(AbsDriverTest, PlainSQLiteFilesAreRefused) {
  TvqdbSQLiteCMN::Class().createVQDataBase(Path("plain.db"), "");
  EXPECT_ANY_THROW(Open(Path("plain.db"), "plain"));
  opened_.clear();
}

TEST_F(AbsDriverTest, OptionsAfterTheFileNameSelectMultiUserMode) {
  struct Case {
    std::string options;
    const char* multi;
  } cases[] = {{"", "0"}, {",multiusers", "-1"}, {",readonly,MultiUsers", "-1"}, {",other", "0"}};
  int i = 0;
  for (const auto& c : cases) {
    const std::string alias = "opt" + std::to_string(i);
    const std::string file = "opt" + std::to_string(i++) + ".abs";
    OpenNew(file, alias, c.options);
    TStringList info;
    Abs().vqDataBaseInfo(alias, info);
    EXPECT_EQ(info.Values("filename"), Path(file)) << c.options;
    EXPECT_EQ(info.Values("multiusr"), c.multi) << c.options;
    EXPECT_EQ(info.Values("password"), "secret");
    Run(alias, "CREATE TABLE T (A INTEGER)");
    Run(alias, "INSERT INTO T VALUES (1)");
    EXPECT_EQ(Column(alias, "SELECT A FROM T"), std::vector<std::string>{"1"});
  }
  // Opening an alias that is open already keeps it as it is.
  Open(Path("other.abs"), "opt0");
  EXPECT_EQ(Column("opt0", "SELECT COUNT(*) FROM T"), std::vector<std::string>{"1"});
}

// Two aliases on one file: with "multiusers" both read and write; without,
// the first opener keeps the file to itself.
TEST_F(AbsDriverTest, OnlyMultiUserFilesOpenTwice) {
  const int busy = gABSBusyTimeoutMs.exchange(0);
  struct Restore {
    int ms;
    ~Restore() { gABSBusyTimeoutMs = ms; }
  } restore{busy};
  OpenNew("shared.abs", "s1", ",multiusers");
  Run("s1", "CREATE TABLE T (A INTEGER)");
  Open(Path("shared.abs") + ",multiusers", "s2");
  Run("s2", "INSERT INTO T VALUES (2)");
  Run("s1", "INSERT INTO T VALUES (1)");
  EXPECT_EQ(Column("s2", "SELECT COUNT(*) FROM T"), std::vector<std::string>{"2"});

  OpenNew("single.abs", "x1");
  Run("x1", "CREATE TABLE T (A INTEGER)");
  Run("x1", "INSERT INTO T VALUES (1)");
  EXPECT_ANY_THROW({
    Open(Path("single.abs"), "x2");
    Column("x2", "SELECT COUNT(*) FROM T");
  });
  EXPECT_EQ(Column("x1", "SELECT COUNT(*) FROM T"), std::vector<std::string>{"1"});
}

TEST_F(AbsDriverTest, CommandsCountOnlyTheirOwnChanges) {
  OpenNew("c.abs", "c");
  Run("c", "CREATE TABLE T (A INTEGER, B VARCHAR(10))");
  EXPECT_EQ(Abs().executeCommand("c", std::string_view("INSERT INTO T VALUES (:A, :B)"), {TVarRec(1), TVarRec("x")}),
            1);
  EXPECT_EQ(Abs().executeCommand("c", std::string_view("INSERT INTO T VALUES (2, 'y')"), {}), 1);
  EXPECT_EQ(Abs().executeCommand("c", std::string_view("UPDATE T SET B = 'z'"), {}), 2);
  EXPECT_EQ(Abs().executeCommand("c", std::string_view("SELECT 1"), {}), 0);
  TStringList tables;
  tables.Add("stale");
  Abs().findTablesList("c", "ignored", tables);
  EXPECT_EQ(ToVector(tables), std::vector<std::string>{"T"});
  Abs().findTablesList("nothing-open", "", tables);
  EXPECT_EQ(tables.Count(), 0);
}

TEST_F(AbsDriverTest, TransactionsCommitAndRollBack) {
  OpenNew("t.abs", "t");
  Run("t", "CREATE TABLE T (A INTEGER)");
  Abs().InternalStartTransaction("t");
  EXPECT_TRUE(Abs().InternalIsInTransaction("t"));
  Run("t", "INSERT INTO T VALUES (1)");
  Abs().InternalRollback("t");
  EXPECT_FALSE(Abs().InternalIsInTransaction("t"));
  Abs().InternalStartTransaction("t");
  Run("t", "INSERT INTO T VALUES (2)");
  Abs().InternalCommit("t");
  EXPECT_EQ(Column("t", "SELECT A FROM T"), std::vector<std::string>{"2"});
  // The data survives closing and reopening the file.
  Abs().freeVQDataBase("t");
  Open(Path("t.abs"), "t");
  EXPECT_EQ(Column("t", "SELECT A FROM T"), std::vector<std::string>{"2"});
}

TEST_F(AbsDriverTest, RefusalsCarryTheirTexts) {
  OpenNew("r.abs", "r");
  auto message = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(nothing raised)";
  };
  auto starts = [](const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; };
  EXPECT_EQ(message([] { Abs().backupDataBase("r", "/tmp/x"); }), "TvqdbABS.backupDataBase(r): not implemented ");
  EXPECT_EQ(message([] { Abs().vqDataBaseInfo("none", *std::make_unique<TStringList>()); }),
            "TvqdbABS.vqDataBaseInfo: unable to find database (none)");
  for (auto [op, text] : std::initializer_list<std::pair<std::function<void()>, const char*>>{
           {[] { Abs().InternalStartTransaction("none"); }, "TvqdbABS.InternalStartTransaction: database not found"},
           {[] { Abs().InternalCommit("none"); }, "TvqdbABS.InternalCommit: database not found"},
           {[] { Abs().InternalRollback("none"); }, "TvqdbABS.InternalRollback: database not found"},
           {[] { Abs().InternalIsInTransaction("none"); }, "TvqdbABS.InternalIsInTransaction: database not found"},
           {[] {
              TDataSet plain;
              TStringList f;
              Abs().getTableIndex("r", plain, f);
            },
            "TvqdbABS.getTableIndex: invalid dataset type"},
           {[] {
              TDataSet plain;
              Abs().setTableIndexFields("r", plain, TStringList());
            },
            "TvqdbABS.setTableIndexFields: invalid dataset type"},
           {[] { Abs().getVersionManager("r")->ReadDataVersion("x"); }, "Not implemented; use SQLite databases"},
           {[] { Abs().getVersionManager("r")->WriteDataVersion("x", 1); }, "Not implemented; use SQLite databases"},
           {[] { Abs().getVersionManager("r")->ReadTransactionGUID("x"); }, "Not implemented; use SQLite databases"},
       })
    EXPECT_TRUE(starts(message(op), text)) << message(op);
  // No parameter listing and no writes through the item save path.
  TStringList names;
  EXPECT_THROW(Abs().getQueryParamNames("r", std::string_view("SELECT :A"), names), EVQDBAbstractError);
  EXPECT_THROW(Abs().executeWrite("r", std::string_view("SELECT 1"), {}), EVQDBAbstractError);
  EXPECT_EQ(Abs().getDatabaseConfig("r"), nullptr);
}

// A table T (A, B, C) with the sort index over (A, B).
void MakeKeyedTable(AbsDriverTest& t, const std::string& alias, const char* secondType) {
  Abs().createVQTable(alias, "T",
                      {{"A", TFieldType::ftInteger, 0},
                       {"B", std::string(secondType) == "int" ? TFieldType::ftInteger : TFieldType::ftString, 10},
                       {"C", TFieldType::ftString, 10}});
  auto ds = Abs().getDataSet(alias, "T");
  TStringList fields;
  fields.Add("A");
  fields.Add("B");
  Abs().setTableIndexFields(alias, *ds, fields);
}

TEST_F(AbsDriverTest, SortIndexIsARealIndexPerTable) {
  OpenNew("i.abs", "i");
  MakeKeyedTable(*this, "i", "int");
  // A second table with its own sort index: index names are per table.
  Abs().createVQTable("i", "U", {{"X", TFieldType::ftInteger, 0}});
  auto u = Abs().getDataSet("i", "U");
  Abs().setTableIndexFields("i", *u, SQLLines("X"));
  auto t = Abs().getDataSet("i", "T");
  TStringList fields;
  fields.Add("kept?");
  Abs().getTableIndex("i", *t, fields);
  EXPECT_EQ(ToVector(fields), (std::vector<std::string>{"A", "B"}));
  Abs().getTableIndex("i", *u, fields);
  EXPECT_EQ(ToVector(fields), std::vector<std::string>{"X"});
  EXPECT_EQ(Column("i", "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index'"), std::vector<std::string>{"2"});
  // The table data set is read through SQL only.
  auto* table = dynamic_cast<TABSTable*>(t.get());
  ASSERT_NE(table, nullptr);
  EXPECT_THROW(table->Append(), EDatabaseError);
}

TEST_F(AbsDriverTest, FindKeyPositionsOnTheFirstRecordOfTheKeys) {
  OpenNew("k.abs", "k");
  MakeKeyedTable(*this, "k", "int");
  for (auto [a, b, c] : {std::tuple{2, 9, "2-9"}, {1, 5, "1-5"}, {2, 3, "2-3"}, {3, 1, "3-1"}, {2, -4, "2--4"}})
    Run("k", "INSERT INTO T VALUES (?, ?, ?)", {TVarRec(a), TVarRec(b), TVarRec(c)});
  struct Case {
    std::vector<std::int32_t> keys;
    bool found;
    const char* current;
  } cases[] = {
      {{2}, true, "2--4"},  // one key on a two-field index: the lowest second field
      {{2, 9}, true, "2-9"},    {{2, 3}, true, "2-3"}, {{1}, true, "1-5"}, {{3}, true, "3-1"}, {{0}, false, nullptr},
      {{2, 4}, false, nullptr}, {{4}, false, nullptr}, {{}, false, "1-5"},  // no keys: the first record
  };
  for (const auto& c : cases) {
    auto ds = Abs().getDataSet("k", "T");
    TArrayOfConst keys;
    for (auto k : c.keys) keys.emplace_back(k);
    EXPECT_EQ(Abs().findKey("k", *ds, keys), c.found) << c.keys.size();
    if (c.current) {
      EXPECT_EQ(ds->FieldByName("C").AsString(), c.current) << (c.keys.empty() ? -1 : c.keys[0]);
    }
  }
  auto ds = Abs().getDataSet("k", "T");
  try {
    Abs().findKey("k", *ds, {TVarRec(1), TVarRec(2), TVarRec(3)});
    ADD_FAILURE();
  } catch (const EABSUtilsException& e) {
    EXPECT_EQ(e.Message(), "findKeyLikeQDB(T): Values count and IndexFieldCount does not match");
  }
  // An empty table finds nothing.
  Run("k", "DELETE FROM T");
  auto empty = Abs().getDataSet("k", "T");
  EXPECT_FALSE(Abs().findKey("k", *empty, {TVarRec(2)}));
}

TEST_F(AbsDriverTest, FindKeyNeedsASmallestValueForUnkeyedIndexFields) {
  OpenNew("m.abs", "m");
  MakeKeyedTable(*this, "m", "text");
  Run("m", "INSERT INTO T VALUES (1, 'b', 'x')");
  auto ds = Abs().getDataSet("m", "T");
  try {
    Abs().findKey("m", *ds, {TVarRec(1)});
    ADD_FAILURE();
  } catch (const EABSUtilsException& e) {
    EXPECT_EQ(e.Message(), "Index field \"T.B\": no minValue specified");
  }
}

TEST_F(AbsDriverTest, VersionRecordsWithAndWithoutMinimum) {
  OpenNew("v.abs", "v");
  Run("v", "CREATE TABLE VERSION (QDBNAME VARCHAR(64), NUMBER INTEGER, MINCOMPATIBLE INTEGER)");
  auto vm = Abs().getVersionManager("v");
  std::int32_t number = 7, minimum = 7;
  vm->GetStructureVersion("Base", number, minimum);
  EXPECT_EQ(std::pair(number, minimum), std::pair(-1, 0));
  vm->SetStructureVersion("Base", 806050010, 806000000);
  vm->SetStructureVersion("base", 806050011, 806000001);  // the same row, whatever the case
  vm->GetStructureVersion("BASE", number, minimum);
  EXPECT_EQ(std::pair(number, minimum), std::pair(806050011, 806000001));
  EXPECT_EQ(Column("v", "SELECT COUNT(*) FROM VERSION"), std::vector<std::string>{"1"});
  // A last row without a name is taken over instead of adding one.
  Run("v", "INSERT INTO VERSION (QDBNAME, NUMBER) VALUES ('', 0)");
  vm->SetStructureVersion("Other", 3, 1);
  EXPECT_EQ(Column("v", "SELECT QDBNAME FROM VERSION ORDER BY rowid"), (std::vector<std::string>{"base", "Other"}));

  // An older file: no MINCOMPATIBLE column.
  OpenNew("old.abs", "old");
  Run("old", "CREATE TABLE VERSION (QDBNAME VARCHAR(64), NUMBER INTEGER)");
  auto old = Abs().getVersionManager("old");
  old->SetStructureVersion("Base", 12, 5);
  old->GetStructureVersion("base", number, minimum);
  EXPECT_EQ(std::pair(number, minimum), std::pair(12, 0));
}

// Two files of the engine: the source's data in the target's structure.
TEST_F(AbsDriverTest, CopierKeepsTheTargetsStructure) {
  OpenNew("src.abs", "src");
  Run("src", "CREATE TABLE T (A INTEGER, B VARCHAR(10), GONE INTEGER)");
  Run("src", "CREATE INDEX \"QDBSortIndex$T\" ON T (A)");
  Run("src", "INSERT INTO T VALUES (1, 'one', 9), (2, 'two', 9)");
  Run("src", "CREATE TABLE ONLYSOURCE (X INTEGER)");
  Run("src", "CREATE TABLE UPDATEVERSIONS (TABLENAME VARCHAR(64), TABLEVERS INTEGER)");
  Run("src", "INSERT INTO UPDATEVERSIONS VALUES ('T', 4)");
  OpenNew("dst.abs", "dst");
  Run("dst", "CREATE TABLE T (A INTEGER, B VARCHAR(40), ADDED FLOAT)");
  Run("dst", "CREATE INDEX \"QDBSortIndex$T\" ON T (A)");
  Run("dst", "CREATE TABLE ONLYTARGET (Y INTEGER)");
  Run("dst", "CREATE TABLE UPDATEVERSIONS (TABLENAME VARCHAR(64), TABLEVERS INTEGER)");
  Abs().freeVQDataBase("src");
  Abs().freeVQDataBase("dst");
  opened_.clear();

  auto factory = TVQDBIntf::findDBCopierClass(&Abs(), &Abs());
  ASSERT_TRUE(factory);
  TStringList options;
  EXPECT_FALSE(factory()->copy(Path("src.abs"), "", &options, "", Path("dst.abs")));
  ASSERT_TRUE(factory()->copy(Path("src.abs"), "", nullptr, "", Path("dst.abs")));
  EXPECT_FALSE(std::filesystem::exists(Path("dst.tmp")));

  Open(Path("dst.abs"), "dst");
  EXPECT_EQ(Column("dst", "SELECT A || ':' || B || ':' || IFNULL(ADDED, 'null') FROM T ORDER BY A"),
            (std::vector<std::string>{"1:one:null", "2:two:null"}));
  EXPECT_EQ(Column("dst", "SELECT name || ' ' || type FROM pragma_table_info('T') ORDER BY name"),
            (std::vector<std::string>{"A INTEGER", "ADDED FLOAT", "B VARCHAR(40)"}));
  TStringList tables;
  Abs().findTablesList("dst", "", tables);
  EXPECT_EQ(ToVector(tables), (std::vector<std::string>{"ONLYTARGET", "T", "UPDATEVERSIONS"}));
  EXPECT_EQ(Column("dst", "SELECT COUNT(*) FROM UPDATEVERSIONS"), std::vector<std::string>{"0"});
  EXPECT_EQ(Column("dst", "SELECT name FROM pragma_index_list('T')"), std::vector<std::string>{"QDBSortIndex$T"});
}

TEST_F(AbsDriverTest, CopierLeavesTheTargetWhenIndexesDiffer) {
  OpenNew("src.abs", "src");
  Run("src", "CREATE TABLE T (A INTEGER, B INTEGER)");
  Run("src", "CREATE INDEX \"QDBSortIndex$T\" ON T (A)");
  Run("src", "INSERT INTO T VALUES (1, 1)");
  OpenNew("dst.abs", "dst");
  Run("dst", "CREATE TABLE T (A INTEGER, B INTEGER)");
  Run("dst", "CREATE INDEX \"QDBSortIndex$T\" ON T (A, B)");
  Run("dst", "INSERT INTO T VALUES (7, 7)");
  Abs().freeVQDataBase("src");
  Abs().freeVQDataBase("dst");
  opened_.clear();
  EXPECT_FALSE(TVQDBCopier4ABS().copy(Path("src.abs"), "", nullptr, "", Path("dst.abs")));
  EXPECT_FALSE(std::filesystem::exists(Path("dst.tmp")));
  Open(Path("dst.abs"), "dst");
  EXPECT_EQ(Column("dst", "SELECT A FROM T"), std::vector<std::string>{"7"});
}

}  // namespace
}  // namespace vq::test
