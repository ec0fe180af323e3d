// The option bits of a reference editor window: behaviour switches that
// system parameters, the command-line switch "fc" and the editor form decide
// together. Asked anew at every check, so a changed parameter counts at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/hook.h"

namespace vq {

// GetEditorOptions bits.
enum : uint8_t {
  eoNewItemsActive = 0x01,   // parameter 79: a new item becomes rsActive
  eoHidePages = 0x04,        // forms only: the right panel is hidden
  eoFitGridColumns = 0x08,   // forms only
  eoNoCopyOnAdd = 0x10,      // forms only: add commands never copy the selection
  eoCheckOnChange = 0x20,    // parameter 273 or switch "fc"
  eoConfirmDragMove = 0x40,  // parameter 298
  eoSwitchKeyboard = 0x80,   // parameter 305, on when the parameter is missing
};

// The system parameters the options read.
inline constexpr int32_t kParamNewItemsActive = 79;
inline constexpr int32_t kParamCheckOnChange = 273;
inline constexpr int32_t kParamConfirmDragMove = 298;
inline constexpr int32_t kParamSwitchKeyboard = 305;
// Lines of system parameter 292: patterns of properties the editor hides.
inline constexpr int32_t kParamHiddenPropPatterns = 292;

// The program's command-line arguments (without the program name); the
// manager station fills it at start-up.
inline Hook<std::vector<std::string>()> ProgramArgumentsHook{[] { return std::vector<std::string>(); }};

// Whether args hold the switch: "-" or "/" followed by name, in any case.
bool FindCmdLineSwitch(const std::vector<std::string>& args, std::string_view name);

// Reads a Boolean system parameter with its fallback.
using TParamBoolReader = bool (*)(int32_t ident, bool fallback);

// The base options: a parameter-driven bit is added unless mask holds it;
// the switch "fc" sets 0x20 whatever the mask.
uint8_t BaseEditorOptions(uint8_t mask, TParamBoolReader readParam, bool switchFc);
// The same over the system parameters and the program's arguments.
uint8_t BaseEditorOptions(uint8_t mask);

}  // namespace vq
