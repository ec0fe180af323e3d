#include "olap/cube/cubedll.h"

#include <cstring>
#include <map>

#include "core/text/localize.h"
#include "olap/cube/cubeconsts.h"
#include "olap/cube/cubedata.h"
#include "olap/cube/memorytable.h"
#include "rtl/format.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {

std::string CubeErrorPrefix;

void InitCubeEngineBinding() { CubeErrorPrefix = "CubeDLL:"; }

namespace {

struct TCubeBinding {
  bool Loaded = false;
  TCubeEntryPoints Entries;
};

TCubeBinding& Binding() {
  static TCubeBinding binding;
  return binding;
}

std::map<std::string, const TCubeLibrary*>& Libraries() {
  static std::map<std::string, const TCubeLibrary*> libraries;
  return libraries;
}

// Where each called export lands; the others are bound only to prove they exist.
template <class F>
void Bind(TCubeEntry entry, F*& slot) {
  slot = reinterpret_cast<F*>(entry);
}

void BindCalled(const std::string& name, TCubeEntry entry, TCubeEntryPoints& e) {
  static const std::map<std::string, void (*)(TCubeEntry, TCubeEntryPoints&)> kSlots = {
      {"_InitLibrary", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.InitLibrary); }},
      {"_InitLibraryEx", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.InitLibraryEx); }},
      {"_DoneLibrary", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.DoneLibrary); }},
      {"_GetVersionNo", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetVersionNo); }},
      {"_GetCubeError", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetCubeError); }},
      {"_CreateCube", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.CreateCube); }},
      {"_SetCubeIndex", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetCubeIndex); }},
      {"_DeleteCube", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.DeleteCube); }},
      {"_GetCubeCount", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetCubeCount); }},
      {"_GetCubeFormHandle", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetCubeFormHandle); }},
      {"_SetCallbacks", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetCallbacks); }},
      {"_DefineCubeStruct", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.DefineCubeStruct); }},
      {"_SyncCubeStruct", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SyncCubeStruct); }},
      {"_LoadCubeFromFile", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.LoadCubeFromFile); }},
      {"_LoadCubeFromMemTable", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.LoadCubeFromMemTable); }},
      {"_GetCubeTree", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetCubeTree); }},
      {"_GetChartParams", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetChartParams); }},
      {"_SetChartParams", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetChartParams); }},
      {"_GetValuesFilters", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetValuesFilters); }},
      {"_SetValuesFilters", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetValuesFilters); }},
      {"_SetValuesFilter", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetValuesFilter); }},
      {"_GetValuesFilter", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetValuesFilter); }},
      {"_SetDateFilter", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetDateFilter); }},
      {"_GetDateFilter", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetDateFilter); }},
      {"_SetRangeFilter", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetRangeFilter); }},
      {"_GetDimValue", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetDimValue); }},
      {"_SetCubeCaptionW", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetCubeCaptionW); }},
      {"_SetGridColor", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetGridColor); }},
      {"_SetGridFont", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetGridFont); }},
      {"_SetCharset", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetCharset); }},
      {"_GetCubeWindowPos", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.GetCubeWindowPos); }},
      {"_SetCubeWindowPos", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.SetCubeWindowPos); }},
      {"_ShowForm", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.ShowForm); }},
      {"_HideForm", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.HideForm); }},
      {"_AddButton", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.AddButton); }},
      {"_RefreshReportList", [](TCubeEntry f, TCubeEntryPoints& p) { Bind(f, p.RefreshReportList); }},
  };
  if (auto it = kSlots.find(name); it != kSlots.end()) it->second(entry, e);
}

// A required entry the binding guarantees; calling one that a test table
// left out would be a defect of the binding.
template <class F>
F* Required(F* entry) {
  if (entry == nullptr) throw Exception(GetCubeConst(6003));
  return entry;
}

