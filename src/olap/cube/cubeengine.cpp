#include "olap/cube/cubeengine.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "olap/cube/cryptstream.h"
#include "olap/cube/cubecallbacks.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/cubemodel.h"
#include "olap/cube/memorytable.h"
#include "olap/cube/pivotcube.h"
#include "olap/sql/rowsettext.h"
#include "rtl/format.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

constexpr int32_t kFailed = 1;
constexpr const char* kEngineVersion = "1.0";

struct TEngineButton {
  int32_t Id;
  std::string Hint, Caption;
  TCubeButtonClick Click;
  void* Data;
  std::string Icon;
};

struct TEngineCube {
  // A copy of the structure last defined: the report may change or free its
  // own while the cube lives.
  IPtr<ICubeStruct> Structure;
  bool HasRows = false;
  TPivotCube Pivot;
  TCubeDimValues Filters;
  // Date and range filters by upper-case field name: the kept interval.
  std::map<std::string, std::pair<double, double>> Ranges;
  const TOlapReportCallbacks* Callbacks = nullptr;
  IInterface* Events = nullptr;
  std::u16string Caption;
  std::string ChartParams;
  int32_t Bounds[4] = {};
  std::vector<TEngineButton> Buttons;
  // The clicked cell's members by upper-case field name.
  std::map<std::string, std::string> Selection;
  bool Hidden = false;
  TCubeGridLook Look;
};

struct TEngine {
  std::map<int32_t, std::unique_ptr<TEngineCube>> Cubes;
  int32_t Current = 0;  // 0: no cube is current
  int32_t NextHandle = 1;
  std::string LastError;

  void Reset() {
    Cubes.clear();
    Current = 0;
    NextHandle = 1;
    LastError.clear();
  }
  TEngineCube& CurrentCube() {
    const auto found = Cubes.find(Current);
    if (found == Cubes.end()) throw Exception("No cube is current.");
    return *found->second;
  }
  TEngineCube* CurrentOrNull() {
    const auto found = Cubes.find(Current);
    return found == Cubes.end() ? nullptr : found->second.get();
  }
};

TEngine& Engine() {
  static TEngine engine;
  return engine;
}

// Every entry answers a code: an exception never crosses into the caller,
// its text becomes the engine's error text.
template <class F>
int32_t Guarded(F&& work) {
  try {
    work();
    return 0;
  } catch (const std::exception& e) {
    Engine().LastError = e.what();
  } catch (...) {
    Engine().LastError = "Unknown error.";
  }
  return kFailed;
}

