// The accessors through which items show memberships and assignments that
// live in detail collections: trade-group membership, employee-group
// membership and the fiscal type of a currency or currency type on a fiscal
// device; the numbers that name an item's class for them; and the fiscal
// policy of a fiscal group. Used on the task that owns the collections.
#pragma once

#include <cstdint>

#include "domain/menu/tradegroups.h"
#include "refs/items/referent.h"

namespace vq {

class TFiscTypeProp;
class TReferentItem;
class TTaxDishRule;

extern tErrorDescr eNoFiscalPolicy;  // 3102

// The index of the item's real class in the table of trade-object classes
// (every discount kind counts as a discount); 0 for null and other classes.
int32_t GetItemClassTableIndex(const TReferentItem* item);
// 1 unchangeable order type, 2 trade group, 4 service scheme, 6 keyboard
// layout or type, 7 selector group or type, 9 layout scheme, 11 discount,
// 12 parameter, 14 form scheme, 15 colour scheme, 16 price type, else 0.
int32_t GetItemKindNumber(const TReferentItem* item);

// The item's affiliation with the trade group; gatNone without the group,
// the item or the trade groups.
TAffiliationType ItemInTradeGroup(TReferentItem* item, int32_t group);
// Records the item in the trade group: its details in the classifier's main
// group go first; then its detail in the group gets the flag of value
// (gatAdded: gdfAdd, gatRemoved: gdfRemove, other: gdfUndefined), a new
// detail only for gatAdded or gatRemoved. gatNone deletes the item's detail
// in the group, so the item falls back to what the layers decide. A failed
// post cancels the detail and is passed on. Nothing without group or item.
void SetItemTradeGroupFlag(TReferentItem* item, int32_t group, int32_t value);
// Whether the employee group holds the employee, and the change of it.
bool EmployeeInGroup(const TReferentItem* employee, int32_t group);
void SetEmployeeInGroup(const TReferentItem* employee, int32_t group, bool include);

// The entry of the item (its ident and collection number) in the values of
// fiscal device `device`; null when there is none.
TFiscTypeProp* FindFiscalTypeAssign(const TReferentItem* item, int32_t device);
// A currency or currency type with a non-fiscal registration type answers
// minus that type; otherwise its entry's value, for a currency without an
// entry its currency type's answer; 0 when nothing is found.
int32_t GetFiscalType(TReferentItem* item, int32_t device);
// Stores the value in the device's entry (made when missing) through an edit
// of the device; a negative value for a currency is ignored. A refused edit
// is cancelled and passed on, so the user sees why nothing was stored.
void SetFiscalType(const TReferentItem* item, int32_t device, int32_t value);

// The last active fiscal policy of the fiscal group whose order types are 0
// or the given ones; 3102 naming the group when none matches.
TTaxDishRule* FindFiscalPolicy(int32_t uot, int32_t cot, int32_t group);

// The reference-property entries through which item classes show these
// accessors, one pseudo property per accessible linked item: membership per
// trade group (6, kept in 7), per employee group (131, kept in 132) and the
// fiscal type per fiscal device type (142).
TRefPropType TradeGroupMembershipEntry();
TRefPropType EmployeeGroupMembershipEntry();
TRefPropType FiscalTypeEntry();

}  // namespace vq
