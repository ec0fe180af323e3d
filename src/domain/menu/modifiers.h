// Modifiers (collection 14) in modifier groups (15), offered to dishes
// through modifier schemes (16) and their details (17); each in a usual and
// a combo variant, groups and schemes also as containers. Option bits of a
// live modifier follow their dependency rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/datalangs.h"
#include "core/values/vqclass.h"
#include "domain/menu/menuitems.h"
#include "domain/model/prioritycollection.h"
#include "refs/items/refnotify.h"

namespace vq {

inline constexpr int32_t kModifiersRefNo = 14;
inline constexpr int32_t kModiGroupsRefNo = 15;
inline constexpr int32_t kModiSchemeDetailsRefNo = 17;

extern tErrorDescr eLimitsOrder;      // 548
extern tErrorDescr eComboNoMenuItem;  // 4108

VQ_ENUM(TModiOption, moSaveInCheck, moNotUsed01, moAddToName, moReplaceName, moInputName, moFormatInputName,
        moLimitedQnt, moKurs, moAddMenuItemPrice);
VQ_SET(TModiOptions, TModiOption);
VQ_ENUM(TModiGroupOption, mgCommonModifier);
VQ_SET(TModiGroupOptions, TModiGroupOption);
VQ_ENUM(TModiGroupType, mgtUsual, mgtCombo, mgtUsualContainer, mgtComboContainer);
VQ_ENUM(TModiSchemeFlag, msfAutoOpen, msfGotCBQnt, msfIgnoreDefaultForKitchen);
VQ_SET(TModiSchemeFlags, TModiSchemeFlag);
VQ_ENUM(TModiSchemeType, mstUsual, mstCombo, mstUsualContainer, mstComboContainer);
VQ_ENUM(TModiSchemeOption, msoUpLimited, msoDownLimited, msoReplaceDefModifier, msoChangesPrice);
VQ_SET(TModiSchemeOptions, TModiSchemeOption);

class TModiGroup;

class TModifier : public TVisualSalesClassifierItem {
  VQ_OBJECT(TModifier, TVisualSalesClassifierItem)

 public:
  using TVisualSalesClassifierItem::TVisualSalesClassifierItem;
  static int32_t ParentRefNo() { return kModiGroupsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // Combo when the group is a combo group.
  TClass GetRealClass() const override;
  // MaxOneDish 1, Flags SaveInCheck and LimitedQnt.
  void InitNew() override;
  // 4108: a modifier of a combo group needs its Dish.
  void RefreshDerived() override;
  bool IsCombo() const;
  // A usual modifier's price may be a discount; a combo modifier's may not.
  bool PriceMayBeNegative() const override { return !IsCombo(); }
  // The price row per price type, then the trade-group rows (itemprops.h).
  int GetRefPropTypes(TRefPropTypes& types) const override;

  TLinkToModiGroup GetParent() const { return TLinkToModiGroup(FParent); }
  void SetParent(TLinkToModiGroup value);
  // Bit by bit through the rules on a live item; as it comes otherwise.
  void SetFlags(TModiOptions value);
  bool GetOption(TModiOption option) const { return FFlags.Contains(option); }
  // One bit with its dependencies (live items).
  void SetOption(TModiOption option, bool on);
  bool GetSaveInCheck() const { return GetOption(moSaveInCheck); }
  void SetSaveInCheck(bool v) { SetOption(moSaveInCheck, v); }
  bool GetAddToName() const { return GetOption(moAddToName); }
  void SetAddToName(bool v) { SetOption(moAddToName, v); }
  bool GetReplaceName() const { return GetOption(moReplaceName); }
  void SetReplaceName(bool v) { SetOption(moReplaceName, v); }
  bool GetInputName() const { return GetOption(moInputName); }
  void SetInputName(bool v) { SetOption(moInputName, v); }
  bool GetAddMenuItemPrice() const { return !IsCombo() && GetOption(moAddMenuItemPrice); }
  void SetAddMenuItemPrice(bool v) { SetOption(moAddMenuItemPrice, v); }
  bool GetUseLimitedQnt() const { return GetOption(moLimitedQnt); }
  void SetUseLimitedQnt(bool v) { SetOption(moLimitedQnt, v); }
  bool GetUseFormatInput() const { return GetOption(moFormatInputName); }
  void SetUseFormatInput(bool v) { SetOption(moFormatInputName, v); }
  bool GetUseKurs() const { return GetOption(moKurs); }
  void SetUseKurs(bool v) { SetOption(moKurs, v); }

  int32_t FSortNum = 0;
  int32_t FParent = 0;
  String10 FShortName;
  String10 FAltShortName;
  uint8_t FMaxOneDish = 0;
  TModiOptions FFlags;
  String100 FComment;
  TFormat FFormat;
  uint8_t FWeight = 0;
  int32_t FKurs = 0;
  TLinkToVQ7MenuItemUsual FDish{0};
  int32_t FMInterface = 0;
  TLargeImageFileNames FLargeImagePath;

 private:
  void ApplyOption(TModiOption option, bool on);
};

class TModifierUsual : public TModifier {
  VQ_OBJECT(TModifierUsual, TModifier)
 public:
  using TModifier::TModifier;
};
class TModifierCombo : public TModifier {
  VQ_OBJECT(TModifierCombo, TModifier)
 public:
  using TModifier::TModifier;
};

// Collection 14, ordered by SortNum within each group. A modifier placed
// under another group stops being the default of every scheme detail.
class tModifiers : public TPriorityCollection {
  VQ_OBJECT(tModifiers, TPriorityCollection)

