// What the manager's editors of printing and settings show on the demo
// chain: printer purposes, documents with their layouts, a printing scheme
// with a view group and details, the daily report's cube; system
// parameters in groups, with exceptions.
#include "domain/halls/restaurants.h"
#include "domain/halls/screenforms.h"
#include "domain/menu/menuitems.h"
#include "domain/meta/classinfos.h"
#include "domain/meta/enumregistry.h"
#include "domain/money/currencybans.h"
#include "domain/money/discounts.h"
#include "domain/olap/olapitems.h"
#include "domain/periphery/receipts.h"
#include "domain/periphery/smallcolls.h"
#include "domain/settings/parameters.h"
#include "domain/settings/paramexceptions.h"
#include "domain/staff/employees.h"
#include "domain/stations/devicelookup.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "refserv/demo/demoitem.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

struct TDemoDocument {
  int32_t Ident;
  const char* Name;
  bool Fiscal, Report;
  int32_t Base;
  // The data source class that feeds the document's layouts.
  const char* DataSource;
};
// Bill (2) and the service and internal prints (3, 14) the schemes never
// offer, the kitchen order (31) with a copy under it, a fiscal receipt and
// the daily report. Kitchen and internal prints are service prints.
constexpr TDemoDocument kDocuments[] = {
    {kDemoBillDocument, "Bill", false, false, 0, "TBillDataSource"},
    {kDemoServiceDocument, "Service print", false, false, 0, "TServPrintDataSource"},
    {kDemoInternalDocument, "Internal print", false, false, 0, "TServPrintDataSource"},
    {kDemoKitchenDocument, "Kitchen order", false, false, 0, "TServPrintDataSource"},
    {kDemoFiscalDocument, "Fiscal receipt", true, false, 0, "TReceiptDataSource"},
    {kDemoReportDocument, "Daily sales report", false, true, 0, "TReportDataSource"},
    {kDemoKitchenCopyDocument, "Kitchen copy", false, false, kDemoKitchenDocument, "TServPrintDataSource"},
};

struct TDemoLayout {
  int32_t Ident;
  const char* Name;
  int32_t Document;
  int32_t Version;
};
constexpr TDemoLayout kLayouts[] = {
    {1, "Bill", kDemoBillDocument, 1},
    {2, "Service slip", kDemoServiceDocument, 1},
    {3, "Internal slip", kDemoInternalDocument, 1},
    {4, "Kitchen ticket", kDemoKitchenDocument, 1},
    {5, "Fiscal receipt (old)", kDemoFiscalDocument, 3},
    {6, "Fiscal receipt", kDemoFiscalDocument, 5},
    {7, "Kitchen copy", kDemoKitchenCopyDocument, 2},
};

struct TDemoParameter {
  int32_t Ident;
  const char* Name;
  TParameterType Type;
  int32_t Group;
  const char* Comment;
  const char* AltComment;
};
constexpr TDemoParameter kParameters[] = {
    {kDemoBoolParameter, "Print bill before payment", ptBoolean, kDemoParameterGroup + 1,
     "Prints the bill before the payment is taken", "Druckt die Rechnung vor der Zahlung"},
    {kDemoBoolParameter + 1, "Bill copies", ptInteger, kDemoParameterGroup + 1, "How many bills are printed",
     "Wie viele Rechnungen gedruckt werden"},
    {kDemoBoolParameter + 2, "Receipt footer", ptString, kDemoParameterGroup + 1, "Printed under every receipt",
     "Unter jedem Beleg gedruckt"},
    {kDemoBoolParameter + 3, "Day closes at", ptTime, kDemoParameterGroup, "When the business day ends",
     "Wann der Geschaeftstag endet"},
    {kDemoBoolParameter + 4, "Default currency", ptRef, kDemoParameterGroup, "The currency orders start in",
     "Die Waehrung neuer Bestellungen"},
    {kDemoBoolParameter + 5, "Rounding mode", ptEnum, kDemoParameterGroup, "How totals are rounded",
     "Wie Summen gerundet werden"},
};

}  // namespace

