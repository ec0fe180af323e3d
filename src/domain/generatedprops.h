// User-defined (generated) properties as the reference loader creates them:
// property groups (collection 39), property types (164) and their values
// (165, one per type and item). The enumerator that shows them as item
// properties belongs to property inspection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/bcollection.h"
#include "core/stdtypes.h"
#include "domain/access.h"
#include "domain/namedclassifier.h"
#include "domain/presetrule.h"
#include "refs/classif.h"
#include "refs/linktypes.h"

namespace vq {

inline constexpr int32_t kGeneratedPropGroupsRefNo = 39;
inline constexpr int32_t kGeneratedPropTypesRefNo = 164;
inline constexpr int32_t kGeneratedPropDatasRefNo = 165;

VQ_ENUM(TGeneratedPropGroupKind, gpkRefProps, gpkOrderProps);

class TGeneratedPropGroup : public TNamedClassifierItem {
  VQ_OBJECT(TGeneratedPropGroup, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  TLinkToGeneratedPropGroup GetParent() const { return TLinkToGeneratedPropGroup(FParent); }
  void SetParent(TLinkToGeneratedPropGroup value);
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

  TGeneratedPropGroupKind FGroupKind = gpkRefProps;
  TvqPresetMode FOvalisPreset = pmNone;
  int32_t FParent = 0;
};

class TGeneratedPropGroups : public TClassifier {
  VQ_OBJECT(TGeneratedPropGroups, TClassifier)

 public:
  TGeneratedPropGroups();
};

// One item class a type applies to: the ident of its class description (96).
class TGeneratedPropTypeClassInfo : public TIntegerID {
  VQ_OBJECT(TGeneratedPropTypeClassInfo, TIntegerID)

 public:
  explicit TGeneratedPropTypeClassInfo(int32_t ident = 0) : TIntegerID(ident) {}
};

// Stored under "CLASSINFOS" (key) and "VQPROPTYPE" (owner).
class TGeneratedPropTypeClassInfos : public TFieldedSortCollection {
  VQ_OBJECT(TGeneratedPropTypeClassInfos, TFieldedSortCollection)

 public:
  TGeneratedPropTypeClassInfos();
  std::string GetFieldName(std::string_view propName) const override;
};

class TGeneratedPropType : public TCustomNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TGeneratedPropType, TCustomNamedClassifierItem)

 public:
  TGeneratedPropType();
  explicit TGeneratedPropType(int32_t ident);
  ~TGeneratedPropType() override;
  static int32_t ParentRefNo() { return kGeneratedPropGroupsRefNo; }
  int32_t GetParentRefNo() const override { return ParentRefNo(); }
  // TOrderGeneratedPropType under a group of order properties, else TRefGeneratedPropType.
  TClass GetRealClass() const override;
  TLinkToGeneratedPropGroup GetParent() const { return TLinkToGeneratedPropGroup(FParent); }
  void SetParent(TLinkToGeneratedPropGroup value);
  TGeneratedPropTypeClassInfos* GetClassInfos() const { return FClassInfos.get(); }
  void SetClassInfos(TGeneratedPropTypeClassInfos* value) { FClassInfos->Assign(value); }
  // Name when it is not empty, else the stored display name.
  dynstr020 GetVQPropName() const;
  void SetOvalisPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override {
    return PresetLockFlags(FOvalisPreset, caller, lfPresetLocks);
  }
  VQ_PRESET_ITEM_INTF

  int32_t FParent = 0;
  dynstr020 FVQPropName;
  dynstr040 FVQPropComm;
  TIntsEnum FVQPropKind{0};
  dynstr040 FVQTypeName;
  TLinkToEnumTypeInfo FVQEnumLink{0};
  TLinkToRefColID FVQPropRefID{0};
  bool FShowOnForm = false;
  bool FShowOnSearchForm = false;
  bool FAllowChangesAfterBill = false;
  TvqPresetMode FOvalisPreset = pmNone;
  dynstr040 FStringMask;

 private:
  std::unique_ptr<TGeneratedPropTypeClassInfos> FClassInfos;
};

class TRefGeneratedPropType : public TGeneratedPropType {
  VQ_OBJECT(TRefGeneratedPropType, TGeneratedPropType)

 public:
  using TGeneratedPropType::TGeneratedPropType;
};

class TOrderGeneratedPropType : public TGeneratedPropType {
  VQ_OBJECT(TOrderGeneratedPropType, TGeneratedPropType)

 public:
  using TGeneratedPropType::TGeneratedPropType;
};

class TGeneratedPropTypes : public TReferentCollection {
  VQ_OBJECT(TGeneratedPropTypes, TReferentCollection)

 public:
  TGeneratedPropTypes();
  void CollectItemClasses(std::vector<TClass>& list) override;
  std::string GetFieldName(std::string_view propName) const override;
};

// One value of a generated property; secondary key (10 bytes, little-endian):
// VQTypeIdent (4), ObjectRefNo (2), ObjectIdent (4).
class TGeneratedPropData : public TReferentItem {
  VQ_OBJECT(TGeneratedPropData, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  void GetSecondaryKey(int32_t orderType, std::string& key) override;

  int32_t FVQTypeIdent = 0;
  int16_t FObjectRefNo = 0;
  int32_t FObjectIdent = 0;
  std::string FPropertyVal;
};

class TGeneratedPropDatas : public TReferentCollection {
  VQ_OBJECT(TGeneratedPropDatas, TReferentCollection)

 public:
  TGeneratedPropDatas();
  // The value of (type, item); null when none.
  TGeneratedPropData* FindValue(int32_t type, int16_t refNo, int32_t object);
};

std::string GeneratedPropDataKey(int32_t type, int16_t refNo, int32_t object);

}  // namespace vq