 public:
  tModifiers();
  ~tModifiers() override;
  std::string ItemParentFieldName() const override { return "Parent"; }
  std::string PriorityProperty() const override { return "SortNum"; }
  void CollectItemClasses(std::vector<TClass>& list) override;
  TModifier* At(int32_t index) const;

 private:
  void AfterChange(const TNotifyArgs& args);
};

// Clears DefaultModifier of every scheme detail that names modifier. After
// this station's own change each detail is edited and posted, so the change
// goes to the server; after one that came from elsewhere only the local
// value follows (that station posts the details).
void ClearDefaultModifier(int32_t modifier, bool ownChange = true);

class TModiGroup : public TSelectorLinkedItem {
  VQ_OBJECT(TModiGroup, TSelectorLinkedItem)

 public:
  using TSelectorLinkedItem::TSelectorLinkedItem;
  static int32_t ParentRefNo() { return kModiGroupsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TClass GetRealClass() const override;
  void InitNew() override;
  // 04 hex for usual and combo groups, 08 hex for containers.
  uint8_t GetPresetLocks() const;
  // Children, or a scheme detail naming the group (then the detail collection's name).
  bool HasChilds(std::string& collectionName) override;
  bool GetCommonModifier() const { return FFlags.Contains(mgCommonModifier); }
  void SetCommonModifier(bool on) { on ? FFlags.Include(mgCommonModifier) : FFlags.Exclude(mgCommonModifier); }
  TLinkToModiGroup GetParent() const { return TLinkToModiGroup(FParent); }
  void SetParent(TLinkToModiGroup value);

  String14 FPrompt;
  String14 FAltPrompt;
  TModiGroupOptions FFlags;
  TModiGroupType FModiGroupType = mgtUsual;
  int32_t FEditRight = 0;
  int32_t FParent = 0;
};

class TModiGroupUsual : public TModiGroup {
  VQ_OBJECT(TModiGroupUsual, TModiGroup)
 public:
  using TModiGroup::TModiGroup;
};
class TModiGroupCombo : public TModiGroup {
  VQ_OBJECT(TModiGroupCombo, TModiGroup)
 public:
  using TModiGroup::TModiGroup;
};
class TModiGroupUsualContainer : public TModiGroup {
  VQ_OBJECT(TModiGroupUsualContainer, TModiGroup)
 public:
  using TModiGroup::TModiGroup;
};
class TModiGroupComboContainer : public TModiGroup {
  VQ_OBJECT(TModiGroupComboContainer, TModiGroup)
 public:
  using TModiGroup::TModiGroup;
};

class TModiGroups : public TClassifier {
  VQ_OBJECT(TModiGroups, TClassifier)
 public:
  TModiGroups();
  void CollectItemClasses(std::vector<TClass>& list) override;
};

class TModiScheme : public TSelectorLinkedItem {
  VQ_OBJECT(TModiScheme, TSelectorLinkedItem)

