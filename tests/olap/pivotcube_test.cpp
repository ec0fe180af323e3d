// The in-memory pivot against a hand-written grouping of the same rows: for
// a table of pivots every node's every cell must equal the aggregate of the
// rows on its path; and the tree's shape (order, totals, zeros, depths).
#include "olap/cube/pivotcube.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "rtl/datetime.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

constexpr int32_t kStringType = 1, kIntegerType = 3, kFloatType = 6;

struct TSale {
  const char* Dish;
  const char* Hall;
  int32_t Day;
  double Qnt;
  double Summa;
};

// Ten sales: a refund (negative), a zero-sum line, halls and days repeated.
const TSale kSales[] = {
    {"Soup", "Main", 1, 2, 7.5},    {"Tea", "Main", 1, 1, 2},       {"Soup", "Terrace", 2, 1, 3.75},
    {"Cake", "Main", 2, 3, 12},     {"Tea", "Terrace", 10, 4, 8},   {"Soup", "Main", 10, -1, -3.75},
    {"Water", "Main", 2, 1, 0},     {"Cake", "Terrace", 1, 1, 4.1}, {"Tea", "Main", 2, 2, 4},
    {"Water", "Terrace", 10, 2, 0},
};

TMemoryTable SalesTable() {
  TMemoryTable table;
  table.SetFieldDefs({{.Name = "DISH", .DataType = kStringType, .Size = 20},
                      {.Name = "HALL", .DataType = kStringType, .Size = 20},
                      {.Name = "DAY", .DataType = kIntegerType},
                      {.Name = "QNT", .DataType = kFloatType},
                      {.Name = "SUMMA", .DataType = kFloatType}});
  for (const TSale& s : kSales) {
    table.Append();
    table.SetValue(0, Variant(std::string(s.Dish)));
    table.SetValue(1, Variant(std::string(s.Hall)));
    table.SetValue(2, Variant(s.Day));
    table.SetValue(3, Variant(s.Qnt));
    table.SetValue(4, Variant(s.Summa));
    table.Post();
  }
  return table;
}

std::string FieldOf(const TSale& s, const std::string& name) {
  if (name == "DISH") return s.Dish;
  if (name == "HALL") return s.Hall;
  return std::to_string(s.Day);
}

struct TDimSpec {
  const char* Name;
  tdDimAxis Axis;
  tdDimFlags Flags;
};
struct TFactSpec {
  const char* Name;
  tdFactAggrID Aggregate;
  tdFactAggrModifier Modifier;
};

void Define(tdCubeStruct& structure, const std::vector<TDimSpec>& dims, const std::vector<TFactSpec>& facts,
            int32_t vDrill = -1, int32_t hDrill = -1) {
  int position[5] = {};
  for (const TDimSpec& d : dims) {
    auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
    dim->PutFieldName(d.Name);
    dim->FDimAxis = d.Axis;
    dim->FPosition = position[static_cast<int>(d.Axis)]++;
    dim->FDimFlags = d.Flags;
  }
  for (const TFactSpec& f : facts) {
    auto* fact = static_cast<tdCubeFact*>(structure.Facts()->Add());
    fact->PutFieldName(f.Name);
    fact->FAggrID = f.Aggregate;
    fact->FModifier = f.Modifier;
  }
  structure.FvDrillDown = vDrill;
  structure.FhDrillDown = hDrill;
}

// The hand-written grouping: the fact over the sales whose fields match.
std::string Expected(const TFactSpec& fact, const std::function<bool(const TSale&)>& match) {
  std::optional<double> sum, min, max, last;
  int count = 0;
  for (const TSale& s : kSales) {
    if (!match(s)) continue;
    const double v = std::string(fact.Name) == "QNT" ? s.Qnt : s.Summa;
    sum = sum.value_or(0) + v;
    min = std::min(min.value_or(v), v);
    max = std::max(max.value_or(v), v);
    last = v;
    ++count;
  }
  if (count == 0) return "";
  double result = *sum;
  if (fact.Modifier == famCOUNT)
    result = count;
  else if (fact.Modifier == famAVG)
    result = *sum / count;
  else if (fact.Aggregate == faMIN || fact.Modifier == famMIN)
    result = *min;
  else if (fact.Aggregate == faMAX || fact.Modifier == famMAX)
    result = *max;
  else if (fact.Aggregate == faLAST)
    result = *last;
  return PivotValueText(result);
}

