#include "domain/halls/visualitems.h"

#include "domain/settings/availability.h"
#include "refs/items/refcollection.h"

namespace vq {

VQ_BEGIN_CLASS(TCustomVisualNamedClassifierItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TVisualNamedClassifierItem)
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(MainParentIdent, &Self::GetMainParentIdent, nullptr).Stored(true);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(VisualType_Image, &Self::GetVisualType_Image, &Self::SetVisualType_Image);
VQ_PROP(VisualType_BColor, &Self::FBColor, &Self::FBColor);
VQ_PROP(VisualType_TextColor, &Self::FTextColor, &Self::FTextColor);
VQ_PROP(VisualType_Flags, &Self::FVisualFlags, &Self::FVisualFlags);
VQ_END_CLASS

void TVisualSalesClassifierItem::InitNew() {
  inherited::InitNew();
  if (GetSourceIdent() != 0) return;
  FStartSale = Now();
  FStopSale = FStartSale;
}

bool TVisualSalesClassifierItem::InSalesPeriod(TDateTime moment) const {
  if (FSalesFlag.Contains(soCheckStart) && moment.Value() < FStartSale.Value()) return false;
  if (FSalesFlag.Contains(soCheckEnd) && moment.Value() >= FStopSale.Value()) return false;
  return true;
}

bool TVisualSalesClassifierItem::IsOnSale(int32_t salePoint, TDateTime moment) {
  return InSalesPeriod(moment) && IsAvailable(salePoint, Collection ? Collection->GetRefID() : 0, moment, Ident);
}

void TVisualSalesClassifierItem::SetSalesFlag(TSalesOption option, bool on) {
  if (on)
    FSalesFlag.Include(option);
  else
    FSalesFlag.Exclude(option);
}

VQ_BEGIN_CLASS(TVisualSalesClassifierItem)
VQ_PROP(SalesTerms_Flag, &Self::FSalesFlag, &Self::FSalesFlag);
VQ_PROP(SalesTerms_StartSale, &Self::FStartSale, &Self::FStartSale);
VQ_PROP(SalesTerms_StopSale, &Self::FStopSale, &Self::FStopSale);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_PROP(AvailabilitySchedule, &Self::FAvailabilitySchedule, &Self::FAvailabilitySchedule).Stored(false);
VQ_PROP(UseStartSale, &Self::GetUseStartSale, &Self::SetUseStartSale).Stored(false);
VQ_PROP(UseStopSale, &Self::GetUseStopSale, &Self::SetUseStopSale).Stored(false);
VQ_END_CLASS

}  // namespace vq
