#include "shell/hooks/browserplugins.h"

#include <algorithm>
#include <filesystem>

#include "cashscreen/webbrowser.h"
#include "domain/settings/parameters.h"
#include "kernel/libmanager.h"

namespace vq {

namespace {
constexpr std::int32_t kBrowserKindParameter = 351;
}  // namespace

void InstallBrowserPlugins() {
  std::vector<std::filesystem::path> folders = LibraryFolders();
  const std::filesystem::path plugins = BrowserPluginFolder();
  if (std::find(folders.begin(), folders.end(), plugins) == folders.end()) {
    folders.push_back(plugins);
    SetLibraryFolders(folders);
  }
  BrowserKindParameterHook.Set([] { return GetParameterShortValue(kBrowserKindParameter, 0); });
}

}  // namespace vq
