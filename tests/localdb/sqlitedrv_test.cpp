#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "localdb/base/dbtrans.h"
#include "localdb/sqlite/sqlitedrv_p.h"
#include "localdb/sqlite/sqlitelib.h"
#include "rtl/clock.h"
#include "support/localdb_fixture.h"

namespace vq::test {
namespace {

using test::LocalDbTest;

class DriverTest : public LocalDbTest {
 protected:
  void SetUp() override {
    LocalDbTest::SetUp();
    drv = &OpenNew("d.db", "drv");
  }
  const TVQDBIntf* drv = nullptr;
};

TEST_F(DriverTest, TextKeepsLeadingZerosOnBothPaths) {
  drv->executeCommand("drv",
                      "CREATE TABLE T (CODE " + SQLiteDeclTypeForField(TFieldType::ftString, 10) + ", W " +
                          SQLiteDeclTypeForField(TFieldType::ftWideString, 10) + ")",
                      {});
  drv->executeCommand("drv", "INSERT INTO T VALUES (?, ?)", {"0012", "0012"});
  auto ds = drv->executeQuery("drv", "SELECT CODE, W FROM T", {});
  EXPECT_EQ(ds->Fields(0).AsString(), "0012");
  EXPECT_EQ(ds->Fields(1).AsString(), "0012");
  EXPECT_EQ(ds->Fields(0).DataType(), TFieldType::ftString);
  EXPECT_EQ(ds->Fields(0).Size(), 10);
  auto st = drv->executeQueryToStorage("drv", "SELECT CODE, W FROM T", {});
  EXPECT_EQ(VarRecText(st->Row(0)[0]), "0012");
  EXPECT_EQ(VarRecText(st->Row(0)[1]), "0012");
}

TEST(DeclaredTypes, Mapping) {
  struct Case {
    const char* decl;
    TFieldType type;
    int size;
  } cases[] = {
      {"INT16", TFieldType::ftSmallint, 0},
      {"int32", TFieldType::ftInteger, 0},
      {"Int64", TFieldType::ftLargeint, 0},
      {"BLOB", TFieldType::ftBlob, 0},
      {"DATE", TFieldType::ftDate, 0},
      {"TIME", TFieldType::ftTime, 0},
      {"datetime", TFieldType::ftDateTime, 0},
      {"FLOAT", TFieldType::ftFloat, 0},
      {"CHARACTER(38)", TFieldType::ftString, 38},
      {"character(38)", TFieldType::ftString, 256},
      {"CHARACTER", TFieldType::ftString, 0},
      {"STRING(40)", TFieldType::ftWideString, 40},
      {"BINARY VARYING(16)", TFieldType::ftBytes, 16},
      {"", TFieldType::ftString, 256},
      {"VARCHAR(5)", TFieldType::ftString, 256},
  };
  for (const auto& c : cases) {
    TFieldDef d = SQLiteFieldDefFromDeclType("C", c.decl);
    EXPECT_EQ(d.DataType, c.type) << c.decl;
    EXPECT_EQ(d.Size, c.size) << c.decl;
  }
  // Every declaration we write for a text field maps back to a text field.
  for (TFieldType t : {TFieldType::ftString, TFieldType::ftWideString, TFieldType::ftFixedChar}) {
    std::string decl = SQLiteDeclTypeForField(t, 12);
    EXPECT_NE(decl.find("CHAR"), std::string::npos) << decl;
    EXPECT_EQ(SQLiteFieldDefFromDeclType("C", decl).DataType, TFieldType::ftString);
  }
}

TEST(DateTimeTexts, FormatAndParse) {
  // 2024-02-29 13:45:07.123
  const TDateTime moment(45351.0 + (13 * 3600 + 45 * 60 + 7.123) / 86400.0);
  EXPECT_EQ(SQLiteDateTimeToText(moment), "2024-02-29T13:45:07.123");
  EXPECT_EQ(SQLiteDateTimeToText(moment, true), "2024-02-29");
  EXPECT_EQ(SQLiteDateTimeToText(moment, false, true), "13:45:07.123");
  EXPECT_EQ(SQLiteDateTimeToText(TDateTime()), "1899-12-30T00:00:00.000");
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"2024-02-29T13:45:07.123", moment.Value()}, {"2024-02-29", 45351.0},
      {"13:45:07.123", moment.Value() - 45351.0},  {"1899-12-30T00:00:00.000", 0.0},
      {"0000-00-00T06:00:00.000", 0.25},
  };
  for (const auto& c : cases) EXPECT_NEAR(SQLiteTextToDateTime(c.text).Value(), c.value, 1e-9) << c.text;
  EXPECT_THROW(SQLiteTextToDateTime("2024-02-30"), EvqSQLLiteError);
}

