// The windows cash screens are built from: selectors (pages of buttons in
// groups under selector types) and the menu tree below selector group 40,
// function keys, screen forms with their variants, and form schemes with
// their scripts. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "refedit/window/refeditreg.h"
#include "rtl/hook.h"

namespace vq {

// A tool command a window adds to its bar: its name, caption, place among
// the bar's commands and placement flags (1 also in the tree's popup menu,
// 2 also in the list's, each at the command's place when that is not -1).
struct TFormToolCommand {
  const char* Name;
  const char* Caption;
  int Position;
  uint8_t Flags;
  // The tool image of the command's button (ToolImageIndexHook); none when null.
  const char* ImageName = nullptr;
  // The command's key ("Ctrl+U"); none when null.
  const char* Shortcut = nullptr;
};

// The tool commands of a window, as its view and tests drive them.
class IFormToolCommands {
 public:
  virtual ~IFormToolCommands() = default;
  virtual std::vector<TFormToolCommand> ToolCommands() const = 0;
  // The command's state for the selection; the state of the last update is
  // its starting point (visible and enabled keep what they were given).
  virtual void UpdateToolCommand(std::string_view name, bool& visible, bool& enabled) = 0;
  // Runs the command; false when it did nothing.
  virtual bool ExecuteToolCommand(std::string_view name) = 0;
};

// The selector group the menu tree starts at.
inline constexpr int32_t kMenuTreeRootGroup = 40;

// The form of that name among these editors (exact case); null otherwise.
TRefEditFormClass FindCashScreenForm(std::string_view name);

}  // namespace vq
