// Printed receipts and bills of an order with the currency lines they own,
// the pay lines attached to them and the totals receipt layouts print; the
// card-reader payments of an order, awards and penalties, and the record of a
// printed document. Used by the thread that owns the check; nothing here is
// locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check/checkitem.h"
#include "core/data/showitem.h"
#include "core/values/stdtypes.h"
#include "core/values/vqclass.h"
#include "domain/money/currencies.h"
#include "rtl/datetime.h"
#include "rtl/set.h"
#include "rtl/typinfo.h"

namespace vq {

class TCheckCurrLine;
class TCurrency;
class TPayLine;
class tCommonPayLine;
class tPrintCheckItem;

VQ_ENUM(TPrintCheckItemFlag, chfTotalFixed);
VQ_SET(TPrintCheckItemFlags, TPrintCheckItemFlag);

// The currency lines of one receipt (owned): an added line must be a payment
// amount and is attached to the receipt.
class tCheckSubItemList : public TCheckItemList {
  VQ_OBJECT(tCheckSubItemList, TCheckItemList)

 public:
  explicit tCheckSubItemList(tPrintCheckItem* receipt = nullptr) : FReceipt(receipt) {}
  tPrintCheckItem* GetReceipt() const { return FReceipt; }
  void OnChange(TChangeKind kind, TDrawItem* item) override;
  // Every line is attached to the receipt and takes its state and session, then binds.
  void SessionLoaded(TOrderSessions* root) override;

 private:
  tPrintCheckItem* FReceipt;
};

// One printed receipt or bill. Its fourteen totals are computed from its
// currency lines and their bindings, unless chfTotalFixed freezes them (a
// deleted receipt keeps what it was loaded with).
class tPrintCheckItem : public TCheckItem {
  VQ_OBJECT(tPrintCheckItem, TCheckItem)

 public:
  tPrintCheckItem();
  // The attached pay lines forget the receipt and leave their currency lines.
  ~tPrintCheckItem() override;
  static std::string GetCollectionName() { return "PrintChecks"; }

  tCheckSubItemList* GetCurrLines() const { return FCurrLines.get(); }
  TCheckItemList* GetAwardsPenalties() const { return FAwardsPenalties.get(); }
  // The currency line at index; "Assertion failure" for another item.
  tCommonPayLine* GetCurrLine(int32_t index) const;
  int32_t GetCurrLineCount() const;
  // The pay lines attached to the receipt (not owned), in the order they came.
  const std::vector<TPayLine*>& GetPayLines() const { return FPayLines; }
  // The first currency line of currency whose OwnerInfo is ownerInfo
  // (case-sensitive); null for no currency or no such line.
  TCheckCurrLine* FindCurrLine(const TCurrency* currency, const std::string& ownerInfo) const;
  // No currency line has a binding or a tare prepay line.
  bool HasNoPaymentParts() const;
  // What is still to be paid in currency, at the receipt's basic rate,
  // rounded to the currency's step; 0 without currency lines.
  TMoney GetAmountDue(TCurrency* currency) const;

  TPrintCheckItemFlags GetFlags() const { return FFlags; }
  void SetFlags(TPrintCheckItemFlags value) { FFlags = value; }
  bool GetDeleted() const { return FDeleted; }
  // True also freezes the totals.
  void SetDeleted(bool value);
  bool GetPrintError() const;
  bool CanEdit() const override;
  // The currency lines, then each award takes the receipt's session and UNI.
  void SessionLoaded(TOrderSessions* root) override;

  // The totals: stored values while frozen, else computed (writes ignored).
  TMoney GetTotal(int32_t index) const;
  void SetTotal(int32_t index, TMoney value);
  enum TTotal : int32_t {
    totBasicSum,
    totNationalSum,
    totFiscalSum,
    totPayFiscalSum,
    totToPaySum,
    totBindedSum,
    totPRListSum,
    totDishPriceListSum,
    totChargePriceListSum,
    totDiscountSum,
    totDistrMarkupSum,
    totTaxSum,
    totTaxSumAdded,
    totBonusSum,
    totCount
  };

  std::string GetPrinter() const;
  std::string GetPrintStation() const;
  std::string GetCloseStation() const;
  std::string GetDrawer() const;
  std::string GetDeleteManager() const;
  std::string GetVoid() const;

  TDateTime CloseDateTime{0}, BillDateTime{0}, StartDateTime{0}, DrawerDateTime{0}, DeleteDateTime{0};
  bool BillPrinted = false;
  int32_t iPrintStation = 0, iCloseStation = 0, iPrinter = 0, FiscDev = 0;
  String35 ExtFiscID;
  int32_t iShift = 0, iFiscShift = 0, iDrawer = 0, iDrawerShift = 0, iBusinessPeriod = 0;
  int32_t PrintNumber = 0, DeletePrintNumber = 0, FiscDocNumber = 0, DeleteFiscDocNumber = 0;
  int32_t CheckNum = 0, ParentCheckNum = 0;
  std::string GlobalFiscalID;
  std::string SplitCheckNums;
  int32_t GuestCnt = 0;
  uint8_t Seat = 0;
  bool BillError = false;
  int32_t iDeleteManager = 0, iVoid = 0;
  int32_t PrintTry = 0;
  bool IsBill = false;
  std::string OpenVoidName;
  TRate BasicRate{0};
  bool WasAllChangeToTip = false;
  int32_t InvoiceUNI = 0;
  bool InvoicePrinted = false;
  uint8_t UndoTransactions = 0;
  int32_t CopiesPrinted = 0;
  bool IgnoreInRep = false, IsPrepayReceipt = false, IsDepositReceipt = false, IsWithdrawalReceipt = false,
       IsTareReceipt = false, PrintWasStarted = false, IsLastBill = false;
  int32_t SQI = 0;
  int32_t ReceiptTaxType = 0;

