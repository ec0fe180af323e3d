// The tax group (fiscal group) row of menu items: the item's own tax group,
// and below it one row per restaurant for the tax group that restaurant
// gives the item (kept in the global availability schedule), which the
// "G" button groups by region, franchisee or concept; a choice on a group
// row is written for each of its restaurants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inspector/base/propreg.h"
#include "inspector/links/linkprop.h"

namespace vq {

class TReferentItem;
class TVQ7Restaurant;
class TvqInspectorModel;

// The main row of TaxDishType: sub-rows per restaurant, a fixed row.
class TPropEditMenuItemTaxGroup : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditMenuItemTaxGroup, TRefProperty);
  TClass GetItemClass() override;
  bool HasAttribute(int attribute) override;
  // One row per restaurant the user may edit with a code from 1, by code.
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  // Button 3 ("G") asks for a grouping and regroups the restaurant rows.
  void ButtonClick(TEditInfo& info) override;
};

class TPropEditMenuItemTaxGroup4RestItem : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditMenuItemTaxGroup4RestItem, TRefProperty);
  TClass GetItemClass() override;
  void GetName(std::string& name) override;
  // The TaxGroup of the global schedule entry (137, restaurant, the
  // object's collection, the object); 0 without an entry.
  int32_t GetValueAt(int index) override;
  // Written into the entry of each inspected object in turn (made when
  // missing); a failure passes on with the earlier objects written.
  void SetRefValue(int32_t value) override;
  // Binds the restaurant and looks up its region, franchisee and concept.
  void SetRestaurant(TVQ7Restaurant* restaurant);
  TVQ7Restaurant* Restaurant() const { return restaurant_; }
  int32_t RestaurantCode() const;
  // The text the restaurant is grouped under in a mode (1 region, 2
  // franchisee, 3 concept); empty in mode 0 or without one.
  std::string GroupText(int mode) const;

 private:
  TVQ7Restaurant* restaurant_ = nullptr;
  TReferentItem* region_ = nullptr;
  TReferentItem* franchise_ = nullptr;
  TReferentItem* concept_ = nullptr;
};

class TPropEditMenuItemTaxGroupGroup : public TRefProperty {
  VQ_PROPERTY_EDITOR(TPropEditMenuItemTaxGroupGroup, TRefProperty);
  TClass GetItemClass() override;
  bool HasAttribute(int attribute) override;
  void GetName(std::string& name) override { name = Caption; }
  // The restaurants' common value; 0 when they differ or there are none.
  int32_t GetValueAt(int index) override;
  // Each restaurant in list order.
  void SetRefValue(int32_t value) override;

  std::string Caption;
  std::vector<TPropEditMenuItemTaxGroup4RestItem*> Restaurants;  // not owned
};

// The in-place settings of the TaxDishType row: a combo box with a "G"
// button (button index 3) that asks for a grouping.
TvqEditPropertiesClass TMenuItemTaxGroupProperties();
inline constexpr int kTaxGroupButton = 3;

// The grouping menu of the "G" button, modes 0 to 3.
const std::vector<std::string>& TaxGroupMenuCaptions();
// The grouping menu as a popup at the cursor; the chosen mode, none when the
// menu closes without a choice. The "G" button runs it through the program's
// dialogs (RunModal), so an unattended program and a test answer for it.
std::optional<int> ShowTaxGroupMenu(const std::vector<std::string>& captions);

// Regroups the sub-rows of the inspector's focused row (mode 0 none, 1 by
// region, 2 by franchisee, 3 by concept); false when the focused row is no
// property row with sub-rows.
bool RegroupTaxGroupRows(TvqInspectorModel& inspector, int mode);

void RegisterTaxGroupEditors();

}  // namespace vq
