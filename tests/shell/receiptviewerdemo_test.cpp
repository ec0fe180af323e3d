// The receipt viewer against the demo chain's reference server after a real
// login, with the demo's reporting database on a private PostgreSQL cluster
// (vq7refserv --init-reporting): the Riverside cash server's receipt 1002
// (visit 4711, invoiced) opens with its caption and header, goes through the
// receipt layout of parameter 67 to the preview, its invoice is the kept one
// or ours, and its order's printed bills are listed by who printed them.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "cashscreen/screenio.h"
#include "check/checkstartup.h"
#include "check/printchecks.h"
#include "checkview/checkview.h"
#include "domain/halls/restaurants.h"
#include "domain/menu/menuitems.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "kernel/scripteddialogs.h"
#include "print/data/receiptds.h"
#include "print/docsql/docsqldataset.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/graphmaket.h"
#include "print/qt/graphpaint.h"
#include "print/qt/pdpreview.h"
#include "print_viewer/viewbills.h"
#include "print_viewer/viewreceipt.h"
#include "print_viewer/viewreceiptwin.h"
#include "refs/items/refregistry.h"
#include "refserv/demo/demodata.h"
#include "rtl/scopeguard.h"
#include "shell/frame/currentrest.h"
#include "shell/frame/managerhooks.h"
#include "shell/hooks/printhooks.h"
#include "support/demologin.h"
#include "support/reportingdemo.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class ReceiptViewerDemo : public ReportingDemoSuite<uitest::GuiFixture> {
 protected:
  void SetUp() override {
    // As the manager's start-up: stored receipts and screens name their
    // classes, and the viewers' statements go to the reference server.
    InitCheckModel();
    RegisterCashScreenClasses();
    InstallCheckView();
    InstallViewerStatements();
    ASSERT_NO_FATAL_FAILURE(StartChain(chain_));
  }
  void TearDown() override { chain_.Stop(); }

  // The text of every preview shown while action runs.
  std::vector<std::string> Previews(const std::function<void()>& action) {
    std::vector<std::string> shown;
    context_.Dialogs.OnModal(&ShowPreviewWindow,
                             [&](TPDReport* report) { shown.push_back(report->Printer()->OutBufList()->GetText()); });
    action();
    return shown;
  }

  TDemoLogin chain_{"MANR"};
  TScriptedContext context_;
};

std::string DishName(int32_t ident) {
  auto* dish = dynamic_cast<TReferentItem*>(FindItemByRefNo(kMenuItemsRefNo, ident, false));
  return dish ? dish->GetName() : "dish " + std::to_string(ident);
}

TEST_F(ReceiptViewerDemo, AReceiptOpensAndPrintsThroughItsLayoutAndInvoice) {
  std::unique_ptr<TReceiptServer> server = RemoteReceiptServer(TDemoLogin::kServer);
  TViewReceiptModel model(*server, context_.Dialogs);
  model.Open(1, "1002", "", "", "", "");
  EXPECT_EQ(model.Caption(), "Receipt #1002 (Riverside cash server)");
  EXPECT_EQ(model.PrintedChecks(), 2);
  ASSERT_NE(model.CurrentPrintCheck(), nullptr);
  EXPECT_EQ(model.CurrentPrintCheck()->GetUNI(), 202);
  const TViewReceiptModel::THeader header = model.Header();
  EXPECT_EQ(header.Order, "Order: 4711/1");
  EXPECT_EQ(header.Amount, "Amount: 25.27");
  EXPECT_EQ(header.Waiter, "Waiter: Anna");
  EXPECT_NE(header.Table.find("103"), std::string::npos) << header.Table;
  EXPECT_TRUE(header.InvoiceBold);

  // The layout prints the dishes the asked check paid, not the other's.
  const std::vector<std::string> receipt = Previews([&] { model.PrintMaket(); });
  ASSERT_EQ(receipt.size(), 1u);
  EXPECT_NE(receipt[0].find("Receipt 1002"), std::string::npos) << receipt[0];
  EXPECT_NE(receipt[0].find(DishName(23).substr(0, 12)), std::string::npos) << receipt[0];
  EXPECT_NE(receipt[0].find(DishName(34).substr(0, 12)), std::string::npos) << receipt[0];
  EXPECT_EQ(receipt[0].find(DishName(1).substr(0, 12)), std::string::npos) << receipt[0];

  // The invoiced check: the kept invoice is offered; No prints ours.
  context_.Dialogs.AnswerYesNo(false);
  const std::vector<std::string> ours = Previews([&] { model.Invoice(); });
  ASSERT_FALSE(context_.Dialogs.Questions().empty());
  EXPECT_EQ(context_.Dialogs.Questions().back(),
            "There are a existing invoice for this receipt. Do you want to print this invoice?");
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(ours[0].find("INVOICE INV-2026-0042"), std::string::npos) << ours[0];
  context_.Dialogs.AnswerYesNo(true);
  const std::vector<std::string> kept = Previews([&] { model.Invoice(); });
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].substr(0, 21), "INVOICE INV-2026-0042");

  // The window over the same receipt, with the stations' check format.
  TReceiptViewRequest request;
  request.CashGroup = 1;
  request.Receipt = "1001";
  std::unique_ptr<QDialog> window = BuildReceiptView(*server, request);
  EXPECT_EQ(window->windowTitle().toStdString(), "Receipt #1001 (Riverside cash server)");
  // The stations' receipt screen form gives the view its format and the
  // window its width: the view's 300 pixels and 25.
  EXPECT_EQ(window->minimumWidth(), 325);
  EXPECT_EQ(window->maximumWidth(), 325);
  window->show();
  window->grab().save("receipt_viewer_demo.png", "PNG");
}

