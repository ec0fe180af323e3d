// Cube statements run on a private PostgreSQL cluster over a seeded sales
// history and its flat view: every name list returns exactly the rows of a
// GROUP BY written by hand.
#include <gtest/gtest.h>

#include <random>

#include "configs.h"
#include "domain/olap/olapitems.h"
#include "localdb/base/dataset.h"
#include "localdb/base/odbcsql.h"
#include "olap/cube/sqlcubes.h"
#include "olap/filters/filteritems.h"
#include "olap/sql/pgdriver.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"
#include "support/pgcluster.h"

namespace vq::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class OlapPostgres : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { cluster_ = new PgCluster; }
  static void TearDownTestSuite() {
    delete cluster_;
    cluster_ = nullptr;
  }
  void SetUp() override {
    SetSQLCallbacks(MakeOdbcSQLInterface({{"PostgreSQL", "PostgreSQL Unicode"}}));
    db_.BaseParams = cluster_->ConnectionString();
    db_.BatchDelim = "GO";
    db_.QualifierCH = "\"";
    db_.SetSQLValueMap("ftDateTime='%.4d-%.2d-%.2d'");
    db_.SetSQLDatePartKind("dm_y_split=EXTRACT(YEAR FROM %s)\ndm_m_split=EXTRACT(MONTH FROM %s)");
    db_.ExecuteSQL("drop schema public cascade", 70);
    db_.ExecuteSQL("create schema public", 70);
    dialect_.FSQLCaseConversion = "CASE WHEN %s = %s THEN %s ELSE %s END";
    db_.BaseDialect = &dialect_;
    FillSales();
  }
  void TearDown() override { SetSQLCallbacks(nullptr); }

  // 90 days of both restaurants, every dish and waiter, from a fixed seed.
  void FillSales() {
    db_.ExecuteSQL(
        "create table sales (dish varchar(60), rest varchar(40), waiter varchar(40), saledate timestamp, "
        "summa numeric(14,2), qnt numeric(10,3))",
        70);
    const char* dishes[] = {"Borscht", "Chef''s 100% Special", "Pelmeni", "Tea"};
    const char* rests[] = {"Central", "Harbour"};
    const char* waiters[] = {"Anna", "Boris", "Clara"};
    std::mt19937 random(20261214);
    std::string insert = "insert into sales values ";
    for (int day = 0; day < 90; ++day)
      for (int n = 0; n < 6; ++n) {
        const int qnt = int(random() % 4);  // 0 too: divisions meet zero sums
        insert += Format("%s('%s', '%s', '%s', date '2026-09-01' + %d + interval '%d hour', %d.%.2d, %d)",
                         {day || n ? "," : "", dishes[random() % 4], rests[random() % 2], waiters[random() % 3], day,
                          int(8 + random() % 12), int(100 + random() % 900), int(random() % 100), qnt});
      }
    db_.ExecuteSQL(insert, 70);
    db_.ExecuteSQL(
        "create view vvq7CubeTemp7 as select dish, rest, waiter, saledate, summa, qnt, qnt as qmin, qnt as qmax "
        "from sales",
        70);
  }
  Tvq7OlapCubeField* Field(const std::string& sysName, tdDimAxis axis, tdFactAggrID aggr = faSUM,
                           const std::string& fieldName = "") {
    auto* f = static_cast<Tvq7OlapCubeField*>(cube_.GetFields()->CreateItem(cube_.GetFields()->NextIdent()));
    f->FFieldName = fieldName.empty() ? sysName : fieldName;
    f->SetSysFieldName(String40(sysName));
    f->SetCalculationType(fcmExtSource);
    f->FFactAggrID = aggr;
    f->SetAxis(axis);
    return f;
  }
  // Dishes, restaurants and waiters, a month split, sums, minimum and
  // maximum, a formula, a division and a rank.
  void MakeCube() {
    cube_.SetSourceIdent(7);  // a copy outside the cube list reads the temporary view
    Field("DISH", daVertDim)->FOtherSourceType = "ftString";
    Field("REST", daHorDim);
    Field("WAITER", daVertDim);
    Field("SALEDATE", daOutDim)->FOtherSourceType = "ftDateTime";
    Field("SALEDATE", daVertDim)->FDimModifier = dm_m_split;
    auto* summa = Field("SUMMA", daFact);
    auto* qnt = Field("QNT", daFact);
    Field("QMIN", daFact, faMIN, "QNT");
    Field("QMAX", daFact, faMAX, "QNT");
    auto add = [&](const std::string& name, TFieldCalculationMode calc) {
      auto* f = static_cast<Tvq7OlapCubeField*>(cube_.GetFields()->CreateItem(cube_.GetFields()->NextIdent()));
      f->SetSysFieldName(String40(name));
      f->SetCalculationType(calc);
      f->SetAxis(daFact);
      return f;
    };
    add("DOUBLED", fcmDoFormula)->GetFactFormula()->SetText("SUMMA*2");
    auto* price = add("PRICE", fcmDivision);
    price->FFactNumerator = summa->GetIdent();
    price->FFactDenominator = qnt->GetIdent();
    auto* rank = add("RANKSUM", fcmAggregate);
    rank->FFactSrcFact = summa->GetIdent();
    rank->FFactModifier = famRANKDOWN;
    for (int32_t i = 0; i < cube_.GetFields()->GetCount(); ++i) cube_.GetFields()->ItemAt(i)->Validate();
  }
  Rows Query(const std::string& text) {
    Rows rows;
    auto set = db_.ExecuteSQL(text, 0);
    for (set->First(); !set->Eof(); set->Next()) {
      rows.emplace_back();
      for (int i = 0; i < set->FieldCount(); ++i) rows.back().push_back(set->Fields(i).AsString());
    }
    return rows;
  }
  Rows Generated(std::vector<std::string> names, TFilterItems* filters = nullptr) {
    TSQLOLAPQueryGenerator generator;
    std::vector<std::string> lines;
    generator.Generate(0, &db_, lines, names, CubeViewName(&cube_), &cube_, filters);
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return Query(text);
  }

  static PgCluster* cluster_;
  TVQ7dbPostgres db_;
  TBaseDialect dialect_{5};
  Tvq7OlapCube cube_{7};
};
PgCluster* OlapPostgres::cluster_ = nullptr;