TEST_F(DriverTest, ChangedRowsAndStatementCache) {
  drv->executeCommand("drv", "CREATE TABLE T (X INT32)", {});
  EXPECT_EQ(drv->executeCommand("drv", "INSERT INTO T VALUES (1), (2)", {}), 2);
  // Statements that change nothing report 0, not the previous count.
  EXPECT_EQ(drv->executeCommand("drv", "SELECT 1", {}), 0);
  EXPECT_EQ(drv->executeCommand("drv", "CREATE TABLE U (Y)", {}), 0);
  EXPECT_EQ(drv->executeCommand("drv", "UPDATE T SET X = 5 WHERE X = 99", {}), 0);
  EXPECT_EQ(drv->executeCommand("drv", "UPDATE T SET X = ?", {3}), 2);

  TStringList names;
  EXPECT_EQ(drv->getQueryParamNames("drv", "SELECT * FROM T WHERE X = :A OR X = ? OR X = :BB", names), 3);
  EXPECT_EQ(test::ToVector(names), (std::vector<std::string>{"A", "", "BB"}));

  auto info = FindBaseInfo("drv");
  std::lock_guard<std::recursive_mutex> g(info->Lock);
  TSQLite3Statement* first = info->FindStatement("UPDATE T SET X = ?");
  ASSERT_NE(first, nullptr);
  drv->executeCommand("drv", "UPDATE T SET X = ?", {4});
  EXPECT_EQ(info->FindStatement("UPDATE T SET X = ?"), first);
  for (int i = 0; i < 10; ++i) drv->executeCommand("drv", "SELECT " + std::to_string(i), {});
  EXPECT_EQ(info->CachedStatementCount(), 10);
  EXPECT_EQ(info->FindStatement("UPDATE T SET X = ?"), nullptr);
  EXPECT_NE(info->FindStatement("SELECT 9"), nullptr);
}

TEST_F(DriverTest, StatementFailureNamesAliasStatementAndParameters) {
  drv->executeCommand("drv", "CREATE TABLE T (X INT32 NOT NULL)", {});
  try {
    drv->executeCommand("drv", "INSERT INTO T VALUES (?)", {nullptr});
    ADD_FAILURE();
  } catch (const EvqdbIOintf& e) {
    EXPECT_EQ(
        e.Message().rfind("Unable (19, ESQLite3Error: SQLite3 error: 19 (1299), NOT NULL constraint failed: T.X", 0),
        0u)
        << e.Message();
    EXPECT_NE(e.Message().find("to execute queries on DB drv:\r\nINSERT INTO T VALUES (?)\r\n"), std::string::npos);
  }
  // A cached statement does not keep the previous run's values.
  drv->executeCommand("drv", "CREATE TABLE P (A, B)", {});
  drv->executeCommand("drv", "INSERT INTO P VALUES (?, ?)", {1, 2});
  drv->executeCommand("drv", "INSERT INTO P VALUES (?, ?)", {3});
  auto st = drv->executeQueryToStorage("drv", "SELECT B FROM P WHERE A = 3", {});
  EXPECT_EQ(VarRecText(st->Row(0)[0]), "");
}

// A failed statement's error reaches logs: it describes its parameters by
// kind and length, never a text's value, and only so many of them.
TEST_F(DriverTest, StatementFailureKeepsTextValuesOutOfItsMessage) {
  const std::string password = "s3cret-Pa55";
  drv->executeCommand("drv", "CREATE TABLE U (ID INTEGER PRIMARY KEY, NAME, PWD NOT NULL, PIC)", {});
  drv->executeCommand("drv", "INSERT INTO U VALUES (?, ?, ?, ?)", {7, "Anna", password, nullptr});
  IBlobValuePtr blob = MakeBlobValue(password + password);
  auto failure = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const EvqdbIOintf& e) {
      return e.Message();
    }
    return std::string("no failure");
  };
  std::vector<std::string> many(40, password);
  TArrayOfConst manyParams(many.begin(), many.end());
  const TdbParam bound[] = {TdbParam::Integer(7), TdbParam::Text("Anna"), TdbParam::Text(password),
                            TdbParam::Double(2.5), TdbParam::Blob(password)};
  struct Case {
    std::string name, message, params;
  } cases[] = {
      {"a key conflict", failure([&] {
         drv->executeCommand("drv", "INSERT INTO U VALUES (?, ?, ?, ?)", {7, "Anna", password, BlobParam(blob)});
       }),
       "Params: 4 (7, text(4), text(11), blob(22))"},
      {"a null in a required column", failure([&] {
         drv->executeCommand("drv", "UPDATE U SET PWD = ? WHERE PWD = ? OR ID = ? OR ID = ?",
                             {nullptr, password, 2.5, std::int64_t{1} << 40});
       }),
       "Params: 4 (null, text(11), 2.5, 1099511627776)"},
      {"the bound path", failure([&] {
         drv->executeBoundCommand("drv", "INSERT INTO U (ID, NAME, PWD, PIC) VALUES (?, ?, ?, ? + ?)", bound, false);
       }),
       "Params: 5 (7, text(4), text(11), 2.5, blob(11))"},
      {"a long list", failure([&] {
         std::string sql = "INSERT INTO U (ID, PWD) VALUES (7, ?";
         for (size_t i = 1; i < many.size(); ++i) sql += " || ?";
         sql += ")";
         drv->executeCommand("drv", sql, manyParams);
       }),
       "Params: 40 (text(11), text(11), text(11), text(11), text(11), text(11), text(11), text(11), text(11), "
       "text(11), text(11), text(11), text(11), text(11), text(11), text(11), ...)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.message.find(password), std::string::npos) << c.message;
    EXPECT_NE(c.message.find("to execute queries on DB drv:\r\n"), std::string::npos) << c.message;
    ASSERT_GE(c.message.size(), c.params.size());
    EXPECT_EQ(c.message.substr(c.message.size() - c.params.size()), c.params) << c.message;
  }
}

