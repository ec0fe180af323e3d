#include "print/data/ordersideds.h"

#include "check/custprops.h"
#include "check/midserver.h"
#include "check/orders.h"
#include "core/text/localize.h"
#include "core/values/fixedfmt.h"
#include "domain/meta/generatedprops.h"
#include "domain/model/itemsof.h"
#include "domain/money/currencies.h"
#include "print/data/checkds.h"
#include "print/data/orderds.h"
#include "print/data/receiptds.h"
#include "rtl/datetime.h"
#include "rtl/format.h"

namespace vq {

namespace {

using VT = TPDVarType;

const char* const kAddressFields[][2] = {{"Country", "Country"},
                                         {"Region", "Region"},
                                         {"City", "City"},
                                         {"Street", "Street"},
                                         {"House", "House"},
                                         {"Building", "Building"},
                                         {"Entry", "Entry"},
                                         {"Intercom", "Intercom"},
                                         {"Floor", "Floor"},
                                         {"Apartments", "Apartments"},
                                         {"AddrDopInfo", "Comment to address"},
                                         {"MetroStation", "Metro Station"},
                                         {"ZipCode", "Zip Code"}};

void AddAddressFields(TPDFieldDefs& f) {
  for (const auto& field : kAddressFields)
    f.AddField(VT::vtString, field[0], std::string(field[0]) == field[1] ? std::string() : field[1]);
}

// The name of a currency's rate class; empty without one.
std::string RateClassName(const TCurrency& currency) {
  const TReferentItem* rateClass =
      currency.FRateClass ? RefItemOf<TReferentItem>(kRateClassesRefNo, currency.FRateClass) : nullptr;
  return rateClass ? const_cast<TReferentItem*>(rateClass)->GetCaption(false) : std::string();
}

}  // namespace

// --- ReturnData

TReturnDataDataSet::TReturnDataDataSet() { ItemClass = TReturnOrderData::StaticClass(); }

void TReturnDataDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "ReturnData";
  AliasInfo = 278;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Station", {}, 71)->AliasInfo = "ReturnStationID";
  f.AddField(VT::vtInteger, "CheckNum", "Check number")->AliasInfo = "ReturnCheckNum";
  f.AddField(VT::vtDateTime, "DateTime")->AliasInfo = "ReturnCheckDateTime";
  f.AddField(VT::vtInteger, "PrintNumber", "Print number")->AliasInfo = "ReturnPrintNumber";
  f.AddField(VT::vtInteger, "FiscDocNumber", "Fiscal document number")->AliasInfo = "ReturnFiscDocNumber";
  f.AddField(VT::vtString, "ExtFiscID", "Fiscal Reg. ID")->AliasInfo = "ReturnExtFiscID";
  f.AddField(VT::vtInteger, "Reason", {}, 90)->AliasInfo = "ReturnReasonID";
  f.AddField(VT::vtString, "OrderXML");
  f.AddField(VT::vtString, "GlobalFiscalID")->AliasInfo = "ReturnGlobalFiscalID";
  f.AddField(VT::vtString, "GuidString")->AliasInfo = "ReturnGuidString";
}

bool TReturnDataDataSet::AcceptsItem(TObject* item) const {
  auto* order = ObjectAs<TOrder>(item);
  return order && order->HasFlag(ofInverted);
}

bool TReturnDataDataSet::FillRecord(TObject* item) {
  auto* order = ObjectAs<TOrder>(item);
  const TReturnOrderData* data = order && order->HasFlag(ofInverted) ? order->GetReturnData() : nullptr;
  if (!data) return false;
  SetValue(CheckFieldIndex(0, "Station"), VarFromInt(data->ReturnStationID));
  SetValue(CheckFieldIndex(1, "CheckNum"), VarFromInt(data->ReturnCheckNum));
  SetValue(CheckFieldIndex(2, "DateTime"), VarFromDateTime(data->ReturnCheckDateTime));
  SetValue(CheckFieldIndex(3, "PrintNumber"), VarFromInt(data->ReturnPrintNumber));
  SetValue(CheckFieldIndex(4, "FiscDocNumber"), VarFromInt(data->ReturnFiscDocNumber));
  SetValue(CheckFieldIndex(5, "ExtFiscID"), VarFromStr(data->ReturnExtFiscID));
  SetValue(CheckFieldIndex(6, "Reason"), VarFromInt(data->ReturnReasonID));
  SetValue(CheckFieldIndex(7, "OrderXML"), VarFromStr(data->ReturnOrderXML));
  SetValue(CheckFieldIndex(8, "GlobalFiscalID"), VarFromStr(data->ReturnGlobalFiscalID));
  SetValue(CheckFieldIndex(9, "GuidString"), VarFromStr(data->ReturnGuidString));
  return true;
}

