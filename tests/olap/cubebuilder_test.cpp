// The host side of the cube builder exchange against a builder that
// misbehaves on request (by the cube name it is asked for), and against the
// real builder over a cube file: the tree it answers equals the pivot's.
#include "olap/cube/cubebuilder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "domain/model/codes.h"
#include "domain/olap/extbases.h"
#include "domain/olap/olapitems.h"
#include "domain/olap/olapstatuses.h"
#include "kernel/taskkernel.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubefile.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/cubetreebuild.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/pivotcube.h"
#include "olap/filters/filteritems.h"
#include "olap/sql/rowsettext.h"
#include "refs/items/refregistry.h"
#include "refs/storage/memprovider.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"
#include "support/loadeditems.h"
#include "support/tempfolder.h"

extern const char VQ7FAKECUBEBUILD_PATH[];
extern const char VQ7CUBEBUILD_PATH[];

namespace vq::test_cubebuilder {

class CubeBuilderTest : public ::testing::Test {
 protected:
  CubeBuilderTest() : task0_(std::make_unique<TTask0Scope>()), saved_(CubeBuilderSettings()) {
    CubeBuilderSettings().Program = VQ7FAKECUBEBUILD_PATH;
    CubeBuilderSettings().TempFolder = temp_.Path();
    CubeBuilderSettings().WaitLimitMs = 20000;
  }
  ~CubeBuilderTest() override {
    FreeSharedCubeBuilder();
    ::unsetenv("VQ7_FAKE_BUILDER_VERSION");
    CubeBuilderSettings() = saved_;
    task0_.reset();
  }
  static std::string Echo(tCubeBuilderInt& builder) {
    std::string tree;
    builder.cubeBuildTree("echo", "/data/sales.cub", "STRUCT", "ITEMS", "VALUES", tree);
    return tree;
  }
  // Waits for the process to end without reaping it: the host does that.
  static void KillAndWait(pid_t pid) {
    ::kill(pid, SIGKILL);
    siginfo_t info{};
    ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT);
  }

  test::TTempFolder temp_{"cubebuilder"};
  std::unique_ptr<TTask0Scope> task0_;
  TCubeBuilderSettings saved_;
};

TEST_F(CubeBuilderTest, ARequestReachesTheBuilderAndTheNextReusesItsProcess) {
  tCubeBuilderInt builder;
  EXPECT_EQ(builder.BuilderNumber(), 0) << "connects on the first request";
  const std::string tree = Echo(builder);
  const pid_t pid = builder.BuilderProcess();
  ASSERT_NE(pid, 0);
  EXPECT_EQ(tree, "echo|ITEMS|VALUES|/data/sales.cub|STRUCT|" + std::to_string(pid));
  EXPECT_GE(builder.BuilderNumber(), 1);
  EXPECT_LE(builder.BuilderNumber(), kMaxCubeBuilders);
  EXPECT_EQ(Echo(builder), tree) << "the same process answers again";
  EXPECT_EQ(builder.BuilderProcess(), pid);

  std::string text;
  builder.cubeBuildTree("tmp", "/data/sales.cub", "STRUCT", "", "", text);
  EXPECT_EQ(text, temp_.Path() + "/bc" + std::to_string(builder.BuilderNumber()));
  EXPECT_NE(std::getenv("TMP") != nullptr ? std::string(std::getenv("TMP")) : std::string(), text)
      << "the host's own TMP stays";
}

