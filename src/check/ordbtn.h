// Check items that stand for one button of a cash-station panel: an order on
// the kitchen-control screen, an inventory line, a payment currency, a menu
// item, a coupon, a visit and a time-rated order. Formats show their
// published properties; names linked by ident are read afresh each time.
// Used by the thread that owns the items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "check/checkitem.h"
#include "check/coupons.h"
#include "rtl/datetime.h"

namespace vq {

class TOrder;
class TTaskSetterItem;
class TVQ7MenuItem;

class TOrderControlBtnLine : public TCheckItem {
  VQ_OBJECT(TOrderControlBtnLine, TCheckItem)

 public:
  // The UNI as a plain stored number, without the check's generator.
  int32_t GetPlainUNI() const { return FUNI; }
  void SetPlainUNI(int32_t value) { FUNI = value; }

  std::string GetAuthor() const;
  std::string GetStation() const;
  std::string GetKurs() const;
  // "Quick check" (translated) for an order without a table.
  std::string GetTable() const;
  std::string GetKDSStateName() const;
  // The name of the order FindOrder answers; Table without one.
  std::string GetOrderName() const;

  int64_t OrdID = 0;
  int32_t iStation = 0, iKurs = 0, iTable = 0;
  TKDSDishState KDSState = kdsNone;
  TDateTime StartTime{0}, EndTime{0};
  int32_t CookMin = 0;
  TDateTime NominalTime{0};
};

class TInventoryLine : public TCheckItem {
  VQ_OBJECT(TInventoryLine, TCheckItem)

 public:
  std::string BarCode, Name, UnitName;
  TQuantity Quantity{0};
  std::string AltUnitName;
  TQuantity AltQuantity{0};
};

// A payment currency: a line that still needs extra information is neither
// fully paid nor not fully paid.
class TPayBtnLine : public TCheckItem {
  VQ_OBJECT(TPayBtnLine, TCheckItem)

 public:
  bool GetExtraInfoNeeded() const { return FExtraInfoNeeded && ExtraInfo.empty(); }
  void SetExtraInfoNeeded(bool value) { FExtraInfoNeeded = value; }
  bool GetFullyPaid() const { return FFullyPaid && !GetExtraInfoNeeded(); }
  void SetFullyPaid(bool value) { FFullyPaid = value; }
  bool GetNotFullyPaid() const { return !GetExtraInfoNeeded() && !FFullyPaid; }

  std::string CurrName, ExtraInfo;
  TMoney Amount{0}, MaxAmount{0};

 private:
  bool FFullyPaid = false;
  bool FExtraInfoNeeded = false;
};

// A menu item; the line's Sifr and ident are the item's.
class TMenuItemBtnLine : public TCheckItem {
  VQ_OBJECT(TMenuItemBtnLine, TCheckItem)

 public:
  TMenuItemBtnLine() = default;
  explicit TMenuItemBtnLine(TVQ7MenuItem* menuItem);
  int32_t GetRefColNum() const override;
  int32_t GetIdent() const override { return Sifr; }
  int32_t GetQntDecDigits() const;
  const std::string& GetDishRestStr() const { return FDishRestStr; }
  void SetDishRestStr(const std::string& value) { FDishRestStr = value; }

  TMoney Price{0};
  bool IsPurchase = false;

 private:
  TVQ7MenuItem* FMenuItem = nullptr;
  std::string FDishRestStr;
};

// A coupon; the coupon belongs to whoever made the line.
class TCouponBtnLine : public TCheckItem {
  VQ_OBJECT(TCouponBtnLine, TCheckItem)

 public:
  TMcrCoupon* Coupon = nullptr;

  std::string GetDiscName() const;
  std::string GetCouponName() const;
  TMoney GetMaxDiscount() const;
  int32_t GetInitCount() const;
  int32_t GetMaxCount() const;
  int32_t GetAddedCount() const;
  int32_t GetRest() const;
  // The coupon's value as fixed-point text with 2 decimals at 8 significant
  // digits, with the program's decimal separator.
  std::string GetCouponValue() const;
  tCouponType GetCouponType() const;
  std::string GetComment() const;
};

// A visit; the orders in Orders belong to their visits, not to the line.
class TVisitLine : public TCheckItem {
  VQ_OBJECT(TVisitLine, TCheckItem)

 public:
  TVisitLine();
  // Detaches the orders of Orders before the list goes.
  ~TVisitLine() override;
  TCheckItemList* GetOrders() const { return FOrders.get(); }

  std::string VisitName, Creator, GuestType;
  int32_t GuestCnt = 0;
  TMoney MaxCreditSum{0};
  TDateTime StartTime{0}, QuitTime{0};
  bool Finished = false, Paid = false, Reservation = false;
  std::string ExtraInfo, OtherInfo, Mnemonics, CardCodes;

 private:
  std::unique_ptr<TCheckItemList> FOrders;
};

// A time-rated order over its task setter, which the line owns. Without a
// setter every number reads 0, every text empty and every flag false.
class TTariffBtnLine : public TCheckItem {
  VQ_OBJECT(TTariffBtnLine, TCheckItem)

 public:
  TTariffBtnLine();
  ~TTariffBtnLine() override;
  int32_t GetRefColNum() const override;
  TTaskSetterItem* GetSetter() const { return FSetter.get(); }
  void SetSetter(std::unique_ptr<TTaskSetterItem> setter);

  int64_t GetOrdID() const;
  int32_t GetTarifDetailID() const;
  std::string GetTarifDetail() const;
  std::string GetTarifName() const;
  std::string GetDuration() const;
  std::string GetTimeLimit() const;
  TMoney GetMoneyLimit() const;
  // Sum/MoneyLimit in the order currency's money text when there is a money
  // limit, else Duration/TimeLimit when there is a time limit; empty without
  // an order.
  std::string GetLimitInfo() const;
  TMoney GetSum() const;
  TMoney GetOrderSum() const;
  std::string GetOrderName() const;
  TMoney GetPrice() const;
  bool GetTurnedOn() const;
  bool GetTurnedOff() const;
  bool GetLocked() const;
  bool GetBillExists() const;
  bool GetUnclosedReceipts() const;
  // Turned on and run out at the present time: the end of a running limit.
  bool GetComeToEnd() const;
  bool GetExceeded() const;
  bool GetFrozen() const;
  bool GetPaused() const;
  std::string GetGuestHolder() const;
  std::string GetGuestCardCode() const;
  std::string GetVisitExtraInfoToSave() const;
  std::string GetVisitOtherExtraInfo() const;

  int32_t Number = 0;

 private:
  TOrder* Order() const;
  std::unique_ptr<TTaskSetterItem> FSetter;
};

}  // namespace vq
