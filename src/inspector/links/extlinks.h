// Link editors of particular domain properties that add entries of their
// own to the drop-down, describe items their own way or store a pick by
// moving the item: serving positions, access levels, discounts of a
// composition, rate classes, the table of a filter and a device's station.
// GUI thread only.
#pragma once

#include <string>

#include "inspector/links/domainlinks.h"

namespace vq {

// A link editor whose drop-down entries the editor itself finishes.
class TExtRefProperty : public TRefProperty {
  VQ_PROPERTY_EDITOR(TExtRefProperty, TRefProperty);
  // The text of a value that names no item (or a changed description).
  virtual bool SpecialText(int32_t value, std::string& text) { return false; }
  void AdjustComboItems(TRefComboItems& items) override;
  void GetValue(std::string& value) override;

 protected:
  // Entries the list always ends with, as (value, description).
  virtual std::vector<std::pair<int32_t, std::string>> AppendedEntries() { return {}; }
};

class tServingPositionPropEditor : public TExtRefProperty {
  VQ_PROPERTY_EDITOR(tServingPositionPropEditor, TExtRefProperty);
  int32_t GetRefName() override;
  void GetValue(std::string& value) override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
};

// An access level is a privilege number: 0 lets everybody through, 255 nobody.
class TAccessPrivilegeEdit : public TExtRefProperty {
  VQ_PROPERTY_EDITOR(TAccessPrivilegeEdit, TExtRefProperty);
  int32_t GetRefName() override;
  bool SpecialText(int32_t value, std::string& text) override;

 protected:
  std::vector<std::pair<int32_t, std::string>> AppendedEntries() override;
};

class TCompDiscountEdit : public TExtRefProperty {
  VQ_PROPERTY_EDITOR(TCompDiscountEdit, TExtRefProperty);
  int32_t GetRefName() override;
  std::string GetAnyValueCaption() override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
  bool SpecialText(int32_t value, std::string& text) override;

 protected:
  std::vector<std::pair<int32_t, std::string>> AppendedEntries() override;
};

class TRateClassProperty : public TExtRefProperty {
  VQ_PROPERTY_EDITOR(TRateClassProperty, TExtRefProperty);
  int32_t GetRefName() override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
  void AdjustComboItems(TRefComboItems& items) override;
};

// The rate class's description: its name and its rate with 4 decimals.
std::string RateClassDescription(TReferentItem* rateClass);

inline constexpr int32_t kQuickCheckTable = INT32_MIN;

class TFilterTableProperty : public TExtRefProperty {
  VQ_PROPERTY_EDITOR(TFilterTableProperty, TExtRefProperty);
  int32_t GetRefName() override;
  bool SpecialText(int32_t value, std::string& text) override;

 protected:
  std::vector<std::pair<int32_t, std::string>> AppendedEntries() override;
};

// A device changes station by moving: the old station lets it go, the new
// one takes it, and the link follows from the move.
class TDeviceStationProperty : public TExtRefProperty {
  VQ_PROPERTY_EDITOR(TDeviceStationProperty, TExtRefProperty);
  int32_t GetRefName() override;
  bool HasAttribute(int attribute) override;
  void SetRefValue(int32_t value) override;
  bool SpecialText(int32_t value, std::string& text) override;
};

// A menu item's recommended dishes: "[%d items]" with one row per dish,
// in their order, and an add row at the end.
class TRecommendedMenuItemsProperty : public TvqStringProperty {
  VQ_PROPERTY_EDITOR(TRecommendedMenuItemsProperty, TvqStringProperty);
  void GetValue(std::string& value) override;
  bool GetAttribute(int attribute) override;
  bool HasVolatileSubProperties() override { return true; }
  // The rows come from GetProperties: the inspector enumerates volatile rows again through it.
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
};

// One recommended dish (DishIdent 0: the add row). Choosing a dish already
// listed swaps the two rows; button 2 deletes the row's dish.
class TRecommendedMenuItemProperty : public TRefProperty {
  VQ_PROPERTY_EDITOR(TRecommendedMenuItemProperty, TRefProperty);
  static constexpr int kDeleteButton = 2;
  void GetName(std::string& name) override;
  void GetValue(std::string& value) override;
  TClass GetItemClass() override;
  int32_t GetRefName() override;
  int32_t GetValueAt(int index) override { return DishIdent; }
  const void* GetEditFormClass() override;
  bool SuitableItem(const TSuitableItemInfo& info) override;
  bool HasAttribute(int attribute) override;
  void ButtonClick(TEditInfo& info) override;
  void SetRefValue(int32_t value) override;

  int32_t Order = 0;
  int32_t DishIdent = 0;
};

}  // namespace vq
