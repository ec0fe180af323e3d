// The static reference properties: published link properties of item classes
// with the collection each one points into, as the program registers them
// at start-up. After the login's synchronisation the loader checks them
// against the link table (REFLINKS) and the class infos (CLASSINFOS):
// 5102, 5103 and 5107. Registration happens during start-up, single-threaded.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "rtl/forward.h"

namespace vq {

struct TPropInfo;

struct TStaticRefProp {
  TClass Owner;
  const TPropInfo* Prop;
  // The collection the property is declared to point into (0: the one that
  // holds Target, known once the collections exist), and the item class its
  // values must be of.
  int32_t RefNo;
  TClass Target;
};

// refNo 0: the collection that holds target. Raises EPropertyError when
// owner has no published property propName.
void RegisterStaticRefProp(TClass owner, std::string_view propName, int32_t refNo, TClass target);
std::span<const TStaticRefProp> StaticRefProps();
// Forgets every registration (tests).
void ClearStaticRefProps();

// Reports 5102 for a property without a REFLINKS record, 5107 for one whose
// record names another collection that does not hold its target class, and
// 5103 for a reference item class without a class info.
void CheckStaticRefProperties();

}  // namespace vq
