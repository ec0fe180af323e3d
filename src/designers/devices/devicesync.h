// Keeps the logical devices (printers, drawers, interfaces) of a station or
// cash group in step with its edited module tree: offers to relink devices
// of a replaced printer, to add devices for new printers and drawers, to
// bind and unbind a group's interfaces, then writes the tree back into the
// item's configuration list. Runs after every change of the device tree.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vq {

class TCashConfig;
class THardNode;
class TReferentItem;
class TUserDialogs;
class TDeviceTreeModel;
class TVQ7Device;
struct tErrorDescr;

extern tErrorDescr eSecondDrawer;  // 5078

// The devices of the station item that are not deleted (none for others).
std::vector<TVQ7Device*> StationDevices(TReferentItem* item);

// Parameter 112 (cash drawers are logical devices); missing counts as on.
bool DrawersAreDevices();
// Module classes of a station that get a logical device: printers and
// fiscal printers, drawers while parameter 112 is on (missing = on).
bool NeedsLogicalDevice(int32_t moduleClass);
// The caption of a new device in the main data language, or with alt in the
// alternative one: net name, file without extension and instance for
// printers; "Drawer" in that data language and instance for drawers.
std::string MakeDeviceCaption(TReferentItem* station, const THardNode& node, bool alt);

struct TDeviceSyncResult {
  std::vector<THardNode*> New;
  std::vector<THardNode*> Rehosted;
  std::vector<TCashConfig*> Removed;
};

class TLogicalDeviceSync {
 public:
  // item: the edited station or group; tree: its device tree; dialogs ask
  // about relinks and new devices and show the failures.
  TLogicalDeviceSync(TReferentItem* item, TDeviceTreeModel& tree, TUserDialogs& dialogs);

  // Links a new device to the station (the editor's linking); by default
  // the device names the station.
  std::function<void(TReferentItem* station, TVQ7Device* device)> LinkNewItem;

  // The whole run. Raises 5078 for a second drawer while parameter 112 is
  // off (the tree shows the stored configuration again, nothing written).
  // Devices that could not be made, bound or unbound are shown together at
  // the end; a failed relink passes its error on.
  void Run();
  // Step one alone: the new, rehosted and removed modules.
  TDeviceSyncResult Compare() const;

 private:
  void ApplyStoredDefaults(const std::vector<THardNode*>& nodes);
  void Relink(std::vector<THardNode*>& nodes, std::vector<TCashConfig*>& removed);
  void AddLogicalDevices(const std::vector<THardNode*>& nodes);
  void UnbindRemovedInterfaces(const std::vector<TCashConfig*>& removed);
  // Runs one device change; a failure cancels the device's edit and is kept.
  void Guarded(TVQ7Device* device, const std::function<void()>& change);
  std::vector<TVQ7Device*> LinkedDevices(const std::string& fileName, int32_t number) const;

  TReferentItem* item_;
  TDeviceTreeModel& tree_;
  TUserDialogs& dialogs_;
  std::vector<std::string> failures_;
};

}  // namespace vq
