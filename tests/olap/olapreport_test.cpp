// The report component over a fake cube engine and recording builders:
// loading with recovery, saving under a name, building with an empty tree,
// the value filters a saved report keeps, freeing while the cube window is
// open, the builder kept across an engine switch, the filter item classes
// and the engine's text callback.
#include "olap/report/olapreport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "kernel/programcontext.h"
#include "kernel/scripteddialogs.h"
#include "olap/cube/cubeconsts.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubedll.h"
#include "olap/cube/cubemodel.h"
#include "olap/filters/filteritems.h"
#include "rtl/datetime.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "support/tempfolder.h"

namespace vq {
namespace {

// What the fake engine saw, and what it answers.
struct TFakeCubeEngine {
  int created = 0, deleted = 0, defined = 0, synced = 0, shown = 0, refreshed = 0;
  int32_t nextHandle = 1;
  IInterface* events = nullptr;
  bool windowOpen = false;
  const TOlapReportCallbacks* callbacks = nullptr;
  std::string tree;          // what _GetCubeTree writes
  std::string valueFilters;  // what _GetValuesFilters writes
};
TFakeCubeEngine engine;

IOlapReportEvents* Events() {
  void* obj = nullptr;
  if (engine.events == nullptr || engine.events->QueryInterface(IOlapReportEvents::IID, &obj) != 0) return nullptr;
  return static_cast<IOlapReportEvents*>(obj);
}

void FakeInitLibrary(void*) {}
void FakeInitLibraryEx(void*, const char*) {}
void FakeDoneLibrary() {}
void FakeGetVersionNo(char* buffer, int32_t size) { std::strncpy(buffer, "1.0", size - 1); }
void FakeGetCubeError(char* buffer, int32_t size) { std::strncpy(buffer, "engine failure", size - 1); }
int32_t FakeCreateCube(int32_t* handle, IInterface* events) {
  ++engine.created;
  *handle = engine.nextHandle++;
  engine.events = events;
  return 0;
}
int32_t FakeSetCubeIndex(int32_t, int32_t) { return 0; }
int32_t FakeDeleteCube(int32_t) {
  ++engine.deleted;
  // Deleting the cube closes its window, which tells the report.
  if (engine.windowOpen) {
    engine.windowOpen = false;
    if (IOlapReportEvents* e = Events()) e->FormDestroy();
  }
  return 0;
}
int32_t FakeSetCallbacks(const void* callbacks) {
  engine.callbacks = static_cast<const TOlapReportCallbacks*>(callbacks);
  return 0;
}
int32_t FakeDefineCubeStruct(ICubeStruct*) {
  ++engine.defined;
  return 0;
}
int32_t FakeSyncCubeStruct() {
  ++engine.synced;
  return 0;
}
int32_t FakeGetCubeTree(TStream* tree) {
  tree->WriteBuffer(engine.tree.data(), int64_t(engine.tree.size()));
  return 0;
}
int32_t FakeGetValuesFilters(TStream* values, bool) {
  values->WriteBuffer(engine.valueFilters.data(), int64_t(engine.valueFilters.size()));
  values->Seek(0, soBeginning);
  return 0;
}
int32_t FakeSetValuesFilters(TStream*) { return 0; }
int32_t FakeShowForm(int32_t, bool) {
  ++engine.shown;
  engine.windowOpen = true;
  return 0;
}
void FakeRefreshReportList() { ++engine.refreshed; }
void FakeBound() {}

TCubeLibrary FakeEngine() {
  const std::vector<std::pair<std::string, TCubeEntry>> real = {
      {"_InitLibrary", CubeEntry(&FakeInitLibrary)},
      {"_InitLibraryEx", CubeEntry(&FakeInitLibraryEx)},
      {"_DoneLibrary", CubeEntry(&FakeDoneLibrary)},
      {"_GetVersionNo", CubeEntry(&FakeGetVersionNo)},
      {"_GetCubeError", CubeEntry(&FakeGetCubeError)},
      {"_CreateCube", CubeEntry(&FakeCreateCube)},
      {"_SetCubeIndex", CubeEntry(&FakeSetCubeIndex)},
      {"_DeleteCube", CubeEntry(&FakeDeleteCube)},
      {"_SetCallbacks", CubeEntry(&FakeSetCallbacks)},
      {"_DefineCubeStruct", CubeEntry(&FakeDefineCubeStruct)},
      {"_SyncCubeStruct", CubeEntry(&FakeSyncCubeStruct)},
      {"_GetCubeTree", CubeEntry(&FakeGetCubeTree)},
      {"_GetValuesFilters", CubeEntry(&FakeGetValuesFilters)},
      {"_SetValuesFilters", CubeEntry(&FakeSetValuesFilters)},
      {"_ShowForm", CubeEntry(&FakeShowForm)},
      {"_RefreshReportList", CubeEntry(&FakeRefreshReportList)},
  };
  // Entries the report never calls stay bound to a function that does nothing.
  const std::set<std::string> absent = {"_GetChartParams", "_SetChartParams"};
  TCubeLibrary library;
  for (const TCubeExport& e : CubeExports()) {
    if (absent.count(e.Name)) continue;
    TCubeEntry entry = CubeEntry(&FakeBound);
    for (const auto& [name, function] : real)
      if (name == e.Name) entry = function;
    library.Entries.emplace_back(e.Name, entry);
  }
  return library;
}

// A builder that records what it is asked.
class TRecordingBuilder : public TOlapReportBuilder {
 public:
  TRecordingBuilder(std::string kind, std::vector<std::string>& log) : kind_(std::move(kind)), log_(log) {}
  void Clear() override { log_.push_back(kind_ + " clear"); }
  std::string LayoutText() override { return layout_; }
  void SetLayoutText(const std::string& text) override {
    layout_ = text;
    log_.push_back(kind_ + " layout");
  }
  void CreateDefaultLayout() override {
    layout_ = kind_ + " default layout";
    log_.push_back(kind_ + " default");
  }
  void PrepareLayoutForSave() override {}
  void RestoreLayoutAfterSave() override {}
  void LoadCubeTree(TStream&) override { log_.push_back(kind_ + " tree"); }
  void ShowReport() override { log_.push_back(kind_ + " show"); }
  void Print(TStream*, bool, bool, int32_t& result) override { result = 1; }
  void CubeStructChanged() override {}
  const std::string kind_;

