// Trade-group affiliation rows: one row per trade group with the values
// inherited, added and removed; a group closed for the object's kind is
// read-only, a group kept for other restaurants by usage filters is hidden,
// and the rows nest like the trade-group tree (sub-groups only inside their
// parent's row, ordered by their names as text).
#pragma once

#include "domain/settings/filters.h"
#include "inspector/links/domainlinks.h"
#include "rtl/requiredhook.h"

namespace vq {

class TTradeGroup;

// The restaurant whose managers the filter rule never hides a group from.
inline constexpr int32_t kFilterRuleExemptRestaurant = 2;

// The manager's view for the filter rule: the ini option
// SecretFilterSwitch and the manager's restaurant (the exempt one turns the rule off).
struct TTradeGroupFilterContext {
  bool SecretFilterSwitch = true;
  int32_t Restaurant = kFilterRuleExemptRestaurant;
};
inline Hook<TTradeGroupFilterContext()> TradeGroupFilterContextHook{[] { return TTradeGroupFilterContext{}; }};
// The default (restaurant 2) switches the secret trade groups' rule off.
inline const TRequiredHook kTradeGroupFilterContextRequired{"TradeGroupFilterContextHook", TradeGroupFilterContextHook,
                                                            TRequiredOf::AttendedPrograms};

// Whether usage filters of a kind hide their object (a trade group, a
// price type) from that restaurant: some of the object's filters name a
// restaurant or a region, and none names this restaurant or its region.
bool HiddenByUsageFilters(TFilterType kind, int32_t object, int32_t restaurant);
// Whether usage filters (kind 2) hide the group from that restaurant.
bool TradeGroupHiddenByFilters(int32_t group, int32_t restaurant);
// The filter rule for this manager (TradeGroupFilterContextHook): whether
// rows of the filtered object (the group's affiliation rows, the price
// type's price rows) hide.
bool KeptSecretHere(TFilterType kind, int32_t object);
bool TradeGroupSecretHere(int32_t group);

class TTradeAffiliationEdit : public TDomainEnumProperty {
  VQ_PROPERTY_EDITOR(TTradeAffiliationEdit, TDomainEnumProperty);
  bool GetAttribute(int attribute) override;
  void AddAffectedObjects(std::vector<TObject*>& objects) override;
  // The group the row stands for; null when none.
  TTradeGroup* Group();
  // Closed: some inspected object's kind is in the group's TradeObjects.
  bool Closed();
};

class TTradeGroupAffiliationProperty : public TTradeAffiliationEdit {
  VQ_PROPERTY_EDITOR(TTradeGroupAffiliationProperty, TTradeAffiliationEdit);
  bool GetAttribute(int attribute) override;
  bool ValueAvailable() override;
  void GetProperties(TObject* owner, const TvqGetPropEditProc& proc) override;
};

}  // namespace vq