// A builder gone between requests, or in the middle of one, is started anew
// under the same number; one that gives no answer is ended after the limit.
TEST_F(CubeBuilderTest, ABuilderThatEndsOrHangsIsRestartedUnderItsNumber) {
  tCubeBuilderInt builder;
  Echo(builder);
  const int number = builder.BuilderNumber();
  const pid_t first = builder.BuilderProcess();
  KillAndWait(first);
  Echo(builder);
  const pid_t second = builder.BuilderProcess();
  EXPECT_NE(second, first);
  EXPECT_EQ(builder.BuilderNumber(), number);

  std::string tree = "old";
  try {
    builder.cubeBuildTree("die", "/data/sales.cub", "STRUCT", "", "", tree);
    FAIL() << "a builder ending in mid-request fails it";
  } catch (const tInterfacedException& e) {
    EXPECT_STREQ(e.what(), "Cube builder stopped (1)");
  }
  EXPECT_EQ(builder.BuilderProcess(), 0);
  Echo(builder);
  EXPECT_NE(builder.BuilderProcess(), second);

  CubeBuilderSettings().WaitLimitMs = 300;
  const pid_t hanging = builder.BuilderProcess();
  try {
    builder.cubeBuildTree("hang", "/data/sales.cub", "STRUCT", "", "", tree);
    FAIL() << "a builder without an answer fails the request";
  } catch (const tInterfacedException& e) {
    EXPECT_STREQ(e.what(), "Cube builder stopped (258)");
  }
  EXPECT_EQ(::kill(hanging, 0), -1) << "the hanging builder was ended";
  CubeBuilderSettings().WaitLimitMs = 20000;
  EXPECT_EQ(Echo(builder).substr(0, 5), "echo|");
  EXPECT_EQ(builder.BuilderNumber(), number);
}

TEST_F(CubeBuilderTest, TheBuildersVersionAndErrorFlagDecide) {
  struct Case {
    const char* version;
    bool accepted;
  } cases[] = {{"7041600", false}, {"7000000", false}, {"7041601", true}, {"8000000", true}};
  for (const Case& c : cases) {
    ::setenv("VQ7_FAKE_BUILDER_VERSION", c.version, 1);
    tCubeBuilderInt builder;
    std::string tree;
    if (c.accepted) {
      EXPECT_NO_THROW(builder.cubeBuildTree("echo", "/f", "S", "", "", tree)) << c.version;
    } else {
      try {
        builder.cubeBuildTree("echo", "/f", "S", "", "", tree);
        ADD_FAILURE() << c.version;
      } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("illegal version of zavarar.exe, need 7.4.16.1+"), std::string::npos);
      }
    }
  }
  ::unsetenv("VQ7_FAKE_BUILDER_VERSION");
  tCubeBuilderInt builder;
  std::string tree;
  try {
    builder.cubeBuildTree("fail", "/f", "S", "", "", tree);
    FAIL() << "the error flag raises the builder's message";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "The fake builder fails");
  }
  EXPECT_EQ(Echo(builder).substr(0, 5), "echo|") << "the next request clears the flag";
}

TEST_F(CubeBuilderTest, AMissingFileNameOrStructureStartsNoBuilder) {
  tCubeBuilderInt builder;
  std::string tree;
  EXPECT_THROW(builder.cubeBuildTree("echo", "", "S", "", "", tree), EAssertionFailed);
  EXPECT_THROW(builder.cubeBuildTree("echo", "/f", "", "", "", tree), EAssertionFailed);
  EXPECT_EQ(builder.BuilderProcess(), 0);
  EXPECT_EQ(Echo(builder).substr(0, 5), "echo|") << "the request mutex was given back";
}

// 63 numbers at most; a freed builder gives its number back.
TEST_F(CubeBuilderTest, SixtyThreeBuildersAtMost) {
  std::vector<std::unique_ptr<tCubeBuilderInt>> builders;
  std::string tree;
  for (int i = 0; i < kMaxCubeBuilders; ++i) {
    builders.push_back(std::make_unique<tCubeBuilderInt>());
    EXPECT_THROW(builders.back()->cubeBuildTree("echo", "", "S", "", "", tree), EAssertionFailed);
  }
  tCubeBuilderInt extra;
  try {
    extra.cubeBuildTree("echo", "/f", "S", "", "", tree);
    FAIL() << "no number is left";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Too many builders started");
  }
  const int freed = builders[7]->BuilderNumber();
  builders[7].reset();
  tCubeBuilderInt late;
  EXPECT_THROW(late.cubeBuildTree("echo", "", "S", "", "", tree), EAssertionFailed);
  EXPECT_EQ(late.BuilderNumber(), freed);
}

