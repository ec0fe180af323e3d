// The printing and settings side of the demo chain: printer purposes,
// documents with their layouts, a printing scheme with a view group and
// details, and the report cube of the daily report.
#include "domain/olapitems.h"
#include "domain/receipts.h"
#include "domain/restaurants.h"
#include "refs/refcollection.h"
#include "refs/refregistry.h"
#include "refserv/demodata.h"
#include "rtl/sysutils.h"

namespace vq {

namespace {

template <class T>
T* NewPrintItem(int32_t refNo, int32_t ident) {
  TReferentCollection* c = CollectionByRefNo(refNo);
  if (c == nullptr) throw Exception("Demo data: collection #" + std::to_string(refNo) + " is not served");
  auto* item = ObjectAs<T>(static_cast<TObject*>(c->CreateNewItem(ident, T::StaticClass())));
  if (item == nullptr)
    throw Exception("Demo data: collection " + c->GetNameText() + " makes no " + T::StaticClass()->ClassName());
  return item;
}

struct TDemoDocument {
  int32_t Ident;
  const char* Name;
  bool Fiscal, Report;
  int32_t Base;
};
// Bill (2) and the service and internal prints (3, 14) the schemes never
// offer, the kitchen order (31) with a copy under it, a fiscal receipt and
// the daily report.
constexpr TDemoDocument kDocuments[] = {
    {kDemoBillDocument, "Bill", false, false, 0},
    {kDemoServiceDocument, "Service print", false, false, 0},
    {kDemoInternalDocument, "Internal print", false, false, 0},
    {kDemoKitchenDocument, "Kitchen order", false, false, 0},
    {kDemoFiscalDocument, "Fiscal receipt", true, false, 0},
    {kDemoReportDocument, "Daily sales report", false, true, 0},
    {kDemoKitchenCopyDocument, "Kitchen copy", false, false, kDemoKitchenDocument},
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

}  // namespace

void BuildPrintDemo() {
  const char* const purposes[] = {"Receipt printer", "Bill printer", "Kitchen printer", "", "", "Bar printer"};
  for (int32_t p = 1; p <= 6; ++p) {
    if (purposes[p - 1][0] == '\0') continue;
    auto* purpose = NewPrintItem<TPrinterPurpose>(kPrinterPurposesRefNo, p);
    purpose->SetName(dynstr040(purposes[p - 1]));
    purpose->SetStatus(rsActive);
    purpose->Post();
  }
  for (const TDemoDocument& d : kDocuments) {
    auto* document = NewPrintItem<TVQ7Document>(kDocumentsRefNo, d.Ident);
    document->SetName(dynstr040(d.Name));
    document->FIsFiscal = d.Fiscal;
    document->FIsReport = d.Report;
    if (d.Base != 0) document->SetDocument(TLinkToDocument(d.Base));
    document->SetStatus(rsActive);
    document->Post();
  }
  for (const TDemoLayout& l : kLayouts) {
    auto* layout = NewPrintItem<TMaketText>(kMaketsRefNo, l.Ident);
    layout->SetName(dynstr040(l.Name));
    layout->SetDocument(TLinkToDocument(l.Document));
    layout->FMakVersion = l.Version;
    layout->SetStatus(rsActive);
    layout->Post();
  }
  auto* report = NewPrintItem<Tvq7CashReportDetail>(kCashReportDetailsRefNo, 1);
  report->FDocument = kDemoReportDocument;
  report->FOlapCube = kDemoFirstCube;
  report->Post();

  auto* scheme = NewPrintItem<TMaketScheme>(kMaketSchemesRefNo, kDemoPrintingScheme);
  scheme->SetName(dynstr040("Main printing"));
  scheme->SetStatus(rsActive);
  scheme->Post();
  auto* group = NewPrintItem<TMaketScheme>(kMaketSchemesRefNo, kDemoPrintingScheme + 1);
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
    auto* detail = NewPrintItem<TMaketSchemeDetail>(kMaketSchemeDetailsRefNo, ++ident);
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