TEST_F(DriverTest, ParameterKinds) {
  drv->executeCommand("drv", "CREATE TABLE T (A, B, C, D, E, F)", {});
  IBlobValuePtr blob = MakeBlobValue(std::string("\0\1x", 3));
  drv->executeCommand("drv", "INSERT INTO T VALUES (?, ?, ?, ?, ?, ?)",
                      {"text", 7, std::int64_t{1} << 40, 2.5, nullptr, BlobParam(blob)});
  auto st = drv->executeQueryToStorage(
      "drv", "SELECT typeof(A), typeof(B), typeof(C), typeof(D), typeof(E), typeof(F), length(F) FROM T", {});
  std::vector<std::string> types;
  for (int c = 0; c < 7; ++c) types.push_back(VarRecText(st->Row(0)[c]));
  EXPECT_EQ(types, (std::vector<std::string>{"text", "integer", "integer", "real", "null", "blob", "3"}));
  try {
    drv->executeCommand("drv", "SELECT ?", {true});
    ADD_FAILURE();
  } catch (const EvqdbSQLiteError& e) {
    EXPECT_EQ(e.Message(), "TvqdbSQLite.saveStatementParam: unknown param type (1)");
  }
  // An interface that is no blob value.
  IPtr<IInterface> other(static_cast<IInterface*>(new TInterfacedObject));
  try {
    drv->executeCommand("drv", "SELECT ?, ?", {1, other.Get()});
    ADD_FAILURE();
  } catch (const EvqdbSQLiteError& e) {
    EXPECT_EQ(e.Message(), "TvqdbSQLite.saveStatementParam: unknown interface kind at param 1");
  }
}

// A blob whose end the test can see.
class TWatchedBlob : public TdbBlobValue {
 public:
  TWatchedBlob(std::string bytes, bool& gone) : TdbBlobValue(std::move(bytes)), gone_(gone) {}
  ~TWatchedBlob() override { gone_ = true; }

 private:
  bool& gone_;
};

TEST_F(DriverTest, ABlobParameterLivesByItsReferencesAndTheDriverKeepsNone) {
  drv->executeCommand("drv", "CREATE TABLE B (K, V)", {});
  const std::string insert = "INSERT INTO B VALUES (?, ?)";
  bool gone = false;
  {
    auto* raw = new TWatchedBlob(std::string("a\0c", 3), gone);
    IBlobValuePtr blob(raw);
    TArrayOfConst params{1, BlobParam(blob)};
    EXPECT_EQ(raw->RefCount(), 1) << "the argument list counts no reference";
    drv->executeCommand("drv", insert, params);
    EXPECT_EQ(raw->RefCount(), 1) << "nor does the driver after binding";
    IBlobValuePtr carried = VarRecBlob(params[1]);
    EXPECT_EQ(carried.Get(), blob.Get());
    EXPECT_EQ(raw->RefCount(), 2) << "reading the element back counts its own reference";
  }
  EXPECT_TRUE(gone) << "the last reference freed the blob";

  // The cached statement runs again after the first blob is gone: the bytes
  // were bound as a copy, so the first row keeps them.
  IBlobValuePtr second = MakeBlobValue("zz");
  drv->executeCommand("drv", insert, {2, BlobParam(second)});
  auto st = drv->executeQueryToStorage("drv", "SELECT V FROM B ORDER BY K", {});
  ASSERT_EQ(st->Count(), 2);
  EXPECT_EQ(st->Row(0)[0].VString(), std::string("a\0c", 3));
  EXPECT_EQ(st->Row(1)[0].VString(), "zz");
}

TEST_F(DriverTest, ResultConversionsOnBothPaths) {
  drv->executeCommand("drv", "CREATE TABLE T (I INT32, L INT64, F FLOAT, D DATETIME, S CHARACTER(5), B BLOB)", {});
  IBlobValuePtr blob = MakeBlobValue("xy");
  drv->executeCommand("drv", "INSERT INTO T VALUES (12.0, '40', NULL, '2024-02-29T12:00:00.000', NULL, ?)",
                      {BlobParam(blob)});
  auto ds = drv->executeQuery("drv", "SELECT * FROM T", {});
  EXPECT_EQ(ds->FieldByName("I").AsInteger(), 12);
  EXPECT_EQ(ds->FieldByName("L").DataType(), TFieldType::ftLargeint);
  EXPECT_EQ(ds->FieldByName("L").AsLargeInt(), 40);
  EXPECT_TRUE(ds->FieldByName("F").IsNull());
  EXPECT_EQ(ds->FieldByName("D").AsDateTime(), TDateTime(45351.5));
  EXPECT_TRUE(ds->FieldByName("S").IsNull());
  EXPECT_EQ(ds->FieldByName("B").AsString(), "xy");

  auto st = drv->executeQueryToStorage("drv", "SELECT * FROM T", {});
  const auto& row = st->Row(0);
  EXPECT_EQ(row[0].VInteger(), 12);
  EXPECT_EQ(row[1].VInt64(), 40);
  EXPECT_EQ(row[2].VExtended(), 0.0);
  EXPECT_EQ(row[3].VExtended(), 45351.5);
  EXPECT_EQ(row[4].VString(), "");
  EXPECT_EQ(row[5].VString(), "xy");

  drv->executeCommand("drv", "UPDATE T SET I = 12.5", {});
  try {
    drv->executeQuery("drv", "SELECT I FROM T", {});
    ADD_FAILURE();
  } catch (const EvqdbSQLiteError& e) {
    EXPECT_EQ(e.Message(), "TvqdbSQLite.loadStatement2Data: invalid integer data (I, 12.5)");
  }
  EXPECT_THROW(drv->executeQueryToStorage("drv", "SELECT I FROM T", {}), EvqdbSQLiteError);
}

