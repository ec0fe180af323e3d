// An order: one bill within a visit, with its table, type and waiters, its
// currency, state flags and running sums, delivery and invoice data, and the
// order-session list that holds its dishes and payments once attached.
// Used by the thread that owns the check; nothing here is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "check/checkenums.h"
#include "check/checkitem.h"
#include "check/visits.h"
#include "core/data/sortcollection.h"
#include "core/values/vqclass.h"
#include "rtl/datetime.h"

namespace vq {

class TCurrency;
class TCustomProps;
class TReferentItem;

// A sorted set of idents; the packed text of four zero bytes reads as empty.
class TOrdIntValuesList : public TIntValuesList {
  VQ_OBJECT(TOrdIntValuesList, TIntValuesList)

 public:
  TOrdIntValuesList() : TIntValuesList(1) {}
  void LoadFromString(std::string_view bytes) override;
};

// The other waiters of an order (employees, collection 63).
class tWaitersList : public TOrdIntValuesList {
  VQ_OBJECT(tWaitersList, TOrdIntValuesList)

 public:
  // The employee at index, waiting for collection 63; null when missing.
  TReferentItem* GetWaiter(int32_t index) const;
};

// The extra tables of an order (collection 55).
class TExtraTablesList : public TOrdIntValuesList {
  VQ_OBJECT(TExtraTablesList, TOrdIntValuesList)
};

// What a return refers to; copied through its net-stream text.
class TReturnOrderData : public TPersistent {
  VQ_OBJECT(TReturnOrderData, TPersistent)

 public:
  void Assign(TPersistent* source) override;

  int32_t ReturnVisit = 0;
  int32_t ReturnOrderIdent = 0;
  int32_t ReturnCheckUNI = 0;
  std::string ReturnGlobalFiscalID;
  int32_t ReturnMidserver = 0;
  int32_t ReturnStationID = 0;
  int32_t ReturnCheckNum = 0;
  TDateTime ReturnCheckDateTime{0};
  std::string ReturnExtFiscID;
  int32_t ReturnPrintNumber = 0;
  int32_t ReturnFiscDocNumber = 0;
  int32_t ReturnReasonID = 0;
  std::string ReturnOrderXML;
  std::string ReturnGuidString;
};

class TOrder : public TCheckItem {
  VQ_OBJECT(TOrder, TCheckItem)

 public:
  static constexpr int32_t kMaxOrderIdent = 0x1FFFF;
  static constexpr int32_t kDefaultCOT = 10069;

  TOrder();
  ~TOrder() override;
  static std::string GetCollectionName() { return "Orders"; }

  TVisit* GetVisit() const { return FVisit; }
  void SetVisit(TVisit* visit) { FVisit = visit; }
  TSortCollection* GetOwnerCollection() const override;
  // Above 131,071 raises 2204; otherwise re-sorts the order in its visit.
  void SetIdent(int32_t value) override;
  int32_t GetOrderIdent() const { return Ident; }
  // The number shown for the order.
  int32_t GetOrderNumber() const { return Ident / 256; }
  // The visit's ident high, the order's low.
  int64_t GetFullIdent() const;

  // The attached order-session list, owned from SetSessions on.
  TOrderSessions* GetSessions() const { return FSessions.get(); }
  void SetSessions(TOrderSessions* sessions);
  // Clears and frees the attached list.
  void FreeSessions();
  // The attached list is being destroyed elsewhere: let go of it unfreed.
  void ForgetSessions();
  // Frees the attached sessions before the UNI goes back.
  void BeforeDestruction() override;
  TOrderSessions* GetRoot() const override { return FSessions.get(); }

  // The flag properties read through this (index > 31 reads false).
  bool GetFlag(int32_t index) const;
  TOrderFlags GetFlags() const { return FFlags; }
  // The order's own flags change only while its visit is not a loaded,
  // unedited item; an attached list's OrderFlags always do.
  void SetFlags(TOrderFlags value);
  bool HasFlag(tOrderFlag flag) const { return FFlags.Contains(flag); }
  bool GetPaid() const { return HasFlag(ofEmpty) || HasFlag(ofPaid); }
  bool GetUnPaid() const { return !GetPaid(); }
  bool GetDessert() const;
  bool GetCanClose() const { return false; }
  bool GetCalcBySeats() const;
  void SetCalcBySeats(bool value);

  // Read from the attached list when there is one; COT 0 reads 10069.
  int32_t GetCOT() const;
  void SetCOT(int32_t value) { FCOT = value; }
  int32_t GetDefaulter() const;
  void SetDefaulter(int32_t value) { FDefaulter = value; }
  TDateTime GetStartService() const;
  void SetStartService(TDateTime value) { FStartService = value; }

  std::string GetTableName() const;
  void SetTableName(const std::string& value) { FTableName = value; }
  std::string GetTableNum() const;
  std::string GetOrderName() const;
  void SetOrderName(const std::string& value) { FOrderName = value; }
  std::string GetOrderImageName() const;
  std::string GetOrderURL() const { return GetURLByGUID(GetGuidString()); }
  int32_t GetUVN() const { return FVisit ? FVisit->GetIdent() : 0; }
  TMoney GetUnpaidSum() const;
  // Whole seconds of service; 0 without a start or an end.
  int64_t GetDuration() const;
  void SetDuration(int64_t) {}
  TDateTime GetOpenTimeDuration() const;
  TBanquetState GetBanquetState() const;

