// Card coupons a card reader's interface offers for an order. Used by the
// thread that owns the check.
#pragma once

#include <cstdint>
#include <string>

#include "check/checkitem.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "rtl/datetime.h"
#include "rtl/typinfo.h"

namespace vq {

VQ_ENUM(tCouponType, ctUnknown, ctShelter, ctIdent, ctIdentGroup, ctCouponGroup, ctDishSumm, ctDishPercent, ctDishPrice,
        ctParentIdent, ctDialog, ctModifyOrder, ctOpenWeb);

class TMcrCoupon : public TCheckItem {
  VQ_OBJECT(TMcrCoupon, TCheckItem)

 public:
  // The coupon's kind of reference item travels with it.
  int32_t GetRefColNum() const override { return FRefColNum; }
  // Changing the kind of a coupon that already names an item fails an assertion.
  void SetRefColNum(int32_t value);
  // CouponName when set, else the referenced item's name.
  std::string GetItemName(bool alternative) const override;
  // The smaller of GroupLimit and what MaxCount leaves after AddedCount.
  int32_t GetCurrentAddLimit() const;
  // Visible with something left to add.
  bool GetEnabled() const { return Visible && GetCurrentAddLimit() > 0; }

  std::string CouponName;
  int32_t AccountID = 0;
  int32_t IntfID = 0;
  TMoney MaxDiscount{0};
  int32_t InitCount = 0;
  int32_t MaxCount = 0;
  int32_t AddedCount = 0;
  std::string CardCode;
  int32_t GroupUNI = 0;
  tCouponType CouponType = ctUnknown;
  int32_t DefCount = 0;
  int64_t PersonID = 0;
  int32_t DishCode = 0;
  double Value = 0;
  bool Visible = false;
  bool Auto = false;
  int32_t GroupLimit = 0;
  int32_t Line_id = 0;
  bool AutoRecalc = false;
  std::string Comment;

 private:
  int32_t FRefColNum = 0;
};

class tDialogCoupon : public TMcrCoupon {
  VQ_OBJECT(tDialogCoupon, TMcrCoupon)

 public:
  std::string Tag;
  std::string Mask;
  std::string Prompt;
  std::string DefaultValue;
};

class TOpenWebCoupon : public TMcrCoupon {
  VQ_OBJECT(TOpenWebCoupon, TMcrCoupon)

 public:
  std::string URL;
};

class TModifyOrderCoupon : public TMcrCoupon {
  VQ_OBJECT(TModifyOrderCoupon, TMcrCoupon)

 public:
  bool ClearMCRPayments = false;
  bool DeleteInterfaceDiscount = false;
  bool DeleteInterfacePayments = false;
};

class TMcrCoupons : public TCheckItemList {
  VQ_OBJECT(TMcrCoupons, TCheckItemList)
};

}  // namespace vq
