#include "domain/periphery/smallcolls.h"

#include "domain/model/presetrule.h"
#include "refs/items/childreferent.h"
#include "refs/items/refregistry.h"

namespace vq {

void TLinkedSystemsType::SetPreset(TvqPresetMode value) { WritePresetMode(this, FOvalisPreset, value); }

void TLinkedSystemsType::SetParent(TLinkToLinkedSystemsType value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

VQ_BEGIN_CLASS(TLinkedSystemsType)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(OvalisPreset, &Self::FOvalisPreset, &Self::SetPreset);
VQ_PROP(isTemplate, &Self::FisTemplate, &Self::FisTemplate);
VQ_PROP(FilePath, &Self::FFilePath, &Self::FFilePath);
VQ_IMPLEMENTS(IPresetItem);
VQ_END_CLASS

void TLinkedSystemsConf::SetParent(TLinkToLinkedSystemsType value) {
  SetParentPropValue(this, "Parent", FParent, value.Value());
}

VQ_BEGIN_CLASS(TLinkedSystemsConf)
VQ_PROP(Parent, &Self::GetParent, &Self::SetParent);
VQ_PROP(CopiedFrom, &Self::FCopiedFrom, &Self::FCopiedFrom);
VQ_END_CLASS

VQ_BEGIN_CLASS(TRestaurantFranchise)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDeliveryZone)
VQ_END_CLASS

VQ_BEGIN_CLASS(TFiscDevZRKey)
VQ_END_CLASS

VQ_BEGIN_CLASS(TEntityRefItem)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_END_CLASS

VQ_BEGIN_CLASS(TEntityDetailsRefItem)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(Vatin, &Self::FVatin, &Self::SetVatin);
VQ_PROP(Phone, &Self::FPhone, &Self::SetPhone);
VQ_PROP(AgentKind, &Self::FAgentKind, &Self::FAgentKind);
VQ_PROP(IEC, &Self::FIEC, &Self::SetIEC);
VQ_PROP(PSRN, &Self::FPSRN, &Self::SetPSRN);
VQ_PROP(CheckingAccount, &Self::FCheckingAccount, &Self::SetCheckingAccount);
VQ_PROP(BIC, &Self::FBIC, &Self::SetBIC);
VQ_END_CLASS

VQ_BEGIN_CLASS(TEventListRefItem)
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(EventType, &Self::FEventType, &Self::FEventType);
VQ_PROP(ParamValue, &Self::FParamValue, &Self::FParamValue);
VQ_PROP(Plugin, &Self::FPlugin, &Self::FPlugin);
VQ_PROP(PluginConfig, &Self::FPluginConfig, &Self::FPluginConfig);
VQ_PROP(Period, &Self::FPeriod, &Self::FPeriod);
VQ_PROP(RepeatCount, &Self::FRepeatCount, &Self::FRepeatCount).Default(5);
VQ_END_CLASS

bool TServerSyncData::GetRefsSyncOkayIn24() const { return Now() - FLastRefsSyncTime < 1.0; }

void TServerSyncData::InternalPost(uint8_t origin) {
  BeforePost();
  inherited::InternalPost(origin);
}

VQ_BEGIN_CLASS(TServerSyncData)
VQ_PROP(SourceServer, &Self::FSourceServer, &Self::FSourceServer);
VQ_PROP(UplinkRefNo, &Self::FUplinkRefNo, &Self::FUplinkRefNo);
VQ_PROP(UplinkIdent, &Self::FUplinkIdent, &Self::FUplinkIdent);
VQ_PROP(ObjectRefNo, &Self::FObjectRefNo, &Self::FObjectRefNo);
VQ_PROP(ObjectIdent, &Self::FObjectIdent, &Self::FObjectIdent);
VQ_PROP(UpLinkConnectedAT, &Self::FUpLinkConnectedAT, &Self::FUpLinkConnectedAT);
VQ_PROP(UpConnectAttempts, &Self::FUpConnectAttempts, &Self::FUpConnectAttempts);
VQ_PROP(RefsSyncInitTime, &Self::FRefsSyncInitTime, &Self::FRefsSyncInitTime);
VQ_PROP(RefsSyncDoneTime, &Self::FRefsSyncDoneTime, &Self::FRefsSyncDoneTime);
VQ_PROP(ShiftDataRecvTime, &Self::FShiftDataRecvTime, &Self::FShiftDataRecvTime);
VQ_PROP(ShiftDataSentTime, &Self::FShiftDataSentTime, &Self::FShiftDataSentTime);
VQ_PROP(SyncDataFlags, &Self::FSyncDataFlags, &Self::FSyncDataFlags);
VQ_PROP(LastRefsSyncTime, &Self::FLastRefsSyncTime, &Self::FLastRefsSyncTime);
VQ_PROP(LastRefsDuration, &Self::FLastRefsDuration, &Self::FLastRefsDuration);
VQ_PROP(RefsSyncOkayIn24, &Self::GetRefsSyncOkayIn24, nullptr).Stored(false);
VQ_PROP(SyncAttemptFails, &Self::GetSyncAttemptFails, nullptr).Stored(false);
VQ_END_CLASS

int32_t GetServerSyncDataIdent(int32_t refNo, int32_t ident) {
  TReferentCollection* c = CollectionByRefNo(kServerSyncDatasRefNo);
  for (int32_t i = 0; c && i < c->GetCount(); ++i) {
    auto* d = ObjectAs<TServerSyncData>(static_cast<TObject*>(c->GetItem(i)));
    if (d && d->FObjectRefNo == refNo && d->FObjectIdent == ident) return d->GetIdent();
  }
  return 0;
}

#define VQ_SMALL_COLLECTION_IMPL(Class, Base, Item)   \
  Class::Class() : Base(Item::StaticClass(), 8, 8) {} \
  VQ_BEGIN_CLASS(Class)                               \
  VQ_END_CLASS

VQ_SMALL_COLLECTION_IMPL(TLinkedSystemsTypes, TClassifier, TLinkedSystemsType)
VQ_SMALL_COLLECTION_IMPL(TLinkedSystemsConfs, TReferentCollection, TLinkedSystemsConf)
VQ_SMALL_COLLECTION_IMPL(TRestaurantFranchises, TReferentCollection, TRestaurantFranchise)
VQ_SMALL_COLLECTION_IMPL(TDeliveryZones, TReferentCollection, TDeliveryZone)
VQ_SMALL_COLLECTION_IMPL(TFiscDevZRKeys, TReferentCollection, TFiscDevZRKey)
VQ_SMALL_COLLECTION_IMPL(TEntityRefItems, TClassifier, TEntityRefItem)
VQ_SMALL_COLLECTION_IMPL(TEntityDetailsRefItems, TClassifier, TEntityDetailsRefItem)
VQ_SMALL_COLLECTION_IMPL(TEventListRefItems, TClassifier, TEventListRefItem)

TServerSyncDatas::TServerSyncDatas() : TReferentCollection(TServerSyncData::StaticClass(), 8, 8) {
  SetIdentRange(1, INT32_MAX);
}

void TServerSyncDatas::SetName(const std::string& name) {
  if (IsBatchUpdating()) return;
  inherited::SetName(name);
}

VQ_BEGIN_CLASS(TServerSyncDatas)
VQ_END_CLASS

#undef VQ_SMALL_COLLECTION_IMPL

TReferentCollection* NewSmallCollection(int32_t refNo) {
  switch (refNo) {
    case kFiscDevZRKeysRefNo:
      return new TFiscDevZRKeys();
    case kDeliveryZonesRefNo:
      return new TDeliveryZones();
    case kEntitiesRefNo:
      return new TEntityRefItems();
    case kEntityDetailsRefNo:
      return new TEntityDetailsRefItems();
    case kEventListRefNo:
      return new TEventListRefItems();
    case kServerSyncDatasRefNo:
      return new TServerSyncDatas();
    case kRestaurantFranchisesRefNo:
      return new TRestaurantFranchises();
    case kLinkedSystemsTypesRefNo:
      return new TLinkedSystemsTypes();
    case kLinkedSystemsConfsRefNo:
      return new TLinkedSystemsConfs();
    default:
      return nullptr;
  }
}

}  // namespace vq
