// The smaller domain collections: linked systems and their configurations
// (196, 197), franchises (182), delivery zones (87), fiscal report keys (12),
// legal entities and their details (91, 100), scheduled events (129) and the
// synchronisation state kept per cash group (172).
#pragma once

#include <cstdint>
#include <string>

#include "core/values/vqclass.h"
#include "domain/model/namedclassifier.h"
#include "domain/model/presetrule.h"
#include "domain/staff/access.h"
#include "refs/items/classif.h"
#include "refs/items/linktypes.h"
#include "refs/items/refcollection.h"
#include "rtl/datetime.h"

namespace vq {

inline constexpr int32_t kFiscDevZRKeysRefNo = 12;
inline constexpr int32_t kDeliveryZonesRefNo = 87;
inline constexpr int32_t kEntitiesRefNo = 91;
inline constexpr int32_t kEntityDetailsRefNo = 100;
inline constexpr int32_t kEventListRefNo = 129;
inline constexpr int32_t kServerSyncDatasRefNo = 172;
inline constexpr int32_t kRestaurantFranchisesRefNo = 182;
inline constexpr int32_t kLinkedSystemsTypesRefNo = 196;
inline constexpr int32_t kLinkedSystemsConfsRefNo = 197;

VQ_ENUM(TServerSyncDataFlag, dfSentToServer);
VQ_SET(TServerSyncDataFlags, TServerSyncDataFlag);

class TLinkedSystemsType : public TNamedClassifierItem, public IPresetItem {
  VQ_OBJECT(TLinkedSystemsType, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  void SetPreset(TvqPresetMode value);
  // 71 hex below the item's level, else 60 hex.
  uint8_t GetPresetLockFlags(TvqPresetMode caller) override { return caller < FOvalisPreset ? 0x71 : 0x60; }
  VQ_PRESET_ITEM_INTF
  TLinkToLinkedSystemsType GetParent() const { return TLinkToLinkedSystemsType(FParent); }
  // Through the collection's index that serves "Parent".
  void SetParent(TLinkToLinkedSystemsType value);

  int32_t FParent = 0;
  TvqPresetMode FOvalisPreset = pmNone;
  int16_t FisTemplate = 0;
  std::string FFilePath;
};

class TLinkedSystemsConf : public TNamedClassifierItem {
  VQ_OBJECT(TLinkedSystemsConf, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
  TLinkToLinkedSystemsType GetParent() const { return TLinkToLinkedSystemsType(FParent); }
  // Through the collection's index that serves "Parent".
  void SetParent(TLinkToLinkedSystemsType value);

  int32_t FParent = 0;
  int32_t FCopiedFrom = 0;
};

class TRestaurantFranchise : public TNamedClassifierItem {
  VQ_OBJECT(TRestaurantFranchise, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
};

class TDeliveryZone : public TNamedClassifierItem {
  VQ_OBJECT(TDeliveryZone, TNamedClassifierItem)

 public:
  using TNamedClassifierItem::TNamedClassifierItem;
};

class TFiscDevZRKey : public TNamedItem {
  VQ_OBJECT(TFiscDevZRKey, TNamedItem)

 public:
  using TNamedItem::TNamedItem;
};

class TEntityRefItem : public TCustomNamedClassifierItem {
  VQ_OBJECT(TEntityRefItem, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  TLinkToEntityRefItem FParent{0};
};

// The text setters keep at most the length of their type.
class TEntityDetailsRefItem : public TCustomNamedClassifierItem {
  VQ_OBJECT(TEntityDetailsRefItem, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  void SetVatin(const String40& v) { FVatin = String40(CutToChars(v.Value(), 40)); }
  void SetPhone(const String14& v) { FPhone = String14(CutToChars(v.Value(), 14)); }
  void SetIEC(const String100& v) { FIEC = String100(CutToChars(v.Value(), 100)); }
  void SetPSRN(const String14& v) { FPSRN = String14(CutToChars(v.Value(), 14)); }
  void SetCheckingAccount(const String40& v) { FCheckingAccount = String40(CutToChars(v.Value(), 40)); }
  void SetBIC(const String12& v) { FBIC = String12(CutToChars(v.Value(), 12)); }

  TLinkToEntityDetailsRefItem FParent{0};
  String40 FVatin;
  String14 FPhone;
  TLinkToEnumPropValues FAgentKind{0};
  String100 FIEC;
  String14 FPSRN;
  String40 FCheckingAccount;
  String12 FBIC;
};

class TEventListRefItem : public TCustomNamedClassifierItem {
  VQ_OBJECT(TEventListRefItem, TCustomNamedClassifierItem)

