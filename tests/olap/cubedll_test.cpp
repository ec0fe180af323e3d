// The engine binding against engine tables that lack entries: the binding
// order, the mended failure of a missing export, load-once, error texts and
// the wrappers' streams.
#include "olap/cube/cubedll.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "olap/cube/cubedata.h"
#include "olap/cube/memorytable.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

// What the fake engine saw, and what it answers.
struct TFakeEngine {
  int initCalls = 0;
  int initExCalls = 0;
  std::string iniName;
  int doneCalls = 0;
  bool doneRaises = false;
  std::string errorText = "Value 'X' not found in dimension 'Dish'.";
  int32_t dimValueCode = 0;
  std::string filterField, filterLines, valuesFilters;
  std::string structureBytes, recordBytes;
  std::u16string caption;
  bool filtersFlag = false;
};
TFakeEngine fake;

void InitLibrary(void*) { ++fake.initCalls; }
void InitLibraryEx(void*, const char* ini) {
  ++fake.initExCalls;
  fake.iniName = ini;
}
void DoneLibrary() {
  ++fake.doneCalls;
  if (fake.doneRaises) throw Exception("engine busy");
}
void GetVersionNo(char* buffer, int32_t size) { std::strncpy(buffer, "1.0.7", size - 1); }
void GetCubeError(char* buffer, int32_t size) { std::strncpy(buffer, fake.errorText.c_str(), size - 1); }
int32_t GetDimValue(const char* name, char* buffer, int32_t size) {
  std::strncpy(buffer, (std::string("value of ") + name).c_str(), size - 1);
  return fake.dimValueCode;
}
std::string Content(TStream* stream) {
  std::string text;
  StreamToString(*stream, text);
  return text;
}
int32_t SetValuesFilter(const char* field, TStream* lines) {
  fake.filterField = field;
  fake.filterLines = Content(lines);
  return 0;
}
int32_t GetValuesFilter(const char*, TStream* lines) {
  lines->WriteBuffer("b\r\na\r\n", 6);
  return 0;
}
int32_t SetValuesFilters(TStream* values) {
  fake.valuesFilters = Content(values);
  return 0;
}
int32_t GetValuesFilters(TStream* values, bool flag) {
  fake.filtersFlag = flag;
  StringToStream(*values, fake.valuesFilters);
  values->Seek(0, soEnd);
  return 0;
}
int32_t LoadCubeFromMemTable(TStream* structure, TStream* records) {
  fake.structureBytes = Content(structure);
  fake.recordBytes = Content(records);
  return 0;
}
void SetCubeCaptionW(const char16_t* caption) { fake.caption = caption; }
void Bound() {}

// The full engine, less the named entries.
TCubeLibrary EngineWithout(const std::set<std::string>& missing) {
  const std::vector<std::pair<std::string, TCubeEntry>> real = {
      {"_InitLibrary", CubeEntry(&InitLibrary)},
      {"_InitLibraryEx", CubeEntry(&InitLibraryEx)},
      {"_DoneLibrary", CubeEntry(&DoneLibrary)},
      {"_GetVersionNo", CubeEntry(&GetVersionNo)},
      {"_GetCubeError", CubeEntry(&GetCubeError)},
      {"_GetDimValue", CubeEntry(&GetDimValue)},
      {"_SetValuesFilter", CubeEntry(&SetValuesFilter)},
      {"_GetValuesFilter", CubeEntry(&GetValuesFilter)},
      {"_SetValuesFilters", CubeEntry(&SetValuesFilters)},
      {"_GetValuesFilters", CubeEntry(&GetValuesFilters)},
      {"_LoadCubeFromMemTable", CubeEntry(&LoadCubeFromMemTable)},
      {"_SetCubeCaptionW", CubeEntry(&SetCubeCaptionW)},
  };
  TCubeLibrary library;
  for (const TCubeExport& e : CubeExports()) {
    if (missing.count(e.Name)) continue;
    TCubeEntry entry = CubeEntry(&Bound);
    for (const auto& [name, function] : real)
      if (name == e.Name) entry = function;
    library.Entries.emplace_back(e.Name, entry);
  }
  return library;
}

class CubeBinding : public ::testing::Test {
 protected:
  void Use(const TCubeLibrary& library) {
    library_ = library;
    RegisterCubeLibrary("CubeDLL.dll", &library_);
  }
  ~CubeBinding() override {
    UnloadCubeLibrary();
    RegisterCubeLibrary("CubeDLL.dll", nullptr);
    CubeErrorPrefix = savedPrefix_;
    fake = TFakeEngine{};
  }
  TCubeLibrary library_;
  std::string savedPrefix_ = CubeErrorPrefix;
};

TEST(CubeExportList, SixtyFiveNamesFourOptional) {
  const auto& exports = CubeExports();
  EXPECT_EQ(exports.size(), 65u);
  std::set<std::string> names, optional;
  for (const TCubeExport& e : exports) {
    names.insert(e.Name);
    if (!e.Required) optional.insert(e.Name);
  }
  EXPECT_EQ(names.size(), 65u);
  EXPECT_EQ(optional,
            (std::set<std::string>{"_InitLibraryEx", "_SetCubeCaptionW", "_GetChartParams", "_SetChartParams"}));
  EXPECT_STREQ(exports.front().Name, "@INITDLL");
  EXPECT_STREQ(exports.back().Name, "_SetChartParams");
}

