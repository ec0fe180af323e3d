// The devices editor's window parts over the reference editor's view: the
// device tree that covers the item list while the Drivers tab is active,
// the restriction text above the list, and the driver list window shown
// and hidden with the tab. GUI thread only.
#pragma once

namespace vq {

class TfmDevices;
class TfmDrivers;
class TfmRefEditView;

// Puts a device tree window into the view's list area and hands its tree
// to the form; the view owns the window. Answers it.
TfmDrivers* EmbedDeviceTree(TfmDevices& form, TfmRefEditView& view);

}  // namespace vq