// Walks every node and column and compares each cell with the grouping.
void CheckAgainstGrouping(const tdCubeData& data, const std::vector<std::string>& rows,
                          const std::vector<std::string>& cols, const std::vector<TFactSpec>& facts) {
  std::function<void(const TCubeNode&, std::vector<std::string>&)> walk = [&](const TCubeNode& node,
                                                                              std::vector<std::string>& path) {
    for (int c = 0; c < node.ColCount(); ++c) {
      TCubeCol* col = node.OwnCol(c);
      ASSERT_EQ(col->FactValues().Count(), static_cast<int>(facts.size()));
      for (size_t f = 0; f < facts.size(); ++f) {
        const std::string want = Expected(facts[f], [&](const TSale& s) {
          for (size_t i = 0; i < path.size(); ++i)
            if (FieldOf(s, rows[i]) != path[i]) return false;
          for (size_t i = 0; i < cols.size(); ++i) {
            const std::string header = col->Headers()[static_cast<int>(i)];
            if (header != "Totals" && FieldOf(s, cols[i]) != header) return false;
          }
          return true;
        });
        EXPECT_EQ(col->FactValues()[static_cast<int>(f)], want)
            << "row " << (path.empty() ? "(all)" : path.back()) << " column " << c << " fact " << facts[f].Name;
      }
    }
    for (int i = 0; i < node.ChildCount(); ++i) {
      path.push_back(node.Child(i)->Caption);
      walk(*node.Child(i), path);
      path.pop_back();
    }
  };
  std::vector<std::string> path;
  walk(const_cast<tdCubeData&>(data).Root(), path);
}

TEST(PivotCube, EveryCellEqualsTheGroupingOfItsRows) {
  const tdDimFlags none, total{dfTotal};
  struct Case {
    const char* name;
    std::vector<TDimSpec> dims;
    std::vector<TFactSpec> facts;
    std::vector<std::string> rows, cols;
  };
  const Case cases[] = {
      {"one row dimension, sum", {{"DISH", daVertDim, none}}, {{"SUMMA", faSUM, famNONE}}, {"DISH"}, {}},
      {"rows and columns with a total column",
       {{"DISH", daVertDim, none}, {"HALL", daHorDim, total}},
       {{"SUMMA", faSUM, famNONE}, {"QNT", faMAX, famNONE}},
       {"DISH"},
       {"HALL"}},
      {"two row levels, min and last",
       {{"HALL", daVertDim, none}, {"DISH", daVertDim, none}},
       {{"QNT", faMIN, famNONE}, {"SUMMA", faLAST, famNONE}},
       {"HALL", "DISH"},
       {}},
      {"count and average over days by hall",
       {{"DAY", daVertDim, none}, {"HALL", daHorDim, none}},
       {{"SUMMA", faSUM, famCOUNT}, {"SUMMA", faSUM, famAVG}},
       {"DAY"},
       {"HALL"}},
      {"outer dimensions group nothing",
       {{"HALL", daOutDim, none}, {"DAY", daHorDim, total}, {"DISH", daVertDim, none}},
       {{"QNT", faSUM, famNONE}},
       {"DISH"},
       {"DAY"}},
  };
  const TMemoryTable table = SalesTable();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tdCubeStruct structure;
    Define(structure, c.dims, c.facts);
    TPivotCube cube;
    cube.LoadRows(table);
    cube.Define(structure);
    tdCubeData data;
    cube.BuildTree(data);
    EXPECT_EQ(data.ColCount, data.Root().ColCount());
    EXPECT_EQ(data.MarkCount, static_cast<int32_t>(c.cols.size()));
    CheckAgainstGrouping(data, c.rows, c.cols, c.facts);
  }
}