// A cell as text with its kind, however it was read.
std::string CellText(const TVarRec& v) { return std::to_string(v.VType) + ":" + VarRecText(v); }

// Keeps each row it is given as read cell by cell (lean reads, elements for
// the rest), stops after a number of rows and meanwhile runs statements of
// its own on the same alias, the read's own text among them.
class RecordingSink final : public IdbRowSink {
 public:
  RecordingSink(const TVQDBIntf* drv, int stopAfter, bool ownStatements = true)
      : drv_(drv), stopAfter_(stopAfter), ownStatements_(ownStatements) {}
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;

  void Columns(const std::vector<std::string>& n) override { names = n; }
  bool Row(const IdbRowReader& row) override {
    std::vector<std::string> cells;
    for (size_t c = 0; c < names.size(); ++c) {
      TdbParam cell;
      if (!row.ReadCell(static_cast<int>(c), cell)) {
        cells.push_back(CellText(row.Element(static_cast<int>(c))));
        continue;
      }
      // The lean value must be what the element says.
      const TVarRec element = row.Element(static_cast<int>(c));
      switch (cell.Kind) {
        case TdbParam::pkInteger:
          EXPECT_EQ(element.VInteger(), cell.Int);
          break;
        case TdbParam::pkInt64:
          EXPECT_EQ(element.VInt64(), cell.Int);
          break;
        case TdbParam::pkFloat:
          EXPECT_EQ(element.VExtended(), cell.Float);
          break;
        default:
          EXPECT_EQ(element.VString(), cell.Bytes);
      }
      cells.push_back(CellText(element));
    }
    rows.push_back(std::move(cells));
    if (ownStatements_) {
      for (int i = 0; i < 12; ++i) drv_->executeQueryToStorage("drv", "SELECT " + std::to_string(i), {});
      drv_->executeQueryToStorage("drv", "SELECT * FROM T ORDER BY K", {});
    }
    return static_cast<int>(rows.size()) != stopAfter_;
  }

 private:
  const TVQDBIntf* drv_;
  int stopAfter_;
  bool ownStatements_;
};

TEST_F(DriverTest, RowsSteppedToASinkAreTheRowStoresRows) {
  drv->executeCommand("drv",
                      "CREATE TABLE T (K INT32, L INT64, F FLOAT, D DATETIME, S CHARACTER(5), W " +
                          SQLiteDeclTypeForField(TFieldType::ftWideString, 5) + ", B BLOB, N)",
                      {});
  IBlobValuePtr blob = MakeBlobValue(std::string("a\0b", 3));
  drv->executeCommand("drv", "INSERT INTO T VALUES (1, 5000000000, 1.5, 45351.5, '0012', 'w', ?, 7)",
                      {BlobParam(blob)});
  drv->executeCommand("drv", "INSERT INTO T VALUES ('2', '40', NULL, '2024-02-29T12:00:00.000', 12, NULL, NULL, NULL)",
                      {});
  drv->executeCommand("drv", "INSERT INTO T VALUES (3.0, NULL, 2, NULL, NULL, 'xyz', 'text', 'n')", {});
  drv->executeCommand("drv", "INSERT INTO T VALUES (4, 4, 4, 4, 4.5, 4, 4, 4.5)", {});
  const std::string sql = "SELECT * FROM T ORDER BY K";
  auto stored = drv->executeQueryToStorage("drv", sql, {});
  ASSERT_EQ(stored->Count(), 4);

  for (int stopAfter : {0, 1, 3, 4}) {
    SCOPED_TRACE("stop after " + std::to_string(stopAfter));
    RecordingSink sink(drv, stopAfter);
    IVarRecStoragePtr rest;
    ASSERT_TRUE(drv->executeQueryRows("drv", SQLLines(sql), {}, sink, rest));
    for (int c = 0; c < 8; ++c) EXPECT_EQ(sink.names[static_cast<size_t>(c)], stored->ColumnName(c));
    const int given = stopAfter == 0 ? 4 : stopAfter;
    ASSERT_EQ(static_cast<int>(sink.rows.size()), given);
    // A stop at the last row leaves an empty rest; no stop leaves none.
    ASSERT_EQ(rest != nullptr, stopAfter != 0);
    if (rest) {
      EXPECT_EQ(rest->Count(), 4 - given);
    }
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 8; ++c) {
        const std::string expected = CellText(stored->Row(r)[static_cast<size_t>(c)]);
        const std::string got = r < given ? sink.rows[static_cast<size_t>(r)][static_cast<size_t>(c)]
                                          : CellText(rest->Row(r - given)[static_cast<size_t>(c)]);
        EXPECT_EQ(got, expected) << "row " << r << " column " << c;
      }
    }
  }
  // A statement without result columns gives no rows.
  RecordingSink none(drv, 0);
  IVarRecStoragePtr rest;
  EXPECT_FALSE(drv->executeQueryRows("drv", SQLLines("UPDATE T SET K = K"), {}, none, rest));
  EXPECT_TRUE(none.rows.empty());
  // A value the driver refuses fails the read at its row.
  drv->executeCommand("drv", "UPDATE T SET K = 12.5 WHERE K = 3", {});
  RecordingSink failing(drv, 0, false);
  EXPECT_THROW(drv->executeQueryRows("drv", SQLLines(sql), {}, failing, rest), EvqdbSQLiteError);
  EXPECT_EQ(failing.rows.size(), 3u);
}

