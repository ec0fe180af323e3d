// The cube statement: select lines, grouping and ordering, aggregates,
// formulas, divisions and ranks resolved in passes, the names list, the
// wrapper and the view names, for a plain dialect and for MS SQL.
#include <gtest/gtest.h>

#include "configs.h"
#include "domain/meta/classinfos.h"
#include "domain/olap/olapitems.h"
#include "olap/cube/sqlcubes.h"
#include "olap/sql/sqlsupp.h"

namespace vq::test {
namespace {

using Lines = std::vector<std::string>;

constexpr int32_t kPlainDialect = 5, kMSSQLDialect = 1;

// Fields come from an external source, so no collections are needed to
// describe them; configurations and dialects are registered.
class CubeStatementTest : public ::testing::Test {
 protected:
  CubeStatementTest() {
    RefCollectionNames()[kBaseDialectsRefNo] = "BASEDIALECTS";
    dialects_ = new TBaseDialects();
    dialects_->SetName("BASEDIALECTS");
    dialects_->MarkLoaded();
    for (int32_t ident : {kPlainDialect, kMSSQLDialect}) {
      auto* d = static_cast<TBaseDialect*>(dialects_->CreateItem(ident));
      d->FSQLCaseConversion = "CASE WHEN %s = %s THEN %s ELSE %s END";
    }
    db_.QualifierCH = "\"";
    db_.SetDimFormats("dm_y_split=EXTRACT(YEAR FROM %s)\r\ndm_m_split=EXTRACT(MONTH FROM %s)");
    UseDialect(kPlainDialect);
  }
  void UseDialect(int32_t ident) { db_.BaseDialect = static_cast<TBaseDialect*>(dialects_->Find(ident)); }
  Tvq7OlapCubeField* Field(const std::string& sysName, tdDimAxis axis, tdFactAggrID aggr = faSUM) {
    auto* f = static_cast<Tvq7OlapCubeField*>(cube_.GetFields()->CreateItem(cube_.GetFields()->NextIdent()));
    f->FFieldName = sysName;
    f->SetSysFieldName(String40(sysName));
    f->SetCalculationType(fcmExtSource);
    f->FFactAggrID = aggr;
    f->SetAxis(axis);
    return f;
  }
  Tvq7OlapCubeField* Formula(const std::string& sysName, const std::string& text) {
    auto* f = static_cast<Tvq7OlapCubeField*>(cube_.GetFields()->CreateItem(cube_.GetFields()->NextIdent()));
    f->SetSysFieldName(String40(sysName));
    f->SetCalculationType(fcmDoFormula);
    f->GetFactFormula()->SetText(text);
    f->SetAxis(daFact);
    return f;
  }
  Tvq7OlapCubeField* Aggregate(const std::string& sysName, Tvq7OlapCubeField* source, tdFactAggrModifier modifier) {
    auto* f = static_cast<Tvq7OlapCubeField*>(cube_.GetFields()->CreateItem(cube_.GetFields()->NextIdent()));
    f->SetSysFieldName(String40(sysName));
    f->SetCalculationType(fcmAggregate);
    f->FFactSrcFact = source->GetIdent();
    f->FFactModifier = modifier;
    f->SetAxis(daFact);
    return f;
  }
  Lines Generate(Lines names, int32_t config = 0) {
    TSQLOLAPQueryGenerator generator;
    Lines lines;
    generator.Generate(config, &db_, lines, names, CubeViewName(&cube_), &cube_);
    lastNames_ = names;
    return lines;
  }

