// The trade-object kind of an item (the index of its class in the table of
// trade-object classes) and the item a kind and ident name.
#pragma once

#include <cstdint>

#include "domain/meta/reftables.h"

namespace vq {

class TObject;
class TReferentItem;

// The kind whose item class is the item's real class (GetItemClassTableIndex:
// every discount kind counts as a discount); toNone for null and for items
// that are not trade objects.
TTradeObj GetTradeObjOf(const TObject* item);

// The item of that kind and ident in the kind's collection, without waiting;
// null when the kind has no collection or the item is missing.
TReferentItem* FindTradeObjectItem(TTradeObj kind, int32_t ident);

}  // namespace vq
