#include "localdb/saveloadregistry.h"

#include <map>
#include <mutex>
#include <string>

namespace vq {

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, IPtr<IInterface>, std::less<>> entries;
};

Registry& Reg() {
  static Registry r;
  return r;
}

}  // namespace

void RegisterSaveLoadIntf(std::string_view collectionName, IPtr<IInterface> intf) {
  std::lock_guard<std::mutex> g(Reg().lock);
  if (intf)
    Reg().entries[std::string(collectionName)] = std::move(intf);
  else
    Reg().entries.erase(std::string(collectionName));
}

bool FindSaveLoadIntf(std::string_view collectionName, IPtr<IItemSaveLoadIntf>& intf) {
  IPtr<IInterface> found;
  {
    std::lock_guard<std::mutex> g(Reg().lock);
    auto it = Reg().entries.find(collectionName);
    if (it == Reg().entries.end()) return false;
    found = it->second;
  }
  return Supports(found.Get(), intf);
}

}  // namespace vq
