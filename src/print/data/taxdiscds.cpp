#include "print/data/taxdiscds.h"

#include <cstdlib>

#include "check/bindingparts.h"
#include "check/dishes.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "core/values/fixedfmt.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "domain/money/discounts.h"
#include "print/data/cardds.h"
#include "print/data/checkds.h"
#include "print/data/dshelpers.h"
#include "rtl/checkedint.h"
#include "rtl/format.h"
#include "rtl/typinfo.h"

namespace vq {

namespace {

using VT = TPDVarType;

bool PrintsZero(const TDiscountItem& item) {
  const TDiscount* discount = item.GetDiscount();
  return discount && discount->GetDiscFlag(dfPrintZeroValue);
}

// The names of a dish's discounts with an amount, joined by ",".
std::string DiscountsText(const TDiscountItem& item) {
  const TDish* dish = item.GetDish();
  if (!dish) return item.GetName();
  std::string text;
  const TDiscounts* list = dish->GetDiscounts();
  for (int32_t i = 0; i < list->Count(); ++i) {
    auto* d = ObjectAs<TDiscountItem>(list->Items(i));
    if (!d || d->CalcAmount.Value() == 0) continue;
    if (!text.empty()) text += ",";
    text += d->GetName();
  }
  return text;
}

}  // namespace

// --- Taxes

TTaxDataSet::TTaxDataSet() { ItemClass = TTaxItem::StaticClass(); }

void TTaxDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Taxes";
  AliasInfo = 242;
  RefColNum = 33;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Tax", {}, 33);
  f.AddField(VT::vtFrac, "Sum");
  f.AddField(VT::vtFrac, "BaseForTax", "Base For Tax");
  f.AddField(VT::vtFrac, "NationalSum", "National Sum");
  f.AddField(VT::vtInteger, "AddToPrice", "Add To Price");
  f.AddField(VT::vtFrac, "Rate");
  f.AddField(VT::vtInteger, "TaxDishType", "Fiscal Group", 35);
  f.AddField(VT::vtInteger, "DishUNI")->Visible = false;
  f.AddField(VT::vtInteger, "Dish", {}, 10);
  f.AddField(VT::vtInteger, "ChargeUNI")->Visible = false;
  f.AddField(VT::vtInteger, "Charge", {}, 65);
  f.AddField(VT::vtString, "StrTag");
  rows_.clear();
}

bool TTaxDataSet::FillRecord(TObject* item) {
  auto* tax = ObjectAs<TTaxItem>(item);
  if (!tax) return false;
  const tPayBinding* binding = tax->GetBinding();
  const TDish* dish = binding ? binding->GetDish() : nullptr;
  const int64_t rate = tax->GetTaxRate().Value();
  const auto key = std::make_tuple(tax->Sifr, rate, dish ? dish->GetUNI() : 0);
  if (const auto it = rows_.find(key); it != rows_.end()) {
    SetRecNo(it->second);
    AddToValue(CheckFieldIndex(1, "Sum"), MoneyToFracChecked(tax->Sum.Value()));
    AddToValue(CheckFieldIndex(2, "BaseForTax"), MoneyToFracChecked(tax->BaseForTax.Value()));
    AddToValue(CheckFieldIndex(3, "NationalSum"), MoneyToFracChecked(tax->NationalSum.Value()));
    return true;
  }
  rows_.emplace(key, RecNo());
  SetValue(CheckFieldIndex(8, "Dish"), VarFromInt(dish ? dish->Sifr : 0));
  SetValue(CheckFieldIndex(7, "DishUNI"), VarFromInt(dish ? dish->GetUNI() : 0));
  SetValue(CheckFieldIndex(0, "Tax"), VarFromInt(tax->Sifr));
  SetValue(CheckFieldIndex(1, "Sum"), MoneyToFracChecked(tax->Sum.Value()));
  SetValue(CheckFieldIndex(2, "BaseForTax"), MoneyToFracChecked(tax->BaseForTax.Value()));
  SetValue(CheckFieldIndex(3, "NationalSum"), MoneyToFracChecked(tax->NationalSum.Value()));
  SetValue(CheckFieldIndex(4, "AddToPrice"), VarFromInt(tax->IsAddedToPrice() ? 1 : 0));
  SetValue(CheckFieldIndex(5, "Rate"), MoneyToFrac(rate));
  SetValue(CheckFieldIndex(6, "TaxDishType"), VarFromInt(dish ? dish->iTaxDishType : 0));
  return true;
}

