// The MS SQL Server driver: its statement goldens against recording
// callbacks, the bulk-copy data file byte for byte, and the bulk copy run
// with a stand-in tool that records what it was given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/system/tasks.h"
#include "fakesql.h"
#include "olap/sql/bcpfile.h"
#include "olap/sql/mssqldriver.h"
#include "rtl/datetime.h"
#include "support/tempfolder.h"

namespace vq::test {
namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Utf16(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

TEST(MSSQLDriver, CatalogueProbesLoginsAndErrorKinds) {
  TFakeSQLScope fake;
  fake->Answer = [](const std::string& sql, int) -> std::optional<TCannedResult> {
    TCannedResult r{{{"x", TFieldType::ftInteger, 0}}, {}};
    if (sql.find("'present'") != std::string::npos) r.Rows.push_back({Variant(1)});
    return r;
  };
  TVQ7dbMSSQLServer db;
  struct Case {
    int kind;
    const char* name;
    bool exists;
    const char* query;
  } cases[] = {
      {okTable, "present", true,
       "SELECT * FROM sysobjects WHERE UPPER(sysobjects.name) = UPPER('present') AND XType = 'U'"},
      {okView, "o'view", false,
       "SELECT * FROM sysobjects WHERE UPPER(sysobjects.name) = UPPER('o''view') AND XType = 'V'"},
      {okRole, "present", true, "SELECT * FROM sys.database_principals WHERE TYPE = 'R' AND NAME = 'present'"},
      {okLogin, "nobody", false, "SELECT * FROM sys.sql_logins WHERE Name = 'nobody'"},
      {okUser, "present", true, "SELECT * FROM sys.database_principals WHERE TYPE = 'S' AND NAME = 'present'"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(db.DataBaseObjectExists(c.kind, c.name), c.exists) << c.query;
    EXPECT_EQ(fake->Statements().back(), c.query);
  }
  try {
    db.DataBaseObjectExists(okDatabase, "rep");
    FAIL();
  } catch (const ESQLSuppException& e) {
    EXPECT_EQ(e.Message(), "FindCommonSQLObject: no handler for object type");
  }
  fake->Runs.clear();
  db.CreateLogin("rep", "p'w");
  db.CreateUser("rep", "rep");
  EXPECT_THROW(db.CreateUser("rep", "x; DROP LOGIN sa"), ESQLSuppException);
  EXPECT_EQ(fake->Statements(),
            (std::vector<std::string>{"CREATE LOGIN rep WITH PASSWORD = 'p''w'", "CREATE USER rep FOR LOGIN rep"}));
  EXPECT_EQ(fake->Runs[0].Flags, efExec | efFree);
  EXPECT_EQ(db.GetServerKind(), 2);

  fake->NextErrors = {2627, 3621, 50000};
  fake->Answer = [](const std::string&, int) -> std::optional<TCannedResult> { throw Exception("failed"); };
  EXPECT_THROW(db.ExecuteSQL("insert", 70), Exception);
  for (auto [index, kind] : {std::pair{-1, 0}, {0, 3}, {1, 2}, {2, 1}, {3, 0}})
    EXPECT_EQ(db.ClassifyNativeError(nullptr, index), kind) << index;
}

TEST(MSSQLDriver, MetadataReadsAreFencedAndBigintBecomesDatetimeInSixSteps) {
  TFakeSQLScope fake;
  bool failRead = false;
  fake->Answer = [&](const std::string& sql, int flags) -> std::optional<TCannedResult> {
    if ((sql.starts_with("SELECT * FROM ") || sql.starts_with("select * from ")) && (flags & efPrepare)) {
      if (failRead) throw Exception("no table");
      return TCannedResult{{{"ID", TFieldType::ftInteger, 0},
                            {"SOLDAT", TFieldType::ftLargeint, 0},
                            {"SOLDAT0", TFieldType::ftInteger, 0}},
                           {}};
    }
    return std::nullopt;
  };
  TVQ7dbMSSQLServer db;
  db.BatchDelim = "GO";
  db.SetSQLTypeMap("ftInteger=INT\nftLargeint=BIGINT\nftDateTime=DATETIME");
  db.AlterTable({"sales",
                 {{"ID", TFieldType::ftInteger, 0},
                  {"SOLDAT", TFieldType::ftDateTime, 0},
                  {"SOLDAT0", TFieldType::ftInteger, 0}}},
                1);
  std::vector<std::string> expected = {
      "SET FMTONLY ON;",
      "SELECT * FROM sales",
      "SET FMTONLY OFF;",
      "SELECT upper(CU.COLUMN_NAME), upper(TC.CONSTRAINT_NAME) FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE AS CU INNER "
      "JOIN INFORMATION_SCHEMA.TABLE_CONSTRAINTS AS TC ON TC.CONSTRAINT_TYPE = 'PRIMARY KEY' AND TC.CONSTRAINT_NAME = "
      "CU.CONSTRAINT_NAME WHERE CU.TABLE_NAME='sales'",
      "ALTER TABLE SALES ADD SOLDAT1 DATETIME",
      "UPDATE SALES SET SOLDAT1 = CAST(SOLDAT AS FLOAT) / 86400000 - 2",
      "ALTER TABLE SALES DROP COLUMN SOLDAT",
      "ALTER TABLE SALES ADD SOLDAT DATETIME",
      "UPDATE SALES SET SOLDAT = SOLDAT1",
      "ALTER TABLE SALES DROP COLUMN SOLDAT1"};
  EXPECT_EQ(fake->Statements(), expected);
  fake->Runs.clear();
  failRead = true;
  EXPECT_THROW(db.OpenTableStructure("sales"), Exception);
  EXPECT_EQ(fake->Statements(),
            (std::vector<std::string>{"SET FMTONLY ON;", "select * from sales", "SET FMTONLY OFF;"}));
}

// Rows of every kind the data file treats apart; the first field is never written.
std::unique_ptr<TDataSet> SalesRows() {
  auto set = std::make_unique<TDataSet>("SALES");
  set->FieldDefs() = {{"RECID", TFieldType::ftInteger, 0}, {"NAME", TFieldType::ftString, 20},
                      {"QTY", TFieldType::ftString, 10},   {"SOLD", TFieldType::ftDateTime, 0},
                      {"FLAG", TFieldType::ftBoolean, 0},  {"NOTE", TFieldType::ftWideString, 20},
                      {"PIC", TFieldType::ftBlob, 0},      {"DUE", TFieldType::ftDate, 0}};
  set->Open();
  set->Append();
  set->Fields(0).SetAsInteger(1);
  set->Fields(1).SetAsString("Ann");
  set->Fields(2).SetAsString("1,5");
  set->Fields(3).SetAsDateTime(EncodeDateTime(2024, 3, 1, 14, 5, 9, 120));
  set->Fields(4).SetAsBoolean(true);
  set->Fields(5).SetAsString("Zo\xC3\xAB \xD0\x96");
  set->Fields(6).SetAsString("xyz");
  set->Post();
  set->Append();
  set->Fields(0).SetAsInteger(2);
  set->Fields(1).SetAsString(std::string(3, '\0'));
  set->Fields(2).SetAsString("-1");
  set->Fields(7).SetAsDateTime(EncodeDate(2024, 12, 31));
  set->Post();
  set->First();
  return set;
}

class CommaLocale {
 public:
  CommaLocale() : saved_(FormatSettings().DecimalSeparator) { FormatSettings().DecimalSeparator = ','; }
  ~CommaLocale() { FormatSettings().DecimalSeparator = saved_; }

 private:
  char saved_;
};

const std::string kSalesFile = Utf16(
    u"Ann\t1.5\t2024-03-01 14:05:09.120\t1\tZo\u00EB \u0416\t\t1899-12-30 00:00:00.000\r\n"
    u"\t-1\t1899-12-30 00:00:00.000\t0\t\t\t2024-12-31 00:00:00.000\r\n");

TEST(BcpDataFile, RowsByteForByte) {
  CommaLocale comma;
  auto set = SalesRows();
  std::string bytes;
  ASSERT_TRUE(BuildBcpDataFile(*set, bytes));
  EXPECT_EQ(bytes, kSalesFile);
  for (const char* bad : {"a\tb", "a\rb", "a\nb"}) {
    auto rows = SalesRows();
    rows->Next();  // the second row
    rows->Edit();
    rows->Fields(1).SetAsString(bad);
    rows->Post();
    rows->First();
    std::string out = "kept";
    EXPECT_FALSE(BuildBcpDataFile(*rows, out));
    EXPECT_EQ(out, "kept");
  }
}

TEST(BcpDataFile, NumbersReadAsTheirGeneralText) {
  for (char separator : {'.', ','}) {
    char saved = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = separator;
    TDataSet set("N");
    set.FieldDefs() = {{"RECID", TFieldType::ftInteger, 0}, {"V", TFieldType::ftFloat, 0}};
    set.Open();
    std::string expected;
    for (double v : {2.25, -3.5, 1234567.1234, 0.0001, 1.1, 1e-7, 123456789012.5, 99999999999.9999, -0.0, 0.0, 1e20}) {
      set.AppendLoaded()[1] = Variant(v);
      std::string text = FloatToStr(v);
      if (separator == ',')
        for (auto& c : text)
          if (c == ',') c = '.';
      expected += Utf16(std::u16string(text.begin(), text.end())) + Utf16(u"\r\n");
    }
    set.First();
    std::string bytes;
    EXPECT_TRUE(BuildBcpDataFile(set, bytes));
    EXPECT_EQ(bytes, expected) << separator;
    FormatSettings().DecimalSeparator = saved;
  }
}

// A reporting database whose SALES table has ID (key), NAME (nvarchar 20) and QTY.
void AnswerForBulkCopy(TFakeSQL& fake, int rowsLoaded) {
  fake.Answer = [rowsLoaded](const std::string& sql, int) -> std::optional<TCannedResult> {
    if (sql.starts_with("SELECT * FROM [INFORMATION_SCHEMA].[COLUMNS]")) {
      TCannedResult r{{{"COLUMN_NAME", TFieldType::ftString, 0},
                       {"DATA_TYPE", TFieldType::ftString, 0},
                       {"CHARACTER_MAXIMUM_LENGTH", TFieldType::ftString, 0}},
                      {}};
      if (sql.find("UPPER('NAME')") != std::string::npos)
        r.Rows.push_back({Variant("NAME"), Variant("nvarchar"), Variant("20")});
      if (sql.find("UPPER('QTY')") != std::string::npos)
        r.Rows.push_back({Variant("QTY"), Variant("int"), Variant::Null()});
      return r;
    }
    if (sql.starts_with("SELECT COUNT(*)"))
      return TCannedResult{{{"CNT", TFieldType::ftInteger, 0}}, {{Variant(rowsLoaded)}}};
    if (sql.starts_with("SELECT [COLUMN_NAME] FROM [INFORMATION_SCHEMA].[KEY_COLUMN_USAGE]"))
      return TCannedResult{{{"COLUMN_NAME", TFieldType::ftString, 0}}, {{Variant("RECID")}}};
    if (sql.starts_with("SELECT [COLUMN_NAME], [DATA_TYPE]"))
      return TCannedResult{{{"COLUMN_NAME", TFieldType::ftString, 0},
                            {"DATA_TYPE", TFieldType::ftString, 0},
                            {"CHARACTER_MAXIMUM_LENGTH", TFieldType::ftString, 0}},
                           {{Variant("RECID"), Variant("int"), Variant::Null()},
                            {Variant("NAME"), Variant("nvarchar"), Variant("20")},
                            {Variant("QTY"), Variant("int"), Variant::Null()}}};
    return TCannedResult{{{"x", TFieldType::ftInteger, 0}}, {}};
  };
}

class BulkCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    savedTmp_ = old ? old : "";
    hadTmp_ = old != nullptr;
    setenv("TMPDIR", tmp_.Path().c_str(), 1);
    std::filesystem::create_directory(tools_.File("rec"));
  }
  void TearDown() override {
    if (hadTmp_)
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // A stand-in tool that records its arguments, data and command files, then
  // ends the way errorFile says: "" an empty error file, a text, or none at all.
  void Tool(const char* errorFile) {
    std::string script = "#!/bin/sh\nrec='" + tools_.File("rec") +
                         "'\n: > \"$rec/args\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$rec/args\"; done\n"
                         "cp \"$3\" \"$rec/data\"\ncp \"${3%.vqdata}.cmd\" \"$rec/cmd\"\nstat -c %a \"$(dirname "
                         "\"$3\")\" > \"$rec/mode\"\n"
                         "prev=''\nfor a in \"$@\"; do [ \"$prev\" = -e ] && err=\"$a\"; prev=\"$a\"; done\n";
    if (errorFile && !*errorFile) script += ": > \"$err\"\n";
    if (errorFile && *errorFile) script += "printf '%s\\n' '" + std::string(errorFile) + "' > \"$err\"\n";
    std::ofstream(tools_.File("bcp")) << script;
    std::filesystem::permissions(tools_.File("bcp"), std::filesystem::perms::owner_all);
  }
  bool LeftoversInTmp() { return !std::filesystem::is_empty(tmp_.Path()); }

  TTempFolder tmp_{"vqbcptmp"}, tools_{"vqbcptool"};
  std::string savedTmp_;
  bool hadTmp_ = false;
};

TEST_F(BulkCopy, TheToolGetsTheFileAndTheRowsAreMerged) {
  TTask0Scope task0;  // the waits for the tool and the merge's section as the GUI thread takes them
  CommaLocale comma;
  TFakeSQLScope fake;
  AnswerForBulkCopy(*fake, 2);
  TReports reports;
  Tool("");
  TVQ7dbMSSQLServer db;
  db.BaseParams = "Provider=SQLOLEDB;Data Source=rep1;Initial Catalog=sales;User ID=sa;Password=pw";
  db.BCPPath = tools_.Path();
  auto set = SalesRows();
  EXPECT_TRUE(db.FastDataCopy(*set));
  EXPECT_EQ(ReadBytes(tools_.File("rec/data")), kSalesFile);
  std::string args = ReadBytes(tools_.File("rec/args"));
  EXPECT_TRUE(args.starts_with("[sales].dbo.[SALES_BCP]\nin\n")) << args;
  EXPECT_NE(args.find("\n-U\nsa\n-P\npw\n-S\nrep1\n-e\n"), std::string::npos) << args;
  EXPECT_TRUE(args.ends_with("SALES.vqerr\n-w\n")) << args;
  std::string cmd = ReadBytes(tools_.File("rec/cmd"));
  EXPECT_TRUE(cmd.starts_with("bcp [sales].dbo.[SALES_BCP] in ")) << cmd;
  EXPECT_NE(cmd.find(" -U sa -P **** -S rep1 -e "), std::string::npos) << cmd;
  EXPECT_TRUE(cmd.ends_with(" -w\r\nexit\r\n")) << cmd;
  EXPECT_EQ(ReadBytes(tools_.File("rec/mode")), "700\n");
  EXPECT_FALSE(LeftoversInTmp());
  for (auto& r : reports.All()) EXPECT_EQ(r.second.find("-P pw"), std::string::npos) << r.second;

  auto sent = fake->Statements();
  auto has = [&](const std::string& s) { return std::find(sent.begin(), sent.end(), s) != sent.end(); };
  EXPECT_TRUE(has("CREATE TABLE [SALES_BCP] (\r\n[NAME] nvarchar (20)  NULL\r\n, [QTY] int  NULL\r\n);"));
  EXPECT_TRUE(
      has("UPDATE [SALES] SET [SALES].[NAME] = [SALES_BCP].[NAME], [SALES].[QTY] = [SALES_BCP].[QTY] FROM "
          "[SALES_BCP] WHERE ([SALES].[RECID] = [SALES_BCP].[RECID])"));
  EXPECT_TRUE(
      has("INSERT INTO [SALES] ([RECID], [NAME], [QTY]) SELECT [RECID], [NAME], [QTY] FROM [SALES_BCP] ND "
          "WHERE NOT EXISTS ( SELECT * FROM [SALES] OD WHERE (ND.[RECID] = OD.[RECID]))"));
  EXPECT_EQ(sent.back(), "DROP TABLE SALES_BCP");
  EXPECT_EQ(fake->Events, (std::vector<std::string>{"begin", "commit"}));
}

TEST_F(BulkCopy, EveryFailureAnswersFalseAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    const char* errorFile;  // nullptr: the tool writes none
    int rowsLoaded;
    const char* value;
    bool toolRuns, reported9001;
  } cases[] = {
      {"row errors", "row 2: bad date", 2, "Ann", true, true},
      {"no error file", nullptr, 2, "Ann", true, false},
      {"nothing loaded", "", 0, "Ann", true, false},
      {"a TAB in a value", "", 2, "A\tnn", false, false},
  };
  for (auto& c : cases) {
    TFakeSQLScope fake;
    AnswerForBulkCopy(*fake, c.rowsLoaded);
    TReports reports;
    std::filesystem::remove(tools_.File("rec/args"));
    Tool(c.errorFile);
    TVQ7dbMSSQLServer db;
    db.BaseParams = "Data Source=rep1;Initial Catalog=sales";
    db.BCPPath = tools_.Path();
    auto set = SalesRows();
    set->Edit();
    set->Fields(1).SetAsString(c.value);
    set->Post();
    EXPECT_FALSE(db.FastDataCopy(*set)) << c.what;
    EXPECT_EQ(std::filesystem::exists(tools_.File("rec/args")), c.toolRuns) << c.what;
    auto copyErrors = reports.Of(9001);
    EXPECT_EQ(copyErrors.size(), c.reported9001 ? 1u : 0u) << c.what;
    if (c.reported9001) {
      EXPECT_NE(copyErrors[0].second.find("Run-time error BCP copying table SALES:\r\nrow 2: bad date"),
                std::string::npos);
    }
    if (c.toolRuns) {
      EXPECT_NE(ReadBytes(tools_.File("rec/args")).find("\n-T\n"), std::string::npos) << c.what;  // no user: trusted
    }
    EXPECT_FALSE(LeftoversInTmp()) << c.what;
    for (auto& s : fake->Statements()) EXPECT_FALSE(s.starts_with("INSERT")) << c.what;
  }
}

TEST_F(BulkCopy, WithoutTheToolTheCallerCopies) {
  TFakeSQLScope fake;
  TReports reports;
  TVQ7dbMSSQLServer db;
  db.BCPPath = tools_.File("missing");
  auto set = SalesRows();
  EXPECT_FALSE(db.FastDataCopy(*set));
  EXPECT_TRUE(fake->Runs.empty());
  bool logged = false;
  for (auto& r : reports.Of(26))
    logged = logged ||
             r.second == "BCP_COPY: BCP is not found (" + tools_.File("missing") + "). Return to the old algorithm.";
  EXPECT_TRUE(logged);
  // Found along PATH when no folder is set.
  Tool("");
  std::string path = std::getenv("PATH");
  setenv("PATH", (tools_.Path() + ":" + path).c_str(), 1);
  AnswerForBulkCopy(*fake, 2);
  db.BCPPath = " ";
  EXPECT_TRUE(db.FastDataCopy(*set));
  setenv("PATH", path.c_str(), 1);
}

}  // namespace
}  // namespace vq::test
