// Our cube engine reached only through the binding, as the OLAP reports
// reach it: cube handles, a pivot of a memory table equal to the in-memory
// pivot's own tree, filters kept per cube, and failures as "CubeDLL:" texts.
#include "olap/cube/cubeengine.h"
#include "kernel/programcontext.h"

#include <gtest/gtest.h>

#include <fstream>

#include "olap/cube/cryptstream.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/pivotcube.h"
#include "olap/filters/filteritems.h"
#include "olap/report/olapreport.h"
#include "olap/sql/rowsettext.h"
#include "rtl/datetime.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "support/tempfolder.h"

namespace vq {
namespace cube_engine_test {

constexpr int32_t kStringType = 1, kFloatType = 6;

struct TRow {
  const char* Dish;
  const char* Hall;
  double Summa;
};
const TRow kRows[] = {
    {"Soup", "Main", 7.5}, {"Tea", "Main", 2}, {"Soup", "Terrace", 3.75}, {"Cake", "Main", 12}, {"Tea", "Terrace", 8},
};

TMemoryTable Rows() {
  TMemoryTable table;
  table.SetFieldDefs({{.Name = "DISH", .DataType = kStringType, .Size = 20},
                      {.Name = "HALL", .DataType = kStringType, .Size = 20},
                      {.Name = "SUMMA", .DataType = kFloatType}});
  for (const TRow& r : kRows) {
    table.Append();
    table.SetValue(0, Variant(std::string(r.Dish)));
    table.SetValue(1, Variant(std::string(r.Hall)));
    table.SetValue(2, Variant(r.Summa));
    table.Post();
  }
  return table;
}

// Dishes down, halls across with a total column, the sum of SUMMA.
void DefineSales(tdCubeStruct& structure, const char* rowField = "DISH") {
  auto* dish = static_cast<tdCubeDim*>(structure.Dims()->Add());
  dish->PutFieldName(rowField);
  dish->FDimAxis = daVertDim;
  auto* hall = static_cast<tdCubeDim*>(structure.Dims()->Add());
  hall->PutFieldName("HALL");
  hall->FDimAxis = daHorDim;
  hall->FDimFlags = tdDimFlags{dfTotal};
  auto* summa = static_cast<tdCubeFact*>(structure.Facts()->Add());
  summa->PutFieldName("SUMMA");
  summa->FAggrID = faSUM;
}

std::string TreeBytes(const tdCubeData& data) {
  TMemoryStream stream;
  data.SaveToStream(stream);
  return ReadAllAsString(stream);
}

std::string EngineTree() {
  TMemoryStream stream;
  CheckCubeResult(CubeEntries().GetCubeTree(&stream));
  return ReadAllAsString(stream);
}

class CubeEngine : public ::testing::Test {
 protected:
  CubeEngine() {
    InitCubeEngineBinding();
    InstallCubeEngine();
    LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
  }
  ~CubeEngine() override {
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    CubeErrorPrefix = savedPrefix_;
  }
  int32_t NewCube() {
    int32_t handle = 0;
    CheckCubeResult(CubeEntries().CreateCube(&handle, nullptr));
    return handle;
  }
  // The engine's error text, with the prefix, of a failing call.
  static std::string ErrorOf(int32_t code) {
    try {
      CheckCubeResult(code);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "(no error)";
  }
  std::string savedPrefix_ = CubeErrorPrefix;
};

TEST_F(CubeEngine, EveryExportIsThereAndHandlesStartAfterNoCube) {
  EXPECT_EQ(CubeEngineLibrary().Entries.size(), CubeExports().size());
  for (const TCubeExport& e : CubeExports()) EXPECT_NE(CubeEngineLibrary().Find(e.Name), nullptr) << e.Name;
  EXPECT_EQ(GetCubeVersion(), "1.0");
  // A report clears itself before its cube exists.
  EXPECT_EQ(CubeEntries().SetCubeIndex(0, 0), 0);
  const int32_t first = NewCube(), second = NewCube();
  EXPECT_NE(first, 0);
  EXPECT_NE(first, second);
  int32_t count = -1;
  EXPECT_EQ(CubeEntries().GetCubeCount(&count), 0);
  EXPECT_EQ(count, 2);
  CheckCubeResult(CubeEntries().DeleteCube(first));
  EXPECT_EQ(ErrorOf(CubeEntries().SetCubeIndex(first, 0)),
            "CubeDLL:Cube " + std::to_string(first) + " does not exist.");
  EXPECT_EQ(ErrorOf(CubeEntries().DeleteCube(first)), "CubeDLL:Cube " + std::to_string(first) + " does not exist.");
  CheckCubeResult(CubeEntries().SetCubeIndex(second, 0));
  CheckCubeResult(CubeEntries().DeleteCube(second));
  EXPECT_EQ(CubeEntries().GetCubeCount(&count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ErrorOf(CubeEntries().GetCubeTree(nullptr)), "CubeDLL:No cube is current.");
}

TEST_F(CubeEngine, APivotOfAMemoryTableIsTheInMemoryPivotsTree) {
  const TMemoryTable table = Rows();
  tdCubeStruct structure;
  DefineSales(structure);
  TPivotCube direct;
  direct.LoadRows(table);
  direct.Define(structure);
  tdCubeData expected;
  direct.BuildTree(expected);

  // Structure before rows, and rows before structure, give the same tree.
  NewCube();
  CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
  CheckCubeResult(LoadCubeFromMemoryTable(table));
  EXPECT_EQ(EngineTree(), TreeBytes(expected));
  NewCube();
  CheckCubeResult(LoadCubeFromMemoryTable(table));
  CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
  const std::string tree = EngineTree();
  EXPECT_EQ(tree, TreeBytes(expected));

  TMemoryStream stream;
  StringToStream(stream, tree);
  tdCubeData read;
  read.LoadFromStream(stream);
  EXPECT_EQ(read.ColCount, 3) << "Main, Terrace, Totals";
  ASSERT_EQ(read.Root().ChildCount(), 3);
  EXPECT_EQ(read.Root().Child(1)->Caption, "Soup");
  EXPECT_EQ(read.Root().Child(1)->OwnCol(2)->FactValues()[0], "11.25");
  EXPECT_EQ(read.Root().OwnCol(2)->FactValues()[0], "33.25");

  // The defined structure is the engine's own copy: the report may change its one.
  structure.Dims()->Clear();
  EXPECT_EQ(EngineTree(), tree);
}

TEST_F(CubeEngine, ValueFiltersAreKeptPerCubeAndNarrowTheTree) {
  const TMemoryTable table = Rows();
  tdCubeStruct structure;
  DefineSales(structure);
  const int32_t filtered = NewCube();
  CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
  CheckCubeResult(LoadCubeFromMemoryTable(table));
  TStringList dishes;
  dishes.SetText("Tea\r\nCake\r\n");
  CheckCubeResult(SetCubeValuesFilter("dish", dishes));
  TStringList back;
  CheckCubeResult(GetCubeValuesFilter("DISH", back));
  EXPECT_EQ(back.Text(), "Cake\r\nTea\r\n");

  const int32_t other = NewCube();
  CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
  CheckCubeResult(LoadCubeFromMemoryTable(table));
  TCubeDimValues none;
  none.LoadFromCube(true);
  EXPECT_EQ(none.Count(), 0) << "the other cube has no filter";

  CheckCubeResult(CubeEntries().SetCubeIndex(filtered, 0));
  TCubeDimValues kept;
  kept.LoadFromCube(true);
  ASSERT_EQ(kept.Count(), 1);
  EXPECT_EQ(kept.Item(0)->FDimName, "dish");
  TMemoryStream stream;
  StringToStream(stream, EngineTree());
  tdCubeData tree;
  tree.LoadFromStream(stream);
  ASSERT_EQ(tree.Root().ChildCount(), 2);
  EXPECT_EQ(tree.Root().Child(0)->Caption, "Cake");
  EXPECT_EQ(tree.Root().OwnCol(2)->FactValues()[0], "22");

  // The whole set moves to the other cube and filters it the same way.
  CheckCubeResult(CubeEntries().SetCubeIndex(other, 0));
  kept.SaveToCube();
  EXPECT_EQ(EngineTree(), TreeBytes(tree));
}

TEST_F(CubeEngine, WithoutTheFlagTheFiltersAreEveryDimensionsMembers) {
  NewCube();
  TCubeDimValues members;
  EXPECT_EQ(ErrorOf(CubeEntries().GetValuesFilters(nullptr, false)), "CubeDLL:No stream for the filters.");
  tdCubeStruct structure;
  DefineSales(structure);
  CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
  TMemoryStream empty;
  EXPECT_EQ(ErrorOf(CubeEntries().GetValuesFilters(&empty, false)), "CubeDLL:The cube has no data.");
  CheckCubeResult(LoadCubeFromMemoryTable(Rows()));
  TStringList tea;
  tea.SetText("Tea\r\n");
  CheckCubeResult(SetCubeValuesFilter("DISH", tea));

  members.LoadFromCube(false);
  ASSERT_EQ(members.Count(), 2);
  EXPECT_EQ(members.Item(0)->FDimName, "DISH");
  EXPECT_EQ(members.Item(0)->GetValues()->Text(), "Cake\r\nSoup\r\nTea\r\n") << "a value filter narrows no choice";
  EXPECT_EQ(members.Item(1)->FDimName, "HALL");
  EXPECT_EQ(members.Item(1)->GetValues()->Text(), "Main\r\nTerrace\r\n");
  TCubeDimValues set;
  set.LoadFromCube(true);
  ASSERT_EQ(set.Count(), 1) << "with the flag only the filter set";
  EXPECT_EQ(set.Item(0)->GetValues()->Text(), "Tea\r\n");
}

TEST_F(CubeEngine, FailuresAnswerCodesWithTheirText) {
  tdCubeStruct structure;
  DefineSales(structure);
  NewCube();
  EXPECT_EQ(ErrorOf(CubeEntries().GetCubeTree(nullptr)), "CubeDLL:No stream for the cube tree.");
  TMemoryStream stream;
  EXPECT_EQ(ErrorOf(CubeEntries().GetCubeTree(&stream)), "CubeDLL:The cube has no structure.");
  CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
  EXPECT_EQ(ErrorOf(CubeEntries().GetCubeTree(&stream)), "CubeDLL:The cube has no data.");
  CheckCubeResult(LoadCubeFromMemoryTable(Rows()));

  tdCubeStruct unknownField;
  DefineSales(unknownField, "WAITER");
  EXPECT_EQ(ErrorOf(CubeEntries().DefineCubeStruct(&unknownField)), "CubeDLL:Field 'WAITER' not found.");
  // A filter on a field the rows lack is refused, not answered unfiltered.
  EXPECT_EQ(ErrorOf(CubeEntries().SetDateFilter("DAY", 1, 2)), "CubeDLL:Field 'DAY' not found.");
  EXPECT_EQ(ErrorOf(CubeEntries().SetRangeFilter("", 1, 2)), "CubeDLL:No field to filter.");
  EXPECT_THROW(GetCubeDimValue("DISH"), Exception);
  EXPECT_NE(CubeEntries().ShowForm(1, false), 0);
  EXPECT_NE(CubeEntries().LoadCubeFromFile("no such folder/sales.cub"), 0);
  EXPECT_NE(EngineTree(), "") << "a refused call leaves the cube as it was";
}

TEST_F(CubeEngine, ACubeFileGivesTheTreeOfItsRowsAndACutOneLeavesTheCube) {
  const TMemoryTable table = Rows();
  tdCubeStruct structure;
  DefineSales(structure);
  NewCube();
  CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
  CheckCubeResult(LoadCubeFromMemoryTable(table));
  const std::string expected = EngineTree();

  test::TTempFolder folder("vqcubefile");
  const std::string text = RowSetText(table);
  const std::string whole = folder.File("whole.cub"), cut = folder.File("cut.cub");
  std::ofstream(whole, std::ios::binary) << text;
  std::ofstream(cut, std::ios::binary) << text.substr(0, text.size() - 5);
  NewCube();
  CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
  CheckCubeResult(CubeEntries().LoadCubeFromFile(whole.c_str()));
  EXPECT_EQ(EngineTree(), expected);

  EXPECT_NE(ErrorOf(CubeEntries().LoadCubeFromFile(cut.c_str())).find("CubeDLL:Row set:"), std::string::npos);
  EXPECT_EQ(EngineTree(), expected) << "the rows read before stay";
}

TEST_F(CubeEngine, DateAndRangeFiltersKeepTheRowsInsideTheirIntervals) {
  TMemoryTable table;
  table.SetFieldDefs({{.Name = "DISH", .DataType = kStringType, .Size = 20},
                      {.Name = "SOLD", .DataType = 11},
                      {.Name = "SUMMA", .DataType = kFloatType}});
  const double first = EncodeDate(2026, 10, 1).Value();
  const struct {
    const char* dish;
    double sold;  // 0: no date
    double summa;
  } rows[] = {
      {"Soup", first + 10 / 24.0, 7.5}, {"Tea", first + 1 + 9 / 24.0, 2}, {"Soup", first + 2.5, 3.75}, {"Cake", 0, 12}};
  for (const auto& r : rows) {
    table.Append();
    table.SetValue(0, Variant(std::string(r.dish)));
    if (r.sold != 0) table.SetValue(1, Variant(r.sold));
    table.SetValue(2, Variant(r.summa));
    table.Post();
  }
  tdCubeStruct structure;
  auto* dish = static_cast<tdCubeDim*>(structure.Dims()->Add());
  dish->PutFieldName("DISH");
  dish->FDimAxis = daVertDim;
  auto* summa = static_cast<tdCubeFact*>(structure.Facts()->Add());
  summa->PutFieldName("SUMMA");
  summa->FAggrID = faSUM;

  struct Filter {
    const char* field;
    double from, to;
  };
  const struct {
    std::vector<Filter> filters;
    const char* total;
    int dishes;
  } cases[] = {
      {{}, "25.25", 3},
      // Both ends belong; a date-time past midnight of the end day does not.
      {{{"SOLD", first + 10 / 24.0, first + 1}}, "7.5", 1},
      {{{"sold", first, first + 1 + 9 / 24.0}}, "9.5", 2},
      {{{"SUMMA", 3, 8}}, "11.25", 1},
      {{{"SOLD", first, first + 30}, {"SUMMA", 0, 5}}, "5.75", 2},
      // A later filter of the field replaces the earlier one.
      {{{"SUMMA", 0, 1}, {"SUMMA", 10, 20}}, "12", 1},
  };
  for (const auto& c : cases) {
    NewCube();
    CheckCubeResult(CubeEntries().DefineCubeStruct(&structure));
    CheckCubeResult(LoadCubeFromMemoryTable(table));
    for (const Filter& f : c.filters) CheckCubeResult(CubeEntries().SetDateFilter(f.field, f.from, f.to));
    TMemoryStream stream;
    StringToStream(stream, EngineTree());
    tdCubeData tree;
    tree.LoadFromStream(stream);
    EXPECT_EQ(tree.Root().OwnCol(0)->FactValues()[0], c.total) << c.filters.size();
    EXPECT_EQ(tree.Root().ChildCount(), c.dishes) << c.total;
    if (c.filters.empty()) continue;
    double from = -1, to = -1;
    CubeEntries().GetDateFilter(c.filters.back().field, &from, &to);
    EXPECT_EQ(from, c.filters.back().from);
    EXPECT_EQ(to, c.filters.back().to);
  }
  double from = -1, to = -1;
  CubeEntries().GetDateFilter("DISH", &from, &to);
  EXPECT_EQ(from, 0) << "no filter on the field";
  EXPECT_EQ(to, 0);
}

TEST_F(CubeEngine, UnloadingDropsEveryCube) {
  NewCube();
  UnloadCubeLibrary();
  LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
  int32_t count = -1;
  EXPECT_EQ(CubeEntries().GetCubeCount(&count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(NewCube(), 1);
}

// A report that counts the engine's idle calls and can stop the work by
// raising from one of them.
class TIdleReport : public TOlapReport {
 public:
  TIdleReport() : TOlapReport(ProgramOlapReportContext(ProgramDialogs())) {}
  bool Idle() override {
    ++calls;
    if (calls == abortAt) Abort();
    return true;
  }
  int calls = 0, abortAt = 0;
};

// Rows of many dishes and halls: a pivot long enough to be worth yielding in.
TMemoryTable ManyRows(int count) {
  TMemoryTable table;
  table.SetFieldDefs({{.Name = "DISH", .DataType = kStringType, .Size = 20},
                      {.Name = "HALL", .DataType = kStringType, .Size = 20},
                      {.Name = "SUMMA", .DataType = kFloatType}});
  for (int i = 0; i < count; ++i) {
    table.Append();
    table.SetValue(0, Variant("Dish " + std::to_string(i % 50)));
    table.SetValue(1, Variant("Hall " + std::to_string(i % 3)));
    table.SetValue(2, Variant(double(i % 100) / 4));
    table.Post();
  }
  return table;
}

TEST_F(CubeEngine, LongPivotsCallTheReportBackNowAndThenAndARaiseStopsThem) {
  constexpr int kRows = 100000;
  const TMemoryTable rows = ManyRows(kRows);
  tdCubeStruct structure;
  DefineSales(structure);
  TPivotCube direct;
  direct.LoadRows(rows);
  direct.Define(structure);
  tdCubeData expected;
  direct.BuildTree(expected);

  TIdleReport report;
  DefineSales(*report.GetCubeStruct());
  auto load = [&](const TMemoryTable& table) {
    CheckCubeResult(CubeEntries().SetCubeIndex(report.CubeHandle(), 0));
    CheckCubeResult(LoadCubeFromMemoryTable(table));
  };
  auto tree = [&] {
    TMemoryStream stream;
    report.GetCubeData(stream);
    return ReadAllAsString(stream);
  };
  load(rows);
  EXPECT_EQ(tree(), TreeBytes(expected)) << "the report's answer changes nothing";
  // Often enough to keep other tasks going, seldom enough to cost nothing.
  EXPECT_GE(report.calls, 10);
  EXPECT_LE(report.calls, kRows / 1000);

  // A raise while the rows are read, and again while they are added up,
  // fails the tree with its text and leaves nothing half done behind.
  for (const int abortAt : {2, 20}) {
    load(rows);
    report.calls = 0;
    report.abortAt = abortAt;
    try {
      tree();
      ADD_FAILURE() << "the raise stops the tree, at call " << abortAt;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "CubeDLL:Operation aborted") << abortAt;
    }
    report.abortAt = 0;
    EXPECT_EQ(tree(), TreeBytes(expected)) << abortAt;
  }

  // A small cube is called back at most a few times.
  load(Rows());
  report.calls = 0;
  tree();
  EXPECT_GE(report.calls, 1);
  EXPECT_LE(report.calls, 3);
}

// Each filter kind sends its choice to the engine as the filter of its
// field: windows and ranges as intervals, texts as value lists; what chooses
// nothing sends nothing.
TEST_F(CubeEngine, EachFilterKindSendsItsChoiceToTheEngine) {
  const double day = EncodeDate(2026, 10, 1).Value();
  auto date = [&](double from, double to) {
    auto item = std::make_unique<TDateFilterItem>();
    item->FStartDate = TDateTime(from), item->FEndDate = TDateTime(to);
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto time = [](double from, double to) {
    auto item = std::make_unique<TTimeFilterItem>();
    item->FStartTime = TDateTime(from), item->FEndTime = TDateTime(to);
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto dateTime = [](double from, double to) {
    auto item = std::make_unique<TDateTimeFilterItem>();
    item->FStartDateTime = TDateTime(from), item->FEndDateTime = TDateTime(to);
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto ints = [](int64_t from, int64_t to) {
    auto item = std::make_unique<TRangeIntFilterItem>();
    item->FStartValue = from, item->FEndValue = to;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto floats = [](double from, double to) {
    auto item = std::make_unique<TRangeFloatFilterItem>();
    item->FStartValue = from, item->FEndValue = to;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto texts = [](const char* from, const char* to) {
    auto item = std::make_unique<TRangeFilterItem>();
    item->FStartValue = from, item->FEndValue = to;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto misc = [](const char* value) {
    auto item = std::make_unique<TMiscFilterItem>();
    item->FValue = value;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto list = [](const char* value) {
    auto item = std::make_unique<TMiscSQLFilterItem>();
    item->FValue = value;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto one = [](const char* value) {
    auto item = std::make_unique<TNewDictFilterItem>();
    item->FValue = value;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto box = [] {
    auto item = std::make_unique<TCheckBoxFilterItem>();
    item->FChecked = true;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  const double noon = 0.5, evening = 20 / 24.0;
  struct Case {
    std::unique_ptr<TFilterItem> item;
    double from, to;     // the engine's interval of the field; 0, 0 for none
    const char* values;  // the engine's value list of the field
  };
  Case cases[] = {
      // A date window is whole days.
      {date(day + noon, day + 2 + evening), day, day + 2, ""},
      {time(noon, evening), noon, evening, ""},
      {dateTime(day + noon, day + 2 + evening), day + noon, day + 2 + evening, ""},
      {ints(-3, 40), -3, 40, ""},
      {floats(1.25, 7.5), 1.25, 7.5, ""},
      // The old range: texts that are no number count 0, an end of 0 is
      // open, both 0 filter nothing.
      {texts("2.5", "9"), 2.5, 9, ""},
      {texts("5", ""), 5, 2147483647, ""},
      {texts("x", "4"), 0, 4, ""},
      {texts("", "0"), 0, 0, ""},
      {misc("Main"), 0, 0, "Main"},
      {misc(""), 0, 0, ""},
      // The engine keeps a list sorted.
      {list("Soup,\"Green tea\""), 0, 0, "\"Green tea\",Soup"},
      {one("Terrace"), 0, 0, "Terrace"},
      {one(""), 0, 0, ""},
      {box(), 0, 0, ""},
  };
  for (Case& c : cases) {
    NewCube();
    c.item->FFieldName = "FIELD";
    const std::string kind = c.item->ClassName();
    c.item->ApplyFilter();
    double from = -1, to = -1;
    CubeEntries().GetDateFilter("FIELD", &from, &to);
    EXPECT_DOUBLE_EQ(from, c.from) << kind;
    EXPECT_DOUBLE_EQ(to, c.to) << kind;
    TStringList values;
    GetCubeValuesFilter("FIELD", values);
    EXPECT_EQ(values.CommaText(), c.values) << kind;
  }
}

}  // namespace cube_engine_test
}  // namespace vq
