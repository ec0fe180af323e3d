#include "print/data/discpartds.h"

#include "check/bindingparts.h"
#include "check/dishes.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "print/data/checkds.h"
#include "print/data/dishds.h"
#include "print/data/dshelpers.h"
#include "print/data/taxdiscds.h"
#include "rtl/checkedint.h"

namespace vq {

namespace {

using VT = TPDVarType;
constexpr int kFirstTaxRateField = 7;

bool CountsFiscal(const TCheckCurrLine& line) {
  return line.FiscRegUnfiscType == fruFiscal || line.FiscRegUnfiscType == fruFiscalDiscount ||
         line.FiscRegUnfiscType == fruPrintDiscount;
}

}  // namespace

// --- DiscTaxes

TDiscTaxDataSet::TDiscTaxDataSet() { ItemClass = TDiscPartItem::StaticClass(); }

void TDiscTaxDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Discounts with taxes";
  RefColNum = 65;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Discount", {}, 65);
  f.AddField(VT::vtFrac, "CalcAmount", "Amount");
  f.AddField(VT::vtFrac, "DiscForAmount")->Desc = "Price list value of discount action area";
  f.AddField(VT::vtFrac, "NationalAmount", "National Amount");
  f.AddField(VT::vtInteger, "DishUNI")->Visible = false;
  f.AddField(VT::vtFrac, "FiscRegAmount", "Fiscal Sum");
  f.AddField(VT::vtString, "StrTag");
  for (int n = 1; n <= kTaxRateFields; ++n)
    f.AddField(VT::vtInteger, "TaxRate" + std::to_string(n), Translate("Tax Rate") + std::to_string(n), 36);
  rows_.clear();
}

std::vector<int32_t> TDiscTaxDataSet::TaxRatesOf(const tPayBinding& binding) const {
  std::vector<int32_t> rates;
  for (int n = 0; n < kTaxRateFields; ++n)
    rates.push_back(DataSource ? DataSource->TaxColumnSum(n, binding.GetTaxes()) : 0);
  return rates;
}

void TDiscTaxDataSet::FindOrAddRow(int32_t discount, int32_t dishUNI, const tPayBinding& binding) {
  const std::vector<int32_t> rates = TaxRatesOf(binding);
  std::vector<int32_t> key = {discount, dishUNI};
  if (DataSource && DataSource->IsFiscalDocument()) key.insert(key.end(), rates.begin(), rates.end());
  if (const auto it = rows_.find(key); it != rows_.end()) {
    SetRecNo(it->second);
    return;
  }
  rows_.emplace(std::move(key), RecNo());
  SetValue(CheckFieldIndex(0, "Discount"), VarFromInt(discount));
  SetValue(CheckFieldIndex(1, "CalcAmount"), MoneyToFracChecked(0));
  SetValue(CheckFieldIndex(2, "DiscForAmount"), MoneyToFracChecked(0));
  SetValue(CheckFieldIndex(3, "NationalAmount"), MoneyToFracChecked(0));
  SetValue(CheckFieldIndex(4, "DishUNI"), VarFromInt(dishUNI));
  for (int n = 0; n < kTaxRateFields; ++n)
    SetValue(CheckFieldIndex(kFirstTaxRateField + n, TaxRateFieldName(n)), VarFromInt(rates[size_t(n)]));
}

bool TDiscTaxDataSet::FillRecord(TObject* item) {
  if (auto* part = ObjectAs<TDiscPartItem>(item)) {
    TDiscountItem* line = part->GetDiscLine();
    if (!line || line->CalcAmount.Value() == 0 || line->GetIsCharge()) return false;
    const tPayBinding* binding = part->GetBinding();
    int64_t rate = BasicRateOf(line);
    bool negative = line->CalcAmount.Value() < 0;
    if (const TCheckCurrLine* currLine = binding ? binding->GetCurrLine() : nullptr) {
      if (currLine->GetPrintCheck()) rate = currLine->GetPrintCheck()->BasicRate.Value();
      negative = negative && CountsFiscal(*currLine);
    }
    if (!binding || !binding->GetDish()) throw EAssertionFailed({}, __FILE__, __LINE__);
    FindOrAddRow(part->Sifr, line->GetDishUNI(), *binding);
    AddToValue(CheckFieldIndex(1, "CalcAmount"), MoneyToFracChecked(part->Sum.Value()));
    const int64_t before = FracToMoney(GetValue(3));
    SetValue(CheckFieldIndex(3, "NationalAmount"),
             MoneyToFracChecked(MoneyByRate(FracToMoney(GetValue(1)), rate, rrMath)));
    if (negative)
      AddToValue(CheckFieldIndex(5, "FiscRegAmount"), MoneyToFracChecked(CheckedSub(FracToMoney(GetValue(3)), before)));
    AddToValue(CheckFieldIndex(2, "DiscForAmount"), MoneyToFracChecked(binding->GetPriceSum().Value()));
    return true;
  }
  auto* binding = ObjectAs<tPayBinding>(item);
  const TCheckCurrLine* currLine = binding ? binding->GetCurrLine() : nullptr;
  if (!currLine || currLine->FiscRegUnfiscType != fruPrintDiscount) return false;
  const int64_t rate = currLine->GetPrintCheck() ? currLine->GetPrintCheck()->BasicRate.Value() : 10000;
  FindOrAddRow(kPayAsDiscountIdent, 0, *binding);
  AddToValue(CheckFieldIndex(1, "CalcAmount"), MoneyToFracChecked(CheckedNeg(binding->GetPaySum().Value())));
  const VarType national = MoneyToFracChecked(MoneyByRate(FracToMoney(GetValue(1)), rate, rrMath));
  SetValue(CheckFieldIndex(3, "NationalAmount"), national);
  SetValue(CheckFieldIndex(5, "FiscRegAmount"), national);
  AddToValue(CheckFieldIndex(2, "DiscForAmount"), MoneyToFracChecked(binding->GetPriceSum().Value()));
  return true;
}