// --- Discounts

TDiscountDataSet::TDiscountDataSet() { ItemClass = TDiscountItem::StaticClass(); }

void TDiscountDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Discounts";
  AliasInfo = 238;
  RefColNum = 65;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "DiscountUNI")->Visible = false;
  f.AddField(VT::vtInteger, "DishUNI")->Visible = false;
  f.AddField(VT::vtInteger, "Discount", {}, 65)->AliasInfo = "Sifr";
  f.AddField(VT::vtFrac, "CalcAmount", "Amount");
  f.AddField(VT::vtFrac, "SrcAmount", "Source Amount");
  f.AddField(VT::vtInteger, "SeatNo", "Seat num")->AliasInfo = "Seat";
  f.AddField(VT::vtString, "SeatName", "Seat name");
  f.AddField(VT::vtString, "Localization");
  f.AddField(VT::vtFrac, "DiscForAmount")->Desc = "Price list value of discount action area";
  f.AddField(VT::vtInteger, "Creator", {}, 63)->AliasInfo = "iCreator";
  f.AddField(VT::vtInteger, "Author", {}, 63)->AliasInfo = "iAuthor";
  f.AddField(VT::vtInteger, "IsCharge", "Is Charge");
  f.AddField(VT::vtFrac, "NationalAmount", "National Sum");
  f.AddField(VT::vtFrac, "FiscRegAmount", "Fiscal Sum");
  f.AddField(VT::vtString, "DiscountsText", "Discounts Names");
  f.AddField(VT::vtString, "CardCode", "Card Code");
  f.AddField(VT::vtString, "Holder", "Holder");
  f.AddField(VT::vtString, "QLSDiscCurrentLevelName", "CurrDiscLevel")->Desc = "Current discount level in QLS";
  f.AddField(VT::vtString, "QLSDiscNextLevelName", "NextDiscLevel")->Desc = "Next discount level in QLS";
  f.AddField(VT::vtFrac, "QLSDiscPointsToNextLevel", "PointsToNextLevel")->Desc =
      "Points to next discount level in QLS";
  f.AddField(VT::vtInteger, "MInterface", {}, 70)->Desc = "Interface - discount source";
  f.AddField(VT::vtFrac, "CardLimit")->AliasInfo = "Payments.CardLimit";
  f.AddField(VT::vtFrac, "MaxPaySum", "Max Pay Sum");
  f.AddField(VT::vtInteger, "AccountIdent");
  f.AddField(VT::vtString, "ChargeSource");
  f.AddField(VT::vtString, "QLSDiscPrintText", "QLS Print Text")->Desc = "Print text generated by Card System";
  f.AddField(VT::vtString, "QLSDiscDopInfo", "QLS Additional Info")->Desc = "Additional info from guest card";
  f.AddField(VT::vtFrac, "MaxAmount", "Max Amount");
  f.AddField(VT::vtString, "StrTag");
  f.AddField(VT::vtString, "CardCodeLink");
}

bool TDiscountDataSet::AcceptsItem(TObject* item) const {
  if (ObjectAs<TDiscountItem>(item)) return true;
  auto* line = ObjectAs<TCheckCurrLine>(item);
  return line && line->FiscRegUnfiscType == fruPrintDiscount;
}

