// Our cube engine behind the binding: the entry table the OLAP reports load
// as "CubeDLL.dll". Cubes are numbered from 1 (0 is "no cube"), pivot in
// memory over the rows handed to them, and report failures as codes whose
// text the error entry gives. All calls come from the GUI thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "olap/cube/cubedll.h"
#include "olap/cube/cubelook.h"
#include "olap/cube/cubemodel.h"
#include "rtl/hook.h"
#include "rtl/intf.h"
#include "rtl/sysutils.h"

namespace vq {

// The engine's entries under their export names.
const TCubeLibrary& CubeEngineLibrary();
// Registers the engine under "CubeDLL.dll" (the manager's start-up does it).
void InstallCubeEngine();

// The cube window: the engine's _ShowForm hands it the current cube; the
// program's start-up installs the window (without one the form is not
// available).
inline Hook<void(int32_t handle, bool modal)> CubeWindowHook{
    [](int32_t, bool) { throw Exception("The cube window is not available."); }};
// What the window reads of its cube; an unknown handle raises.
struct TCubeWindowButton {
  int32_t Id = 0;
  std::string Hint, Caption;
  TCubeButtonClick Click = nullptr;
  void* Data = nullptr;
  // The glyph's picture bytes; empty for none.
  std::string Icon;
};
std::vector<TCubeWindowButton> CubeWindowButtons(int32_t handle);
// The pivot of the cube's rows as a cube tree stream's bytes.
std::string CubeWindowTree(int32_t handle);
IPtr<ICubeStruct> CubeWindowStructure(int32_t handle);
// The report's events and callback record as the cube was given them.
IInterface* CubeWindowEvents(int32_t handle);
const void* CubeWindowCallbacks(int32_t handle);
std::u16string CubeWindowCaption(int32_t handle);
// The colours, fonts and charset the report set (_SetGridColor, _SetGridFont,
// _SetCharset).
TCubeGridLook CubeWindowLook(int32_t handle);
// The members of the clicked cell by field name: _GetDimValue answers them.
void SetCubeWindowSelection(int32_t handle, const std::map<std::string, std::string>& members);
// Whether _HideForm was called since the window was shown.
bool CubeWindowHidden(int32_t handle);
bool CubeExists(int32_t handle);

}  // namespace vq
