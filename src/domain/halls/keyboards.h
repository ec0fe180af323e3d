// Programmable keyboards: keyboard types (76), keyboard layouts (30) with
// what every key sends or shows, function-key groups (24) and function keys
// (25), the buttons that run an operation and are offered by default on
// selector pages of the types they name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/values/longset.h"
#include "core/values/vqclass.h"
#include "domain/halls/visualitems.h"
#include "domain/meta/reftables.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/linktypes.h"
#include "refs/storage/dataprovider.h"

namespace vq {

inline constexpr int32_t kFunctionKeyGroupsRefNo = 24;
inline constexpr int32_t kFunctionKeysRefNo = 25;
inline constexpr int32_t kKbdLayoutsRefNo = 30;
inline constexpr int32_t kOperationsRefNo = 74;
inline constexpr int32_t kKbdTypesRefNo = 76;

extern tErrorDescr eFunctionKeyNoOperation;  // 5056

VQ_ENUM(TKbdLayoutFlag, kbdlUseMainChars, kbdlUseAltChars, kbdlUseBackColor);
VQ_SET(TKbdLayoutFlags, TKbdLayoutFlag);
VQ_ENUM(TKdbLayoutKeyFlag, kbdfOwnCaption, kbdfOwnImage, kbdfOwnBColor, kbdfOwnTextColor, kbdfUseMainChar,
        kbdfUseAltChar);
VQ_SET(TKdbLayoutKeyFlags, TKdbLayoutKeyFlag);
VQ_ENUM(TKbdVisualMode, vmCaption, vmImage);
VQ_ENUM(TFunctionFlag, ffReserved1, ffUseParameter, ffUseEParameter, ffReserved4);
VQ_SET(TFunctionFlags, TFunctionFlag);

// Colours as the screen stores them (0x00BBGGRR).
inline constexpr int32_t kColorNavy = 0x800000;
inline constexpr int32_t kColorMaroon = 0x000080;

// Flag bits of a set held in a 32-bit value; indexes above 7 are ignored.
inline bool GetFlagBit(uint32_t bits, int32_t index) { return index >= 0 && index < 8 && (bits >> index) & 1u; }
inline uint32_t WithFlagBit(uint32_t bits, int32_t index, bool value) {
  if (index < 0 || index > 7) return bits;
  return value ? bits | (1u << index) : bits & ~(1u << index);
}

class TKBDType : public TNameOnlyClassifierItem, public IPresetItem {
  VQ_OBJECT(TKBDType, TNameOnlyClassifierItem)

 public:
  using TNameOnlyClassifierItem::TNameOnlyClassifierItem;
  uint8_t GetPresetLockFlags(TvqPresetMode) override { return 0x75; }
  VQ_PRESET_ITEM_INTF

  String12 FModuleName;
  int32_t FModuleIdent = 0;
  bool FKitchenKeyb = false;
};

class TKbdLayoutKey : public TCustomVisualNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TKbdLayoutKey, TCustomVisualNamedClassifierItem)

 public:
  // A new key is white with black text.
  TKbdLayoutKey();
  explicit TKbdLayoutKey(int32_t ident);
  // Another kind clears the ident.
  void SetTradeObject(TTradeObj value);
  void SetAltTradeObject(TTradeObj value);
  // Characters below 32 are stored as blanks.
  void SetMainChar(char value);
  void SetAltChar(char value);
  bool GetKeyFlag(int32_t bit) const { return GetFlagBit(FFlags.Bits(), bit); }
  void SetKeyFlag(int32_t bit, bool value) {
    FFlags = TKdbLayoutKeyFlags::FromBits(WithFlagBit(FFlags.Bits(), bit, value));
  }
  void SetOvalisPreset(TvqPresetMode value);
  // The items the two pairs name, without waiting; null when missing.
  TReferentItem* GetObjectItem() const;
  TReferentItem* GetAltObjectItem() const;
  uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) override {
    return PresetLockFlags(FOvalisPreset, callerLevel, 0x01);
  }
  VQ_PRESET_ITEM_INTF

  TTradeObj FTradeObject = toNone;
  int32_t FObjectSifr = 0;
  TTradeObj FAltTradeObject = toNone;
  int32_t FAltObjectSifr = 0;
  char FMainChar = ' ';
  char FAltChar = ' ';
  TKdbLayoutKeyFlags FFlags;
  TvqPresetMode FOvalisPreset = pmNone;
  TKbdVisualMode FVisualMode = vmCaption;
};

class TKbdKeysCollection : public TFieldedSortCollection {
  VQ_OBJECT(TKbdKeysCollection, TFieldedSortCollection)

