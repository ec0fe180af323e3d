// The keyboard drivers of the keyboard-layout editor: the physical keys of a
// station's programmable keyboard, their places and its fixed "0" and "00"
// keys. A driver is a keyboard description (data, never native code) that the
// reference server keeps packed as a work-module file; it is fetched once into
// the folder "KBDDLL" and read once per process. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/system/errors.h"

namespace vq {

class TWModDescList;

extern tErrorDescr eKbdDllNotFound;     // 474
extern tErrorDescr eKbdDllLoadError;    // 475
extern tErrorDescr eKbdDllUnpackError;  // 701

// The work-module class of keyboard drivers.
inline constexpr int32_t kKeyboardModuleClass = 1130;
inline constexpr const char* kKbdDriverFolderName = "KBDDLL";
// The first line of every keyboard description.
inline constexpr const char* kKbdDescriptionHeader = "VQ7KBD 1";
inline constexpr int32_t kMaxKbdKeys = 1024;
// Key coordinates and sizes, in 0.1 mm, lie in 0..kMaxKbdCoordinate.
inline constexpr int32_t kMaxKbdCoordinate = 100000;

// One physical key: its code (the key's identity in layouts) and its
// rectangle in 0.1 mm.
struct TKbdDriverKey {
  int32_t Code = 0;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool operator==(const TKbdDriverKey&) const = default;
};

// A parsed keyboard description. The text: the header line, then lines
// "key CODE LEFT TOP WIDTH HEIGHT", at most one "zeros ZERO DOUBLEZERO" and
// at most one "alt 0|1"; blank lines are skipped.
struct TKeyboardDescription {
  std::vector<TKbdDriverKey> Keys;
  bool HasZeros = false;
  int32_t ZeroKey = -1;
  int32_t DoubleZeroKey = -1;
  bool CanMakeALT = false;
};

// The description in text; nullopt when text is not one (another file kind,
// an unknown line, a bad number, over kMaxKbdKeys keys, a coordinate out of
// range, a repeated code), with the reason in reason when given.
std::optional<TKeyboardDescription> ParseKeyboardDescription(std::string_view text, std::string* reason = nullptr);
// The text ParseKeyboardDescription reads back as description.
std::string KeyboardDescriptionText(const TKeyboardDescription& description);

// The folder "KBDDLL" below startFolder.
std::string KeyboardDriverFolder(const std::string& startFolder);

// Makes sure the driver file of the module exists in the driver folder below
// startFolder, fetching it from the reference server (AGetWorkModFile) and
// unpacking it when missing. descriptions are the known work modules (null:
// none known). A module described with another class than the keyboard's is
// refused (false; 474 first when the name is not empty and ident is not
// negative), as is a name that is no bare file name (IsBareModuleFileName, 474). A folder that
// cannot be made or a file that cannot be written report 475, a failed or
// empty unpacking 701; both answer false and leave no file behind. A failing
// server call raises its remote-call error. Reports raise as the error kernel
// is configured to.
bool PrepareKeyboardDriver(const std::string& moduleName, int32_t moduleIdent, const std::string& startFolder,
                           TWModDescList* descriptions);

// Makes the driver of path current: found among the loaded ones, else read
// and parsed (once per process). False, with the reason logged and the
// current driver unchanged, when the file is missing or no description; a
// later call tries again.
bool LoadKeyboardDriver(const std::string& path);
// Makes the loaded driver of path current; false when none.
bool FindKeyboardDriver(const std::string& path);

// The current driver's answers; with none, no keys and both false.
void DriverGetKeys(const std::function<void(const TKbdDriverKey&)>& key);
// The fixed keys' codes; false, and both -1, when the keyboard has none.
bool DriverFixedZeros(int32_t& zeroKey, int32_t& doubleZeroKey);
bool DriverCanMakeALT();

// Forgets every loaded driver (tests and the program's end).
void UnloadKeyboardDrivers();

}  // namespace vq
