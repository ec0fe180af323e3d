// Classifications and their categories (collection 8, CLASSIFICATORGROUPS)
// and the placements of menu items in them (collection 202, DISHGROUPS).
// An ident packs Sifr * 256 + NumInGroup: a classification has NumInGroup 0,
// its categories 1..255. A menu item sits in at most one category of each
// classification.
#pragma once

#include <cstdint>
#include <string>

#include "domain/menu/menuitems.h"
#include "refs/items/childreferent.h"
#include "refs/items/refnotify.h"

namespace vq {

inline constexpr int32_t kClassificatorGroupsRefNo = 8;
inline constexpr int32_t kDishGroupsRefNo = 202;
inline constexpr int32_t kParamReportsClassification = 116;
inline constexpr int32_t kParamClassification = 103;

extern tErrorDescr eDuplicateDishGroup;   // 381, logged
extern tErrorDescr eGroupingNeeded;       // 622
extern tErrorDescr eGroupingUnmet;        // 620
extern tErrorDescr eNotInClassification;  // 621
extern tErrorDescr eCategoryNotEmpty;     // 623
extern tErrorDescr eOtherClassification;  // 4131
extern tErrorDescr eLinkToRemoveMissing;  // 4150, logged
extern tErrorDescr eGroupingRemove;       // 647
extern tErrorDescr eCategoryReferenced;   // 5093

VQ_ENUM(TClassificatorGroupFlag, cgfGroupingRequired, cfUseInReports);
VQ_SET(TClassificatorGroupFlags, TClassificatorGroupFlag);

class TClassificatorGroup : public TVisualNamedClassifierItem {
  VQ_OBJECT(TClassificatorGroup, TVisualNamedClassifierItem)

 public:
  using TVisualNamedClassifierItem::TVisualNamedClassifierItem;
  // Its pseudo properties: see domain/menu/accessors.h.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  static int32_t ParentRefNo() { return kClassificatorGroupsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // TCategory for NumInGroup not 0, else TClassification.
  TClass GetRealClass() const override;
  int32_t GetSifr() const { return Ident >> 8; }
  // A different non-zero value of a category or of a stored classification
  // fails the assertion "TClassificatorGroup.SIFR %d, new value %d".
  void SetSifr(int32_t value);
  uint8_t GetNumInGroup() const { return uint8_t(Ident & 0xFF); }
  bool IsClassification() const { return GetNumInGroup() == 0; }
  // The classification of a category (itself for a classification).
  TClassificatorGroup* GetClassification();
  bool GetGroupingRequired() const { return FFlags.Contains(cgfGroupingRequired); }
  // A live category ignores it; switching it on for a live classification
  // first checks the usable menu items (620).
  void SetGroupingRequired(bool value);
  // 620 when a usable menu item is in no active category of this classification.
  void CheckRequiredGrouping();
  // A classification that requires grouping checks it on activation.
  void RefreshDerived() override;
  // 623: a category holding menu items of a classification that requires
  // grouping; 5093 while a formula, currency, service check, device or
  // discount detail still refers to the category.
  void ValidateDeactivation() override;
  // 647: a live category of a classification that requires grouping lets
  // go of an item only by a move to another category of that classification.
  void RemoveChild(TReferentItem* child, bool alreadyEditing) override;
  // A group goes only into its own classification (4131).
  void BeforeAddChild(TReferentItem* child, int32_t kind, bool isLeaf, int32_t origin) override;
  // Bit 1, or on a live item: the classification parameter 116 names.
  bool GetUseInReports() const;
  void SetUseInReports(bool value);
  // A category of the classification parameter 103 names.
  bool InParamClassification() const;
  // 5069 outside 0..99.
  void SetDepartCode(int32_t value);
  TLinkToClassificatorGroup GetParent() const { return TLinkToClassificatorGroup(FParent); }
  void SetParent(TLinkToClassificatorGroup value);
  // The ident a new item takes under this classification (the next free
  // category number) or, called on the root, for a new classification.
  // The shared preset rule (presetrule.h).
  void SetOvalisPreset(TvqPresetMode value);
  static int32_t NewCategoryIdent(TReferentCollection* collection, int32_t classification);