// --- DishDiscountParts

TDishDiscountPartsDataSet::TDishDiscountPartsDataSet() { ItemClass = TDiscPartItem::StaticClass(); }

void TDishDiscountPartsDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "DishDiscounts";
  AliasInfo = 250;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "DishUNI");
  f.AddField(VT::vtInteger, "DiscountUNI");
  f.AddField(VT::vtInteger, "Discount", {}, 65);
  f.AddField(VT::vtInteger, "MenuItem", {}, 10);
  f.AddField(VT::vtFrac, "Value");
  f.AddField(VT::vtInteger, "IsCharge");
  f.AddField(VT::vtInteger, "SrcDishLineNumber", "Dish Line Number");
  rows_.clear();
}

bool TDishDiscountPartsDataSet::FillRecord(TObject* item) {
  auto* part = ObjectAs<TDiscPartItem>(item);
  if (!part) return false;
  const tPayBinding* binding = part->GetBinding();
  // Without "Dishes" (the prepayment source) the line number is 0.
  auto* dishes = DataSource ? dynamic_cast<TDishDataSet*>(DataSource->DataSetByName("Dishes")) : nullptr;
  const int32_t line = dishes && binding ? dishes->LineNumberOf(*binding) : 0;
  const auto key = std::make_pair(line, part->DiscLineUNI);
  if (const auto it = rows_.find(key); it != rows_.end()) {
    SetRecNo(it->second);
    AddToValue(CheckFieldIndex(4, "Value"), MoneyToFracChecked(part->Sum.Value()));
    return true;
  }
  rows_.emplace(key, RecNo());
  const TDiscountItem* discLine = part->GetDiscLine();
  SetValue(CheckFieldIndex(0, "DishUNI"), VarFromInt(binding ? binding->GetDishUNI() : 0));
  SetValue(CheckFieldIndex(1, "DiscountUNI"), VarFromInt(part->DiscLineUNI));
  SetValue(CheckFieldIndex(2, "Discount"), VarFromInt(part->Sifr));
  SetValue(CheckFieldIndex(3, "MenuItem"), VarFromInt(binding && binding->GetDish() ? binding->GetDish()->Sifr : 0));
  SetValue(CheckFieldIndex(4, "Value"), MoneyToFracChecked(part->Sum.Value()));
  SetValue(CheckFieldIndex(5, "IsCharge"), VarFromInt(discLine && discLine->GetIsCharge() ? 1 : 0));
  SetValue(CheckFieldIndex(6, "SrcDishLineNumber"), VarFromInt(line));
  return true;
}

void TDishDiscountPartsDataSet::FillSample() {
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("DishUNI", VarFromInt(PrintSampleDraw(1000)));
  SetValueByName("DiscountUNI", VarFromInt(PrintSampleDraw(1000)));
  SetValueByName("Discount", VarFromInt(RandomActiveIdent(65)));
  SetValueByName("MenuItem", VarFromInt(RandomActiveIdent(10)));
  SetValueByName("Value", MoneyToFracChecked((int64_t{PrintSampleDraw(9)} + 1) * 1000));
  SetValueByName("IsCharge", VarFromInt(PrintSampleDraw(2)));
  SetValueByName("SrcDishLineNumber", VarFromInt(1));
  FilledCount = 1;
}

VQ_BEGIN_CLASS(TDiscTaxDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDishDiscountPartsDataSet)
VQ_END_CLASS

}  // namespace vq
