// The receipt viewer's model over a receipt the server sends as the stations
// store it: the visit string and the order sessions string.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>

#include "check/checkstartup.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/payments.h"
#include "check/visits.h"
#include "core/rpc_support.h"
#include "core/system/rpc.h"
#include "core/values/varrecut.h"
#include "domain/halls/screenforms.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "domain/settings/parameters.h"
#include "kernel/errorkernel.h"
#include "kernel/libmanager.h"
#include "kernel/net_support.h"
#include "kernel/taskkernel.h"
#include "print/graph/graphreport.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/pdpreview.h"
#include "print_viewer/viewbills.h"
#include "print_viewer/viewreceipt.h"
#include "print_viewer/viewreceiptwin.h"
#include "rtl/scopeguard.h"
#include "rtl/varrec.h"
#include "support/receiptfixture.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// Answers RefGetReceiptData with the stored receipt and RefGetInvoiceData
// with a kept invoice text.
struct FakeServer : TReceiptServer {
  std::vector<std::string> answer;
  std::string invoiceText;
  std::vector<std::string> calls;
  std::vector<std::string> GetReceiptData(int32_t cashGroup, const std::string& receipt, const std::string& orderName,
                                          int32_t shift, int32_t shiftDay, const std::string& invoice) override {
    calls.push_back(std::to_string(cashGroup) + "|" + receipt + "|" + orderName + "|" + std::to_string(shift) + "|" +
                    std::to_string(shiftDay) + "|" + invoice);
    return answer;
  }
  std::string GetInvoiceData(int32_t cashGroup, int32_t invoiceUNI) override {
    calls.push_back("invoice " + std::to_string(cashGroup) + "/" + std::to_string(invoiceUNI));
    return invoiceText;
  }
};

class ViewReceipt : public test::ReceiptFixture {
 protected:
  ViewReceipt() {
    EnsureApplication();
    // Stored checks name their classes, as the manager registers them at start-up.
    InitCheckModel();
    soup_ = Dish(10, 100, 2000);
    first_ = Receipt(20);
    first_->CheckNum = 5;
    Bind(soup_, Line(first_, 21), 30, 1000, 600, 0, 11, 90);
    second_ = Receipt(40);
    second_->CheckNum = 6;
    second_->InvoiceUNI = 900;
    Bind(soup_, Line(second_, 41), 50, 1000, 600, 0, 11, 90);
    for (int32_t uni : {60, 61}) {
      auto* discount = new TDiscountItem;
      discount->SetUNI(uni);
      discount->Sifr = 80;
      discount->Holder = "Ann";
      discount->CardCode = "7000";
      soup_->GetDiscounts()->Add(discount);
    }
    sessions->Add(new TOrderSession);  // a session without lines
  }
  // The stored receipt, asking for the printed check of askedUNI.
  void Store(int32_t askedUNI) {
    TVisit visit(70001);
    auto* stored = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(256));
    stored->PaidSum = TMoney(1200);
    server_.answer = {visit.SaveToString(), sessions->SaveToString()};
    if (askedUNI) server_.answer.push_back(std::to_string(askedUNI));
  }
  test::TScriptedContext context_;
  FakeServer server_;
  TDish* soup_;
  tPrintCheckItem* first_;
  tPrintCheckItem* second_;
};

TEST_F(ViewReceipt, AReceiptTheServerLacksIsNotFound) {
  TViewReceiptModel model(server_, context_.Dialogs);
  server_.answer = {"", ""};
  try {
    model.Open(94, "12", "", "", "3", "");
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("The receipt 12 is not found"), std::string::npos) << e.what();
  }
  try {
    model.Open(94, "", "", "", "", "T12/1");
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("The order with number T12/1 is not found."), std::string::npos) << e.what();
  }
  EXPECT_EQ(server_.calls.front(), "94|12||3|0|");
}

