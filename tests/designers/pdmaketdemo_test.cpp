// The print-layout designer over the demo chain: the fiscal receipt's layout
// opens over its receipt data source, a changed title goes back into the
// item's "Maket" blob on the server, a report layout whose data source the
// server does not build ends before the window opens, every demo layout opens
// from its row and previews, and the receipt's preview prices its dishes.
#include <gmock/gmock.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "checkview/sampledata.h"
#include "demolayouts.h"
#include "designers/graphlayout/graphmaketed.h"
#include "designers/graphlayout/graphmaketview.h"
#include "designers/printlayout/pddesign.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "inspector/base/propedit.h"
#include "inspector/domainrows/designeditors.h"
#include "inspector/domainrows/dialogeditors.h"
#include "print/data/receiptds.h"
#include "print/docsql/docsqldataset.h"
#include "print/graph/graphqrcode.h"
#include "print/graph/graphreport.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/pdpreview.h"
#include "print/refpaths/refpaths.h"
#include "refs/items/refcollection.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/scopeguard.h"
#include "rtl/stringlist.h"
#include "support/currentdialogs.h"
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
  EXPECT_TRUE(EditMaket(layout, false, context_.Dialogs));
  layout->Post();
  EXPECT_EQ(caption, "Maket designer: \"Fiscal receipt\"");
  EXPECT_THAT(previewed, ::testing::HasSubstr("Thank you")) << "the preview runs the changed layout";
  const std::string stored = layout->GetMaketText();
  EXPECT_THAT(stored, ::testing::HasSubstr("Thank you [PrintChecks.CheckNum]"));

  // Opened again and confirmed unchanged, or read-only: the item stays.
  context_.Dialogs.OnModal(&ShowMaketDesigner, [](TfmMaket*) { return true; });
  EXPECT_FALSE(EditMaket(layout, false, context_.Dialogs));
  EXPECT_FALSE(EditMaket(layout, true, context_.Dialogs));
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
    EditMaket(layout, false, context_.Dialogs);
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_THAT(e.Message(), ::testing::HasSubstr("has wrong datasource (TReportDataSource)"));
    EXPECT_THAT(e.Message(), ::testing::Not(::testing::EndsWith("\"\".")))
        << "the server's refusal is named: " << e.Message();
  }
}

// Runs the "Maket" row of the layout as the inspector does: false when
// nothing changed.
bool EditMaketRow(TMaket* layout) {
  TMaketDesigner row(nullptr, 1, nullptr);
  row.SetDialogs(test::CurrentProgramDialogs());
  row.SetPropEntry(0, layout, layout->ClassType()->FindProperty("Maket"));
  try {
    row.Edit(false);
    return true;
  } catch (const EPropertyUnchanged&) {
    return false;
  }
}

// The designers and the previews' sample check as the manager's start-up
// installs them.
void InstallLayoutDesigners() {
  PrintSampleCheckHook.Set(&SampleCheckForPrint);
  InstallMaketDesigner();
  InstallGraphMaketEditor();
  InstallPrintRefPaths();
  RegisterQRCodeObject();
  RegisterDocSQLDataSet();
}

// The dish rows of a receipt or bill preview: the lines after the title's
// rule, up to the payments or the summary's rule.
std::vector<std::string> DishRows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  int rules = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("----", 0) == 0) {
      ++rules;
      continue;
    }
    if (rules == 1 && line.rfind("Paid", 0) != 0 && line.rfind("To pay", 0) != 0 && !line.empty()) rows.push_back(line);
  }
  return rows;
}

