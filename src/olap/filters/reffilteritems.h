// Filter items whose members come from the program's reference
// collections: the members of a reference-bound dimension, one value of a
// reference field, the report servers the user's role may use, and the
// restaurants with the user's own preselected. These lists only preselect:
// the report server checks access itself. Stored filters create
// TvqDictFilterItem and TvqRestaurantFilterItem by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "olap/filters/filteritems.h"

namespace vq {

class TReferentItem;

// Whether the logged-in manager's role lists the report server of that ident.
bool RoleHasReportServer(int32_t ident);
// The logged-in manager's default restaurant (restaurant 1 for an employee
// linked to none), or null without an employee or that restaurant.
TReferentItem* GetUserRestaurant();

// The values of the field (a published property) of the collection's items,
// one per item in collection order, as text. Both names are trimmed; either
// empty, or no collection of that name, gives none. Items of ident 0 are
// skipped; in "Restaurants" also ident 2, and only active ones count.
std::vector<std::string> ValueList(const std::string& collectionName, const std::string& fieldName);

// The members of a reference-bound dimension: names with idents, sorted,
// ident 0 left out.
class TvqDictFilterItem : public TOLAPDictFilterItem {
  VQ_OBJECT(TvqDictFilterItem, TOLAPDictFilterItem)

 public:
  void GetDictItems(TStringList& list) override;
};

class TvqDictFilterSingleItem : public TOLAPDictFilterSingleItem {
  VQ_OBJECT(TvqDictFilterSingleItem, TOLAPDictFilterSingleItem)

 public:
  void GetDictItems(TStringList& list) override;
  // Whether a member may be offered: any of ident other than 0.
  virtual bool AcceptItem(TReferentItem* item);
};

// Only report servers in use that the user's role lists.
class TvqReportServFilterItem : public TvqDictFilterSingleItem {
  VQ_OBJECT(TvqReportServFilterItem, TvqDictFilterSingleItem)

 public:
  bool AcceptItem(TReferentItem* item) override;
};

// Starts with the user's own restaurant chosen, and keeps it while stored
// filters are loaded.
class TvqRestaurantFilterItem : public TvqDictFilterItem {
  VQ_OBJECT(TvqRestaurantFilterItem, TvqDictFilterItem)

 public:
  TvqRestaurantFilterItem();
  void Assign(TPersistent* source) override;
};

}  // namespace vq