 private:
  std::vector<std::string>& log_;
  std::string layout_;
};

class OlapReport : public ::testing::Test {
 protected:
  OlapReport() : context_(&dialogs_) {
    library_ = FakeEngine();
    RegisterCubeLibrary("CubeDLL.dll", &library_);
    for (TGenerateReportType type : {rtFR2, rtFR4})
      RegisterOlapReportBuilder(type, [this, type](TOlapReport&) {
        return std::make_unique<TRecordingBuilder>(type == rtFR4 ? "FR4" : "FR2", builderLog_);
      });
  }
  ~OlapReport() override {
    for (TGenerateReportType type : {rtFR2, rtFR4}) RegisterOlapReportBuilder(type, nullptr);
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    engine = TFakeCubeEngine{};
  }
  static void AddFact(TOlapReport& report, const std::string& name) {
    auto* fact = static_cast<tdCubeFact*>(report.GetCubeStruct()->Facts()->Add());
    fact->FFieldName = name;
  }
  static tdCubeDim* AddDim(TOlapReport& report, const std::string& name, tdOLAPFieldType type,
                           tdDimModifier modifier = dm_none) {
    auto* dim = static_cast<tdCubeDim*>(report.GetCubeStruct()->Dims()->Add());
    dim->FFieldName = name;
    dim->FFieldType = type;
    dim->FDimModifier = modifier;
    return dim;
  }