// Dimensions of many members each, so many that the members' paths no
// longer fit a small table, nor at last one number: every node still holds
// the sum of its rows, and the total column the sum of its row's columns.
TEST(PivotCube, WideMemberSetsAddUpAsNarrowOnesDo) {
  struct Case {
    int dims, members, rows;
  } cases[] = {{3, 90, 4000}, {8, 300, 300}};
  // Steps prime to the member counts: each dimension meets every member.
  const int kPrimes[] = {7, 11, 13, 17, 19, 23, 29, 31};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dims) + " dimensions of " + std::to_string(c.members));
    TMemoryTable table;
    std::vector<TMemFieldDef> defs;
    std::vector<TDimSpec> dims;
    std::vector<std::string> names;
    for (int d = 0; d < c.dims; ++d) names.push_back("D" + std::to_string(d));
    for (int d = 0; d < c.dims; ++d) defs.push_back({.Name = names[size_t(d)], .DataType = kStringType, .Size = 8});
    defs.push_back({.Name = "SUMMA", .DataType = kFloatType});
    table.SetFieldDefs(defs);
    // The sums by path prefix, and the last dimension's across each row
    // prefix. A prefix is keyed as its members each followed by '/' (no
    // member holds one): this unoptimised test code spent most of the case's
    // time comparing vectors of strings.
    std::unordered_map<std::string, double> sums;
    std::unordered_map<std::string, double> cells;  // prefix key, then the column's member
    for (int r = 0; r < c.rows; ++r) {
      table.Append();
      std::vector<std::string> path;
      for (int d = 0; d < c.dims; ++d) {
        path.push_back("m" + std::to_string((r * kPrimes[d] + d * (r / c.members)) % c.members));
        table.SetValue(d, Variant(path.back()));
      }
      const double summa = (r % 13) + 0.25;
      table.SetValue(c.dims, Variant(summa));
      table.Post();
      std::string prefix;
      for (size_t k = 0; k < path.size(); ++k) {
        if (k > 0) prefix += path[k - 1] + "/";
        sums[prefix] += summa;
        cells[prefix + path.back()] += summa;
      }
    }
    for (int d = 0; d + 1 < c.dims; ++d) dims.push_back({names[size_t(d)].c_str(), daVertDim, {}});
    dims.push_back({names.back().c_str(), daHorDim, tdDimFlags{dfTotal}});
    tdCubeStruct structure;
    Define(structure, dims, {{"SUMMA", faSUM, famNONE}});
    TPivotCube cube;
    cube.LoadRows(table);
    cube.Define(structure);
    tdCubeData data;
    cube.BuildTree(data);

    size_t nodes = 0;
    std::function<void(const TCubeNode&, std::string&)> walk = [&](const TCubeNode& node, std::string& path) {
      ++nodes;
      const int total = node.ColCount() - 1;
      ASSERT_GE(total, 0);
      EXPECT_EQ(node.OwnCol(total)->FactValues()[0], PivotValueText(sums[path])) << path;
      for (int col = 0; col < total; ++col) {
        const std::string& across = node.OwnCol(col)->Headers()[0];
        const auto found = cells.find(path + across);
        EXPECT_EQ(node.OwnCol(col)->FactValues()[0], found == cells.end() ? "" : PivotValueText(found->second))
            << path << across;
      }
      for (int i = 0; i < node.ChildCount(); ++i) {
        const std::size_t size = path.size();
        path += node.Child(i)->Caption + "/";
        walk(*node.Child(i), path);
        path.resize(size);
      }
    };
    std::string path;
    walk(data.Root(), path);
    EXPECT_EQ(nodes, sums.size()) << "one node per path of rows";
  }
}

std::vector<std::string> Captions(const TCubeNode& node) {
  std::vector<std::string> captions;
  for (int i = 0; i < node.ChildCount(); ++i) captions.push_back(node.Child(i)->Caption);
  return captions;
}