void CopyText(const std::string& text, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string LinesOf(TStream* stream) { return stream == nullptr ? std::string() : ReadAllAsString(*stream); }

// The field's filter, added when missing.
TCubeDimValue& FilterOf(TCubeDimValues& filters, const char* fieldName) {
  if (TCubeDimValue* found = filters.FindByName(fieldName)) return *found;
  TCubeDimValue* added = filters.Add();
  added->FDimName = fieldName;
  return *added;
}

// --- library

void InitLibrary(void*) { Engine().Reset(); }
void InitLibraryEx(void*, const char*) { Engine().Reset(); }
void DoneLibrary() { Engine().Reset(); }
void GetVersionNo(char* buffer, int32_t size) { CopyText(kEngineVersion, buffer, size); }
void GetCubeError(char* buffer, int32_t size) { CopyText(Engine().LastError, buffer, size); }

// --- cubes

int32_t CreateCube(int32_t* handle, IInterface* events) {
  return Guarded([&] {
    if (handle == nullptr) throw Exception("No place for the cube handle.");
    TEngine& engine = Engine();
    auto cube = std::make_unique<TEngineCube>();
    cube->Events = events;
    *handle = engine.NextHandle++;
    engine.Cubes[*handle] = std::move(cube);
    engine.Current = *handle;
  });
}

int32_t SetCubeIndex(int32_t handle, int32_t) {
  return Guarded([&] {
    // A report clearing itself before its cube exists makes "no cube" current.
    if (handle != 0 && !Engine().Cubes.count(handle)) throw Exception(Format("Cube %d does not exist.", {handle}));
    Engine().Current = handle;
  });
}

int32_t DeleteCube(int32_t handle) {
  return Guarded([&] {
    TEngine& engine = Engine();
    if (engine.Cubes.erase(handle) == 0) throw Exception(Format("Cube %d does not exist.", {handle}));
    if (engine.Current == handle) engine.Current = 0;
  });
}

int32_t GetCubeCount(int32_t* count) {
  return Guarded([&] {
    if (count == nullptr) throw Exception("No place for the cube count.");
    *count = static_cast<int32_t>(Engine().Cubes.size());
  });
}

// The cube window is not embedded anywhere yet: no handle.
void GetCubeFormHandle(int32_t, void** window) {
  if (window != nullptr) *window = nullptr;
}

// The report's idle callback runs during the pivot's long loops; what it
// raises ends the call with its text.
int32_t SetCallbacks(const void* callbacks) {
  return Guarded([&] {
    TEngineCube& cube = Engine().CurrentCube();
    cube.Callbacks = static_cast<const TOlapReportCallbacks*>(callbacks);
    const TOlapReportCallbacks* record = cube.Callbacks;
    if (record != nullptr && record->IdleCallback != nullptr)
      cube.Pivot.SetIdle([record] { record->IdleCallback(record->Self); });
    else
      cube.Pivot.SetIdle(nullptr);
  });
}

// --- structure and data

int32_t DefineCubeStruct(ICubeStruct* structure) {
  return Guarded([&] {
    if (structure == nullptr) throw Exception("No cube structure.");
    TEngineCube& cube = Engine().CurrentCube();
    IPtr<ICubeStruct> copy = structure->Clone();
    // With rows loaded a field they lack shows now, not at the first pivot.
    if (cube.HasRows) cube.Pivot.Define(*copy);
    cube.Structure = std::move(copy);
  });
}

// The layout changes only through a definition, so the defined structure
// already holds it.
int32_t SyncCubeStruct() {
  return Guarded([] { Engine().CurrentCube(); });
}

int32_t LoadCubeFromFile(const char* fileName) {
  return Guarded([&] {
    TEngineCube& cube = Engine().CurrentCube();
    if (fileName == nullptr || *fileName == '\0') throw Exception("No cube file to load.");
    TMemoryTable table;
    LoadCubeDataFile(fileName, table);
    // The rows change only once the file was read whole.
    cube.Pivot.LoadRows(std::move(table));
    cube.HasRows = true;
    if (cube.Structure) cube.Pivot.Define(*cube.Structure);
  });
}

int32_t LoadCubeFromMemTable(TStream* structure, TStream* records) {
  return Guarded([&] {
    TEngineCube& cube = Engine().CurrentCube();
    if (structure == nullptr || records == nullptr) throw Exception("No table to load.");
    TMemoryTable table;
    table.LoadStructure(ReadAllAsString(*structure));
    table.AdoptRecords(ReadAllAsString(*records));
    cube.Pivot.LoadRows(std::move(table));
    cube.HasRows = true;
    if (cube.Structure) cube.Pivot.Define(*cube.Structure);
  });
}

int32_t GetCubeTree(TStream* tree) {
  return Guarded([&] {
    TEngineCube& cube = Engine().CurrentCube();
    if (tree == nullptr) throw Exception("No stream for the cube tree.");
    if (!cube.Structure) throw Exception("The cube has no structure.");
    if (!cube.HasRows) throw Exception("The cube has no data.");
    cube.Pivot.Define(*cube.Structure);
    cube.Pivot.SetValueFilters(cube.Filters);
    cube.Pivot.ClearRangeFilters();
    for (const auto& [field, interval] : cube.Ranges) cube.Pivot.SetRangeFilter(field, interval.first, interval.second);
    tdCubeData data;
    cube.Pivot.BuildTree(data);
    data.SaveToStream(*tree);
  });
}

// --- chart parameters (kept, no chart is drawn)

void GetChartParams(char* buffer, int32_t size) {
  const TEngineCube* cube = Engine().CurrentOrNull();
  CopyText(cube ? cube->ChartParams : std::string(), buffer, size);
}

void SetChartParams(const char* params) {
  if (TEngineCube* cube = Engine().CurrentOrNull()) cube->ChartParams = params ? params : "";
}

// --- filters

// With the flag the value filters as set (the report takes its own back);
// without it every dimension's members, the choices a filter may offer.
int32_t GetValuesFilters(TStream* values, bool filtersOnly) {
  return Guarded([&] {
    TEngineCube& cube = Engine().CurrentCube();
    if (values == nullptr) throw Exception("No stream for the filters.");
    if (filtersOnly) {
      cube.Filters.SaveToStream(*values);
      return;
    }
    if (!cube.Structure) throw Exception("The cube has no structure.");
    if (!cube.HasRows) throw Exception("The cube has no data.");
    cube.Pivot.Define(*cube.Structure);
    TCubeDimValues members;
    for (const auto& [name, captions] : cube.Pivot.DimensionMembers()) {
      TStringList list;
      for (const std::string& caption : captions) list.Add(caption);
      TCubeDimValue* entry = members.Add();
      entry->FDimName = name;
      entry->SetValues(&list);
    }
    members.SaveToStream(*values);
  });
}

int32_t SetValuesFilters(TStream* values) {
  return Guarded([&] {
    TEngineCube& cube = Engine().CurrentCube();
    if (values == nullptr) throw Exception("No filters.");
    // The caller leaves its stream at the end of what it wrote.
    values->SetPosition(0);
    cube.Filters.LoadFromStream(*values);
  });
}

int32_t SetValuesFilter(const char* fieldName, TStream* lines) {
  return Guarded([&] {
    TEngineCube& cube = Engine().CurrentCube();
    if (fieldName == nullptr || *fieldName == '\0') throw Exception("No field to filter.");
    TStringList selected;
    selected.SetText(LinesOf(lines));
    FilterOf(cube.Filters, fieldName).SetValues(&selected);
  });
}

int32_t GetValuesFilter(const char* fieldName, TStream* lines) {
  return Guarded([&] {
    const TEngineCube& cube = Engine().CurrentCube();
    if (fieldName == nullptr || lines == nullptr) throw Exception("No field to read.");
    if (const TCubeDimValue* found = cube.Filters.FindByName(fieldName)) found->GetValues()->SaveToStream(*lines);
  });
}

// A date filter is a range over the date-times' days; the field is checked
// against the rows when they are there, else at the pivot.
void SetRange(const char* fieldName, double from, double to) {
  TEngineCube& cube = Engine().CurrentCube();
  if (fieldName == nullptr || *fieldName == '\0') throw Exception("No field to filter.");
  if (cube.HasRows) cube.Pivot.SetRangeFilter(fieldName, from, to);
  cube.Ranges[UpperCase(fieldName)] = {from, to};
}

int32_t SetDateFilter(const char* fieldName, double from, double to) {
  return Guarded([&] { SetRange(fieldName, from, to); });
}

// Zeros for a field without a filter.
void GetDateFilter(const char* fieldName, double* from, double* to) {
  std::pair<double, double> interval{0, 0};
  if (const TEngineCube* cube = Engine().CurrentOrNull(); cube != nullptr && fieldName != nullptr)
    if (const auto found = cube->Ranges.find(UpperCase(fieldName)); found != cube->Ranges.end())
      interval = found->second;
  if (from != nullptr) *from = interval.first;
  if (to != nullptr) *to = interval.second;
}

int32_t SetRangeFilter(const char* fieldName, double from, double to) {
  return Guarded([&] { SetRange(fieldName, from, to); });
}

// The member of the cell clicked last in the cube window.
int32_t GetDimValue(const char* name, char* buffer, int32_t size) {
  CopyText(std::string(), buffer, size);
  return Guarded([&] {
    const TEngineCube& cube = Engine().CurrentCube();
    const auto found = cube.Selection.find(UpperCase(name ? name : ""));
    if (found == cube.Selection.end())
      throw Exception(Format("No member of %s is selected.", {std::string(name ? name : "")}));
    CopyText(found->second, buffer, size);
  });
}

// --- the cube window's settings, kept per cube

void SetCubeCaptionW(const char16_t* caption) {
  if (TEngineCube* cube = Engine().CurrentOrNull()) cube->Caption = caption ? caption : u"";
}
void SetGridColor(const char* key, int32_t color) {
  if (TEngineCube* cube = Engine().CurrentOrNull(); cube != nullptr && key != nullptr) cube->Look.Colors[key] = color;
}
void SetGridFont(const char* key, const char* fontName, int32_t color, int32_t size, int32_t style, int32_t charset) {
  if (TEngineCube* cube = Engine().CurrentOrNull(); cube != nullptr && key != nullptr)
    cube->Look.Fonts[key] = {fontName ? fontName : "", color, size, style, charset};
}
void SetCharset(int32_t charset) {
  if (TEngineCube* cube = Engine().CurrentOrNull()) cube->Look.Charset = charset;
}

void GetCubeWindowPos(int32_t* bounds) {
  const TEngineCube* cube = Engine().CurrentOrNull();
  if (bounds == nullptr) return;
  for (int i = 0; i < 4; ++i) bounds[i] = cube ? cube->Bounds[i] : 0;
}

void SetCubeWindowPos(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (TEngineCube* cube = Engine().CurrentOrNull()) {
    cube->Bounds[0] = left;
    cube->Bounds[1] = top;
    cube->Bounds[2] = right;
    cube->Bounds[3] = bottom;
  }
}

int32_t ShowForm(int32_t, bool modal) {
  return Guarded([modal] {
    TEngineCube& cube = Engine().CurrentCube();
    cube.Hidden = false;
    CubeWindowHook(Engine().Current, modal);
  });
}

void HideForm(int32_t) {
  if (TEngineCube* cube = Engine().CurrentOrNull()) cube->Hidden = true;
}

void AddButton(int32_t id, const char* hint, const char* caption, TCubeButtonClick click, void* data, TStream* icon) {
  if (TEngineCube* cube = Engine().CurrentOrNull())
    cube->Buttons.push_back(
        {id, hint ? hint : "", caption ? caption : "", click, data, icon ? ReadAllAsString(*icon) : std::string()});
}

void RefreshReportList() {}

// The exports the program binds but never calls: they only have to exist.
void NotCalled() {}

}  // namespace

