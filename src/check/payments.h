// What a visit's orders were paid with: the pay line (one tender as the
// cashier entered it) and the currency line (what one receipt received in one
// currency), both over the common amounts of a payment in its own, the basic
// and the national currency. Pay lines split from one payment form a group
// around their source line; prepay lines are also listed in their currency
// line. Used by the thread that owns the check; nothing here is locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/checkenums.h"
#include "check/checkitem.h"
#include "core/system/intflib.h"
#include "core/values/vqclass.h"
#include "domain/money/currencies.h"

namespace vq {

class TDiscountItem;
class tPayBinding;
class TPayLine;
class TPayLineItems;
class tPrintCheckItem;

class tCommonPayLine : public TCheckItem {
  VQ_OBJECT(tCommonPayLine, TCheckItem)

 public:
  int32_t GetRefColNum() const override { return kCurrenciesRefNo; }

  // The currency (collection 52) without waiting; null when missing.
  TCurrency* GetCurrency() const;
  // Takes the currency's ident, tax payment type and rate; raises
  // EAssertionFailed for null.
  virtual void SetCurrency(TCurrency* currency);
  // The currency of the order's iBasicCurrency. Raises without a session or
  // order; a missing currency fails an assertion.
  TCurrency* GetBasicCurrency() const;
  // The BasicRate of the line's receipt, else the rate of the basic currency.
  virtual int64_t GetBasicRate() const;
  tPrintCheckItem* GetPrintCheck() const { return FPrintCheck; }
  // Attaches the line to a receipt (null: none); PrintCheckUNI follows.
  virtual void SetPrintCheck(tPrintCheckItem* receipt);
  // The currency limits its payments to a dish group, or the line pays a charge.
  bool IsRestricted() const;
  virtual bool PaysCharge() const { return false; }
  TRoundRule GetRoundMethod() const;
  // OriginalSum at DBKurs in the basic currency, rounded by its rules.
  int64_t ConvertToBasic(int64_t originalSum) const;

  TMoney GetBasicSum() const { return FBasicSum; }
  virtual void SetBasicSum(TMoney value) { FBasicSum = value; }
  // 0 for a currency that prints as a discount, else the stored value.
  virtual int32_t GetTaxPayTypeSifr() const;
  void SetTaxPayTypeSifr(int32_t value) { FTaxPayTypeSifr = value; }
  std::string GetTaxPayTypeName() const;
  std::string GetsOriginalSum() const;
  std::string GetCurrencyName() const;
  std::string GetISO() const;
  virtual std::string GetOwnerInfo() const { return {}; }
  virtual void SetOwnerInfo(const std::string&) {}
  virtual std::string GetPrintOwnerInfo() const { return GetOwnerInfo(); }
  virtual void SetPrintOwnerInfo(const std::string&) {}
  int32_t GetiHighLevelType() const;
  virtual void ResetSums() {}
  // The inherited copy, then the owner text of another payment amount.
  void Assign(TPersistent* source) override;

  TMoney OriginalSum{0};
  TMoney NationalSum{0};
  TRate DBKurs{0};
  int32_t PrintCheckUNI = 0;

 protected:
  friend class tPrintCheckItem;
  TMoney FBasicSum{0};
  int32_t FTaxPayTypeSifr = 0;
  tPrintCheckItem* FPrintCheck = nullptr;
};

class TCheckCurrLine : public tCommonPayLine {
  VQ_OBJECT(TCheckCurrLine, tCommonPayLine)

 public:
  TCheckCurrLine() = default;
  // Counted lines and attached bindings forget the line.
  ~TCheckCurrLine() override;
  int32_t GetCheckUNI() const { return PrintCheckUNI; }
  void SetCheckUNI(int32_t value) { PrintCheckUNI = value; }
  static std::string GetCollectionName() { return "CurrLines"; }
  // Also takes the currency's fiscal kind while the line's is still fruFiscal.
  void SetCurrency(TCurrency* currency) override;
  std::string GetOwnerInfo() const override { return FOwnerInfo; }
  void SetOwnerInfo(const std::string& value) override { FOwnerInfo = value; }

