#include "print/data/receiptds.h"

#include <pugixml.hpp>

#include <functional>
#include <initializer_list>
#include <map>

#include "check/dishes.h"
#include "check/midserver.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/paybindings.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "check/visits.h"
#include "domain/settings/parameters.h"
#include "print/data/cardds.h"
#include "print/data/cashds.h"
#include "print/data/discpartds.h"
#include "print/data/dishds.h"
#include "print/data/dishsubds.h"
#include "print/data/dispds.h"
#include "print/data/orderds.h"
#include "print/data/ordersideds.h"
#include "print/data/paymentds.h"
#include "print/data/printcheckds.h"
#include "print/data/reportds.h"
#include "print/data/taxdiscds.h"
#include "print/data/visitds.h"
#include "print/data/xmlrowds.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

void AddNamed(Tvq7PDDataSource& source, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (TPDDataSet* ds = NewReceiptDataSet(name)) source.AddDataSet(ds);
}

struct TLinkRow {
  const char *master, *masterField, *child, *childField;
};

// The links of the receipt set, in their order.
constexpr TLinkRow kReceiptLinks[] = {
    {"Orders", "UVO", "Orders", "UVO"},
    {"Sessions", "SessionUNI", "Sessions", "SessionUNI"},
    {"Modifiers", "Modifier", "Modifiers", "Modifier"},
    {"Consumators", "Consumator", "Consumators", "Consumator"},
    {"Discounts", "Discount", "Discounts", "Discount"},
    {"Voids", "Void", "Voids", "Void"},
    {"PrintChecks", "CheckUNI", "PrintChecks", "CheckUNI"},
    {"PrintChecks", "CheckUNI", "Invoices", "CheckUNI"},
    {"PrintChecks", "SessionUNI", "Sessions", "SessionUNI"},
    {"Taxes", "Tax", "Taxes", "Tax"},
    {"Payments", "PayUNI", "Payments", "PayUNI"},
    {"ComboDishes", "DishUNI", "Dishes", "ComboUNI"},
    {"Dishes", "DishUNI", "Dishes", "ComboUNI"},
    {"Dishes", "DishUNI", "Modifiers", "DishUNI"},
    {"Dishes", "DishUNI", "Voids", "DishUNI"},
    {"Dishes", "DishUNI", "Consumators", "DishUNI"},
    {"Dishes", "DishUNI", "Discounts", "DishUNI"},
    {"Dishes", "SessionUNI", "Sessions", "SessionUNI"},
    {"Dishes", "CheckUNI", "PrintChecks", "CheckUNI"},
    {"Dishes", "DishUNI", "Taxes", "DishUNI"},
    {"Dishes", "DishUNI", "PayBindings", "DishUNI"},
    {"Payments", "CheckUNI", "PrintChecks", "CheckUNI"},
    {"Payments", "SessionUNI", "Sessions", "SessionUNI"},
    {"Payments", "CardCodeLink", "CardInfo", "CardCodeLink"},
    {"Payments", "PAYUNI", "PayBindings", "CurrUNI"},
    {"Sessions", "UVO", "Orders", "UVO"},
    {"Taxes", "DishUNI", "Dishes", "DishUNI"},
    {"Discounts", "DiscountUNI", "Taxes", "ChargeUNI"},
    {"Discounts", "DiscountUNI", "CardAccounts", "DiscountUNI"},
    {"Discounts", "CardCodeLink", "CardInfo", "CardCodeLink"},
    {"Voids", "DishUNI", "Dishes", "DishUNI"},
    {"CardInfo", "CardCodeLink", "CardAccounts", "CardCodeLink"},
    // The child field is not one of PrintChecks'; kept as stored layouts know it.
    {"Invoices", "CheckUNI", "PrintChecks", "UNI"},
    {"OrderWaiters", "UVO", "Orders", "UVO"},
    {"Dishes", "DishUNI", "DishDiscountParts", "DishUNI"},
    {"Discounts", "DiscountUNI", "DishDiscountParts", "DiscountUNI"},
};