TEST_F(CubeBinding, LoadsOnceWithTheIniName) {
  Use(EngineWithout({}));
  EXPECT_FALSE(LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini"));
  EXPECT_TRUE(CubeLibraryLoaded());
  EXPECT_EQ(fake.initExCalls, 1);
  EXPECT_EQ(fake.iniName, "CubeDLL.ini");
  EXPECT_EQ(fake.initCalls, 0);
  EXPECT_TRUE(LoadCubeLibrary("CubeDLL.dll", "other.ini"));
  EXPECT_EQ(fake.initExCalls, 1);
  EXPECT_EQ(GetCubeVersion(), "1.0.7");
}

TEST_F(CubeBinding, OptionalEntriesMayBeMissing) {
  Use(EngineWithout({"_InitLibraryEx", "_GetChartParams", "_SetChartParams", "_SetCubeCaptionW"}));
  EXPECT_FALSE(LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini"));
  EXPECT_EQ(fake.initCalls, 1);
  EXPECT_EQ(fake.initExCalls, 0);
  EXPECT_EQ(CubeEntries().GetChartParams, nullptr);
  EXPECT_EQ(CubeEntries().SetChartParams, nullptr);
  SetCubeCaptionWide(u"Sales");
  EXPECT_EQ(fake.caption, u"");
}

TEST_F(CubeBinding, MissingRequiredEntryLeavesNothingBound) {
  struct Case {
    std::set<std::string> missing;
    const char* reported;  // the first in binding order
  };
  const Case cases[] = {
      {{"_EnableButton"}, "_EnableButton"},
      {{"@INITDLL"}, "@INITDLL"},
      {{"_GetDimValue", "_DoneLibrary"}, "_DoneLibrary"},
      {{"_RefreshReportList", "_LoadCubeFromMemTable"}, "_LoadCubeFromMemTable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reported);
    Use(EngineWithout(c.missing));
    try {
      LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
      ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string("The procedure entry point ") + c.reported +
                                 " could not be located in the dynamic library CubeDLL.dll.");
    }
    EXPECT_FALSE(CubeLibraryLoaded());
    EXPECT_EQ(CubeEntries().InitLibrary, nullptr);
    EXPECT_EQ(CubeEntries().DoneLibrary, nullptr);
    EXPECT_EQ(fake.initCalls + fake.initExCalls, 0);
    // Calls after the failure raise instead of going through empty entries.
    EXPECT_THROW(GetCubeDimValue("Dish"), Exception);
  }
}

TEST_F(CubeBinding, UnknownLibraryLoadsNothing) {
  Use(EngineWithout({}));
  try {
    LoadCubeLibrary("Other.dll", "CubeDLL.ini");
    ADD_FAILURE() << "loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Library CubeDLL.dll not loaded.");
  }
  EXPECT_FALSE(CubeLibraryLoaded());
}

TEST_F(CubeBinding, UnloadFinishesTheEngineEvenWhenItRaises) {
  for (bool raises : {false, true}) {
    SCOPED_TRACE(raises);
    Use(EngineWithout({}));
    fake.doneRaises = raises;
    fake.doneCalls = 0;
    LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
    EXPECT_NO_THROW(UnloadCubeLibrary());
    EXPECT_EQ(fake.doneCalls, 1);
    EXPECT_FALSE(CubeLibraryLoaded());
    EXPECT_EQ(CubeEntries().GetCubeError, nullptr);
    UnloadCubeLibrary();
    EXPECT_EQ(fake.doneCalls, 1);
  }
}

TEST_F(CubeBinding, EngineErrorsCarryThePrefixWithoutASpace) {
  Use(EngineWithout({}));
  LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
  CubeErrorPrefix = "CubeDLL:";
  EXPECT_NO_THROW(CheckCubeResult(0));
  try {
    CheckCubeResult(17);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "CubeDLL:Value 'X' not found in dimension 'Dish'.");
  }
  EXPECT_EQ(GetCubeDimValue("Dish"), "value of Dish");
  fake.dimValueCode = 3;
  EXPECT_THROW(GetCubeDimValue("Dish"), Exception);
}

TEST_F(CubeBinding, ErrorTextStopsAtItsBufferSize) {
  Use(EngineWithout({}));
  LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
  fake.errorText = std::string(3000, 'e');
  EXPECT_EQ(GetCubeErrorText().size(), 1023u);
}

TEST_F(CubeBinding, WrappersPassLinesAndStreams) {
  Use(EngineWithout({}));
  LoadCubeLibrary("CubeDLL.dll", "CubeDLL.ini");
  TStringList lines;
  lines.Add("Soup");
  lines.Add("Tea");
  EXPECT_EQ(SetCubeValuesFilter("Dish", lines), 0);
  EXPECT_EQ(fake.filterField, "Dish");
  EXPECT_EQ(fake.filterLines, "Soup\r\nTea\r\n");
  TStringList back;
  EXPECT_EQ(GetCubeValuesFilter("Dish", back), 0);
  EXPECT_EQ(back.Text(), "b\r\na\r\n");

  TCubeDimValues values;
  TCubeDimValue* hall = values.Add();
  hall->FDimName = "Hall";
  hall->GetValues()->Add("Terrace");
  values.SaveToCube();
  EXPECT_EQ(fake.valuesFilters, values.SaveToString());
  TCubeDimValues read;
  read.LoadFromCube(true);
  EXPECT_TRUE(fake.filtersFlag);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Item(0)->GetValues()->Text(), "Terrace\r\n");

  TMemoryTable table;
  table.SetFieldDefs({{.Name = "Dish", .DataType = 1, .Size = 10}});
  table.Append();
  table.SetValue(0, Variant(std::string("Soup")));
  table.Post();
  EXPECT_EQ(LoadCubeFromMemoryTable(table), 0);
  EXPECT_EQ(fake.structureBytes, table.SaveStructure());
  EXPECT_EQ(fake.recordBytes, table.Records());

  SetCubeCaptionWide(u"Продажи");
  EXPECT_EQ(fake.caption, u"Продажи");
}

}  // namespace
}  // namespace vq
