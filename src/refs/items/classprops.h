// Property lists of reference classes: published properties, then the
// reference properties (one synthetic property per item of a linked
// collection, named "<collection>^<ident><suffix>", plus a group entry
// "<collection>^0<suffix>"), then custom properties. Synthetic records are
// shaped like published ones, live for the process and are reused by
// address; a class's reference properties are rebuilt only when one of its
// linked collections changes, so lookups by name stay cheap for inspectors
// and by-name access. Safe for concurrent lookups.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "refs/items/referent.h"
#include "rtl/typinfo.h"

namespace vq {

using TPropInfoList = std::vector<const TPropInfo*>;

// Null for null; a reference item's real class; otherwise the object's class.
TClass GetItemPropsClass(TObject* object);
// Published, reference (for reference item classes) and custom properties,
// in that order, into list (replaced); answers the count. Null: empty.
int32_t GetClassPropList(TClass cls, TPropInfoList& list, bool applyFilters);
int32_t GetClassPropListFiltered(TClass cls, TPropInfoList& list);
// 0 and an empty list for null; else the list of GetItemPropsClass(object).
int32_t GetObjectPropList(TObject* object, TPropInfoList& list, bool applyFilters);
// The published property of that name (compared without case), else, for a
// reference item class, the custom and then the reference property; a
// match whose kind is not in a non-empty kinds gives null.
const TPropInfo* GetClassPropInfo(TClass cls, std::string_view name, TTypeKinds kinds, bool applyFilters);
// Null for null; else GetClassPropInfo of the object's own class.
const TPropInfo* GetObjectPropInfo(TObject* object, std::string_view name, TTypeKinds kinds, bool applyFilters);
// Appends the reference properties of cls to list from position start (the
// list is cut to start first): per type record with getter, setter and an
// existing linked collection, the group entry and one entry per linked item
// in name order (items the type's filter rejects are left out when filters
// apply). Answers the number added.
int32_t GetRefPropsPropInfos(TClass cls, TPropInfoList& list, int32_t start, bool applyFilters);
// The synthetic record of one reference property (linkedItem null: the
// group entry), found again by class and name and refreshed, or made.
// Class and type record must be given (EAssertionFailed otherwise).
const TPropInfo* MakeRefPropInfo(TClass cls, const TRefPropType* type, TReferentItem* linkedItem,
                                 const std::string& collectionName);
// CopyStrToBuf (the buffer rule of IReferentItem) is declared with the item.

}  // namespace vq
