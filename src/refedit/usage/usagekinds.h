// The kinds of usage conditions as the usage forms see them: per kind the
// caption, the collection of the qualified objects, the pivot collection
// (the conditions' parents), whether a restaurant selector shows and
// whether a default condition exists, and the condition properties the
// kind offers (the others are hidden in its inspector).
#pragma once

#include <cstdint>
#include <string_view>

namespace vq {

// The condition properties of a usage condition, by their fixed bit.
inline constexpr int kFilterPropertyCount = 24;
extern const char* const kFilterPropertyNames[kFilterPropertyCount];
// The bit of a condition property ("Filter_Restaurant" 15); -1 for another name.
int FilterPropertyBit(std::string_view name);

struct TUsageKind {
  const char* Caption;
  int32_t ObjectRefNo;  // 0: none
  int32_t PivotRefNo;   // 0: none
  bool DefaultUsage;
  uint32_t Properties;  // bits of kFilterPropertyNames
  // The restaurant selector shows when the kind offers Filter_Restaurant.
  bool RestaurantSelector() const { return (Properties >> 15) & 1u; }
};

inline constexpr int kUsageKindCount = 29;
// The kind of a TFilterType value; values past the last give ftNone's.
const TUsageKind& UsageKind(int kind);
// Whether a property shows for conditions of the kind: every property but
// the condition properties outside the kind's set.
bool UsagePropertyShown(int kind, std::string_view name);

}  // namespace vq