  TReportConfigs configs_;
  TBaseDialects* dialects_;
  TVQ7dbSQL db_;
  Tvq7OlapCube cube_{5};
  Lines lastNames_;
};

TEST_F(CubeStatementTest, DimensionsAndFactsInTheNamesOrder) {
  cube_.SetSourceIdent(5);
  Field("A", daVertDim);
  Field("B", daHorDim);
  Field("F", daFact);
  Field("G", daFact, faMAX);
  Field("UNUSED", daVertDim);
  EXPECT_EQ(Generate({"A", "B", "F"}), (Lines{"SELECT", "  A AS \"A\",", "  B AS \"B\",", "  SUM(F) AS \"F\"",
                                              "FROM vvq7CubeTemp5", "GROUP BY A, B", "ORDER BY A, B"}));
  EXPECT_EQ(Generate({"G", "NOSUCH", "B"}),
            (Lines{"SELECT", "  MAX(G) AS \"G\",", "  B AS \"B\"", "FROM vvq7CubeTemp5", "GROUP BY B", "ORDER BY B"}));
  UseDialect(kMSSQLDialect);
  EXPECT_EQ(Generate({"A", "B", "F"}),
            (Lines{"SELECT", "  \"A\" AS \"A\",", "  \"B\" AS \"B\",", "  SUM(\"F\") AS \"F\"",
                   "FROM \"vvq7CubeTemp5\"", "GROUP BY \"A\", \"B\"", "ORDER BY \"A\", \"B\""}));
  db_.BaseDialect = nullptr;
  EXPECT_THROW(Generate({"A"}), Exception);
}

TEST_F(CubeStatementTest, DateSplitsUseTheDialectFormats) {
  Field("DATE", daNone);
  auto* year = Field("DATE", daVertDim);
  year->FDimModifier = dm_y_split;
  Field("F", daFact);
  EXPECT_EQ(Generate({"DATE_1", "F"}),
            (Lines{"SELECT", "  EXTRACT(YEAR FROM DATE) AS \"DATE_1\",", "  SUM(F) AS \"F\"", "FROM vvq7CubeTemp0",
                   "GROUP BY EXTRACT(YEAR FROM DATE)", "ORDER BY EXTRACT(YEAR FROM DATE)"}));
}

TEST_F(CubeStatementTest, RanksPartitionByAllGroupsButTheLast) {
  Field("A", daVertDim);
  auto* b = Field("B", daVertDim);
  auto* c = Field("C", daVertDim);
  auto* f = Field("F", daFact);
  Aggregate("R", f, famRANKDOWN);
  Lines lines = Generate({"A", "B", "C", "F", "R"});
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5], "  RANK() OVER(PARTITION BY A, B order by SUM(F) DESC) AS \"R\"");
  // Only the groups the statement keeps partition it.
  lines = Generate({"A", "F", "R"});
  EXPECT_EQ(lines[3], "  RANK() OVER( order by SUM(F) DESC) AS \"R\"") << "one group: no partition";
  lines = Generate({"C", "A", "F", "R"});
  EXPECT_EQ(lines[4], "  RANK() OVER(PARTITION BY C order by SUM(F) DESC) AS \"R\"");
  b->SetAxis(daNone);
  c->SetAxis(daNone);
  lines = Generate({"A", "F", "R"});
  EXPECT_EQ(lines[3], "  RANK() OVER( order by SUM(F) DESC) AS \"R\"");
  Aggregate("CNT", f, famCOUNT);
  lines = Generate({"A", "CNT"});
  EXPECT_EQ(lines[2], "  Count(F) AS \"CNT\"");
  Aggregate("DEV", f, famAVEDEV);
  EXPECT_THROW(Generate({"A"}), Exception);
}

TEST_F(CubeStatementTest, FormulasResolveInPassesAndAddTheirOperands) {
  Field("A", daVertDim);
  Field("X", daFact);
  Field("Y", daFact);
  Formula("P", "X*Y/MAX");
  Formula("Q", "P+1");  // waits for P
  Lines names{"A", "Q"};
  Lines lines = Generate(names);
  EXPECT_EQ(lastNames_, (Lines{"A", "Q", "P", "X", "Y"})) << "the operands are appended in sorted order";
  EXPECT_EQ(lines, (Lines{"SELECT", "  A AS \"A\",", "  ((SUM(X)*SUM(Y)/dbo.InlineMax)+1) AS \"Q\",",
                          "  (SUM(X)*SUM(Y)/dbo.InlineMax) AS \"P\",", "  SUM(X) AS \"X\",", "  SUM(Y) AS \"Y\"",
                          "FROM vvq7CubeTemp0", "GROUP BY A", "ORDER BY A"}));
  // Formulas that wait for each other never resolve.
  Formula("R", "S+1");
  Formula("S", "R+1");
  try {
    Generate({"A"});
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "PerformPostProcessFieldInfosActions: Nesting level reached");
  }
}

