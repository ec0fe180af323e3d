// The enumerations users keep in the references: enumeration types (40) and
// their values (41), with the preset locks that protect the shipped ones.
#pragma once

#include <cstdint>
#include <string>

#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"

namespace vq {

inline constexpr int32_t kEnumTypeInfosRefNo = 40;
inline constexpr int32_t kEnumDataInfosRefNo = 41;
// The shipped enumeration type whose descendants users may extend.
inline constexpr int32_t kExtendableEnumType = 3;

class TEnumTypeInfo : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TEnumTypeInfo, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  TLinkToEnumTypeInfo GetParent() const { return TLinkToEnumTypeInfo(FParent); }
  void SetParent(TLinkToEnumTypeInfo value);
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }
  // By the top type (the nearest of the type and its ancestors without a
  // parent): a top type other than 3 gives 7D hex, type 3 itself 79 hex, a
  // type below 3 gives 60 hex, a type below another top type 75 hex (64 hex
  // when not a preset).
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override;
  VQ_PRESET_ITEM_INTF

  int32_t FParent = 0;
  bool FUseFRIndex = false;
  TvqPresetMode FOvalisPreset = pmNone;
};

class TEnumTypeInfos : public TClassifier {
  VQ_OBJECT(TEnumTypeInfos, TClassifier)

 public:
  TEnumTypeInfos();
};

class TEnumDataInfo : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TEnumDataInfo, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  TLinkToEnumTypeInfo GetParent() const { return TLinkToEnumTypeInfo(FParent); }
  void SetParent(TLinkToEnumTypeInfo value);
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }
  // 7D hex for a caller below the value's preset level.
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override {
    return PresetLockFlags(FOvalisPreset, caller, lfPresetLocks);
  }
  // Deactivating runs only the deactivation checks.
  void SetStatus(TRecordStatus value) override;
  // One pseudo link per fiscal device type (142): the device's number for
  // this value.
  int GetRefPropTypes(TRefPropTypes& types) const override;
  static int32_t ParentRefNo() { return kEnumTypeInfosRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  VQ_PRESET_ITEM_INTF

  int32_t FParent = 0;
  std::string FenumValue;
  TvqPresetMode FOvalisPreset = pmNone;
};

class TEnumDataInfos : public TReferentCollection {
  VQ_OBJECT(TEnumDataInfos, TReferentCollection)

 public:
  TEnumDataInfos();
};

}  // namespace vq