  TScriptedDialogs dialogs_;
  TProgramContext context_;
  TCubeLibrary library_;
  std::vector<std::string> builderLog_;
};

TEST_F(OlapReport, BadTextRestoresThePreviousReportAndSaysSoOnce) {
  TOlapReport report(ProgramOlapReportContext(ProgramDialogs()));
  AddFact(report, "Amount");
  report.FRepName = "Takings";
  report.GetRepParams()->FReportTitle = "Daily takings";
  const std::string before = report.SaveToString();

  report.LoadFromString("object TOlapReport\r\n  RepName = 'broken\r\nend\r\n");

  EXPECT_EQ(report.FRepName, "Takings");
  EXPECT_EQ(report.GetRepParams()->FReportTitle, "Daily takings");
  ASSERT_EQ(report.GetCubeStruct()->Facts()->Count(), 1);
  EXPECT_EQ(report.GetCubeStruct()->Facts()->Fact(0)->FFieldName, "Amount");
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Kind, TMessageKind::Error);
  EXPECT_EQ(dialogs_.Messages()[0].Text.rfind("Error reading report file: ", 0), 0u) << dialogs_.Messages()[0].Text;
  EXPECT_EQ(report.SaveToString(), before);
}

TEST_F(OlapReport, BadTextWithoutAFactLeavesAClearedReport) {
  TOlapReport report(ProgramOlapReportContext(ProgramDialogs()));
  report.FRepName = "Takings";
  report.FFRData = "layout";
  report.LoadFromString("object TOlapReport\r\n  RepName = 'broken\r\nend\r\n");
  EXPECT_EQ(report.FRepName, "");
  EXPECT_EQ(report.FFRData, "");
  EXPECT_EQ(dialogs_.Messages().size(), 1u);
}

TEST_F(OlapReport, AGoodTextLoadsAndBecomesTheCurrentParameters) {
  TOlapReport source(ProgramOlapReportContext(ProgramDialogs()));
  AddFact(source, "Amount");
  source.FRepName = "Covers";
  source.GetRepParams()->FReportTitle = "Covers per hall";
  source.GetFilterFields()->Add("Hall");
  const std::string text = source.SaveToString();

  TOlapReport report(ProgramOlapReportContext(ProgramDialogs()));
  report.LoadFromString(text);
  EXPECT_EQ(report.FRepName, "Covers");
  EXPECT_EQ(OLAPRepParams().FReportTitle, "Covers per hall");
  EXPECT_EQ(report.GetFilterFields()->Text(), "Hall\r\n");
  EXPECT_TRUE(dialogs_.Messages().empty());
}

TEST_F(OlapReport, SaveReportAsAsksUntilTheNameIsFreeAndWritesTheFile) {
  test::TTempFolder temp("vqolaprep");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(temp.Path());
  struct Restore {
    std::filesystem::path folder;
    ~Restore() { std::filesystem::current_path(folder); }
  } restore{previous};

  struct Named : TOlapReport {
    Named() : TOlapReport(ProgramOlapReportContext(ProgramDialogs())) {}
    std::set<std::string> taken;
    bool ReportNameExists(const std::string& name, bool&) override { return taken.count(name) > 0; }
  };
  {
    Named report;
    dialogs_.AnswerText("", true);
    report.SaveReportAs(nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(temp.Path())) << "cancelled: nothing written";
    EXPECT_EQ(engine.refreshed, 0);
  }
  Named report;
  report.taken = {"Sales"};
  report.GetRepParams()->FReportTitle = "Sales";
  dialogs_.AnswerText("Sales");
  dialogs_.AnswerText("Sales by hour");
  report.SaveReportAs(nullptr);
  EXPECT_TRUE(std::filesystem::exists(temp.File("Sales by hour.rep")));
  EXPECT_FALSE(std::filesystem::exists(temp.File("Sales.rep")));
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Text, GetCubeConst(sCubeReportNameInUse));
  EXPECT_EQ(dialogs_.Prompts().back(), GetCubeConst(sCubeReportName));
  EXPECT_EQ(report.FFRData, "FR2 default layout") << "an empty layout is made before saving";
  EXPECT_EQ(engine.refreshed, 1);
  EXPECT_EQ(engine.synced, 1);

  TOlapReport loaded(ProgramOlapReportContext(ProgramDialogs()));
  EXPECT_TRUE(loaded.OpenReport(temp.File("Sales by hour.rep")));
  EXPECT_EQ(loaded.FFRData, "FR2 default layout");
}

TEST_F(OlapReport, AnEmptyTreeBuildsNothing) {
  TOlapReport report(ProgramOlapReportContext(ProgramDialogs()));
  engine.tree.clear();
  report.BuildReport(false);
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].Text, "There is no data to show.");
  EXPECT_FALSE(report.HasBuilder()) << "the builder is not touched";
  EXPECT_EQ(engine.defined, 1);

  engine.tree = "tree bytes";
  report.BuildReport(false);
  EXPECT_EQ(builderLog_, (std::vector<std::string>{"FR2 tree", "FR2 default", "FR2 show"}));
}

TEST_F(OlapReport, SavedValueFiltersKeepSplitDatesOnly) {
  TOlapReport report(ProgramOlapReportContext(ProgramDialogs()));
  report.FNeedSaveFilters = true;
  AddDim(report, "Month", oftDate, dm_m_split);
  AddDim(report, "Day", oftDate);
  AddDim(report, "Opened", oftDateTime);
  AddDim(report, "Hall", oftString);
  TCubeDimValues values;
  for (const char* name : {"Month", "Day", "Opened", "Hall", "Unknown"}) {
    TCubeDimValue* v = values.Add();
    v->FDimName = name;
    v->GetValues()->Add("x");
  }
  engine.valueFilters = values.SaveToString();

  report.PruneFilteredValues();
  std::vector<std::string> kept;
  for (int i = 0; i < report.GetFilteredValues()->Count(); ++i)
    kept.push_back(report.GetFilteredValues()->Item(i)->FDimName);
  EXPECT_EQ(kept, (std::vector<std::string>{"Month", "Hall", "Unknown"}));
}