TEST_F(ViewReceipt, OpensOnTheAskedCheckAndShowsItsOrder) {
  Store(40);
  TViewReceiptModel model(server_, context_.Dialogs);
  model.Open(0, "6", "", "", "", "");
  EXPECT_EQ(model.Caption(), "Receipt #6 ()");
  // The session without lines is left out; the other comes with its lines.
  ASSERT_FALSE(model.Lines().empty());
  EXPECT_NE(ObjectAs<TOrderSession>(model.Lines()[0]), nullptr);
  for (size_t i = 1; i < model.Lines().size(); ++i) EXPECT_EQ(ObjectAs<TOrderSession>(model.Lines()[i]), nullptr);
  EXPECT_EQ(model.PrintedChecks(), 2);
  ASSERT_NE(model.CurrentPrintCheck(), nullptr);
  EXPECT_EQ(model.CurrentPrintCheck()->GetUNI(), 40);

  const TViewReceiptModel::THeader header = model.Header();
  EXPECT_EQ(header.Order, "Order: " + model.Order()->GetOrderName());
  EXPECT_EQ(header.Amount, "Amount: 12.00");
  // One holder of two discount lines with the same card is listed once.
  EXPECT_TRUE(header.ShowHolder);
  EXPECT_EQ(header.Holder, "Holder: Ann");
  EXPECT_EQ(header.CardCode, "Card Code: 7000");
  // The asked check has an invoice: the Invoice button is bold; the first has none.
  EXPECT_TRUE(header.InvoiceBold);
  for (int32_t i = 0; i < int32_t(model.Lines().size()); ++i)
    if (model.Lines()[size_t(i)]->GetUNI() == 20) model.SetCurrent(i);
  EXPECT_FALSE(model.Header().InvoiceBold);
}

TEST_F(ViewReceipt, AllSessionsShowWhenNoneHasLines) {
  TOrderSessions empty;
  empty.Add(new TOrderSession);
  empty.Add(new TOrderSession);
  TVisit visit(70002);
  visit.GetVisitOrders()->CreateItem(256);
  server_.answer = {visit.SaveToString(), empty.SaveToString()};
  TViewReceiptModel model(server_, context_.Dialogs);
  model.Open(0, "", "", "", "", "T1");
  EXPECT_EQ(model.Lines().size(), 2u);
  EXPECT_EQ(model.CurrentPrintCheck(), nullptr);
  EXPECT_EQ(model.Caption(), "Order #T1 ()");
}

// UNIs of the view's lines, in order.
std::vector<int32_t> LineUNIs(const TViewReceiptModel& model) {
  std::vector<int32_t> unis;
  for (TCheckItem* line : model.Lines()) unis.push_back(line->GetUNI());
  return unis;
}

TEST_F(ViewReceipt, SessionsShowInDisplayOrder) {
  // A later session that is reminded earlier comes first.
  auto* early = new TOrderSession;
  early->SetUNI(7);
  early->RemindFlag = pfPrinted;
  early->RemindAt = TDateTime(46000.5);
  sessions->Add(early);
  Receipt(90, 0, early)->CheckNum = 9;
  session->SetUNI(3);
  session->RemindFlag = pfPrinted;
  session->RemindAt = TDateTime(46000.6);
  Store(0);
  TViewReceiptModel model(server_, context_.Dialogs);
  model.Open(0, "9", "", "", "", "");
  const std::vector<int32_t> unis = LineUNIs(model);
  ASSERT_GE(unis.size(), 3u);
  EXPECT_EQ(unis[0], 7);
  EXPECT_EQ(unis[1], 90);
  EXPECT_EQ(unis[2], 3);
}

TEST_F(ViewReceipt, SessionOrderRules) {
  const TDateTime now(46000.25);
  auto make = [this](int32_t uni, TPrintFlag remind, double at) {
    auto* s = new TOrderSession;
    s->SetUNI(uni);
    s->RemindFlag = remind;
    s->RemindAt = TDateTime(at);
    sessions->Add(s);
    return s;
  };
  TOrderSession* check = make(101, pfPrinted, 46000.1);
  check->SetSessionFlag(sfCheckSession, true);
  TOrderSession* plain = make(102, pfPrinted, 46000.2);
  TOrderSession* paying = make(103, pfPrinted, 46000.0);
  auto* pay = new TPayLine;
  pay->SetUNI(104);
  paying->GetLines()->Add(pay);
  // Within one minute of each other: the same remind moment.
  TOrderSession* later = make(105, pfLater, 46000.2 + 1e-6);
  TOrderSession* now1 = make(106, pfNow, 0);
  TOrderSession* early = make(107, pfPrinted, 46000.15);
  struct Case {
    const char* what;
    TOrderSession *a, *b;
    int sign;
  } cases[] = {
      {"the same session", plain, plain, 0},
      {"a check session goes last", check, plain, 1},
      {"... from either side", plain, check, -1},
      {"a session taking money goes last", paying, plain, 1},
      {"the earlier remind moment first", early, plain, -1},
      {"pfNow reminds at the present moment", now1, plain, 1},
      {"equal moments: printed before later", later, plain, 1},
      {"... from either side", plain, later, -1},
  };
  for (const Case& c : cases) {
    const int got = CompareSessions(c.a, c.b, now);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.what;
  }
}

