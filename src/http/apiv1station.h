// The API v1 endpoints through which plug-ins act on the running manager
// station: its main menu ("userMainMenu.xml"), its MDI windows
// ("openWindow.xml") and where the reference server's HTTP interface is
// ("HTTPSServIntfInfo.xml"). The handlers run on HTTP connection threads and
// hand whatever touches windows or collections to the station's GUI through
// IStationGUI, which runs it on the GUI thread and waits for it; the GUI
// thread therefore must never wait on HTTP.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "http/apiv1.h"

namespace pugi {
class xml_node;
}

namespace vq {

// The station's windows as the endpoints need them. The default (no GUI)
// runs work where it is called, knows no menu and no window.
class IStationGUI {
 public:
  virtual ~IStationGUI() = default;
  // Runs work on the GUI thread and returns when it has run; an exception
  // work raised is raised here.
  virtual void RunOnGUIThread(const std::function<void()>& work);
  // On the GUI thread: applies the request's menuitem elements to the main
  // menu, describes the whole menu into answer and answers the GUIDs of the
  // items this exchange made.
  virtual std::vector<std::string> ExchangeUserMenu(const pugi::xml_node& request, pugi::xml_node& answer);
  // On the GUI thread: whether handle names a window that can be embedded.
  virtual bool IsWindow(uint64_t handle);
  // On the GUI thread: shows handle in an embedded-window view (one per
  // handle, brought to the front when it exists) with caption.
  virtual void OpenWindow(uint64_t handle, const std::string& caption);
};

// The installed GUI; SetStationGUI(nullptr) puts the default back.
IStationGUI& StationGUI();
void SetStationGUI(IStationGUI* gui);

// "/vq7api/v1/userMainMenu.xml": needs Basic credentials that are a loaded
// plug-in's file name and this run's password (401 with realm
// "userMainMenu.xml" otherwise); the user name chooses the plug-in whose
// made items the exchange replaces. Answers the menu ("application/xml").
class TAPIv1userMainMenu : public TAPIv1 {
 public:
  using TAPIv1::TAPIv1;
  bool HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response) override;
};

// "/vq7api/v1/openWindow.xml": the same credentials (401, realm "apiv1");
// no body or no root: 422. Each window element is opened or reported
// "fail" with its text; a missing whandle or caption, or a whandle that is
// no number, fails the whole request (500).
class TAPIv1openWindow : public TAPIv1 {
 public:
  using TAPIv1::TAPIv1;
  bool HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response) override;
};

// "/vq7api/v1/HTTPSServIntfInfo.xml": the HTTPServPort of the report-server
// item whose network name is the server the program works with (0 there:
// the server's station port, which its HTTP interface shares), and the
// kernel's peer address of that server; port 0 and an empty address when no
// such item is known. Open to any local caller (nothing secret in it).
class HTTPSServIntfInfo : public TAPIv1 {
 public:
  using TAPIv1::TAPIv1;
  bool HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response) override;
};

// Registers the three endpoints (after the general ones).
void RegisterStationAPIv1Endpoints(TAPIv1Handlers& handlers = APIv1Handlers(),
                                   THTTPContentManagers& managers = HTTPContentManagers());

}  // namespace vq
