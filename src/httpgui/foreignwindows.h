// Windows of other programs (plug-in forms) shown inside the station's own
// windows: whether a handle names one, a widget that embeds it, the close
// request sent to its program and the news that its program destroyed it.
// The X11 form works under the xcb platform; elsewhere no handle is a
// window. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace vq {

class IForeignWindows {
 public:
  virtual ~IForeignWindows() = default;
  virtual bool IsWindow(uint64_t handle) = 0;
  // A widget, child of parent, that shows the window and keeps it sized to itself.
  virtual QWidget* Embed(uint64_t handle, QWidget* parent) = 0;
  // Asks the window's program to close it (WM_DELETE_WINDOW on X11).
  virtual void SendClose(uint64_t handle) = 0;
  // Set by the owner: called when the program of an embedded window destroyed it.
  std::function<void(uint64_t handle)> OnDestroyed = [](uint64_t) {};
  // Set by the owner: called when the user pressed a mouse button inside an
  // embedded window (the press itself still reaches the window's program).
  std::function<void(uint64_t handle)> OnMouseActivated = [](uint64_t) {};
};

// The platform's windows: X11 under the xcb platform, else none.
std::unique_ptr<IForeignWindows> MakePlatformForeignWindows();

}  // namespace vq