void BuildEnumerationDemo() {
  const char* const names[] = {"Item kinds",  "Payment methods", "Report groups",
                               "Agent kinds", "Event types",     "Rounding modes"};
  for (int32_t e = kDemoFirstEnumeration; e < kDemoFirstEnumeration + 6; ++e) {
    auto* enumeration = NewDemoItem<TEnumTypeInfo>(kEnumTypeInfosRefNo, e);
    enumeration->SetName(dynstr040(names[e - kDemoFirstEnumeration]));
    enumeration->SetStatus(rsActive);
    enumeration->Post();
  }
  const struct {
    int32_t Enumeration;
    const char* Name;
    const char* Value;
    bool Active;
  } values[] = {{5, "Dish", "1", true},          {5, "Drink", "2", true},        {5, "Voucher", "12a", true},
                {5, "Retired kind", "3", false}, {6, "Cash", "1", true},         {7, "Main report", "1", true},
                {8, "Supplier", "1", true},      {9, "Order closed", "1", true}, {10, "Half up", "1", true},
                {10, "Down", "2", true}};
  int32_t ident = 0;
  for (const auto& v : values) {
    auto* value = NewDemoItem<TEnumDataInfo>(kEnumDataInfosRefNo, ++ident);
    value->SetName(dynstr040(v.Name));
    value->FenumValue = v.Value;
    value->SetParent(TLinkToEnumTypeInfo(v.Enumeration));
    value->SetStatus(v.Active ? rsActive : rsInactive);
    value->Post();
  }
  // A plug-in with its schema and one configuration of it.
  auto* plugin = NewDemoItem<TLinkedSystemsType>(kLinkedSystemsTypesRefNo, kDemoPluginType);
  plugin->SetName(dynstr040("Loyalty service"));
  plugin->SetStatus(rsActive);
  plugin->Post();
  plugin->BeginEdit();
  plugin->SetBlobString("configScheme", kDemoPluginScheme);
  plugin->Post();
  auto* conf = NewDemoItem<TLinkedSystemsConf>(kLinkedSystemsConfsRefNo, kDemoPluginConf);
  conf->SetName(dynstr040("Loyalty, main office"));
  conf->SetParent(TLinkToLinkedSystemsType(kDemoPluginType));
  conf->SetStatus(rsActive);
  conf->Post();
  conf->BeginEdit();
  conf->SetBlobString("configRAWXML", kDemoPluginConfig);
  conf->Post();
}

void BuildNotesDemo() {
  auto* form = NewDemoItem<TVQ7Form>(kFormsRefNo, kDemoNotesForm);
  form->SetName(dynstr040("Screen saver notes"));
  form->FFormType = ftScreenSaverNote;
  form->Post();
  auto* notes = NewDemoItem<TVQ7NotesStore>(kFormDetailsRefNo, kDemoNoteSet);
  notes->SetName(dynstr040("Welcome notes"));
  notes->SetFormClass(TLinkToFormClass(kDemoNotesForm));
  notes->SetStatus(rsActive);
  notes->Post();
}

void BuildLogDemo() {
  auto* group = NewDemoItem<TClassInfoGroup>(kClassInfoGroupsRefNo, kDemoClassInfoGroup);
  group->SetName(dynstr040("Menu and money"));
  group->Post();
  for (int32_t refNo : {kMenuItemsRefNo, kCurrenciesRefNo, kEmployeesRefNo}) {
    auto* info =
        ObjectAs<TClassInfoItem>(static_cast<TObject*>(CollectionByRefNo(kClassInfosRefNo)->FindItem(refNo * 256 + 1)));
    if (info == nullptr) throw Exception("Demo data: no class info of collection #" + std::to_string(refNo));
    info->BeginEdit();
    info->FGroup = TLinkToClassInfoGroup(kDemoClassInfoGroup);
    if (refNo == kCurrenciesRefNo) {
      info->List(ciplHidden).SetText("Code\nRoundMethod");
      info->List(ciplCompLog).SetText("Name");
      info->List(ciplLog).SetText("RoundRule");
    }
    info->Post();
  }
  // A class whose aliases are not edited: the log configuration leaves it out.
  auto* discounts = NewDemoItem<TClassInfoItem>(kClassInfosRefNo, kDiscountsRefNo * 256 + 1);
  discounts->SetNameOfClass(String32("TDiscount"));
  discounts->FGroup = TLinkToClassInfoGroup(kDemoClassInfoGroup);
  discounts->Post();
}