// --- OrderWaiters

TOrderWaiterDataSet::TOrderWaiterDataSet() { ItemClass = TOtherWaiter::StaticClass(); }

void TOrderWaiterDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Order Waiters";
  RefColNum = 63;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtFrac, "UVO");
  f.AddField(VT::vtInteger, "Waiter", {}, 63);
  f.AddField(VT::vtString, "StrTag");
}

bool TOrderWaiterDataSet::FillRecord(TObject* item) {
  auto* waiter = ObjectAs<TOtherWaiter>(item);
  if (!waiter) return false;
  // Declared a frac, written as the 64-bit identity stored layouts read.
  SetValue(CheckFieldIndex(0, "UVO"), VarFromInt(waiter->UVO));
  SetValue(CheckFieldIndex(1, "Waiter"), VarFromInt(waiter->Ident));
  return true;
}

// --- Delivery

void TDeliveryDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Delivery";
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtDateTime, "CreationTime", "Creation Time");
  f.AddField(VT::vtDateTime, "TravelTime", "Travel Time");
  f.AddField(VT::vtDateTime, "DeliveryTime", "Delivery Time");
  f.AddField(VT::vtString, "ZoneName", "Zone Name");
  f.AddField(VT::vtDateTime, "ForwarderSendTime", "Forwarder Send Time");
  f.AddField(VT::vtDateTime, "ForwarderReturnTime", "Forwarder Return Time");
  f.AddField(VT::vtDateTime, "ActualDeliveryTime", "Actual Delivery Time");
  AddAddressFields(f);
}

bool TDeliveryDataSet::AcceptsItem(TObject* item) const {
  auto* order = ObjectAs<TOrder>(item);
  return order && order->HasFlag(ofDelivery);
}

bool TDeliveryDataSet::FillRecord(TObject* item) {
  if (!AcceptsItem(item)) return false;
  auto* order = static_cast<TOrder*>(item);
  if (RecNo() >= RawRecCount()) SetRawRecCount(RawRecCount() + 1);
  SetValueByName("CreationTime", VarFromDateTime(order->DeliveryStartTime));
  SetValueByName("TravelTime", VarFromDateTime(order->TravelTime));
  SetValueByName("DeliveryTime", VarFromDateTime(order->DeliveryTime));
  SetValueByName("ForwarderSendTime", VarFromDateTime(order->ForwarderSendTime));
  SetValueByName("ForwarderReturnTime", VarFromDateTime(order->ForwarderReturnTime));
  SetValueByName("ActualDeliveryTime", VarFromDateTime(order->RealDeliveryTime));
  SetValueByName("ZoneName", VarFromStr(order->ZoneName));
  return true;
}

void TDeliveryDataSet::FillSample() {
  const double t = RoundToMinute(Now()).Value();
  const double hour = 1.0 / 24;
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("CreationTime", VarFromDateTime(TDateTime(t)));
  SetValueByName("TravelTime", VarFromDateTime(TDateTime(t + 2 * hour)));
  SetValueByName("DeliveryTime", VarFromDateTime(TDateTime(t + 3 * hour)));
  SetValueByName("ForwarderSendTime", VarFromDateTime(TDateTime(t + 2 * hour)));
  SetValueByName("ForwarderReturnTime", VarFromDateTime(TDateTime(t + 3 * hour)));
  SetValueByName("ActualDeliveryTime", VarFromDateTime(TDateTime(t + 4 * hour)));
  SetValueByName("ZoneName", VarFromStr(Translate("Zone 1")));
  for (const auto& field : kAddressFields) SetValueByName(field[0], VarFromStr(Translate(field[1])));
  FilledCount = 1;
}

// --- BillPay

void tBillPayDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Bill Pay";
  RefColNum = kCurrenciesRefNo;
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Currency", {}, kCurrenciesRefNo);
  f.AddField(VT::vtString, "ISO");
  f.AddField(VT::vtInteger, "CurrencyType", "Currency type", 50);
  f.AddField(VT::vtFrac, "OriginalSum", "Original sum");
  f.AddField(VT::vtFrac, "FiscalSum", "Fiscal Sum");
  f.AddField(VT::vtFrac, "PriceListSum", "Price list sum");
  f.AddField(VT::vtFrac, "DiscountSum", "Discount sum");
  f.AddField(VT::vtFrac, "TaxSum", "Tax sum");
  f.AddField(VT::vtFrac, "Rate");
  f.AddField(VT::vtBoolean, "FullyPaid", "Fully paid");
  f.AddField(VT::vtString, "StrTag");
}

void tBillPayDataSet::FillSample() {
  const std::vector<TCurrency*> currencies = RefItemsOf<TCurrency>(kCurrenciesRefNo);
  SetRawRecCount(static_cast<int32_t>(currencies.size()));
  SetRecNo(0);
  const int64_t dishes = SumColumn("Dishes", "PRListSum");
  const int64_t discounts = SumColumn("Discounts", "CalcAmount");
  const int64_t due = dishes - discounts;
  int rows = 0;
  for (TCurrency* currency : currencies) {
    if (!currency->FFlags.Contains(cfPrintInPrecheck)) continue;
    const TCurrencyType* type = currency->GetCurrencyType();
    int64_t amount = due;
    if (PrintSampleDraw(2) == 0 && type && type->FCurrencyFormat != pltCash) amount = 0;
    const int64_t rate = currency->GetRate().Value();
    auto converted = [&](int64_t value) {
      return MoneyToFracChecked(ConvertSumByRatesReverse(value, SampleRate(), rate, currency->FRoundMethod));
    };
    SetRecNo(rows);
    SetValueByName("Currency", VarFromInt(currency->GetIdent()));
    SetValueByName("ISO", VarFromStr(RateClassName(*currency)));
    SetValueByName("CurrencyType", VarFromInt(type ? type->GetIdent() : 0));
    SetValueByName("OriginalSum", converted(amount));
    SetValueByName("FiscalSum", converted(amount));
    SetValueByName("PriceListSum", converted(dishes));
    SetValueByName("DiscountSum", converted(discounts));
    SetValueByName("TaxSum", converted(dishes / 10));
    SetValueByName("Rate", RateToFrac(rate));
    SetValueByName("FullyPaid", VarFromBool(amount == due));
    ++rows;
  }
  FilledCount = rows;
  SetRawRecCount(rows);
  SetRecNo(0);
}

// --- Invoices

TInvoiceDataSet::TInvoiceDataSet() { ItemClass = TInvoice::StaticClass(); }

void TInvoiceDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Invoices";
  AliasInfo = 251;
  TPDFieldDefs& f = *FieldDefs();
  for (const char* name : {"RegNo", "Name", "Address", "ExtraInfo", "Comment", "InvoiceNum"})
    f.AddField(VT::vtString, name);
  f.AddField(VT::vtDateTime, "DateTime");
  f.AddField(VT::vtBoolean, "Printed");
  f.AddField(VT::vtInteger, "CheckUNI")->Visible = false;
  AddAddressFields(f);
  f.AddField(VT::vtString, "StrTag");
}

bool TInvoiceDataSet::FillRecord(TObject* item) {
  auto* invoice = ObjectAs<TInvoice>(item);
  if (!invoice) return false;
  const int at = RecNo();
  if (Locate(CheckFieldIndex(5, "InvoiceNum"), VarFromStr(invoice->InvoiceNum.Value()))) {
    SetRecNo(at);
    return false;
  }
  SetValue(CheckFieldIndex(0, "RegNo"), VarFromStr(invoice->RegNo.Value()));
  SetValue(CheckFieldIndex(1, "Name"), VarFromStr(invoice->Name.Value()));
  SetValue(CheckFieldIndex(2, "Address"), VarFromStr(invoice->Address.Value()));
  SetValue(CheckFieldIndex(3, "ExtraInfo"), VarFromStr(invoice->ExtraInfo.Value()));
  SetValue(CheckFieldIndex(4, "Comment"), VarFromStr(invoice->Comment.Value()));
  SetValue(CheckFieldIndex(5, "InvoiceNum"), VarFromStr(invoice->InvoiceNum.Value()));
  SetValue(CheckFieldIndex(6, "DateTime"), VarFromDateTime(invoice->DateTime));
  SetValue(CheckFieldIndex(7, "Printed"), VarFromBool(invoice->GetPrinted()));
  SetValue(CheckFieldIndex(8, "CheckUNI"), VarFromInt(invoice->CheckUNI));
  const std::string parts[] = {invoice->Country.Value(),
                               invoice->Region.Value(),
                               invoice->City.Value(),
                               invoice->Street.Value(),
                               invoice->House.Value(),
                               invoice->Building.Value(),
                               invoice->Entry.Value(),
                               invoice->Intercom.Value(),
                               invoice->Floor.Value(),
                               invoice->Apartments.Value(),
                               invoice->AddrDopInfo.Value(),
                               invoice->MetroStation.Value(),
                               invoice->ZipCode};
  for (size_t i = 0; i < std::size(parts); ++i)
    SetValue(CheckFieldIndex(9 + int(i), kAddressFields[i][0]), VarFromStr(parts[i]));
  return true;
}

