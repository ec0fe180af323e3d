// The head of a check: the visit (a reference item of collection 231) with
// its guests, their seats and cards, its reservation data and its orders.
// A stored visit arrives as one net-stream string and is read by
// LoadFromString; the order sessions travel separately (ordersessions.h).
// Used by the thread that owns the check; nothing here is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "check/checkenums.h"
#include "core/data/showitem.h"
#include "core/values/vqclass.h"
#include "domain/meta/stationenums.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/storage/dataprovider.h"
#include "rtl/datetime.h"

namespace vq {

class TLongSet256;
class TOrder;
class TVisit;

inline constexpr int32_t kVisitsRefNo = 231;

// One guest; the ident is the seat number (1 for the first guest).
class TGuest : public TIntegerID {
  VQ_OBJECT(TGuest, TIntegerID)

 public:
  using TIntegerID::TIntegerID;
  // The entrance card type (collection 150) without waiting; null when missing.
  TReferentItem* GetEntranceCardType() const;

  String10 Mnemonic;
  std::string CardCode;
  // Not 0: the guest's own MaxCreditSum is its credit limit.
  int32_t IntfID = 0;
  std::string Holder;
  TMoney MaxCreditSum{0};
  int32_t EntranceCardType = 0;
  int64_t ClientID = 0;
  int64_t AddressID = 0;
  tFiscOrderState FiscOrderState = fosNo;
};

// The guests of a visit in seat order.
class tGuests : public TFieldedSortCollection {
  VQ_OBJECT(tGuests, TFieldedSortCollection)

 public:
  tGuests();
  // Null outside 0 to count - 1.
  TGuest* GetGuest(int32_t index) const;
};

// The orders of one visit in ident order; an order made here belongs to the visit.
class TVisitOrders : public TFieldedSortCollection {
  VQ_OBJECT(TVisitOrders, TFieldedSortCollection)

 public:
  TVisitOrders();
  explicit TVisitOrders(TVisit* visit);
  TVisit* GetVisit() const { return FVisit; }
  TIdentItem* CreateItem(int32_t ident) override;
  // Null outside 0 to count - 1.
  TOrder* GetOrder(int32_t index) const;

 private:
  TVisit* FVisit = nullptr;
};

// The visit operations other modules read, after those of IReferentItem
// (which a visit answers as every reference item does).
class IVisit : public virtual IInterface {
 public:
  VQ_INTERFACE_GUID("{EDE82825-6393-443A-B4D6-9C2A7C680544}");
  virtual int32_t GetOrderCount() = 0;
  virtual TOrder* GetOrderAt(int32_t index) = 0;
  virtual int32_t GetGuestCount() = 0;
  virtual TGuest* GetGuestAt(int32_t index) = 0;
  virtual TOrder* GetOrderByIdent(int32_t ident) = 0;
  virtual int32_t GetItemIdent(TReferentItem* item) = 0;

 protected:
  ~IVisit() = default;
};

class TVisit : public TReferentItem, public IShowItem, public IVisit {
  VQ_OBJECT(TVisit, TReferentItem)

 public:
  TVisit();
  explicit TVisit(int32_t ident);
  ~TVisit() override;

  int32_t GetIdent() const override { return Ident; }
  int32_t GetSifr() const { return Ident; }
  void SetVisitIdent(int32_t value) { SetIdent(value); }

  tGuests* GetGuests() const { return FGuests.get(); }
  // The guest list is fixed: assigning another one is a program error.
  void SetGuests(tGuests* value);
  TVisitOrders* GetVisitOrders() const { return FOrders.get(); }

  int32_t GetStartGuestCnt() const { return FStartGuestCnt; }
  // Adds guests up to min(value, 255), named by their seat, or frees the
  // guests beyond it from the last down.
  void SetStartGuestCnt(int32_t value);
  // StartGuestCnt less the closed seats (overflow raises).
  int32_t GetGuestCnt() const;
  // The low 16 bits of the ident in decimal.
  std::string GetVisitName() const;
  // Every order paid or an empty calculation-visit order; true without orders.
  bool GetPaid() const;
  TMoney GetMaxCreditSum() const { return GetMaxCreditSumExcept(nullptr); }
  // The unclosed prepayments of every other order, plus the credit of the
  // first 32 seats that are not closed (overflow raises).
  TMoney GetMaxCreditSumExcept(const TOrder* exceptOrder) const;
  TLongSet256* GetSeatsClosed() const { return FSeatsClosed.get(); }
  void SetSeatsClosed(TLongSet256* value);
  TVisitFinished GetFinished() const { return FFinished; }
  // Leaving vfFinished clears the quit shift and time first.
  void SetFinished(TVisitFinished value);

  int32_t OrderCount() const;
  TOrder* GetOrder(int32_t index) const;
  // The display name of GuestType in collection 57.
  std::string GetGuestTypeName() const;
  // StartTime + ReservDuration minutes.
  TDateTime GetReservEnd() const;
  bool AnyGuestHasCard() const;
  // "hh:nn/<orders> <guest type>(<guests>)<extra info>".
  std::string GetVisitCaption() const;

  // Frees every order, then reads the visit from a net-stream string.
  void LoadFromString(const std::string& text);
  std::string SaveToString();

  // The order list is not copied.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  // Every order with a session list takes over its start of service and order type first.
  void InternalPost(uint8_t origin) override;

  // IShowItem
  using TReferentItem::GetCaption;
  void GetCaption(std::string& caption) override { caption = GetVisitCaption(); }
  int32_t GetBackColor() override { return 0x1FFFFFFF; }
  void GetPicture(IPtr<tNewReusableBitmap>& picture) override { picture = nullptr; }
  int32_t GetTextColor() override { return 0x1FFFFFFF; }
  uint8_t GetFlags() override { return 0; }
  int32_t GetIdent() override { return Ident; }
  // IVisit
  int32_t GetOrderCount() override { return OrderCount(); }
  TOrder* GetOrderAt(int32_t index) override { return GetOrder(index); }
  int32_t GetGuestCount() override { return GetGuestCnt(); }
  TGuest* GetGuestAt(int32_t index) override { return FGuests->GetGuest(index); }
  TOrder* GetOrderByIdent(int32_t ident) override;
  int32_t GetItemIdent(TReferentItem* item) override { return item ? item->GetIdent() : 0; }

  int32_t Creator = 0;
  int32_t GuestType = 0;
  int32_t ReservSource = 0;
  int32_t ReservID = 0;
  int32_t ReservDuration = 0;
  TReservState ReservState = rsNone;
  TReservFlags ReservFlags;
  TEntranceCardMode EntrCardMode = ecmNone;
  TDateTime StartTime{0};
  TDateTime QuitTime{0};
  int32_t iStartCommonShift = 0;
  int32_t iQuitCommonShift = 0;
  int32_t UniCount = 0;
  String100 VisitExtraInfoToSave;
  String100 VisitOtherExtraInfo;
  String35 Holder;

 private:
  std::unique_ptr<tGuests> FGuests;
  std::unique_ptr<TVisitOrders> FOrders;
  std::unique_ptr<TLongSet256> FSeatsClosed;
  int32_t FStartGuestCnt = 0;
  TVisitFinished FFinished = vfNone;
};

// The collection of visits (231, table VISITS).
class tVisits : public TReferentCollection {
  VQ_OBJECT(tVisits, TReferentCollection)

 public:
  tVisits();
};

}  // namespace vq