TEST_F(ViewReceipt, AWholeVisitLeavesOutPrepaymentsOfOtherShifts) {
  first_->iShift = 3;
  struct Pay {
    int32_t uni, shift;
    TDrawItemState state;
  };
  for (const Pay& p : {Pay{70, 3, disClosed}, Pay{71, 4, disClosed}, Pay{72, 0, disClosed}, Pay{73, 4, disOpened}}) {
    auto* pay = new TPayLine;
    pay->SetUNI(p.uni);
    pay->IsPrepay = true;
    pay->iShift = p.shift;
    pay->PutState(p.state);
    session->GetLines()->Add(pay);
  }
  for (const bool wholeVisit : {false, true}) {
    TVisit visit(70003);
    auto* stored = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(256));
    if (wholeVisit) stored->SetFlags(stored->GetFlags().Include(ofCalcVisit));
    server_.answer = {visit.SaveToString(), sessions->SaveToString(), "20"};
    TViewReceiptModel model(server_, context_.Dialogs);
    model.Open(0, "5", "", "", "", "");
    const std::vector<int32_t> unis = LineUNIs(model);
    auto has = [&unis](int32_t uni) { return std::find(unis.begin(), unis.end(), uni) != unis.end(); };
    EXPECT_TRUE(has(70) && has(72) && has(73)) << wholeVisit;
    // Closed in another shift than the asked check's: only a whole visit drops it.
    EXPECT_EQ(has(71), !wholeVisit);
  }
}

TEST_F(ViewReceipt, TheKeptInvoiceOrANewOne) {
  Store(40);
  TViewReceiptModel model(server_, context_.Dialogs);
  model.Open(0, "6", "", "", "", "");
  server_.invoiceText = "KEPT INVOICE\r\n";
  std::vector<std::string> shown;
  context_.Dialogs.OnModal(&ShowPreviewWindow,
                           [&](TPDReport* report) { shown.push_back(report->Printer()->OutBufList()->GetText()); });
  context_.Dialogs.AnswerYesNo(true);
  model.Invoice();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 12), "KEPT INVOICE");
  EXPECT_EQ(context_.Dialogs.Questions().back(),
            "There are a existing invoice for this receipt. Do you want to print this invoice?");
  EXPECT_EQ(server_.calls.back(), "invoice 0/900");
  // No: our own invoice of the check.
  context_.Dialogs.AnswerYesNo(false);
  model.Invoice();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[1].find("Receipt #6"), std::string::npos) << shown[1];
}

TEST_F(ViewReceipt, BillsListPreviewOrSayThereAreNone) {
  Store(20);
  TViewReceiptModel model(server_, context_.Dialogs);
  model.Open(3, "5", "", "", "", "");
  EXPECT_EQ(model.BillsStatement(),
            "select b.OPERATION, * from \r\nPRINTEDDOCUMENTS a, OPERATIONLOG b \r\nwhere (a.OPERATIONID = b.SIFR) and "
            "(a.MIDSERVER = b.MIDSERVER) and (b.OPERATION = 461) and \r\n(b.MIDSERVER = 3) and (b.VISIT = 70001) and "
            "(b.ORDERIDENT = 256) \r\norder by a.PRINTEDTIME");
  TSQLRows rows;
  rows.Columns = {"printedtime", "operator", "operatorrole", "data"};
  SQLQueryHook.Set([&](const std::string&, const std::string&, int32_t) { return rows; });
  model.Bills();
  EXPECT_EQ(context_.Dialogs.MessageTexts().back(), "No bills found.");
  rows.Rows = {{"12:00", "1", "1", "<PRINTUNFISCAL><Unfiscal><L Text=\"BILL\"/></Unfiscal></PRINTUNFISCAL>"}};
  std::string shown;
  context_.Dialogs.OnModal(&ShowPreviewWindow,
                           [&](TPDReport* report) { shown = report->Printer()->OutBufList()->GetText(); });
  model.Bills();
  EXPECT_EQ(shown.substr(0, 4), "BILL");
  SQLQueryHook.Reset();
}

TEST_F(ViewReceipt, TheLayoutRoadNeedsItsParameter) {
  Store(20);
  TViewReceiptModel model(server_, context_.Dialogs);
  model.Open(0, "5", "", "", "", "");
  try {
    model.PrintMaket();
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("'ReceiptMaket'"), std::string::npos) << e.what();
  }
  // A layout the parameter names but the layouts lack: the reference model's not-found error.
  TReferentCollection* params = NewCollection(kParametersRefNo, "PARAMETERS", TParameter::StaticClass());
  static_cast<TParameter*>(params->CreateItem(67))->FShortValue = 6;
  NewCollection(kMaketsRefNo, "MAKETS", TMaket::StaticClass());
  try {
    model.PrintMaket();
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Item 6 in collection"), std::string::npos) << e.what();
  }
}