// The customer display's links: receipt links 1 to 6, then its own.
constexpr TLinkRow kDisplayLinks[] = {
    {"Payments", "PayUNI", "Payments", "PayUNI"},
    {"ComboDishes", "DishUNI", "Dishes", "ComboUNI"},
    {"Dishes", "DishUNI", "Dishes", "ComboUNI"},
    {"PrintChecks", "CheckUNI", "PrintChecks", "CheckUNI"},
    {"PrintChecks", "CheckUNI", "Invoices", "CheckUNI"},
    {"PrintChecks", "SessionUNI", "Sessions", "SessionUNI"},
    {"Dishes", "DishUNI", "Modifiers", "DishUNI"},
    {"Dishes", "DishUNI", "Voids", "DishUNI"},
    {"Dishes", "DishUNI", "Consumators", "DishUNI"},
    {"Dishes", "DishUNI", "Discounts", "DishUNI"},
    {"Dishes", "SessionUNI", "Sessions", "SessionUNI"},
    {"Payments", "SessionUNI", "Sessions", "SessionUNI"},
    {"Sessions", "UVO", "Orders", "UVO"},
    {"Voids", "DishUNI", "Dishes", "DishUNI"},
};

void AddLinks(TPDDataSource& source, const TLinkRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i)
    source.Links()->AddLink(TMasterTable{rows[i].master}, TMasterField{rows[i].masterField}, TChildTable{rows[i].child},
                            TChildField{rows[i].childField});
}

}  // namespace

TPDDataSet* NewReceiptDataSet(std::string_view name) {
  static const std::map<std::string, std::function<Tvq7PDDataSet*()>, std::less<>> factories = {
      {"ComboDishes", [] { return new TComboDishDataSet; }},
      {"Dishes", [] { return new TDishDataSet; }},
      {"Consumators", [] { return new TConsumDataSet; }},
      {"Orders", [] { return new TOrderDataSet; }},
      {"Modifiers", [] { return new TModiDataSet; }},
      {"Voids", [] { return new TVoidDataSet; }},
      {"Taxes", [] { return new TTaxDataSet; }},
      {"Discounts", [] { return new TDiscountDataSet; }},
      {"Payments", [] { return new TPaymentDataSet; }},
      {"PrintChecks", [] { return new TPrintCheckDataSet; }},
      {"PayBindings", [] { return new TPayBindingDataSet; }},
      {"DiscTaxes", [] { return new TDiscTaxDataSet; }},
      {"CashInOut", [] { return new TCashInOutDataSet; }},
      {"Tip", [] { return new TTipDataSet; }},
      {"ReturnData", [] { return new TReturnDataDataSet; }},
      {"OrderWaiters", [] { return new TOrderWaiterDataSet; }},
      {"Delivery", [] { return new TDeliveryDataSet; }},
      {"BillPay", [] { return new tBillPayDataSet; }},
      {"CashShifts", [] { return new TCashShiftDataSet; }},
      {"CommonShift", [] { return new TCommonShiftDataSet; }},
      {"InterfaceReport", [] { return new TInterfaceReportDataSet; }},
      {"DishRecipe", [] { return new TMenuItemDataSet; }},
      {"AuthResultReport", [] { return new TAuthResDataSet; }},
      {"CustDispState", [] { return new TCustDispStateDataSet; }},
      {"LastItem", [] { return new TLastItemDataSet; }},
      {"TransferOrder", [] { return new TOrderTransferDataSet; }},
      {"DishDiscountParts", [] { return new TDishDiscountPartsDataSet; }},
      {"Sessions", [] { return new TSessionDataSet; }},
      {"Visits", [] { return new TVisitDataSet; }},
      {"VisitGuests", [] { return new TVisitGuestDataSet; }},
      {"CardInfo", [] { return new TCardInfoDataSet; }},
      {"CardAccounts", [] { return new TCardAccountsDataSet; }},
      {"Invoices", [] { return new TInvoiceDataSet; }},
      {"CustomOrderProps", [] { return new TOrderCustomPropDataSet; }},
      {"DishRests", [] { return new TDishRestDataSet; }},
      {"ClockRecs", [] { return new TClockRecDataSet; }},
  };
  const auto it = factories.find(name);
  if (it == factories.end()) return nullptr;
  Tvq7PDDataSet* ds = it->second();
  ds->Setup();
  return ds;
}

void TReceiptDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"Orders", "ReturnData", "CustomOrderProps", "Sessions", "Payments", "VisitGuests", "CardAccounts",
                   "CardInfo", "Delivery", "OrderWaiters", "DishDiscountParts"});
  // Exactly a prepayment source goes without the check lines; its
  // descendants keep them.
  if (ClassType() != TPrePayDataSource::StaticClass())
    AddNamed(*this, {"ComboDishes", "Dishes", "Modifiers", "Voids", "Consumators", "Discounts", "PrintChecks", "Taxes",
                     "DiscTaxes", "Invoices"});
  if (ClassType()->InheritsFrom(TBillDataSource::StaticClass())) AddNamed(*this, {"BillPay"});
  AddNamed(*this, {"PayBindings"});
  AddLinks(*this, kReceiptLinks, std::size(kReceiptLinks));
  Links()->RemoveInvalid(*this);
}

void TReceiptDataSource::FillFromPrintCheck(tPrintCheckItem* check) {
  ScopeExit clear([&] { ClearTaxColumns(); });
  Tvq7PDDataSource::FillFromPrintCheck(check);
  if (check->Seat == 0) return;
  TOrder* order = check->GetSession() ? check->GetSession()->GetOrder() : nullptr;
  TVisit* visit = order ? order->GetVisit() : nullptr;
  // A seat the visit has no guest for leaves the order row as it was written.
  TGuest* guest = visit && visit->GetGuests() ? visit->GetGuests()->GetGuest(check->Seat - 1) : nullptr;
  auto* orders = dynamic_cast<Tvq7PDDataSet*>(DataSetByName("Orders"));
  if (!guest || !orders || orders->RawRecCount() == 0) return;
  orders->SetRecNo(0);
  orders->SetValueByName("FiscOrderState", VarFromInt(static_cast<int64_t>(guest->FiscOrderState)));
}

void TReceiptDataSource::FillSampleData() {
  const std::shared_ptr<TOrder> stub = PrintSampleCheckHook(1);
  // A missing parameter leaves the service classification off.
  if (auto* dishes = dynamic_cast<TDishDataSet*>(DataSetByName("Dishes")))
    dishes->ServiceClassification = GetParameterShortValue(123, 0);
  if (!stub) {
    Tvq7PDDataSource::FillSampleData();
    return;
  }
  Fill(stub.get());
  for (const char* name : {"BillPay", "PrintChecks", "Invoices"}) FillSampleOf(name);
}

void TPrePayDataSource::DefineDataSets() {
  TReceiptDataSource::DefineDataSets();
  AddNamed(*this, {"Orders", "CustomOrderProps", "VisitGuests", "Sessions", "Payments"});
}

void TServPrintDataSource::DefineDataSets() {
  TReceiptDataSource::DefineDataSets();
  if (auto* dishes = dynamic_cast<TDishDataSet*>(DataSetByName("Dishes"))) dishes->NoSort = true;
}

void TCRMDocumentsDataSource::DefineDataSets() {
  TReceiptDataSource::DefineDataSets();
  AddNamed(*this, {"CardInfo", "CardAccounts"});
  // A text that is no XML gives no row element, as no text does.
  pugi::xml_document document;
  const pugi::xml_node row = !DocumentXml.empty() && document.load_string(DocumentXml.c_str())
                                 ? document.document_element().child("DOCUMENTDATA")
                                 : pugi::xml_node();
  auto* rows = new TXMLRowDataSet(row);
  rows->Setup();
  AddDataSet(rows);
}