TEST_F(DemoMaketDesigner, EveryDemoLayoutOpensFromItsRowAndPreviews) {
  InstallLayoutDesigners();
  context_.Dialogs.ShowWindow(&DefaultEditMaketLayout);
  context_.Dialogs.ShowWindow(&DefaultEditGraphMaketLayout);
  std::map<int32_t, std::string> previewed;
  int32_t current = 0;
  context_.Dialogs.OnModal(&ShowPreviewWindow,
                           [&](TPDReport* report) { previewed[current] = report->Printer()->OutBufList()->GetText(); });
  context_.Dialogs.OnModal(&ShowMaketDesigner, [](TfmMaket* form) {
    form->Design().Preview();
    return false;
  });
  context_.Dialogs.OnModal(&ShowGraphMaketEditor, [&](TfmGraphMaket* form) {
    previewed[current] = form->Module().Preview()->ExportText();
    return false;
  });
  TReferentCollection* layouts = GetCollectionByRefNo(kMaketsRefNo, true, true);
  ASSERT_NE(layouts, nullptr);
  std::vector<int32_t> all;
  for (int32_t i = 0; i < layouts->GetCount(); ++i) {
    auto* layout = ObjectAs<TMaket>(layouts->Item(i));
    if (layout == nullptr) continue;
    current = layout->GetIdent();
    all.push_back(current);
    SCOPED_TRACE(layout->GetName());
    EXPECT_NO_THROW(EXPECT_FALSE(EditMaketRow(layout)));
    EXPECT_TRUE(context_.Dialogs.Messages().empty()) << context_.Dialogs.MessageTexts().front();
    EXPECT_EQ(previewed.count(current), 1u) << "no preview";
  }
  EXPECT_GE(all.size(), 8u);
  EXPECT_THAT(previewed[kBillLayout], ::testing::HasSubstr("Bill, table ")) << previewed[kBillLayout];
  EXPECT_FALSE(DishRows(previewed[kBillLayout]).empty()) << previewed[kBillLayout];
  EXPECT_THAT(previewed[kFiscalReceiptLayout], ::testing::HasSubstr("TOTAL"));
}

// A layout preview in the manager prints the sample check the start-up names,
// priced from the demo's price list.
TEST_F(DemoMaketDesigner, TheFiscalReceiptsPreviewPricesItsDishes) {
  InstallLayoutDesigners();
  auto* layout = RefItemOf<TMaket>(kMaketsRefNo, kFiscalReceiptLayout);
  ASSERT_NE(layout, nullptr);
  context_.Dialogs.ShowWindow(&DefaultEditMaketLayout);
  std::string previewed;
  context_.Dialogs.OnModal(&ShowPreviewWindow,
                           [&](TPDReport* report) { previewed = report->Printer()->OutBufList()->GetText(); });
  context_.Dialogs.OnModal(&ShowMaketDesigner, [](TfmMaket* form) {
    form->Design().Preview();
    return false;
  });
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 generator(seed);
    context_.Random.Answer = [&](int32_t bound) {
      return bound <= 0 ? 0 : std::uniform_int_distribution<int32_t>(0, bound - 1)(generator);
    };
    ResetSampleData();
    previewed.clear();
    EditMaketRow(layout);
    const std::vector<std::string> dishes = DishRows(previewed);
    ASSERT_FALSE(dishes.empty()) << seed << "\n" << previewed;
    for (const std::string& row : dishes)
      EXPECT_FALSE(row.ends_with(" 0.00")) << "seed " << seed << ": " << row << "\n" << previewed;
    const size_t total = previewed.find("TOTAL");
    ASSERT_NE(total, std::string::npos);
    EXPECT_EQ(previewed.find('-', total), std::string::npos) << "seed " << seed << ": a negative total\n" << previewed;
    // Each payment names its currency, and none prints twice.
    std::istringstream lines(previewed);
    std::vector<std::string> paid;
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("Paid", 0) == 0) paid.push_back(line);
    for (const std::string& row : paid) EXPECT_NE(row.substr(0, 6), "Paid  ") << "seed " << seed << "\n" << previewed;
    EXPECT_EQ(std::set<std::string>(paid.begin(), paid.end()).size(), paid.size()) << "seed " << seed << "\n"
                                                                                   << previewed;
  }
  ResetSampleData();
}

}  // namespace
}  // namespace vq::test
