// The receipt viewer against the demo chain's reference server after a real
// login, with the demo's reporting database on a private PostgreSQL cluster
// (vq7refserv --init-reporting): the Riverside cash server's receipt 1002
// (visit 4711, invoiced) opens with its caption and header, goes through the
// receipt layout of parameter 67 to the preview, its invoice is the kept one
// or ours, and its order's printed bills are listed by who printed them.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

#include "cashscreen/screenio.h"
#include "check/checkstartup.h"
#include "check/printchecks.h"
#include "check/view/checkview.h"
#include "domain/menu/menuitems.h"
#include "kernel/scripteddialogs.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/pdpreview.h"
#include "print/viewer/viewbills.h"
#include "print/viewer/viewreceipt.h"
#include "print/viewer/viewreceiptwin.h"
#include "refs/items/refregistry.h"
#include "shell/hooks/printhooks.h"
#include "support/demologin.h"
#include "support/reportingdemo.h"
#include "support/scriptedcontext.h"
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

}  // namespace
}  // namespace vq::test
