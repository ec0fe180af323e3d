// The station's local price data: values kept apart from the shared prices
// for price types with local data values (collection 174, PRICEVALUES),
// local overrides of prices (82, LOCALPRICES) and local stock rests (60,
// LOCALRESTS). The three live in the station's local data store.
#pragma once

#include <cstdint>

#include "core/values/vqclass.h"
#include "domain/menu/prices.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "rtl/datetime.h"

namespace vq {

inline constexpr int32_t kPriceValuesRefNo = 174;
inline constexpr int32_t kLocalPricesRefNo = 82;
inline constexpr int32_t kLocalRestsRefNo = 60;

// The local value of the price with the same ident.
class TPriceValueItem : public TReferentItem {
  VQ_OBJECT(TPriceValueItem, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  TMoney FPriceValue{0};
};

class TPriceValues : public TReferentCollection {
  VQ_OBJECT(TPriceValues, TReferentCollection)

 public:
  TPriceValues();
};

// A local override of a price: the same key as a price (type, object,
// species), found through the collection's secondary order.
class TLocalPricesItem : public TCommonPriceValue {
  VQ_OBJECT(TLocalPricesItem, TCommonPriceValue)

 public:
  using TCommonPriceValue::TCommonPriceValue;
};

class TLocalPricesColl : public TReferentCollection {
  VQ_OBJECT(TLocalPricesColl, TReferentCollection)

 public:
  TLocalPricesColl();
};

// The local override of (object, price type, species); null when none or
// while collection 82 is missing or not loaded.
TCommonPriceValue* FindLocalPrice(int32_t object, int32_t priceType, TPriceSpecies species);

class TCustomLocalRestsItem : public TReferentItem {
  VQ_OBJECT(TCustomLocalRestsItem, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
};

// The stock rest of a menu item at a restaurant as the station last knew it.
class TLocalRestsItem : public TCustomLocalRestsItem {
  VQ_OBJECT(TLocalRestsItem, TCustomLocalRestsItem)

 public:
  using TCustomLocalRestsItem::TCustomLocalRestsItem;
  // Order 0: RestaurantID, then MenuItemID, each 4 bytes little-endian.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;

  TLinkToRestaurant FRestaurantID{0};
  TLinkToVQ7MenuItem FMenuItemID{0};
  TQuantity FQuantity{0};
  TWeight FWeight{0};
  TDateTime FDateTime{};
  TLinkToEmployee FAuthorID{0};
  bool FIsQntRest = false;
  bool FMinRestWarningPrinted = false;
  TLinkToOrderVoidsItem FReasonID{0};
  int32_t FiCommonShift = 0;
};

// Collection 60, with the secondary order "RestaurantID, MenuItemID".
class TLocalRestsColl : public TReferentCollection {
  VQ_OBJECT(TLocalRestsColl, TReferentCollection)

 public:
  TLocalRestsColl();
};

}  // namespace vq