void TDiscountDataSet::WriteDiscountCommon(TDiscountItem& d) {
  const TDish* dish = d.GetDish();
  SetValue(CheckFieldIndex(0, "DiscountUNI"), VarFromInt(d.GetUNI()));
  if (dish && !dish->GetIsCombo()) SetValue(CheckFieldIndex(1, "DishUNI"), VarFromInt(dish->GetUNI()));
  SetValue(CheckFieldIndex(2, "Discount"), VarFromInt(d.Sifr));
  SetValue(CheckFieldIndex(4, "SrcAmount"), MoneyToFracChecked(d.SrcAmount.Value()));
  SetValue(CheckFieldIndex(5, "SeatNo"), VarFromInt(d.Seat));
  SetValue(CheckFieldIndex(6, "SeatName"), VarFromStr(d.GetSeatName()));
  SetValue(CheckFieldIndex(7, "Localization"),
           VarFromStr(GetEnumName(TypeInfoOf<TChargeLocalization>(), d.Localization)));
  SetValue(CheckFieldIndex(9, "Creator"), VarFromInt(d.iCreator));
  SetValue(CheckFieldIndex(10, "Author"), VarFromInt(d.iAuthor));
  SetValue(CheckFieldIndex(11, "IsCharge"), VarFromInt(d.GetIsCharge() ? 1 : 0));
  SetValue(CheckFieldIndex(13, "FiscRegAmount"), MoneyToFracChecked(0));
  SetValue(CheckFieldIndex(14, "DiscountsText"), VarFromStr(DiscountsText(d)));
  SetValue(CheckFieldIndex(15, "CardCode"), VarFromStr(d.CardCode));
  SetValue(CheckFieldIndex(16, "Holder"), VarFromStr(d.Holder));
  SetValue(CheckFieldIndex(29, "CardCodeLink"), VarFromStr(CardCodeLink(d.MInterface, d.CardCode)));
  SetValue(CheckFieldIndex(27, "MaxAmount"),
           MoneyToFracChecked(CheckedSub(d.MaxAmount.Value(), std::abs(d.CalcAmount.Value()))));
  SetValue(CheckFieldIndex(21, "CardLimit"), MoneyToFracChecked(d.CardLimit.Value()));
  SetValue(CheckFieldIndex(22, "MaxPaySum"), MoneyToFracChecked(d.MaxPaySum.Value()));
  SetValue(CheckFieldIndex(24, "ChargeSource"), VarFromStr(GetEnumName(TypeInfoOf<TChargeSource>(), d.ChargeSource)));
  SetValue(CheckFieldIndex(20, "MInterface"), VarFromInt(d.MInterface));
  SetValue(CheckFieldIndex(23, "AccountIdent"), VarFromInt(d.AccountIdent));
}

void TDiscountDataSet::WritePayAsDiscount(TPayLine& pay) {
  SetValue(CheckFieldIndex(2, "Discount"), VarFromInt(kPayAsDiscountIdent));
  SetValue(CheckFieldIndex(5, "SeatNo"), VarFromInt(pay.Seat));
  SetValue(CheckFieldIndex(6, "SeatName"), VarFromStr(pay.GetSeatName()));
  SetValue(CheckFieldIndex(7, "Localization"), VarFromStr(pay.Seat != 0 ? "chlOrderSeat" : "chlOrder"));
  SetValue(CheckFieldIndex(9, "Creator"), VarFromInt(pay.iCreator));
  SetValue(CheckFieldIndex(10, "Author"), VarFromInt(pay.iAuthor));
  SetValue(CheckFieldIndex(11, "IsCharge"), VarFromInt(0));
  SetValue(CheckFieldIndex(14, "DiscountsText"), VarFromStr(pay.GetName()));
  SetValue(CheckFieldIndex(15, "CardCode"), VarFromStr(pay.CardNum));
  SetValue(CheckFieldIndex(16, "Holder"), VarFromStr(pay.Owner));
  SetValue(CheckFieldIndex(29, "CardCodeLink"), VarFromStr(CardCodeLink(pay.MInterface, pay.CardNum)));
  SetValue(CheckFieldIndex(27, "MaxAmount"), MoneyToFracChecked(0));
  SetValue(CheckFieldIndex(21, "CardLimit"), MoneyToFracChecked(pay.CardLimit.Value()));
  SetValue(CheckFieldIndex(22, "MaxPaySum"), MoneyToFracChecked(pay.MaxPaySum.Value()));
  SetValue(CheckFieldIndex(20, "MInterface"), VarFromInt(pay.MInterface));
  SetValue(CheckFieldIndex(23, "AccountIdent"), VarFromInt(pay.AccountIdent));
}