void TInvoiceDataSet::FillSample() {
  SetRawRecCount(1);
  SetRecNo(0);
  SetValueByName("RegNo", VarFromStr("123456"));
  SetValueByName("Name", VarFromStr("Entity Name"));
  SetValueByName("Address", VarFromStr("Entity Address"));
  SetValueByName("ExtraInfo", VarFromStr("Entity Extra Info"));
  SetValueByName("Comment", VarFromStr("Comment"));
  SetValueByName("InvoiceNum", VarFromStr(std::to_string(PrintSampleDraw(1000))));
  SetValueByName("DateTime", VarFromDateTime(Now()));
  SetValueByName("Printed", VarFromBool(false));
  TPDDataSet* checks = DataSource ? DataSource->DataSetByName("PrintChecks") : nullptr;
  if (checks && checks->GetRecCount() > 0) SetValueByName("CheckUNI", checks->GetValueByName("CheckUNI"));
  for (const auto& field : kAddressFields) SetValueByName(field[0], VarFromStr(Translate(field[1])));
  FilledCount = 1;
}

// --- CustomOrderProps

TOrderCustomPropDataSet::TOrderCustomPropDataSet() { ItemClass = TCustomProp::StaticClass(); }

void TOrderCustomPropDataSet::DefineFields() {
  FieldDefs()->Clear();
  Caption = "Custom order properties";
  TPDFieldDefs& f = *FieldDefs();
  f.AddField(VT::vtInteger, "Prop", "Extended Property Type", kGeneratedPropTypesRefNo);
  for (const char* name : {"Name", "Value", "RawValue", "Value_Utf8"}) f.AddField(VT::vtString, name);
}

bool TOrderCustomPropDataSet::FillRecord(TObject* item) {
  auto* prop = ObjectAs<TCustomProp>(item);
  if (!prop) return false;
  if (TGeneratedPropType* type = prop->GetPropType())
    SetValue(CheckFieldIndex(0, "Prop"), VarFromInt(type->GetIdent()));
  SetValue(CheckFieldIndex(1, "Name"), VarFromStr(prop->PropName));
  SetValue(CheckFieldIndex(2, "Value"), VarFromStr(prop->GetDisplayValue()));
  SetValue(CheckFieldIndex(3, "RawValue"), VarFromStr(prop->Value));
  SetValue(CheckFieldIndex(4, "Value_Utf8"), VarFromStr(prop->Value_UTF8));
  return true;
}

void TOrderCustomPropDataSet::FillSample() {
  const int32_t rows = PrintSampleDraw(5) + 1;
  SetRawRecCount(rows);
  for (int32_t row = 0; row < rows; ++row) {
    SetRecNo(row);
    SetValueByName("Prop", VarFromInt(RandomActiveIdent(kGeneratedPropTypesRefNo)));
    SetValueByName("Name", VarFromStr(Format("Prop%d", {row})));
    const int32_t tens = PrintSampleDraw(10);
    const VarType value = VarFromStr(std::to_string(tens * 10 + 10 + PrintSampleDraw(10)));
    for (const char* field : {"Value", "RawValue", "Value_Utf8"}) SetValueByName(field, value);
  }
  FilledCount = rows;
  SetRecNo(0);
}

VQ_BEGIN_CLASS(TInvoiceDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TOrderCustomPropDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TReturnDataDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TOrderWaiterDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(TDeliveryDataSet)
VQ_END_CLASS

VQ_BEGIN_CLASS(tBillPayDataSet)
VQ_END_CLASS

}  // namespace vq