void Build(tdCubeData& data, const std::vector<TDimSpec>& dims, const std::vector<TFactSpec>& facts,
           int32_t vDrill = -1, int32_t hDrill = -1, const TCubeDimValues* filters = nullptr) {
  static const TMemoryTable table = SalesTable();
  tdCubeStruct structure;
  Define(structure, dims, facts, vDrill, hDrill);
  TPivotCube cube;
  cube.LoadRows(table);
  cube.Define(structure);
  if (filters) cube.SetValueFilters(*filters);
  cube.BuildTree(data);
}

TEST(PivotCube, MembersInOrderNumbersByValueAndDescendingOnRequest) {
  tdCubeData data;
  Build(data, {{"DAY", daVertDim, {}}}, {{"QNT", faSUM, famNONE}});
  EXPECT_EQ(Captions(data.Root()), (std::vector<std::string>{"1", "2", "10"}));
  EXPECT_EQ(data.Root().Caption, "Totals");
  EXPECT_EQ(data.Root().Child(0)->Key, "1");
  Build(data, {{"DISH", daVertDim, tdDimFlags{dfDesc}}}, {{"QNT", faSUM, famNONE}});
  EXPECT_EQ(Captions(data.Root()), (std::vector<std::string>{"Water", "Tea", "Soup", "Cake"}));
}

TEST(PivotCube, ZeroMembersAreLeftOutWhenAsked) {
  tdCubeData data;
  Build(data, {{"DISH", daVertDim, tdDimFlags{dfExcludeZeros}}}, {{"SUMMA", faSUM, famNONE}});
  EXPECT_EQ(Captions(data.Root()), (std::vector<std::string>{"Cake", "Soup", "Tea"}));
}

TEST(PivotCube, DrillDownsCutTheLevels) {
  tdCubeData data;
  Build(data, {{"HALL", daVertDim, {}}, {"DISH", daVertDim, {}}, {"DAY", daHorDim, {}}, {"HALL", daHorDim, {}}},
        {{"QNT", faSUM, famNONE}}, 1, 1);
  ASSERT_EQ(data.Root().ChildCount(), 2);
  EXPECT_EQ(data.Root().Child(0)->ChildCount(), 0);
  EXPECT_EQ(data.ColCount, 3);
  EXPECT_EQ(data.MarkCount, 1);
  EXPECT_EQ(data.Root().OwnCol(2)->Headers().Text(), "10\r\n");
}

TEST(PivotCube, ValueFiltersLeaveOtherMembersOut) {
  TCubeDimValues filters;
  TCubeDimValue* dish = filters.Add();
  dish->FDimName = "dish";
  dish->GetValues()->Add("Tea");
  dish->GetValues()->Add("Cake");
  tdCubeData data;
  Build(data, {{"DISH", daVertDim, {}}}, {{"SUMMA", faSUM, famNONE}}, -1, -1, &filters);
  EXPECT_EQ(Captions(data.Root()), (std::vector<std::string>{"Cake", "Tea"}));
  EXPECT_EQ(data.Root().OwnCol(0)->FactValues()[0], "30.1");
}

TEST(PivotCube, TreeRoundTripsThroughItsStream) {
  tdCubeData data;
  Build(data, {{"DISH", daVertDim, {}}, {"HALL", daHorDim, tdDimFlags{dfTotal}}}, {{"SUMMA", faSUM, famNONE}});
  TStringStream out;
  data.SaveToStream(out);
  out.SetPosition(0);
  tdCubeData back;
  back.LoadFromStream(out);
  TStringStream again;
  back.SaveToStream(again);
  EXPECT_EQ(again.DataString(), out.DataString());
  EXPECT_EQ(back.ColCount, 3);
}

TEST(PivotCube, AFieldTheRowsLackIsRefused) {
  tdCubeStruct structure;
  Define(structure, {{"WAITER", daVertDim, {}}}, {{"SUMMA", faSUM, famNONE}});
  TPivotCube cube;
  const TMemoryTable table = SalesTable();
  cube.LoadRows(table);
  try {
    cube.Define(structure);
    ADD_FAILURE() << "defined";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Field 'WAITER' not found.");
  }
}