  // The prepay lines counted in the line, in the order they joined (not owned).
  const std::vector<TPayLine*>& GetPrepays() const { return FPrepays; }
  TPayLine* FirstPrepay() const { return FPrepays.empty() ? nullptr : FPrepays.front(); }
  TMoney GetPrepaySum() const;
  // BasicSum less Disballance less BindedSum.
  TMoney GetRemainder() const;
  // PaySum of the attached bindings, less those of a dish standing for an
  // unfiscal charge and all of a line that prints as a discount.
  TMoney GetFiscalSum() const;
  TMoney GetPayFiscalSum() const;
  // OriginalSum of the prepay lines and of the positive counted pay lines.
  TMoney GetPaidOnlySum() const;
  // BasicSum, negated when the currency's type pays one dish only.
  TMoney GetKochloffelSum() const;
  TMoney GetBindedSum() const { return FBindedSum; }
  // The bindings attached to the line (not owned), in the order they came.
  const std::vector<tPayBinding*>& GetBindings() const { return FBindings; }
  // Called by the binding: the list and BindedSum follow its PaySum.
  void AttachBinding(tPayBinding* binding);
  void DetachBinding(tPayBinding* binding);
  // The pay line's amounts leave the line (a change line by CurrLineSum);
  // with checkSign a negative BasicSum afterwards fails an assertion. The
  // pay line forgets the line; PayUNIForOwnerInfo moves on when it named it.
  void RemovePayLine(TPayLine* payLine, bool checkSign);
  // Every amount but NationalSum back to 0; DBKurs from the currency; the
  // binding list is emptied without touching the bindings.
  void ResetSums() override;
  // The currency of the first prepay line when that is a receipt
  // prepayment or promised, else the line's own.
  TCurrency* GetPayCurrency() const;
  // Closed, or its receipt failed to print.
  bool IsClosedOrFaulty() const;
  // The first prepay line, or without one the receipt's pay line of
  // PayUNIForOwnerInfo, pays a charge line.
  bool PaysCharge() const override;
  // The fiscal kinds of the line's (paying) currency and of currency agree,
  // or the line's first prepayment is a tare payment.
  bool CanTakeChangeIn(const TCurrency* currency) const;
  // Relinks the discount line named by DiscLineUNI.
  void SessionLoaded(TOrderSessions* root) override;
  TDiscountItem* GetDiscLine() const { return FDiscLine; }
  // Every pay line counted in the line, prepay lines included, in the order
  // they joined (not owned).
  const std::vector<TPayLine*>& GetCounted() const { return FCounted; }

  int32_t SourceOrderIdent = 0;
  int32_t DiscLineUNI = 0;
  TMoney Disballance{0};
  int32_t PayUNIForOwnerInfo = 0;
  TFiscRegUnfiscType FiscRegUnfiscType = fruFiscal;

 private:
  friend class TPayLine;
  std::string FOwnerInfo;
  TMoney FBindedSum{0};
  std::vector<TPayLine*> FPrepays;
  std::vector<TPayLine*> FCounted;
  std::vector<tPayBinding*> FBindings;
  TDiscountItem* FDiscLine = nullptr;
};

class TPayLineItems : public TCheckItemList {
  VQ_OBJECT(TPayLineItems, TCheckItemList)

 public:
  TPayLineItems() = default;
};

class TPayLine : public tCommonPayLine {
  VQ_OBJECT(TPayLine, tCommonPayLine)

 public:
  TPayLine() = default;
  // Leaves its currency line (the sums too unless the check is being
  // cleared) and its source group.
  ~TPayLine() override;
  static std::string GetCollectionName() { return "Payments"; }
  // Takes the currency's ShowInReports too.
  void SetCurrency(TCurrency* currency) override;

  TCheckCurrLine* GetCurrLine() const { return FCurrLine; }
  // Moves the line between currency lines (a prepayment also between their
  // prepay lists) and keeps CurrLineUNI.
  void SetCurrLine(TCheckCurrLine* line);
  int32_t GetCurrLineUNI() const { return FCurrLine ? FCurrLine->GetUNI() : FCurrLineUNI; }
  void SetCurrLineUNI(int32_t value) { FCurrLineUNI = value; }

  TPayLine* GetSourcePay() const { return FSourcePay; }
  // Joins the group of source (null: leaves its group); see the source.
  void SetSourcePay(TPayLine* source);
  int32_t GetSourcePayUNI() const { return FSourcePay ? FSourcePay->GetUNI() : FSourcePayUNI; }
  void SetSourcePayUNI(int32_t value) { FSourcePayUNI = value; }
  // The members of the group this line is the source of, itself included.
  const std::vector<TPayLine*>& GetGroup() const { return FGroup; }
  // The first other member counted in the same currency line takes the
  // line's amounts; false without a source or such a member.
  bool MergeIntoSibling();