// Two callers at once: the shared builder and a temporary one, freed after.
TEST_F(CubeBuilderTest, ASecondCallerGetsATemporaryBuilder) {
  tCubeBuilderInt* shared = AcquireBuilder();
  tCubeBuilderInt* second = AcquireBuilder();
  EXPECT_NE(shared, second);
  Echo(*shared);
  Echo(*second);
  const int number = second->BuilderNumber();
  EXPECT_NE(number, shared->BuilderNumber());
  const pid_t process = second->BuilderProcess();
  ReleaseBuilder(second);
  siginfo_t info{};
  EXPECT_EQ(::waitid(P_PID, id_t(process), &info, WEXITED | WNOHANG), -1) << "stopped and reaped with its builder";
  ReleaseBuilder(shared);
  EXPECT_EQ(AcquireBuilder(), shared) << "the shared one serves again once given back";
  ReleaseBuilder(shared);
  tCubeBuilderInt next;
  std::string tree;
  EXPECT_THROW(next.cubeBuildTree("echo", "", "S", "", "", tree), EAssertionFailed);
  EXPECT_EQ(next.BuilderNumber(), number) << "the freed one's number is free again";
}

TMemoryTable SalesRows() {
  constexpr int32_t kString = 1, kFloat = 6;
  TMemoryTable rows;
  rows.SetFieldDefs({{.Name = "DISH", .DataType = kString, .Size = 20},
                     {.Name = "HALL", .DataType = kString, .Size = 20},
                     {.Name = "SUMMA", .DataType = kFloat}});
  const struct {
    const char* dish;
    const char* hall;
    double summa;
  } sales[] = {{"Soup", "Main", 7.5}, {"Tea", "Terrace", 2}, {"Soup", "Terrace", 3.75}, {"Cake", "Main", 12}};
  for (const auto& s : sales) {
    rows.Append();
    rows.SetValue(0, Variant(std::string(s.dish)));
    rows.SetValue(1, Variant(std::string(s.hall)));
    rows.SetValue(2, Variant(s.summa));
    rows.Post();
  }
  return rows;
}

// Dishes down with their total, halls across, the sum of the sales.
void DefineSales(tdCubeStruct& structure) {
  auto* dish = static_cast<tdCubeDim*>(structure.Dims()->Add());
  dish->PutFieldName("DISH");
  dish->FDimAxis = daVertDim;
  dish->FDimFlags = tdDimFlags{dfTotal};
  auto* hall = static_cast<tdCubeDim*>(structure.Dims()->Add());
  hall->PutFieldName("HALL");
  hall->FDimAxis = daHorDim;
  auto* summa = static_cast<tdCubeFact*>(structure.Facts()->Add());
  summa->PutFieldName("SUMMA");
  summa->FAggrID = faSUM;
}

// The pivot's own tree bytes, narrowed by values when given.
std::string PivotTree(const TMemoryTable& rows, tdCubeStruct& structure, const TCubeDimValues* values = nullptr) {
  TPivotCube pivot;
  pivot.LoadRows(rows);
  pivot.Define(structure);
  if (values != nullptr) pivot.SetValueFilters(*values);
  tdCubeData tree;
  pivot.BuildTree(tree);
  TMemoryStream bytes;
  tree.SaveToStream(bytes);
  return ReadAllAsString(bytes);
}

// The real builder over a cube file answers the tree the pivot builds here.
TEST_F(CubeBuilderTest, TheRealBuilderAnswersThePivotsTree) {
  const TMemoryTable rows = SalesRows();
  const std::string file = temp_.File("sales.cub");
  std::ofstream(file, std::ios::binary) << RowSetText(rows);
  tdCubeStruct structure;
  DefineSales(structure);
  const std::string text = structure.AsText();

  CubeBuilderSettings().Program = VQ7CUBEBUILD_PATH;
  tCubeBuilderInt builder;
  std::string tree;
  builder.cubeBuildTree("Dish sales", file, text, "", "", tree);
  EXPECT_FALSE(tree.empty());
  EXPECT_EQ(tree, PivotTree(rows, structure));

  // Only the Main hall's members: the builder filters as the pivot does.
  TCubeDimValues values;
  TCubeDimValue* main = values.Add();
  main->FDimName = "HALL";
  TStringList chosen;
  chosen.Add("Main");
  main->SetValues(&chosen);
  TMemoryStream valueBytes;
  values.SaveToStream(valueBytes);
  builder.cubeBuildTree("Dish sales", file, text, "", ReadAllAsString(valueBytes), tree);
  EXPECT_EQ(tree, PivotTree(rows, structure, &values));

  try {
    builder.cubeBuildTree("Dish sales", temp_.File("missing.cub"), text, "", "", tree);
    FAIL() << "a cube file that cannot be read is the builder's error";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("missing.cub"), std::string::npos) << e.what();
  }
}

