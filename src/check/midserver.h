// Records a cash server keeps beside the visits and that the manager reads,
// shows and prints: invoices, cash movements with their banknotes, dish
// rests, waiter messages, menu-group lines, bookings, filled-in check lists,
// card information and employees' clock records. All but the clock record
// are check items and travel in the check's net-stream form. Used by the
// thread that owns them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "check/checkitem.h"
#include "check/checkitemerror.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "refs/items/referent.h"
#include "rtl/datetime.h"

namespace vq {

class TIntValuesList;

// The nine kinds of a cash movement travel as their ordinal; their names are
// neutral until the cash station's list of them is known here.
VQ_ENUM(TCashKind, ckKind0, ckKind1, ckKind2, ckKind3, ckKind4, ckKind5, ckKind6, ckKind7, ckKind8);
VQ_ENUM(TCheckListFillingQuality, clqEmpty, clqPartly, clqFully);

class TEntity : public TCheckItem {
  VQ_OBJECT(TEntity, TCheckItem)

 public:
  int32_t EntityID = 0;
  int32_t TableVer = 0;
  String20 RegNo;
  String255 Address, ExtraInfo, Name, Comment;
  TDateTime DateTime{0};
};

class TInvoice : public TEntity {
  VQ_OBJECT(TInvoice, TEntity)

 public:
  static std::string GetCollectionName() { return "Invoices"; }
  // The state is disPrinted; true prints, false opens again.
  bool GetPrinted() const { return FState == disPrinted; }
  void SetPrinted(bool value) { FState = value ? disPrinted : disOpened; }

  String35 InvoiceNum;
  int32_t Visit = 0, OrderIdent = 0, CheckUNI = 0;
  std::string MaketData;
  String40 Country, Region, City, MetroStation, Street;
  String10 House, Building, Entry, Intercom;
  String5 Floor;
  String20 Apartments;
  String255 AddrDopInfo;
  std::string ZipCode;
};

class TCashInOutItem : public TCheckItem {
  VQ_OBJECT(TCashInOutItem, TCheckItem)

 public:
  TCashInOutItem();
  ~TCashInOutItem() override;
  static std::string GetCollectionName() { return "CashInOut"; }
  int32_t GetRefColNum() const override { return 52; }
  // A sum of 0 counts as a deposit.
  bool GetIsDeposit() const { return OriginalSum.Value() >= 0; }
  // OpenReasonName, else the deposit reason's display name.
  std::string GetReasonName() const;
  TCheckItemList* GetDetails() const { return FDetails.get(); }

  TMoney OriginalSum{0}, NationalSum{0}, RealOriginalSum{0};
  int32_t iCashier = 0, iStation = 0, iCommonShift = 0, iShift = 0;
  TCashKind Kind = ckKind0;
  int32_t iPrinter = 0, FiscDev = 0;
  String35 ExtFiscID;
  int32_t iDrawer = 0, PrintNumber = 0, iFiscShift = 0;
  TDateTime DateTime{0};
  int32_t IntfID = 0;
  std::string CardCode;
  int64_t AccountIdent = 0;
  int32_t iReason = 0;
  std::string OpenReasonName;
  int32_t iDrawerShift = 0;
  std::string PayGUIDString;
  int32_t Encashier = 0;

 private:
  std::unique_ptr<TCheckItemList> FDetails;
};

class TCashInOutDetail : public TCheckItem {
  VQ_OBJECT(TCashInOutDetail, TCheckItem)

 public:
  static std::string GetCollectionName() { return "CashInOutDetails"; }
  int32_t FaceValueID = 0;
  int32_t BanknoteCount = 0;
  TMoney OriginalSum{0};
};

// A stop-list quantity of a menu item; the item's ident is its Sifr.
class TDishRest : public TCheckItem {
  VQ_OBJECT(TDishRest, TCheckItem)

 public:
  TDishRest();
  static std::string GetCollectionName() { return "DishRests"; }
  int32_t GetRefColNum() const override { return 10; }
  int32_t GetIdent() const override { return Sifr; }
  bool GetAbsent() const { return !IsQntRest; }
  std::string GetAuthor() const;
  TQuantity GetMinRestQnt() const;
  // The menu item's decimal digits; 3 without a menu item.
  int32_t GetQntFormat() const;

  TQuantity Quantity{0};
  TWeight Weight{0};
  TDateTime DateTime{0};
  bool Noticed = false;
  bool IsQntRest = false;
  int32_t iReason = 0, iCommonShift = 0;
  int32_t MidServer = 0;
};

class TWaiterMessageButton : public TCheckItem {
  VQ_OBJECT(TWaiterMessageButton, TCheckItem)

 public:
  static std::string GetCollectionName() { return "MessageButtons"; }
  int32_t ImageIndex = 0;
  std::string Caption, BrowseURL, HttpCallURL;
};

class TWaiterMessageButtons : public TCheckItemList {
  VQ_OBJECT(TWaiterMessageButtons, TCheckItemList)
};

class TWaiterMessage : public TCheckItem {
  VQ_OBJECT(TWaiterMessage, TCheckItem)