// Sales at moments that test the splits' edges: a year's first Thursday,
// a quarter's and a ten-day period's last day, a Friday in the previous ISO
// year's week 53, a midnight a rounding short of itself, and no moment.
TMemoryTable MomentsTable() {
  TMemoryTable table;
  table.SetFieldDefs({{.Name = "SALEDATE", .DataType = 11},
                      {.Name = "HALL", .DataType = kStringType, .Size = 20},
                      {.Name = "SUMMA", .DataType = kFloatType}});
  const std::pair<std::optional<double>, double> rows[] = {
      {EncodeDateTime(2026, 1, 1, 9, 5, 7, 0).Value(), 1},
      {EncodeDateTime(2026, 3, 31, 13, 30, 0, 0).Value(), 2},
      {EncodeDateTime(2026, 4, 11, 13, 45, 59, 0).Value(), 4},
      {EncodeDateTime(2027, 1, 1, 0, 0, 0, 0).Value(), 8},
      {EncodeDateTime(2027, 1, 1, 0, 0, 0, 0).Value() - 1e-11, 16},
      {std::nullopt, 32},
  };
  for (const auto& [moment, summa] : rows) {
    table.Append();
    if (moment) table.SetValue(0, Variant(*moment));
    table.SetValue(1, Variant(std::string("Main")));
    table.SetValue(2, Variant(summa));
    table.Post();
  }
  return table;
}

// The split of SALEDATE as a vertical dimension named "SPLIT".
void BuildSplit(tdCubeData& data, const char* column, tdDimModifier modifier, const TCubeDimValues* filters = nullptr) {
  tdCubeStruct structure;
  auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
  dim->PutFieldName("SPLIT");
  dim->FSrcName = column;
  dim->FDimAxis = daVertDim;
  dim->FFieldType = oftDateTime;
  dim->FDimModifier = modifier;
  auto* fact = static_cast<tdCubeFact*>(structure.Facts()->Add());
  fact->PutFieldName("SUMMA");
  TPivotCube cube;
  cube.LoadRows(MomentsTable());
  cube.Define(structure);
  if (filters) cube.SetValueFilters(*filters);
  cube.BuildTree(data);
}

std::vector<std::pair<std::string, std::string>> MemberSums(const TCubeNode& node) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < node.ChildCount(); ++i)
    out.emplace_back(node.Child(i)->Caption, node.Child(i)->OwnCol(0)->FactValues()[0]);
  return out;
}

TEST(PivotCube, DateSplitsGroupByTheDatesParts) {
  using Sums = std::vector<std::pair<std::string, std::string>>;
  const std::pair<tdDimModifier, Sums> cases[] = {
      {dm_y_split, {{"", "32"}, {"2026", "7"}, {"2027", "24"}}},
      {dm_q_split, {{"", "32"}, {"1", "27"}, {"2", "4"}}},
      {dm_m_split, {{"", "32"}, {"1", "25"}, {"3", "2"}, {"4", "4"}}},
      {dm_t_split, {{"", "32"}, {"1", "25"}, {"2", "4"}, {"3", "2"}}},
      {dm_w_split, {{"", "32"}, {"1", "1"}, {"14", "2"}, {"15", "4"}, {"53", "24"}}},
      {dm_dw_split, {{"", "32"}, {"2", "2"}, {"4", "1"}, {"5", "24"}, {"6", "4"}}},
      {dm_d_split, {{"", "32"}, {"1", "25"}, {"11", "4"}, {"31", "2"}}},
      {dm_date_split,
       {{"", "32"}, {"2026-01-01", "1"}, {"2026-03-31", "2"}, {"2026-04-11", "4"}, {"2027-01-01", "24"}}},
      {dm_hour_split, {{"", "32"}, {"0", "24"}, {"9", "1"}, {"13", "6"}}},
      {dm_min_split, {{"", "32"}, {"0", "24"}, {"5", "1"}, {"30", "2"}, {"45", "4"}}},
      {dm_sec_split, {{"", "32"}, {"0", "26"}, {"7", "1"}, {"59", "4"}}},
      {dm_time_split, {{"", "32"}, {"00:00:00", "24"}, {"09:05:07", "1"}, {"13:30:00", "2"}, {"13:45:59", "4"}}},
  };
  for (const auto& [modifier, sums] : cases) {
    SCOPED_TRACE(int(modifier));
    tdCubeData data;
    BuildSplit(data, "SALEDATE", modifier);
    EXPECT_EQ(MemberSums(data.Root()), sums);
  }
  tdCubeData hall;
  BuildSplit(hall, "HALL", dm_m_split);
  EXPECT_EQ(MemberSums(hall.Root()), (Sums{{"Main", "63"}})) << "a text has no parts to split";
}