TEST_F(OlapReport, FreedWithItsWindowOpenTheCubeGoesOnce) {
  auto* report = new TOlapReport(ProgramOlapReportContext(ProgramDialogs()));
  report->Show(false, false);
  ASSERT_TRUE(engine.windowOpen);
  EXPECT_EQ(TOlapReport::Pool().size(), 1u);
  delete report;  // the engine's FormDestroy arrives inside, and frees nothing
  EXPECT_EQ(engine.deleted, 1);
  EXPECT_TRUE(TOlapReport::Pool().empty());

  // Closing the window frees the report.
  auto* closed = new TOlapReport(ProgramOlapReportContext(ProgramDialogs()));
  int destroyed = 0;
  closed->OnFormDestroy = [&](TObject*) { ++destroyed; };
  ASSERT_EQ(TOlapReport::Pool().size(), 1u);
  Events()->FormDestroy();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(TOlapReport::Pool().empty());
  EXPECT_EQ(engine.deleted, 2);
}

TEST_F(OlapReport, TheFirstBuilderStaysAfterTheEngineChanges) {
  TOlapReport report(ProgramOlapReportContext(ProgramDialogs()));
  EXPECT_EQ(static_cast<TRecordingBuilder&>(report.GetBuilder()).kind_, "FR2");
  report.GetRepParams()->FGenerateReportType = rtFR4;
  EXPECT_EQ(static_cast<TRecordingBuilder&>(report.GetBuilder()).kind_, "FR2");

  TOlapReport fresh(ProgramOlapReportContext(ProgramDialogs()));
  fresh.GetRepParams()->FGenerateReportType = rtFR4;
  EXPECT_EQ(static_cast<TRecordingBuilder&>(fresh.GetBuilder()).kind_, "FR4");
  RegisterOlapReportBuilder(rtFR2, nullptr);
  TOlapReport none(ProgramOlapReportContext(ProgramDialogs()));
  EXPECT_THROW(none.GetBuilder(), EOlapReportError) << "no builder registered for the engine";
}

TEST_F(OlapReport, FilterItemClassByFieldType) {
  struct Case {
    tdOLAPFieldType type;
    tdDimModifier modifier;
    bool oldForm;
    TClass expected;
  } cases[] = {
      {oftDate, dm_none, false, TDateFilterItem::StaticClass()},
      {oftString, dm_m_split, false, TDateFilterItem::StaticClass()},
      {oftTime, dm_none, false, TTimeFilterItem::StaticClass()},
      {oftDateTime, dm_none, true, TDateTimeFilterItem::StaticClass()},
      {oftNone, dm_none, false, nullptr},
      {oftString, dm_none, true, nullptr},
      {oftWord, dm_none, false, nullptr},
      {oftInteger, dm_none, true, TRangeFilterItem::StaticClass()},
      {oftSmallint, dm_none, false, TRangeIntFilterItem::StaticClass()},
      {oftInteger, dm_none, false, TRangeIntFilterItem::StaticClass()},
      {oftFloat, dm_none, false, TRangeFloatFilterItem::StaticClass()},
      {oftCurrency, dm_none, true, TRangeFilterItem::StaticClass()},
  };
  TOlapReport report(ProgramOlapReportContext(ProgramDialogs()));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.type)) + (c.oldForm ? " old form" : ""));
    SetOlapProgramParams(c.oldForm ? std::vector<std::string>{"/oldfiltersform"} : std::vector<std::string>{"-x"});
    tdCubeDim* dim = AddDim(report, "F", c.type, c.modifier);
    EXPECT_EQ(report.FilterItemClassFor(dim), c.expected);
  }
  SetOlapProgramParams({});
}

