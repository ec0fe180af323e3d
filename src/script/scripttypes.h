// The small classes that the VQ7 and VQCHECK namespaces declare to scripts:
// the card data of a card interface, the station's user, the load of the
// halls, access to the system parameters, and an editable copy of the
// current order with its visit. Their published properties and
// methods are what scripts see.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rtl/classes.h"
#include "rtl/datetime.h"
#include "rtl/hook.h"
#include "rtl/requiredhook.h"

namespace vq {
class TCustomProps;
class TVQ7Device;
}  // namespace vq

namespace vq::script {

VQ_ENUM(tInterfaceEventOption, ioDishByGroup, ioModifierByGroup, ioConsumatorByGroup, ioDiscountByGroup, ioBonusByGroup,
        ioCurrencyByGroup, ioOrderTypeByGroup, ioChooseReserved1, ioChooseReserved2, ioChooseReserved3,
        ioChooseReserved4, ioChooseReserved5, ioChooseReserved6, ioDontShowCardInfo, ioReserved2, ioReserved3,
        ioReserved4, ioReserved5, ioReserved6, ioReserved7, ioReserved8, ioReserved9, ioReserved10, ioReserved11,
        ioReserved12);
VQ_SET(tInterfaceEventOptions, tInterfaceEventOption);

// The card data of a loyalty or payment card interface.
class TVQCardInfo : public TPersistent {
  VQ_OBJECT(TVQCardInfo, TPersistent)
 public:
  std::string FCardCode;
  TVQ7Device* FVQInterface = nullptr;
  int32_t FInterfaceType = 0, FProtocolVersion = 0, FDish = 0, FModifier = 0, FDiscount = 0, FBonus = 0, FCurrency = 0,
          FEmployee = 0, FConsumator = 0, FFunctionKey = 0, FObjectGroup = 0;
  std::string FHolder;
  int32_t FServerError = 0;
  std::string FServerErrorText;
  uint8_t FNeedMan = 0;
  int64_t FMaxSum = 0, FAmount = 0, FMaxDisc = 0, FMaxReserved1 = 0, FMaxReserved2 = 0;
  uint8_t FSex = 0;
  int32_t FExpDate = 0;
  int64_t FAccountIdent = 0;
  int32_t FTransactionID = 0;
  tInterfaceEventOptions FOptions;
  std::string FCardAddInfo;
  int32_t FUnpayCode = 0;
  int64_t FMaxSum2 = 0, FMaxSum3 = 0, FMaxSum4 = 0, FMaxSum5 = 0, FMaxSum6 = 0, FMaxSum7 = 0, FMaxSum8 = 0;
};

// Whether the logged-in user's employee may run an operation; the shell sets
// it. Without an employee every answer is false.
inline Hook<bool(int32_t operation)> CashUserCanRunOperationHook{[](int32_t) { return false; }};

// The station's user: in the manager station ident 0 and no name; its rights
// are those of the logged-in user's employee.
class TCashUser : public TPersistent {
  VQ_OBJECT(TCashUser, TPersistent)
 public:
  int32_t FIdent = 0;
  std::string FName;
  bool CanDoOperation(int32_t operationID) { return CashUserCanRunOperationHook(operationID); }
  bool ConfirmOperation(int32_t operationID) { return CanDoOperation(operationID); }
  // The manager lends no objects: the state flag drops and the answer is no.
  bool CanUseObject(TObject*) {
    FState = false;
    return false;
  }
  bool FState = true;
};

// The load of one hall.
class TVQ7HallInfo : public TCollectionItem {
  VQ_OBJECT(TVQ7HallInfo, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  int32_t FIdent = 0;
  int32_t FOrderCount = 0, FGuestCount = 0, FMaxGuests = 0;
  // The hall plan's display name (collection 56).
  std::string GetName() const;
  // GuestCount x 10000 / MaxGuests (10000: full), or GuestCount x 10000
  // without seats; raises EIntOverflow past 32 bits.
  int32_t GetLoadPercent() const;
};

class TVQ7HallInfos : public TCollection {
  VQ_OBJECT(TVQ7HallInfos, TCollection)
 public:
  TVQ7HallInfos() : TCollection(TVQ7HallInfo::StaticClass()) {}
};

// The system parameters; a missing parameter gives the default.
class TVQ7Parameters : public TPersistent {
  VQ_OBJECT(TVQ7Parameters, TPersistent)
 public:
  std::string StringValue(int32_t parameterIdent);
  bool BooleanValue(int32_t parameterIdent);
  int32_t IntegerValue(int32_t parameterIdent);
};

// An order's custom properties held by value: copying it copies them whole.
class TCustomPropsCopy {
 public:
  // An empty set.
  TCustomPropsCopy();
  // A copy of props (an empty set for null).
  explicit TCustomPropsCopy(TCustomProps* props);
  TCustomPropsCopy(const TCustomPropsCopy& other);
  TCustomPropsCopy& operator=(const TCustomPropsCopy& other);
  ~TCustomPropsCopy();
  TCustomProps* Get() const { return props_.get(); }