// A text buffer of the engine, zeroed, read up to its first zero byte.
template <class Fill>
std::string ReadEngineText(int32_t size, Fill&& fill) {
  std::string buffer(static_cast<size_t>(size), '\0');
  fill(buffer.data(), size);
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

}  // namespace

TCubeEntry TCubeLibrary::Find(std::string_view name) const {
  for (const auto& [entryName, entry] : Entries)
    if (entryName == name) return entry;
  return nullptr;
}

const std::vector<TCubeExport>& CubeExports() {
  static const std::vector<TCubeExport> kExports = {
      {"@INITDLL", true},
      {"@DONEDLL", true},
      {"_InitLibrary", true},
      {"_InitLibraryEx", false},
      {"_DoneLibrary", true},
      {"_GetCubeFormHandle", true},
      {"_InitCube", true},
      {"_DoneCube", true},
      {"_GetCubeCount", true},
      {"_CreateCube", true},
      {"_GetCubeIndex", true},
      {"_SetCubeIndex", true},
      {"_DeleteCube", true},
      {"_GetVersionNo", true},
      {"_GetCubeError", true},
      {"_DefineCubeStruct", true},
      {"_SyncCubeStruct", true},
      {"_LoadCubeFromDBF", true},
      {"_LoadCubeFromADO", true},
      {"_LoadCubeFromADOEx", true},
      {"_LoadCubeFromBDE", true},
      {"_LoadCubeFromBDEPrm", true},
      {"_LoadCubeFromMemTable", true},
      {"_LoadCubeFromIB", true},
      {"_LoadCubeFromIBPrm", true},
      {"_LoadCubeFromDBX", true},
      {"_LoadCubeFromProvider", true},
      {"_LoadCubeFromXMLData", true},
      {"_LoadCubeFromDP", true},
      {"_ReloadCube", true},
      {"_SaveCubeToStream", true},
      {"_LoadCubeFromFile", true},
      {"_ExportToHTML", true},
      {"_GetCubeTree", true},
      {"_GetValuesFilter", true},
      {"_GetValuesFilters", true},
      {"_SetValuesFilters", true},
      {"_SetCallbacks", true},
      {"_SetDateFilter", true},
      {"_GetDateFilter", true},
      {"_SetRangeFilter", true},
      {"_SetValuesFilter", true},
      {"_Edit", true},
      {"_ShowForm", true},
      {"_HideForm", true},
      {"_BringCubeToFront", true},
      {"_Navigation", true},
      {"_GetCubeWindowPos", true},
      {"_SetCubeWindowPos", true},
      {"_GetBorderIcons", true},
      {"_SetBorderIcons", true},
      {"_HideToolbar", true},
      {"_SetGridColor", true},
      {"_SetCharset", true},
      {"_SetCubeCaption", true},
      {"_SetCubeCaptionW", false},
      {"_SetGridFont", true},
      {"_AddButton", true},
      {"_DeleteButton", true},
      {"_ExecuteButton", true},
      {"_EnableButton", true},
      {"_RefreshReportList", true},
      {"_GetDimValue", true},
      {"_GetChartParams", false},
      {"_SetChartParams", false},
  };
  return kExports;
}

void RegisterCubeLibrary(const std::string& libraryName, const TCubeLibrary* library) {
  if (library == nullptr)
    Libraries().erase(libraryName);
  else
    Libraries()[libraryName] = library;
}

const TCubeEntryPoints& CubeEntries() { return Binding().Entries; }
bool CubeLibraryLoaded() { return Binding().Loaded; }

