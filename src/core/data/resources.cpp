#include "core/data/resources.h"

#include <map>
#include <mutex>

#include "rtl/streams.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, std::span<const uint8_t>> blobs;  // by upper-case "TYPE/NAME"
};

Registry& Resources() {
  static Registry registry;
  return registry;
}

std::string KeyOf(std::string_view resourceType, std::string_view resourceName) {
  return UpperCase(resourceType) + "/" + UpperCase(resourceName);
}

}  // namespace

void RegisterResource(std::string_view resourceType, std::string_view resourceName, std::span<const uint8_t> data) {
  Registry& registry = Resources();
  std::lock_guard lock(registry.lock);
  registry.blobs[KeyOf(resourceType, resourceName)] = data;
}

bool LoadResourceToStream(const void* module, std::string_view resourceType, std::string_view resourceName,
                          TStream& stream) {
  if (module != HInstance) return false;
  std::span<const uint8_t> data;
  {
    Registry& registry = Resources();
    std::lock_guard lock(registry.lock);
    auto it = registry.blobs.find(KeyOf(resourceType, resourceName));
    if (it == registry.blobs.end()) return false;
    data = it->second;
  }
  stream.SetSize(static_cast<int64_t>(data.size()));
  stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  return true;
}

bool StoreResourceFromStream(const std::string&, std::string_view, std::string_view, TStream&) { return false; }

bool SaveEmbeddedServerLibrary(const std::string&) { return false; }

}  // namespace vq
