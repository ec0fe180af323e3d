#include "print/data/printcheckds.h"

#include "check/bindingparts.h"
#include "check/dishes.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "print/data/checkds.h"
#include "print/data/dshelpers.h"
#include "rtl/checkedint.h"

namespace vq {

namespace {

using VT = TPDVarType;

}  // namespace

// --- PrintChecks

TPrintCheckDataSet::TPrintCheckDataSet() { ItemClass = tPrintCheckItem::StaticClass(); }

void TPrintCheckDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Receipts";
  OneRowDataset = true;
  AliasInfo = 245;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "CheckUNI")->Visible = false;
  f.AddField(VT::vtDateTime, "CloseDateTime", "Close datetime");
  f.AddField(VT::vtInteger, "PrintStation", "Print station", 71)->AliasInfo = "iPrintStation";
  f.AddField(VT::vtInteger, "CloseStation", "Close station", 71)->AliasInfo = "iCloseStation";
  f.AddField(VT::vtInteger, "PrintNumber", "Print number");
  f.AddField(VT::vtInteger, "SeatNo", "Seat num")->AliasInfo = "Seat";
  f.AddField(VT::vtString, "SeatName", "Seat name");
  f.AddField(VT::vtFrac, "PaidSum", "Paid Sum");
  f.AddField(VT::vtFrac, "BindedSum", "Binded sum");
  f.AddField(VT::vtFrac, "FiscalSum", "Fiscal Sum");
  f.AddField(VT::vtFrac, "PriceListSum", "Pricelist sum")->AliasInfo = "PRListSum";
  f.AddField(VT::vtFrac, "DiscountSum", "Discount sum");
  f.AddField(VT::vtFrac, "TaxSum", "Tax sum");
  f.AddField(VT::vtInteger, "Drawer", "Cash drawer", 70)->AliasInfo = "iDrawer";
  f.AddField(VT::vtInteger, "CheckNum", "Check number");
  f.AddField(VT::vtInteger, "Creator", {}, 63)->AliasInfo = "iCreator";
  f.AddField(VT::vtInteger, "Author", {}, 63)->AliasInfo = "iAuthor";
  f.AddField(VT::vtInteger, "Void", {}, 90)->AliasInfo = "iVoid";
  f.AddField(VT::vtFrac, "BasicRate", "Basic Rate");
  f.AddField(VT::vtInteger, "DeleteManager", "Delete Manager", 63)->AliasInfo = "iDeleteManager";
  f.AddField(VT::vtDateTime, "DeleteDateTime", "Delete datetime");
  f.AddField(VT::vtFrac, "NationalSum", "National Sum");
  f.AddField(VT::vtString, "ExtFiscID", "Fiscal Reg. ID");
  f.AddField(VT::vtInteger, "GuestCount")->AliasInfo = "GuestCnt";
  f.AddField(VT::vtInteger, "CancelledPrintNumber", "Canceled Print Number")->Desc =
      "Printed Number of last canceled receipt";
  f.AddField(VT::vtInteger, "CanceledReceiptNumber", "Canceled Receipt Number")->Desc =
      "Number of last canceled receipt";
  f.AddField(VT::vtString, "VoidName", "Order Void Name");
  f.AddField(VT::vtInteger, "InvoicePrinted");
  f.AddField(VT::vtFrac, "BonusSum", "Bonus sum");
  f.AddField(VT::vtInteger, "Printer", {}, 70)->AliasInfo = "iPrinter";
  f.AddField(VT::vtInteger, "SessionUNI")->Visible = false;
  f.AddField(VT::vtInteger, "CopiesPrinted");
  f.AddField(VT::vtString, "GUIDString");
  f.AddField(VT::vtString, "StrTag");
  f.AddField(VT::vtFrac, "PayFiscalSum", "Pay Fiscal Sum");
  f.AddField(VT::vtString, "ReceiptURL", "Receipt URL");
  f.AddField(VT::vtInteger, "IsPrepayReceipt");
  f.AddField(VT::vtInteger, "IsLastBill");
  f.AddField(VT::vtString, "TaxType");
  f.AddField(VT::vtInteger, "FiscDocNumber", "Fiscal document number");
  f.AddField(VT::vtString, "GlobalFiscalID");
}

