// The manager's current restaurant: the restaurants he may edit, the one his
// employee record names, the change sent to the reference server, the
// filterable selection list, and the item filter that finds a cash group,
// reporting server or cash station by its network name. GUI thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "refs/items/specialitems.h"

namespace vq {

struct TRestaurantChoice {
  std::string Name;
  int32_t Ident = 0;
};

// Usable items of the collection (without waiting for its load) whose
// EditRight the user holds, by upper-cased name; equal names keep
// collection order.
std::vector<TRestaurantChoice> EditableItems(int32_t refNo);
// The restaurants of the "Current Restaurant" submenu.
std::vector<TRestaurantChoice> EditableRestaurants();
// The submenu starts with "<select from list>" under the "debug" switch and
// more than 20 restaurants.
bool OffersRestaurantList(bool debug, std::size_t restaurants);
// The DefaultRestaurant of the logged-in user's employee record; -1 without one.
int32_t CurrentRestaurantIdent();
// Sends "RPCSetEmployeeRest" for the user's employee; false when nothing was
// sent (no employee, or ident is already current). A failed call raises.
bool SetCurrentRestaurant(int32_t ident);

// The selection list of the restaurant dialog, headless: the candidates,
// the rows shown and the selected row.
class TItemSelectModel {
 public:
  explicit TItemSelectModel(std::vector<TRestaurantChoice> candidates);
  // Every candidate; the row of preselect (else row 0) selected.
  void ShowAll(int32_t preselect);
  // The timer's filter: false when the trimmed, upper-cased text is the one
  // applied last. Rows whose name contains it stay; the last row starting
  // with it is selected, else row 0.
  bool ApplyFilter(const std::string& text);
  const std::vector<const TRestaurantChoice*>& Rows() const { return rows_; }
  int Selected() const { return selected_; }
  void Select(int row) { selected_ = row; }
  // The chosen ident after OK; -1 after Cancel or without a selected row.
  int32_t Result(bool ok) const;

 private:
  std::vector<TRestaurantChoice> candidates_;
  std::vector<const TRestaurantChoice*> rows_;
  int selected_ = -1;
  std::string lastFilter_;
};

// Matches a cash group or cash station by NetName and a reporting server by
// NetworkName, ignoring case; never for an empty name or another class.
class TFindByNetName : public TFindItemFilter {
  VQ_OBJECT(TFindByNetName, TFindItemFilter)

 public:
  void Init(bool activeOnly, std::span<const TVarRec> args) override;
  bool Matches(TReferentItem* item) override;

  std::string NetName;
};

}  // namespace vq