void TCRMDocumentsDataSource::Fill(TObject* item, TPDFillFilter filter) {
  if (auto* storage = ObjectAs<TCRMDocumentDataStorage>(item); storage && storage->Subject)
    TReceiptDataSource::Fill(storage->Subject, {});
  TReceiptDataSource::Fill(item, std::move(filter));
}

void TCRMDocumentsDataSource::FillSampleData() {
  TReceiptDataSource::FillSampleData();
  FillSampleOf("XMLDynamic");
}

void TCardWithdrawalDataSource::DefineDataSets() {
  TDelReceiptDataSource::DefineDataSets();
  AddNamed(*this, {"CardInfo"});
}

void TVisitDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"Visits", "VisitGuests"});
}

void TDishRestDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"DishRests"});
}

void TInterfaceReportDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"InterfaceReport"});
}

void TAuthResDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"Orders", "CustomOrderProps", "AuthResultReport", "Payments"});
}

void TCardInfoDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"CardInfo", "CardAccounts"});
}

void TClockInOutDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"ClockRecs"});
}

void TDishRecipeDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"DishRecipe"});
}

void TCashInOutDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"CashInOut"});
}

void TCashInOutDataSource::Fill(TObject* item, TPDFillFilter filter) {
  SetFilter(std::move(filter));
  BeginFill();
  ScopeExit end([&] {
    SetFilter({});
    EndFill(false);
  });
  if (auto* check = ObjectAs<tPrintCheckItem>(item)) {
    for (int32_t i = 0; i < check->GetCurrLines()->Count(); ++i) {
      auto* line = ObjectAs<TCheckCurrLine>(check->GetCurrLines()->Items(i));
      if (!line) continue;
      for (TPayLine* pay : line->GetCounted()) AddObject(pay, "CashInOut");
      for (tPayBinding* binding : line->GetBindings())
        if (TDish* dish = binding->GetDish(); dish && dish->GetChargeLine())
          AddObject(dish->GetChargeLine(), "CashInOut");
    }
  } else if (auto* pay = ObjectAs<TPayLine>(item)) {
    if (pay->IsPrepay) AddObject(pay, "CashInOut");
  } else {
    Tvq7PDDataSource::Fill(item, {});
  }
}

void TTipDataSource::Fill(TObject* item, TPDFillFilter filter) {
  SetFilter(std::move(filter));
  BeginFill();
  ScopeExit end([&] {
    SetFilter({});
    EndFill(false);
  });
  if (auto* check = ObjectAs<tPrintCheckItem>(item)) {
    AddObject(check->GetSession() ? check->GetSession()->GetOrder() : nullptr);
    for (int32_t i = 0; i < check->GetCurrLines()->Count(); ++i)
      if (auto* line = ObjectAs<TCheckCurrLine>(check->GetCurrLines()->Items(i)))
        for (tPayBinding* binding : line->GetBindings()) AddObject(binding);
  } else if (auto* charge = ObjectAs<tChargeLine>(item)) {
    AddObject(charge);
  }
}

void TCardDepositDataSource::Fill(TObject* item, TPDFillFilter filter) {
  BeginFill();
  ScopeExit end([&] { EndFill(false); });
  TCashInOutDataSource::Fill(item, std::move(filter));
  if (const std::unique_ptr<TCardInfoObj> card = CardInfoOfCashItem(item)) AddObject(card.get());
}

void TCardWithdrawalDataSource::Fill(TObject* item, TPDFillFilter filter) {
  BeginFill();
  ScopeExit end([&] { EndFill(false); });
  TDelReceiptDataSource::Fill(item, std::move(filter));
  if (const std::unique_ptr<TCardInfoObj> card = CardInfoOfCashItem(item)) AddObject(card.get());
}

