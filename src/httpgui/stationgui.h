// The manager station's windows behind the plug-in API and the plug-in
// menu: the main-menu exchange over the reference-book menu, plug-in and
// posted windows embedded as MDI children of the main frame, the Extensions
// menu's entries and the GUI-thread calls of the HTTP endpoints. Made on
// the GUI thread after login, owned by the frame; the endpoints use it while
// it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include "http/apiv1station.h"

namespace vq {

class IForeignWindows;
class TfmMain;
class TRefMenu;
class TfmEmbeddedWindowView;
struct TVQ7PluginMenuInfoItem;

class TStationGUI : public QObject, public IStationGUI {
  Q_OBJECT
 public:
  // Installs itself as the station's GUI (and the menu's plug-in opener) until destroyed.
  TStationGUI(TfmMain& frame, TRefMenu& menu, std::unique_ptr<IForeignWindows> windows);
  ~TStationGUI() override;

  // From another thread: waits for the GUI thread to run work; raises "The
  // station is closing" once Close was called.
  void RunOnGUIThread(const std::function<void()>& work) override;
  // The program is ending (also on the application's aboutToQuit): calls
  // waiting for the GUI thread fail from now on, so stopping the HTTP server
  // from the GUI thread cannot wait on them.
  void Close();
  // How many calls from other threads wait for the GUI thread now; safe from any thread.
  int WaitingCalls() const;
  std::vector<std::string> ExchangeUserMenu(const pugi::xml_node& request, pugi::xml_node& answer) override;
  bool IsWindow(uint64_t handle) override;
  void OpenWindow(uint64_t handle, const std::string& caption) override;

  // The open view that holds handle; null when none.
  TfmEmbeddedWindowView* FindView(uint64_t handle) const;
  // Asks the owning plug-in for the form (the item lines: item type GUID,
  // item GUID) and shows a nonzero window in a new view with caption; a
  // plug-in error or an unknown form raises as the plug-in manager does.
  void OpenPluginForm(const std::string& formGUID, const std::string& caption,
                      const std::vector<std::pair<std::string, std::string>>& items = {});
  // The Extensions menu: one entry per plug-in menu entry without item
  // types (a later entry of the same form replaces an earlier caption);
  // "No plugins loaded" stays when there is none. An entry with item types
  // becomes a registered item action instead.
  void AddExtensionsEntries(const std::vector<TVQ7PluginMenuInfoItem>& entries);

 private:
  TfmEmbeddedWindowView* NewView(uint64_t handle, const std::string& caption);

  TfmMain& frame_;
  TRefMenu& menu_;
  std::unique_ptr<IForeignWindows> windows_;
  struct TGate;
  std::shared_ptr<TGate> gate_;
};

// The program's start-up of these windows (apps/vq7man): fills the shell's
// hook, which makes a TStationGUI on the frame before the plug-ins load,
// adds their Extensions entries afterwards and shows the start page.
void InstallStationGUIHook();

}  // namespace vq
