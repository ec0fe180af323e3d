// Documents, layouts and print schemes: the layout setters and flag views,
// the status a detail takes from its layout, its caption, the device types
// it may print on and the preset locks of documents and layouts.
#include <gtest/gtest.h>

#include "collection_fixture.h"
#include "domain/periphery/receipts.h"
#include "domain_fixture.h"

namespace vq::test {
namespace {

class ReceiptsTest : public DomainFixture {
 protected:
  ReceiptsTest() {
    documents_ = RegisterLoaded<TVQ7Documents>(kDocumentsRefNo, "DOCUMENTS");
    makets_ = RegisterLoaded<TMakets>(kMaketsRefNo, "MAKETS");
    details_ = RegisterLoaded<TMaketSchemeDetails>(kMaketSchemeDetailsRefNo, "MAKETSCHEMEDETAILS");
  }
  TMaket* AddMaket(int32_t ident, const std::string& name) {
    auto* m = static_cast<TMaket*>(makets_->CreateItem(ident));
    m->FName = dynstr040(name);
    m->FStatus = rsActive;
    return m;
  }

  TVQ7Documents* documents_ = nullptr;
  TMakets* makets_ = nullptr;
  TMaketSchemeDetails* details_ = nullptr;
};

TEST_F(ReceiptsTest, LayoutSetters) {
  TMaket maket;
  EXPECT_EQ(maket.FWidth, 40);
  struct {
    int32_t written, stored;
  } widths[] = {{10, 40}, {11, 11}, {0, 40}, {-5, 40}, {80, 80}};
  for (auto w : widths) {
    maket.SetWidth(w.written);
    EXPECT_EQ(maket.FWidth, w.stored) << w.written;
  }
  maket.FIntFiscRegFlags = 0x7E00 | (1 << frpAdvance);
  maket.SetFiscRegFlags({frpSummaryOnly, frpVoided});
  EXPECT_EQ(maket.FIntFiscRegFlags, 0x7E00 | 0x1 | 0x100);
  EXPECT_EQ(maket.GetFiscRegFlags(), (tFiscRegPrintFlags{frpSummaryOnly, frpVoided}));
  maket.SetMaketFlag(mfBuildOnRepServer, true);
  maket.SetMaketFlag(8, true);
  EXPECT_EQ(maket.FFlags.Bits(), 0x8u);
  EXPECT_EQ(maket.GetRealClass(), TMaket::StaticClass());

  TMaketGraph graph;
  graph.InitNew();
  EXPECT_TRUE(graph.GetMaketFlag(mfGraphMaket));
  EXPECT_EQ(graph.GetRealClass(), TMaketGraph::StaticClass());
  graph.SetMaketFlag(mfGraphMaket, false);
  EXPECT_EQ(graph.GetRealClass(), TMaketText::StaticClass());
}

TEST_F(ReceiptsTest, NewLayoutOfAFiscalDocumentPrintsTaxDishTypes) {
  auto* fiscal = static_cast<TVQ7Document*>(documents_->CreateItem(5));
  fiscal->FIsFiscal = true;
  auto* report = static_cast<TVQ7Document*>(documents_->CreateItem(6));
  report->FIsFiscal = true;
  report->FIsReport = true;
  TMaketText fresh;
  fresh.SetFlag(TReferentItem::rfNew, true);
  fresh.SetDocument(TLinkToDocument(6));
  EXPECT_FALSE(fresh.GetFiscRegFlags().Contains(frpUseTaxDishType));
  fresh.SetDocument(TLinkToDocument(5));
  EXPECT_TRUE(fresh.GetFiscRegFlags().Contains(frpUseTaxDishType));
  TMaketText stored;
  stored.SetDocument(TLinkToDocument(5));
  EXPECT_FALSE(stored.GetFiscRegFlags().Contains(frpUseTaxDishType));
}

TEST_F(ReceiptsTest, DetailStatusCopiesAndCaption) {
  AddMaket(7, "Bill");
  auto* detail = static_cast<TMaketSchemeDetail*>(details_->CreateItem(1));
  EXPECT_EQ(detail->GetCaption(false), "Undefined");
  EXPECT_TRUE(detail->HasUsableMaket());
  detail->SetMaket(TLinkToMaket(7));
  EXPECT_EQ(detail->GetStatus(), rsActive);
  EXPECT_EQ(detail->GetCaption(false), "Bill");
  detail->SetMaket(TLinkToMaket(0));
  EXPECT_EQ(detail->GetStatus(), rsDraft);
  detail->SetMaket(TLinkToMaket(7));
  EXPECT_EQ(detail->GetStatus(), rsActive);
  makets_->Find<TMaket>(7)->FStatus = rsInactive;
  EXPECT_FALSE(detail->HasUsableMaket());
  EXPECT_FALSE(detail->IsUsable());
  detail->FName = dynstr040("Kitchen copy");
  EXPECT_EQ(detail->GetCaption(false), "Kitchen copy");

  detail->SetCopies(0);
  EXPECT_EQ(detail->FCopies, 1);
  detail->SetCopies(-1);
  EXPECT_EQ(detail->FCopies, -1);

  detail->SetDeviceTypes({dtPrinter, dtPager});
  EXPECT_EQ(CodeOf([&] { detail->SetDeviceTypes({dtPrinter, dtDrawer}); }), 4135);
  EXPECT_EQ(detail->FDeviceTypes, (TDeviceTypes{dtPrinter, dtPager}));
  EXPECT_EQ(kPrintingDeviceTypes.Bits(), 0x1A1u);
}

TEST_F(ReceiptsTest, DocumentsAndTheirLocks) {
  auto* document = static_cast<TVQ7Document*>(documents_->CreateItem(12));
  document->InitNew();
  EXPECT_EQ(document->GetStatus(), rsActive);
  EXPECT_TRUE(document->FIsReport);
  EXPECT_EQ(document->FDataSourceName, "TReportDataSource");
  document->SetEditState(true);
  document->SetDocument(TLinkToDocument(kCRMDocumentIdent));
  EXPECT_FALSE(document->FIsReport);
  EXPECT_EQ(document->FDataSourceName, "TCRMDocumentsDataSource");
  document->SetEditState(false);

  document->FOvalisPreset = pmDealer;
  EXPECT_EQ(document->GetPresetLockFlags(pmNone), 0x71);
  EXPECT_EQ(document->GetPresetLockFlags(pmDealer), 0);
  document->FFlags = {dfDenyDetails, dfDenyDocuments};
  EXPECT_EQ(document->GetPresetLockFlags(pmDealer), 0x0C);
  document->SetIsSystem(true);
  EXPECT_TRUE(document->FFlags.Contains(dfSystem));

  TMaket maket;
  maket.FOvalisPreset = pmDealer;
  EXPECT_EQ(maket.GetPresetLockFlags(pmNone), 0x6D);
  EXPECT_EQ(maket.GetPresetLockFlags(pmOvalis), 0x60);
}

}  // namespace
}  // namespace vq::test
