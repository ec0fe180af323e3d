#include "check/coupons.h"

#include <algorithm>

#include "rtl/sysutils.h"

namespace vq {

void TMcrCoupon::SetRefColNum(int32_t value) {
  if (value != FRefColNum && FRefColNum != 0 && Sifr != 0)
    AssertFailed("Can not change type of coupon item", __FILE__, __LINE__);
  FRefColNum = value;
}

std::string TMcrCoupon::GetItemName(bool alternative) const {
  return CouponName.empty() ? TCheckItem::GetItemName(alternative) : CouponName;
}

int32_t TMcrCoupon::GetCurrentAddLimit() const { return std::min(GroupLimit, MaxCount - AddedCount); }

VQ_BEGIN_CLASS(TMcrCoupon)
VQ_PROP(RefColNum, &Self::GetRefColNum, &Self::SetRefColNum);
VQ_PROP(CouponName, &Self::CouponName, &Self::CouponName);
VQ_PROP(AccountID, &Self::AccountID, &Self::AccountID);
VQ_PROP(IntfID, &Self::IntfID, &Self::IntfID);
VQ_PROP(MaxDiscount, &Self::MaxDiscount, &Self::MaxDiscount);
VQ_PROP(InitCount, &Self::InitCount, &Self::InitCount);
VQ_PROP(MaxCount, &Self::MaxCount, &Self::MaxCount);
VQ_PROP(AddedCount, &Self::AddedCount, &Self::AddedCount);
VQ_PROP(CardCode, &Self::CardCode, &Self::CardCode);
VQ_PROP(GroupUNI, &Self::GroupUNI, &Self::GroupUNI);
VQ_PROP(CouponType, &Self::CouponType, &Self::CouponType);
VQ_PROP(DefCount, &Self::DefCount, &Self::DefCount);
VQ_PROP(PersonID, &Self::PersonID, &Self::PersonID);
VQ_PROP(DishCode, &Self::DishCode, &Self::DishCode);
VQ_PROP(Value, &Self::Value, &Self::Value);
VQ_PROP(Visible, &Self::Visible, &Self::Visible);
VQ_PROP(Enabled, &Self::GetEnabled, nullptr);
VQ_PROP(Auto, &Self::Auto, &Self::Auto);
VQ_PROP(GroupLimit, &Self::GroupLimit, &Self::GroupLimit);
VQ_PROP(CurrentAddLimit, &Self::GetCurrentAddLimit, nullptr);
VQ_PROP(Line_id, &Self::Line_id, &Self::Line_id);
VQ_PROP(AutoRecalc, &Self::AutoRecalc, &Self::AutoRecalc);
VQ_PROP(Comment, &Self::Comment, &Self::Comment);
VQ_END_CLASS

VQ_BEGIN_CLASS(tDialogCoupon)
VQ_PROP(Tag, &Self::Tag, &Self::Tag);
VQ_PROP(Mask, &Self::Mask, &Self::Mask);
VQ_PROP(Prompt, &Self::Prompt, &Self::Prompt);
VQ_PROP(DefaultValue, &Self::DefaultValue, &Self::DefaultValue);
VQ_END_CLASS

VQ_BEGIN_CLASS(TOpenWebCoupon)
VQ_PROP(URL, &Self::URL, &Self::URL);
VQ_END_CLASS

VQ_BEGIN_CLASS(TModifyOrderCoupon)
VQ_PROP(ClearMCRPayments, &Self::ClearMCRPayments, &Self::ClearMCRPayments);
VQ_PROP(DeleteInterfaceDiscount, &Self::DeleteInterfaceDiscount, &Self::DeleteInterfaceDiscount);
VQ_PROP(DeleteInterfacePayments, &Self::DeleteInterfacePayments, &Self::DeleteInterfacePayments);
VQ_END_CLASS

VQ_BEGIN_CLASS(TMcrCoupons)
VQ_END_CLASS

}  // namespace vq