TEST(PivotCube, SplitDimensionsFilterAndListTheirMembersByFieldName) {
  TCubeDimValues filters;
  TCubeDimValue* months = filters.Add();
  months->FDimName = "split";
  months->GetValues()->Add("4");
  months->GetValues()->Add("1");
  tdCubeData data;
  BuildSplit(data, "SALEDATE", dm_m_split, &filters);
  EXPECT_EQ(MemberSums(data.Root()), (std::vector<std::pair<std::string, std::string>>{{"1", "25"}, {"4", "4"}}));

  // A range on the split dimension bounds its dates: the first quarter.
  tdCubeStruct byMonth;
  auto* month = static_cast<tdCubeDim*>(byMonth.Dims()->Add());
  month->PutFieldName("SALEDATE_3");
  month->FSrcName = "SALEDATE";
  month->FDimAxis = daVertDim;
  month->FDimModifier = dm_m_split;
  static_cast<tdCubeFact*>(byMonth.Facts()->Add())->PutFieldName("SUMMA");
  TPivotCube quarter;
  quarter.LoadRows(MomentsTable());
  quarter.Define(byMonth);
  quarter.SetRangeFilter("saledate_3", EncodeDate(2026, 1, 1).Value(), EncodeDate(2026, 3, 31).Value() + 0.99);
  tdCubeData firstQuarter;
  quarter.BuildTree(firstQuarter);
  EXPECT_EQ(MemberSums(firstQuarter.Root()),
            (std::vector<std::pair<std::string, std::string>>{{"1", "1"}, {"3", "2"}}));
  EXPECT_THROW(quarter.SetRangeFilter("SALEDATE_9", 0, 1), Exception);

  tdCubeStruct structure;
  for (const auto& [name, modifier, axis] :
       {std::tuple{"SALEDATE_1", dm_y_split, daVertDim}, std::tuple{"HALL", dm_none, daOutDim},
        std::tuple{"WAITER", dm_none, daOutDim}}) {
    auto* dim = static_cast<tdCubeDim*>(structure.Dims()->Add());
    dim->PutFieldName(name);
    if (modifier != dm_none) dim->FSrcName = "SALEDATE";
    dim->FDimAxis = axis;
    dim->FDimModifier = modifier;
  }
  TPivotCube cube;
  cube.LoadRows(MomentsTable());
  cube.Define(structure);
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {{"SALEDATE_1", {"", "2026", "2027"}},
                                                                                  {"HALL", {"Main"}}};
  EXPECT_EQ(cube.DimensionMembers(), expected) << "an outer dimension the rows lack lists nothing";
}

TEST(PivotValueText, Table) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {12, "12"},
      {-3.75, "-3.75"},
      {0.1 + 0.2, "0.3"},
      {4154.1299999999983, "4154.13"},
      {1.0 / 3, "0.333333333333333"},
      {1e20, "1e+20"},
      {2.5e-7, "2.5e-07"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(PivotValueText(value), text) << text;
}

}  // namespace
}  // namespace vq
