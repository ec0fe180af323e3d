#include "check/printchecks.h"

#include <algorithm>

#include "check/bindingparts.h"
#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "core/system/errors.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/classifications.h"
#include "domain/money/discounts.h"
#include "domain/staff/awards.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "domain/stations/devices.h"
#include "domain/stations/stations.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"

namespace vq {

namespace {

bool SameCurrency(const TCurrency* a, const TCurrency* b) { return a && b && a->GetIdent() == b->GetIdent(); }

TCheckCurrLine* AsCurrLine(TDrawItem* item) { return ObjectAs<TCheckCurrLine>(item); }

}  // namespace

// ---- the currency-line list

void tCheckSubItemList::OnChange(TChangeKind kind, TDrawItem* item) {
  TCheckItemList::OnChange(kind, item);
  if (!FReceipt) return;
  FReceipt->Changed = true;
  if (kind != ckAdded) return;
  auto* line = ObjectAs<tCommonPayLine>(item);
  if (!line) AssertFailed("Assertion failure", "printchecks.cpp", __LINE__);
  line->SetPrintCheck(FReceipt);
  line->SetSession(FReceipt->GetSession());
  if (auto* pay = ObjectAs<TPayLine>(line)) {
    pay->Seat = FReceipt->Seat;
    pay->PutState(FReceipt->GetState());
  }
}

void tCheckSubItemList::SessionLoaded(TOrderSessions* root) {
  for (int32_t i = 0, n = Count(); i < n && FReceipt; ++i)
    if (auto* line = ObjectAs<tCommonPayLine>(Items(i))) {
      line->SetPrintCheck(FReceipt);
      line->PutState(FReceipt->GetState());
      line->SetSession(FReceipt->GetSession());
    }
  TCheckItemList::SessionLoaded(root);
}

// ---- the receipt

tPrintCheckItem::tPrintCheckItem()
    : FCurrLines(std::make_unique<tCheckSubItemList>(this)), FAwardsPenalties(std::make_unique<TCheckItemList>()) {
  RegisterSubList(FCurrLines.get());
}

tPrintCheckItem::~tPrintCheckItem() {
  for (auto it = FPayLines.rbegin(); it != FPayLines.rend(); ++it) {
    TPayLine* pay = *it;
    pay->FPrintCheck = nullptr;
    pay->PrintCheckUNI = 0;
    if (TCheckCurrLine* line = pay->GetCurrLine()) line->RemovePayLine(pay, false);
  }
  FPayLines.clear();
}

tCommonPayLine* tPrintCheckItem::GetCurrLine(int32_t index) const {
  auto* line = ObjectAs<tCommonPayLine>(FCurrLines->Items(index));
  if (!line) AssertFailed("Assertion failure", "printchecks.cpp", __LINE__);
  return line;
}

int32_t tPrintCheckItem::GetCurrLineCount() const { return FCurrLines->Count(); }

TCheckCurrLine* tPrintCheckItem::FindCurrLine(const TCurrency* currency, const std::string& ownerInfo) const {
  if (!currency) return nullptr;
  for (int32_t i = 0, n = FCurrLines->Count(); i < n; ++i)
    if (TCheckCurrLine* line = AsCurrLine(FCurrLines->Items(i));
        line && line->Sifr == currency->GetIdent() && line->GetOwnerInfo() == ownerInfo)
      return line;
  return nullptr;
}

bool tPrintCheckItem::HasNoPaymentParts() const {
  for (int32_t i = 0, n = FCurrLines->Count(); i < n; ++i) {
    TCheckCurrLine* line = AsCurrLine(FCurrLines->Items(i));
    if (!line) continue;
    if (!line->GetBindings().empty()) return false;
    for (TPayLine* prepay : line->GetPrepays())
      if (prepay->PayLineType == pltTare) return false;
  }
  return true;
}

void tPrintCheckItem::SetDeleted(bool value) {
  FDeleted = value;
  if (value) FFlags.Include(chfTotalFixed);
}

bool tPrintCheckItem::GetPrintError() const { return PrintTry > 0 && (FState == disOpened || FState == disFixed); }

bool tPrintCheckItem::CanEdit() const { return TCheckItem::CanEdit() && !GetPrintError(); }

void tPrintCheckItem::SessionLoaded(TOrderSessions* root) {
  TCheckItem::SessionLoaded(root);
  FCurrLines->SessionLoaded(root);
  for (int32_t i = 0, n = FAwardsPenalties->Count(); i < n; ++i)
    if (auto* award = ObjectAs<TAwardsPenaltiesItem>(FAwardsPenalties->Items(i))) {
      award->SetSession(FSession);
      award->CheckUNI = FUNI;
    }
  FAwardsPenalties->SessionLoaded(root);
}

TMoney tPrintCheckItem::GetTotal(int32_t index) const {
  if (FFlags.Contains(chfTotalFixed)) return TMoney(FTotals[index]);
  return TMoney(ComputeTotal(index));
}

void tPrintCheckItem::SetTotal(int32_t index, TMoney value) {
  if (FFlags.Contains(chfTotalFixed)) FTotals[index] = value.Value();
}

int64_t tPrintCheckItem::ComputeTotal(int32_t index) const {
  int64_t sum = 0;
  const bool closed = FState == disClosed;
  // A dish standing for a charge excluded from earnings counts in no
  // price-list total of a closed receipt.
  auto excluded = [closed](const tPayBinding* binding) {
    TDish* dish = binding->GetDish();
    tChargeLine* charge = dish ? dish->GetChargeLine() : nullptr;
    return closed && charge && charge->GetExcludeFromEarnings();
  };
  for (int32_t i = 0, n = FCurrLines->Count(); i < n; ++i) {
    TCheckCurrLine* line = AsCurrLine(FCurrLines->Items(i));
    if (!line) continue;
    switch (index) {
      case totBasicSum:
        sum = CheckedAdd(sum, line->GetBasicSum().Value());
        continue;
      case totNationalSum:
        sum = CheckedAdd(sum, line->NationalSum.Value());
        continue;
      case totFiscalSum:
        sum = CheckedAdd(sum, line->GetFiscalSum().Value());
        continue;
      case totPayFiscalSum:
        sum = CheckedAdd(sum, line->GetPayFiscalSum().Value());
        continue;
      case totToPaySum:
        sum = CheckedSub(sum, line->GetRemainder().Value());
        continue;
      case totBindedSum:
        sum = CheckedAdd(sum, line->GetBindedSum().Value());
        continue;
      default:
        break;
    }
    for (const tPayBinding* binding : line->GetBindings()) {
      int64_t value = 0;
      switch (index) {
        case totPRListSum:
          value = excluded(binding) ? 0 : binding->GetPriceSum().Value();
          break;
        case totDishPriceListSum:
          value = binding->GetDish() ? binding->GetPriceSum().Value() : 0;
          break;
        case totChargePriceListSum: {
          TDish* dish = binding->GetDish();
          value = dish && dish->GetChargeLine() && !excluded(binding) ? binding->GetPriceSum().Value() : 0;
          break;
        }
        case totDiscountSum:
          value = binding->GetDistrDiscounts().Value();
          break;
        case totDistrMarkupSum:
          value = binding->GetDiscParts()->GetDistrMarkups().Value();
          break;
        case totTaxSum:
          value = binding->GetTaxes()->GetTaxTotal().Value();
          break;
        case totTaxSumAdded:
          value = binding->GetTaxesAdded().Value();
          break;
        case totBonusSum:
          value = binding->BonusSum.Value();
          break;
        default:
          break;
      }
      sum = CheckedAdd(sum, value);
    }
  }
  return sum;
}

namespace {

// The part of a receipt's bindings paid by currency as a discount.
int64_t PayAsDiscountTotal(const tPrintCheckItem& receipt, const TCurrency* currency) {
  if (!currency || currency->FFiscRegUnfiscType != fruPrintDiscount || currency->FCalcAsDiscount.Value() == 0) return 0;
  int64_t sum = 0;
  for (int32_t i = 0, n = receipt.GetCurrLines()->Count(); i < n; ++i)
    if (TCheckCurrLine* line = AsCurrLine(receipt.GetCurrLines()->Items(i)))
      for (const tPayBinding* binding : line->GetBindings())
        sum = CheckedAdd(sum, binding->GetPayAsDiscountSum(currency).Value());
  return sum;
}

int64_t PercentBase(const tPrintCheckItem& receipt, TCurrency* currency) {
  if (receipt.GetFlags().Contains(chfTotalFixed)) return receipt.GetTotal(tPrintCheckItem::totToPaySum).Value();
  const bool available = currency->FGroup != 0 && currency->FCalcPercentFrom == cpOnlyAvliblePart;
  int64_t sum = 0;
  for (int32_t i = 0, n = receipt.GetCurrLines()->Count(); i < n; ++i) {
    TCheckCurrLine* line = AsCurrLine(receipt.GetCurrLines()->Items(i));
    if (!line) continue;
    if (available) {
      for (const tPayBinding* binding : line->GetBindings())
        if (CurrencyPaysDish(binding->GetDish(), currency, currency->IsBasic()))
          sum = CheckedAdd(sum, binding->GetPaySum().Value());
    } else {
      sum = CheckedAdd(sum, CheckedSub(line->GetBindedSum().Value(), PayAsDiscountTotal(receipt, line->GetCurrency())));
    }
  }
  return sum;
}

}  // namespace

TMoney tPrintCheckItem::GetAmountDue(TCurrency* currency) const {
  if (FCurrLines->Count() == 0 || !currency) return TMoney(0);
  const int64_t rate = currency->GetRate().Value();
  // What was tendered at the currency's rate, in it and in the basic currency.
  int64_t tenderedOriginal = 0, tenderedBasic = 0;
  for (int32_t i = 0, n = FCurrLines->Count(); i < n; ++i) {
    TCheckCurrLine* line = AsCurrLine(FCurrLines->Items(i));
    if (!line || line->DBKurs.Value() != rate) continue;
    tenderedOriginal = CheckedAdd(tenderedOriginal, line->OriginalSum.Value());
    tenderedBasic = CheckedAdd(tenderedBasic, line->GetBasicSum().Value());
    bool mixed = false;
    for (TPayLine* prepay : line->GetPrepays())
      if (prepay->DBKurs.Value() != rate && prepay->Sifr != line->Sifr) mixed = true;
    if (mixed) {
      tenderedOriginal = tenderedBasic = 0;
      break;
    }
    TCurrency* own = line->GetCurrency();
    if (own && own->GetRate().Value() != rate)
      for (TPayLine* pay : FPayLines)
        if (pay->GetCurrLine() == line && pay->ChangeForCurr != 0) {
          tenderedOriginal = CheckedSub(tenderedOriginal, pay->CurrLineSum.Value());
          tenderedBasic = CheckedSub(tenderedBasic, pay->GetBasicSum().Value());
        }
  }
  int64_t due = 0, over = 0, paidIn = 0;
  for (int32_t i = 0, n = FCurrLines->Count(); i < n; ++i) {
    TCheckCurrLine* line = AsCurrLine(FCurrLines->Items(i));
    if (!line) continue;
    const int64_t rest = line->GetRemainder().Value();
    TCurrency* payCurrency = line->GetPayCurrency();
    const bool inCurrency = line->Sifr == currency->GetIdent();
    if (inCurrency && rest < 0) {
      due = CheckedSub(due, rest);
    } else if (rest > 0 && !(payCurrency && payCurrency->GetCurrFlag(cfRestrictChangeOnThisInPay)) &&
               line->CanTakeChangeIn(currency) && (!line->IsRestricted() || SameCurrency(payCurrency, currency))) {
      over = CheckedAdd(over, rest);
    }
    if ((inCurrency && rest <= 0) || (rest > 0 && SameCurrency(payCurrency, currency))) {
      paidIn = CheckedAdd(paidIn, line->GetBasicSum().Value());
    } else if (!inCurrency) {
      for (TPayLine* prepay : line->GetPrepays())
        if (prepay->Sifr == currency->GetIdent()) paidIn = CheckedAdd(paidIn, prepay->GetBasicSum().Value());
    }
  }
  if (currency->GetCurrFlag(cfRestrictThisInChange) && !currency->FUseForReturn) over = 0;
  if (due == over) return TMoney(0);
  int64_t limit = CheckedSub(due, over);
  if (currency->FMaxPercent.Value() <= 9999) {
    int64_t base = CheckedSub(PercentBase(*this, currency), over);
    if (base > 0) {
      paidIn = CheckedSub(paidIn, PayAsDiscountTotal(*this, currency));
      base = CheckedSub(PercentOfSum(base, currency->FMaxPercent.Value(), rrMath), paidIn);
    }
    limit = std::min(base, limit);
  }
  const int64_t raw = CheckedSub(
      ConvertSumByRatesReverse(CheckedAdd(limit, tenderedBasic), rate, BasicRate.Value(), currency->FRoundMethod),
      tenderedOriginal);
  return TMoney(RoundMoneyToStepSigned(raw, currency->FRoundRule, currency->FRoundMethod));
}

std::string tPrintCheckItem::GetPrinter() const { return GetItemDisplayNameByRefNo(kDevicesRefNo, iPrinter); }
std::string tPrintCheckItem::GetPrintStation() const {
  return GetItemDisplayNameByRefNo(kStationsRefNo, iPrintStation);
}
std::string tPrintCheckItem::GetCloseStation() const {
  return GetItemDisplayNameByRefNo(kStationsRefNo, iCloseStation);
}
std::string tPrintCheckItem::GetDrawer() const { return GetItemDisplayNameByRefNo(kDevicesRefNo, iDrawer); }
std::string tPrintCheckItem::GetDeleteManager() const {
  return GetItemDisplayNameByRefNo(kEmployeesRefNo, iDeleteManager);
}
std::string tPrintCheckItem::GetVoid() const {
  return !OpenVoidName.empty() ? OpenVoidName : GetItemDisplayNameByRefNo(kOrderVoidsRefNo, iVoid);
}

// ---- whether a currency may pay a dish

bool CurrencyPaysDish(TDish* dish, TCurrency* currency, bool basic) {
  if (!dish || !currency) return false;
  if (!basic && currency->FGroup != 0) {
    TDish* looked = dish;
    if (currency->FFlags.Contains(cfUseComboCategory) && dish->GetComboDish()) looked = dish->GetComboDish();
    auto* links = ObjectAs<TDishGroupItems>(CollectionByRefNo(kDishGroupsRefNo));
    int32_t category = -1;
    for (TDishGroupItem* link : links ? links->LinksOf(looked->Sifr) : std::vector<TDishGroupItem*>{}) {
      const int32_t parent = link->FParent.Value();
      if ((parent & ~0xFF) == currency->FGroup && (parent & 0xFF) != 0 &&
          CollectionByRefNo(kClassificatorGroupsRefNo) &&
          CollectionByRefNo(kClassificatorGroupsRefNo)->FindItem(parent)) {
        category = parent & 0xFF;
        break;
      }
    }
    if (category < 0 || !currency->GetLimitDishes()->GetBit(category)) return false;
  }
  if (dish->ChargeUNI != 0 && !basic && currency->GetCurrFlag(cfRestrictChangeOnThisInPay) &&
      currency->FFiscRegUnfiscType == fruFiscal) {
    tChargeLine* charge = dish->GetChargeLine();
    TDiscount* discount = charge ? charge->GetDiscount() : nullptr;
    if (charge && charge->GetUnfiscalOperation() && !(discount && discount->FfiscalOutside)) return false;
  }
  return true;
}

// ---- card-reader payments, awards, printed documents

int32_t TMcrPay::GetRefColNum() const { return kCurrenciesRefNo; }

int32_t TMcrPay::QueryInterface(const TGUID& iid, void** obj) { return GetInterface(iid, obj) ? S_OK : E_NOINTERFACE; }

IPtr<IShowItem> TMcrPay::CurrencyShowItem() const {
  IPtr<IShowItem> intf;
  if (TReferentItem* currency = GetRefItem()) Supports(static_cast<TObject*>(currency), intf);
  return intf;
}

int32_t TMcrPay::GetBackColor() {
  IPtr<IShowItem> currency = CurrencyShowItem();
  return currency ? currency->GetBackColor() : kShowItemNoColor;
}

void TMcrPay::GetPicture(IPtr<tNewReusableBitmap>& picture) {
  picture.Reset();
  if (IPtr<IShowItem> currency = CurrencyShowItem()) currency->GetPicture(picture);
}

int32_t TMcrPay::GetTextColor() {
  IPtr<IShowItem> currency = CurrencyShowItem();
  return currency ? currency->GetTextColor() : kShowItemNoColor;
}

uint8_t TMcrPay::GetFlags() {
  IPtr<IShowItem> currency = CurrencyShowItem();
  return currency ? currency->GetFlags() : 0;
}

int32_t TAwardsPenaltiesItem::GetRefColNum() const { return kAwardsPenaltiesTypesRefNo; }

TMoney TAwardsPenaltiesItem::GetAPMinLimit() const {
  TReferentCollection* coll = Sifr != 0 ? CollectionByRefNo(kAwardsPenaltiesTypesRefNo) : nullptr;
  auto* type = coll ? ObjectAs<TAwardsPenaltiesType>(coll->FindItem(Sifr)) : nullptr;
  return type ? type->FAPMinLimit : TMoney(0);
}

void TAwardsPenaltiesItem::SessionLoaded(TOrderSessions* root) {
  TCheckItem::SessionLoaded(root);
  if (auto* receipt = root ? ObjectAs<tPrintCheckItem>(root->FindByUNI(CheckUNI)) : nullptr)
    SetSession(receipt->GetSession());
}

// ---- published properties

VQ_BEGIN_CLASS(tCheckSubItemList)
VQ_END_CLASS

#define VQ_RECEIPT_TOTAL(Name) VQ_PROP(Name, &Self::GetTotal, &Self::SetTotal).Index(Self::tot##Name)

VQ_BEGIN_CLASS(tPrintCheckItem)
VQ_PROP(Flags, &Self::GetFlags, &Self::SetFlags);
VQ_PROP(Deleted, &Self::GetDeleted, &Self::SetDeleted);
VQ_PROP(CloseDateTime, &Self::CloseDateTime, &Self::CloseDateTime);
VQ_PROP(BillDateTime, &Self::BillDateTime, &Self::BillDateTime);
VQ_PROP(StartDateTime, &Self::StartDateTime, &Self::StartDateTime);
VQ_PROP(DrawerDateTime, &Self::DrawerDateTime, &Self::DrawerDateTime);
VQ_PROP(DeleteDateTime, &Self::DeleteDateTime, &Self::DeleteDateTime);
VQ_PROP(BillPrinted, &Self::BillPrinted, &Self::BillPrinted);
VQ_PROP(iPrintStation, &Self::iPrintStation, &Self::iPrintStation);
VQ_PROP(iCloseStation, &Self::iCloseStation, &Self::iCloseStation);
VQ_PROP(iPrinter, &Self::iPrinter, &Self::iPrinter);
VQ_PROP(FiscDev, &Self::FiscDev, &Self::FiscDev);
VQ_PROP(ExtFiscID, &Self::ExtFiscID, &Self::ExtFiscID);
VQ_PROP(iShift, &Self::iShift, &Self::iShift);
VQ_PROP(iFiscShift, &Self::iFiscShift, &Self::iFiscShift);
VQ_PROP(iDrawer, &Self::iDrawer, &Self::iDrawer);
VQ_PROP(iDrawerShift, &Self::iDrawerShift, &Self::iDrawerShift);
VQ_PROP(iBusinessPeriod, &Self::iBusinessPeriod, &Self::iBusinessPeriod);
VQ_PROP(PrintNumber, &Self::PrintNumber, &Self::PrintNumber);
VQ_PROP(DeletePrintNumber, &Self::DeletePrintNumber, &Self::DeletePrintNumber);
VQ_PROP(FiscDocNumber, &Self::FiscDocNumber, &Self::FiscDocNumber);
VQ_PROP(DeleteFiscDocNumber, &Self::DeleteFiscDocNumber, &Self::DeleteFiscDocNumber);
VQ_PROP(CheckNum, &Self::CheckNum, &Self::CheckNum);
VQ_PROP(ParentCheckNum, &Self::ParentCheckNum, &Self::ParentCheckNum);
VQ_PROP(GlobalFiscalID, &Self::GlobalFiscalID, &Self::GlobalFiscalID);
VQ_PROP(SplitCheckNums, &Self::SplitCheckNums, &Self::SplitCheckNums);
VQ_PROP(GuestCnt, &Self::GuestCnt, &Self::GuestCnt);
VQ_PROP(Seat, &Self::Seat, &Self::Seat);
VQ_RECEIPT_TOTAL(BasicSum);
VQ_RECEIPT_TOTAL(NationalSum);
VQ_RECEIPT_TOTAL(FiscalSum);
VQ_RECEIPT_TOTAL(PayFiscalSum);
VQ_RECEIPT_TOTAL(ToPaySum);
VQ_RECEIPT_TOTAL(BindedSum);
VQ_RECEIPT_TOTAL(PRListSum);
VQ_RECEIPT_TOTAL(DishPriceListSum);
VQ_RECEIPT_TOTAL(ChargePriceListSum);
VQ_RECEIPT_TOTAL(DiscountSum);
VQ_RECEIPT_TOTAL(DistrMarkupSum);
VQ_RECEIPT_TOTAL(TaxSum);
VQ_RECEIPT_TOTAL(TaxSumAdded);
VQ_RECEIPT_TOTAL(BonusSum);
VQ_PROP(SeatName, &Self::GetSeatName, nullptr);
VQ_PROP(Printer, &Self::GetPrinter, nullptr);
VQ_PROP(PrintStation, &Self::GetPrintStation, nullptr);
VQ_PROP(CloseStation, &Self::GetCloseStation, nullptr);
VQ_PROP(Drawer, &Self::GetDrawer, nullptr);
VQ_PROP(DeleteManager, &Self::GetDeleteManager, nullptr);
VQ_PROP(Void, &Self::GetVoid, nullptr);
VQ_PROP(PrintError, &Self::GetPrintError, nullptr);
VQ_PROP(BillError, &Self::BillError, &Self::BillError);
VQ_PROP(CurrLines, &Self::GetCurrLines, nullptr);
VQ_PROP(AwardsPenalties, &Self::GetAwardsPenalties, nullptr);
VQ_PROP(iDeleteManager, &Self::iDeleteManager, &Self::iDeleteManager);
VQ_PROP(iVoid, &Self::iVoid, &Self::iVoid);
VQ_PROP(PrintTry, &Self::PrintTry, &Self::PrintTry);
VQ_PROP(IsBill, &Self::IsBill, &Self::IsBill);
VQ_PROP(OpenVoidName, &Self::OpenVoidName, &Self::OpenVoidName);
VQ_PROP(BasicRate, &Self::BasicRate, &Self::BasicRate);
VQ_PROP(WasAllChangeToTip, &Self::WasAllChangeToTip, &Self::WasAllChangeToTip);
VQ_PROP(InvoiceUNI, &Self::InvoiceUNI, &Self::InvoiceUNI);
VQ_PROP(InvoicePrinted, &Self::InvoicePrinted, &Self::InvoicePrinted);
VQ_PROP(UndoTransactions, &Self::UndoTransactions, &Self::UndoTransactions);
VQ_PROP(CopiesPrinted, &Self::CopiesPrinted, &Self::CopiesPrinted);
VQ_PROP(IgnoreInRep, &Self::IgnoreInRep, &Self::IgnoreInRep);
VQ_PROP(IsPrepayReceipt, &Self::IsPrepayReceipt, &Self::IsPrepayReceipt);
VQ_PROP(IsDepositReceipt, &Self::IsDepositReceipt, &Self::IsDepositReceipt);
VQ_PROP(IsWithdrawalReceipt, &Self::IsWithdrawalReceipt, &Self::IsWithdrawalReceipt);
VQ_PROP(IsTareReceipt, &Self::IsTareReceipt, &Self::IsTareReceipt);
VQ_PROP(PrintWasStarted, &Self::PrintWasStarted, &Self::PrintWasStarted);
VQ_PROP(IsLastBill, &Self::IsLastBill, &Self::IsLastBill);
VQ_PROP(SQI, &Self::SQI, &Self::SQI);
VQ_PROP(ReceiptTaxType, &Self::ReceiptTaxType, &Self::ReceiptTaxType);
VQ_END_CLASS

VQ_BEGIN_CLASS(TMcrPay)
VQ_PROP(InputType, &Self::InputType, &Self::InputType);
VQ_PROP(PayLineType, &Self::PayLineType, &Self::PayLineType);
VQ_PROP(CardNum, &Self::CardNum, &Self::CardNum);
VQ_PROP(ExpDate, &Self::ExpDate, &Self::ExpDate);
VQ_PROP(AuthCode, &Self::AuthCode, &Self::AuthCode);
VQ_PROP(Track2, &Self::Track2, &Self::Track2);
VQ_PROP(AccountIdent, &Self::AccountIdent, &Self::AccountIdent);
VQ_PROP(Owner, &Self::Owner, &Self::Owner);
VQ_PROP(MaxAmount, &Self::GetMaxAmount, &Self::SetMaxAmount);
VQ_PROP(FullyPaid, &Self::FullyPaid, &Self::FullyPaid);
VQ_PROP(Amount, &Self::Amount, &Self::Amount).Stored(false);
VQ_PROP(AddByInterface, &Self::AddByInterface, &Self::AddByInterface);
VQ_PROP(Defaulter, &Self::Defaulter, &Self::Defaulter);
VQ_PROP(ExtTransactionInfo, &Self::ExtTransactionInfo, &Self::ExtTransactionInfo);
VQ_IMPLEMENTS(IShowItem);
VQ_END_CLASS

VQ_BEGIN_CLASS(TMcrPays)
VQ_END_CLASS

VQ_BEGIN_CLASS(TAwardsPenaltiesItem)
VQ_PROP(Visit, &Self::Visit, &Self::Visit);
VQ_PROP(DateTime, &Self::DateTime, &Self::DateTime);
VQ_PROP(Operator, &Self::Operator, &Self::Operator);
VQ_PROP(Manager, &Self::Manager, &Self::Manager);
VQ_PROP(TypeID, &Self::GetTypeID, &Self::SetTypeID);
VQ_PROP(Amount, &Self::Amount, &Self::Amount);
VQ_PROP(Calculated, &Self::Calculated, &Self::Calculated);
VQ_PROP(CheckUNI, &Self::CheckUNI, &Self::CheckUNI);
VQ_PROP(iCommonShift, &Self::iCommonShift, &Self::iCommonShift);
VQ_PROP(Comment, &Self::Comment, &Self::Comment);
VQ_PROP(ClockRecID, &Self::ClockRecID, &Self::ClockRecID);
VQ_PROP(FactorValue, &Self::FactorValue, &Self::FactorValue);
VQ_PROP(APMinLimit, &Self::GetAPMinLimit, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(tPrintedDocFullInfo)
VQ_PROP(OperationId, &Self::OperationId, &Self::OperationId);
VQ_PROP(Operation, &Self::Operation, &Self::Operation);
VQ_PROP(Operator, &Self::Operator, &Self::Operator);
VQ_PROP(Station, &Self::Station, &Self::Station);
VQ_PROP(QueuedTime, &Self::QueuedTime, &Self::QueuedTime);
VQ_PROP(PrintedTime, &Self::PrintedTime, &Self::PrintedTime);
VQ_PROP(Document, &Self::Document, &Self::Document);
VQ_PROP(MaketSchemeDetail, &Self::MaketSchemeDetail, &Self::MaketSchemeDetail);
VQ_PROP(Device, &Self::Device, &Self::Device);
VQ_PROP(Amount, &Self::Amount, &Self::Amount);
VQ_PROP(Data, &Self::Data, &Self::Data);
VQ_PROP(ObjUNI, &Self::ObjUNI, &Self::ObjUNI);
VQ_PROP(UVO, &Self::UVO, &Self::UVO);
VQ_END_CLASS

}  // namespace vq
