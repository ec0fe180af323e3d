// Selectors: the hierarchy of selector types (26), selector groups (27),
// selector pages (28) with their buttons (29), and the pairs of selector
// type and trade-object kind (77). Pages number themselves per operation and
// parameter, keep their form model in step with their group and offer the
// function keys of their selector type by default.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/values/vqclass.h"
#include "domain/halls/visualitems.h"
#include "domain/model/presetrule.h"
#include "domain/model/prioritycollection.h"
#include "domain/model/tradeobjitem.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"

namespace vq {

inline constexpr int32_t kSelectorHierarhiesRefNo = 26;
inline constexpr int32_t kSelectorGroupsRefNo = 27;
inline constexpr int32_t kSelectorsRefNo = 28;
inline constexpr int32_t kSelectorDetailsRefNo = 29;
inline constexpr int32_t kSelectorTypeVSTradeObjRefNo = 77;

// Selector types with a fixed role in the reference data: groups of these
// show no page first, so their DefaultSelector does not apply.
inline constexpr int32_t kNoDefaultPageSelectorTypes[] = {3, 17};
// Groups of this type may hold sub-items even as presets.
inline constexpr int32_t kOpenPresetSelectorType = 53;

// Whether groups of that selector type have a page shown first.
constexpr bool SelectorTypeHasDefaultPage(int32_t selectorType) {
  for (int32_t type : kNoDefaultPageSelectorTypes)
    if (selectorType == type) return false;
  return true;
}

// The reference server's function that stores a page's form and the buttons
// placed on it.
inline constexpr const char* kRefSaveSelectorForm = "RefSaveSelectorForm";

extern tErrorDescr eDefaultBehaviorWithButtons;  // 537
extern tErrorDescr eDeactivatePageFirst;         // 586
extern tErrorDescr eSelectorModelInvalid;        // 587

VQ_ENUM(TSelectorFlag, sfAlphabet, sfButtonType, sfForm, sfDefaultBehavior, sfSortByCode);
VQ_SET(TSelectorFlags, TSelectorFlag);
VQ_ENUM(TSelectorDetailFlag, sdfPlacedOnForm);
VQ_SET(TSelectorDetailFlags, TSelectorDetailFlag);

class TSelectorHierarhy : public TNameOnlyClassifierItem, public IPresetItem {
  VQ_OBJECT(TSelectorHierarhy, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
  void SetParent(TLinkToSelectorHierarhy value);
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return FSelectorType.Value() != 0 ? 0x75 : 0x7D; }
  VQ_PRESET_ITEM_INTF

  TSelectorType FSelectorType{0};
  TLinkToSelectorHierarhy FParent;
};

class TSelectorGroup : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TSelectorGroup, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  static int32_t ParentRefNo() { return kSelectorHierarhiesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  void InitNew() override;
  void SetParent(TLinkToSelectorHierarhy value);
  // The absolute value is stored; a live group first refuses (586) while
  // an active page of it has its own form.
  void SetFormWidth(int32_t value);
  void SetFormHeight(int32_t value);
  void SetOvalisPreset(TvqPresetMode value);
  // The SelectorType of its hierarchy node, 0 without one.
  int32_t GetSelectorType() const;
  // Hierarchy nodes carry no status: a group is active in its hierarchy
  // while its node exists.
  bool IsEffectivelyActive() override;
  // The group's pages, in ident order.
  std::vector<class TSelector*> GetPages() const;
  // DefaultSelector names a page of the source group: it is never copied.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  // Taking another group's contents leaves the target without a default page.
  void Assign(TPersistent* source) override;
  // A copy of the group with copies of its pages and their buttons, in one
  // step that leaves nothing behind when it fails: buttons that lead to a
  // page of the group lead to that page's copy, and so does the copy's
  // DefaultSelector.
  TSelectorGroup* CopyWithPages();
  // The copy of the group with copies of the given pages and their buttons.
  TCustomNamedClassifierItem* CopyWithChildren(const std::vector<TReferentItem*>& pages) override;
  uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) override;
  VQ_PRESET_ITEM_INTF

  TLinkToSelectorHierarhy FParent;
  int32_t FEditRight = 0;
  int32_t FDefaultSelector = 0;
  int32_t FFormWidth = 0;
  int32_t FFormHeight = 0;
  TvqPresetMode FOvalisPreset = pmNone;

 private:
  void CheckModelChange();
};

class TSelectorDetail : public TTradeObjReferentItem {
  VQ_OBJECT(TSelectorDetail, TTradeObjReferentItem)

 public:
  using TTradeObjReferentItem::TTradeObjReferentItem;
  void SetSelector(TLinkToSelector value);
  bool GetPlacedOnForm() const { return FFlags.Contains(sdfPlacedOnForm); }
  void SetPlacedOnForm(bool value);

  TSelectorDetailFlags FFlags;
  int32_t FOrderNum = 0;
  TLinkToSelector FSelector;
};