const TCubeLibrary& CubeEngineLibrary() {
  static const TCubeLibrary library = [] {
    const std::map<std::string, TCubeEntry> called = {
        {"_InitLibrary", CubeEntry(&InitLibrary)},
        {"_InitLibraryEx", CubeEntry(&InitLibraryEx)},
        {"_DoneLibrary", CubeEntry(&DoneLibrary)},
        {"_GetVersionNo", CubeEntry(&GetVersionNo)},
        {"_GetCubeError", CubeEntry(&GetCubeError)},
        {"_CreateCube", CubeEntry(&CreateCube)},
        {"_SetCubeIndex", CubeEntry(&SetCubeIndex)},
        {"_DeleteCube", CubeEntry(&DeleteCube)},
        {"_GetCubeCount", CubeEntry(&GetCubeCount)},
        {"_GetCubeFormHandle", CubeEntry(&GetCubeFormHandle)},
        {"_SetCallbacks", CubeEntry(&SetCallbacks)},
        {"_DefineCubeStruct", CubeEntry(&DefineCubeStruct)},
        {"_SyncCubeStruct", CubeEntry(&SyncCubeStruct)},
        {"_LoadCubeFromFile", CubeEntry(&LoadCubeFromFile)},
        {"_LoadCubeFromMemTable", CubeEntry(&LoadCubeFromMemTable)},
        {"_GetCubeTree", CubeEntry(&GetCubeTree)},
        {"_GetChartParams", CubeEntry(&GetChartParams)},
        {"_SetChartParams", CubeEntry(&SetChartParams)},
        {"_GetValuesFilters", CubeEntry(&GetValuesFilters)},
        {"_SetValuesFilters", CubeEntry(&SetValuesFilters)},
        {"_SetValuesFilter", CubeEntry(&SetValuesFilter)},
        {"_GetValuesFilter", CubeEntry(&GetValuesFilter)},
        {"_SetDateFilter", CubeEntry(&SetDateFilter)},
        {"_GetDateFilter", CubeEntry(&GetDateFilter)},
        {"_SetRangeFilter", CubeEntry(&SetRangeFilter)},
        {"_GetDimValue", CubeEntry(&GetDimValue)},
        {"_SetCubeCaptionW", CubeEntry(&SetCubeCaptionW)},
        {"_SetGridColor", CubeEntry(&SetGridColor)},
        {"_SetGridFont", CubeEntry(&SetGridFont)},
        {"_SetCharset", CubeEntry(&SetCharset)},
        {"_GetCubeWindowPos", CubeEntry(&GetCubeWindowPos)},
        {"_SetCubeWindowPos", CubeEntry(&SetCubeWindowPos)},
        {"_ShowForm", CubeEntry(&ShowForm)},
        {"_HideForm", CubeEntry(&HideForm)},
        {"_AddButton", CubeEntry(&AddButton)},
        {"_RefreshReportList", CubeEntry(&RefreshReportList)},
    };
    TCubeLibrary table;
    for (const TCubeExport& e : CubeExports()) {
      const auto found = called.find(e.Name);
      table.Entries.emplace_back(e.Name, found != called.end() ? found->second : CubeEntry(&NotCalled));
    }
    return table;
  }();
  return library;
}

