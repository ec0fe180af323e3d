// Screen forms (collection 22), their instances for one resolution and touch
// mode (23), form schemes that pick one instance per form and resolution and
// one selector group per selector type (31), and the scheme's links (149).
// The checks keep active schemes complete and their instances usable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/values/vqclass.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"
#include "refs/storage/dataprovider.h"

namespace vq {

class TDisplayResolution;

inline constexpr int32_t kFormsRefNo = 22;
inline constexpr int32_t kFormDetailsRefNo = 23;
inline constexpr int32_t kFormSchemesRefNo = 31;
inline constexpr int32_t kFormSchemeChildsRefNo = 149;

extern tErrorDescr eSchemeFormsMissing;     // 509
extern tErrorDescr eInstanceInScheme;       // 547
extern tErrorDescr eInstanceVersionTooLow;  // 581
extern tErrorDescr eInstanceNotTranslated;  // 5053
extern tErrorDescr eFormDetailNotFound;     // 4136 (logged)

VQ_ENUM(TVQ7FormType, ftUnknown, ftForm, ftCheckFormat, ftOrderFormat, ftDishRestFormat, ftClosedOrderFormat,
        ftClosedCheckFormat, ftPayBtnFormat, ftVisitFormat, ftLargeOrderFormat, ftUserForm, ftSmallTarifFormat,
        ftLargeTarifFormat, ftSmallOrderFormat, ftOrderControlButton, ftScreenSaverNote, ftInventoryFormat,
        ftBanquetFormat, ftCouponBtnFormat, ftLargeBanquetFormat, ftReserveChartFormat);
VQ_ENUM(TFormFlag, ffScaleToLarge, ffReserved, ffAutoTranslate, ffFormReserved);
VQ_SET(TFormFlags, TFormFlag);
VQ_ENUM(TFormLang, flAuto, flMain, flAlt);

// (instance, replace): whether the instance's design holds components whose
// character set is neither DEFAULT_CHARSET nor the main-language one; with
// replace, their sets become DEFAULT_CHARSET. The form designer fills it at
// the manager's start-up; by default a design holds none.
inline Hook<bool(TReferentItem*, bool)> CheckFormCharsetsHook{[](TReferentItem*, bool) { return false; }};

class TVQ7Form : public TNameOnlyClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7Form, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
  void SetParent(TLinkToFormClass value);
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return FFormType != ftUnknown ? 0x75 : 0x7D; }
  VQ_PRESET_ITEM_INTF

  std::string FFormClassName;
  bool FIsTerminal = false;
  TVQ7FormType FFormType = ftUnknown;
  int32_t FMinSrcVersion = 0;
  TLinkToFormClass FParent;
};

class TVQ7Forms : public TClassifier {
  VQ_OBJECT(TVQ7Forms, TClassifier)

 public:
  TVQ7Forms();
};

class TVQ7FormDetail : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7FormDetail, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  static int32_t ParentRefNo() { return kFormsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  // The form named by FormClass, null without one.
  TVQ7Form* GetFormClassItem() const;
  TVQ7FormType GetFormType() const;
  std::string GetFormClassName() const;
  // The resolution named by Resolution (waiting for the collection).
  TDisplayResolution* GetResolutionItem();

  void SetFormClass(TLinkToFormClass value);
  void SetOvalisPreset(TvqPresetMode value);
  bool GetFormFlag(int32_t bit) const { return bit >= 0 && bit < 8 && (FFlags.Bits() & (1u << bit)) != 0; }
  // AutoTranslate on asks before replacing foreign character sets; the
  // other bits change freely; bits above 7 are ignored.
  void SetFormFlag(int32_t bit, bool value);
  std::string GetFormText() const;

  // Resolution caption (or "uknown"), " TS" for touch screens, then ": "
  // and the comment of that language on one line, at most 100 characters.
  std::string GetCaption(bool alternative) override;
  // Base usability, a form, and a version the form accepts.
  bool IsUsable() override;
  // Forms are name-only items without a status: having one is enough.
  bool IsEffectivelyActive() override { return GetFormClassItem() != nullptr; }
  // 581 when the version is below the form's minimum.
  void RefreshDerived() override;
  // 547 while an active scheme holds the instance.
  void ValidateDeactivation() override;
  // 5053 while an active auto-translated scheme holds an instance without AutoTranslate.
  void Validate() override;
  uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) override {
    return PresetLockFlags(FOvalisPreset, callerLevel, 0x7D) ? 0x7D : 0x60;
  }
  VQ_PRESET_ITEM_INTF

  TLinkToFormClass FFormClass;
  TLinkToDisplayResolution FResolution;
  bool FTouchScreen = false;
  String100 FComment;
  String100 FAltComment;
  TFormFlags FFlags;
  TColorDepth FColors = cdBlackWhite;
  TvqPresetMode FOvalisPreset = pmNone;
  int32_t FSrcVersion = 0;

 private:
  // The active schemes whose details hold this instance.
  std::vector<class TFormScheme*> UsingSchemes();
  TDisplayResolution* resolution_ = nullptr;
};