bool TPrintCheckDataSet::FillRecord(TObject* item) {
  auto* check = ObjectAs<tPrintCheckItem>(item);
  if (!check) return false;
  int64_t adjBasic = 0, adjNational = 0;
  for (int32_t i = 0; i < check->GetCurrLines()->Count(); ++i)
    if (auto* line = ObjectAs<TCheckCurrLine>(check->GetCurrLines()->Items(i));
        line && line->FiscRegUnfiscType == fruPrintDiscount) {
      adjBasic = CheckedAdd(adjBasic, line->GetBasicSum().Value());
      adjNational = CheckedAdd(adjNational, line->NationalSum.Value());
    }
  auto total = [&](int32_t index) { return check->GetTotal(index).Value(); };
  SetValue(CheckFieldIndex(0, "CheckUNI"), VarFromInt(check->GetUNI()));
  SetValue(CheckFieldIndex(1, "CloseDateTime"), VarFromDateTime(check->CloseDateTime));
  SetValue(CheckFieldIndex(2, "PrintStation"), VarFromInt(check->iPrintStation));
  SetValue(CheckFieldIndex(3, "CloseStation"), VarFromInt(check->iCloseStation));
  SetValue(CheckFieldIndex(4, "PrintNumber"), VarFromInt(check->PrintNumber));
  SetValue(CheckFieldIndex(5, "SeatNo"), VarFromInt(check->Seat));
  SetValue(CheckFieldIndex(6, "SeatName"), VarFromStr(check->GetSeatName()));
  SetValue(CheckFieldIndex(7, "PaidSum"), Money(CheckedSub(total(tPrintCheckItem::totBasicSum), adjBasic)));
  SetValue(CheckFieldIndex(8, "BindedSum"), Money(CheckedSub(total(tPrintCheckItem::totBindedSum), adjBasic)));
  SetValue(CheckFieldIndex(9, "FiscalSum"), Money(total(tPrintCheckItem::totFiscalSum)));
  SetValue(CheckFieldIndex(10, "PriceListSum"), Money(total(tPrintCheckItem::totPRListSum)));
  SetValue(CheckFieldIndex(11, "DiscountSum"), Money(CheckedAdd(total(tPrintCheckItem::totDiscountSum), adjBasic)));
  SetValue(CheckFieldIndex(12, "TaxSum"), Money(total(tPrintCheckItem::totTaxSum)));
  SetValue(CheckFieldIndex(13, "Drawer"), VarFromInt(check->iDrawer));
  SetValue(CheckFieldIndex(14, "CheckNum"), VarFromInt(check->CheckNum));
  SetValue(CheckFieldIndex(15, "Creator"), VarFromInt(check->iCreator));
  SetValue(CheckFieldIndex(16, "Author"), VarFromInt(check->iAuthor));
  SetValue(CheckFieldIndex(17, "Void"), VarFromInt(check->iVoid));
  SetValue(CheckFieldIndex(18, "BasicRate"), RateToFrac(check->BasicRate.Value()));
  SetValue(CheckFieldIndex(19, "DeleteManager"), VarFromInt(check->iDeleteManager));
  SetValue(CheckFieldIndex(20, "DeleteDateTime"), VarFromDateTime(check->DeleteDateTime));
  SetValue(CheckFieldIndex(21, "NationalSum"), Money(CheckedSub(total(tPrintCheckItem::totNationalSum), adjNational)));
  SetValue(CheckFieldIndex(22, "ExtFiscID"), VarFromStr(std::string(check->ExtFiscID)));
  SetValue(CheckFieldIndex(23, "GuestCount"), VarFromInt(check->GuestCnt));
  // The numbers of the first cancelled check of the order.
  if (const TOrderSessions* root = check->GetRoot())
    for (int32_t i = 0; i < root->GetLineCount(); ++i)
      if (auto* other = ObjectAs<tPrintCheckItem>(root->GetLine(i)); other && other->GetDeleted()) {
        SetValue(CheckFieldIndex(24, "CancelledPrintNumber"), VarFromInt(other->PrintNumber));
        SetValue(CheckFieldIndex(25, "CanceledReceiptNumber"), VarFromInt(other->CheckNum));
        break;
      }
  SetValue(CheckFieldIndex(26, "VoidName"), VarFromStr(check->GetVoid()));
  SetValue(CheckFieldIndex(27, "InvoicePrinted"), VarFromInt(check->InvoicePrinted ? 1 : 0));
  SetValue(CheckFieldIndex(28, "BonusSum"), Money(total(tPrintCheckItem::totBonusSum)));
  SetValue(CheckFieldIndex(29, "Printer"), VarFromInt(check->iPrinter));
  SetValue(CheckFieldIndex(30, "SessionUNI"), VarFromInt(check->GetSession() ? check->GetSession()->GetUNI() : 0));
  SetValue(CheckFieldIndex(31, "CopiesPrinted"), VarFromInt(check->CopiesPrinted));
  SetValue(CheckFieldIndex(32, "GUIDString"), VarFromStr(check->GetGuidString()));
  SetValue(CheckFieldIndex(34, "PayFiscalSum"), Money(total(tPrintCheckItem::totPayFiscalSum)));
  // No receipt address service in this program.
  SetValue(CheckFieldIndex(35, "ReceiptURL"), VarFromStr(std::string()));
  SetValue(CheckFieldIndex(36, "IsPrepayReceipt"), VarFromInt(check->IsPrepayReceipt ? 1 : 0));
  SetValue(CheckFieldIndex(37, "IsLastBill"), VarFromInt(check->IsLastBill ? 1 : 0));
  // Stored layouts read these two as text.
  SetValue(CheckFieldIndex(38, "TaxType"), VarFromStr(std::to_string(check->ReceiptTaxType)));
  SetValue(CheckFieldIndex(39, "FiscDocNumber"), VarFromStr(std::to_string(check->FiscDocNumber)));
  SetValue(CheckFieldIndex(40, "GlobalFiscalID"), VarFromStr(check->GlobalFiscalID));
  if (DataSource && DataSource->FindOnStack(tPrintCheckItem::StaticClass()))
    for (TPayLine* pay : check->GetPayLines()) DataSource->AddObject(pay);
  return true;
}

