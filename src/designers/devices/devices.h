// The "Cash Stations and Devices" editor: restaurants, their cash groups
// (main and reserve), the groups' stations and the stations' logical
// devices, with a "Drivers" tab on which the device tree of the selected
// station or group covers the item list and the inspector shows the
// selected module's parameters. Also the drawer usage form and the driver
// usage list. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refedit/forms/restchildforms.h"
#include "refedit/usage/filtersform.h"

namespace vq {

class TDeviceDriver;
class TDeviceTreeModel;
class THardNode;
class TReferentItem;
struct tErrorDescr;
struct TSpyViewSetup;

// The tags of the editor's own tabs.
inline constexpr int kDevicesGroupTab = -1;
inline constexpr int kDevicesDriversTab = -2;
inline constexpr int kDevicesStationTab = -3;

// Whether parameter 112 exists and is on (the drawer usage form needs both).
bool DrawersParameterOn();

// The order of cash groups: a reserve group right after its main group,
// others by caption (numbers compared as numbers); items of other classes
// by caption.
int CompareCashGroupItems(TReferentItem* a, TReferentItem* b);

class TfmDevices : public TfmRestaurantChilds {
 public:
  static constexpr const char* kFormName = "TfmDevices";
  static constexpr int kCaptionImage = 29;
  // The restriction text's font size and colour (a light red, BGR).
  static constexpr int kRestrictionFontSize = 12;
  static constexpr int32_t kRestrictionColour = 5263615;

  explicit TfmDevices(TUserDialogs& dialogs);
  ~TfmDevices() override;
  std::string FormClassName() const override { return kFormName; }

  // The device tree the Drivers tab shows; its window shows this model.
  TDeviceTreeModel& DeviceTree() { return *deviceTree_; }
  TDeviceDriver& DeviceDriver() { return *deviceDriver_; }
  bool DriversTabActive() const { return driversTabActive_; }
  // The text shown above the list while a drop is restricted; empty: none.
  const std::string& DropRestriction() const { return dropRestriction_; }
  // Told when the Drivers tab comes or goes and when the restriction text changes.
  std::function<void()> OnDriversViewChanged;
  // Whether the driver list window shows (the view's answer); shows or hides it.
  std::function<bool()> DriverListVisible = [] { return false; };
  std::function<void(bool visible)> ShowDriverList = [](bool) {};

  // --- the editor's operations
  void InitForm() override;
  void GetCaptionInfo(std::string& caption, int& imageIndex) override;
  // A reserve group is a pasted copy of its main group; a copied group's
  // interface bindings are copied for the new group.
  TReferentItem* CreateNewItem(TReferentCollection* collection, TClass cls, TReferentItem* owner, TReferentItem* source,
                               int32_t key) override;
  // An existing device linked to a station moves there deactivated, after the question.
  void LinkNewItem(TReferentItem* owner, TReferentItem* item) override;
  void CollectionChanged(const TNotifyArgs& args) override;

  // --- the device tree's events
  // Begins editing the one selected station or group; false (the change
  // is abandoned) when it cannot be put into editing.
  bool ModuleModifying();
  // Marks the item modified and brings its logical devices in step.
  void ModuleModified();
  void DeviceChanged();
  void DropRestricted(const std::string& text);
  // The usage list of the selected module.
  void ViewUsingList();

  // The station or group the device tree edits: the single selected one.
  TReferentItem* SingleSelected();

 protected:
  void InspectorPropertyChanged(TvqModifiedMode mode) override;

 private:
  void DriversTabShow();
  void DriversTabHide();
  void SetEditedItem();
  // Puts an item that is not new into editing inside the editor's
  // transaction; false after showing the refusal.
  bool EditItem(TReferentItem* item);

  std::unique_ptr<TDeviceTreeModel> deviceTree_;
  std::unique_ptr<TDeviceDriver> deviceDriver_;
  bool driversTabActive_ = false;
  bool driverListWasVisible_ = false;
  std::string dropRestriction_;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmDevices, TfmRestaurantChilds::TRules> {
   public:
    using TFormRules<TfmDevices, TfmRestaurantChilds::TRules>::TFormRules;

    bool TabAppliesTo(const TvqTab& tab, const std::vector<TReferentItem*>& groups) override;
    bool TabShowItem(TReferentItem* rowItem, const TvqTab& tab) override;
    bool AllowAddInOverview(const TvqTab& tab) override;
    void UpdateAddAction(TvqAddAction& action, bool& visible, bool& enabled) override;
    // Raises 5111 for a reserve group without the main group it copies.
    TReferentItem* ExecuteAddAction(TvqAddAction& action) override;
    bool AllowMoveItem(TReferentItem* item, TReferentItem* parent, int flag, TReferentItem* newParent) override;
    std::vector<TObject*> GetInspectedObjects() override;
    bool HasItemHelp() override { return !form_.dropRestriction_.empty(); }
    std::string GetItemHelp() override { return form_.dropRestriction_; }
    void AddTabs(std::vector<TvqTab>& tabs) override;
    void TabSwitched(int previous) override;
    bool SortItems(std::vector<TListRow>& rows, TvqArrangeStyle style,
                   const std::function<int64_t(TReferentItem*)>& priorityKey) override;
  };

 private:
  TRules rules_{*this};
};

// The drawers' usage form: usage kind 8 over the stations, drawers only.
class TfmFilterDrawers : public TfmFilters {
 public:
  using TfmFilters::TfmFilters;
  static constexpr const char* kFormName = "TfmFilterDrawers";
  std::string FormClassName() const override { return kFormName; }

  // Drawers of no station hang at the root, shown as "No station specified".
  void InitForm() override;

 protected:
  void InitUsageKind() override;
  bool AcceptObject(TReferentItem* object) override;
};

// The stations and cash groups whose configuration holds the module (file
// name without case and module ident), shown in a window of their own.
class TActnDeviceDriversUsageList {
 public:
  // The items that use the module of node.
  static std::vector<TReferentItem*> UsingItems(const THardNode& node);
  // "Driver %s (%s, %d) usge list" for node.
  static std::string Caption(const THardNode& node);
  // Opens the window with the opener's dialogs.
  static void Execute(TUserDialogs& dialogs, const THardNode& node);
};

// TfmDevices and TfmFilterDrawers by name; null for other names.
TRefEditFormClass FindDevicesFormClass(std::string_view name);
// The editor of cash groups and devices, in every mode, and its hidden
// "Remote &View" command on stations; spySetup gives the remote view the
// program's folders and server when it runs.
void RegisterDevicesEditor(std::function<TSpyViewSetup()> spySetup);

}  // namespace vq
