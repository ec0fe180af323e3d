// Usage conditions (collection 79): which object of a kind applies under
// which circumstances. Within a group (same parent object and kind) the
// conditions are ordered by priority; the first of a group is the default
// usage where the kind has one. Trade groups, print and service schemes and
// keyboard layouts ask CheckDefaultUsage before they are deactivated.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "domain/halls/restaurants.h"
#include "domain/model/namedclassifier.h"
#include "domain/settings/filterflags.h"
#include "domain/staff/employees.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "rtl/datetime.h"

namespace vq {

extern tErrorDescr eIllegalUsageObject;     // 5520 (logged)
extern tErrorDescr eActivateDefaultObject;  // 5521
extern tErrorDescr eConditionsOnDefault;    // 5522
extern tErrorDescr eDeleteDefaultUsage;     // 5523

inline constexpr int32_t kFiltersRefNo = 79;

VQ_ENUM(TFilterType, ftNone, ftUOT, ftTradeGroup, ftStickyNotes, ftServiceScheme, ftCashDoser, ftKbdLayouts,
        ftSelectorGroup, ftCashDrawer, ftMaketScheme, ftBusinessPeriod, ftDiscount, ftParameter, ftAwardPenaltyType,
        ftFormScheme, ftColorScheme, ftPriceType, ftReserved9, ftReserved10, ftReserved11, ftReserved12, ftReserved13,
        ftReserved14, ftReserved15, ftReserved16, ftReserved17, ftKurs, ftCheckList, ftLinkedSystemsTyp);

// What a kind of usage points at.
struct TFilterKindInfo {
  int32_t ObjectRefNo;  // 0: none
  int32_t ParentRefNo;  // 0: none
  bool HasDefault;
  bool DefaultMandatory;
};
const TFilterKindInfo& FilterKindInfo(TFilterType kind);

class TFilter : public TClassifierItemBase {
  VQ_OBJECT(TFilter, TClassifierItemBase)

 public:
  using TClassifierItemBase::TClassifierItemBase;

  // ffColors or ffLang, a date, or any condition value set.
  bool HasConditions() const;
  // The first item of its group, for a kind with a default usage.
  bool IsDefaultUsage();
  // Refused with a non-zero value on the default usage, edited interactively.
  void SetFilterFlags(TFilterFlags value);
  // An employee outside the role condition clears the role condition.
  void SetFilterEmployee(int32_t value);
  // A table brings its group and hall plan into set conditions.
  void SetFilterTable(int32_t value);
  void SetPriority(int32_t value);
  bool GetConditionFlag(int32_t bit) const { return (FFilterFlags.Bits() >> bit) & 1u; }
  void SetConditionFlag(int32_t bit, bool on);
  // The applied object's caption, else the parent object's; fallbacks for
  // unknown kinds, collections and objects.
  std::string GetCaption(bool alternative) override;
  int GetRefLinks(std::vector<TReferentItem*>& items) override;
  // ParentObject, FilterType, the sortable Priority.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;
  // Deleting the default: refused for mandatory kinds without a successor,
  // and the successor must name a usable object.
  void CheckDelete();
  // The question of a new last usage without conditions; No aborts silently.
  void ConfirmStore();
  // This station's store of a new usage asks ConfirmStore first.
  void InternalPost(uint8_t origin) override;

  TFilterType FFilterType = ftNone;
  int32_t FParentObject = 0;
  int32_t FMObject = 0;
  int32_t FPriority = 0;
  TFilterFlags FFilterFlags;
  TDBLang FFilterLang = dblMain;
  TColorDepth FFilterColors = cdBlackWhite;
  TCOT FFilterCOT{0};
  TUOT FFilterUOT{0};
  int32_t FFilterEmployee = 0;
  int32_t FFilterPeriod = 0;
  int32_t FFilterStation = 0;
  int32_t FFilterTable = 0;
  int32_t FFilterTradeGroup = 0;
  int32_t FFilterDefaulter = 0;
  int32_t FFilterRole = 0;
  int32_t FFilterGuestType = 0;
  int32_t FFilterTableGroup = 0;
  int32_t FFilterHallPlan = 0;
  int32_t FFilterEmployeeGroup = 0;
  TLinkToBrigade FFilterBrigade{0};
  TLinkToRestaurant FFilterRestaurant{0};
  TLinkToMidServer FFilterCashGroup{0};
  TLinkToRestaurantConcept FFilterConcept{0};
  TLinkToRestaurantRegion FFilterRegion{0};
  TLinkToRestaurantFranchise FFilterFranchise{0};
  TLinkToKurs FFilterKurs{0};
  TDateTime FFilterStartAT{0};
  TDateTime FFilterStopAT{0};
};

class TFilters : public TReferentCollection {
  VQ_OBJECT(TFilters, TReferentCollection)

 public:
  TFilters();
  // A deletion (not one an event reports) first runs the usage's deletion
  // check, unless a rule of another item deletes it (DeleteByRule).
  void DeleteItem(TReferentItem* item, uint8_t origin, bool noWait, uint32_t version, bool fromEvent,
                  const std::string& author) override;
  // Deletes a usage because a rule of its object says so (a price type that
  // is no price leaves its usages): the default is not kept then.
  void DeleteByRule(TFilter* usage);
  // The group of (parent object, kind) in priority order.
  std::vector<TFilter*> Group(int32_t parentObject, TFilterType kind) const;
  // The applicable usage: without accept the group's first item; with it,
  // the group from last to first, the default taken without asking, items
  // with a missing (logged) or unusable object skipped.
  TFilter* FindUsage(int32_t parentObject, TFilterType kind, const std::function<bool(TFilter*)>& accept);

 private:
  bool byRule_ = false;
};

// Refuses deactivating an object that the default usage of its group names
// (after the object's inherited checks).
void CheckDefaultUsage(TReferentItem* object);

}  // namespace vq