  bool GetUnprintedPrepay() const { return IsPrepay && !PrintedPrepay; }
  bool IsReceiptPrepay() const { return IsPrepay && PrepayCheckUNI != 0 && PayLineType != pltTare; }
  TCurrency* GetPayCurrency() const;
  int32_t GetTaxPayTypeSifr() const override;
  std::string GetChangeCurrency() const;
  std::string GetOwnerInfo() const override;
  std::string GetPrintOwnerInfo() const override;
  std::string GetPayPrefix() const;
  std::string GetAuthTypeName() const;
  int32_t GetiStation() const;
  void SetiStation(int32_t value) { FiStation = value; }
  int32_t GetSessionUNI() const;
  void SetSessionUNI(int32_t value) { FSessionUNI = value; }
  void SetSession(TOrderSession* session) override;
  // With an AsDiscountUNI the sum goes to the discount line that shows the
  // payment (its maximum, source and calculated amounts); the line's own
  // sum stays.
  void SetBasicSum(TMoney value) override;
  // The discount line of AsDiscountUNI among the items of the check.
  TDiscountItem* FindAsDiscountLine() const;
  // The inherited copy; a source shown as a discount then has BasicSum
  // converted again from OriginalSum, unless the line's currency prints as
  // a discount and counts as one.
  void Assign(TPersistent* source) override;
  // While shown as a discount, a source BasicSum of 0 is not copied.
  void AssignProperty(TPersistent* source, const TPropInfo* prop) override;
  // Leaves the old receipt's pay list for its currency line's prepay list;
  // joins the new one's (taking its seat, drawer, shift and closing
  // station where its own are unset); IsPrepay follows.
  void SetPrintCheck(tPrintCheckItem* receipt) override;
  // A receipt payment without PrintCheckUNI raises 2212; otherwise the
  // receipt of PrintCheckUNI is attached. Rebuilds the source group from
  // SourcePayUNI and finds the currency line named by CurrLineUNI among the
  // receipt's currency lines, else the check's (0 when missing).
  void SessionLoaded(TOrderSessions* root) override;
  // The inherited test, then the currency line, prepayment, transaction
  // type and card transaction state decide.
  bool CanEdit() const override;
  // The item's checks; an opened line with a sum in a currency restricted to
  // receipts and no card number reports 3192.
  void CheckErrors(ICashStationState& state, bool recursive) override;

  int32_t ChangeForCurr = 0;
  std::string ChangeForOwnerInfo;
  TMoney CurrLineSum{0};
  TInputType InputType = itManual;
  TPayLineType PayLineType = pltCash;
  bool IsPrepay = true;
  bool PrintedPrepay = false;
  bool PromisedPayment = false;
  TMoney PromisedSum{0};
  bool IgnoreInRep = false;
  int32_t ShowInRep = 0;
  int32_t iShift = 0;
  int32_t PrepayCheckUNI = 0;
  int32_t PrepayOrderIdent = 0;
  int32_t ReasonID = 0;
  TPayLineFlags Flags;
  uint8_t Seat = 0;
  std::string CardNum;
  int32_t ExpDate = 0;
  std::string AuthCode;
  std::string Track2;
  int64_t AccountIdent = 0;
  std::string Owner;
  int32_t Defaulter = 0;
  int32_t TransactionID = 0;
  TAuType AuthType = atError;
  tTransactionStatus TransactionStatus = tsNoTransaction;
  int32_t MInterface = 0;
  int32_t AddByInterface = 0;
  TMoney CardLimit{0};
  TMoney MaxPaySum{0};
  std::string AuthErrorText;
  int32_t iDrawer = 0;
  int32_t iTerminal = 0;
  String255 ExtTransactionInfo;
  int32_t TerminalPrintDetailIdent = 0;
  int32_t CouponDishUNI = 0;
  int32_t ChargeUNI = 0;
  bool NeedConfirmAfterPrint = false;
  bool NeedAskBeforePrint = false;
  int32_t iDrawerShift = 0;
  bool WasTransferred = false;
  tBankTransactionType BankTransactionType = bttPay;
  int32_t AsDiscountUNI = 0;
  int32_t PrintedDocUNI = 0;

 private:
  friend class TCheckCurrLine;
  void LeaveGroupList(TPayLine* member);
  TCheckCurrLine* FCurrLine = nullptr;
  int32_t FCurrLineUNI = 0;
  TPayLine* FSourcePay = nullptr;
  int32_t FSourcePayUNI = 0;
  std::vector<TPayLine*> FGroup;
  int32_t FiStation = 0;
  int32_t FSessionUNI = 0;
};

}  // namespace vq