class TSelector : public TVisualNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TSelector, TVisualNamedClassifierItem)

 public:
  using TVisualNamedClassifierItem::TVisualNamedClassifierItem;
  static int32_t ParentRefNo() { return kSelectorGroupsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  void InitNew() override;
  // The group that holds the page, null without one.
  TSelectorGroup* GetGroup() const;
  // The SelectorType of the hierarchy node of the page's group (0: none).
  int32_t GetSelectorType() const;
  void SetSelectorGroup(TLinkToSelectorGroup value);
  // A new operation clears the parameter; both renumber the page.
  void SetGoToOperation(int32_t value);
  void SetRefParameter(int32_t value);
  // sfForm newly set clears sfDefaultBehavior in the written value.
  void SetFlags(TSelectorFlags value);
  bool GetSelectorFlag(int32_t bit) const;
  // sfDefaultBehavior on clears sfForm, and is refused (537) while the page
  // has buttons; bits above 7 are ignored.
  void SetSelectorFlag(int32_t bit, bool value);
  void SetOvalisPreset(TvqPresetMode value);
  std::string GetFormText() const;
  // The text of the page's "Form" blob, read once and kept until the page
  // ends an edit, its blob changes or its form is saved.
  std::string GetLayoutText();
  void DropFormCache() { formCache_.reset(); }
  // Sends the form text and the idents of the buttons placed on it, in
  // control order, to the reference server through the collection's
  // synchroniser; a refused call (or none possible) raises
  // EBaseReferentException. The cached form is dropped afterwards.
  void SaveForm(const std::vector<int32_t>& controls, const std::string& formText);
  void EndEdit(bool changed) override;
  // The page's buttons (SELECTORDETAILS items of this page), in ident order.
  std::vector<TSelectorDetail*> GetDetails() const;
  // The button of the item's kind and ident; null when none or when the
  // item is no trade object.
  TSelectorDetail* FindDetail(TReferentItem* item) const;
  // FindDetail, else a new button for the item (null for no trade object).
  TSelectorDetail* AddDetailFor(TReferentItem* item);
  // Clears list, then a button for every function key offered on pages of
  // the page's selector type.
  void AddDefaultButtons(std::vector<TSelectorDetail*>& list);
  // Buttons for the usable trade objects below the operation's parameter
  // item (the root when forced without one; layout and modifier schemes
  // walked through their sub-schemes, a modifier-scheme entry standing for
  // its modifier group, a document's scheme link for the layouts of that
  // document) and for the group's other pages of the same operation and
  // parameter, in caption order. False for an operation without a parameter
  // collection, a missing item, or no parameter unless forced.
  bool FillFromOperation(bool force);
  // Class caption, the group's caption in quotes, ": " and the page's caption.
  std::string GetFullName() override;
  // 587 for a live page with its own form whose size differs from its group's.
  void RefreshDerived() override;
  // A copy of the page with copies of its buttons, placed in the page's
  // group; buttons that lead to other pages stay behind.
  TSelector* CopyWithButtons();
  // The copy of the page with copies of the given buttons.
  TCustomNamedClassifierItem* CopyWithChildren(const std::vector<TReferentItem*>& buttons) override;
  // A copy stays out of the source's group until it is placed.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) override;
  VQ_PRESET_ITEM_INTF

  TLinkToSelectorGroup FSelectorGroup;
  int32_t FGoToOperation = 0;
  int32_t FParameter = 0;
  int32_t FPageNum = 0;
  TvqPresetMode FOvalisPreset = pmNone;
  int32_t FFormWidth = 0;
  int32_t FFormHeight = 0;
  TSelectorFlags FFlags;
  TLargeImageFileNames FLargeImagePath;
  bool FAutoTranslate = false;
  int16_t FRightLvl = 0;

 private:
  void RenumberPage();
  std::optional<std::string> formCache_;
};

class TSelectorTypeVSTradeObj : public TReferentItem {
  VQ_OBJECT(TSelectorTypeVSTradeObj, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  TSelectorType FSelectorType{0};
  TTradeObj FTradeObj = toNone;
};

class TSelectorHierarhies : public TReferentCollection {
  VQ_OBJECT(TSelectorHierarhies, TReferentCollection)

 public:
  TSelectorHierarhies();
};

class TSelectorGroups : public TClassifier {
  VQ_OBJECT(TSelectorGroups, TClassifier)

 public:
  TSelectorGroups();
};

class TSelectors : public TClassifier {
  VQ_OBJECT(TSelectors, TClassifier)

 public:
  TSelectors();
  // A page whose blob changed forgets its cached form.
  void NotifyAfter(int32_t ident, TReferentItem* item, int32_t value, TReferentItem* other, uint8_t origin,
                   TNotifyChangeType changeType) override;
};

// Collection 29: each page's buttons in OrderNum order.
class TSelectorDetails : public TPriorityCollection {
  VQ_OBJECT(TSelectorDetails, TPriorityCollection)

 public:
  TSelectorDetails();
  std::string ItemParentFieldName() const override { return "Selector"; }
  std::string PriorityProperty() const override { return "OrderNum"; }
};

// The collection of the item an operation takes as its parameter; 0: none.
int32_t ParameterCollectionOf(int32_t operation);

// Control idents as one text of consecutive 32-bit integers (low byte
// first), and back; a text whose length is no multiple of 4 gives nullopt.
std::string PackControlIdents(const std::vector<int32_t>& idents);
std::optional<std::vector<int32_t>> UnpackControlIdents(const std::string& text);

// The reference server's side of a saved form: the page's "Form" blob takes
// the text, and exactly the page's buttons named in controls are marked as
// placed on the form (each changed button edited and posted).
void StoreSelectorForm(TSelector* page, const std::vector<int32_t>& controls, const std::string& formText);

}  // namespace vq
