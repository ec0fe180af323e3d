// Editor plug-ins: shared libraries in the plug-in folder that receive the
// user's context and the way to the station's HTTP API, publish menu entries
// and open their own forms. Libraries load only from that folder; one that
// fails is skipped and logged, never retried. The user context and the HTTP
// interface text carry secrets and are never logged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rtl/sysutils.h"

namespace vq {

VQ_DECLARE_EXCEPTION(EVQ7EditorPluginException, Exception);

// The default of the StaticHTTPUserPass setting: the password every run
// hands to the plug-ins when that switch is given.
inline constexpr const char* kDefaultStaticHTTPUserPass = "{5D2E7A91-4C6B-4F0E-9A3D-1B8C6E2F7A04}";

struct TVQ7PluginMenuInfoItem {
  std::u16string menuItemDisplayTxt;
  std::string pluginFormGUIDCode;
  std::string pluginsDLLFileName;
  std::string menuParentsGUIItem;
  std::string pluginMenuIconData;
  std::string pluginFormIconData;
  std::vector<std::string> ItemTypes;  // GUIDs of the item classes the entry applies to
};
using TVQ7PluginMenuInfoList = std::vector<TVQ7PluginMenuInfoItem>;

struct TVQ7PluginContextUser {
  int32_t UserId = 0;
  std::string RoleGUID;
  std::string UserGUID;
  std::string UserName;  // UTF-8
  std::string PasswordHash;
  bool UseAltLang = false;
};

// The texts handed to a plug-in.
std::string PluginUserContextXML(const TVQ7PluginContextUser& user);
std::string PluginHTTPInterfaceXML(int32_t port, const std::string& dllFileName, const std::string& password);
// One ITEM per item type (the last item given of each type), in first-seen order.
std::string PluginOpenFormXML(const std::string& formGUID,
                              const std::vector<std::pair<std::string, std::string>>& typeAndItemGUIDs);
// The entries of a menu text ("EXTMENU"; else the assertion "no node EXTMENU").
TVQ7PluginMenuInfoList ParsePluginMenu(const std::string& utf8, const std::string& dllPath);
// A new random GUID in braces (the per-run password).
std::string NewPasswordGUID();

class TVQ7EditorPluginInfo;

class TVQ7EditorPluginsManager {
 public:
  // staticPassword: the StaticHTTPUserPass setting when its switch is given,
  // else empty for a random password.
  explicit TVQ7EditorPluginsManager(const std::string& staticPassword = "");
  ~TVQ7EditorPluginsManager();
  TVQ7EditorPluginsManager(const TVQ7EditorPluginsManager&) = delete;
  TVQ7EditorPluginsManager& operator=(const TVQ7EditorPluginsManager&) = delete;

  const std::string& Password() const { return password_; }
  int32_t Port() const { return port_; }
  // Loads every shared library directly inside folder (not below it), in
  // name order; port is the bound HTTP port handed to the plug-ins.
  void LoadFromFolder(const std::string& folder, const TVQ7PluginContextUser& user, int32_t port);
  // Copies of every plug-in's menu entries, plug-in by plug-in.
  TVQ7PluginMenuInfoList GetMenuInfo() const;
  // The window the first plug-in owning formGUID opens; none owns it:
  // "No plugin with this formID: %s".
  uintptr_t OpenForm(const std::string& formGUID, const std::string& openFormXML);
  // Replaces the API-made menu items of the plug-ins whose library file name is dllFileName.
  void SetPluginMenuItems(const std::string& dllFileName, const std::vector<std::string>& formGUIDs);
  // Whether Basic credentials are a loaded plug-in's file name (without
  // case) and this run's password (compared in constant time).
  bool CheckCredentials(const std::string& user, const std::string& password) const;
  // The file names (without folder) of the loaded plug-ins.
  std::vector<std::string> LoadedFileNames() const;

 private:
  std::string password_;
  int32_t port_ = 0;
  std::vector<std::unique_ptr<TVQ7EditorPluginInfo>> plugins_;
};

// The program's manager; null until LoadPlugins made it.
TVQ7EditorPluginsManager* EditorPluginsManager();
// After login, once: makes the manager, starts the HTTP server (startServer
// answers the port handed to the plug-ins), loads the folder and answers the
// menu entries of all plug-ins. Later calls do nothing and answer none.
TVQ7PluginMenuInfoList LoadPlugins(const std::string& folder, const TVQ7PluginContextUser& user,
                                   const std::string& staticPassword, const std::function<int32_t()>& startServer);

}  // namespace vq
