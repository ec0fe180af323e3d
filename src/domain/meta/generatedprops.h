// User-defined (generated) properties as the reference loader creates them:
// property groups (collection 39), property types (164) and their values
// (165, one per type and item). The enumerator that shows them as item
// properties belongs to property inspection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/bcollection.h"
#include "core/system/errors.h"
#include "core/values/stdtypes.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"

namespace vq {

inline constexpr int32_t kGeneratedPropGroupsRefNo = 39;
inline constexpr int32_t kGeneratedPropTypesRefNo = 164;
inline constexpr int32_t kGeneratedPropDatasRefNo = 165;

extern tErrorDescr eGenValueTooLong;     // 5098
extern tErrorDescr eGenIllegalTypeName;  // 4132
extern tErrorDescr eGenDataDupe;         // 4120, logged only

// A generated value's text is at most this long: kind 2 (Unicode) or any other.
inline constexpr int kGenUnicodeValueLimit = 2048;
inline constexpr int kGenValueLimit = 1024;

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

// Value kinds of a generated property type (VQPropKind); any other value
// behaves as kGenKindInteger.
inline constexpr int32_t kGenKindANSI = 0;
inline constexpr int32_t kGenKindWide = 1;
inline constexpr int32_t kGenKindUnicode = 2;
inline constexpr int32_t kGenKindInteger = 3;
inline constexpr int32_t kGenKindValueList = 4;
inline constexpr int32_t kGenKindReferent = 5;
inline constexpr int32_t kGenKindBoolean = 6;
inline constexpr int32_t kGenKindANSIWithList = 7;
inline constexpr int32_t kGenKindReverseBoolean = 8;
inline constexpr int32_t kGenKindDate = 9;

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
  // Copies the list; the item classes are resolved again on next use.
  void SetClassInfos(TGeneratedPropTypeClassInfos* value) {
    FClassInfos->Assign(value);
    classesResolved_ = false;
  }
  // The item classes of ClassInfos' class descriptions (collection 96, not
  // waited for), resolved once; a description without a class gives null.
  const std::vector<TClass>& ItemClasses();
  // Rule A (the enumerator, the path resolver): accessible, and cls is
  // listed or an ancestor of a listed class.
  bool AppliesToClassOrDescendant(TClass cls);
  // Rule B (FindGenPropValue): accessible, and cls is listed, is or descends
  // from a listed class, or is "TOrder" for an order type; matched is the
  // listed class (null for the order case).
  bool AppliesToClass(TClass cls, TClass& matched);
  // "gen" + VQTypeName.
  std::string PropertyName() const { return "gen" + FVQTypeName.Value(); }
  // Refused with 4132 while live unless value is an identifier.
  void SetVQTypeName(const dynstr040& value);
  // An active type needs a system name no other stored active type has.
  void Validate() override;
  // A copy of an active type is a draft: two active types never share a name.
  void Assign(TPersistent* source) override;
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
  std::vector<TClass> classes_;
  bool classesResolved_ = false;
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
  // While live, a text over the limit of the type's kind is refused (5098).
  void SetPropertyVal(const std::string& value);
};

class TGeneratedPropDatas : public TReferentCollection {
  VQ_OBJECT(TGeneratedPropDatas, TReferentCollection)

 public:
  TGeneratedPropDatas();
  // The value of (type, item); null when none.
  TGeneratedPropData* FindValue(int32_t type, int16_t refNo, int32_t object);
  // Applying a change that gives an item the key of another: 4120 is
  // logged and the item the order held is deleted; the applied one stays.
  void AddToIndexes(TReferentItem* item) override;
};

std::string GeneratedPropDataKey(int32_t type, int16_t refNo, int32_t object);

// The value item of (type, item); with create, one is made and posted when
// missing and the values come from no external source (a failure cancels
// it and passes on).
TGeneratedPropData* FindGenPropData(int32_t type, TReferentItem* item, bool create);
// The stored text of the item's value of the type; empty when none.
std::string ReadGenPropValue(const TReferentItem* item, int32_t type);
// Stores text as the value: nothing for type 0, nor for an empty text where
// no value exists; otherwise edited and posted, cancelled on failure.
void WriteGenPropValue(TReferentItem* item, int32_t type, const std::string& text);

// The first usable type whose property name is name (without case) and
// that applies to cls by rule B; false for a name not starting with "gen".
bool FindGenPropValue(std::string_view name, TClass cls, TClass& matched, TGeneratedPropType*& type);
// The same by rule A, for the property-path resolver.
bool FindGenPropForPath(std::string_view name, TClass cls, TGeneratedPropType*& type);

// Registers the enumerator that gives reference items a property per
// active type that applies to their class ("gen" + VQTypeName, index = the
// type's ident, its type record by kind; kind 5 gives none).
void RegisterGeneratedPropsEnumerator();

}  // namespace vq