bool TDiscountDataSet::FillRecord(TObject* item) {
  const tPrintCheckItem* check =
      DataSource ? ObjectAs<tPrintCheckItem>(DataSource->FindOnStack(tPrintCheckItem::StaticClass())) : nullptr;
  if (auto* d = ObjectAs<TDiscountItem>(item)) {
    if (!check) {
      if (d->CalcAmount.Value() == 0 && !PrintsZero(*d)) return false;
      SetValue(CheckFieldIndex(3, "CalcAmount"), MoneyToFracChecked(d->CalcAmount.Value()));
      SetValue(CheckFieldIndex(8, "DiscForAmount"), MoneyToFracChecked(0));
      SetValue(CheckFieldIndex(12, "NationalAmount"), ByRate(d->CalcAmount.Value(), BasicRateOf(d)));
      WriteDiscountCommon(*d);
      return true;
    }
    // On a printed check the amounts come from the discount parts; a zero
    // discount that prints its zero still gets its line, once.
    if (!PrintsZero(*d) || HasValue(0, d->GetUNI())) return false;
    SetValue(CheckFieldIndex(3, "CalcAmount"), MoneyToFracChecked(0));
    SetValue(CheckFieldIndex(8, "DiscForAmount"), MoneyToFracChecked(0));
    SetValue(CheckFieldIndex(12, "NationalAmount"), MoneyToFracChecked(0));
    WriteDiscountCommon(*d);
    return true;
  }
  if (auto* dish = ObjectAs<TDish>(item)) {
    if (DataSource) DataSource->AddItems(*dish->GetDiscounts());
    return true;
  }
  if (auto* part = ObjectAs<TDiscPartItem>(item)) {
    TDiscountItem* line = part->GetDiscLine();
    if (!line) return false;
    const bool printsZero = PrintsZero(*line);
    if (line->CalcAmount.Value() == 0 && !printsZero) return false;
    int64_t rate = BasicRateOf(line);
    bool fiscal = line->CalcAmount.Value() <= 0;
    const tPayBinding* binding = part->GetBinding();
    if (const TCheckCurrLine* currLine = binding ? binding->GetCurrLine() : nullptr) {
      if (currLine->GetPrintCheck()) rate = currLine->GetPrintCheck()->BasicRate.Value();
      fiscal =
          fiscal && (currLine->FiscRegUnfiscType == fruFiscal || currLine->FiscRegUnfiscType == fruFiscalDiscount ||
                     currLine->FiscRegUnfiscType == fruPrintDiscount);
    }
    if (!Locate(0, part->DiscLineUNI)) {
      if (part->Sum.Value() == 0 && !printsZero) return false;
      WriteDiscountCommon(*line);
      SetValue(CheckFieldIndex(3, "CalcAmount"), MoneyToFracChecked(0));
      SetValue(CheckFieldIndex(8, "DiscForAmount"), MoneyToFracChecked(0));
      SetValue(CheckFieldIndex(12, "NationalAmount"), MoneyToFracChecked(0));
    }
    AddToValue(CheckFieldIndex(3, "CalcAmount"), MoneyToFracChecked(part->Sum.Value()));
    const int64_t before = FracToMoney(GetValue(CheckFieldIndex(12, "NationalAmount")));
    SetValue(12, ByRate(FracToMoney(GetValue(3)), rate));
    if (fiscal)
      AddToValue(CheckFieldIndex(13, "FiscRegAmount"), MoneyToFracChecked(FracToMoney(GetValue(12)) - before));
    if (!binding || !binding->GetDish()) throw EAssertionFailed({}, __FILE__, __LINE__);
    AddToValue(CheckFieldIndex(8, "DiscForAmount"), MoneyToFracChecked(binding->GetPriceSum().Value()));
    return true;
  }
  if (auto* currLine = ObjectAs<TCheckCurrLine>(item); currLine && currLine->FiscRegUnfiscType == fruPrintDiscount) {
    int64_t priceSum = 0;
    for (const tPayBinding* b : currLine->GetBindings()) priceSum = CheckedAdd(priceSum, b->GetPriceSum().Value());
    const tPrintCheckItem* receipt = currLine->GetPrintCheck();
    const int64_t amount = CheckedNeg(currLine->GetBasicSum().Value());
    const int64_t rate = receipt ? receipt->BasicRate.Value() : 10000;
    SetValue(CheckFieldIndex(3, "CalcAmount"), MoneyToFracChecked(amount));
    SetValue(CheckFieldIndex(8, "DiscForAmount"), MoneyToFracChecked(priceSum));
    SetValue(CheckFieldIndex(12, "NationalAmount"), ByRate(amount, rate));
    SetValue(CheckFieldIndex(13, "FiscRegAmount"), ByRate(amount, rate));
    SetValue(CheckFieldIndex(0, "DiscountUNI"), VarFromInt(currLine->GetUNI()));
    TPayLine* pay = currLine->GetCounted().empty() ? nullptr : currLine->GetCounted().front();
    if (!pay && receipt)
      for (TPayLine* candidate : receipt->GetPayLines())
        if (candidate && candidate->GetBasicSum().Value() > 0) {
          pay = candidate;
          break;
        }
    if (pay) WritePayAsDiscount(*pay);
    return true;
  }
  return false;
}

VQ_BEGIN_CLASS(TTaxDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDiscountDataSet)
VQ_END_CLASS

}  // namespace vq