// A structure file that is not a structure is the builder's error: read as
// an empty structure it would answer a tree of the grand total alone.
TEST_F(CubeBuilderTest, AStructureThatIsNotOneIsRefusedNotPivotedToTheTotal) {
  const std::string file = temp_.File("sales.cub");
  std::ofstream(file, std::ios::binary) << RowSetText(SalesRows());
  tdCubeStruct structure;
  DefineSales(structure);
  const std::string text = structure.AsText();
  const struct {
    std::string text;
    const char* what;
  } refused[] = {
      {"not a structure at all", "text of neither component form"},
      {text.substr(0, text.size() / 2), "a structure cut in half"},
      {"object TCompCont\r\nend\r\n", "a container holding no field"},
      {"TPF0\x09TCompCont\x00\x00", "a binary stream of nothing"},
  };
  CubeBuilderSettings().Program = VQ7CUBEBUILD_PATH;
  tCubeBuilderInt builder;
  for (const auto& r : refused) {
    std::string tree;
    try {
      builder.cubeBuildTree("Dish sales", file, r.text, "", "", tree);
      ADD_FAILURE() << r.what << ": a tree of " << tree.size() << " bytes";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("The cube structure is not readable"), std::string::npos)
          << r.what << ": " << e.what();
    }
  }
}

// The entry a report calls: the cube's built data of its report server is
// fetched into a cube file, which the real builder reads.
class CubeTreeOnStation : public CubeBuilderTest {
 protected:
  CubeTreeOnStation() {
    CodeController().Clear();
    StartBaseReferenceManager(false, "STATION1");
    IsRefServer = true;
    auto* cubes = test::RegisterLoaded(new Tvq7OlapCubes, kOlapCubesRefNo, "OLAPCUBES");
    auto* statuses = test::RegisterLoaded(new Tvq7OLAPCubeStatuses, kOlapCubeStatusesRefNo, "OLAPCUBESTATUSES");
    auto* servers = test::RegisterLoaded(new TVQReportServers, kReportServersRefNo, "REPORTINGSERVERS");
    test::LoadedItem<TVQReportServer>(servers, 3, [](TVQReportServer* s) { s->SetName(dynstr040("Reporting")); });
    test::LoadedItem<Tvq7OlapCube>(cubes, 7, [](Tvq7OlapCube* c) {
      c->SetName(dynstr040("Dish sales"));
      c->SetCode(17);
    });
    store_ = new TMemoryDataProvider();
    store_->AddBlobName("Data");
    statuses->OpenDataProvider(store_);
    Tvq7OLAPCubeStatus* status = FindStatus4ServAndObject(3, kOlapCubesRefNo, true, 7);
    status->FDataVer = 8;
    data_ = &store_->Records()[status->GetIdent()].Blobs["Data"];
    SetCubeBufferPath(temp_.File("cubes") + "/");
    DefineSales(structure_);
  }
  ~CubeTreeOnStation() override {
    FreeSharedCubeBuilder();
    SetCubeBufferPath("Cubes/");
    IsRefServer = false;
    StopBaseReferenceManager();
    CodeController().Clear();
  }

  TMemoryDataProvider* store_ = nullptr;
  std::string* data_ = nullptr;
  tdCubeStruct structure_;
};

TEST_F(CubeTreeOnStation, TheCubesBuiltDataGoesThroughTheBuilder) {
  const TMemoryTable rows = SalesRows();
  *data_ = RowSetText(rows);
  CubeBuilderSettings().Program = VQ7CUBEBUILD_PATH;
  std::string tree;
  BuildCubeTree(3, 7, structure_.AsText(), "", "", tree);
  EXPECT_EQ(tree, PivotTree(rows, structure_));
  EXPECT_THROW(BuildCubeTree(3, 99, structure_.AsText(), "", "", tree), Exception) << "no such cube";
}

