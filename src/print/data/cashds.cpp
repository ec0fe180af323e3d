#include "print/data/cashds.h"

#include <algorithm>
#include <cstdlib>

#include "check/dishes.h"
#include "check/midserver.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "core/values/fixedfmt.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/stations/devices.h"
#include "print/data/checkds.h"
#include "print/data/dshelpers.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"

namespace vq {

namespace {

using VT = TPDVarType;

// The unfiscal charge a binding's item carries; null when none.
tChargeLine* UnfiscalChargeOf(const tPayBinding& binding) {
  const TDish* dish = binding.GetDish();
  tChargeLine* charge = dish ? dish->GetChargeLine() : nullptr;
  return charge && charge->GetUnfiscalOperation() ? charge : nullptr;
}

// An amount in the basic currency in the currency of a currency line.
int64_t InLineCurrency(const TCheckCurrLine* line, int64_t basicRate, int64_t amount) {
  TCurrency* currency = line ? line->GetCurrency() : nullptr;
  const int64_t rate = currency ? currency->GetRate().Value() : 10000;
  return ConvertSumByRatesReverse(amount, basicRate, rate, currency ? currency->FRoundMethod : rrMath);
}

}  // namespace

int32_t RandomDrawerIdent() {
  TReferentCollection* c = CollectionByRefNo(70);
  if (!c || c->GetCount() == 0) return 0;
  for (int draw = 0; draw < 101; ++draw) {
    auto* device = ObjectAs<TVQ7Device>(static_cast<TObject*>(c->Item(PrintSampleDraw(c->GetCount()))));
    if (device && device->GetIsDrawer()) return device->GetIdent();
  }
  return 0;
}

// --- CashInOut

TCashInOutDataSet::TCashInOutDataSet() { ItemClass = TCashInOutItem::StaticClass(); }

void TCashInOutDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "CashInOut";
  AliasInfo = 228;
  RefColNum = 52;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Currency", {}, 52)->AliasInfo = "iCurrency";
  f.AddField(VT::vtFrac, "OriginalSum");
  f.AddField(VT::vtInteger, "Cashier", {}, 63)->AliasInfo = "iCashier";
  f.AddField(VT::vtInteger, "Station", {}, 71)->AliasInfo = "iStation";
  f.AddField(VT::vtDateTime, "CommonShift", "Common shift")->AliasInfo = "iCommonShift";
  f.AddField(VT::vtInteger, "Kind");
  f.AddField(VT::vtFrac, "NationalSum", "National Sum");
  f.AddField(VT::vtInteger, "Reason", {}, 146)->AliasInfo = "iReason";
  f.AddField(VT::vtString, "ReasonName", "Reason Name");
  f.AddField(VT::vtInteger, "Drawer", {}, 70)->AliasInfo = "iDrawer";
  f.AddField(VT::vtString, "StrTag");
  f.AddField(VT::vtInteger, "PrintNumber", "Print number");
}

bool TCashInOutDataSet::AcceptsItem(TObject* item) const {
  if (ObjectAs<TCashInOutItem>(item)) return true;
  if (auto* pay = ObjectAs<TPayLine>(item)) return pay->PayLineType == pltCash && pay->IsPrepay;
  auto* binding = ObjectAs<tPayBinding>(item);
  return binding && UnfiscalChargeOf(*binding) && binding->GetCurrLine() &&
         binding->GetCurrLine()->GetPayFiscalSum().Value() == 0;
}

bool TCashInOutDataSet::FillRecord(TObject* item) {
  if (!AcceptsItem(item)) return false;
  if (auto* cash = ObjectAs<TCashInOutItem>(item)) {
    SetValue(CheckFieldIndex(0, "Currency"), VarFromInt(cash->Sifr));
    SetValue(CheckFieldIndex(1, "OriginalSum"), MoneyToFracChecked(cash->OriginalSum.Value()));
    SetValue(CheckFieldIndex(2, "Cashier"), VarFromInt(cash->iCashier));
    SetValue(CheckFieldIndex(3, "Station"), VarFromInt(cash->iStation));
    // Declared a date-time; stored layouts read the shift's ident.
    SetValue(CheckFieldIndex(4, "CommonShift"), VarFromInt(cash->iCommonShift));
    SetValue(CheckFieldIndex(5, "Kind"), VarFromInt(0));
    SetValue(CheckFieldIndex(6, "NationalSum"), MoneyToFracChecked(cash->NationalSum.Value()));
    SetValue(CheckFieldIndex(7, "Reason"), VarFromInt(cash->iReason));
    SetValue(CheckFieldIndex(8, "ReasonName"), VarFromStr(cash->GetReasonName()));
    SetValue(CheckFieldIndex(9, "Drawer"), VarFromInt(cash->iDrawer));
    SetValue(CheckFieldIndex(11, "PrintNumber"), VarFromInt(cash->PrintNumber));
    return true;
  }
  if (auto* pay = ObjectAs<TPayLine>(item)) {
    SetValue(CheckFieldIndex(0, "Currency"), VarFromInt(pay->Sifr));
    SetValue(CheckFieldIndex(1, "OriginalSum"), MoneyToFracChecked(std::llabs(pay->OriginalSum.Value())));
    SetValue(CheckFieldIndex(5, "Kind"), VarFromInt(pay->IsPrepay ? 1 : 0));
    SetValue(CheckFieldIndex(6, "NationalSum"), MoneyToFracChecked(std::llabs(pay->NationalSum.Value())));
    return true;
  }
  auto& binding = *static_cast<tPayBinding*>(item);
  const TCheckCurrLine* line = binding.GetCurrLine();
  const int64_t basicRate = BasicRateOf(&binding);
  const int64_t price = binding.GetPriceSum().Value();
  SetValue(CheckFieldIndex(0, "Currency"), VarFromInt(line->Sifr));
  SetValue(CheckFieldIndex(1, "OriginalSum"), MoneyToFracChecked(InLineCurrency(line, basicRate, price)));
  SetValue(CheckFieldIndex(5, "Kind"), VarFromInt(0));
  SetValue(CheckFieldIndex(6, "NationalSum"), MoneyToFracChecked(MoneyByRate(price, basicRate, rrMath)));
  return true;
}

