// Check lists run at shift opening and closing with their types and items
// (177, 195, 101), and two small lists of the same family: the places where
// funds are accounted (180) and the groups of periods (11).
#pragma once

#include <cstdint>

#include "domain/halls/visualitems.h"
#include "domain/model/namedclassifier.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"

namespace vq {

inline constexpr int32_t kCheckListItemsRefNo = 101;
inline constexpr int32_t kCheckListTypesRefNo = 177;
inline constexpr int32_t kFundsAccountingPlacesRefNo = 180;
inline constexpr int32_t kCheckListsRefNo = 195;

VQ_ENUM(TCheckListHolderEvent, clhShiftClosing);
VQ_SET(TCheckListHolderEvents, TCheckListHolderEvent);
VQ_ENUM(TCheckListEvent, cleShiftOpening, cleShiftClosing);
VQ_SET(TCheckListEvents, TCheckListEvent);

class TCheckListType : public TVisualNamedClassifierItem {
  VQ_OBJECT(TCheckListType, TVisualNamedClassifierItem)

 public:
  using TVisualNamedClassifierItem::TVisualNamedClassifierItem;
  TLinkToCheckListType FParent{0};
  int16_t FRightLvl = 0;
};

class TCustomCheckListRefItem : public TCustomNamedClassifierItem {
  VQ_OBJECT(TCustomCheckListRefItem, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  // Stored only when it changes.
  void SetRightLvl(int16_t value) {
    if (value != FRightLvl) FRightLvl = value;
  }
  int16_t FRightLvl = 0;
};

// A check list under its type.
class TCheckListRefItem : public TCustomCheckListRefItem {
  VQ_OBJECT(TCheckListRefItem, TCustomCheckListRefItem)

 public:
  using TCustomCheckListRefItem::TCustomCheckListRefItem;
  void SetEvents(TCheckListHolderEvents value) {
    if (!(value == FEvents)) FEvents = value;
  }
  static int32_t ParentRefNo() { return kCheckListTypesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  TLinkToCheckListType FParent{0};
  TCheckListHolderEvents FEvents;
};

class TCheckListRefItems : public TClassifier {
  VQ_OBJECT(TCheckListRefItems, TClassifier)

 public:
  TCheckListRefItems();
};

class TCustomCheckListItemRefItem : public TCustomNamedClassifierItem {
  VQ_OBJECT(TCustomCheckListItemRefItem, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  void SetRightLvl(int16_t value) {
    if (value != FRightLvl) FRightLvl = value;
  }
  int16_t FRightLvl = 0;
};

// An item of a check list, rated 0 to 5.
class TCheckListItemRefItem : public TCustomCheckListItemRefItem {
  VQ_OBJECT(TCheckListItemRefItem, TCustomCheckListItemRefItem)

 public:
  using TCustomCheckListItemRefItem::TCustomCheckListItemRefItem;
  void SetEvents(TCheckListEvents value) {
    if (!(value == FEvents)) FEvents = value;
  }
  // Negative values store 0, values above 5 store 5.
  void SetRating(int16_t value);
  static int32_t ParentRefNo() { return kCheckListsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  TLinkToCheckListItemRefItem FParent{0};
  TCheckListEvents FEvents;
  int16_t FRating = 0;
};

class TCheckListItemRefItems : public TClassifier {
  VQ_OBJECT(TCheckListItemRefItems, TClassifier)

 public:
  TCheckListItemRefItems();
};

class TFundsAccountingPlace : public TNamedClassifierItem {
  VQ_OBJECT(TFundsAccountingPlace, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  bool FCashByBanknotes = false;
  TLinkToRestaurant FLink2Restaurant{0};
};

class TFundsAccountingPlaces : public TReferentCollection {
  VQ_OBJECT(TFundsAccountingPlaces, TReferentCollection)

 public:
  TFundsAccountingPlaces();
};

class TPeriodGroup : public TNamedClassifierItem {
  VQ_OBJECT(TPeriodGroup, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  TLinkToPeriodGroup FParent{0};
};

class TPeriodGroups : public TClassifier {
  VQ_OBJECT(TPeriodGroups, TClassifier)

 public:
  TPeriodGroups();
};

}  // namespace vq