// The report server moves a cube's status on while the station builds the
// cube's tree: after each request the station reads the statuses again,
// after a request the builder failed too, whose error still passes on.
TEST_F(CubeTreeOnStation, EachRequestReadsTheStatusesAgain) {
  const TMemoryTable rows = SalesRows();
  *data_ = RowSetText(rows);
  CubeBuilderSettings().Program = VQ7CUBEBUILD_PATH;
  tdCubeStruct lacking;
  DefineSales(lacking);
  auto* missing = static_cast<tdCubeDim*>(lacking.Dims()->Add());
  missing->PutFieldName("NO_SUCH_FIELD");
  missing->FDimAxis = daVertDim;
  // What the server wrote meanwhile, as the station's store holds it.
  auto storedMeanwhile = [this](const std::string& text) {
    const int32_t ident = FindStatus4ServAndObject(3, kOlapCubesRefNo, false, 7)->GetIdent();
    for (auto& [name, value] : store_->Records()[ident].Fields)
      if (SameText(name, "LastError")) value = text;
  };
  struct Case {
    tdCubeStruct* structure;
    const char* meanwhile;
    bool fails;
  } cases[] = {{&structure_, "Built at noon", false}, {&lacking, "Built at one", true}};
  for (const Case& c : cases) {
    storedMeanwhile(c.meanwhile);
    std::string tree;
    try {
      BuildCubeTree(3, 7, c.structure->AsText(), "", "", tree);
      EXPECT_FALSE(c.fails) << c.meanwhile;
      EXPECT_EQ(tree, PivotTree(rows, structure_));
    } catch (const Exception& e) {
      EXPECT_TRUE(c.fails) << e.what();
      EXPECT_NE(std::string(e.what()).find("NO_SUCH_FIELD"), std::string::npos) << e.what();
    }
    EXPECT_EQ(std::string(FindStatus4ServAndObject(3, kOlapCubesRefNo, false, 7)->FLastError), c.meanwhile);
  }
}

