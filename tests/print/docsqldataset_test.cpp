#include "print/docsql/docsqldataset.h"

#include <gmock/gmock.h>

#include "print/graph/graphreport.h"
#include "print/pddb.h"
#include "print/pdvalues.h"
#include "print/qt/graphmaket.h"

namespace vq {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A receipt's data text: its orders and their dishes, the way a data source
// writes its datasets out.
std::string ReceiptDataText() {
  RegisterPDDataClasses();
  TPDDataSource source;
  auto* orders = source.AddDataSet(new TPDDataSet);
  orders->SetName("Orders");
  orders->FieldDefs()->AddField(TPDVarType::vtInteger, "OrderNum");
  orders->FieldDefs()->AddField(TPDVarType::vtString, "Table");
  orders->SetRawRecCount(2);
  for (int r = 0; r < 2; ++r) {
    orders->SetValueAt(r, 0, VarFromInt(100 + r));
    orders->SetValueAt(r, 1, VarFromStr(r == 0 ? "A1" : "B's"));
  }
  auto* dishes = source.AddDataSet(new TPDDataSet);
  dishes->SetName("Dishes");
  dishes->FieldDefs()->AddField(TPDVarType::vtInteger, "OrderNum");
  dishes->FieldDefs()->AddField(TPDVarType::vtString, "Name");
  dishes->FieldDefs()->AddField(TPDVarType::vtFrac, "Sum");
  dishes->FieldDefs()->AddField(TPDVarType::vtBoolean, "Paid");
  const struct {
    int order;
    const char* name;
    double sum;
  } rows[] = {{100, "Soup", 3.5}, {100, "Tea", 1.25}, {101, "Cake", 4}};
  dishes->SetRawRecCount(3);
  for (int r = 0; r < 3; ++r) {
    dishes->SetValueAt(r, 0, VarFromInt(rows[r].order));
    dishes->SetValueAt(r, 1, VarFromStr(rows[r].name));
    dishes->SetValueAt(r, 2, VarFromFloat(rows[r].sum));
    dishes->SetValueAt(r, 3, VarFromBool(r != 1));
  }
  return source.SaveToString(2);
}

std::vector<std::string> QueryColumn(TfrxVQ7DocSQLDataSet& query, const std::string& field) {
  std::vector<std::string> values;
  for (query.First(); !query.Eof(); query.Next()) {
    TGraphValue v;
    EXPECT_TRUE(query.FieldValue(field, v)) << field;
    values.push_back(v.AsText());
  }
  return values;
}

TEST(DocSQLDataSet, NewObjectsTakeTheirOwnGuidAndAStoredCopyKeepsIt) {
  RegisterDocSQLDataSet();
  TfrxVQ7DocSQLDataSet first, second;
  EXPECT_THAT(first.TablesGUID(), ::testing::MatchesRegex("\\{[0-9A-F-]{36}\\}"));
  EXPECT_NE(first.TablesGUID(), second.TablesGUID());

  TGraphReport report;
  auto* query = report.AddPage()->AddBand("Data", graphband::kReportTitle)->Add<TfrxVQ7DocSQLDataSet>("Query1");
  query->SetSQL("SELECT 1 AS one");
  TGraphReport copy;
  copy.LoadFromText(report.SaveToText());
  const std::vector<TfrxVQ7DocSQLDataSet*> copied = DocSQLDataSets(copy);
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0]->TablesGUID(), query->TablesGUID());
  EXPECT_EQ(copied[0]->SQL(), "SELECT 1 AS one");

  // Both objects read the one entry; a later registration replaces it.
  TfrxVQ7DocSQLDataSource::Register(query->TablesGUID(), "");
  TfrxVQ7DocSQLDataSource::Register(query->TablesGUID(), ReceiptDataText());
  query->LoadTables();
  copied[0]->LoadTables();
  EXPECT_THAT(query->TableNames(), ElementsAre("Orders", "Dishes"));
  EXPECT_EQ(copied[0]->TableNames(), query->TableNames());
  EXPECT_FALSE(TfrxVQ7DocSQLDataSource::Find("{00000000-0000-0000-0000-000000000000}").has_value());
}

TEST(DocSQLDataSet, JoinsTheDocumentsDatasetsAsTables) {
  TfrxVQ7DocSQLDataSet query;
  query.RebuildTables(ReceiptDataText());
  query.SetSQL(
      "SELECT o.\"Table\" AS Tbl, d.Name, d.Sum, d.Paid FROM Orders o JOIN Dishes d ON d.OrderNum = o.OrderNum\n"
      "ORDER BY d.Sum DESC");
  query.Open();
  EXPECT_THAT(query.Fields(), ElementsAre("Tbl", "Name", "Sum", "Paid"));
  EXPECT_THAT(QueryColumn(query, "Tbl"), ElementsAre("B's", "A1", "A1"));
  EXPECT_THAT(QueryColumn(query, "name"), ElementsAre("Cake", "Soup", "Tea"));
  EXPECT_THAT(QueryColumn(query, "Sum"), ElementsAre("4", "3.5", "1.25"));
  EXPECT_THAT(QueryColumn(query, "Paid"), ElementsAre("1", "1", "0"));
  TGraphValue missing;
  EXPECT_FALSE(query.FieldValue("Nope", missing));

  query.SetSQL("SELECT count(*) AS n, sum(Sum) AS total FROM Dishes GROUP BY OrderNum ORDER BY OrderNum");
  query.Open();
  EXPECT_THAT(QueryColumn(query, "n"), ElementsAre("2", "1"));
  EXPECT_THAT(QueryColumn(query, "total"), ElementsAre("4.75", "4"));
}

