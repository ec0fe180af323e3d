// Statement templates per item class: registration, preparation against the
// table's columns, and the SELECT/UPDATE texts built from them.
#include <gtest/gtest.h>

#include "localdb/base/dbintf.h"
#include "localdb/refsql/sqlrwqueries.h"
#include "rtl/object.h"
#include "rtl/typinfo.h"

namespace vq {
namespace {

class TTplA : public TObject {
  VQ_OBJECT(TTplA, TObject)
 public:
  int32_t Code = 0;
  double When = 0;
  std::string Name;
  int32_t Sifr = 0;
};
class TTplB : public TTplA {
  VQ_OBJECT(TTplB, TTplA)
};
class TTplC : public TTplA {
  VQ_OBJECT(TTplC, TTplA)
};
class TTplD : public TTplA {
  VQ_OBJECT(TTplD, TTplA)
};

VQ_BEGIN_CLASS(TTplA)
VQ_PROP(Code, &TTplA::Code, &TTplA::Code);
VQ_PROP_T(When, VQ_TYPEINFO(TDateTime), &TTplA::When, &TTplA::When);
VQ_PROP(Name, &TTplA::Name, &TTplA::Name);
VQ_PROP(Sifr, &TTplA::Sifr, &TTplA::Sifr);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTplB)
VQ_END_CLASS
VQ_BEGIN_CLASS(TTplC)
VQ_END_CLASS
VQ_BEGIN_CLASS(TTplD)
VQ_END_CLASS

TSQLPropMap Props(TClass cls) {
  TSQLPropMap m;
  for (const TPropInfo* p : cls->Properties()) m[UpperCase(p->Name)] = p;
  return m;
}

void Register(TClass cls, bool stamps) {
  IdbSQLRWQueries& q = GetSQLRWQueries();
  if (q.hasComnQueries(cls)) return;
  TSQLStatementMap m = DefaultSQLQueries("T" + cls->ClassName(), stamps);
  q.dbSetComnQueries4Class(cls, m.Select[0], m.Insert[0], m.Update[0], m.Delete[0]);
}

std::string Text(const TStrings& s) { return JoinSQLLines(s); }

// The store is process-wide: every test starts and ends with it empty.
class SQLRWQueries : public ::testing::Test {
 protected:
  void SetUp() override { ResetSQLRWQueries(); }
  void TearDown() override { ResetSQLRWQueries(); }
};

TEST_F(SQLRWQueries, RegisteringTheSameTextsAgainIsAllowedButDifferentTextsRaise) {
  IdbSQLRWQueries& q = GetSQLRWQueries();
  const TClass cls = TTplB::StaticClass();
  Register(cls, true);
  TSQLStatementMap m = DefaultSQLQueries("TTTplB", true);
  EXPECT_NO_THROW(q.dbSetComnQueries4Class(cls, m.Select[0], m.Insert[0], m.Update[0], m.Delete[0]));
  EXPECT_THROW(q.dbSetComnQueries4Class(cls, m.Select[0], m.Insert[0], m.Update[0], "DELETE FROM X"), ESQLRWException);
  EXPECT_TRUE(q.hasComnQueries(cls));
}

TEST_F(SQLRWQueries, PreparedStatementsFollowTheColumnsAndTheirTypes) {
  IdbSQLRWQueries& q = GetSQLRWQueries();
  const TClass cls = TTplC::StaticClass();
  Register(cls, true);
  const TFieldDefs columns{{"CODE", TFieldType::ftInteger, 0},
                           {"WHEN", TFieldType::ftLargeint, 0},
                           {"NAME", TFieldType::ftString, 20},
                           {"OTHER", TFieldType::ftString, 20}};
  q.prepareQueries(cls, Props(cls), columns);
  TStringList update, insert;
  q.getUpdateInsertQueries(cls, update, insert);
  EXPECT_EQ(Text(insert),
            "INSERT INTO [TTTplC] ([CODE], [WHEN], [NAME], [SIFR], [RECSTAMP]) VALUES (:CODE, Round(:WHEN * 86400000), "
            ":NAME, :SIFR, :RECSTAMP)");
  EXPECT_EQ(Text(update),
            "UPDATE [TTTplC] SET [CODE] = :CODE, [WHEN] = Round(:WHEN * 86400000), [NAME] = :NAME, [RECSTAMP] = "
            ":RECSTAMP, [DBSTATUS] = 0 WHERE [SIFR] = :SIFR");
  TStringList select;
  q.getSelectQueryText(cls, nullptr, select, false, nullptr);
  EXPECT_EQ(
      Text(select),
      "SELECT [SIFR] + 0 AS DATABASEITEMID, [CODE], [WHEN], [NAME] FROM [TTTplC] WHERE IFNULL([DBSTATUS], 0) <> -1");
  // The same date-time property in a date-time column goes through the text function.
  q.prepareQueries(cls, Props(cls), {{"WHEN", TFieldType::ftDateTime, 0}});
  update.Clear();
  insert.Clear();
  q.getUpdateInsertQueries(cls, update, insert);
  EXPECT_NE(Text(insert).find("TDateTimeToTXT(:WHEN)"), std::string::npos);
}

TEST_F(SQLRWQueries, ReservedColumnsRaiseUnlessAllowed) {
  IdbSQLRWQueries& q = GetSQLRWQueries();
  const TClass cls = TTplD::StaticClass();
  Register(cls, false);
  const TFieldDefs columns{{"CODE", TFieldType::ftInteger, 0}, {"SIFR", TFieldType::ftInteger, 0}};
  EXPECT_THROW(q.prepareQueries(cls, Props(cls), columns), ESQLRWException);
  q.dbSetReservedFields4Class(cls, {"SIFR"});
  q.prepareQueries(cls, Props(cls), columns);
  TStringList update, insert;
  q.getUpdateInsertQueries(cls, update, insert);
  EXPECT_EQ(Text(insert), "INSERT INTO [TTTplD] ([CODE], [SIFR]) VALUES (:CODE, :SIFR)");
}

TEST_F(SQLRWQueries, ColumnListsAndFilters) {
  IdbSQLRWQueries& q = GetSQLRWQueries();
  const TClass cls = TTplB::StaticClass();
  Register(cls, true);
  struct Case {
    std::vector<std::string> columns;
    std::vector<std::string> filter;
    bool includeDeleted;
    std::string expected;
  } cases[] = {
      {{"*"}, {}, true, "SELECT [SIFR] + 0 AS DATABASEITEMID, * FROM [TTTplB] WHERE 0 = 0"},
      {{"LENGTH([PIC]) AS [PIC]"},
       {},
       true,
       "SELECT [SIFR] + 0 AS DATABASEITEMID, LENGTH([PIC]) AS [PIC] FROM [TTTplB] WHERE 0 = 0"},
      {{"*", "CODE"}, {}, true, "SELECT [SIFR] + 0 AS DATABASEITEMID, [*],[CODE] FROM [TTTplB] WHERE 0 = 0"},
      {{"CODE"},
       {"parent=:PARENT"},
       false,
       "SELECT [SIFR] + 0 AS DATABASEITEMID, [CODE] FROM [TTTplB] WHERE [PARENT] = :PARENT AND IFNULL([DBSTATUS], 0) "
       "<> -1"},
      {{"CODE"},
       {"NAME LIKE :N", "  "},
       true,
       "SELECT [SIFR] + 0 AS DATABASEITEMID, [CODE] FROM [TTTplB] WHERE NAME LIKE :N"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.expected);
    TStringList filter, out;
    for (const auto& l : k.filter) filter.Add(l);
    q.getSelectQueryText(cls, &k.columns, out, k.includeDeleted, &filter);
    EXPECT_EQ(Text(out), k.expected);
  }
  // Names that are not plain identifiers never reach a statement.
  TStringList out;
  const std::vector<std::string> bad{"CODE], x"};
  EXPECT_THROW(q.getSelectQueryText(cls, &bad, out, true, nullptr), ESQLRWException);
  EXPECT_THROW(q.getUpdateQueryText(cls, &bad, out), ESQLRWException);
  const std::vector<std::string> blob{"PIC"};
  q.getUpdateQueryText(cls, &blob, out);
  EXPECT_EQ(Text(out), "UPDATE [TTTplB] SET [PIC] = :PIC, [RECSTAMP] = :RECSTAMP, [DBSTATUS] = 0 WHERE [SIFR] = :SIFR");
}

TEST_F(SQLRWQueries, GettersOfAClassWithoutStatementsRefuse) {
  IdbSQLRWQueries& q = GetSQLRWQueries();
  const TClass cls = TObject::StaticClass();
  TStringList a, b;
  EXPECT_FALSE(q.hasPreparedQueries(cls));
  EXPECT_THROW(q.getUpdateInsertQueries(cls, a, b), ESQLRWException);
  EXPECT_THROW(q.getDeleteQuery(cls, a), ESQLRWException);
  EXPECT_THROW(q.getSelectQueryText(cls, nullptr, a, true, nullptr), ESQLRWException);
  EXPECT_THROW(q.getUpdateQueryText(cls, nullptr, a), ESQLRWException);
}

TEST_F(SQLRWQueries, NamesAreQuotedWithTheClosingBracketDoubled) {
  EXPECT_EQ(QuoteSQLName("A]B"), "[A]]B]");
  EXPECT_TRUE(IsPlainSQLName("BLOB_1$"));
  EXPECT_FALSE(IsPlainSQLName("A B"));
  EXPECT_FALSE(IsPlainSQLName(""));
}

}  // namespace
}  // namespace vq