// A graphic layout whose "Maket" blob is at hand, as the server would send it.
class TStoredGraphMaket : public TMaketGraph {
  VQ_OBJECT(TStoredGraphMaket, TMaketGraph)

 public:
  using TMaketGraph::TMaketGraph;
  static inline std::string Stored;
  void LoadBlob(TObject*, const std::string& name, std::string& part, intptr_t&, int32_t, int32_t offset,
                bool& more) override {
    part = name == "Maket" && offset == 0 ? Stored : std::string();
    more = false;
  }
};

VQ_BEGIN_CLASS(TStoredGraphMaket)
VQ_END_CLASS

TEST_F(ViewReceipt, AGraphicLayoutPrintsTheReceiptThroughItsDataText) {
  Store(20);
  TViewReceiptModel model(server_, context_.Dialogs);
  model.Open(0, "5", "", "", "", "");
  TReferentCollection* params = NewCollection(kParametersRefNo, "PARAMETERS", TParameter::StaticClass());
  static_cast<TParameter*>(params->CreateItem(67))->FShortValue = 6;
  TReferentCollection* makets = NewCollection(kMaketsRefNo, "MAKETS", TStoredGraphMaket::StaticClass());
  auto* maket = static_cast<TMaket*>(makets->CreateItem(6));
  maket->FDocument = TLinkToDocument(2);
  maket->SetMaketFlag(mfGraphMaket, true);
  TGraphReport layout;
  TGraphBand* data = layout.AddPage()->AddBand("Data", graphband::kMasterData);
  data->Height = 20;
  data->DataSet = "Dishes";
  data->Add<TGraphMemo>("m1")->Text = "[Dishes.\"DishName\"]";
  TStoredGraphMaket::Stored = layout.SaveToText();
  ScopeExit forget([] { TStoredGraphMaket::Stored.clear(); });
  auto* document = RefItemOf<TVQ7Document>(kDocumentsRefNo, 2);

  // The data text reaches the class the layout's document names.
  document->FDataSourceName = "TNoSuchDataSource";
  try {
    model.PrintMaket();
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("has wrong datasource (TNoSuchDataSource)"), std::string::npos) << e.what();
  }
  document->FDataSourceName = "TReceiptDataSource";
  model.PrintMaket();
  QWidget* preview = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == "Preview" && w->isVisible()) preview = w;
  ASSERT_NE(preview, nullptr) << "the graphic print shows its preview";
  EXPECT_EQ(preview->findChildren<QLabel*>().size(), 1u) << "one page";
  delete preview;
}

TEST_F(ViewReceipt, TheWindowNeedsTheReceiptFormatAndShowsTheReceipt) {
  Store(40);
  TReceiptViewRequest request;
  request.Receipt = "6";
  try {
    BuildReceiptView(server_, request);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("'ReceiptFormatForm'"), std::string::npos) << e.what();
  }
  TReferentCollection* params = NewCollection(kParametersRefNo, "PARAMETERS", TParameter::StaticClass());
  static_cast<TParameter*>(params->CreateItem(78))->FShortValue = 5;
  TReferentCollection* forms = NewCollection(kFormDetailsRefNo, "FORMDETAILS", TVQ7FormDetail::StaticClass());
  forms->CreateItem(5);
  std::unique_ptr<QDialog> window = BuildReceiptView(server_, request);
  EXPECT_EQ(window->windowTitle().toStdString(), "Receipt #6 ()");
  EXPECT_EQ(window->objectName(), "TfmViewReceipt");
  // The Invoice button is bold: the asked check has an invoice.
  bool bold = false;
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->text() == "Invoice") bold = button->font().bold();
  EXPECT_TRUE(bold);
  window->show();
  window->grab().save("receipt_viewer.png", "PNG");
}

