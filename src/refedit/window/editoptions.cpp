#include "refedit/window/editoptions.h"

#include "domain/settings/parameters.h"
#include "rtl/sysutils.h"

namespace vq {

bool FindCmdLineSwitch(const std::vector<std::string>& args, std::string_view name) {
  for (const std::string& arg : args) {
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) continue;
    if (SameText(std::string_view(arg).substr(1), name)) return true;
  }
  return false;
}

uint8_t BaseEditorOptions(uint8_t mask, TParamBoolReader readParam, bool switchFc) {
  uint8_t options = 0;
  if ((mask & eoNewItemsActive) == 0 && readParam(kParamNewItemsActive, false)) options |= eoNewItemsActive;
  if (((mask & eoCheckOnChange) == 0 && readParam(kParamCheckOnChange, false)) || switchFc) options |= eoCheckOnChange;
  if ((mask & eoConfirmDragMove) == 0 && readParam(kParamConfirmDragMove, false)) options |= eoConfirmDragMove;
  if ((mask & eoSwitchKeyboard) == 0 && readParam(kParamSwitchKeyboard, true)) options |= eoSwitchKeyboard;
  return options;
}

uint8_t BaseEditorOptions(uint8_t mask) {
  return BaseEditorOptions(mask, &GetParamBool, FindCmdLineSwitch(ProgramArgumentsHook(), "fc"));
}

}  // namespace vq