bool LoadCubeLibrary(const std::string& libraryName, const std::string& iniName) {
  TCubeBinding& binding = Binding();
  if (binding.Loaded) return true;
  const auto found = Libraries().find(libraryName);
  if (found == Libraries().end()) throw Exception("Library CubeDLL.dll not loaded.");
  binding.Loaded = true;
  TCubeEntryPoints entries;
  for (const TCubeExport& e : CubeExports()) {
    const TCubeEntry entry = found->second->Find(e.Name);
    if (entry == nullptr && e.Required) {
      // Later calls would go through empty entries: leave nothing half bound.
      binding = TCubeBinding{};
      throw Exception(
          Format(Translate(GetCubeConst(sCubeNoEntryPoint)), {TVarRec(std::string(e.Name)), TVarRec(libraryName)}));
    }
    if (entry != nullptr) BindCalled(e.Name, entry, entries);
  }
  binding.Entries = entries;
  if (entries.InitLibraryEx != nullptr)
    entries.InitLibraryEx(nullptr, iniName.c_str());
  else
    entries.InitLibrary(nullptr);
  return false;
}

void UnloadCubeLibrary() {
  TCubeBinding& binding = Binding();
  if (!binding.Loaded) return;
  binding.Loaded = false;
  const TCubeEntryPoints entries = binding.Entries;
  binding.Entries = TCubeEntryPoints{};
  try {
    entries.DoneLibrary();
  } catch (...) {
    // Finishing is best effort: the program goes on without the engine.
  }
}

std::string GetCubeErrorText() {
  return ReadEngineText(1024, [](char* buffer, int32_t size) { Required(CubeEntries().GetCubeError)(buffer, size); });
}

std::string GetCubeVersion() {
  return ReadEngineText(40, [](char* buffer, int32_t size) { Required(CubeEntries().GetVersionNo)(buffer, size); });
}

void CheckCubeResult(int32_t code) {
  if (code != 0) throw Exception(CubeErrorPrefix + GetCubeErrorText());
}

int32_t LoadCubeFromMemoryTable(const TMemoryTable& table) {
  TStringStream structure(table.SaveStructure());
  TStringStream records(table.Records());
  return Required(CubeEntries().LoadCubeFromMemTable)(&structure, &records);
}

int32_t SetCubeValuesFilter(const std::string& fieldName, const TStringList& values) {
  TMemoryStream lines;
  values.SaveToStream(lines);
  return Required(CubeEntries().SetValuesFilter)(fieldName.c_str(), &lines);
}

int32_t GetCubeValuesFilter(const std::string& fieldName, TStringList& values) {
  TMemoryStream lines;
  const int32_t code = Required(CubeEntries().GetValuesFilter)(fieldName.c_str(), &lines);
  std::string text;
  StreamToString(lines, text);
  values.SetText(text);
  return code;
}

void AddCubeButton(int32_t id, const std::string& hint, const std::string& caption, TStream* icon,
                   TCubeButtonClick click, void* data) {
  Required(CubeEntries().AddButton)(id, hint.c_str(), caption.c_str(), click, data, icon);
}

void SetCubeGridFont(const std::string& key, const std::string& fontName, int32_t color, int32_t size, int32_t style,
                     int32_t charset) {
  Required(CubeEntries().SetGridFont)(key.c_str(), fontName.c_str(), color, size, style, charset);
}

void SetCubeCaptionWide(const std::u16string& caption) {
  if (CubeEntries().SetCubeCaptionW != nullptr) CubeEntries().SetCubeCaptionW(caption.c_str());
}

std::string GetCubeDimValue(const std::string& name) {
  std::string value;
  int32_t code = 0;
  value = ReadEngineText(1024, [&](char* buffer, int32_t size) {
    code = Required(CubeEntries().GetDimValue)(name.c_str(), buffer, size);
  });
  CheckCubeResult(code);
  return value;
}

void TCubeDimValues::LoadFromCube(bool flag) {
  TMemoryStream stream;
  CheckCubeResult(Required(CubeEntries().GetValuesFilters)(&stream, flag));
  stream.SetPosition(0);
  LoadFromStream(stream);
}

void TCubeDimValues::SaveToCube() const {
  TMemoryStream stream;
  SaveToStream(stream);
  CheckCubeResult(Required(CubeEntries().SetValuesFilters)(&stream));
}

}  // namespace vq
