#include "core/system/libman.h"

#include <optional>

#include "kernel/libmanager.h"

namespace vq {

void RegisterRights(const std::vector<int32_t>& rights, const std::vector<std::string>& descriptions) {
  for (size_t i = 0; i < rights.size(); ++i)
    RegisterRight(rights[i], i < descriptions.size() ? std::optional<std::string>(descriptions[i]) : std::nullopt);
}

void* LoadVersionedDLL(std::string_view fileNames, std::string_view, int32_t) {
  if (fileNames.empty()) return nullptr;
  return LoadLibraryFromFolders(fileNames);
}

bool UnloadDLL(void* handle) { return handle && UnloadLibrary(handle); }

}  // namespace vq