// Empty built data never becomes a cube file: the fetch reports it (5058)
// and no builder is started.
TEST_F(CubeTreeOnStation, EmptyBuiltDataIsReportedWithoutABuilder) {
  *data_ = "";
  CubeBuilderSettings().Program = temp_.File("no-builder-here");
  std::string tree = "old";
  try {
    BuildCubeTree(3, 7, structure_.AsText(), "", "", tree);
    FAIL() << "empty data is an error of the fetch";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("Empty data received for \"Dish sales\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(tree, "");
  tCubeBuilderInt* shared = AcquireBuilder();
  EXPECT_EQ(shared->BuilderNumber(), 0) << "no builder was connected";
  ReleaseBuilder(shared);
}

// The report server and the builder narrow by the same patterns.
TEST(CubeTreeFilters, LikePatternsMatchWithoutRegardToCase) {
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"Coffee", "c%", true},   {"Coffee", "C_FFEE", true}, {"Coffee", "%e", true}, {"Coffee", "%f%e%", true},
      {"Coffee", "co", false},  {"Coffee", "_", false},     {"", "%", true},        {"", "_", false},
      {"Tea", "%%%", true},     {"Tea", "t_a%", true},      {"Tea", "%x%", false},  {"abab", "%ab", true},
      {"aXbXc", "a%b%c", true}, {"aXbXd", "a%b%c", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LikePattern(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
}

// The report server and the builder narrow the rows by every kind the
// filter form fills, within the values already chosen; an unknown kind is
// answered for the caller to refuse.
TEST(CubeTreeFilters, EachFilterKindNarrowsTheRows) {
  const TMemoryTable sales = SalesRows();  // Soup Main 7.5, Tea Terrace 2, Soup Terrace 3.75, Cake Main 12
  tdCubeStruct structure;
  auto* dish = static_cast<tdCubeDim*>(structure.Dims()->Add());
  dish->PutFieldName("DISH");
  dish->FDimAxis = daVertDim;
  auto* summa = static_cast<tdCubeFact*>(structure.Facts()->Add());
  summa->PutFieldName("SUMMA");
  summa->FAggrID = faSUM;

  auto misc = [](const char* field, const char* value) {
    auto item = std::make_unique<TMiscFilterItem>();
    item->FFieldName = field, item->FValue = value;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto list = [](const char* field, const char* value) {
    auto item = std::make_unique<TMiscSQLFilterItem>();
    item->FFieldName = field, item->FValue = value;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto one = [](const char* field, const char* value) {
    auto item = std::make_unique<TNewDictFilterItem>();
    item->FFieldName = field, item->FValue = value;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto texts = [](const char* from, const char* to) {
    auto item = std::make_unique<TRangeFilterItem>();
    item->FFieldName = "SUMMA", item->FStartValue = from, item->FEndValue = to;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto ints = [](int64_t from, int64_t to) {
    auto item = std::make_unique<TRangeIntFilterItem>();
    item->FFieldName = "SUMMA", item->FStartValue = from, item->FEndValue = to;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  auto box = [] {
    auto item = std::make_unique<TCheckBoxFilterItem>();
    item->FFieldName = "HALL", item->FChecked = true;
    return std::unique_ptr<TFilterItem>(std::move(item));
  };
  struct Case {
    std::vector<std::unique_ptr<TFilterItem>> items;
    const char* chosenHall;  // a value already chosen for HALL, or none
    const char* dishes;      // the dishes kept, comma text
    double total;
  };
  std::vector<Case> cases;
  auto add = [&cases](const char* hall, const char* dishes, double total, auto... items) {
    Case c{{}, hall, dishes, total};
    (c.items.push_back(std::move(items)), ...);
    cases.push_back(std::move(c));
  };
  add("", "Cake,Soup,Tea", 25.25, misc("HALL", ""));
  add("", "Cake,Soup", 19.5, misc("HALL", "Main"));
  add("", "Soup,Tea", 5.75, one("HALL", "Terrace"));
  add("", "Soup,Tea", 13.25, list("DISH", "Soup,Tea"));
  add("", "Soup", 7.5, list("DISH", "Soup"), misc("HALL", "Main"));
  add("", "", 0, misc("HALL", "Nowhere"));
  // Within the value chosen already: nothing else gets in.
  add("Main", "", 0, one("HALL", "Terrace"));
  add("Main", "Cake", 12, list("DISH", "Cake,Tea"));
  add("", "Cake,Soup", 19.5, texts("5", ""));
  add("", "Soup,Tea", 5.75, texts("x", "4"));
  add("", "Cake,Soup,Tea", 25.25, texts("", ""));
  add("", "Soup,Tea", 5.75, ints(2, 7));
  add("", "Cake,Soup,Tea", 25.25, box());
  for (Case& c : cases) {
    TFilterItems items;
    std::string kinds;
    for (auto& item : c.items) kinds += std::string(item->ClassName()) + " ", items.Add(std::move(item));
    TCubeDimValues values;
    if (*c.chosenHall != '\0') {
      TCubeDimValue* hall = values.Add();
      hall->FDimName = "HALL";
      TStringList chosen;
      chosen.Add(c.chosenHall);
      hall->SetValues(&chosen);
    }
    TMemoryTable rows = sales;
    TPivotCube pivot;
    pivot.LoadRows(rows);
    pivot.Define(structure);
    EXPECT_EQ(NarrowByFilterItems(pivot, items, values, rows), nullptr) << kinds;
    pivot.SetValueFilters(values);
    tdCubeData tree;
    pivot.BuildTree(tree);
    TStringList kept;
    for (int32_t r = 0; r < tree.Root().ChildCount(); ++r) kept.Add(tree.Root().Child(r)->Caption);
    EXPECT_EQ(kept.CommaText(), c.dishes) << kinds << c.chosenHall;
    if (tree.Root().ChildCount() > 0) {
      EXPECT_DOUBLE_EQ(std::stod(tree.Root().OwnCol(0)->FactValues()[0]), c.total) << kinds;
    }
  }

  TFilterItems unknown;
  unknown.Add(misc("HALL", "Main"));
  TFilterItem* base = unknown.Add(std::make_unique<TFilterItem>());
  TCubeDimValues values;
  TMemoryTable rows = sales;
  TPivotCube pivot;
  pivot.LoadRows(rows);
  pivot.Define(structure);
  EXPECT_EQ(NarrowByFilterItems(pivot, unknown, values, rows), base) << "a kind no builder knows is answered";
}

}  // namespace vq::test_cubebuilder
