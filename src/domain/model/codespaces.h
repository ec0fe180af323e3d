// The program's code spaces (which collections share the numbering of Code,
// ExtCode and MagnCardType, with ranges and per-restaurant listings for
// stations and tables) and the checked properties (optional values switched
// on by a Boolean property shown as a check box).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/system/errors.h"

namespace vq {

class TReferentItem;
class TStrings;
struct TPropInfo;

inline constexpr int32_t kCashesRefNo = 71;

// The ident of the restaurant of a cash station's cash group; 0 for another
// item or a station without one.
int32_t CashStationRestaurant(TReferentItem* item);
// Whether a cash station lives under one of that restaurant's cash groups.
bool CashStationInRestaurant(TReferentItem* item, int32_t restaurant);

// Registers the code spaces with the code controller, in the program's order.
void RegisterCodeSpaces();

// The used codes of a listing routine as the code controller's list shows
// them: "%.10d" of each code with its item as the entry's object.
void ListCodes(const std::vector<std::pair<int32_t, TReferentItem*>>& used, TStrings& list);

// A (class name, value property, check property) pair; the class and its
// descendants show the value only while the check property is true.
struct TCheckedProperty {
  std::string ClassName;
  std::string Property;
  std::string CheckProperty;
};
// Registers a pair; a class that is already known must publish both
// properties (else Exception "registerCheckedProperty: unable to find prop
// with name '<name>' (<class>)").
void registerCheckedProperty(const std::string& className, const std::string& property,
                             const std::string& checkProperty);
// The check property of (class or an ancestor, value property); null when none.
const TPropInfo* FindCheckProperty(TClass cls, const std::string& property);
// The program's pairs, in order, and the hook that answers them.
void RegisterCheckedProperties();
void ClearCheckedProperties();

}  // namespace vq
