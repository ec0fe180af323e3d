// The binding of the cube engine: the OLAP reports reach the engine only
// through the entry points below, looked up by their export names in a table
// that the engine registers under its library name (native code is never
// loaded for it). Loading binds every entry in a fixed order, initialises the
// engine once, and unloading clears every entry again. All calls come from
// the GUI thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vq {

class IInterface;
class ICubeStruct;
class TMemoryTable;
class TStream;
class TStringList;

// The signatures of the entries the program calls. Texts are zero-terminated
// 8-bit strings, the wide caption UTF-16; a result of 0 is success.
using TCubeButtonClick = void (*)(void* data, int32_t id);
struct TCubeEntryPoints {
  void (*InitLibrary)(void* appWindow) = nullptr;
  void (*InitLibraryEx)(void* appWindow, const char* iniName) = nullptr;
  void (*DoneLibrary)() = nullptr;
  void (*GetVersionNo)(char* buffer, int32_t size) = nullptr;
  void (*GetCubeError)(char* buffer, int32_t size) = nullptr;
  int32_t (*CreateCube)(int32_t* handle, IInterface* events) = nullptr;
  int32_t (*SetCubeIndex)(int32_t handle, int32_t reserved) = nullptr;
  int32_t (*DeleteCube)(int32_t handle) = nullptr;
  int32_t (*GetCubeCount)(int32_t* count) = nullptr;
  void (*GetCubeFormHandle)(int32_t handle, void** window) = nullptr;
  int32_t (*SetCallbacks)(const void* callbacks) = nullptr;
  int32_t (*DefineCubeStruct)(ICubeStruct* structure) = nullptr;
  int32_t (*SyncCubeStruct)() = nullptr;
  int32_t (*LoadCubeFromFile)(const char* fileName) = nullptr;
  int32_t (*LoadCubeFromMemTable)(TStream* structure, TStream* records) = nullptr;
  int32_t (*GetCubeTree)(TStream* tree) = nullptr;
  void (*GetChartParams)(char* buffer, int32_t size) = nullptr;
  void (*SetChartParams)(const char* params) = nullptr;
  int32_t (*GetValuesFilters)(TStream* values, bool flag) = nullptr;
  int32_t (*SetValuesFilters)(TStream* values) = nullptr;
  int32_t (*SetValuesFilter)(const char* fieldName, TStream* lines) = nullptr;
  int32_t (*GetValuesFilter)(const char* fieldName, TStream* lines) = nullptr;
  int32_t (*SetDateFilter)(const char* fieldName, double from, double to) = nullptr;
  void (*GetDateFilter)(const char* fieldName, double* from, double* to) = nullptr;
  int32_t (*SetRangeFilter)(const char* fieldName, double from, double to) = nullptr;
  int32_t (*GetDimValue)(const char* name, char* buffer, int32_t size) = nullptr;
  void (*SetCubeCaptionW)(const char16_t* caption) = nullptr;
  void (*SetGridColor)(const char* key, int32_t color) = nullptr;
  void (*SetGridFont)(const char* key, const char* fontName, int32_t color, int32_t size, int32_t style,
                      int32_t charset) = nullptr;
  void (*SetCharset)(int32_t charset) = nullptr;
  void (*GetCubeWindowPos)(int32_t* bounds) = nullptr;  // left, top, right, bottom
  void (*SetCubeWindowPos)(int32_t left, int32_t top, int32_t right, int32_t bottom) = nullptr;
  int32_t (*ShowForm)(int32_t mode, bool modal) = nullptr;
  void (*HideForm)(int32_t reserved) = nullptr;
  void (*AddButton)(int32_t id, const char* hint, const char* caption, TCubeButtonClick click, void* data,
                    TStream* icon) = nullptr;
  void (*RefreshReportList)() = nullptr;
};

// An entry as a table holds it: any function pointer, cast back to its
// signature when bound.
using TCubeEntry = void (*)();
template <class F>
TCubeEntry CubeEntry(F* function) {
  return reinterpret_cast<TCubeEntry>(function);
}

// What an engine offers: its entries by export name.
struct TCubeLibrary {
  std::vector<std::pair<std::string, TCubeEntry>> Entries;
  // The entry of that exact name; null when none.
  TCubeEntry Find(std::string_view name) const;
};

// The export names in binding order, each with whether its absence fails
// the load (65 names).
struct TCubeExport {
  const char* Name;
  bool Required;
};
const std::vector<TCubeExport>& CubeExports();

// Makes an engine loadable under a library name (the program's start-up
// does it; tests register tables lacking entries). The table must outlive
// its registration; null removes it.
void RegisterCubeLibrary(const std::string& libraryName, const TCubeLibrary* library);

// The bound entries; empty while no engine is loaded.
const TCubeEntryPoints& CubeEntries();
bool CubeLibraryLoaded();
// Put in front of every engine error text ("CubeDLL:" once the OLAP cube
// definitions are started).
extern std::string CubeErrorPrefix;
// The program's start-up: engine errors carry "CubeDLL:".
void InitCubeEngineBinding();

// True when already loaded (nothing else happens). Otherwise binds the
// registered table: an unknown library raises "Library CubeDLL.dll not
// loaded."; a missing required export unbinds everything and raises the
// translated message 6006 with the export and library names; then
// initialises the engine (with the ini name when it offers that) and
// answers false.
bool LoadCubeLibrary(const std::string& libraryName, const std::string& iniName);
// When loaded: finishes the engine (an error there is swallowed) and clears
// every entry.
void UnloadCubeLibrary();

// Raises CubeErrorPrefix + the engine's error text when code is not 0.
void CheckCubeResult(int32_t code);
std::string GetCubeErrorText();
std::string GetCubeVersion();

// Thin wrappers; each answers the engine's code unless it says it raises.
int32_t LoadCubeFromMemoryTable(const TMemoryTable& table);
int32_t SetCubeValuesFilter(const std::string& fieldName, const TStringList& values);
int32_t GetCubeValuesFilter(const std::string& fieldName, TStringList& values);
// icon: the button's picture stream, or null for none.
void AddCubeButton(int32_t id, const std::string& hint, const std::string& caption, TStream* icon,
                   TCubeButtonClick click, void* data);
void SetCubeGridFont(const std::string& key, const std::string& fontName, int32_t color, int32_t size, int32_t style,
                     int32_t charset);
// Only when the engine offers the wide caption.
void SetCubeCaptionWide(const std::u16string& caption);
// Raises on error.
std::string GetCubeDimValue(const std::string& name);

}  // namespace vq