 public:
  TKbdKeysCollection();
  using TBCollection::FindKey;
  TKbdLayoutKey* FindKey(int32_t ident) { return static_cast<TKbdLayoutKey*>(FindItem(ident)); }
  TKbdLayoutKey* GetKey(int32_t index) const { return static_cast<TKbdLayoutKey*>(TSortCollection::GetItem(index)); }
  // KEYIDENT for the ident, KBDLAYOUT for the owner.
  std::string GetFieldName(std::string_view propName) const override;
};

class TKbdLayout : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TKbdLayout, TNamedClassifierItem)

 public:
  TKbdLayout();
  explicit TKbdLayout(int32_t ident);
  ~TKbdLayout() override;
  static int32_t ParentRefNo() { return kKbdTypesRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  TKbdKeysCollection* GetKeys() const { return FKeys.get(); }
  void SetKeys(TKbdKeysCollection* value);
  void SetKBDType(TLinkToKbdType value);
  bool GetLayoutFlag(int32_t bit) const { return GetFlagBit(FFlags.Bits(), bit); }
  void SetLayoutFlag(int32_t bit, bool value) {
    FFlags = TKbdLayoutFlags::FromBits(WithFlagBit(FFlags.Bits(), bit, value));
  }
  void SetOvalisPreset(TvqPresetMode value);
  TKBDType* GetKbdTypeItem() const;
  // -1 / empty without a type.
  int32_t GetModuleIdent() const;
  std::string GetModuleName() const;

  // Copying a layout's contents: the copied keys are no presets.
  void Assign(TPersistent* source) override;
  // The inherited checks, then the filters'.
  void ValidateDeactivation() override;
  uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) override {
    return PresetLockFlags(FOvalisPreset, callerLevel, 0x21);
  }
  VQ_PRESET_ITEM_INTF

  TKbdLayoutFlags FFlags{kbdlUseMainChars, kbdlUseAltChars};
  TLinkToKbdType FKBDType;
  vcl::TColor FMainCharColor{kColorNavy};
  vcl::TColor FAltCharColor{kColorMaroon};
  vcl::TColor FBackCharColor{0};
  vcl::TColor FDfltBackColor{0xFFFFFF};
  vcl::TColor FDfltFontColor{0};
  TvqPresetMode FOvalisPreset = pmNone;

 private:
  std::unique_ptr<TKbdKeysCollection> FKeys;
};

class TKbdLayouts : public TReferentCollection {
  VQ_OBJECT(TKbdLayouts, TReferentCollection)

 public:
  TKbdLayouts();
  // "KBDLayoutKeys" for Keys.
  std::string GetFieldName(std::string_view propName) const override;
};

class TVQ7FunctionKeyGroup : public TCustomNamedClassifierItem {
  VQ_OBJECT(TVQ7FunctionKeyGroup, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  void SetParent(TLinkToFunctionKeyGroup value);
  TLinkToFunctionKeyGroup FParent;
};

class TVQ7FunctionKey : public TVisualNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TVQ7FunctionKey, TVisualNamedClassifierItem)

 public:
  TVQ7FunctionKey();
  explicit TVQ7FunctionKey(int32_t ident);
  ~TVQ7FunctionKey() override;
  static int32_t ParentRefNo() { return kFunctionKeyGroupsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }

  void SetParent(TLinkToFunctionKeyGroup value);
  TLongSet256* GetSlctTypes() const { return FSlctTypes.get(); }
  void SetSlctTypes(TLongSet256* value);
  bool GetFunctionFlag(int32_t bit) const { return GetFlagBit(FFlags.Bits(), bit); }
  void SetFunctionFlag(int32_t bit, bool value) {
    FFlags = TFunctionFlags::FromBits(WithFlagBit(FFlags.Bits(), bit, value));
  }
  void SetOvalisPreset(TvqPresetMode value);
  // EOperation when the alternative is wanted and set, or when FOperation is
  // 0; otherwise FOperation. Null when that operation is missing.
  TReferentItem* GetOperation(bool alternative);
  // 5056 when neither operation exists.
  void RefreshDerived() override;
  uint8_t GetPresetLockFlags(TvqPresetMode callerLevel) override {
    return PresetLockFlags(FOvalisPreset, callerLevel, 0x3D);
  }
  VQ_PRESET_ITEM_INTF

  TLinkToFunctionKeyGroup FParent;
  int32_t FFOperation = 0;
  int32_t FFParameter = 0;
  int32_t FEOperation = 0;
  int32_t FEParameter = 0;
  TFunctionFlags FFlags;
  TvqPresetMode FOvalisPreset = pmNone;
  bool FHideIfNoRights = false;

 private:
  std::unique_ptr<TLongSet256> FSlctTypes;
};

class TVQ7FunctionKeys : public TReferentCollection {
  VQ_OBJECT(TVQ7FunctionKeys, TReferentCollection)

 public:
  TVQ7FunctionKeys();
};

}  // namespace vq