void TCardDepositDataSource::DefineDataSets() {
  TCashInOutDataSource::DefineDataSets();
  AddNamed(*this, {"CardInfo"});
}

void TTipDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"Orders", "CustomOrderProps", "VisitGuests", "Tip", "CashInOut"});
}

void TCustDispSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"CustDispState"});
}

void TCustDispSource::Fill(TObject* item, TPDFillFilter filter) {
  BeginFill();
  ScopeExit end([&] { EndFill(false); });
  if (item) AddObject(item, "CustDispState");
  Tvq7PDDataSource::Fill(item, std::move(filter));
}

void TCustDispChStateSource::Fill(TObject* item, TPDFillFilter filter) {
  BeginFill();
  ScopeExit end([&] { EndFill(false); });
  auto* line = ObjectAs<TCheckItem>(item);
  if (auto* order = ObjectAs<TOrder>(item)) {
    AddObject(order, "CustDispState");
    FillFromOrder(order, order->GetSessions());
  } else if (line && line->GetSession()) {
    AddObject(line, "CustDispState");
    AddObject(line, "LastItem");
    FillFromOrder(line->GetSession()->GetOrder(), line->GetRoot());
  } else if (auto* sessions = ObjectAs<TOrderSessions>(item)) {
    if (sessions->GetOrder())
      Fill(sessions->GetOrder());
    else
      AddItems(*sessions);
  } else {
    TCustDispSource::Fill(item, std::move(filter));
  }
}

void TCustDispChStateSource::FillSampleData() {
  const std::shared_ptr<TOrder> stub = PrintSampleCheckHook(1);
  if (!stub) {
    TCustDispSource::FillSampleData();
    return;
  }
  TCheckItem* line = DrawDisplayLine(*stub);
  if (!line) return;
  Fill(line);
  if (const std::shared_ptr<TOrder> second = PrintSampleCheckHook(1)) Fill(second.get());
  for (const char* name : {"BillPay", "PrintChecks", "Invoices"}) FillSampleOf(name);
}

void TCustDispChStateSource::DefineDataSets() {
  TCustDispSource::DefineDataSets();
  AddNamed(*this, {"Orders", "ReturnData", "CustomOrderProps", "VisitGuests", "LastItem", "Sessions", "Payments",
                   "PrintChecks", "Dishes", "Modifiers", "Voids", "Consumators", "Discounts", "CardInfo"});
  AddLinks(*this, kReceiptLinks, 6);
  AddLinks(*this, kDisplayLinks, std::size(kDisplayLinks));
  Links()->RemoveInvalid(*this);
}

void TOrderTransferDataSource::DefineDataSets() {
  TCustDispChStateSource::DefineDataSets();
  AddNamed(*this, {"TransferOrder"});
}

void TCashShiftDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"CashShifts"});
}

void TCommonShiftDataSource::DefineDataSets() {
  Tvq7PDDataSource::DefineDataSets();
  AddNamed(*this, {"CommonShift"});
}

const std::vector<TClass>& ReceiptDataSourceClasses() {
  static const std::vector<TClass> classes = {
      TReceiptDataSource::StaticClass(),       TBillDataSource::StaticClass(),
      TServPrintDataSource::StaticClass(),     TPrePayDataSource::StaticClass(),
      TCashShiftDataSource::StaticClass(),     TCommonShiftDataSource::StaticClass(),
      TDelPrePayDataSource::StaticClass(),     TDelReceiptDataSource::StaticClass(),
      TCashInOutDataSource::StaticClass(),     TReportDataSource::StaticClass(),
      TVoidReceiptDataSource::StaticClass(),   TTipDataSource::StaticClass(),
      TCustDispSource::StaticClass(),          TCustDispChStateSource::StaticClass(),
      TDishRestDataSource::StaticClass(),      TInterfaceReportDataSource::StaticClass(),
      TAuthResDataSource::StaticClass(),       TCardInfoDataSource::StaticClass(),
      TCardDepositDataSource::StaticClass(),   TTerminalAuthDataSource::StaticClass(),
      TVisitDataSource::StaticClass(),         TCardWithdrawalDataSource::StaticClass(),
      TDelReturnDataSource::StaticClass(),     TCRMDocumentsDataSource::StaticClass(),
      TOrderTransferDataSource::StaticClass(), TOrderDataSource::StaticClass(),
      TDishRecipeDataSource::StaticClass(),    TClockInOutDataSource::StaticClass(),
      TReturnDataDataSet::StaticClass(),       TCancelOrderDataSource::StaticClass(),
  };
  return classes;
}