  // Lookups in the reference collections.
  int32_t GetTableCode() const;
  std::string GetOrderType() const;
  int32_t GetOrderTypeCode() const;
  std::string GetOrderCategory() const;
  int32_t GetOrderCategoryCode() const;
  std::string GetCreatorName() const;
  int32_t GetCreatorCode() const;
  std::string GetMainWaiterName() const;
  int32_t GetMainWaiterCode() const;
  std::string GetLastUser() const;
  std::string GetDefaulterName() const;
  // From the visit, or fixed texts without one.
  std::string GetGuestType() const;
  std::string GetVisitExtraInfo() const;
  std::string GetVisitOtherInfo() const;
  std::string GetGuestCardCode() const;
  int32_t GetGuestIntfId() const;
  std::string GetGuestHolder() const;
  int32_t GetGuestsCount() const;

  // The currency items (collection 52, waiting); null for ident 0.
  TCurrency* GetCurrency() const;
  TCurrency* GetNationalCurrency() const;
  // The table item (collection 55, waiting).
  TReferentItem* GetTableItem() const;
  // The largest DepartCode of the order type, the order category and the
  // table's group; 0 when none of them exists.
  int32_t GetDepartCode() const;
  bool IsSeatClosed(int32_t seat) const;
  bool IsReservationActive() const;

  tWaitersList* GetOtherWaiters() const { return FOtherWaiters.get(); }
  TExtraTablesList* GetExtraTables() const { return FExtraTables.get(); }
  std::string GetOtherWaitersString() const;
  // Unpacks only a text that differs from the current packed one.
  void SetOtherWaitersString(const std::string& value);
  std::string GetExtraTablesString() const;
  void SetExtraTablesString(const std::string& value);
  TReturnOrderData* GetReturnData() const { return FReturnData.get(); }
  TCustomProps* GetCustomProps() const { return FCustomProps.get(); }
  // The custom properties as a net-stream string; none read and write as
  // the empty text, so an order without them keeps its stored bytes.
  std::string GetCustomPropsString() const;
  void SetCustomPropsString(const std::string& value);

  // The process-wide current order, whatever is asked for; the preview
  // sample data sets it.
  static TOrder* FindOrder(int64_t fullIdent, int32_t flag);
  static void SetCurrentOrder(TOrder* order);

  TDateTime LastService{0};
  int32_t NumOnTable = 0;
  TDateTime OpenTime{0};
  int32_t TableID = 0;
  int32_t UOT = 0;
  int32_t MainWaiter = 0;
  int32_t Brigade = 0;
  int32_t iBasicCurrency = 0;
  int32_t iNationalCurrency = 0;
  TDateTime EndService{0};
  bool FinishedService = false;
  TMoney PriceListSum{0};
  TMoney ToPaySum{0};
  TMoney PaidSum{0};
  TMoney UnClosedPriceSum{0};
  TMoney UnClosedPrepaySum{0};
  TMoney DiscountSum{0};
  TQuantity TotalDishPieces{0};
  TMoney PromisedSum{0};
  int32_t iCommonShift = 0;
  int32_t LockedByStation = 0;
  int32_t LockedByWaiter = 0;
  int32_t iLastUser = 0;
  int32_t InvoiceUNI = 0;
  int32_t OriginalOrderID = 0;
  int32_t LastCheckUNI = 0;
  int32_t StationID = 0;
  std::string PromoCode;
  int32_t CRC32 = 0;
  TDateTime LogicDate{0};
  std::string InvoiceNum, InvoiceRegNo, InvoiceName, InvoiceAddr, InvoiceComment, InvoiceInfo;
  int32_t SeqNumber = 0;
  std::string DishLine1, DishLine2, DishLine3, DishLine4, DishLine5;
  TQuantity DishQnt1{0}, DishQnt2{0}, DishQnt3{0}, DishQnt4{0}, DishQnt5{0};
  TDateTime BillDateTime{0};
  TDateTime DessertDateTime{0};
  int32_t RestaurantID = 0;
  TDateTime TravelTime{0}, DeliveryTime{0}, DeliveryReadyTime{0};
  int32_t ZoneID = 0;
  std::string ZoneName;
  int32_t DeliveryState = 0;
  bool DeliveryTakeOut = false;
  bool DeliveryAutoChangeState = false;
  std::string OrderPrefix;
  TDateTime ForwarderSendTime{0}, ForwarderReturnTime{0}, RealDeliveryTime{0}, DeliveryStartTime{0},
      DeliveryLastProcessTime{0}, DeliveryMinCookTime{0};
  tFiscOrderState FiscOrderState = fosNo;

 private:
  TVisit* FVisit = nullptr;
  std::unique_ptr<TOrderSessions> FSessions;
  std::unique_ptr<tWaitersList> FOtherWaiters;
  std::unique_ptr<TExtraTablesList> FExtraTables;
  std::unique_ptr<TReturnOrderData> FReturnData;
  std::unique_ptr<TCustomProps> FCustomProps;
  TOrderFlags FFlags;
  int32_t FCOT = 0;
  int32_t FDefaulter = 0;
  TDateTime FStartService{0};
  std::string FTableName;
  std::string FOrderName;
};

}  // namespace vq