TEST_F(CubeStatementTest, DivisionsGoThroughTheDialectCase) {
  UseDialect(kMSSQLDialect);
  Field("A", daVertDim);
  auto* n = Field("N", daFact);
  auto* d = Field("D", daFact);
  auto* share = static_cast<Tvq7OlapCubeField*>(cube_.GetFields()->CreateItem(cube_.GetFields()->NextIdent()));
  share->SetSysFieldName(String40("SHARE"));
  share->SetCalculationType(fcmDivision);
  share->FFactNumerator = n->GetIdent();
  share->FFactDenominator = d->GetIdent();
  share->SetAxis(daFact);
  share->Validate();
  const Lines lines = Generate({"A", "SHARE", "N", "D"});
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], "  CASE WHEN SUM(\"D\") = 0 THEN 0 ELSE SUM(\"N\")/SUM(\"D\") END AS \"SHARE\",");
}

TEST_F(CubeStatementTest, WrappersAndViewNames) {
  configs_.Config(3, 0, {{ebtSQLRepsDataFormat, "SELECT * FROM (\r\n[sql query text]\r\n) T WHERE '*' = '*'"}});
  static_cast<TExtBaseConfig*>(FindItemByRefNo(kExtBaseConfigsRefNo, 3, false))->FBaseDialect =
      TLinkToBaseDialect(kPlainDialect);
  Field("A", daVertDim);
  EXPECT_EQ(Generate({"A"}, 3), (Lines{"SELECT * FROM (", "SELECT", "  A AS \"A\"", "FROM vvq7CubeTemp0", "GROUP BY A",
                                       "ORDER BY A", ") T WHERE '%' = '%'"}));
  cube_.FSQLQueryFormat = TEditableLongString(std::string("select 1"));
  EXPECT_EQ(Generate({"A"}, 3), (Lines{"select 1"})) << "a wrapper without the marker replaces the statement";
  EXPECT_EQ(Generate({"A"}).size(), 5u) << "no configuration: no wrapper";

  RefCollectionNames()[kOlapCubesRefNo] = "OLAPCUBES";
  auto* cubes = new Tvq7OlapCubes();
  cubes->SetName("OLAPCUBES");
  cubes->MarkLoaded();
  auto* stored = static_cast<Tvq7OlapCube*>(cubes->CreateItem(17));
  EXPECT_EQ(CubeViewName(stored), "vvq7CubeView17");
  Tvq7OlapCube copy;
  copy.SetSourceIdent(17);
  EXPECT_EQ(CubeViewName(&copy), "vvq7CubeTemp17");
}

// A reference cube without a name is named after its class description.
TEST(OlapReferenceCubes, TakeTheirNameFromTheClassDescription) {
  TReportConfigs configs;
  RefCollectionNames()[kClassInfosRefNo] = "CLASSINFOS";
  auto* infos = new TClassInfos();
  infos->SetName("CLASSINFOS");
  infos->MarkLoaded();
  static_cast<TClassInfoItem*>(infos->CreateItem(72))->FUserName = dynstr040("Documents");
  Tvq7OlapCube cube;
  cube.SetReferenceN(72);
  EXPECT_EQ(cube.FName.Value(), "Documents");
  EXPECT_EQ(cube.FAltName.Value(), "Documents") << "no translation: the text itself";
  cube.SetName(dynstr040("Mine"));
  cube.SetReferenceN(0);
  cube.SetReferenceN(72);
  EXPECT_EQ(cube.FName.Value(), "Mine") << "a named cube keeps its name";
  Tvq7OlapCube other;
  other.SetReferenceN(73);
  EXPECT_EQ(other.FName.Value(), "") << "no such description";
}

TEST(CubeFormulas, IdentifiersAreTheLongestRuns) {
  EXPECT_EQ(FormulaIdentifiers("SUMMA*2/(QNT_1+1abc)"), (Lines{"SUMMA", "QNT_1", "abc"}));
  EXPECT_EQ(FormulaIdentifiers(""), Lines{});
}

}  // namespace
}  // namespace vq::test
