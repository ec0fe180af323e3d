#include "domain/periphery/checklists.h"

#include <algorithm>

namespace vq {

VQ_BEGIN_CLASS(TCheckListType)
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::FRightLvl);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCustomCheckListRefItem)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCheckListRefItem)
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::SetRightLvl);
VQ_PROP(Events, &Self::FEvents, &Self::SetEvents);
VQ_END_CLASS

TCheckListRefItems::TCheckListRefItems() : TClassifier(TCheckListRefItem::StaticClass(), 16, 16) {}

VQ_BEGIN_CLASS(TCheckListRefItems)
VQ_END_CLASS

VQ_BEGIN_CLASS(TCustomCheckListItemRefItem)
VQ_END_CLASS

void TCheckListItemRefItem::SetRating(int16_t value) { FRating = std::clamp<int16_t>(value, 0, 5); }

VQ_BEGIN_CLASS(TCheckListItemRefItem)
VQ_PROP(Code, &Self::FCode, &Self::SetCode);
VQ_PROP(Name, &Self::FName, &Self::SetName);
VQ_PROP(AltName, &Self::FAltName, &Self::SetAltName);
VQ_PROP(Status, &Self::FStatus, &Self::SetStatus);
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_PROP(RightLvl, &Self::FRightLvl, &Self::SetRightLvl);
VQ_PROP(Events, &Self::FEvents, &Self::SetEvents);
VQ_PROP(Rating, &Self::FRating, &Self::SetRating);
VQ_END_CLASS

TCheckListItemRefItems::TCheckListItemRefItems() : TClassifier(TCheckListItemRefItem::StaticClass(), 32, 32) {}

VQ_BEGIN_CLASS(TCheckListItemRefItems)
VQ_END_CLASS

VQ_BEGIN_CLASS(TFundsAccountingPlace)
VQ_PROP(CashByBanknotes, &Self::FCashByBanknotes, &Self::FCashByBanknotes);
VQ_PROP(Link2Restaurant, &Self::FLink2Restaurant, &Self::FLink2Restaurant);
VQ_END_CLASS

TFundsAccountingPlaces::TFundsAccountingPlaces() : TReferentCollection(TFundsAccountingPlace::StaticClass(), 8, 8) {}

VQ_BEGIN_CLASS(TFundsAccountingPlaces)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPeriodGroup)
VQ_PROP(Parent, &Self::FParent, &Self::FParent);
VQ_END_CLASS

TPeriodGroups::TPeriodGroups() : TClassifier(TPeriodGroup::StaticClass(), 8, 8) {}

VQ_BEGIN_CLASS(TPeriodGroups)
VQ_END_CLASS

}  // namespace vq
