// Availability schedules in the inspector: which period a sales item is on
// sale in at each restaurant. One row for all restaurants, below it a row
// per region with its restaurants and a row per restaurant outside the
// regions; a period chosen on a group row is asked about once and written
// for every restaurant of the group. The global schedule is written where
// it is editable, else the local one. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspector/links/linkprop.h"
#include "refs/items/custprops.h"
#include "rtl/hook.h"

namespace vq {

// The value of a group row and of the list entry "<Select a period for
// group>": no period.
inline constexpr int32_t kNoGroupPeriod = INT32_MIN;

// Sets the period of an item at a restaurant: in the global schedule when
// it is editable, else in the local one (refused while a global entry
// exists); raises when neither is editable.
void SetSchedulePeriod(TReferentItem* item, int32_t restaurant, int32_t period);
// The accessible restaurants of a region, concept or franchise (all of
// them without a group), in collection order.
std::vector<TReferentItem*> GroupRestaurants(TReferentItem* group);

// One restaurant.
class TPropEditAvailabilitySchedule4OnePoint : public TRefProperty {
  VQ_PROPERTY_EDITOR_CLASS(TPropEditAvailabilitySchedule4OnePoint, TRefProperty);
  TPropEditAvailabilitySchedule4OnePoint(TObject* owner, int count, TvqPropertyEditor* parent);
  TPropEditAvailabilitySchedule4OnePoint(TvqPropertyEditor* parent, TReferentItem* restaurant);
  void GetName(std::string& name) override;
  bool GetAttribute(int attribute) override;
  TClass GetItemClass() override;
  int32_t GetValueAt(int index) override;
  // The sentinel of the group rows is no period and is ignored here too.
  void SetRefValue(int32_t value) override;
  void AdjustComboItems(TRefComboItems& items) override;
  TReferentItem* Restaurant = nullptr;
};

// A group of restaurants (a region); the group none stands for all.
class TPropEditAvailabilityScheduleSomeGroup : public TRefProperty {
  VQ_PROPERTY_EDITOR_CLASS(TPropEditAvailabilityScheduleSomeGroup, TRefProperty);
  TPropEditAvailabilityScheduleSomeGroup(TObject* owner, int count, TvqPropertyEditor* parent);
  TPropEditAvailabilityScheduleSomeGroup(TvqPropertyEditor* parent, TReferentItem* group);
  void GetName(std::string& name) override;
  bool HasAttribute(int attribute) override;
  TClass GetItemClass() override;
  int32_t GetValueAt(int) override { return kNoGroupPeriod; }
  // A group shows no period.
  void GetValue(std::string& value) override { value.clear(); }
  void SetRefValue(int32_t value) override;
  void AdjustComboItems(TRefComboItems& items) override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
  // Asks, then sets the period of every inspected item at every restaurant
  // of the group; the first error stops.
  void SetGroupPeriod(int32_t value);
  TReferentItem* Group = nullptr;
};

class TPropEditAvailabilityScheduleAllPoints : public TPropEditAvailabilityScheduleSomeGroup {
  VQ_PROPERTY_EDITOR(TPropEditAvailabilityScheduleAllPoints, TPropEditAvailabilityScheduleSomeGroup);
  void GetName(std::string& name) override { TvqPropertyEditor::GetName(name); }
  // Regions with accessible restaurants, then the restaurants outside them.
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
};

// One property per accessible restaurant on sales items, the period in the
// global schedule; the list follows the restaurants' data version.
class TPropEnumAvailabilitySchedule : public TCustPropEnumerator {
 public:
  void Enumerate(TClass aClass, TObject* instance, TStrings* captions, TPropList& list) override;
  static std::string AliasesText();
};

void RegisterAvailabilityScheduleEditors();

}  // namespace vq
