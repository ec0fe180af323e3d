// Suitable-item filters: rules that narrow which items a link property may
// point to (a region's national currency must be at rate 1, ...), kept out
// of the link editors and registered under the owning class, the property
// name and the property type. The link editors' suitability test asks this
// registry last, once per editor rather than once per candidate.
#pragma once

#include <string>
#include <string_view>

#include "rtl/forward.h"

namespace vq {

class TObject;
class TReferentItem;
struct TTypeInfo;

// What a filter sees: the inspected object (or none), the candidate item
// and a property path ("ClassificatorGroups^12"; empty unless set).
struct TSuitableItemInfo {
  TObject* Instance = nullptr;
  TReferentItem* Item = nullptr;
  std::string PropPath;
};

// A filter holds no state; one shared instance per registration serves
// every check.
class TSuitableFilter {
 public:
  virtual ~TSuitableFilter() = default;
  virtual bool IsSuitable(const TSuitableItemInfo& info) const = 0;
};
using TSuitableFilterFactory = const TSuitableFilter& (*)();

// The registration key: class name or "[none]", ".", the property name cut
// after its first "^" (kept), "&", "$" and eight hex digits of the type's
// stable id (a hash of its name, the same in every run).
std::string SuitableFilterKey(TClass ownerClass, std::string_view propName, const TTypeInfo* typeInfo);

// Appends a registration; duplicate keys are not checked (the first wins).
void RegisterSuitableFilter(const TTypeInfo* typeInfo, TClass ownerClass, TSuitableFilterFactory filter,
                            std::string_view propName);
// The filter of the exact class, name and type; without a type, the first
// registration whose key contains the class-and-name part. Null when none.
const TSuitableFilter* FindSuitableFilter(TClass ownerClass, std::string_view propName, const TTypeInfo* typeInfo);
// Forgets every registration; the standard ones come back on the next use.
void ResetSuitableFilters();

}  // namespace vq