 private:
  friend class TPayLine;
  int64_t ComputeTotal(int32_t index) const;
  TPrintCheckItemFlags FFlags;
  bool FDeleted = false;
  int64_t FTotals[totCount] = {};
  std::unique_ptr<tCheckSubItemList> FCurrLines;
  std::unique_ptr<TCheckItemList> FAwardsPenalties;
  std::vector<TPayLine*> FPayLines;
};

// A payment a card reader's interface offered and that was not taken yet.
// The card number and track stay out of logs and error texts.
// Shown as a button: the currency's name, its visual answers and the item's
// own ident.
class TMcrPay : public TCheckItem, public IShowItem {
  VQ_OBJECT(TMcrPay, TCheckItem)

 public:
  int32_t GetIdent() const override { return Ident; }
  static std::string GetCollectionName() { return "McrPayments"; }
  int32_t GetRefColNum() const override;
  TMoney GetMaxAmount() const { return FMaxAmount; }
  // A negative amount is kept as 0.
  void SetMaxAmount(TMoney value) { FMaxAmount = TMoney(value.Value() < 0 ? 0 : value.Value()); }

  TInputType InputType = itManual;
  TPayLineType PayLineType = pltCash;
  std::string CardNum;
  int32_t ExpDate = 0;
  std::string AuthCode;
  std::string Track2;
  int64_t AccountIdent = 0;
  std::string Owner;
  bool FullyPaid = false;
  TMoney Amount{0};
  int32_t AddByInterface = 0;
  int32_t Defaulter = 0;
  String255 ExtTransactionInfo;

 private:
  TMoney FMaxAmount{0};

 public:
  // IInterface, not counted: the check owns the item.
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }
  // IShowItem: the middle four are the currency's own answers, or the
  // defaults when there is no currency or it answers nothing.
  void GetCaption(std::string& caption) override { caption = GetName(); }
  int32_t GetBackColor() override;
  void GetPicture(IPtr<tNewReusableBitmap>& picture) override;
  int32_t GetTextColor() override;
  uint8_t GetFlags() override;
  int32_t GetIdent() override { return Ident; }

 private:
  IPtr<IShowItem> CurrencyShowItem() const;
};

class TMcrPays : public TCheckItemList {
  VQ_OBJECT(TMcrPays, TCheckItemList)
};

// An award or penalty a receipt earned (its type in collection 178).
class TAwardsPenaltiesItem : public TCheckItem {
  VQ_OBJECT(TAwardsPenaltiesItem, TCheckItem)

 public:
  static std::string GetCollectionName() { return "AwardsPenaltiesData"; }
  int32_t GetRefColNum() const override;
  int32_t GetTypeID() const { return Sifr; }
  void SetTypeID(int32_t value) { Sifr = value; }
  // The type's APMinLimit; 0 without a type.
  TMoney GetAPMinLimit() const;
  // Takes the session of the receipt of CheckUNI.
  void SessionLoaded(TOrderSessions* root) override;

  int32_t Visit = 0;
  TDateTime DateTime{0};
  int32_t Operator = 0;
  int32_t Manager = 0;
  TMoney Amount{0};
  bool Calculated = false;
  int32_t CheckUNI = 0;
  int32_t iCommonShift = 0;
  std::string Comment;
  int32_t ClockRecID = 0;
  TMoney FactorValue{0};
};

// A document printed for the order.
class tPrintedDocFullInfo : public TCheckItem {
  VQ_OBJECT(tPrintedDocFullInfo, TCheckItem)

 public:
  static std::string GetCollectionName() { return "PrintedDocuments"; }

  int32_t OperationId = 0;
  int32_t Operation = 0;
  int32_t Operator = 0;
  int32_t Station = 0;
  TDateTime QueuedTime{0};
  TDateTime PrintedTime{0};
  int32_t Document = 0;
  int32_t MaketSchemeDetail = 0;
  int32_t Device = 0;
  TMoney Amount{0};
  std::string Data;
  int32_t ObjUNI = 0;
  int64_t UVO = 0;
};

// Whether currency may pay dish: a group currency (unless basic) only
// dishes whose menu item sits in a category of its classification that it
// lists; a fiscal currency restricted in change (unless basic) no dish
// standing for an unfiscal charge that is not fiscal outside.
class TDish;
bool CurrencyPaysDish(TDish* dish, TCurrency* currency, bool basic);

}  // namespace vq
