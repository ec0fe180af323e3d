#include "http/apiv1station.h"

#include <algorithm>
#include <atomic>
#include <pugixml.hpp>
#include <sstream>

#include "core/system/rpc.h"
#include "domain/olap/extbases.h"
#include "http/pluginsmgr.h"
#include "kernel/netkernel.h"
#include "refs/items/refregistry.h"
#include "refs/sync/refremote.h"
#include "rtl/format.h"

namespace vq {

namespace {

IStationGUI*& InstalledGUI() {
  static IStationGUI* gui = nullptr;
  return gui;
}

std::string Save(const pugi::xml_document& doc, bool declaration) {
  std::ostringstream out;
  doc.save(out, "  ", declaration ? pugi::format_default : pugi::format_default | pugi::format_no_declaration,
           pugi::encoding_utf8);
  return out.str();
}

// Wrong plug-in credentials in a row: from the second on, each refusal is
// answered later, doubling up to a few seconds, as the station protocol
// delays wrong hellos; a right one starts the count again.
constexpr int kFirstGuessDelayMs = 200;
constexpr int kLongestGuessDelayMs = 5000;
std::atomic<int> gWrongGuesses{0};

int GuessDelayMs(bool ok) {
  if (ok) {
    gWrongGuesses.store(0);
    return 0;
  }
  const int wrong = gWrongGuesses.fetch_add(1) + 1;
  if (wrong < 2) return 0;
  return static_cast<int>(
      std::min<long long>(static_cast<long long>(kFirstGuessDelayMs) << std::min(wrong - 2, 16), kLongestGuessDelayMs));
}

// Whether the request carries a loaded plug-in's credentials; the
// manager's check compares the password in constant time. A wrong guess
// delays the answer (response.DelayMs).
bool PluginCredentials(const THTTPRequest& request, THTTPResponse& response, std::string& plugin) {
  if (!request.AuthExists) return false;
  bool ok = false;
  // The plug-in manager lives on the GUI thread.
  StationGUI().RunOnGUIThread([&] {
    const TVQ7EditorPluginsManager* manager = EditorPluginsManager();
    ok = manager != nullptr && manager->CheckCredentials(request.AuthUsername, request.AuthPassword);
  });
  response.DelayMs = GuessDelayMs(ok);
  if (ok) plugin = request.AuthUsername;
  return ok;
}

void Unprocessable(THTTPResponse& response) {
  response.ResponseNo = 422;
  response.ResponseText = "Unprocessable Entity";
  response.ContentType = "text/plain";
  response.ContentText = "Unprocessable Entity";
}

// The report server the program works with: its HTTP port and the kernel's
// peer address of it; false when no item names that server.
bool LookUpServerInterface(int& port, std::string& address) {
  TReferentCollection* servers = CollectionByRefNo(kReportServersRefNo);
  if (servers == nullptr || RefServerName.empty()) return false;
  TVQReportServer* found = nullptr;
  for (int32_t i = 0; i < servers->GetCount() && found == nullptr; ++i)
    if (auto* s = ObjectAs<TVQReportServer>(static_cast<TObject*>(servers->Item(i))))
      if (SameText(s->FNetworkName.Value(), RefServerName)) found = s;
  if (found == nullptr) return false;
  port = found->FHTTPServPort.Value();
  TNetKernel* kernel = NetKernel();
  // Port 0: the server's HTTP interface shares its station port (the kernel
  // hands it the connections that are not its own), so that port answers.
  if (port == 0 && kernel != nullptr) {
    const std::string hostPort = kernel->ServerAddress(RefServerName);
    const std::size_t colon = hostPort.rfind(':');
    if (colon != std::string::npos) port = StrToIntDef(hostPort.substr(colon + 1), 0);
  }
  if (kernel == nullptr || !kernel->IsConnected(RefServerName)) {
    address = "Unable to load connection info";
    return true;
  }
  address = kernel->PeerAddress(RefServerName);
  if (address.empty()) address = "Unable to get peername";
  return true;
}

}  // namespace

void IStationGUI::RunOnGUIThread(const std::function<void()>& work) { work(); }

std::vector<std::string> IStationGUI::ExchangeUserMenu(const pugi::xml_node&, pugi::xml_node&) { return {}; }

bool IStationGUI::IsWindow(uint64_t) { return false; }

void IStationGUI::OpenWindow(uint64_t handle, const std::string&) {
  throw Exception(Format("%d is not a valid window handle", {static_cast<int64_t>(handle)}));
}

IStationGUI& StationGUI() {
  static IStationGUI none;
  IStationGUI* gui = InstalledGUI();
  return gui != nullptr ? *gui : none;
}

void SetStationGUI(IStationGUI* gui) { InstalledGUI() = gui; }

bool TAPIv1userMainMenu::HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response) {
  if (!IsPath(request, "/vq7api/v1/userMainMenu.xml")) return false;
  std::string plugin;
  if (!PluginCredentials(request, response, plugin)) {
    response.ResponseNo = 401;
    response.AuthRealm = "userMainMenu.xml";
    return true;
  }
  pugi::xml_document answer, given;
  pugi::xml_node answerRoot = answer.append_child("usermainmenu");
  answerRoot.append_attribute("version") = "1.0";
  pugi::xml_node requestRoot;
  if (!request.Body.empty()) {
    const pugi::xml_parse_result parsed = given.load_buffer(request.Body.data(), request.Body.size());
    if (!parsed) throw Exception(std::string("The menu request is not XML: ") + parsed.description());
    requestRoot = given.document_element();
  }
  StationGUI().RunOnGUIThread([&] {
    const std::vector<std::string> made = StationGUI().ExchangeUserMenu(requestRoot, answerRoot);
    if (TVQ7EditorPluginsManager* manager = EditorPluginsManager()) manager->SetPluginMenuItems(plugin, made);
  });
  response.ContentType = "application/xml";
  response.SetContentStream(Save(answer, true));
  return true;
}

