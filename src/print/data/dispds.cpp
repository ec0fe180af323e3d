#include "print/data/dispds.h"

#include "check/dishes.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "core/text/datalangs.h"
#include "core/values/fixedfmt.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "print/data/checkds.h"
#include "print/data/dshelpers.h"
#include "print/data/receiptds.h"
#include "refs/items/referent.h"
#include "rtl/checkedint.h"

namespace vq {

namespace {

using VT = TPDVarType;

constexpr int32_t kMaxDraws = 1000;

int64_t MoneyAtRate(int64_t value, int64_t rate) { return MoneyByRate(value, rate, rrMath); }

bool IsDisplayLine(TObject* item) {
  return ObjectAs<TDish>(item) || ObjectAs<tPrintCheckItem>(item) || ObjectAs<TPayLine>(item);
}

std::string DataText(const std::string& text, bool alternative) {
  std::string result;
  TranslateDataText(text, alternative, result);
  return result;
}

// The dish a charge line is charged on: in its session, else in the check.
TDish* ChargedDish(const tChargeLine& line) { return line.GetChargeDish(); }

}  // namespace

TCheckItem* DrawDisplayLine(TOrder& order) {
  const TOrderSessions* sessions = order.GetSessions();
  const int32_t count = sessions ? sessions->GetLineCount() : 0;
  if (count == 0) return nullptr;
  for (int draw = 0; draw < kMaxDraws; ++draw)
    if (TCheckItem* line = sessions->GetLine(PrintSampleDraw(count)); IsDisplayLine(line)) return line;
  for (int32_t i = 0; i < count; ++i)
    if (TCheckItem* line = sessions->GetLine(i); IsDisplayLine(line)) return line;
  return nullptr;
}

// --- CustDispState

void TCustDispStateDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "CustDispState";
  OneRowDataset = true;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Station", {}, 71);
  f.AddField(VT::vtInteger, "Operator", {}, 63);
  f.AddField(VT::vtInteger, "Situation");
  f.AddField(VT::vtString, "Comment");
  f.AddField(VT::vtInteger, "CurrentSelectorCode", "Current selector");
  f.AddField(VT::vtInteger, "SelectorObjectCode", "Selector object");
  f.AddField(VT::vtString, "SelectorObjectType", "Selector object type");
  f.AddField(VT::vtString, "StrTag");
}

void TCustDispStateDataSet::FillSample() {
  auto codeOf = [](int32_t refNo) {
    TReferentItem* item = RandomActiveItem(refNo);
    return item ? item->GetItemCode() : 0;
  };
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("Station", VarFromInt(RandomActiveIdent(71)));
  SetValueByName("Operator", VarFromInt(RandomActiveIdent(63)));
  SetValueByName("Situation", VarFromInt(PrintSampleDraw(10)));
  SetValueByName("Comment", VarFromStr("Comment"));
  SetValueByName("CurrentSelectorCode", VarFromInt(codeOf(28)));
  SetValueByName("SelectorObjectCode", VarFromInt(codeOf(15)));
  SetValueByName("SelectorObjectType", VarFromStr("Modi group"));
  FilledCount = 1;
}

// --- LastItem

TLastItemDataSet::TLastItemDataSet() { ItemClass = TCheckItem::StaticClass(); }

void TLastItemDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "LastItem";
  OneRowDataset = true;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtString, "Name");
  f.AddField(VT::vtString, "AltName");
  f.AddField(VT::vtInteger, "Code");
  f.AddField(VT::vtInteger, "SeatNo");
  f.AddField(VT::vtString, "SeatName", "Seat name");
  f.AddField(VT::vtFrac, "Quantity");
  f.AddField(VT::vtFrac, "Price");
  f.AddField(VT::vtFrac, "PRListSum", "Price list sum");
  f.AddField(VT::vtFrac, "NationalSum", "National Sum");
  f.AddField(VT::vtFrac, "NationalPrice", "National price");
  f.AddField(VT::vtString, "ShortName", "Short name");
  f.AddField(VT::vtString, "AltShortName", "Alt Short name");
  f.AddField(VT::vtFrac, "BasicPaySum", "Basic pay sum");
  f.AddField(VT::vtFrac, "NationalPaySum", "National pay sum");
  f.AddField(VT::vtFrac, "BasicRate", "Basic Rate");
  f.AddField(VT::vtFrac, "TotBindedSum", "Total Binded sum");
  f.AddField(VT::vtFrac, "TotPaidSum", "Total Paid sum");
  f.AddField(VT::vtFrac, "TotToPaySum", "Sum to pay");
  f.AddField(VT::vtFrac, "TotPriceListSum", "Total Price list sum");
  f.AddField(VT::vtFrac, "TotDiscountSum", "Total Discount sum");
  f.AddField(VT::vtFrac, "TotTaxSum", "Total Tax sum");
  f.AddField(VT::vtFrac, "TotNationalToPay", "Total National To Pay");
  f.AddField(VT::vtFrac, "TotNationalPaid", "Total National Paid");
  f.AddField(VT::vtInteger, "JustAdded", "Just added")->Visible = false;
  f.AddField(VT::vtInteger, "UNI");
  f.AddField(VT::vtString, "PayOrChange", "Pay or change label");
  f.AddField(VT::vtString, "AltPayOrChange", "Alt Pay or change label");
  f.AddField(VT::vtInteger, "LastAddedUNI", "Last added UNI");
  f.AddField(VT::vtString, "StrTag");
}

bool TLastItemDataSet::AcceptsItem(TObject* item) const {
  return Tvq7PDDataSet::AcceptsItem(item) && !ObjectAs<TOrder>(item) && GetRecCount() == 0;
}

