#include "domain/versioncache.h"

#include <algorithm>
#include <span>

#include "core/sortcollection.h"

namespace vq {

// --- dependencies

TCollDataDependencies::TCollDataDependencies() {
  constexpr int32_t kNone = 0;
  static constexpr std::pair<int32_t, int32_t> kTable[] = {
      {137, kNone}, {152, kNone}, {159, 152}, {79, kNone}, {7, 6},     {21, 19},    {70, kNone}, {6, kNone},
      {71, kNone},  {94, kNone},  {59, kNone}, {63, kNone}, {203, kNone}, {61, kNone}, {48, kNone}, {49, kNone},
  };
  for (const auto& [refNo, on] : kTable) Add(refNo, on);
}

void TCollDataDependencies::Add(int32_t refNo, int32_t dependsOn) {
  auto& on = dependsOn_[refNo];
  if (dependsOn == 0) return;
  if (std::find(on.begin(), on.end(), dependsOn) == on.end()) on.push_back(dependsOn);
  auto& back = dependents_[dependsOn];
  if (std::find(back.begin(), back.end(), refNo) == back.end()) back.push_back(refNo);
}

namespace {
int32_t ListFrom(const std::map<int32_t, std::vector<int32_t>>& map, int32_t refNo, TIntValuesList& list) {
  const auto it = map.find(refNo);
  if (it == map.end()) return -1;
  for (int32_t n : it->second) list.AddValues(std::span<const int32_t>(&n, 1));
  return list.GetCount();
}
}  // namespace

int32_t TCollDataDependencies::listCollDataDependencies(int32_t refNo, TIntValuesList& list) const {
  return ListFrom(dependsOn_, refNo, list);
}

int32_t TCollDataDependencies::listCollDataDependents(int32_t refNo, TIntValuesList& list) const {
  if (!dependsOn_.count(refNo) && !dependents_.count(refNo)) return -1;
  const auto it = dependents_.find(refNo);
  if (it == dependents_.end()) return 0 + list.GetCount();
  return ListFrom(dependents_, refNo, list);
}

}  // namespace vq
