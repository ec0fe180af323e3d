#include "localdb/refsql/saveloadregistry.h"

#include <map>
#include <mutex>
#include <string>

namespace vq {

namespace {

struct SaveLoadRegistry {
  std::mutex lock;
  std::map<std::string, IPtr<IInterface>, std::less<>> entries;
};

SaveLoadRegistry& SaveLoadReg() {
  static SaveLoadRegistry r;
  return r;
}

}  // namespace

void RegisterSaveLoadIntf(std::string_view collectionName, IPtr<IInterface> intf) {
  std::lock_guard<std::mutex> g(SaveLoadReg().lock);
  if (intf)
    SaveLoadReg().entries[std::string(collectionName)] = std::move(intf);
  else
    SaveLoadReg().entries.erase(std::string(collectionName));
}

bool FindSaveLoadIntf(std::string_view collectionName, IPtr<IItemSaveLoadIntf>& intf) {
  IPtr<IInterface> found;
  {
    std::lock_guard<std::mutex> g(SaveLoadReg().lock);
    auto it = SaveLoadReg().entries.find(collectionName);
    if (it == SaveLoadReg().entries.end()) return false;
    found = it->second;
  }
  return Supports(found.Get(), intf);
}

}  // namespace vq