 public:
  using TCustomNamedClassifierItem::TCustomNamedClassifierItem;
  TLinkToEnumPropValues FEventType{0};
  int32_t FParamValue = 0;
  TLinkToLinkedSystemsType FPlugin{0};
  TLinkToLinkedSystemsConf FPluginConfig{0};
  TLinkToPeriod FPeriod{0};
  int32_t FRepeatCount = 5;
};

class TServerSyncData : public TReferentItem {
  VQ_OBJECT(TServerSyncData, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  // Less than one day since the last reference synchronisation.
  bool GetRefsSyncOkayIn24() const;
  int32_t GetSyncAttemptFails() const { return 0; }
  // Every local change is sent again: the sent mark goes before a write.
  void BeforePost() { FSyncDataFlags.Exclude(dfSentToServer); }
  // BeforePost, then the write.
  void InternalPost(uint8_t origin) override;

  int32_t FSourceServer = 0;
  int16_t FUplinkRefNo = 0;
  int32_t FUplinkIdent = 0;
  int16_t FObjectRefNo = 0;
  int32_t FObjectIdent = 0;
  TDateTime FUpLinkConnectedAT{0};
  int32_t FUpConnectAttempts = 0;
  TDateTime FRefsSyncInitTime{0};
  TDateTime FRefsSyncDoneTime{0};
  TDateTime FShiftDataRecvTime{0};
  TDateTime FShiftDataSentTime{0};
  TServerSyncDataFlags FSyncDataFlags;
  TDateTime FLastRefsSyncTime{0};
  TDateTime FLastRefsDuration{0};
};

// The collection classes of the small lists, by the names the loader uses.
#define VQ_SMALL_COLLECTION(Class, Base) \
  class Class : public Base {            \
    VQ_OBJECT(Class, Base)               \
                                         \
   public:                               \
    Class();                             \
  }

VQ_SMALL_COLLECTION(TLinkedSystemsTypes, TClassifier);
VQ_SMALL_COLLECTION(TLinkedSystemsConfs, TReferentCollection);
VQ_SMALL_COLLECTION(TRestaurantFranchises, TReferentCollection);
VQ_SMALL_COLLECTION(TDeliveryZones, TReferentCollection);
VQ_SMALL_COLLECTION(TFiscDevZRKeys, TReferentCollection);
VQ_SMALL_COLLECTION(TEntityRefItems, TClassifier);
VQ_SMALL_COLLECTION(TEntityDetailsRefItems, TClassifier);
VQ_SMALL_COLLECTION(TEventListRefItems, TClassifier);

#undef VQ_SMALL_COLLECTION

// Collection 172: its table is "SYNCDATAS" whatever the collection is called,
// and a rename while a batch update runs is ignored.
class TServerSyncDatas : public TReferentCollection {
  VQ_OBJECT(TServerSyncDatas, TReferentCollection)

 public:
  TServerSyncDatas();
  std::string GetTableName() override { return "SYNCDATAS"; }
  void SetName(const std::string& name) override;
};

// The ident of the synchronisation state of an object (0 when missing).
int32_t GetServerSyncDataIdent(int32_t refNo, int32_t ident);
// The collection of one of this unit's fixed numbers.
TReferentCollection* NewSmallCollection(int32_t refNo);

}  // namespace vq
