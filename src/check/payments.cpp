#include "check/payments.h"

#include <algorithm>

#include "check/checkcontext.h"
#include "check/checkerrors.h"
#include "check/checkmoney.h"
#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/printchecks.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "domain/meta/enumcaptions.h"
#include "domain/money/taxes.h"
#include "domain/stations/cardreaders.h"
#include "refs/items/refregistry.h"
#include "rtl/checkedint.h"
#include "rtl/format.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

template <class T>
T* FindRefItem(int32_t refNo, int32_t ident) {
  if (ident == 0) return nullptr;
  TReferentCollection* coll = CollectionByRefNo(refNo);
  return coll ? ObjectAs<T>(coll->FindItem(ident)) : nullptr;
}

bool PrintsAsDiscount(TCurrency* currency) { return currency && currency->FFiscRegUnfiscType == fruPrintDiscount; }

template <class T>
void EraseOne(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

// ---- tCommonPayLine

TCurrency* tCommonPayLine::GetCurrency() const { return FindRefItem<TCurrency>(kCurrenciesRefNo, Sifr); }

void tCommonPayLine::SetCurrency(TCurrency* currency) {
  if (!currency) throw EAssertionFailed("", "Check", __LINE__);
  Sifr = currency->GetIdent();
  FTaxPayTypeSifr = currency->FTaxPayType;
  DBKurs = currency->GetRate();
  Changed = true;
}

TCurrency* tCommonPayLine::GetBasicCurrency() const {
  TOrder* order = FSession ? FSession->GetOrder() : nullptr;
  if (!order) throw Exception("TCommonPayLine.GetBasicCurrency: can not detect basic currency");
  TCurrency* basic = FindRefItem<TCurrency>(kCurrenciesRefNo, order->iBasicCurrency);
  if (!basic) throw EAssertionFailed("Undefined basic currency", "Check", __LINE__);
  return basic;
}

int64_t tCommonPayLine::GetBasicRate() const {
  if (FPrintCheck) return FPrintCheck->BasicRate.Value();
  return GetBasicCurrency()->GetRate().Value();
}

void tCommonPayLine::SetPrintCheck(tPrintCheckItem* receipt) {
  if (receipt == FPrintCheck) return;
  FPrintCheck = receipt;
  PrintCheckUNI = receipt ? receipt->GetUNI() : 0;
}

bool tCommonPayLine::IsRestricted() const {
  TCurrency* currency = GetCurrency();
  return (currency && currency->FGroup != 0) || PaysCharge();
}

TRoundRule tCommonPayLine::GetRoundMethod() const {
  TCurrency* currency = GetCurrency();
  return currency ? currency->FRoundMethod : rrMath;
}

int64_t tCommonPayLine::ConvertToBasic(int64_t originalSum) const {
  TCurrency* basic = GetBasicCurrency();
  return vq::ConvertToBasicSum(RoundingOf(basic), originalSum, DBKurs.Value(), basic->GetRate().Value());
}

int32_t tCommonPayLine::GetTaxPayTypeSifr() const { return PrintsAsDiscount(GetCurrency()) ? 0 : FTaxPayTypeSifr; }

std::string tCommonPayLine::GetTaxPayTypeName() const {
  const int32_t ident = GetTaxPayTypeSifr();
  return ident == 0 ? std::string() : GetItemDisplayNameByRefNo(kTaxPayTypesRefNo, ident);
}

std::string tCommonPayLine::GetsOriginalSum() const {
  TCurrency* currency = GetCurrency();
  return MoneyToStr(OriginalSum.Value(), true, currency ? currency->FRoundRule : rr1Cent);
}

std::string tCommonPayLine::GetCurrencyName() const {
  TCurrency* currency = GetCurrency();
  return currency ? currency->GetName() : std::string();
}

std::string tCommonPayLine::GetISO() const {
  TCurrency* currency = GetCurrency();
  auto* rateClass = currency ? FindRefItem<TRateClass>(kRateClassesRefNo, currency->FRateClass) : nullptr;
  return rateClass ? rateClass->FISOCode.Value() : std::string();
}

int32_t tCommonPayLine::GetiHighLevelType() const {
  TCurrency* currency = GetCurrency();
  return currency ? currency->GetHighLevelType() : 0;
}

void tCommonPayLine::Assign(TPersistent* source) {
  TCheckItem::Assign(source);
  if (auto* other = ObjectAs<tCommonPayLine>(source)) SetOwnerInfo(other->GetOwnerInfo());
}

// ---- TCheckCurrLine

TCheckCurrLine::~TCheckCurrLine() {
  // The pay lines outlive the line only as far as their link goes.
  for (TPayLine* pay : FCounted) {
    pay->FCurrLine = nullptr;
    pay->FCurrLineUNI = 0;
  }
  for (tPayBinding* binding : FBindings) binding->FCurrLine = nullptr;
}

void TCheckCurrLine::AttachBinding(tPayBinding* binding) {
  FBindedSum = TMoney(CheckedAdd(FBindedSum.Value(), binding->GetPaySum().Value()));
  FBindings.push_back(binding);
}

void TCheckCurrLine::DetachBinding(tPayBinding* binding) {
  FBindedSum = TMoney(CheckedSub(FBindedSum.Value(), binding->GetPaySum().Value()));
  EraseOne(FBindings, binding);
}

void TCheckCurrLine::SetCurrency(TCurrency* currency) {
  tCommonPayLine::SetCurrency(currency);
  if (FiscRegUnfiscType == fruFiscal) FiscRegUnfiscType = currency->FFiscRegUnfiscType;
}

TMoney TCheckCurrLine::GetPrepaySum() const {
  int64_t sum = 0;
  for (TPayLine* pay : FPrepays) sum = CheckedAdd(sum, pay->GetBasicSum().Value());
  return TMoney(sum);
}

TMoney TCheckCurrLine::GetRemainder() const {
  return TMoney(CheckedSub(CheckedSub(FBasicSum.Value(), Disballance.Value()), FBindedSum.Value()));
}

TMoney TCheckCurrLine::GetFiscalSum() const {
  if (FiscRegUnfiscType == fruPrintDiscount) return TMoney(0);
  int64_t sum = 0;
  for (tPayBinding* binding : FBindings) {
    TDish* dish = binding->GetDish();
    tChargeLine* charge = dish ? dish->GetChargeLine() : nullptr;
    if (charge && charge->GetUnfiscalOperation()) continue;
    sum = CheckedAdd(sum, binding->GetPaySum().Value());
  }
  return TMoney(sum);
}

TMoney TCheckCurrLine::GetPayFiscalSum() const { return FiscRegUnfiscType == fruFiscal ? NationalSum : TMoney(0); }

TMoney TCheckCurrLine::GetPaidOnlySum() const {
  int64_t sum = 0;
  for (TPayLine* pay : FPrepays) sum = CheckedAdd(sum, pay->OriginalSum.Value());
  for (TPayLine* pay : FCounted)
    if (!pay->IsPrepay && pay->OriginalSum.Value() > 0) sum = CheckedAdd(sum, pay->OriginalSum.Value());
  return TMoney(sum);
}

TMoney TCheckCurrLine::GetKochloffelSum() const {
  TCurrency* currency = GetCurrency();
  TCurrencyType* type = currency ? currency->GetCurrencyType() : nullptr;
  if (type && type->FCurrencyFormat == pltOneDishOnly) return TMoney(CheckedNeg(FBasicSum.Value()));
  return FBasicSum;
}

void TCheckCurrLine::RemovePayLine(TPayLine* payLine, bool checkSign) {
  const int64_t original = payLine->ChangeForCurr != 0 ? payLine->CurrLineSum.Value() : payLine->OriginalSum.Value();
  OriginalSum = TMoney(CheckedSub(OriginalSum.Value(), original));
  SetBasicSum(TMoney(CheckedSub(FBasicSum.Value(), payLine->GetBasicSum().Value())));
  NationalSum = TMoney(CheckedSub(NationalSum.Value(), payLine->NationalSum.Value()));
  if (payLine->PayLineType == pltCashExclude)
    Disballance = TMoney(CheckedSub(Disballance.Value(), payLine->GetBasicSum().Value()));
  if (checkSign && FBasicSum.Value() < 0) throw EAssertionFailed("TCheckCurrLine.BasicSum<0!", "Check", __LINE__);
  payLine->SetCurrLine(nullptr);
  if (PayUNIForOwnerInfo == 0 || PayUNIForOwnerInfo != payLine->GetUNI()) return;
  if (TPayLine* prepay = FirstPrepay()) {
    PayUNIForOwnerInfo = prepay->GetUNI();
    return;
  }
  PayUNIForOwnerInfo = 0;
  for (TPayLine* pay : FCounted)
    if (!pay->IsPrepay && pay->ChangeForCurr == 0) {
      PayUNIForOwnerInfo = pay->GetUNI();
      break;
    }
}

void TCheckCurrLine::ResetSums() {
  TCurrency* currency = GetCurrency();
  DBKurs = currency ? currency->GetRate() : TRate(kRateOne);
  for (tPayBinding* binding : FBindings) binding->FCurrLine = nullptr;
  FBindings.clear();
  SetBasicSum(TMoney(0));
  OriginalSum = TMoney(0);
  FBindedSum = TMoney(0);
  Disballance = TMoney(0);
}

TCurrency* TCheckCurrLine::GetPayCurrency() const {
  if (TPayLine* prepay = FirstPrepay(); prepay && (prepay->IsReceiptPrepay() || prepay->PromisedPayment))
    return prepay->GetCurrency();
  return GetCurrency();
}

bool TCheckCurrLine::IsClosedOrFaulty() const {
  return FState == disClosed || (FPrintCheck && FPrintCheck->GetPrintError());
}

bool TCheckCurrLine::PaysCharge() const {
  TPayLine* pay = FirstPrepay();
  if (!pay && FPrintCheck && PayUNIForOwnerInfo != 0)
    for (TPayLine* candidate : FPrintCheck->GetPayLines())
      if (candidate->GetUNI() == PayUNIForOwnerInfo) {
        pay = candidate;
        break;
      }
  return pay && pay->ChargeUNI != 0;
}

bool TCheckCurrLine::CanTakeChangeIn(const TCurrency* currency) const {
  if (TPayLine* prepay = FirstPrepay(); prepay && prepay->PayLineType == pltTare) return true;
  const TCurrency* own = GetRemainder().Value() > 0 ? GetPayCurrency() : GetCurrency();
  const bool ownFiscal = own && own->FFiscRegUnfiscType == fruFiscal;
  const bool otherFiscal = currency && currency->FFiscRegUnfiscType == fruFiscal;
  return ownFiscal == otherFiscal;
}

void TCheckCurrLine::SessionLoaded(TOrderSessions* root) {
  tCommonPayLine::SessionLoaded(root);
  if (DiscLineUNI == 0) {
    FDiscLine = nullptr;
    return;
  }
  if (FDiscLine && FDiscLine->GetUNI() == DiscLineUNI) return;
  FDiscLine = root ? ObjectAs<TDiscountItem>(root->FindByUNI(DiscLineUNI)) : nullptr;
}

// ---- TPayLine

TPayLine::~TPayLine() {
  if (FPrintCheck) EraseOne(FPrintCheck->FPayLines, this);
  // Leaving the currency line must not raise here: the sign check is
  // left to the callers that remove a line on purpose.
  if (FCurrLine) {
    if (IsPrepay && FSourcePay) MergeIntoSibling();
    if (FCurrLine) FCurrLine->RemovePayLine(this, false);
  }
  if (FSourcePay) SetSourcePay(nullptr);
  // Members of a group this line was the source of keep no pointer to it.
  for (TPayLine* member : std::vector<TPayLine*>(FGroup)) member->SetSourcePay(nullptr);
}

void TPayLine::SetCurrency(TCurrency* currency) {
  tCommonPayLine::SetCurrency(currency);
  ShowInRep = currency->FShowInReports.Value();
}

void TPayLine::SetCurrLine(TCheckCurrLine* line) {
  if (line == FCurrLine) return;
  if (line && line->PrintCheckUNI != 0 && PrintCheckUNI != 0 && line->PrintCheckUNI != PrintCheckUNI)
    throw EAssertionFailed("", "Check", __LINE__);
  if (FCurrLine) {
    EraseOne(FCurrLine->FPrepays, this);
    EraseOne(FCurrLine->FCounted, this);
  }
  FCurrLine = line;
  FCurrLineUNI = line ? line->GetUNI() : 0;
  if (line) {
    line->FCounted.push_back(this);
    if (IsPrepay) line->FPrepays.push_back(this);
  }
  Changed = true;
}

void TPayLine::LeaveGroupList(TPayLine* member) { EraseOne(FGroup, member); }

void TPayLine::SetSourcePay(TPayLine* source) {
  if (source == FSourcePay) return;
  TPayLine* old = FSourcePay;
  if (old) {
    old->LeaveGroupList(this);
    if (old != this && old->FGroup.size() == 1 && old->FGroup.front() == old) old->SetSourcePay(nullptr);
  }
  if (old == this) {
    const std::vector<TPayLine*> members = FGroup;
    if (members.size() == 1) {
      members.front()->SetSourcePay(nullptr);
    } else if (members.size() > 1) {
      TPayLine* first = members.front();
      for (auto it = members.rbegin(); it != members.rend(); ++it) (*it)->SetSourcePay(first);
    }
  }
  FSourcePay = source;
  FSourcePayUNI = source ? source->GetUNI() : 0;
  if (source && std::find(source->FGroup.begin(), source->FGroup.end(), this) == source->FGroup.end()) {
    source->FGroup.push_back(this);
    source->SetSourcePay(source);
  }
  Changed = true;
}

bool TPayLine::MergeIntoSibling() {
  if (!FSourcePay) return false;
  TPayLine* sibling = nullptr;
  for (TPayLine* member : FSourcePay->FGroup)
    if (member != this && member->FCurrLine == FCurrLine) {
      sibling = member;
      break;
    }
  if (!sibling) return false;
  sibling->SetBasicSum(TMoney(CheckedAdd(sibling->GetBasicSum().Value(), FBasicSum.Value())));
  sibling->OriginalSum = TMoney(CheckedAdd(sibling->OriginalSum.Value(), OriginalSum.Value()));
  sibling->NationalSum = TMoney(CheckedAdd(sibling->NationalSum.Value(), NationalSum.Value()));
  sibling->CurrLineSum = TMoney(CheckedAdd(sibling->CurrLineSum.Value(), CurrLineSum.Value()));
  sibling->Changed = true;
  SetBasicSum(TMoney(0));
  OriginalSum = TMoney(0);
  NationalSum = TMoney(0);
  SetSourcePay(nullptr);
  return true;
}

TCurrency* TPayLine::GetPayCurrency() const {
  if (FCurrLine) return FCurrLine->GetCurrency();
  if (ChangeForCurr != 0) return FindRefItem<TCurrency>(kCurrenciesRefNo, ChangeForCurr);
  if (IsPrepay && !PromisedPayment && ReasonID != 0) {
    auto* reason = FindRefItem<TDepositCollectReason>(kDepositReasonsRefNo, ReasonID);
    if (reason && reason->FUseOfAdvanceCurrency.Value() != 0)
      return FindRefItem<TCurrency>(kCurrenciesRefNo, reason->FUseOfAdvanceCurrency.Value());
  }
  return GetCurrency();
}

int32_t TPayLine::GetTaxPayTypeSifr() const { return PrintsAsDiscount(GetPayCurrency()) ? 0 : FTaxPayTypeSifr; }

std::string TPayLine::GetChangeCurrency() const {
  auto* currency = FindRefItem<TCurrency>(kCurrenciesRefNo, ChangeForCurr);
  return currency ? currency->GetName() : std::string();
}

std::string TPayLine::GetOwnerInfo() const {
  if (ChargeUNI != 0) {
    TOrderSessions* root = GetRoot();
    auto* charge = root ? ObjectAs<tChargeLine>(root->FindByUNI(ChargeUNI)) : nullptr;
    return charge ? charge->GetName() : std::to_string(ChargeUNI);
  }
  std::string text;
  if (IsReceiptPrepay()) {
    TCurrency* currency = GetCurrency();
    text = std::to_string(currency ? currency->GetCode() : 0) + ":" + Translate("Prepayments");
  }
  text = Trim(text + " " + CardNum);
  switch (PayLineType) {
    case pltHotel:
      if (!AuthCode.empty()) return Format("%s: %s, %s", {Translate("Room"), AuthCode, Owner});
      return Owner;
    case pltPayCard:
      return Owner.empty() ? text : text + " " + Owner;
    case pltOneDishOnly:
      return std::to_string(CouponDishUNI);
    case pltTare:
      return Translate("Repurchasing") + " " + Owner;
    default:
      return text;
  }
}

std::string TPayLine::GetPrintOwnerInfo() const {
  if (PayLineType == pltCash || PayLineType == pltTare) return {};
  std::string text;
  if (PayLineType == pltOneDishOnly && CouponDishUNI != 0) {
    TOrderSessions* root = GetRoot();
    auto* dish = root ? ObjectAs<TDish>(root->FindByUNI(CouponDishUNI)) : nullptr;
    text = dish ? dish->GetName() : std::string();
  } else {
    text = GetOwnerInfo();
  }
  if (IsReceiptPrepay())
    if (auto colon = text.find(':'); colon != std::string::npos) text.erase(0, colon + 1);
  return text;
}

std::string TPayLine::GetPayPrefix() const {
  const char* word = "Paying in";
  if (PayLineType == pltTare)
    word = "Repurchasing";
  else if (IsPrepay)
    word = "Is Prepay";
  else if (PayLineType == pltCashExclude)
    word = "Tip";
  else if (OriginalSum.Value() < 0)
    word = "Change";
  return Translate(word);
}

std::string TPayLine::GetAuthTypeName() const { return GetEnumCaption(TypeInfo_TAuType(), AuthType); }

int32_t TPayLine::GetiStation() const {
  if (FiStation == 0 && FSession) return FSession->iStation;
  return FiStation;
}

int32_t TPayLine::GetSessionUNI() const { return FSession ? FSession->GetUNI() : FSessionUNI; }

void TPayLine::SetSession(TOrderSession* session) {
  tCommonPayLine::SetSession(session);
  if (session) FSessionUNI = session->GetUNI();
}

void TPayLine::Assign(TPersistent* source) {
  tCommonPayLine::Assign(source);
  auto* other = ObjectAs<TPayLine>(source);
  if (!other || other->AsDiscountUNI == 0) return;
  TCurrency* currency = GetCurrency();
  if (PrintsAsDiscount(currency) && currency->FCalcAsDiscount.Value() != 0) return;
  FBasicSum = TMoney(ConvertToBasic(OriginalSum.Value()));
}

void TPayLine::AssignProperty(TPersistent* source, const TPropInfo* prop) {
  if (AsDiscountUNI != 0 && prop->Name == "BasicSum")
    if (auto* other = ObjectAs<TPayLine>(source); other && other->GetBasicSum().Value() == 0) return;
  tCommonPayLine::AssignProperty(source, prop);
}

TDiscountItem* TPayLine::FindAsDiscountLine() const {
  TOrderSessions* root = GetRoot();
  if (AsDiscountUNI == 0 || !root) return nullptr;
  return ObjectAs<TDiscountItem>(root->FindAnywhere(AsDiscountUNI));
}

void TPayLine::SetBasicSum(TMoney value) {
  if (AsDiscountUNI == 0) {
    FBasicSum = value;
    return;
  }
  if (value == FBasicSum) return;
  TDiscountItem* discount = FindAsDiscountLine();
  if (!discount || discount->MaxAmount == value) return;
  discount->MaxAmount = value;
  discount->SrcAmount = value;
  discount->CalcAmount = value;
  discount->ValueChanged = true;
  discount->Changed = true;
}

void TPayLine::SetPrintCheck(tPrintCheckItem* receipt) {
  if (receipt == FPrintCheck) return;
  if (FPrintCheck) {
    EraseOne(FPrintCheck->FPayLines, this);
    if (FCurrLine &&
        std::find(FCurrLine->FPrepays.begin(), FCurrLine->FPrepays.end(), this) == FCurrLine->FPrepays.end())
      FCurrLine->FPrepays.push_back(this);
  }
  tCommonPayLine::SetPrintCheck(receipt);
  IsPrepay = receipt == nullptr;
  if (!receipt || std::find(receipt->FPayLines.begin(), receipt->FPayLines.end(), this) != receipt->FPayLines.end())
    return;
  if (Seat == 0)
    Seat = receipt->Seat;
  else if (receipt->Seat != 0 && receipt->Seat != Seat)
    AssertFailed("Assertion failure", "payments.cpp", __LINE__);
  if (iDrawer == 0) iDrawer = receipt->iDrawer;
  if (iShift == 0) iShift = receipt->iShift;
  if (GetiStation() == 0) FiStation = receipt->iCloseStation;
  receipt->FPayLines.push_back(this);
  if (FCurrLine) EraseOne(FCurrLine->FPrepays, this);
}

void TPayLine::SessionLoaded(TOrderSessions* root) {
  tCommonPayLine::SessionLoaded(root);
  if (PrintCheckUNI == 0) {
    if (FPrintCheck) SetPrintCheck(nullptr);
    if (!IsPrepay) ProcessErrorDescr(eNoPrintCheckUNI, {root ? root->Visit : 0, root ? root->OrderIdent : 0, FUNI});
  } else if (!FPrintCheck || FPrintCheck->GetUNI() != PrintCheckUNI) {
    if (auto* receipt = root ? ObjectAs<tPrintCheckItem>(root->FindByUNI(PrintCheckUNI)) : nullptr)
      SetPrintCheck(receipt);
  }
  if (FSourcePayUNI == 0)
    SetSourcePay(nullptr);
  else if (FSourcePayUNI == FUNI)
    SetSourcePay(this);
  else if (auto* source = root ? ObjectAs<TPayLine>(root->FindByUNI(FSourcePayUNI)) : nullptr)
    SetSourcePay(source);
  if (FCurrLineUNI == 0) {
    SetCurrLine(nullptr);
  } else if (!FCurrLine || FCurrLine->GetUNI() != FCurrLineUNI) {
    const int32_t uni = FCurrLineUNI;
    TCheckCurrLine* line = FPrintCheck ? ObjectAs<TCheckCurrLine>(FPrintCheck->GetCurrLines()->FindByUNIAndClass(
                                             uni, TCheckCurrLine::StaticClass()))
                                       : nullptr;
    if (!line && root) line = ObjectAs<TCheckCurrLine>(root->FindByUNIAndClass(uni, TCheckCurrLine::StaticClass()));
    SetCurrLine(line);
    if (!line) FCurrLineUNI = 0;
  }
}

void TPayLine::CheckErrors(ICashStationState& state, bool recursive) {
  tCommonPayLine::CheckErrors(state, recursive);
  TCurrency* currency = GetCurrency();
  if (FState != disOpened || !currency || !currency->GetCurrFlag(cfRestrictRecept)) return;
  if (OriginalSum.Value() == 0 || !CardNum.empty()) return;
  const std::string name = currency->GetItemName();
  const TVarRec args[] = {name};
  CheckErrorHook(this, eCurrencyRestrictedToReceipt, args);
}

bool TPayLine::CanEdit() const {
  if (!tCommonPayLine::CanEdit()) return false;
  if (FCurrLine && FCurrLine->GetState() == disClosed) return false;
  if (FState == disDeleted || GetUnprintedPrepay()) return false;
  if (IsPrepay && FBasicSum.Value() <= 0) return false;
  if (BankTransactionType == bttEncashment) return false;
  if (PayLineType == pltCrCard && (AuthType == atTerminal || MInterface != 0)) {
    switch (TransactionStatus) {
      case tsCanceled:
      case tsCreated:
      case tsVoided:
      case tsDayClosed:
        return false;
      default:
        break;
    }
  }
  return true;
}

// ---- published properties

VQ_BEGIN_CLASS(tCommonPayLine)
VQ_PROP(OriginalSum, &Self::OriginalSum, &Self::OriginalSum);
VQ_PROP(BasicSum, &Self::GetBasicSum, &Self::SetBasicSum);
VQ_PROP(NationalSum, &Self::NationalSum, &Self::NationalSum);
VQ_PROP(DBKurs, &Self::DBKurs, &Self::DBKurs);
VQ_PROP(PrintCheckUNI, &Self::PrintCheckUNI, &Self::PrintCheckUNI);
VQ_PROP(TaxPayTypeSifr, &Self::GetTaxPayTypeSifr, &Self::SetTaxPayTypeSifr);
VQ_PROP(TaxPayTypeName, &Self::GetTaxPayTypeName, nullptr);
VQ_PROP(sOriginalSum, &Self::GetsOriginalSum, nullptr);
VQ_PROP(CurrencyName, &Self::GetCurrencyName, nullptr);
VQ_PROP(ISO, &Self::GetISO, nullptr);
VQ_PROP(OwnerInfo, &Self::GetOwnerInfo, &Self::SetOwnerInfo);
VQ_PROP(PrintOwnerInfo, &Self::GetPrintOwnerInfo, &Self::SetPrintOwnerInfo);
VQ_PROP(iHighLevelType, &Self::GetiHighLevelType, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TCheckCurrLine)
VQ_PROP(CheckUNI, &Self::GetCheckUNI, &Self::SetCheckUNI);
VQ_PROP(FiscalSum, &Self::GetFiscalSum, nullptr);
VQ_PROP(PayFiscalSum, &Self::GetPayFiscalSum, nullptr);
VQ_PROP(PaidOnlySum, &Self::GetPaidOnlySum, nullptr);
VQ_PROP(KochloffelSum, &Self::GetKochloffelSum, nullptr);
VQ_PROP(BindedSum, &Self::GetBindedSum, nullptr);
VQ_PROP(SourceOrderIdent, &Self::SourceOrderIdent, &Self::SourceOrderIdent);
VQ_PROP(DiscLineUNI, &Self::DiscLineUNI, &Self::DiscLineUNI);
VQ_PROP(Disballance, &Self::Disballance, &Self::Disballance);
VQ_PROP(PayUNIForOwnerInfo, &Self::PayUNIForOwnerInfo, &Self::PayUNIForOwnerInfo);
VQ_PROP(FiscRegUnfiscType, &Self::FiscRegUnfiscType, &Self::FiscRegUnfiscType);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPayLineItems)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPayLine)
VQ_PROP(ChangeForCurr, &Self::ChangeForCurr, &Self::ChangeForCurr);
VQ_PROP(ChangeCurrency, &Self::GetChangeCurrency, nullptr);
VQ_PROP(ChangeForOwnerInfo, &Self::ChangeForOwnerInfo, &Self::ChangeForOwnerInfo);
VQ_PROP(CurrLineSum, &Self::CurrLineSum, &Self::CurrLineSum);
VQ_PROP(InputType, &Self::InputType, &Self::InputType);
VQ_PROP(PayLineType, &Self::PayLineType, &Self::PayLineType);
VQ_PROP(IsPrepay, &Self::IsPrepay, &Self::IsPrepay);
VQ_PROP(PrintedPrepay, &Self::PrintedPrepay, &Self::PrintedPrepay);
VQ_PROP(UnprintedPrepay, &Self::GetUnprintedPrepay, nullptr);
VQ_PROP(PromisedPayment, &Self::PromisedPayment, &Self::PromisedPayment);
VQ_PROP(PromisedSum, &Self::PromisedSum, &Self::PromisedSum);
VQ_PROP(IgnoreInRep, &Self::IgnoreInRep, &Self::IgnoreInRep);
VQ_PROP(ShowInRep, &Self::ShowInRep, &Self::ShowInRep);
VQ_PROP(iShift, &Self::iShift, &Self::iShift);
VQ_PROP(PrepayCheckUNI, &Self::PrepayCheckUNI, &Self::PrepayCheckUNI);
VQ_PROP(PrepayOrderIdent, &Self::PrepayOrderIdent, &Self::PrepayOrderIdent);
VQ_PROP(ReasonID, &Self::ReasonID, &Self::ReasonID);
VQ_PROP(Flags, &Self::Flags, &Self::Flags);
VQ_PROP(SourcePayUNI, &Self::GetSourcePayUNI, &Self::SetSourcePayUNI);
VQ_PROP(Seat, &Self::Seat, &Self::Seat);
VQ_PROP(SessionUNI, &Self::GetSessionUNI, &Self::SetSessionUNI);
VQ_PROP(SeatName, &Self::GetSeatName, nullptr);
VQ_PROP(AuthTypeName, &Self::GetAuthTypeName, nullptr);
VQ_PROP(PayPrefix, &Self::GetPayPrefix, nullptr).Stored(false);
VQ_PROP(CurrLineUNI, &Self::GetCurrLineUNI, &Self::SetCurrLineUNI);
VQ_PROP(CardNum, &Self::CardNum, &Self::CardNum);
VQ_PROP(ExpDate, &Self::ExpDate, &Self::ExpDate);
VQ_PROP(AuthCode, &Self::AuthCode, &Self::AuthCode);
VQ_PROP(Track2, &Self::Track2, &Self::Track2);
VQ_PROP(AccountIdent, &Self::AccountIdent, &Self::AccountIdent);
VQ_PROP(Owner, &Self::Owner, &Self::Owner);
VQ_PROP(Defaulter, &Self::Defaulter, &Self::Defaulter);
VQ_PROP(TransactionID, &Self::TransactionID, &Self::TransactionID);
VQ_PROP(AuthType, &Self::AuthType, &Self::AuthType);
VQ_PROP(TransactionStatus, &Self::TransactionStatus, &Self::TransactionStatus);
VQ_PROP(MInterface, &Self::MInterface, &Self::MInterface);
VQ_PROP(AddByInterface, &Self::AddByInterface, &Self::AddByInterface);
VQ_PROP(CardLimit, &Self::CardLimit, &Self::CardLimit);
VQ_PROP(MaxPaySum, &Self::MaxPaySum, &Self::MaxPaySum);
VQ_PROP(AuthErrorText, &Self::AuthErrorText, &Self::AuthErrorText);
VQ_PROP(iStation, &Self::GetiStation, &Self::SetiStation);
VQ_PROP(iDrawer, &Self::iDrawer, &Self::iDrawer);
VQ_PROP(iTerminal, &Self::iTerminal, &Self::iTerminal);
VQ_PROP(ExtTransactionInfo, &Self::ExtTransactionInfo, &Self::ExtTransactionInfo);
VQ_PROP(TerminalPrintDetailIdent, &Self::TerminalPrintDetailIdent, &Self::TerminalPrintDetailIdent);
VQ_PROP(CouponDishUNI, &Self::CouponDishUNI, &Self::CouponDishUNI);
VQ_PROP(ChargeUNI, &Self::ChargeUNI, &Self::ChargeUNI);
VQ_PROP(NeedConfirmAfterPrint, &Self::NeedConfirmAfterPrint, &Self::NeedConfirmAfterPrint);
VQ_PROP(NeedAskBeforePrint, &Self::NeedAskBeforePrint, &Self::NeedAskBeforePrint);
VQ_PROP(iDrawerShift, &Self::iDrawerShift, &Self::iDrawerShift);
VQ_PROP(WasTransferred, &Self::WasTransferred, &Self::WasTransferred);
VQ_PROP(BankTransactionType, &Self::BankTransactionType, &Self::BankTransactionType);
VQ_PROP(AsDiscountUNI, &Self::AsDiscountUNI, &Self::AsDiscountUNI);
VQ_PROP(PrintedDocUNI, &Self::PrintedDocUNI, &Self::PrintedDocUNI);
VQ_END_CLASS

}  // namespace vq