void TCashInOutDataSet::FillSample() {
  const int32_t rows = PrintSampleDraw(3) + 1;
  SetRawRecCount(rows);
  for (int row = 0; row < rows; ++row) {
    SetRecNo(row);
    SetValueByName("Currency", VarFromInt(RandomActiveIdent(52)));
    const int64_t units = int64_t{PrintSampleDraw(10)} * 100 + int64_t{PrintSampleDraw(100)} * 10;
    SetValueByName("OriginalSum", MoneyToFracChecked(units * 100));
    SetValueByName("Cashier", VarFromInt(RandomActiveIdent(63)));
    SetValueByName("Station", VarFromInt(RandomActiveIdent(71)));
    SetValueByName("Reason", VarFromInt(RandomActiveIdent(146)));
    SetValueByName("CommonShift", VarFromInt(0));
    SetValueByName("Kind", VarFromInt(0));
    SetValueByName("Drawer", VarFromInt(RandomDrawerIdent()));
    SetValueByName("PrintNumber", VarFromInt(PrintSampleDraw(10000)));
  }
  FilledCount = rows;
  SetRecNo(0);
}

// --- Tip

TTipDataSet::TTipDataSet() { ItemClass = tChargeLine::StaticClass(); }

void TTipDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Tip";
  RefColNum = 65;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Charge", {}, 65);
  f.AddField(VT::vtInteger, "Currency", {}, 52);
  f.AddField(VT::vtFrac, "BasicSum", "Basic Sum");
  f.AddField(VT::vtFrac, "OriginalSum", "Original sum");
  f.AddField(VT::vtInteger, "Cashier", {}, 63);
  f.AddField(VT::vtInteger, "Station", {}, 71);
  f.AddField(VT::vtFrac, "PrepaySum", "Prepay Sum");
  f.AddField(VT::vtString, "StrTag");
}

bool TTipDataSet::AcceptsItem(TObject* item) const {
  if (auto* binding = ObjectAs<tPayBinding>(item)) return UnfiscalChargeOf(*binding) != nullptr;
  auto* charge = ObjectAs<tChargeLine>(item);
  return charge && charge->GetUnfiscalOperation();
}

bool TTipDataSet::FillRecord(TObject* item) {
  if (!AcceptsItem(item)) return false;
  const tChargeLine* charge = nullptr;
  int32_t currency = 0;
  int64_t basic = 0, original = 0, prepay = 0;
  if (auto* binding = ObjectAs<tPayBinding>(item)) {
    charge = UnfiscalChargeOf(*binding);
    const TCheckCurrLine* line = binding->GetCurrLine();
    currency = line ? line->Sifr : 0;
    basic = binding->GetPriceSum().Value();
    original = InLineCurrency(line, BasicRateOf(charge), basic);
    prepay = line ? std::min(basic, line->GetPayFiscalSum().Value()) : 0;
  } else {
    charge = static_cast<tChargeLine*>(item);
    const TOrder* order = charge->GetSession() ? charge->GetSession()->GetOrder() : nullptr;
    currency = order ? order->iBasicCurrency : 0;
    basic = original = charge->CalcAmount.Value();
  }
  if (Locate(CheckFieldIndex(0, "Charge"), charge->Sifr)) {
    AddToValue(CheckFieldIndex(2, "BasicSum"), MoneyToFracChecked(basic));
    AddToValue(CheckFieldIndex(3, "OriginalSum"), MoneyToFracChecked(original));
    AddToValue(CheckFieldIndex(6, "PrepaySum"), MoneyToFracChecked(prepay));
    return true;
  }
  SetValue(CheckFieldIndex(0, "Charge"), VarFromInt(charge->Sifr));
  SetValue(CheckFieldIndex(1, "Currency"), VarFromInt(currency));
  SetValue(CheckFieldIndex(2, "BasicSum"), MoneyToFracChecked(basic));
  SetValue(CheckFieldIndex(3, "OriginalSum"), MoneyToFracChecked(original));
  SetValue(CheckFieldIndex(6, "PrepaySum"), MoneyToFracChecked(prepay));
  return true;
}

void TTipDataSet::FillSample() {
  const int64_t basic = int64_t{PrintSampleDraw(100)} * 10;
  auto* currency = ObjectAs<TCurrency>(static_cast<TObject*>(RandomActiveItem(52)));
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("Charge", VarFromInt(RandomActiveIdent(65)));
  SetValueByName("Currency", VarFromInt(currency ? currency->GetIdent() : 0));
  SetValueByName("BasicSum", MoneyToFracChecked(basic));
  SetValueByName("OriginalSum", MoneyToFracChecked(ConvertSumByRatesReverse(
                                    basic, SampleRate(), currency ? currency->GetRate().Value() : 10000, rrMath)));
  SetValueByName("Cashier", VarFromInt(RandomActiveIdent(63)));
  SetValueByName("Station", VarFromInt(RandomActiveIdent(71)));
  FilledCount = 1;
}

VQ_BEGIN_CLASS(TCashInOutDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TTipDataSet)
VQ_END_CLASS

}  // namespace vq
