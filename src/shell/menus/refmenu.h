// The reference-book menu of the manager station as data: every entry of
// the "References" bar with its Tag (RefNo in the low 16 bits, privilege in
// the high 16 bits) and its target, and the headless model that decides
// each item's enabled and visible state: the rights pass, the parameter-
// driven items and the menu state update. Entries whose target the program
// does not have yet stay disabled with their caption. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

enum class TRefMenuKind : uint8_t { Submenu, Button, Separator };

// Flags of an entry.
enum : uint8_t {
  rmNeverShown = 0x01,
  // Hidden in the form; the rights pass shows it when its rights hold.
  rmHiddenAtCreation = 0x02,
  // A submenu that fills itself when opened (never hidden for being empty).
  rmSelfFilling = 0x04,
  // The handler checks the Tag's privilege before any work.
  rmCheckPrivilege = 0x08,
};

// A target starting with '!' is a command of the menu itself; any other
// non-empty target is the class name of an editor form.
struct TRefMenuEntry {
  uint8_t Depth;
  TRefMenuKind Kind;
  const char* Name;
  const char* Caption;
  uint16_t RefNo;
  uint16_t Privilege;
  const char* Target;
  uint8_t Mode;
  uint8_t Flags;
  uint32_t Tag() const { return (static_cast<uint32_t>(Privilege) << 16) | RefNo; }
  bool IsCommand() const { return Target[0] == '!'; }
};

// The menu in order; a separator is a group break before the next entry.
std::span<const TRefMenuEntry> RefMenuEntries();

// The menu-state commands of the menu itself.
inline constexpr const char* kCmdSyncOn = "!SyncOn";
inline constexpr const char* kCmdSyncOff = "!SyncOff";
inline constexpr const char* kCmdRecalcAllPrices = "!RecalcAllPrices";
inline constexpr const char* kCmdTeamViewer = "!TeamViewer";
inline constexpr const char* kCmdDataBackup = "!DataBackup";
inline constexpr const char* kCmdDataRestore = "!DataRestore";
inline constexpr const char* kCmdSQLExchange = "!SQLExchange";
inline constexpr const char* kCmdOrbilinkExport = "!OrbilinkExport";
inline constexpr const char* kCmdSystemInfo = "!SystemInfo";
inline constexpr const char* kCmdStylesEditor = "!StylesEditor";
// Server commands: custom properties of a reporting server item, and the cube recalculation.
inline constexpr const char* kCmdSaveReferences = "!SaveReferences";
inline constexpr const char* kCmdCollectMidData = "!CollectMidData";
inline constexpr const char* kCmdDebugOn = "!DebugOn";
inline constexpr const char* kCmdDebugOff = "!DebugOff";
inline constexpr const char* kCmdSyncRefsRequests = "!SyncRefsRequests";
inline constexpr const char* kCmdRecalcAllCubes = "!RecalcAllCubes";
// Windows of the menu that are no reference editors.
inline constexpr const char* kFormInspectorSettings = "TfmSettings";
inline constexpr const char* kFormDebugConsole = "TfmViewDebugConsole";

// What the menu state update reads from the program.
struct TRefMenuInputs {
  // The command-line switches "debug" and "disablePlugins".
  bool Debug = false;
  bool DisablePlugins = false;
  // System parameter 84: a disabled item is hidden rather than greyed.
  bool HideDisabled = false;
  // The rights pass's question for a non-zero Tag.
  std::function<bool(uint32_t tag)> TagAllowed = [](uint32_t) { return true; };
  std::function<bool(int32_t privilege)> HasPrivilege = [](int32_t) { return true; };
  // The user holds the update privilege of the cash-groups collection (94).
  bool SyncAllowed = false;
  // A Boolean system parameter, or one of its usable exceptions, is on.
  std::function<bool(int32_t parameter)> ParameterOn = [](int32_t) { return false; };
  bool DosingDevicesInUse = false;
  // The reporting-server item the program is connected to; 1 is the
  // reference server itself, 0 when unknown.
  int32_t ConnectedServerIdent = 1;
  // Whether the program has the target (an editor form or a command).
  std::function<bool(const TRefMenuEntry& entry)> TargetAvailable = [](const TRefMenuEntry&) { return true; };
};

struct TRefMenuItemState {
  bool Enabled = true;
  bool Visible = true;
};

class TRefMenuModel {
 public:
  TRefMenuModel();

  // The state of an item by name (an item linked twice has one state);
  // null for an unknown name.
  const TRefMenuItemState* State(std::string_view name) const;
  TRefMenuItemState* State(std::string_view name);
  // The first entry of that name; null when there is none.
  static const TRefMenuEntry* Find(std::string_view name);

  // The rights pass over every item with a non-zero Tag: allowed items are
  // enabled and shown, others disabled, and hidden under HideDisabled.
  void ApplyRights(const TRefMenuInputs& in);
  // Nothing for a hidden item; else enabled by availability, shown when
  // available, hidden when not and forceHide or hideDisabled.
  void SetItemAvailable(std::string_view name, bool available, bool forceHide, bool hideDisabled);
  // The rights pass, then the update steps in the program's order, then the
  // entries whose target is missing are disabled.
  void UpdateMenuState(const TRefMenuInputs& in);

 private:
  std::map<std::string, TRefMenuItemState, std::less<>> states_;
};

}  // namespace vq
