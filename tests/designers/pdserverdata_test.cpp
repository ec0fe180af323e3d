// The print-layout designer and a second station on the demo chain: a report
// layout opens over the datasets the reference server builds for its
// document, and a layout saved by the designer is what another station reads
// from the server and vq7-print prints with receipt data.
#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

#include "demolayouts.h"
#include "designers/printlayout/pddesign.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "inspector/domainrows/dialogeditors.h"
#include "print/data/receiptds.h"
#include "print/pdmain.h"
#include "refserv/demo/demodata.h"
#include "rtl/stringlist.h"
#include "support/childprocess.h"
#include "support/demologin.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

extern const char VQ7REFSERV_PATH[];
extern const char VQ7TESTSTATION_PATH[];
extern const char VQ7_PRINT_PATH[];

namespace vq::test {
namespace {

class DemoLayoutServerData : public uitest::GuiFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(chain_.Start(VQ7REFSERV_PATH));
    // What the manager's start-up installs.
    BuildDataSourceOnServerHook.Set(&BuildDataSourceOnServer);
  }
  void TearDown() override {
    BuildDataSourceOnServerHook.Reset();
    chain_.Stop();
  }

  static std::string ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The layout's "Maket" blob as station reads it from the server, printed
  // by vq7-print over the receipt data in dataFile.
  std::string PrintedAtStation(TChildProcess& station, const std::string& dataFile, const std::string& name) {
    const std::string answer = station.Ask("blob MAKETS " + std::to_string(kFiscalReceiptLayout) + " Maket");
    EXPECT_EQ(answer.rfind("OK ", 0), 0u) << answer;
    std::string text;
    for (std::size_t i = 3; i < answer.size(); ++i)
      if (answer.compare(i, 2, "\\n") == 0) {
        text += "\r\n";
        ++i;
      } else {
        text += answer[i];
      }
    const std::string layout = temp_.File(name + ".layout"), out = temp_.File(name + ".txt");
    std::ofstream(layout, std::ios::binary) << text;
    TChildProcess print(VQ7_PRINT_PATH, {layout, dataFile, out}, 30000);
    EXPECT_EQ(print.Wait(), 0) << name;
    return ReadAll(out);
  }

  TDemoLogin chain_;
  TScriptedContext context_;
  TTempFolder temp_{"vqpdserverdata"};
};

TEST_F(DemoLayoutServerData, AReportLayoutOpensOverTheDatasetsTheServerBuilds) {
  auto* layout = RefItemOf<TMaket>(kMaketsRefNo, kBillLayout);
  ASSERT_NE(layout, nullptr);
  std::vector<std::string> dataSets;
  context_.Dialogs.OnModal(&ShowMaketDesigner, [&](TfmMaket* form) {
    TPDDataSource* source = form->Design().Report().DataSource();
    for (int i = 0; source != nullptr && i < source->GetDataSetCount(); ++i)
      dataSets.push_back(source->GetDataSet(i)->Name());
    return false;
  });
  // The bill is no report: it opens over the bill's own data source, made
  // here, with the amounts due per currency.
  EXPECT_FALSE(EditMaket(layout, false, context_.Dialogs));
  EXPECT_THAT(dataSets, ::testing::Contains("BillPay"));
  dataSets.clear();

  // Bound to the demo's daily sales report, saved to the server, it opens
  // over the server's datasets.
  layout->BeginEdit();
  layout->SetDocument(TLinkToDocument(kDemoReportDocument));
  layout->Post();
  EXPECT_FALSE(EditMaket(layout, false, context_.Dialogs));
  EXPECT_THAT(dataSets, ::testing::Contains("System"));
  EXPECT_THAT(dataSets, ::testing::Not(::testing::Contains("BillPay")));
}

TEST_F(DemoLayoutServerData, ASecondStationPrintsTheLayoutTheDesignerSaved) {
  RegisterReceiptDataSources();
  // Receipt data: the fiscal receipt's data source over its sample check.
  TReceiptDataSource data;
  data.Document = kDemoFiscalDocument;
  data.DefineDataSets();
  data.MakeSampleData();
  // A check number of its own, so the printed title shows the data.
  TPDDataSet* checks = data.DataSetByName("PrintChecks");
  ASSERT_NE(checks, nullptr);
  if (checks->RawRecCount() == 0) checks->SetRawRecCount(1);
  checks->SetRecNo(0);
  checks->SetValueByName("CheckNum", VarFromStr("4711"));
  const std::string dataFile = temp_.File("receipt.pdsrc");
  std::ofstream(dataFile, std::ios::binary) << data.SaveToString();

  std::unique_ptr<TChildProcess> station;
  ASSERT_NO_FATAL_FAILURE(chain_.StartPeer(VQ7TESTSTATION_PATH, "B", station));
  ASSERT_EQ(station->Ask("load MAKETS").rfind("OK ", 0), 0u);
  const std::string before = PrintedAtStation(*station, dataFile, "before");
  EXPECT_THAT(before, ::testing::HasSubstr("Receipt 4711"));

  auto* layout = RefItemOf<TMaket>(kMaketsRefNo, kFiscalReceiptLayout);
  ASSERT_NE(layout, nullptr);
  context_.Dialogs.OnModal(&ShowMaketDesigner, [&](TfmMaket* form) {
    auto* memo = ObjectAs<TPDMemo>(form->Design().Report().FindComponent("memTitle"));
    EXPECT_NE(memo, nullptr);
    if (memo == nullptr) return false;
    memo->Content()->SetText("Thank you [PrintChecks.CheckNum]");
    return true;
  });
  layout->BeginEdit();
  ASSERT_TRUE(EditMaket(layout, false, context_.Dialogs));
  layout->Post();

  const std::string after = PrintedAtStation(*station, dataFile, "after");
  EXPECT_THAT(after, ::testing::HasSubstr("Thank you 4711"));
  EXPECT_THAT(after, ::testing::Not(::testing::HasSubstr("Receipt 4711")));
}

}  // namespace
}  // namespace vq::test