TClass FindReceiptDataSourceClass(std::string_view name) {
  for (TClass cls : ReceiptDataSourceClasses())
    if (SameText(cls->ClassName(), name)) return cls;
  return nullptr;
}

void RegisterReceiptDataSources() {
  StoreCaptions() = true;
  StartPrintData();
  static const bool once = [] {
    for (TClass cls : ReceiptDataSourceClasses()) RegisterClass(cls);
    return true;
  }();
  (void)once;
}

std::vector<std::string> DescribeReceiptDataSources() {
  std::vector<std::string> lines;
  for (TClass cls : ReceiptDataSourceClasses()) {
    std::string line = cls->ClassName() + ":";
    if (cls->InheritsFrom(TPDDataSource::StaticClass()) && cls->CanCreateOwned()) {
      std::unique_ptr<TObject> made(cls->CreateOwned(nullptr));
      auto* source = static_cast<TPDDataSource*>(made.get());
      source->DefineDataSets();
      for (int i = 0; i < source->GetDataSetCount(); ++i) line += (i ? "," : "") + source->GetDataSet(i)->Name();
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

#define VQ_SOURCE_RECORD(Name) \
  VQ_BEGIN_CLASS(Name)         \
  VQ_END_CLASS

VQ_SOURCE_RECORD(TReceiptDataSource)
VQ_SOURCE_RECORD(TBillDataSource)
VQ_SOURCE_RECORD(TTerminalAuthDataSource)
VQ_SOURCE_RECORD(TDelReceiptDataSource)
VQ_SOURCE_RECORD(TVoidReceiptDataSource)
VQ_SOURCE_RECORD(TDelReturnDataSource)
VQ_SOURCE_RECORD(TOrderDataSource)
VQ_SOURCE_RECORD(TCancelOrderDataSource)
VQ_SOURCE_RECORD(TPrePayDataSource)
VQ_SOURCE_RECORD(TDelPrePayDataSource)
VQ_SOURCE_RECORD(TServPrintDataSource)
VQ_SOURCE_RECORD(TCRMDocumentsDataSource)
VQ_SOURCE_RECORD(TCardWithdrawalDataSource)
VQ_SOURCE_RECORD(TVisitDataSource)
VQ_SOURCE_RECORD(TDishRestDataSource)
VQ_SOURCE_RECORD(TInterfaceReportDataSource)
VQ_SOURCE_RECORD(TAuthResDataSource)
VQ_SOURCE_RECORD(TCardInfoDataSource)
VQ_SOURCE_RECORD(TClockInOutDataSource)
VQ_SOURCE_RECORD(TDishRecipeDataSource)
VQ_SOURCE_RECORD(TCashInOutDataSource)
VQ_SOURCE_RECORD(TCardDepositDataSource)
VQ_SOURCE_RECORD(TTipDataSource)
VQ_SOURCE_RECORD(TCustDispSource)
VQ_SOURCE_RECORD(TCustDispChStateSource)
VQ_SOURCE_RECORD(TOrderTransferDataSource)
VQ_SOURCE_RECORD(TCashShiftDataSource)
VQ_SOURCE_RECORD(TCommonShiftDataSource)

#undef VQ_SOURCE_RECORD

}  // namespace vq