 public:
  using TSelectorLinkedItem::TSelectorLinkedItem;
  static int32_t ParentRefNo() { return kModiSchemesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  TClass GetRealClass() const override;
  void InitNew() override;
  uint8_t GetPresetLocks() const;
  bool GetAutoOpen() const { return FFlags.Contains(msfAutoOpen); }
  void SetAutoOpen(bool on) { on ? FFlags.Include(msfAutoOpen) : FFlags.Exclude(msfAutoOpen); }
  bool GetIgnoreDefaultForKitchen() const { return FFlags.Contains(msfIgnoreDefaultForKitchen); }
  void SetIgnoreDefaultForKitchen(bool on) {
    on ? FFlags.Include(msfIgnoreDefaultForKitchen) : FFlags.Exclude(msfIgnoreDefaultForKitchen);
  }
  TLinkToModiSchemeUsual GetParent() const { return TLinkToModiSchemeUsual(FParent); }
  void SetParent(TLinkToModiSchemeUsual value);

  int32_t FEditRight = 0;
  TModiSchemeFlags FFlags;
  TModiSchemeType FModiSchemeType = mstUsual;
  int32_t FParent = 0;
};

class TModiSchemeUsual : public TModiScheme {
  VQ_OBJECT(TModiSchemeUsual, TModiScheme)
 public:
  using TModiScheme::TModiScheme;
};
class TModiSchemeCombo : public TModiScheme {
  VQ_OBJECT(TModiSchemeCombo, TModiScheme)
 public:
  using TModiScheme::TModiScheme;
};
class TModiSchemeUsualContainer : public TModiScheme {
  VQ_OBJECT(TModiSchemeUsualContainer, TModiScheme)
 public:
  using TModiScheme::TModiScheme;
};
class TModiSchemeComboContainer : public TModiScheme {
  VQ_OBJECT(TModiSchemeComboContainer, TModiScheme)
 public:
  using TModiScheme::TModiScheme;
};

class TModiSchemes : public TClassifier {
  VQ_OBJECT(TModiSchemes, TClassifier)
 public:
  TModiSchemes();
  void CollectItemClasses(std::vector<TClass>& list) override;
};

class TModiSchemeDetail : public TCustomNamedClassifierItem {
  VQ_OBJECT(TModiSchemeDetail, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  TClass GetRealClass() const override;
  // The scheme exists and is a combo scheme.
  bool IsComboDetail() const;
  // The group of ModiGroup, looked up raising when missing.
  TReferentItem* GetModiGroupItem() const;
  // The group's caption (the inherited one when the look-up raises);
  // "Undefined" without group.
  std::string GetCaption(bool alternative) override;
  std::string GetReadOnlyName() { return GetCaption(IsAltLanguageActive()); }
  bool IsUsable() override { return true; }
  // 548 when both limits are used and UpLimit is below DownLimit.
  void Validate() override;
  // Outside loading also sets ReplaceDefModifier to (value != 0).
  void SetDefaultModifier(int32_t value);
  TLinkToModiScheme GetModiScheme() const { return TLinkToModiScheme(FModiScheme); }
  void SetModiScheme(TLinkToModiScheme value);
  bool GetOption(TModiSchemeOption o) const { return FFlags.Contains(o); }
  void SetOption(TModiSchemeOption o, bool on) { on ? FFlags.Include(o) : FFlags.Exclude(o); }
  bool GetReplaceDefModifier() const { return GetOption(msoReplaceDefModifier); }
  void SetReplaceDefModifier(bool v) { SetOption(msoReplaceDefModifier, v); }
  bool GetChangesPrice() const { return IsComboDetail() || GetOption(msoChangesPrice); }
  void SetChangesPrice(bool v) { SetOption(msoChangesPrice, v); }
  bool GetUseUpLimit() const { return GetOption(msoUpLimited); }
  void SetUseUpLimit(bool v) { SetOption(msoUpLimited, v); }
  bool GetUseDownLimit() const { return GetOption(msoDownLimited); }
  void SetUseDownLimit(bool v) { SetOption(msoDownLimited, v); }
  dynstr040 GetDetailName() { return dynstr040(GetCaption(false)); }
  // Name reads the caption; the stored name is not used.
  dynstr040 GetPublishedName() override { return GetDetailName(); }

  int32_t FModiScheme = 0;
  int32_t FModiGroup = 0;
  TModiSchemeOptions FFlags;
  uint8_t FUpLimit = 0;
  uint8_t FDownLimit = 0;
  int32_t FSortNum = 0;
  int32_t FDefaultModifier = 0;
  TQuantity FCBQuantity{0};
  uint8_t FFreeCount = 0;
  bool FAddUntilUpperLimit = false;
};

class TModiSchemeDetailUsual : public TModiSchemeDetail {
  VQ_OBJECT(TModiSchemeDetailUsual, TModiSchemeDetail)
 public:
  using TModiSchemeDetail::TModiSchemeDetail;
};
class TModiSchemeDetailCombo : public TModiSchemeDetail {
  VQ_OBJECT(TModiSchemeDetailCombo, TModiSchemeDetail)
 public:
  using TModiSchemeDetail::TModiSchemeDetail;
};

class TModiSchemeDetails : public TPriorityCollection {
  VQ_OBJECT(TModiSchemeDetails, TPriorityCollection)
 public:
  TModiSchemeDetails();
  std::string ItemParentFieldName() const override { return "ModiScheme"; }
  std::string PriorityProperty() const override { return "SortNum"; }
  void CollectItemClasses(std::vector<TClass>& list) override;
};

}  // namespace vq