void BuildLookUpDemo() {
  int32_t ident = 0;
  auto row = [&](TDeviceDataLookUpItem* item, const char* raw, const char* decoded, int32_t objIdent) {
    item->FRAWInputData = raw;
    if (decoded != nullptr) item->FDecodedData = decoded;
    item->FObjIdent = objIdent;
    item->Post();
  };
  const struct {
    int32_t Dish;
    const char* Code;
  } barCodes[] = {{kDemoBarCodeDish, "4006381333931"},
                  {kDemoBarCodeDish, "4006381333948"},
                  {kDemoBarCodeDish + 1, "5012345678900"}};
  for (const auto& b : barCodes)
    row(NewDemoItem<TDeviceDataRIBarCode>(kDeviceDataLookUpItemsRefNo, ++ident), b.Code, nullptr, b.Dish);
  for (const char* blocked : {"6001234500017", "6001234500024"})
    row(NewDemoItem<TDeviceDataBlockList>(kDeviceDataLookUpItemsRefNo, ++ident), blocked, nullptr, 0);
  row(NewDemoItem<TDeviceDataBefSubsts>(kDeviceDataLookUpItemsRefNo, ++ident), ";0042=", "0042", 0);
  row(NewDemoItem<TDeviceDataAftSubstMenuItem>(kDeviceDataLookUpItemsRefNo, ++ident), "COFFEE", "", 281);
  row(NewDemoItem<TDeviceDataAftSubstCurrency>(kDeviceDataLookUpItemsRefNo, ++ident), "CARD", "", 2);
}

void BuildParameterDemo() {
  const char* const groups[] = {"General", "Printing"};
  for (int32_t g = 0; g < 2; ++g) {
    auto* group = NewDemoItem<TParameterHierarhy>(kParameterHierarhiesRefNo, kDemoParameterGroup + g);
    group->SetName(dynstr040(groups[g]));
    if (g > 0) group->SetParent(TLinkToParameterHierarhy(kDemoParameterGroup));
    group->Post();
  }
  for (const TDemoParameter& d : kParameters) {
    auto* parameter = NewDemoItem<TParameter>(kParametersRefNo, d.Ident);
    parameter->SetName(dynstr040(d.Name));
    parameter->FParType = d.Type;
    parameter->FComment = d.Comment;
    parameter->FAltComment = d.AltComment;
    parameter->FExceptionAllowed = d.Type == ptBoolean || d.Type == ptInteger;
    parameter->SetParent(TLinkToParameterHierarhy(d.Group));
    parameter->Post();
  }
  const struct {
    int32_t Parameter, Value;
    const char* Name;
  } exceptions[] = {{kDemoBoolParameter, 0, "Terrace"}, {kDemoBoolParameter + 1, 2, "Hilltop"}};
  int32_t ident = 0;
  for (const auto& e : exceptions) {
    auto* exception = NewDemoItem<TParameterException>(kParameterExceptionsRefNo, ++ident);
    exception->SetName(dynstr040(e.Name));
    exception->SetParameterLink(TLinkToParameter(e.Parameter));
    exception->FShortValue = e.Value;
    exception->SetStatus(rsActive);
    exception->Post();
  }
}

