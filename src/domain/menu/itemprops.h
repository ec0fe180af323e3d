// The reference-property entries (one inspector row per linked item) that
// menu items and modifiers show: their prices per price type, their
// membership in each trade group, their category per classification and
// the doser that pours a menu item, read and written through the rules of
// prices, trade groups, dish groups and dosers.
#pragma once

#include <cstdint>
#include <string>

#include "domain/menu/prices.h"
#include "domain/menu/tradegroups.h"
#include "refs/items/referent.h"

namespace vq {

// Whether the inspector offers prices of a species: bonus, consumation and
// lower-limit prices follow the notificator's switches of parameters 248,
// 249 and 250 (on while there is no notificator).
bool PriceSpeciesOffered(TPriceSpecies species);

// The write side of the trade-group entry: SetItemTradeGroupFlag.
void SetTradeGroupAffiliation(TReferentItem* item, int32_t groupIdent, TAffiliationType value);

// The category of the classification that holds the menu item; 0 when the
// classification is missing or holds the item directly.
int32_t GetCategoryAffiliation(TReferentItem* menuItem, int32_t classification);
// Moves the menu item into that category of the classification, or out of
// its category when 0.
void SetCategoryAffiliation(TReferentItem* menuItem, int32_t classification, int32_t category);

// The doser below device that pours the menu item (0: none); writing takes
// the item from that doser and gives it to the doser written.
int32_t GetDosingAssign(TReferentItem* menuItem, int32_t device);
void SetDosingAssign(TReferentItem* menuItem, int32_t device, int32_t doser);

// The pages of the selector group (not deleted) that lead to the item: the
// page's parameter is the item and its operation takes the parameter from
// the item's collection.
int32_t CountGroupPagesOf(TReferentItem* item, int32_t groupIdent);
// Whether a selector group gets a row on the items its pages lead to:
// accessible, of selector type 3 and not a preset.
bool IsItemPagesSelectorGroup(TReferentItem* candidate);
// The read-only row per such group, valued with CountGroupPagesOf.
TRefPropType SelectorGroupPagesEntry();

// The entries in the order the classes show them.
void AppendMenuItemRefProps(TRefPropTypes& types);
// The property of its object that a price of the species and price type is
// ("PRICETYPES^1", "PRICETYPES^1(Bonus)"): a change of the price is a
// change of that property, which the object's history names.
std::string PricePropertyName(TPriceSpecies species, std::int32_t priceType);
void AppendModifierRefProps(TRefPropTypes& types);

}  // namespace vq