TEST_F(DriverTest, LeanParametersBindAsTheirElementsDo) {
  // Each lean parameter must store what its argument-list element stores:
  // the same storage class and the same bytes.
  drv->executeCommand("drv", "CREATE TABLE P (K INT32 PRIMARY KEY, V)", {});
  const std::string withNul("a\0b", 3);
  IBlobValuePtr blob = MakeBlobValue(withNul), emptyBlob = MakeBlobValue("");
  struct Case {
    TdbParam lean;
    TVarRec element;
  } cases[] = {
      {TdbParam::Integer(-7), TVarRec(-7)},       {TdbParam::Int64(5000000000LL), TVarRec(5000000000LL)},
      {TdbParam::Double(0.1), TVarRec(0.1)},      {TdbParam::Text("0012"), TVarRec("0012")},
      {TdbParam::Text(""), TVarRec("")},          {TdbParam::Blob(withNul), BlobParam(blob)},
      {TdbParam::Blob(""), BlobParam(emptyBlob)}, {TdbParam{}, TVarRec(nullptr)},
  };
  const std::string insert = "INSERT INTO P VALUES (?, ?)";
  int key = 0;
  for (const auto& c : cases) {
    const int lean = ++key, element = ++key;
    const TdbParam params[2] = {TdbParam::Integer(lean), c.lean};
    EXPECT_EQ(drv->executeBoundCommand("drv", insert, params, false), 1);
    drv->executeCommand("drv", insert, {element, c.element});
    auto st = drv->executeQueryToStorage("drv", "SELECT TYPEOF(V), HEX(V) FROM P WHERE K = ? OR K = ? ORDER BY K",
                                         {lean, element});
    ASSERT_EQ(st->Count(), 2);
    EXPECT_EQ(VarRecText(st->Row(0)[0]), VarRecText(st->Row(1)[0])) << "case " << lean;
    EXPECT_EQ(VarRecText(st->Row(0)[1]), VarRecText(st->Row(1)[1])) << "case " << lean;
  }
  // The base class converts to elements: the same rows through it.
  std::vector<IBlobValuePtr> keep;
  const TdbParam mixed[3] = {TdbParam::Text("t"), TdbParam::Blob(withNul), TdbParam::Int64(9)};
  const TArrayOfConst converted = ToArrayOfConst(mixed, keep);
  ASSERT_EQ(converted.size(), 3u);
  EXPECT_EQ(converted[0].VString(), "t");
  EXPECT_EQ(VarRecBlob(converted[1])->AsString(), withNul);
  EXPECT_EQ(converted[2].VInt64(), 9);
}

TEST_F(DriverTest, KeyConflictIsNoChangeOnlyWhenAsked) {
  drv->executeCommand("drv", "CREATE TABLE P (K INT32 PRIMARY KEY, U UNIQUE, N NOT NULL)", {});
  const std::string insert = "INSERT INTO P VALUES (?, ?, ?)";
  auto row = [](int k, int u, bool nullN) {
    return std::vector<TdbParam>{TdbParam::Integer(k), TdbParam::Integer(u), nullN ? TdbParam{} : TdbParam::Integer(1)};
  };
  EXPECT_EQ(drv->executeBoundCommand("drv", insert, row(1, 1, false), true), 1);
  // The key and a unique column: no change when tolerated, an error otherwise.
  EXPECT_EQ(drv->executeBoundCommand("drv", insert, row(1, 2, false), true), 0);
  EXPECT_EQ(drv->executeBoundCommand("drv", insert, row(2, 1, false), true), 0);
  EXPECT_THROW(drv->executeBoundCommand("drv", insert, row(1, 2, false), false), EvqdbIOintf);
  // Other constraints always raise.
  EXPECT_THROW(drv->executeBoundCommand("drv", insert, row(3, 3, true), true), EvqdbIOintf);
  // The cached statement runs on after a tolerated conflict.
  EXPECT_EQ(drv->executeBoundCommand("drv", insert, row(4, 4, false), true), 1);
  EXPECT_EQ(test::AsInt(drv->executeQueryToStorage("drv", "SELECT COUNT(*) FROM P", {})->Row(0)[0]), 2);
}