TEST_F(OlapReport, TheEngineTextCallbackCutsAndFallsBack) {
  TOlapReport report(ProgramOlapReportContext(ProgramDialogs()));
  struct Case {
    int32_t id;
    const char* given;
    int32_t size;
    std::string expected;
  } cases[] = {
      {0, "Pivot", 64, "Pivot"},
      {0, "Pivot", 3, "Pi"},
      {sCubeReportName, "", 64, GetCubeConst(sCubeReportName)},
      {0, "Pivot", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string buffer(size_t(c.size) + 4, '#');
    Events()->GetText(c.id, c.given, buffer.data(), c.size);
    EXPECT_EQ(std::string(buffer.c_str()), c.expected);
  }
  ASSERT_NE(engine.callbacks, nullptr);
  char caption[8];
  engine.callbacks->GetMemberCaptionCallback(engine.callbacks->Self, "Hall", "Main hall", caption, sizeof caption);
  EXPECT_EQ(std::string(caption), "Main ha");
}

// The filter dialog's answers, scripted.
struct TFilteredReport : TOlapReport {
  TFilteredReport() : TOlapReport(ProgramOlapReportContext(ProgramDialogs())) {}
  bool answer = true, cube = false;
  std::vector<bool> cubeButtons;
  bool RunFilterDialog(bool cubeButton, bool& cubeChosen) override {
    cubeButtons.push_back(cubeButton);
    cubeChosen = cube;
    return answer;
  }
};

TEST_F(OlapReport, TheFilterDialogDecidesWhatABuildDoes) {
  engine.tree = "tree bytes";
  struct Case {
    const char* name;
    bool filterFields, answer, cube;
    int defined, shown;
    bool built;
  } cases[] = {
      {"no filter fields: no dialog", false, false, false, 1, 0, true},
      {"cancelled", true, false, false, 0, 0, false},
      {"confirmed", true, true, false, 1, 0, true},
      {"cube view chosen", true, true, true, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.defined = engine.shown = 0;
    builderLog_.clear();
    TFilteredReport report;
    report.answer = c.answer;
    report.cube = c.cube;
    if (c.filterFields) report.GetFilterFields()->Add("Hall");
    report.BuildReport(true);
    EXPECT_EQ(report.cubeButtons, c.filterFields ? std::vector<bool>{true} : std::vector<bool>{})
        << "asked once, with the cube button the build allows";
    EXPECT_EQ(engine.defined, c.defined);
    EXPECT_EQ(engine.shown, c.shown);
    EXPECT_EQ(!builderLog_.empty(), c.built);
  }
}

// Each edit offers one filter per filter field, in the fields' order, made
// anew: a field the structure lacks, or one without a kind, offers none.
TEST_F(OlapReport, TheFilterDialogOffersTheFilterFieldsAnewEachTime) {
  TFilteredReport report;
  AddDim(report, "SOLD", oftDate);
  AddDim(report, "HALL", oftString);
  AddDim(report, "GUESTS", oftInteger);
  for (const char* field : {"GUESTS", "GONE", "HALL", "SOLD"}) report.GetFilterFields()->Add(field);
  auto offered = [&report] {
    std::vector<std::string> names;
    for (int32_t i = 0; i < report.FilterItems()->Count(); ++i)
      names.push_back(std::string(report.FilterItems()->FilterItem(i)->ClassName()) + " " +
                      report.FilterItems()->FilterItem(i)->FFieldName);
    return names;
  };
  ASSERT_TRUE(report.ExecuteFilters(false));
  const std::vector<std::string> expected = {"TRangeIntFilterItem GUESTS", "TDateFilterItem SOLD"};
  EXPECT_EQ(offered(), expected);
  // What the last edit chose is not carried into the next one: a new item
  // starts from its own default.
  auto start = [&report] { return static_cast<TDateFilterItem*>(report.FilterItems()->FilterItem(1))->FStartDate; };
  const TDateTime fresh = start();
  ASSERT_NE(fresh, EncodeDate(2020, 10, 1));
  static_cast<TDateFilterItem*>(report.FilterItems()->FilterItem(1))->FStartDate = EncodeDate(2020, 10, 1);
  ASSERT_TRUE(report.ExecuteFilters(false));
  EXPECT_EQ(offered(), expected);
  EXPECT_EQ(start(), fresh);
}

TEST_F(OlapReport, PrintingFromTheEngineAsksForParametersOnlyWhenRebuilding) {
  struct Case {
    const char* name;
    std::string repName, layout;
    bool rebuild;
    int32_t result;  // 1: printed; 0: the parameters were cancelled
  } cases[] = {
      {"saved report", "Sales", "layout", false, 1},
      {"rebuild asked for", "Sales", "layout", true, 0},
      {"unnamed report", "", "layout", false, 0},
      {"no layout yet", "Sales", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOlapReport report(ProgramOlapReportContext(ProgramDialogs()));
    report.FRepName = c.repName;
    report.FFRData = c.layout;
    engine.synced = 0;
    int32_t result = 0;
    engine.callbacks->PrintReport(engine.callbacks->Self, nullptr, c.rebuild, true, &result);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(engine.synced, 1) << "the structure is read back from the cube first";
  }
}

}  // namespace
}  // namespace vq