void BuildPrintDemo() {
  const char* const purposes[] = {"Receipt printer", "Bill printer", "Kitchen printer", "", "", "Bar printer"};
  for (int32_t p = 1; p <= 6; ++p) {
    if (purposes[p - 1][0] == '\0') continue;
    auto* purpose = NewDemoItem<TPrinterPurpose>(kPrinterPurposesRefNo, p);
    purpose->SetName(dynstr040(purposes[p - 1]));
    purpose->SetStatus(rsActive);
    purpose->Post();
  }
  for (const TDemoDocument& d : kDocuments) {
    auto* document = NewDemoItem<TVQ7Document>(kDocumentsRefNo, d.Ident);
    document->SetName(dynstr040(d.Name));
    document->FIsFiscal = d.Fiscal;
    document->FIsReport = d.Report;
    if (d.Base != 0) document->SetDocument(TLinkToDocument(d.Base));
    document->FDataSourceName = d.DataSource;
    document->SetStatus(rsActive);
    document->Post();
  }
  for (const TDemoLayout& l : kLayouts) {
    auto* layout = NewDemoItem<TMaketText>(kMaketsRefNo, l.Ident);
    layout->SetName(dynstr040(l.Name));
    layout->SetDocument(TLinkToDocument(l.Document));
    layout->FMakVersion = l.Version;
    layout->SetStatus(rsActive);
    layout->Post();
    if (const char* text = l.Ident == 6 ? kDemoReceiptLayout : l.Ident == 1 ? kDemoBillLayout : nullptr) {
      layout->BeginEdit();
      layout->SetMaketText(text);
      layout->Post();
    }
  }
  auto* graphic = NewDemoItem<TMaketGraph>(kMaketsRefNo, kDemoGraphicReceiptLayout);
  graphic->SetName(dynstr040("Graphic receipt"));
  graphic->SetDocument(TLinkToDocument(kDemoFiscalDocument));
  graphic->SetMaketFlag(mfGraphMaket, true);
  graphic->SetStatus(rsActive);
  graphic->Post();
  graphic->BeginEdit();
  graphic->SetMaketText(kDemoGraphicReceiptText);
  graphic->Post();
  auto* report = NewDemoItem<Tvq7CashReportDetail>(kCashReportDetailsRefNo, 1);
  report->FDocument = kDemoReportDocument;
  report->FOlapCube = kDemoFirstCube;
  report->Post();

  auto* scheme = NewDemoItem<TMaketScheme>(kMaketSchemesRefNo, kDemoPrintingScheme);
  scheme->SetName(dynstr040("Main printing"));
  scheme->SetStatus(rsActive);
  scheme->Post();
  auto* group = NewDemoItem<TMaketScheme>(kMaketSchemesRefNo, kDemoPrintingScheme + 1);
  group->SetName(dynstr040("Bar documents"));
  group->FFlags.Include(msfDocumentViewGroup);
  group->SetParent(TLinkToMaketScheme(kDemoPrintingScheme));
  group->SetStatus(rsActive);
  group->Post();
  const struct {
    int32_t Layout, Main, Reserve;
    const char* Name;
  } details[] = {{1, 2, 1, "Bill"}, {4, 3, 1, "Kitchen ticket"}, {6, 1, 1, "Fiscal receipt"}};
  int32_t ident = 0;
  for (const auto& d : details) {
    auto* detail = NewDemoItem<TMaketSchemeDetail>(kMaketSchemeDetailsRefNo, ++ident);
    detail->SetName(dynstr040(d.Name));
    detail->SetParent(TLinkToMaketScheme(kDemoPrintingScheme));
    detail->FMaket = TLinkToMaket(d.Layout);
    detail->FMainPrinterPurpose = TLinkToPrinterPurpose(d.Main);
    detail->FRsrvPrinterPurpose = TLinkToPrinterPurpose(d.Reserve);
    detail->SetStatus(rsActive);
    detail->Post();
  }
}

}  // namespace vq