TEST_F(ReceiptViewerDemo, AReceiptOrOrderTheServerLacksIsNotFound) {
  std::unique_ptr<TReceiptServer> server = RemoteReceiptServer(TDemoLogin::kServer);
  TViewReceiptModel model(*server, context_.Dialogs);
  const struct {
    const char *receipt, *orderName, *message;
  } cases[] = {{"999", "", "The receipt 999 is not found"},
               {"", "4711/2", "The order with number 4711/2 is not found."}};
  for (const auto& c : cases) {
    try {
      model.Open(1, c.receipt, "", "", "", c.orderName);
      ADD_FAILURE() << c.message << ": no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // By its order name the order opens without a printed check asked for.
  model.Open(1, "", "", "", "", "4711/1");
  EXPECT_EQ(model.Caption(), "Order #4711/1 (Riverside cash server)");
}

TEST_F(ReceiptViewerDemo, TheOrdersPrintedBillsAreListedByWhoPrintedThem) {
  std::unique_ptr<TReceiptServer> server = RemoteReceiptServer(TDemoLogin::kServer);
  TViewReceiptModel model(*server, context_.Dialogs);
  model.Open(1, "1001", "", "", "", "");
  std::vector<TViewBillsModel::TRow> rows;
  std::vector<std::string> shown;
  context_.Dialogs.OnModal(&ShowViewBillsWindow, [&](TViewBillsModel* bills) {
    rows = bills->Rows();
    // The first bill, viewed from the list.
    shown = Previews([&] { bills->ViewBill(); });
  });
  model.Bills();
  // Two bills of the order, by print time; the receipt's own operation is no bill.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].Time.find("19:52"), std::string::npos) << rows[0].Time;
  EXPECT_EQ(rows[0].User, "Anna");
  EXPECT_EQ(rows[0].Role, "Waiters 1");
  // Its printer has left since.
  EXPECT_EQ(rows[1].User, "[Unknown]");
  EXPECT_EQ(rows[1].Role, "Waiters 1");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 15), "BILL  table 103");
  EXPECT_NE(shown[0].find("To pay 25.27"), std::string::npos) << shown[0];
}

TEST_F(ReceiptViewerDemo, TheGraphicReceiptLayoutPrintsTheChecksDishesAndTheRestaurantsName) {
  // As the manager's start-up: the layout variables answer its restaurant,
  // the layout's QR and SQL objects have their classes.
  InitPrintHooks();
  RegisterDocSQLDataSet();
  ScopeExit reset([] { ResetHooks(); });
  std::unique_ptr<TReceiptServer> server = RemoteReceiptServer(TDemoLogin::kServer);
  TViewReceiptModel model(*server, context_.Dialogs);
  model.Open(1, "1002", "", "", "", "");
  ASSERT_NE(model.CurrentPrintCheck(), nullptr);
  auto* layout = RefItemOf<TMaket>(kMaketsRefNo, kDemoGraphicReceiptLayout);
  ASSERT_NE(layout, nullptr);
  ASSERT_TRUE(layout->GetMaketFlag(mfGraphMaket));
  auto* restaurant = RefItemOf<TVQ7Restaurant>(kRestaurantsRefNo, CurrentRestaurantIdent());
  ASSERT_NE(restaurant, nullptr) << "the manager's restaurant";
  const std::string restaurantName = restaurant->GetName();
  ASSERT_FALSE(restaurantName.empty());

  // The data text the viewer hands a graphic layout, run through it as
  // PrintGraphMaket does before its preview.
  TReceiptDataSource data;
  data.DefineDataSets();
  if (TVQ7Document* document = layout->GetDocumentItem()) data.Document = document->GetIdent();
  data.Fill(model.CurrentPrintCheck());
  data.AddIdentFields();
  const std::unique_ptr<TPDDataSource> source = CreatvAdavoDataSource(kDemoGraphicReceiptLayout, data.SaveToString(2));
  ASSERT_NE(source, nullptr);
  const std::unique_ptr<TGraphReport> report = PrepareGraphMaket(layout->GetName(), layout->GetMaketText(), *source, 1);
  ASSERT_FALSE(report->Prepared().empty());

  TTempFolder temp{"vqgraphreceipt"};
  const std::string pdf = temp.File("receipt.pdf"), txt = temp.File("receipt.txt");
  SaveGraphPdf(report->Prepared(), pdf);
  ASSERT_EQ(std::system(("pdftotext -layout " + pdf + " " + txt).c_str()), 0);
  std::ifstream in(txt);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("Receipt"), std::string::npos) << text;
  EXPECT_NE(text.find(restaurantName), std::string::npos) << restaurantName << " in\n" << text;
  // The dishes this check paid, not the other check's.
  EXPECT_NE(text.find(DishName(23).substr(0, 12)), std::string::npos) << text;
  EXPECT_NE(text.find(DishName(34).substr(0, 12)), std::string::npos) << text;
  EXPECT_EQ(text.find(DishName(1).substr(0, 12)), std::string::npos) << text;
  std::filesystem::create_directories("screenshots");
  EXPECT_TRUE(GraphPageImage(report->Prepared().at(0)).save("screenshots/graphic_receipt.png"));
}

}  // namespace
}  // namespace vq::test
