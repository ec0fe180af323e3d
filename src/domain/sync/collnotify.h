// The collection change notificator: keeps the program-wide state that
// follows the reference data (data-language charsets and languages from
// system parameters, the lock-on-edit mode of every collection, the
// fiscal-device settings in use, whether dosing devices exist, price-rule
// switches) current by listening to the watched collections. One instance
// per process, made by the reference loader after the collections; its
// handlers run on the GUI task.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rtl/hook.h"

namespace vq {

struct TNotifyArgs;
class TReferentCollection;

// Message 1435 to the common data module's window (parameters 112 and 10).
inline Hook<void()> PostCommonDataMessageHook{[] {}};
// The cash-screen face names of parameters 200 (proportional), 201 (fixed) and
// 202 (small), by index 0..2, when they are applied; the manager's start-up
// hands them to the cash-screen fonts.
inline Hook<void(int index, const std::string& face)> CashScreenFontHook{[](int, const std::string&) {}};

// Settings of other units that follow system parameters; their owners read them.
struct TParamFollowingSettings {
  int32_t ExtCodeLimit = -1;                   // 160: limit of the "ExtCode" code entries
  uint8_t EnabledPriceCalcKinds = 0x7F;        // 248..250: bits of kinds 0..6
  bool MenuCodeReadOnly = false;               // 295 false: "Code" of menu items and discounts
  bool ExtCodeReadOnly = true;                 // 318 false: "ExtCode" of menu items, discounts, categories
  bool RefEditorFormsFlag = false;             // 132
  std::array<std::string, 3> CashScreenFonts;  // 200, 201, 202
  int32_t MainFrameSetting = 4;                // 237
  bool PriceCalcSwitchedOff = false;           // 274: once on, stays on
  std::string MemoFontName = "MS Sans Serif";  // 297
};

class TVQ7CollChangesNotificator {
 public:
  // Registers the handlers in the synchronised notification lists of the
  // watched collections that exist now.
  TVQ7CollChangesNotificator();
  // Removes the handlers from every collection.
  ~TVQ7CollChangesNotificator();
  TVQ7CollChangesNotificator(const TVQ7CollChangesNotificator&) = delete;
  TVQ7CollChangesNotificator& operator=(const TVQ7CollChangesNotificator&) = delete;

  // After loading: applies all system parameters and rebuilds the derived
  // device state.
  void Refresh();
  // Applies the system parameter ident, or all of them for -1.
  void ApplySystemParameters(int32_t ident);
  // From the configurations of every station (71) and cash group (94).
  void RebuildFiscalDevices();
  // Some device of collection 70 is a doser.
  void RefreshDosingDevices();
  // A usage condition of collection 79 changed: the local collections that
  // depend on the collection it applies to step their data version.
  void FilterChanged(int32_t filterIdent);

  bool IsFiscalDeviceUsed(int32_t ident) const;
  // t in 1..8: member t - 1 of the register types in use.
  bool IsFiscRegTypeUsed(int32_t t) const;
  bool DosingDevicesPresent() const { return dosers_; }
  bool LargeImagePathGiven() const { return largeImagePath_; }
  // Switch 1 from parameter 250, 2 from 248, 3 from 249.
  bool PriceRuleSwitch(int index) const { return index >= 1 && index <= 3 && priceRules_[size_t(index - 1)]; }
  const std::vector<std::string>& UsedFiscalDevices() const { return fiscalDevices_; }
  // The lock-on-edit mode the collections follow.
  bool GetLockOnEdit() const { return lockOnEdit_; }
  // Sets the mode of every registered collection whose flag differs, each
  // inside its exclusive mode; nothing when value is the current mode.
  void SetLockOnEdit(bool value);

 private:
  void OnParameters(const TNotifyArgs& args);
  void OnStations(const TNotifyArgs& args);
  void OnCashGroups(const TNotifyArgs& args);
  void OnDevices(const TNotifyArgs& args);
  void OnFilters(const TNotifyArgs& args);
  void OnIgnored(const TNotifyArgs& args);
  void Register(int32_t refNo, void (*code)(void*, const TNotifyArgs&));

  std::vector<std::string> fiscalDevices_;
  uint8_t fiscRegTypes_ = 0;
  bool dosers_ = false;
  bool largeImagePath_ = false;
  std::array<bool, 3> priceRules_{true, true, true};
  bool lockOnEdit_ = false;
};

// The process's notificator; null before it is made.
TVQ7CollChangesNotificator* CollChangesNotificator();
// Makes it unless it exists (the reference loader, after the collections).
TVQ7CollChangesNotificator* CreateCollChangesNotificator();
void FreeCollChangesNotificator();
// With a notificator all system parameters; without one only the charsets
// and languages (82, 83, 4, 5).
void ApplyAllSystemParameters();
// The settings other units read.
TParamFollowingSettings& ParamFollowingSettings();
// Back to the defaults (tests).
void ResetParamFollowingSettings();

}  // namespace vq