 private:
  std::unique_ptr<TCustomProps> props_;
};

// A copy of an order's and its visit's properties: what scripts edit is this
// copy, never the order. A copy made without an order carries the defaults
// below (creator and main waiter 9001, order type 10069, no custom properties).
struct TVisitOrderProps {
  // the visit
  int32_t GuestTypeID = 0;
  int32_t StartGuestCnt = 0;
  std::string PersistentComment, NonPersistentComment, Holder;
  TDateTime StartTime{0}, ReservEndTime{0};
  // the order
  int32_t CreatorID = 9001;
  int32_t MainWaiterID = 9001;
  int32_t TableID = 0;
  int32_t UOTID = 0;
  int32_t COTID = 10069;
  std::string PromoCode;
  TCustomPropsCopy CustomProps;
  // (ReservEndTime - StartTime + 29 seconds) in whole minutes; ERangeError
  // when that does not fit 32 bits.
  int32_t ReservMinutes() const;
};

// The copy of the host's current order; the check model fills it. Until it
// does (and without a current order) the copy of no order.
inline Hook<std::shared_ptr<TVisitOrderProps>()> CurrentVisitOrderPropsHook{
    [] { return std::make_shared<TVisitOrderProps>(); }};
// Without it a script never sees the order the manager works on.
inline const TRequiredHook kCurrentVisitOrderPropsRequired{"CurrentVisitOrderPropsHook", CurrentVisitOrderPropsHook,
                                                           TRequiredOf::AttendedPrograms};

// A script's view of the current order and its visit, taken when the object
// is made: a later change of the current order does not move it.
class TVisitOrderInfo : public TPersistent {
  VQ_OBJECT(TVisitOrderInfo, TPersistent)
 public:
  TVisitOrderInfo() : props_(CurrentVisitOrderPropsHook()) {}
  TVisitOrderProps& Props() { return *props_; }

  int32_t GetGuestTypeID() const { return props_->GuestTypeID; }
  void SetGuestTypeID(int32_t v) { props_->GuestTypeID = v; }
  int32_t GetGuestCnt() const { return props_->StartGuestCnt; }
  void SetGuestCnt(int32_t v) { props_->StartGuestCnt = v; }
  const std::string& GetPersistentComment() const { return props_->PersistentComment; }
  void SetPersistentComment(const std::string& v) { props_->PersistentComment = v; }
  const std::string& GetNonPersistentComment() const { return props_->NonPersistentComment; }
  void SetNonPersistentComment(const std::string& v) { props_->NonPersistentComment = v; }
  TDateTime GetStartTime() const { return props_->StartTime; }
  void SetStartTime(TDateTime v) { props_->StartTime = v; }
  // Minutes from the start to the reservation's end; writing moves the end.
  int32_t GetReservDuration() const { return props_->ReservMinutes(); }
  void SetReservDuration(int32_t minutes) { props_->ReservEndTime = props_->StartTime + minutes / 1440.0; }
  const std::string& GetHolder() const { return props_->Holder; }
  void SetHolder(const std::string& v) { props_->Holder = v; }
  int32_t GetMainWaiterID() const { return props_->MainWaiterID; }
  void SetMainWaiterID(int32_t v) { props_->MainWaiterID = v; }
  int32_t GetTableID() const { return props_->TableID; }
  void SetTableID(int32_t v) { props_->TableID = v; }
  int32_t GetOrderCategoryID() const { return props_->UOTID; }
  void SetOrderCategoryID(int32_t v) { props_->UOTID = v; }
  int32_t GetOrderTypeID() const { return props_->COTID; }
  void SetOrderTypeID(int32_t v) { props_->COTID = v; }
  const std::string& GetPromoCode() const { return props_->PromoCode; }
  void SetPromoCode(const std::string& v) { props_->PromoCode = v; }
  // The copy's custom properties; the object stays, its values may change.
  TCustomProps* GetCustomProps() const { return props_->CustomProps.Get(); }

 private:
  std::shared_ptr<TVisitOrderProps> props_;
};

}  // namespace vq::script
