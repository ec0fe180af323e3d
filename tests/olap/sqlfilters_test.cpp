// Report-filter conditions: each kind's template after the column is filled
// in, the date markers and bare parameters, swapped integer ranges, quotes
// and percent signs of values, and kinds without a generator.
#include <gtest/gtest.h>

#include "olap/cube/fieldinfos.h"
#include "olap/cube/sqlfilters.h"
#include "olap/filters/filteritems.h"
#include "olap/sql/sqlsupp.h"
#include "rtl/format.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

class FilterConditions : public ::testing::Test {
 protected:
  FilterConditions() {
    RegisterReportFilterGenerators();
    db_.SetSQLValueMap("ftDateTime='%.4d.%.2d.%.2d'");
  }
  // The conditions with the column "COL" filled in.
  std::vector<std::string> Conditions(TFilterItem& item, uint8_t dataType) {
    TFieldInfo info;
    info.DataType = dataType;
    info.Name = "COL";
    std::vector<std::string> templates, out;
    GenerateFilterSQL(&db_, &info, &item, templates);
    for (const std::string& t : templates) out.push_back(Format(t, {std::string("COL")}));
    return out;
  }
  std::string One(TFilterItem& item, uint8_t dataType) {
    const auto lines = Conditions(item, dataType);
    return lines.size() == 1 ? lines[0] : "lines: " + std::to_string(lines.size());
  }
  TVQ7dbSQL db_;
};

TEST_F(FilterConditions, DatesAndTimes) {
  TDateFilterItem dates;
  dates.FFieldName = "SALEDATE";
  dates.FStartDate = EncodeDate(2027, 3, 1);
  dates.FEndDate = EncodeDate(2027, 3, 31);
  EXPECT_EQ(One(dates, fdt::Date), "(COL >= '2027.03.01') AND (COL <= '2027.03.31')");
  dates.SetPlaceholders();
  EXPECT_EQ(One(dates, fdt::Date), "(COL >= '1899.12.28'/*[SALEDATEF]*/) AND (COL <= '1899.12.29'/*[SALEDATET]*/)");
  dates.FStartParameter = ":DateFrom";
  dates.FEndParameter = ":DateTo";
  EXPECT_EQ(One(dates, fdt::Date), "(COL >= :DateFrom) AND (COL <= :DateTo)");

  TTimeFilterItem times;
  times.FStartTime = EncodeDateTime(1899, 12, 30, 8, 5, 0, 0);
  times.FEndTime = EncodeDateTime(1899, 12, 30, 17, 30, 15, 0);
  EXPECT_EQ(One(times, fdt::Time), "(COL >= '08:05:00') AND (COL <= '17:30:15')");
  times.FStartParameter = ":T1";
  times.FEndParameter = ":T2";
  EXPECT_EQ(One(times, fdt::Time), "(COL >= :T1) AND (COL <= :T2)");
  TDateTimeFilterItem stamps;
  stamps.FStartDateTime = EncodeDateTime(2027, 3, 1, 6, 0, 0, 0);
  stamps.FEndDateTime = EncodeDateTime(2027, 3, 2, 5, 59, 59, 0);
  EXPECT_EQ(One(stamps, fdt::DateTime), "(COL >= '2027.03.01 06:00:00') AND (COL <= '2027.03.02 05:59:59')");
}

TEST_F(FilterConditions, RangesAndTexts) {
  TRangeFilterItem range;
  range.FStartValue = "10";
  range.FEndValue = "20.5";
  EXPECT_EQ(One(range, fdt::Float), "(COL > 10) AND (COL < 20.5)") << "bounds are exclusive";
  range.FEndValue = "1) OR (1=1";
  EXPECT_THROW(One(range, fdt::Float), Exception) << "a numeric bound must be a number";

  TRangeIntFilterItem ints;
  ints.FStartValue = 10;
  ints.FEndValue = 5;
  EXPECT_EQ(One(ints, fdt::Integer), "((COL >= 5) AND (COL <= 10))");
  EXPECT_EQ(ints.FStartValue, 5) << "swapped in the item";

  TNewDictFilterItem dict;
  dict.FValue = "abc";
  EXPECT_EQ(One(dict, fdt::String), "(UPPER(COL) LIKE UPPER('%abc%'))");
  dict.FValue = "O'Neil 5%";
  EXPECT_EQ(One(dict, fdt::String), "(UPPER(COL) LIKE UPPER('%O''Neil 5%%'))");
  TMiscSQLFilterItem sql;
  sql.FValue = "x";
  EXPECT_EQ(One(sql, fdt::String), "(UPPER(COL) LIKE UPPER('%x%'))");
  TMiscFilterItem misc;
  misc.FValue = "it's";
  EXPECT_EQ(One(misc, fdt::String), "(COL LIKE '%it''s%')");

  TOLAPDictFilterItem choice;
  EXPECT_TRUE(Conditions(choice, fdt::String).empty()) << "nothing chosen: no condition";
  choice.GetSelectedItems()->Add("50%");
  choice.GetSelectedItems()->Add("X");
  EXPECT_EQ(One(choice, fdt::String),
            "((UPPER(COL) LIKE UPPER('50%')) OR (UPPER(COL) LIKE UPPER('X')) OR "
            "((UPPER(COL) LIKE UPPER('*')) AND ('X' = '')))");
  choice.GetSelectedItems()->Add("");
  EXPECT_NE(One(choice, fdt::String).find("AND ('' = '')"), std::string::npos) << "an empty last text matches all";
}

TEST_F(FilterConditions, KindsWithoutAGenerator) {
  for (TFilterItem* item : std::initializer_list<TFilterItem*>{new TRangeFloatFilterItem, new TCheckBoxFilterItem}) {
    std::unique_ptr<TFilterItem> owned(item);
    try {
      One(*item, fdt::Float);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string("No ReportFilterSQLStatementGenerator for ") + item->ClassName());
    }
  }
}

}  // namespace
}  // namespace vq::test
