#include "check/dishkinds.h"

#include "core/fixedfmt.h"
#include "domain/menuitems.h"

namespace vq {

void TPortion::RecalcWeight() {
  TVQ7MenuItem* item = GetMenuItem();
  const int64_t weight = item && item->FPortionWeight.Value() != 0 && item->IsPortionPriced()
                             ? MulQuantity(GetQuantity().Value(), item->FPortionWeight.Value())
                             : GetQuantity().Value();
  if (weight != Weight.Value()) Changed = true;
  Weight = TWeight(weight);
}

bool TPortion::GetWeightNeeded() const {
  TVQ7MenuItem* item = GetMenuItem();
  return item && item->GetChangeQntOnce() && ChangeCount == -1 &&
         (FState == disOpened || FState == disFixed || FState == disPrinted);
}

TWeight TPortion::GetPortionWeight() const {
  TVQ7MenuItem* item = GetMenuItem();
  return item ? item->FPortionWeight : TWeight(0);
}

std::string TPortion::GetPortionName() const {
  TVQ7MenuItem* item = GetMenuItem();
  if (!item) return {};
  return item->GetPortionText();
}

TMoney TPortion::GetWeightPrice() const {
  TVQ7MenuItem* item = GetMenuItem();
  if (Weight.Value() == 0 || !item) return TMoney(0);
  if (item->GetOptionBit(miUsePortionWeight))
    return TMoney(MulDivMoneyByQuantities(Price.Value(), GetQuantity().Value(), Weight.Value(), rrMath));
  return Price;
}

VQ_BEGIN_CLASS(TPortion)
VQ_PROP(IsPortion, &Self::GetIsPortion, nullptr);
VQ_PROP(Weight, &Self::Weight, &Self::Weight);
VQ_PROP(WeightNeeded, &Self::GetWeightNeeded, nullptr);
VQ_PROP(ChangeCount, &Self::ChangeCount, &Self::ChangeCount);
VQ_PROP(WeightPrinted, &Self::WeightPrinted, &Self::WeightPrinted);
VQ_PROP(PortionWeight, &Self::GetPortionWeight, nullptr);
VQ_PROP(PortionName, &Self::GetPortionName, nullptr);
VQ_PROP(WeightPrice, &Self::GetWeightPrice, nullptr);
VQ_END_CLASS

}  // namespace vq