TEST_F(OlapPostgres, GeneratedStatementsMatchHandWrittenGrouping) {
  MakeCube();
  struct Case {
    std::vector<std::string> names;
    const char* byHand;
  } cases[] = {
      {{"DISH", "REST", "SUMMA", "QMIN", "QMAX"},
       "select dish, rest, sum(summa), min(qnt), max(qnt), sum(qnt) from sales group by dish, rest "
       "order by dish, rest"},
      {{"REST", "SALEDATE_3", "DOUBLED", "PRICE"},
       "select rest, extract(month from saledate), sum(summa)*2, "
       "case when sum(qnt) = 0 then 0 else sum(summa)/sum(qnt) end, sum(qnt), sum(summa) from sales "
       "group by rest, extract(month from saledate) order by rest, extract(month from saledate)"},
      {{"WAITER", "RANKSUM", "SUMMA"},
       "select waiter, rank() over(order by sum(summa) desc), sum(summa), sum(qnt) from sales group by waiter "
       "order by waiter"},
      {{"DISH", "WAITER", "REST", "RANKSUM"},
       "select dish, waiter, rest, rank() over(partition by dish, waiter order by sum(summa) desc), sum(qnt), "
       "sum(summa) "
       "from sales group by dish, rest, waiter order by dish, waiter, rest"},
  };
  // The operands of every formula of the cube join the names (sorted), wanted or not.
  for (const Case& c : cases) {
    const Rows expected = Query(c.byHand);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Generated(c.names), expected) << c.byHand;
  }
}

TEST_F(OlapPostgres, FiltersOfADateWindowAndADictionaryValue) {
  MakeCube();
  TFilterItems filters;
  auto* window = static_cast<TDateFilterItem*>(filters.Add(std::make_unique<TDateFilterItem>()));
  window->FFieldName = "SALEDATE";
  window->FStartDate = EncodeDate(2026, 10, 1);
  window->FEndDate = EncodeDate(2026, 10, 31);
  auto* dish = static_cast<TOLAPDictFilterItem*>(filters.Add(std::make_unique<TOLAPDictFilterItem>()));
  dish->FFieldName = "DISH";
  dish->GetSelectedItems()->Add("Chef's 100% Special");
  const Rows expected = Query(
      "select waiter, sum(summa), sum(qnt) from sales where saledate >= '2026-10-01' and saledate <= '2026-10-31' "
      "and upper(dish) like upper('Chef''s 100% Special') group by waiter order by waiter");
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(Generated({"WAITER", "SUMMA"}, &filters), expected);
  // Every dish once the last chosen text is empty.
  dish->GetSelectedItems()->Add("");
  EXPECT_EQ(Generated({"WAITER", "SUMMA"}, &filters),
            Query("select waiter, sum(summa), sum(qnt) from sales where saledate >= '2026-10-01' and "
                  "saledate <= '2026-10-31' group by waiter order by waiter"));
}

}  // namespace
}  // namespace vq::test
