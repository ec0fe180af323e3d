#include "refs/server/regconnections.h"

#include "rtl/sysutils.h"

namespace vq {

namespace {

std::unique_ptr<TRegisteredConnects> gConnects;

}  // namespace

TRegisteredConnect& TRegisteredConnects::At(int index) {
  if (index < 0 || index >= Count()) throw ERangeError("List index out of bounds (" + std::to_string(index) + ")");
  return *records_[static_cast<std::size_t>(index)];
}

TRegisteredConnect* TRegisteredConnects::FindByName(std::string_view name) {
  for (auto& r : records_)
    if (SameText(r->Name, name)) return r.get();
  return nullptr;
}

std::string TRegisteredConnects::ConnectionVersionOf(std::string_view name) {
  TRegisteredConnect* r = FindByName(name);
  return r ? r->Version : std::string();
}

bool TRegisteredConnects::CollectClientVersions(std::vector<std::string>& list) {
  for (auto& r : records_)
    if (r->Kind == 1 || r->Kind == 2 || r->Kind == 5) list.push_back(r->Version);
  return true;
}

void TRegisteredConnects::Add(TRegisteredConnect record) {
  records_.push_back(std::make_unique<TRegisteredConnect>(std::move(record)));
  Changed();
}

void TRegisteredConnects::Delete(int index) {
  At(index);
  records_.erase(records_.begin() + index);
  Changed();
}

void TRegisteredConnects::Clear() {
  records_.clear();
  Changed();
}

void TRegisteredConnects::Changed() {
  if (OnChange) OnChange(*this);
}

TRegisteredConnects& GetRegisteredConnects() {
  if (!gConnects) gConnects = std::make_unique<TRegisteredConnects>();
  return *gConnects;
}

void FreeRegisteredConnects() { gConnects.reset(); }

}  // namespace vq
