// Trade groups (collection 6) and their details (collection 7): named sets of
// trade objects that hold whole kinds, add or remove single objects, and
// inherit from an ancestor group. An object's affiliation with a group is
// computed from these layers; filters, discounts and other rules ask it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "domain/model/namedclassifier.h"
#include "domain/model/tradeobjitem.h"
#include "domain/model/tradeobjkinds.h"
#include "refs/items/linktypes.h"

namespace vq {

inline constexpr int32_t kTradeGroupsRefNo = 6;
inline constexpr int32_t kTradeGroupDetailsRefNo = 7;

VQ_SET(TTradeObjs, TTradeObj);
VQ_ENUM(TTradeGroupDetailFlag, gdfAdd, gdfRemove, gdfUndefined);
VQ_ENUM(TAffiliationType, gatNone, gatInherited, gatAdded, gatAddedJointly, gatRemoved, gatAddedInh, gatRemovedInh,
        gatParentAdded, gatParentAddedInh, gatParentRemoved, gatParentRemovedInh);

// (menu item, var groups): the classification groups the item's dish-group
// links name, in link order. By default the links of DISHGROUPS.
void MenuItemDishGroups(TReferentItem* menuItem, std::vector<TReferentItem*>& groups);
// A test seam: no program sets it; tests put their own behaviour in its place.
inline Hook<void(TReferentItem*, std::vector<TReferentItem*>&)> MenuItemDishGroupsHook{MenuItemDishGroups};

class TTradeGroup : public TNamedClassifierItem {
  VQ_OBJECT(TTradeGroup, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  static int32_t ParentRefNo() { return kTradeGroupsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // Groups hang under one another through Ancestor; details use Parent.
  std::string GetParentFieldName() const override { return "Ancestor"; }

  // The All switches: bit is a TTradeObj value; the companion kind follows
  // the bit (dishes with categories, modifiers with modifier groups ...).
  bool GetAllKind(int32_t bit) const;
  void SetAllKind(int32_t bit, bool value);
  void SetAncestor(TLinkToTradeGroup value);
  // The ancestor group, null when none (or when it names the group itself).
  TTradeGroup* GetAncestorGroup() const;

  // How object belongs to this group; found gets the category or parent
  // whose membership decided it. Only the top level looks at ancestors.
  TAffiliationType GetAffiliation(TReferentItem* object, TReferentItem*& found, bool topLevel);
  TAffiliationType GetAffiliationOf(TReferentItem* object);
  // Added in one of the five ways.
  bool Contains(TReferentItem* object);
  // The inherited checks, then the filters'.
  void ValidateDeactivation() override;

  int32_t FEditRight = 0;
  TTradeObjs FTradeObjects;
  TLinkToTradeGroup FAncestor;
};

class TTradeGroups : public TClassifier {
  VQ_OBJECT(TTradeGroups, TClassifier)

 public:
  TTradeGroups();
};

class TTradeGroupDetail : public TTradeObjReferentItem {
  VQ_OBJECT(TTradeGroupDetail, TTradeObjReferentItem)

 public:
  using TTradeObjReferentItem::TTradeObjReferentItem;
  void SetParent(TLinkToTradeGroup value);
  // Order 0: ObjectSifr, Parent and TradeObject as stored (4 + 4 + 1 bytes).
  void GetSecondaryKey(int32_t orderType, std::string& key) override;

  TLinkToTradeGroup FParent;
  TTradeGroupDetailFlag FFlag = gdfAdd;
};

class TTradeGroupDetails : public TReferentCollection {
  VQ_OBJECT(TTradeGroupDetails, TReferentCollection)

 public:
  TTradeGroupDetails();
  // The detail of (kind, object, group), null when none.
  TTradeGroupDetail* FindDetail(TTradeObj kind, int32_t objectIdent, int32_t groupIdent);
  // Its Flag, gdfUndefined without a detail.
  TTradeGroupDetailFlag GetDetailFlag(TTradeObj kind, int32_t objectIdent, int32_t groupIdent);
};

// The affiliation of item with the trade group of that ident; gatNone
// without the collection, the group or the item.
TAffiliationType GetTradeGroupAffiliation(TReferentItem* item, int32_t groupIdent);

}  // namespace vq