// An instance whose form is a screen-saver note.
class TVQ7NotesStore : public TVQ7FormDetail {
  VQ_OBJECT(TVQ7NotesStore, TVQ7FormDetail)

 public:
  using TVQ7FormDetail::TVQ7FormDetail;
  void InitNew() override;
  std::string GetCaption(bool alternative) override;
};

class TVQ7FormDetails : public TClassifier {
  VQ_OBJECT(TVQ7FormDetails, TClassifier)

 public:
  TVQ7FormDetails();
  void CollectItemClasses(std::vector<TClass>& list) override;
};

// One instance a scheme picks; the ident is the instance's.
class TFormSchemeDetail : public TIntegerID {
  VQ_OBJECT(TFormSchemeDetail, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  // The instance with the detail's ident, kept after the first lookup.
  TVQ7FormDetail* GetFormDetail();
  // Copies Resolution and TouchScreen from the instance (4136 logged when missing).
  void SetFormTypeID(TLinkToFormItem value);

  TLinkToFormItem FFormTypeID;
  TLinkToDisplayResolution FResolution;
  bool FTouchScreen = false;

 private:
  TVQ7FormDetail* detail_ = nullptr;
};

class TFormSchemeDetails : public TFieldedSortCollection {
  VQ_OBJECT(TFormSchemeDetails, TFieldedSortCollection)

 public:
  TFormSchemeDetails();
  TFormSchemeDetail* At(int32_t index) const { return static_cast<TFormSchemeDetail*>(GetItem(index)); }
  // FORMDETAIL for the ident, FORMSCHEME for the owner.
  std::string GetFieldName(std::string_view propName) const override;
};

class TFormScheme : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TFormScheme, TNamedClassifierItem)

 public:
  TFormScheme();
  explicit TFormScheme(int32_t ident);
  ~TFormScheme() override;

  TFormSchemeDetails* GetDetails() const { return FDetails.get(); }
  void SetDetails(TFormSchemeDetails* value);
  void SetOvalisPreset(TvqPresetMode value);
  // Fills list (when given) with the captions of forms that no active
  // instance covers; true when some are missing.
  bool GetMissingForms(std::vector<std::string>* list);
  bool HoldsInstance(int32_t ident) const;

  bool IsUsable() override;
  // 509 for a live scheme with missing forms.
  void RefreshDerived() override;
  // One row per terminal form class (its assignments are edited through
  // Details) and one per selector type (the scheme's selector group of it).
  int GetRefPropTypes(TRefPropTypes& types) const override;
  // The scheme's child naming a selector group of the given selector type.
  class TFormSchemeChild* FindSelectorGroupChild(int32_t selectorType) const;
  // Names the group for its selector type: edits that child or posts a new one.
  void SetSelectorGroup(int32_t selectorType, int32_t group);
  uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) override {
    return PresetLockFlags(FOvalisPreset, callerLevel, 0x7D);
  }
  VQ_PRESET_ITEM_INTF

  TvqPresetMode FOvalisPreset = pmNone;
  TFormLang FLangMode = flAuto;

 private:
  std::unique_ptr<TFormSchemeDetails> FDetails;
};

class TFormSchemes : public TClassifier {
  VQ_OBJECT(TFormSchemes, TClassifier)

 public:
  TFormSchemes();
  // "FormSchemeDetails" for Details.
  std::string GetFieldName(std::string_view propName) const override;
};

class TFormSchemeChild : public TReferentItem {
  VQ_OBJECT(TFormSchemeChild, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  void SetParent(TLinkToFormScheme value);

  TLinkToFormScheme FParent;
  int32_t FLinkSifr = 0;
  int32_t FLinkRefNo = 0;
};

class TFormSchemeChilds : public TReferentCollection {
  VQ_OBJECT(TFormSchemeChilds, TReferentCollection)

 public:
  TFormSchemeChilds();
};

}  // namespace vq