TEST(DocSQLDataSet, RefusesAttachExtensionsWritesAndSecondStatementsWithSQLitesMessage) {
  TfrxVQ7DocSQLDataSet query;
  query.RebuildTables(ReceiptDataText());
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"ATTACH DATABASE '/tmp/w102-any.db' AS other", "not authorized"},
      {"SELECT load_extension('/tmp/any.so')", "not authorized"},
      {"DELETE FROM Dishes", "not authorized"},
      {"INSERT INTO Orders VALUES (1, 'x')", "not authorized"},
      {"PRAGMA writable_schema = 1", "not authorized"},
      {"SELECT 1; DELETE FROM Dishes", "more than one statement"},
      {"SELECT * FROM Nowhere", "no such table: Nowhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    query.SetSQL(c.sql);
    try {
      query.Open();
      ADD_FAILURE() << "ran";
    } catch (const EDocSQLError& e) {
      EXPECT_THAT(e.Message(), HasSubstr(c.message));
    }
  }
  query.SetSQL("SELECT count(*) AS n FROM Dishes");
  query.Open();
  EXPECT_THAT(QueryColumn(query, "n"), ElementsAre("3")) << "nothing was deleted";
}

TEST(DocSQLDataSet, AnEmptyDataTextOrNoEntryLeavesAWorkingQueryOverNoTables) {
  TfrxVQ7DocSQLDataSet registered, unregistered;
  TfrxVQ7DocSQLDataSource::Register(registered.TablesGUID(), "");
  for (TfrxVQ7DocSQLDataSet* query : {&registered, &unregistered}) {
    query->SetSQL("SELECT 2 + 3 AS five");
    query->Prepare();
    EXPECT_TRUE(query->TableNames().empty());
    EXPECT_THAT(QueryColumn(*query, "five"), ElementsAre("5"));
    query->SetSQL("SELECT * FROM Orders");
    EXPECT_THROW(query->Open(), EDocSQLError);
  }
}

TEST(DocSQLDataSet, ARecordThatCannotBeCopiedRaisesTheCopyError) {
  RegisterPDDataClasses();
  TPDDataSource source;
  auto* big = source.AddDataSet(new TPDDataSet);
  big->SetName("Big");
  big->FieldDefs()->AddField(TPDVarType::vtInteger, "N");
  big->SetRawRecCount(1);
  big->SetValueAt(0, 0, VarFromInt(int64_t(1) << 40));
  TfrxVQ7DocSQLDataSet query;
  try {
    query.RebuildTables(source.SaveToString(2));
    ADD_FAILURE() << "copied";
  } catch (const EDocSQLError& e) {
    EXPECT_THAT(e.Message(), ::testing::StartsWith("Table copy error (tableName: Big): "));
    EXPECT_THAT(e.Message(), ::testing::EndsWith("(ERangeError)"));
  }
}

TEST(DocSQLDataSet, ADataBandPrintsTheQueryRows) {
  TGraphReport report;
  TGraphBand* band = report.AddPage()->AddBand("Rows", graphband::kMasterData);
  band->Height = 20;
  band->DataSet = "Query1";
  auto* query = band->Add<TfrxVQ7DocSQLDataSet>("Query1");
  query->SetSQL("SELECT Name FROM Dishes ORDER BY Name");
  auto* memo = band->Add<TGraphMemo>("Memo1");
  memo->Width = 200;
  memo->Height = 20;
  memo->Text = "[Query1.\"Name\"]";
  TfrxVQ7DocSQLDataSource::Register(query->TablesGUID(), ReceiptDataText());
  query->Prepare();
  report.RegisterDataSet(query->Name, query);
  report.PrepareReport();
  EXPECT_EQ(report.ExportText(), "Cake\nSoup\nTea\n");
}

// A printed layout's query reads the data the layout prints over, not what
// an editor registered for it last.
TEST(DocSQLDataSet, APrintedLayoutsQueryReadsThePrintsData) {
  RegisterDocSQLDataSet();
  TGraphReport layout;
  TGraphBand* band = layout.AddPage()->AddBand("Rows", graphband::kMasterData);
  band->Height = 20;
  band->DataSet = "Query1";
  auto* query = band->Add<TfrxVQ7DocSQLDataSet>("Query1");
  query->SetSQL("SELECT d.Name, o.\"Table\" FROM Dishes d JOIN Orders o USING (OrderNum) WHERE d.Paid ORDER BY 1");
  auto* memo = band->Add<TGraphMemo>("Memo1");
  memo->Width = 200;
  memo->Height = 20;
  memo->Text = "[Query1.\"Name\"] [Query1.\"Table\"]";
  TfrxVQ7DocSQLDataSource::Register(query->TablesGUID(), "");

  TPDDataSource source;
  source.LoadFromString(ReceiptDataText(), 2);
  auto report = PrepareGraphMaket("Receipt", layout.SaveToText(), source, 1);
  EXPECT_EQ(report->ExportText(), "Cake B's\nSoup A1\n");
}

}  // namespace
}  // namespace vq