void TPrintCheckDataSet::FillSample() {
  const int64_t dishes = SumColumn("Dishes", "PRListSum");
  const int64_t discounts = SumColumn("Discounts", "CalcAmount");
  for (int row = 0; row < GetRecCount(); ++row) {
    SetRecNo(row);
    SetValueByName("PaidSum", Money(dishes - discounts));
    SetValueByName("BindedSum", Money(dishes - discounts));
    SetValueByName("PriceListSum", Money(dishes));
    SetValueByName("DiscountSum", Money(discounts));
    SetValueByName("TaxSum", Money(dishes / 10));
    SetValueByName("BasicRate", RateToFrac(SampleRate()));
    SetValueByName("NationalSum", Money(dishes));
  }
  FilledCount = GetRecCount();
  SetRecNo(0);
}

// --- PayBindings

TPayBindingDataSet::TPayBindingDataSet() { ItemClass = tPrintCheckItem::StaticClass(); }

void TPayBindingDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Sale Element";
  AliasInfo = 241;
  RefColNum = 52;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "BindingUNI")->Visible = false;
  f.AddField(VT::vtInteger, "DishUNI")->Visible = false;
  f.AddField(VT::vtInteger, "CurrUNI")->Visible = false;
  f.AddField(VT::vtInteger, "Currency", {}, 52);
  f.AddField(VT::vtInteger, "Dish", {}, 10);
  f.AddField(VT::vtInteger, "Charge", {}, 65);
  f.AddField(VT::vtFrac, "PriceSum", "Price Sum");
  f.AddField(VT::vtFrac, "PaySum", "Pay sum");
  f.AddField(VT::vtFrac, "Quantity");
  f.AddField(VT::vtFrac, "DiscountSum", "Discount Sum")->AliasInfo = "DistrDiscounts";
  f.AddField(VT::vtFrac, "TaxSum", "Tax Sum");
  f.AddField(VT::vtFrac, "TaxesAddedSum", "Added Tax")->AliasInfo = "TaxesAdded";
  f.AddField(VT::vtFrac, "BonusSum");
  f.AddField(VT::vtFrac, "ConsumSum")->AliasInfo = "CONSUMATIONSUM";
  f.AddField(VT::vtString, "StrTag");
}

bool TPayBindingDataSet::FillRecord(TObject* item) {
  auto* check = ObjectAs<tPrintCheckItem>(item);
  if (!check) return false;
  bool wrote = false;
  for (int32_t i = 0; i < check->GetCurrLines()->Count(); ++i) {
    auto* line = ObjectAs<TCheckCurrLine>(check->GetCurrLines()->Items(i));
    if (!line) continue;
    for (const tPayBinding* b : line->GetBindings()) {
      if (wrote) {
        SetRecNo(RecNo() + 1);
        if (RecNo() >= RawRecCount()) SetRawRecCount(RawRecCount() + 100);
      }
      wrote = FillBinding(*line, *b);
    }
  }
  return wrote;
}

bool TPayBindingDataSet::FillBinding(const TCheckCurrLine& line, const tPayBinding& binding) {
  SetValue(CheckFieldIndex(0, "BindingUNI"), VarFromInt(binding.GetUNI()));
  SetValue(CheckFieldIndex(2, "CurrUNI"), VarFromInt(line.GetUNI()));
  SetValue(CheckFieldIndex(3, "Currency"), VarFromInt(line.Sifr));
  if (const TDish* dish = binding.GetDish()) {
    SetValue(CheckFieldIndex(1, "DishUNI"), VarFromInt(dish->GetUNI()));
    SetValue(CheckFieldIndex(4, "Dish"), VarFromInt(dish->Sifr));
  }
  SetValue(CheckFieldIndex(6, "PriceSum"), Money(binding.GetPriceSum().Value()));
  SetValue(CheckFieldIndex(7, "PaySum"), Money(binding.GetPaySum().Value()));
  SetValue(CheckFieldIndex(8, "Quantity"), QuantityToFrac(binding.Quantity.Value()));
  SetValue(CheckFieldIndex(9, "DiscountSum"), Money(binding.GetDistrDiscounts().Value()));
  SetValue(CheckFieldIndex(10, "TaxSum"), Money(binding.GetTaxes()->GetTaxTotal().Value()));
  SetValue(CheckFieldIndex(11, "TaxesAddedSum"), Money(binding.GetTaxesAdded().Value()));
  SetValue(CheckFieldIndex(12, "BonusSum"), Money(binding.BonusSum.Value()));
  SetValue(CheckFieldIndex(13, "ConsumSum"), Money(binding.ConsumationSum.Value()));
  return true;
}

VQ_BEGIN_CLASS(TPrintCheckDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TPayBindingDataSet)
VQ_END_CLASS

}  // namespace vq
