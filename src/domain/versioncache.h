// The reference server's collection-data cache per station program version:
// the key under which a collection's data may be cached for a station, the
// older stream dialects written for older stations, one restaurant's share of
// restaurant-bound collections for a restaurant's station, and the fixed
// table of collection dependencies. Installed as the process's cache class;
// used by the remote-call handlers, which hold the baton.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "refs/coldatacache.h"
#include "refs/netwriter.h"

namespace vq {

class TIntValuesList;

// Station versions that change what is written.
inline constexpr const char* kOldChargeVersion = "7.06.00.000";
inline constexpr const char* kFlatClassifVersion = "7.06.03.000";
inline constexpr const char* kCheckListTypesVersion = "7.6.4.0";

// Which collections' data depend on which: a change of usage conditions
// outdates the serialisations of the collections that depend on the
// collection it applies to.
class TCollDataDependencies {
 public:
  // Filled with the fixed table.
  TCollDataDependencies();
  // Adds the collections refNo depends on to list (one column) and answers
  // their count; -1 when refNo is not in the table.
  int32_t listCollDataDependencies(int32_t refNo, TIntValuesList& list) const;
  // The same for the collections that depend on refNo.
  int32_t listCollDataDependents(int32_t refNo, TIntValuesList& list) const;
  bool Contains(int32_t refNo) const { return dependsOn_.count(refNo) != 0; }

 private:
  void Add(int32_t refNo, int32_t dependsOn);
  std::map<int32_t, std::vector<int32_t>> dependsOn_;
  std::map<int32_t, std::vector<int32_t>> dependents_;
};

}  // namespace vq
