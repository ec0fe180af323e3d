// Read-only copies of an order and its visit for scripts: what the script
// layer may read of them, taken when the copy is made and reached through
// their interfaces. Copies are reference counted and free themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "check/checkenums.h"
#include "core/values/longset.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "rtl/datetime.h"
#include "rtl/intf.h"

namespace vq {

class TOrder;
class TVisit;
class TOrderProps;
class TVisitProps;
class TVisitOrderProps;
class tWaitersList;
class TExtraTablesList;
class TReturnOrderData;
class TCustomProps;
class tGuests;

class IOrderProps : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{529F1C8A-9516-4F5B-B5E1-5604960526C9}");
  virtual TOrderProps* GetOrderProps() = 0;

 protected:
  ~IOrderProps() = default;
};

class IVisitProps : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{127C3279-6F64-49D5-9A9F-027BD341F2CC}");
  virtual TVisitProps* GetVisitProps() = 0;

 protected:
  ~IVisitProps() = default;
};

class IVisitOrderProps : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{8F614E6A-FECF-45CA-98FF-AAD4ED91CFAE}");
  virtual IVisitProps* GetVisit() = 0;
  virtual IOrderProps* GetOrder() = 0;
  virtual TVisitOrderProps* GetVisitOrderProps() = 0;

 protected:
  ~IVisitOrderProps() = default;
};

// What a script reads of an order; without an order the creator and main
// waiter read 9001 and the order type 10069.
class TOrderProps : public exttypes::TInterfacedPersistent, public IOrderProps {
  VQ_OBJECT(TOrderProps, exttypes::TInterfacedPersistent)

 public:
  static constexpr int32_t kNoEmployee = 9001;
  // Counted through IPtr; order may be null.
  explicit TOrderProps(const TOrder* order = nullptr);
  ~TOrderProps() override;
  TOrderProps* GetOrderProps() override { return this; }

  tWaitersList* GetOtherWaiters() const { return FOtherWaiters.get(); }
  TCustomProps* GetCustomProps() const { return FCustomProps.get(); }
  TExtraTablesList* GetExtraTables() const { return FExtraTables.get(); }
  TReturnOrderData* GetReturnData() const { return FReturnData.get(); }

  int32_t CreatorID = kNoEmployee;
  int32_t MainWaiterID = kNoEmployee;
  int32_t TableID = 0;
  int32_t UOTID = 0;
  int32_t COTID = 10069;
  int32_t DefaulterID = 0;
  int32_t StationID = 0;
  std::string PromoCode;
  bool CommonForBrigade = false;
  TDateTime DeliveryReadyTime{0};
  TOrderFlags Flags;
  int64_t UVO = 0;
  int32_t RestaurantID = 0;
  TDateTime TravelTime{0}, DeliveryTime{0}, ForwarderSendTime{0}, ForwarderReturnTime{0}, RealDeliveryTime{0},
      DeliveryStartTime{0}, DeliveryLastProcessTime{0}, DeliveryMinCookTime{0};
  int32_t ZoneID = 0;
  std::string ZoneName;
  int32_t DeliveryState = 0;
  bool DeliveryTakeOut = false, DeliveryAutoChangeState = false;
  std::string OrderPrefix;
  std::string GuidString;

 private:
  std::unique_ptr<tWaitersList> FOtherWaiters;
  std::unique_ptr<TCustomProps> FCustomProps;
  std::unique_ptr<TExtraTablesList> FExtraTables;
  std::unique_ptr<TReturnOrderData> FReturnData;
};

// What a script reads of a visit; a reservation also gives its start and end.
class TVisitProps : public exttypes::TInterfacedPersistent, public IVisitProps {
  VQ_OBJECT(TVisitProps, exttypes::TInterfacedPersistent)

 public:
  explicit TVisitProps(const TVisit* visit = nullptr);
  ~TVisitProps() override;
  TVisitProps* GetVisitProps() override { return this; }

  TLongSet256* GetSeatsClosed() const { return FSeatsClosed.get(); }
  tGuests* GetGuests() const { return FGuests.get(); }
  // The reservation's length in whole minutes (half a minute rounds up);
  // outside the 32-bit range raises ERangeError.
  int32_t GetReservMinutes() const;

  int32_t CreatorID = 9001;
  int32_t GuestTypeID = 0;
  int32_t StartGuestCnt = 0;
  std::string PersistentComment;
  std::string NonPersistentComment;
  TDateTime StartTime{0};
  TDateTime ReservEndTime{0};
  std::string Holder;
  std::string GuidString;

 private:
  std::unique_ptr<TLongSet256> FSeatsClosed;
  std::unique_ptr<tGuests> FGuests;
};

// An order's copy together with its visit's copy.
class TVisitOrderProps : public exttypes::TInterfacedPersistent, public IVisitOrderProps {
  VQ_OBJECT(TVisitOrderProps, exttypes::TInterfacedPersistent)

 public:
  explicit TVisitOrderProps(const TOrder* order = nullptr);
  ~TVisitOrderProps() override;
  IVisitProps* GetVisit() override { return FVisit.Get(); }
  IOrderProps* GetOrder() override { return FOrder.Get(); }
  TVisitOrderProps* GetVisitOrderProps() override { return this; }
  TVisitProps* GetVisitObject() const { return FVisit ? FVisit->GetVisitProps() : nullptr; }
  TOrderProps* GetOrderObject() const { return FOrder ? FOrder->GetOrderProps() : nullptr; }

 private:
  IPtr<IVisitProps> FVisit;
  IPtr<IOrderProps> FOrder;
};

}  // namespace vq