bool TLastItemDataSet::FillRecord(TObject* object) {
  auto* item = ObjectAs<TCheckItem>(object);
  if (RecNo() != 0 || !item || ObjectAs<TOrder>(object)) return false;
  TReferentItem* ref = item->GetRefItem();
  if (ref) SetValue(CheckFieldIndex(2, "Code"), VarFromInt(ref->GetItemCode()));
  const int64_t seat = item->GetValue("Seat", 0);
  SetValue(CheckFieldIndex(3, "SeatNo"), VarFromInt(seat));
  SetValue(CheckFieldIndex(4, "SeatName"), VarFromStr(item->GetSeatName()));

  const TOrderSession* session = item->GetSession();
  const TOrder* order = session ? session->GetOrder() : nullptr;
  const TCurrency* basic = order ? RefItemOf<TCurrency>(kCurrenciesRefNo, order->iBasicCurrency) : nullptr;
  int64_t rate = basic ? const_cast<TCurrency*>(basic)->GetRate().Value() : 10000;
  const tPrintCheckItem* check = ObjectAs<tPrintCheckItem>(object);
  if (auto* pay = ObjectAs<TPayLine>(object)) check = pay->GetPrintCheck();
  const tPayBindings* bindings = nullptr;
  if (check) {
    rate = check->BasicRate.Value();
  } else {
    if (auto* dish = ObjectAs<TDish>(object)) bindings = dish->GetPayBindings();
    if (auto* charge = ObjectAs<tChargeLine>(object))
      if (TDish* dish = ChargedDish(*charge)) bindings = dish->GetPayBindings();
    if (bindings && bindings->Count() > 0)
      if (const tPayBinding* first = bindings->Binding(0);
          first && first->GetCurrLine() && first->GetCurrLine()->GetPrintCheck())
        rate = first->GetCurrLine()->GetPrintCheck()->BasicRate.Value();
  }
  SetValue(CheckFieldIndex(14, "BasicRate"), RateToFrac(rate));
  if (bindings) {
    int64_t paid = 0;
    for (int32_t i = 0; i < bindings->Count(); ++i)
      if (const tPayBinding* b = bindings->Binding(i); b && b->GetState() != disClosed)
        paid = CheckedAdd(paid, b->GetPaySum().Value());
    SetValue(CheckFieldIndex(12, "BasicPaySum"), Money(paid));
    SetValue(CheckFieldIndex(13, "NationalPaySum"), Money(MoneyAtRate(paid, rate)));
  }
  SetValue(CheckFieldIndex(24, "UNI"), VarFromInt(item->GetUNI()));
  if (const TOrderSessions* root = item->GetRoot()) {
    SetValue(CheckFieldIndex(27, "LastAddedUNI"), VarFromInt(root->LastAddedUNI));
    SetValue(CheckFieldIndex(23, "JustAdded"), VarFromInt(root->LastAddedUNI == item->GetUNI() ? 1 : 0));
  }

  if (auto* dish = ObjectAs<TDish>(object)) {
    const int64_t national = MoneyAtRate(dish->PRListSum.Value(), rate);
    const int64_t quantity = dish->GetQuantity().Value();
    SetValue(CheckFieldIndex(0, "Name"), VarFromStr(dish->GetPrintName(false)));
    SetValue(CheckFieldIndex(1, "AltName"), VarFromStr(dish->GetPrintName(true)));
    SetValue(CheckFieldIndex(5, "Quantity"), QuantityToFrac(quantity));
    if (quantity != 0) {
      SetValue(CheckFieldIndex(6, "Price"),
               Money(MulDivMoneyByQuantities(dish->PRListSum.Value(), 1000, quantity, rrMath)));
      SetValue(CheckFieldIndex(9, "NationalPrice"), Money(MulDivMoneyByQuantities(national, 1000, quantity, rrMath)));
    } else {
      SetValue(CheckFieldIndex(6, "Price"), Money(dish->Price.Value()));
      SetValue(CheckFieldIndex(9, "NationalPrice"), Money(MoneyAtRate(dish->Price.Value(), rate)));
    }
    SetValue(CheckFieldIndex(7, "PRListSum"), Money(dish->PRListSum.Value()));
    SetValue(CheckFieldIndex(8, "NationalSum"), Money(national));
    const TVQ7MenuItem* menuItem = dish->GetMenuItem();
    SetValue(CheckFieldIndex(10, "ShortName"),
             VarFromStr(menuItem ? std::string(menuItem->FShortName) : std::string()));
    SetValue(CheckFieldIndex(11, "AltShortName"),
             VarFromStr(menuItem ? std::string(menuItem->FAltShortName) : std::string()));
  } else {
    if (ref) {
      SetValue(CheckFieldIndex(0, "Name"), VarFromStr(ref->GetNameWithFallback(false)));
      SetValue(CheckFieldIndex(10, "ShortName"), VarFromStr(ref->GetNameWithFallback(false)));
      SetValue(CheckFieldIndex(1, "AltName"), VarFromStr(ref->GetNameWithFallback(true)));
      SetValue(CheckFieldIndex(11, "AltShortName"), VarFromStr(ref->GetNameWithFallback(true)));
    }
    if (auto* charge = ObjectAs<tChargeLine>(object)) {
      SetValue(CheckFieldIndex(6, "Price"), Money(charge->CalcAmount.Value()));
      SetValue(CheckFieldIndex(7, "PRListSum"), Money(charge->CalcAmount.Value()));
      SetValue(CheckFieldIndex(8, "NationalSum"), Money(MoneyAtRate(charge->CalcAmount.Value(), rate)));
      SetValue(CheckFieldIndex(9, "NationalPrice"), Money(MoneyAtRate(charge->CalcAmount.Value(), rate)));
    } else if (auto* discount = ObjectAs<TDiscountItem>(object)) {
      SetValue(CheckFieldIndex(12, "BasicPaySum"), Money(discount->CalcAmount.Value()));
      SetValue(CheckFieldIndex(13, "NationalPaySum"), Money(MoneyAtRate(discount->CalcAmount.Value(), rate)));
    }
  }

  auto total = [](const tPrintCheckItem& c, int32_t index) { return c.GetTotal(index).Value(); };
  if (check) {
    int64_t changeBasic = 0, changeNational = 0;
    for (const TPayLine* pay : check->GetPayLines())
      if (pay && pay->GetBasicSum().Value() < 0) {
        changeBasic = CheckedAdd(changeBasic, pay->GetBasicSum().Value());
        changeNational = CheckedAdd(changeNational, pay->NationalSum.Value());
      }
    const int64_t toPay = total(*check, tPrintCheckItem::totToPaySum);
    const int64_t nationalToPay = MoneyAtRate(toPay, check->BasicRate.Value());
    SetValue(CheckFieldIndex(15, "TotBindedSum"), Money(total(*check, tPrintCheckItem::totBindedSum)));
    SetValue(CheckFieldIndex(16, "TotPaidSum"),
             Money(CheckedSub(total(*check, tPrintCheckItem::totBasicSum), changeBasic)));
    SetValue(CheckFieldIndex(18, "TotPriceListSum"), Money(total(*check, tPrintCheckItem::totPRListSum)));
    SetValue(CheckFieldIndex(19, "TotDiscountSum"), Money(total(*check, tPrintCheckItem::totDiscountSum)));
    SetValue(CheckFieldIndex(20, "TotTaxSum"), Money(total(*check, tPrintCheckItem::totTaxSum)));
    SetValue(CheckFieldIndex(22, "TotNationalPaid"),
             Money(CheckedSub(total(*check, tPrintCheckItem::totNationalSum), changeNational)));
    if (toPay != 0) {
      SetValue(CheckFieldIndex(17, "TotToPaySum"), Money(toPay));
      SetValue(CheckFieldIndex(21, "TotNationalToPay"), Money(nationalToPay));
    } else {
      SetValue(CheckFieldIndex(17, "TotToPaySum"), Money(CheckedAdd(toPay, changeBasic)));
      SetValue(CheckFieldIndex(21, "TotNationalToPay"), Money(CheckedAdd(nationalToPay, changeNational)));
    }
    const char* label = toPay > 0 ? "To pay :" : CheckedAdd(toPay, changeNational) < 0 ? "Change :" : nullptr;
    if (label) {
      SetValue(CheckFieldIndex(25, "PayOrChange"), VarFromStr(DataText(label, false)));
      SetValue(CheckFieldIndex(26, "AltPayOrChange"), VarFromStr(DataText(label, true)));
    }
  } else if (const TOrderSessions* root = item->GetRoot()) {
    for (int32_t i = 0; i < root->GetLineCount(); ++i) {
      auto* other = ObjectAs<tPrintCheckItem>(root->GetLine(i));
      if (!other || other->GetDeleted()) continue;
      const int64_t toPay = total(*other, tPrintCheckItem::totToPaySum);
      AddToValue(CheckFieldIndex(15, "TotBindedSum"), Money(total(*other, tPrintCheckItem::totBindedSum)));
      AddToValue(CheckFieldIndex(16, "TotPaidSum"), Money(total(*other, tPrintCheckItem::totBasicSum)));
      AddToValue(CheckFieldIndex(17, "TotToPaySum"), Money(toPay));
      AddToValue(CheckFieldIndex(18, "TotPriceListSum"), Money(total(*other, tPrintCheckItem::totPRListSum)));
      AddToValue(CheckFieldIndex(19, "TotDiscountSum"), Money(total(*other, tPrintCheckItem::totDiscountSum)));
      AddToValue(CheckFieldIndex(20, "TotTaxSum"), Money(total(*other, tPrintCheckItem::totTaxSum)));
      AddToValue(CheckFieldIndex(21, "TotNationalToPay"), Money(MoneyAtRate(toPay, other->BasicRate.Value())));
      AddToValue(CheckFieldIndex(22, "TotNationalPaid"), Money(total(*other, tPrintCheckItem::totNationalSum)));
    }
  }
  return true;
}

void TLastItemDataSet::FillSample() {
  const std::shared_ptr<TOrder> stub = PrintSampleCheckHook(1);
  TCheckItem* line = stub ? DrawDisplayLine(*stub) : nullptr;
  if (!line) return;
  SetRawRecCount(1);
  SetRecNo(0);
  if (FillRecord(line)) FilledCount = 1;
}

// --- TransferOrder

void TOrderTransferDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Transfer";
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "FromTable", "From Table", 55);
  f.AddField(VT::vtInteger, "ToTable", "To Table", 55);
  f.AddField(VT::vtString, "StrTag");
}

void TOrderTransferDataSet::FillSample() {
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("FromTable", VarFromInt(RandomActiveIdent(55)));
  SetValueByName("ToTable", VarFromInt(RandomActiveIdent(55)));
  FilledCount = 1;
}

VQ_BEGIN_CLASS(TCustDispStateDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TLastItemDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TOrderTransferDataSet)
VQ_END_CLASS

}  // namespace vq