bool TAPIv1openWindow::HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response) {
  if (!IsPath(request, "/vq7api/v1/openWindow.xml")) return false;
  std::string plugin;
  if (!PluginCredentials(request, response, plugin)) throw EAPIv1("Authentication required", 401, 401);
  if (request.Body.empty()) {
    Unprocessable(response);
    return true;
  }
  pugi::xml_document given;
  given.load_buffer(request.Body.data(), request.Body.size());
  const pugi::xml_node root = given.document_element();
  if (!root) {
    Unprocessable(response);
    return true;
  }
  pugi::xml_document answer;
  pugi::xml_node list = answer.append_child("windowlist");
  list.append_attribute("version") = "1.0";
  for (pugi::xml_node window : root.children("window")) {
    const pugi::xml_node handleNode = window.child("whandle");
    const pugi::xml_node captionNode = window.child("caption");
    if (!handleNode || !captionNode) throw Exception("A window element needs whandle and caption");
    const int64_t number = StrToInt64(handleNode.text().get());
    const std::string caption = captionNode.text().get();
    pugi::xml_node out = list.append_child("window");
    out.append_child("handle").text() = std::to_string(number).c_str();
    try {
      StationGUI().RunOnGUIThread([&] {
        const auto handle = static_cast<uint64_t>(number);
        if (number <= 0 || !StationGUI().IsWindow(handle))
          throw Exception(Format("%d is not a valid window handle", {number}));
        StationGUI().OpenWindow(handle, caption);
      });
      out.append_child("status").text() = "ok";
    } catch (const Exception& e) {
      out.append_child("status").text() = "fail";
      out.append_child("failtext").text() = e.Message().c_str();
    }
  }
  response.ContentType = "text/xml";
  response.ContentText = Save(answer, true);
  return true;
}

bool HTTPSServIntfInfo::HandleAPIRequest(const THTTPRequest& request, THTTPResponse& response) {
  if (!IsPath(request, "/vq7api/v1/HTTPSServIntfInfo.xml")) return false;
  int port = 0;
  std::string address;
  try {
    // The collections belong to the GUI thread's task.
    StationGUI().RunOnGUIThread([&] {
      if (!LookUpServerInterface(port, address)) {
        port = 0;
        address.clear();
      }
    });
  } catch (const Exception&) {
    port = 0;
    address.clear();
  }
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("HTTPSServIntfInfo");
  root.append_attribute("version") = "1.0";
  root.append_attribute("IP") = address.c_str();
  root.append_attribute("Port") = std::to_string(port).c_str();
  response.ContentType = "application/xml";
  response.SetContentStream(Save(doc, true));
  return true;
}

void RegisterStationAPIv1Endpoints(TAPIv1Handlers& handlers, THTTPContentManagers& managers) {
  RegisterAPIv1Handler(std::make_shared<TAPIv1userMainMenu>(&handlers), handlers, managers);
  RegisterAPIv1Handler(std::make_shared<TAPIv1openWindow>(&handlers), handlers, managers);
  RegisterAPIv1Handler(std::make_shared<HTTPSServIntfInfo>(&handlers), handlers, managers);
}

}  // namespace vq