void InstallCubeEngine() { RegisterCubeLibrary("CubeDLL.dll", &CubeEngineLibrary()); }

namespace {
TEngineCube& CubeOf(int32_t handle) {
  const auto found = Engine().Cubes.find(handle);
  if (found == Engine().Cubes.end()) throw Exception(Format("Cube %d does not exist.", {handle}));
  return *found->second;
}
}  // namespace

std::vector<TCubeWindowButton> CubeWindowButtons(int32_t handle) {
  std::vector<TCubeWindowButton> buttons;
  for (const TEngineButton& b : CubeOf(handle).Buttons)
    buttons.push_back({b.Id, b.Hint, b.Caption, b.Click, b.Data, b.Icon});
  return buttons;
}

std::string CubeWindowTree(int32_t handle) {
  const int32_t current = Engine().Current;
  Engine().Current = handle;
  TMemoryStream tree;
  const int32_t code = GetCubeTree(&tree);
  Engine().Current = current;
  if (code != 0) throw Exception(Engine().LastError);
  return ReadAllAsString(tree);
}

IPtr<ICubeStruct> CubeWindowStructure(int32_t handle) { return CubeOf(handle).Structure; }
IInterface* CubeWindowEvents(int32_t handle) { return CubeOf(handle).Events; }
const void* CubeWindowCallbacks(int32_t handle) { return CubeOf(handle).Callbacks; }
std::u16string CubeWindowCaption(int32_t handle) { return CubeOf(handle).Caption; }
TCubeGridLook CubeWindowLook(int32_t handle) { return CubeOf(handle).Look; }
void SetCubeWindowSelection(int32_t handle, const std::map<std::string, std::string>& members) {
  TEngineCube& cube = CubeOf(handle);
  cube.Selection.clear();
  for (const auto& [name, value] : members) cube.Selection[UpperCase(name)] = value;
}
bool CubeWindowHidden(int32_t handle) { return CubeOf(handle).Hidden; }
bool CubeExists(int32_t handle) { return Engine().Cubes.count(handle) > 0; }

}  // namespace vq