 public:
  TWaiterMessage();
  ~TWaiterMessage() override;
  static std::string GetCollectionName() { return "Messages"; }
  int32_t GetMsgIdent() const { return Ident; }
  void SetMsgIdent(int32_t value) { Ident = value; }
  TWaiterMessageButtons* GetButtons() const { return FButtons.get(); }
  TVarRecsProp* GetTextParams() const { return FTextParams.get(); }
  TVarRecsProp* GetCaptionParams() const { return FCaptionParams.get(); }
  // Numbers the buttons 1, 2, ... in list order, as they are written.
  void NumberButtons();

  int32_t MsgAuthor = 0;
  int32_t iEmployee = 0;
  TDateTime ExpireDate{0};
  std::string Text;
  uint8_t MessageType = 0;
  int32_t Parameter = 0, FromStation = 0, StationID = 0;
  TDateTime AddedAt{0};
  int32_t RepeatCount = 0;
  std::string ExtID;
  int32_t Visit = 0, OrderIdent = 0;
  std::string OnDeleteURL;
  int32_t MsgBoxFlags = 0;
  std::string Caption;

 private:
  std::unique_ptr<TWaiterMessageButtons> FButtons;
  std::unique_ptr<TVarRecsProp> FTextParams;
  std::unique_ptr<TVarRecsProp> FCaptionParams;
};

class TMenuGroupLine : public TCheckItem {
  VQ_OBJECT(TMenuGroupLine, TCheckItem)

 public:
  int32_t GetRefColNum() const override { return 13; }
  bool AutoOpenGroup = false;
};

class TBookItem : public TCheckItem {
  VQ_OBJECT(TBookItem, TCheckItem)

 public:
  TBookItem();
  ~TBookItem() override;
  // The booked tables' display names in list order, joined by ", ".
  std::string GetTableName() const;
  TIntValuesList* GetTables() const { return FTables.get(); }

  int32_t BookId = 0;
  TDateTime OpenTime{0};
  std::string GuestHolder, Comment;
  int32_t GuestCnt = 0;
  std::string Tel;
  bool Apply = false;

 private:
  std::unique_ptr<TIntValuesList> FTables;
};

class TCheckListDataDetail : public TCheckItem {
  VQ_OBJECT(TCheckListDataDetail, TCheckItem)

 public:
  static std::string GetCollectionName() { return "CheckListDataDetails"; }
  int32_t GetRefColNum() const override { return 101; }
  // Empty for 0; full at the check-list item's rating (or 1 without one).
  TCheckListFillingQuality GetQuality() const;

  int32_t MidServer = 0, CheckListUNI = 0;
  int32_t Value = 0;
  TDateTime DateTime{0};
  int32_t EmpID = 0, StationID = 0;
};

class TCheckListDataDetails : public TCheckItemList {
  VQ_OBJECT(TCheckListDataDetails, TCheckItemList)
};

class TCheckListData : public TCheckItem {
  VQ_OBJECT(TCheckListData, TCheckItem)

 public:
  TCheckListData();
  ~TCheckListData() override;
  static std::string GetCollectionName() { return "CheckListData"; }
  int32_t GetRefColNum() const override { return 195; }
  TCheckListDataDetails* GetDetails() const { return FDetails.get(); }
  // No detail is left at 0.
  bool GetFinished() const;
  TCheckListFillingQuality GetFillingQuality() const;

  int32_t Number = 0;
  int32_t MidServer = 0, iCommonShift = 0;

 private:
  std::unique_ptr<TCheckListDataDetails> FDetails;
};

// A card reader's account data: the event block stays opaque bytes.
class TCardInfoObj : public TPersistent {
  VQ_OBJECT(TCardInfoObj, TPersistent)

 public:
  static constexpr size_t kMaxEventInfo = 1210;
  std::string GetEventInfoString() const { return FEventInfo; }
  // A block longer than the 1,210 bytes a card interface can hand over
  // raises EConvertError.
  void SetEventInfoString(const std::string& value);

  int32_t IntfID = 0;
  int32_t DiscountUNI = 0;
  std::string CardCode;

 private:
  std::string FEventInfo;
};

// An employee's clock-in record; durations in hundredths of an hour.
class TClockRec : public TReferentItem {
  VQ_OBJECT(TClockRec, TReferentItem)

 public:
  using TReferentItem::TReferentItem;
  // The employee's caption; empty without one.
  std::string GetCaption(bool alternative) override;
  // Keeps the stored record and marks it deleted: its "DBStatus" becomes -1.
  void InternalDelete() override;
  int64_t GetDuration() const;
  int64_t GetRightDuration() const;
  int64_t GetDelay() const;
  bool GetLateness() const { return StartTime.Value() > ShiftStartTime.Value(); }

  int32_t EmpID = 0, RoleID = 0;
  std::string CardCode;
  TDateTime StartTime{0}, EndTime{0}, ShiftStartTime{0}, ShiftDuration{0}, MaxShiftDuration{0};
  int32_t iStartCommonShift = 0, iEndCommonShift = 0, iStartStation = 0, iEndStation = 0, iStartManager = 0,
          iEndManager = 0;
  bool NoEndingLabel = false, AutoEntrance = false, ManuallyChanged = false;
};

// Registers the classes above with the class registry and as check classes.
void RegisterMidServerClasses();

}  // namespace vq