  int32_t FParent = 0;
  TClassificatorGroupFlags FFlags;
  int16_t FSortOrder = 0;
  int32_t FDepartCode = 0;
  int32_t FEditRight = 0;
  TLinkToModiSchemeUsual FModiScheme{0};
  TLinkToEntityDetailsRefItem FEntityDetails{0};
  TvqPresetMode FOvalisPreset = pmNone;
};

class TClassification : public TClassificatorGroup {
  VQ_OBJECT(TClassification, TClassificatorGroup)
 public:
  using TClassificatorGroup::TClassificatorGroup;
};
class TCategory : public TClassificatorGroup {
  VQ_OBJECT(TCategory, TClassificatorGroup)
 public:
  using TClassificatorGroup::TClassificatorGroup;
};

// The menu item sits in an active category of the classification (dish-group links).
bool InActiveCategoryOf(int32_t menuItem, TClassificatorGroup* classification);
// 621 for every classification that requires grouping and holds the menu
// item in none of its active categories.
void CheckMenuItemGrouping(TReferentItem* menuItem);

class TClassificatorGroups : public TClassifier {
  VQ_OBJECT(TClassificatorGroups, TClassifier)
 public:
  TClassificatorGroups();
  void CollectItemClasses(std::vector<TClass>& list) override;
};

// One placement of a menu item (Child) in a classification group (Parent).
class TDishGroupItem : public TReferentItem {
  VQ_OBJECT(TDishGroupItem, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  TClassificatorGroup* GetParentGroup() const;
  TReferentItem* GetChildItem() const;
  // Both ends must exist; a usable menu item needs an active category when
  // the classification requires grouping (622).
  void Validate() override;
  // Child and Parent, 8 bytes.
  void GetSecondaryKey(int32_t orderType, std::string& key) override;

  TLinkToClassificatorGroup FParent{0};
  TLinkToVQ7MenuItem FChild{0};
};

class TDishGroupItems : public TReferentCollection {
  VQ_OBJECT(TDishGroupItems, TReferentCollection)

 public:
  TDishGroupItems();
  // After a load: per menu item and classification only the link met first
  // from the end of the (Child, Parent) order stays; the others are logged
  // (381) and dropped locally, as are links whose ends are missing (406).
  void AfterLoaded() override;
  // The links of a menu item.
  std::vector<TDishGroupItem*> LinksOf(int32_t menuItem) const;
};

// The parent index that shows menu items (collection 10) as children of
// classification groups while the facts live in DISHGROUPS: its entries are
// the links, keyed by (Parent, link), each handing out its menu item.
class TDishGroupParentIndex : public TCustomChildReferentCollectionHelper {
  VQ_OBJECT(TDishGroupParentIndex, TCustomChildReferentCollectionHelper)

 public:
  // Joins the helpers of groups; follows the changes of links.
  TDishGroupParentIndex(TClassifier* groups, TDishGroupItems* links, TReferentCollection* menuItems);
  ~TDishGroupParentIndex() override;

  int32_t GetParentIdent(TReferentItem* link) override;
  // The menu item of the link (raising when missing).
  TReferentItem* ChildToItem(TReferentItem* link) override;
  bool IsOwnCollection(TReferentCollection* collection) override { return collection == menu_; }
  bool IsChildOf(TReferentItem* parent, TReferentItem* child) override;
  // Into a classification: no link. Into a category: unless linked already,
  // the item leaves the other categories of that classification and a new
  // link is made; a station posts it to the server (a failed post cancels it).
  void SetChildParent(TReferentItem* parent, TReferentItem* child) override;
  // Deletes the link; a missing one is logged (4150).
  void ClearChildParent(TReferentItem* parent, TReferentItem* child, bool alreadyEditing) override;
  TDishGroupItem* FindLink(int32_t group, int32_t menuItem) const;

 private:
  void LinksChanged(const TNotifyArgs&) { Invalidate(); }
  // A station deletes the server's link; a local collection frees it.
  void DropLink(TDishGroupItem* link);
  TDishGroupItems* links_;
  TReferentCollection* menu_;
};

}  // namespace vq
