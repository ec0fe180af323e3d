#include "localdb/refsbase.h"

#include <mutex>

namespace vq {

namespace {

struct State {
  std::mutex lock;
  TVQDBIntfClass driver = nullptr;
  IPtr<IItemSaveLoadIntf> saveLoad;
};

State& St() {
  static State s;
  return s;
}

}  // namespace

TVQDBIntfClass TRefsBaseIntf::GetDBIntfClass() {
  std::lock_guard<std::mutex> g(St().lock);
  return St().driver;
}

void TRefsBaseIntf::SetDBIntfClass(TVQDBIntfClass driver) {
  std::lock_guard<std::mutex> g(St().lock);
  St().driver = driver;
}

bool TRefsBaseIntf::IsDriverKind(TVQDBIntfClass cls) {
  TVQDBIntfClass driver = GetDBIntfClass();
  return driver && driver->isDriverKindOf(cls);
}

void TRefsBaseIntf::CreateItemSaveLoad(IDBItemFilterPtr itemFilter) {
  TVQDBIntfClass driver = GetDBIntfClass();
  IPtr<IItemSaveLoadIntf> made(new TItemSaveLoadIntf(driver, true, std::move(itemFilter), GetAlias()));
  std::lock_guard<std::mutex> g(St().lock);
  St().saveLoad = std::move(made);
}

IPtr<IItemSaveLoadIntf> TRefsBaseIntf::ItemSaveLoad() {
  std::lock_guard<std::mutex> g(St().lock);
  return St().saveLoad;
}

bool TRefsBaseIntf::HasItemSaveLoad() { return static_cast<bool>(ItemSaveLoad()); }

void TRefsBaseIntf::Reset() {
  IPtr<IItemSaveLoadIntf> old;
  std::lock_guard<std::mutex> g(St().lock);
  old = std::move(St().saveLoad);
  St().driver = nullptr;
}

}  // namespace vq