// "Print..." shows the view on a form as wide as the view and 1,000 pixels
// high, then paints it to the printer as that form shows it; the view comes
// back to the window, also when the form fails (the job is then aborted and
// the failure shown).
TEST_F(ViewReceipt, PrintShowsTheViewOnATallFormThenPaintsIt) {
  Store(40);
  TReferentCollection* params = NewCollection(kParametersRefNo, "PARAMETERS", TParameter::StaticClass());
  static_cast<TParameter*>(params->CreateItem(78))->FShortValue = 5;
  TReferentCollection* forms = NewCollection(kFormDetailsRefNo, "FORMDETAILS", TVQ7FormDetail::StaticClass());
  forms->CreateItem(5);
  TReceiptViewRequest request;
  request.Receipt = "6";
  std::unique_ptr<QDialog> window = BuildReceiptView(server_, request);
  window->show();
  QPushButton* print = nullptr;
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->text() == "Print...") print = button;
  ASSERT_NE(print, nullptr);

  test::TTempFolder folder("viewprint");
  const std::string pdf = folder.Path() + "/view.pdf";
  QPrinter* used = nullptr;
  context_.Dialogs.OnModal(&ExecViewPrintDialog, [&](QPrinter* printer, QWidget* parent) {
    EXPECT_EQ(parent, window.get());
    used = printer;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  QWidget* view = nullptr;
  QSize formSize, viewSize;
  std::string docName;
  context_.Dialogs.OnModal(&ExecViewPrintForm, [&](QDialog* form) {
    formSize = form->size();
    const QList<QWidget*> shown = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(shown.size(), 1);
    view = shown.front();
    viewSize = view->size();
    docName = used->docName().toStdString();
  });
  print->click();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(formSize.height(), 1000);
  EXPECT_EQ(viewSize, formSize);
  EXPECT_EQ(docName, "ORDER");
  EXPECT_EQ(view->parentWidget(), window.get());
  EXPECT_TRUE(view->isVisible());
  // As wide as the view, which keeps its width in the window.
  EXPECT_EQ(formSize.width(), view->width());
  EXPECT_GT(std::filesystem::file_size(pdf), 0u);

  // A failing form: shown as an error, the view back in the window.
  std::filesystem::remove(pdf);
  context_.Dialogs.OnModal(&ExecViewPrintForm, [&](QDialog*) { throw Exception("out of paper"); });
  print->click();
  const std::vector<std::string> messages = context_.Dialogs.MessageTexts();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "out of paper");
  EXPECT_EQ(view->parentWidget(), window.get());
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->width(), formSize.width());

  // A cancelled print dialog prints nothing and shows no form.
  view = nullptr;
  context_.Dialogs.OnModal(&ExecViewPrintDialog, [](QPrinter*, QWidget*) { return false; });
  context_.Dialogs.OnModal(&ExecViewPrintForm, [&](QDialog*) { ADD_FAILURE() << "a form after Cancel"; });
  print->click();
}

// The calls as the network kernel carries them to the station that holds the
// receipts: the six arguments in order, the answers read back.
TEST(ReceiptServerCalls, ArgumentsTravelInOrder) {
  ErrorKernel().Reset();
  auto task0 = std::make_unique<TTask0Scope>();
  std::vector<std::string> received;
  RegisterOwnServerFunction("RefGetReceiptData", [&](const TArrayOfConst& args, TArrayOfConst& results) {
    for (int i = 0; i < int(args.size()); ++i) {
      const bool number = args[size_t(i)].VType == vtInteger;
      received.push_back(number ? "i:" + std::to_string(GetConstArgInt(args, i, -1))
                                : "s:" + GetConstArgStr(args, i, "?"));
    }
    results = {TVarRec("visit"), TVarRec("sessions"), TVarRec(40)};
  });
  RegisterOwnServerFunction("RefGetInvoiceData", [&](const TArrayOfConst& args, TArrayOfConst& results) {
    received.push_back(std::to_string(GetConstArgInt(args, 0, -1)) + "/" + std::to_string(GetConstArgInt(args, 1, -1)));
    results = {TVarRec("INVOICE")};
  });
  std::unique_ptr<TNetKernel> a, b;
  test::StartStationPair(a, b);
  ScopeExit stop([&] {
    test::StopStationPair(*a, *b);
    task0.reset();
    ClearServerFunctions();
    ErrorKernel().Reset();
  });
  std::unique_ptr<TReceiptServer> server = RemoteReceiptServer("B");
  EXPECT_EQ(server->GetReceiptData(94, "12", "T1", 3, 46000, "7"),
            (std::vector<std::string>{"visit", "sessions", "40"}));
  EXPECT_EQ(received, (std::vector<std::string>{"i:94", "s:12", "s:T1", "i:3", "i:46000", "s:7"}));
  EXPECT_EQ(server->GetInvoiceData(94, 900), "INVOICE");
  EXPECT_EQ(received.back(), "94/900");
}

}  // namespace
}  // namespace vq
