// The goods and payment editors seen through a trade group: with a group
// chosen on the menu's trade-group bar each item shows how the group holds
// it and the lists may keep only the items it includes; independently the
// items may show their availability at the manager's restaurant.
#pragma once

#include <cstdint>
#include <string>

#include "refedit/window/refeditform.h"

namespace vq {

class TTradeGroup;

// The manager's current restaurant (0: none); the shell binds it.
inline Hook<int32_t()> CurRestaurantIdentHook{[] { return int32_t{0}; }};

class TfmRefTGObjects : public TfmRefEdit {
 public:
  using TfmRefEdit::TfmRefEdit;
  // 0 clears the group (and switches included-only off); an unknown ident
  // leaves no group chosen. The editor redraws on a change.
  void SetTradeGroup(int32_t ident);
  void SetIncludedOnly(bool on);
  void SetScheduleMarks(bool on);
  int32_t GetTradeGroupIdent() const;
  TTradeGroup* TradeGroup() const { return tradeGroup_; }
  bool IncludedOnly() const { return includedOnly_; }
  bool ScheduleMarks() const { return scheduleMarks_; }
  // Whether the current tab's list cannot be narrowed by the group: the
  // group holds the tab collection's whole kind, or no group is chosen.
  bool IsTradeGroupUnrestricted();

  void InitForm() override;

 protected:
  // The trade-group filter after the inherited acceptance.
  bool PassesTradeGroup(TReferentItem* item);

 private:
  static bool AcceptTreeItem(void* form, TReferentItem* item, TReferentItem* parent);

  TTradeGroup* tradeGroup_ = nullptr;
  bool includedOnly_ = false;
  bool scheduleMarks_ = false;

 protected:
  // The form's own rules, over its base form's.
  class TRules : public TFormRules<TfmRefTGObjects, TRefEditRules> {
   public:
    using TFormRules<TfmRefTGObjects, TRefEditRules>::TFormRules;

    bool ItemVisible(TReferentItem* item) override;
    std::string GetItemImageName(TReferentItem* item) override;
  };

 private:
  TRules rules_{*this};
};

// The image key of an affiliation ("TradeGroupNone" ... "TradeGroupParentRemovedInh").
const char* TradeGroupAffiliationImageName(int affiliation);

}  // namespace vq
