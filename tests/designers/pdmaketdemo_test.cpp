// The print-layout designer over the demo chain: the fiscal receipt's layout
// opens over its receipt data source, a changed title goes back into the
// item's "Maket" blob on the server, and a report layout whose data source
// the server does not build ends before the window opens.
#include <gmock/gmock.h>

#include "demolayouts.h"
#include "designers/printlayout/pddesign.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "inspector/domainrows/dialogeditors.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/pdpreview.h"
#include "refserv/demodata.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];

namespace vq::test {
namespace {

class DemoMaketDesigner : public uitest::GuiFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH)); }
  void TearDown() override { chain_.Stop(); }

  TDemoLogin chain_;
  TScriptedContext context_;
};

TEST_F(DemoMaketDesigner, AChangedTitleGoesIntoTheLayoutsBlob) {
  auto* layout = RefItemOf<TMaket>(kMaketsRefNo, kFiscalReceiptLayout);
  ASSERT_NE(layout, nullptr);
  ASSERT_THAT(layout->GetMaketText(), ::testing::HasSubstr("memTitle"));

  std::string caption, previewed;
  context_.Dialogs.OnModal(&ShowPreviewWindow,
                           [&](TPDReport* report) { previewed = report->Printer()->OutBufList()->GetText(); });
  context_.Dialogs.OnModal(&ShowMaketDesigner, [&](TfmMaket* form) {
    caption = form->windowTitle().toStdString();
    auto* title = ObjectAs<TPDMemo>(form->Design().Report().FindComponent("memTitle"));
    EXPECT_NE(title, nullptr);
    if (title == nullptr) return false;
    title->Content()->SetText("Thank you [PrintChecks.CheckNum]");
    form->Design().Preview();
    form->Design().TrialRun();
    return true;
  });
  layout->BeginEdit();
  EXPECT_TRUE(EditMaket(layout, false));
  layout->Post();
  EXPECT_EQ(caption, "Maket designer: \"Fiscal receipt\"");
  EXPECT_THAT(previewed, ::testing::HasSubstr("Thank you")) << "the preview runs the changed layout";
  const std::string stored = layout->GetMaketText();
  EXPECT_THAT(stored, ::testing::HasSubstr("Thank you [PrintChecks.CheckNum]"));

  // Opened again and confirmed unchanged, or read-only: the item stays.
  context_.Dialogs.OnModal(&ShowMaketDesigner, [](TfmMaket*) { return true; });
  EXPECT_FALSE(EditMaket(layout, false));
  EXPECT_FALSE(EditMaket(layout, true));
  EXPECT_EQ(layout->GetMaketText(), stored);
}

TEST_F(DemoMaketDesigner, AReportLayoutTheServerBuildsNoDataSourceForEndsWith489) {
  auto* layout = RefItemOf<TMaket>(kMaketsRefNo, 1);
  ASSERT_NE(layout, nullptr);
  TVQ7Document* document = layout->GetDocumentItem();
  ASSERT_NE(document, nullptr);
  const std::string before = document->FDataSourceName;
  document->FDataSourceName = "TReportDataSource";
  ScopeExit restore([&] {
    document->FDataSourceName = before;
    BuildDataSourceOnServerHook.Reset();
  });
  BuildDataSourceOnServerHook.Set(&BuildDataSourceOnServer);
  context_.Dialogs.OnModal(&ShowMaketDesigner, [](TfmMaket*) {
    ADD_FAILURE() << "the window must not open";
    return false;
  });
  try {
    EditMaket(layout, false);
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), ::testing::HasSubstr("has wrong datasource (TReportDataSource)"));
    EXPECT_THAT(e.Message(), ::testing::Not(::testing::EndsWith("\"\".")))
        << "the server's refusal is named: " << e.Message();
  }
}

}  // namespace
}  // namespace vq::test
