#include "localdb/refsql/refsbase.h"

#include <mutex>

namespace vq {

namespace {

struct RefsBaseState {
  std::mutex lock;
  TVQDBIntfClass driver = nullptr;
  IPtr<IItemSaveLoadIntf> saveLoad;
};

RefsBaseState& RefsBaseSt() {
  static RefsBaseState s;
  return s;
}

}  // namespace

TVQDBIntfClass TRefsBaseIntf::GetDBIntfClass() {
  std::lock_guard<std::mutex> g(RefsBaseSt().lock);
  return RefsBaseSt().driver;
}

void TRefsBaseIntf::SetDBIntfClass(TVQDBIntfClass driver) {
  std::lock_guard<std::mutex> g(RefsBaseSt().lock);
  RefsBaseSt().driver = driver;
}

bool TRefsBaseIntf::IsDriverKind(TVQDBIntfClass cls) {
  TVQDBIntfClass driver = GetDBIntfClass();
  return driver && driver->isDriverKindOf(cls);
}

void TRefsBaseIntf::CreateItemSaveLoad(IDBItemFilterPtr itemFilter) {
  TVQDBIntfClass driver = GetDBIntfClass();
  IPtr<IItemSaveLoadIntf> made(new TItemSaveLoadIntf(driver, true, std::move(itemFilter), GetAlias()));
  std::lock_guard<std::mutex> g(RefsBaseSt().lock);
  RefsBaseSt().saveLoad = std::move(made);
}

IPtr<IItemSaveLoadIntf> TRefsBaseIntf::ItemSaveLoad() {
  std::lock_guard<std::mutex> g(RefsBaseSt().lock);
  return RefsBaseSt().saveLoad;
}

bool TRefsBaseIntf::HasItemSaveLoad() { return static_cast<bool>(ItemSaveLoad()); }

void TRefsBaseIntf::Reset() {
  IPtr<IItemSaveLoadIntf> old;
  std::lock_guard<std::mutex> g(RefsBaseSt().lock);
  old = std::move(RefsBaseSt().saveLoad);
  RefsBaseSt().driver = nullptr;
}

}  // namespace vq