TEST_F(DriverTest, ModifyingStatementThroughAQueryIsNotRun) {
  drv->executeCommand("drv", "CREATE TABLE T (X)", {});
  EXPECT_EQ(drv->executeQuery("drv", "INSERT INTO T VALUES (?)", {1}), nullptr);
  EXPECT_EQ(drv->executeQueryToStorage("drv", "INSERT INTO T VALUES (?)", {1}), nullptr);
  EXPECT_EQ(test::AsInt(drv->executeQueryToStorage("drv", "SELECT COUNT(*) FROM T", {})->Row(0)[0]), 0);
  auto empty = drv->executeQueryToStorage("drv", "SELECT X FROM T", {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Count(), 0);
}

TEST_F(DriverTest, SQLFunctions) {
  auto st = drv->executeQueryToStorage(
      "drv",
      "SELECT TDateTimeToTXT(?), TDateOnlyToTXT(?), TTimeOnlyToTXT(?), StrValueToBlob(?), DBGenerateGUID(), "
      "TDateTimeToTXT(NULL)",
      {45351.5, 45351.5, 0.75, "abc"});
  const auto& r = st->Row(0);
  EXPECT_EQ(VarRecText(r[0]), "2024-02-29T12:00:00.000");
  EXPECT_EQ(VarRecText(r[1]), "2024-02-29");
  EXPECT_EQ(VarRecText(r[2]), "18:00:00.000");
  EXPECT_EQ(VarRecText(r[3]), "abc");
  std::string guid = VarRecText(r[4]);
  ASSERT_EQ(guid.size(), 38u);
  EXPECT_EQ(guid.front(), '{');
  EXPECT_EQ(guid.back(), '}');
  EXPECT_EQ(VarRecText(r[5]), "");
}

struct RecordingNotify : IVQDBNotify {
  struct Change {
    std::string table;
    int kind;
    std::int64_t rowId;
    std::string keyName;
  };
  std::vector<Change> changes;
  IVQDBNotifyPtr next;
  void SetNextNotify(IVQDBNotifyPtr n) override { next = std::move(n); }
  void RowChanged(const std::string& table, int kind, const TArrayOfConst& keys, const TStrings& names) override {
    changes.push_back({table, kind, keys.at(0).VInt64(), names[0]});
    if (next) next->RowChanged(table, kind, keys, names);
  }
};

TEST_F(DriverTest, UpdateHookNotifiesInsertUpdateDeleteThroughTheChain) {
  drv->executeCommand("drv", "CREATE TABLE T (X)", {});
  auto first = std::make_shared<RecordingNotify>();
  auto second = std::make_shared<RecordingNotify>();
  drv->setDBNotify("drv", first);
  drv->setDBNotify("drv", second);
  EXPECT_EQ(second->next, first);
  drv->executeCommand("drv", "INSERT INTO T (rowid, X) VALUES (?, ?)", {41, "a"});
  drv->executeCommand("drv", "UPDATE T SET X = ? WHERE rowid = ?", {"b", 41});
  drv->executeCommand("drv", "DELETE FROM T WHERE rowid = ?", {41});
  drv->executeCommand("drv", "CREATE TEMP TABLE TT (Y)", {});
  drv->executeCommand("drv", "INSERT INTO TT VALUES (1)", {});
  for (auto* r : {first.get(), second.get()}) {
    ASSERT_EQ(r->changes.size(), 3u);
    int kind = 1;
    for (const auto& c : r->changes) {
      EXPECT_EQ(c.table, "T");
      EXPECT_EQ(c.kind, kind++);
      EXPECT_EQ(c.rowId, 41);
      EXPECT_EQ(c.keyName, "rowid");
    }
  }
  drv->setDBNotify("drv", nullptr);
}

TEST_F(DriverTest, BookkeepingTablesAndVersionsAfterAWrite) {
  TDateTime now(45000.0);
  ScopedDate date(now);
  CreateBookkeeping(*drv, "drv");
  drv->executeCommand("drv", "CREATE TABLE MENUITEMS (SIFR INT32, NAME CHARACTER(40))", {});
  drv->CloseDBAlias("drv");
  drv->OpenDBAlias(Path("d.db"), "", "drv");

  auto actual = drv->getActualTransaction("drv");
  ASSERT_TRUE(actual);
  std::string guid1 = actual->ActualTransactionGUID();
  // Number 0 is closed at once; the first working transaction is 1.
  auto tr = drv->executeQueryToStorage(
      "drv", "SELECT TRANSIFR, TRANGUID, TRANTILL, DBTABLES FROM TRANSACTIONS ORDER BY 1", {});
  ASSERT_EQ(tr->Count(), 2);
  EXPECT_EQ(test::AsInt(tr->Row(0)[0]), 0);
  EXPECT_EQ(VarRecText(tr->Row(0)[2]), "2023-03-15T00:00:00.000");
  EXPECT_EQ(test::AsInt(tr->Row(1)[0]), 1);
  EXPECT_EQ(VarRecText(tr->Row(1)[1]), guid1);

  drv->executeCommand("drv", "INSERT INTO MENUITEMS VALUES (?, ?)", {1, "Soup"});
  auto vm = drv->getVersionManager("drv");
  vm->WriteDataVersion("refsdata.qdb", 77);
  vm->SetStructureVersion("refsdata.qdb", 806050010, 806000000);
  vm->SetStructureVersion("refsdata.qdb", 806050011, 806000000);
  EXPECT_EQ(vm->ReadDataVersion("refsdata.qdb"), 77);
  EXPECT_EQ(vm->ReadTransactionGUID("refsdata.qdb").size(), 38u);
  std::int32_t number = 0, minimum = 0;
  vm->GetStructureVersion("REFSDATA.QDB", number, minimum);
  EXPECT_EQ(number, 806050011);
  EXPECT_EQ(minimum, 806000000);
  EXPECT_EQ(test::AsInt(drv->executeQueryToStorage("drv", "SELECT COUNT(*) FROM VERSION", {})->Row(0)[0]), 1);

  // Within 15,000 minutes the transaction stays; after them it is closed with its tables.
  date.Set(now += 14999.0 / 1440.0);
  EXPECT_EQ(actual->ActualTransactionGUID(), guid1);
  date.Set(now += 2.0 / 1440.0);
  std::string guid2 = actual->ActualTransactionGUID();
  EXPECT_NE(guid2, guid1);

  auto tables = drv->executeQueryToStorage(
      "drv",
      "SELECT S.TABLESNAME FROM TRANDBTABLES T JOIN TRANDBSTRUCT S ON S.TABLESCODE = T.TABLESCODE "
      "WHERE T.TRANDBCODE = 1 ORDER BY 1",
      {});
  std::vector<std::string> names;
  for (int i = 0; i < tables->Count(); ++i) names.push_back(VarRecText(tables->Row(i)[0]));
  EXPECT_EQ(names, (std::vector<std::string>{"MENUITEMS", "TRANSACTIONS", "VERSION"}));
  auto closed = drv->executeQueryToStorage("drv", "SELECT TRANTILL, DBTABLES FROM TRANSACTIONS WHERE TRANSIFR = 1", {});
  EXPECT_EQ(VarRecText(closed->Row(0)[0]), SQLiteDateTimeToText(now));
  EXPECT_EQ(test::AsInt(closed->Row(0)[1]), 3);

  // A transaction that touched only the bookkeeping tables is extended, not rotated.
  date.Set(now += 20000.0 / 1440.0);
  EXPECT_EQ(actual->ActualTransactionGUID(), guid2);

  drv->setReadOnly("drv", true);
  EXPECT_EQ(drv->getActualTransaction("drv"), nullptr);
}

// Journals applied by DB synchronisation are not the station's own changes:
// while the mode is on, no changed table is recorded, so the open
// transaction is extended instead of closed with tables.
TEST_F(DriverTest, ADatabaseKeptBySynchronisationRecordsNoTablesOfItsOwn) {
  TDateTime now(45000.0);
  ScopedDate date(now);
  CreateBookkeeping(*drv, "drv");
  drv->executeCommand("drv", "CREATE TABLE MENUITEMS (SIFR INT32, NAME CHARACTER(40))", {});
  drv->CloseDBAlias("drv");
  drv->OpenDBAlias(Path("d.db"), "", "drv");
  auto actual = drv->getActualTransaction("drv");
  const std::string first = actual->ActualTransactionGUID();
  auto recorded = [&] {
    return test::AsInt(drv->executeQueryToStorage("drv", "SELECT COUNT(*) FROM TRANDBTABLES", {})->Row(0)[0]);
  };

  const auto before = recorded();  // what closing transaction 0 recorded

  drv->setSyncMode("drv", true);
  drv->executeCommand("drv", "INSERT INTO MENUITEMS VALUES (?, ?)", {1, "Soup"});
  date.Set(now += 15001.0 / 1440.0);
  EXPECT_EQ(actual->ActualTransactionGUID(), first);
  EXPECT_EQ(recorded(), before);

  drv->setSyncMode("drv", false);
  drv->executeCommand("drv", "INSERT INTO MENUITEMS VALUES (?, ?)", {2, "Tea"});
  date.Set(now += 15001.0 / 1440.0);
  EXPECT_NE(actual->ActualTransactionGUID(), first);
  EXPECT_GT(recorded(), before);
  EXPECT_THROW(drv->setSyncMode("nothing", true), EvqdbIOintf);
}

// The journal is read by column name with defaults: a file whose
// TRANSACTIONS table predates a column still opens.
TEST_F(DriverTest, AJournalOfAnOlderLayoutStillOpens) {
  drv->executeCommand("drv", "CREATE TABLE [TRANSACTIONS] ([TRANSIFR] INT64, [DBTABLES] INT32, [DBSTATUS] INT32)", {});
  drv->executeCommand("drv", "INSERT INTO TRANSACTIONS VALUES (4, -1, 0)", {});
  drv->CloseDBAlias("drv");
  ASSERT_NO_THROW(drv->OpenDBAlias(Path("d.db"), "", "drv"));
  TStringList tables;
  drv->findTablesList("drv", "", tables);
  EXPECT_EQ(tables.IndexOf("TRANSACTIONS"), 0);
  EXPECT_EQ(drv->executeQueryToStorage("drv", "SELECT TRANSIFR FROM TRANSACTIONS", {})->Count(), 1);
}

TEST_F(DriverTest, IntegrityCheck) {
  const auto& cmn = TvqdbSQLiteCMN::Class();
  drv->executeCommand("drv", "CREATE TABLE T (X)", {});
  EXPECT_EQ(cmn.checkVQDataBase(MakeDatabaseConfig(Path("d.db"), "", "", 0), "check"), 0);
  std::string junk = Path("junk.db");
  { std::ofstream(junk, std::ios::binary) << std::string(8192, 'z'); }
  EXPECT_EQ(cmn.checkVQDataBase(MakeDatabaseConfig(junk, "", "", 0), "check2"), 1000);
}

// Re-opening an alias locks the record it replaces while reading its journal
// takes the alias's record from the registry under the record's own lock: the
// two side by side must not wait for each other.
TEST_F(DriverTest, ReopeningAnAliasWhileItsJournalLoadsDoesNotDeadlock) {
  CreateBookkeeping(*drv, "drv");
  drv->executeCommand("drv", "INSERT INTO TRANSACTIONS (TRANSIFR, TRANGUID) VALUES (1, 'g')", {});
  constexpr int kRounds = 200;
  std::atomic<bool> opening{true};
  std::atomic<int> loaded{0};
  auto work = std::async(std::launch::async, [&] {
    std::thread journal([&] {
      while (opening) {
        TSQLiteBaseInfoPtr info = FindBaseInfo("drv");
        try {
          if (info) info->LoadJournal();
          ++loaded;
        } catch (const Exception&) {
          // The record was replaced under the reader: the next round takes the new one.
        }
      }
    });
    try {
      for (int i = 0; i < kRounds; ++i) drv->OpenDBAlias(Path("d.db"), "", "drv");
    } catch (...) {
      opening = false;
      journal.join();
      throw;
    }
    opening = false;
    journal.join();
  });
  if (work.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    // Both threads are stuck on each other's lock: nothing left to unwind.
    std::fprintf(stderr, "re-opening and journal loading deadlocked\n");
    std::_Exit(1);
  }
  EXPECT_NO_THROW(work.get());
  EXPECT_GT(loaded.load(), 0);
  auto ds = drv->executeQuery("drv", "SELECT TRANGUID FROM TRANSACTIONS", {});
  ASSERT_TRUE(ds && !ds->IsEmpty());
  EXPECT_EQ(ds->Fields(0).AsString(), "g");
}

TEST(SQLiteBinding, TransactionsKeysAndStatements) {
  TSQLite3Database db;
  EXPECT_THROW(db.Execute("SELECT 1"), ESQLite3Error);
  db.Open(":memory:");
  try {
    db.Commit();
    ADD_FAILURE();
  } catch (const ESQLite3Error& e) {
    EXPECT_EQ(e.Message(), "No transaction is open");
  }
  db.BeginTransaction();
  try {
    db.BeginTransaction();
    ADD_FAILURE();
  } catch (const ESQLite3Error& e) {
    EXPECT_EQ(e.Message(), "Transaction is already opened.");
  }
  db.Rollback();
  try {
    db.Execute("SELEC 1");
    ADD_FAILURE();
  } catch (const ESQLite3Error& e) {
    EXPECT_EQ(e.Message(), "SQLite3 error: 1 (1), near \"SELEC\": syntax error. SELEC 1");
  }
  // Forgotten statements are freed by Close; the caller's object stays harmless.
  auto stmt = db.Prepare("SELECT 1");
  EXPECT_EQ(db.StatementCount(), 1);
  db.Close();
  EXPECT_EQ(stmt->Handle(), nullptr);
  EXPECT_THROW(stmt->Step(), ESQLite3Error);

  // An in-memory database has no file for the cipher layer to key.
  TSQLite3Database keyed("secret");
  try {
    keyed.Open(":memory:");
    ADD_FAILURE();
  } catch (const ESQLite3Error& e) {
    EXPECT_EQ(e.Message(), "Bad SQLite3.dll. Use DBMS for crypted database.");
  }
  // With a key set, "not a database" means a wrong key.
  EXPECT_THROW(
      {
        try {
          keyed.Check(26, "");
        } catch (const ESQLite3Error& e) {
          EXPECT_EQ(e.Message(), "Invalid database password");
          throw;
        }
      },
      ESQLite3Error);
  TSQLite3Database plain;
  plain.Open(":memory:");
  try {
    plain.Check(26, "ctx");
    ADD_FAILURE();
  } catch (const ESQLite3Error& e) {
    EXPECT_EQ(e.Message().rfind("SQLite3 error: 26 ", 0), 0u);
  }
}

TEST(SQLiteBinding, BorrowedConnectionAndBlobStream) {
  TSQLite3Database owner;
  owner.Open(":memory:");
  {
    auto borrowed = owner.CloneConnection(owner.Handle());
    borrowed->Close();
  }
  owner.Execute("CREATE TABLE B (D BLOB); INSERT INTO B VALUES (zeroblob(5));");
  TSQLite3BlobStream ws(owner, "B", "D", 1, true);
  EXPECT_EQ(ws.Write("abcdefgh", 8), 5);
  EXPECT_EQ(ws.Write("x", 1), 0);
  EXPECT_THROW(ws.SetSize(10), ESQLite3Error);
  TSQLite3BlobStream rs(owner, "B", "D", 1, false);
  char buf[8] = {};
  EXPECT_EQ(rs.Seek(-2, TSQLite3BlobStream::soEnd), 3);
  EXPECT_EQ(rs.Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "de");
  EXPECT_EQ(rs.Read(buf, 8), 0);
}

}  // namespace
}  // namespace vq::test
