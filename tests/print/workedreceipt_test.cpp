// A receipt, a bill, a cash prepayment and a card deposit of the check model
// printed through stored layouts: the text is compared with the stored one;
// the page picture and the PDF go to the build folder for people to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <fstream>
#include <iterator>

#include "check/midserver.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "print/qt/pdfout.h"
#include "print/qt/winprnt.h"
#include "support/receiptfixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char PRINT_DATA_DIR[];

namespace vq::test {
namespace {

std::string ReadReceiptFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Data(const std::string& name) { return std::string(PRINT_DATA_DIR) + "/" + name; }

void EnsureReceiptGui() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "tests_print";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // never destroyed, as the other picture tests do
}

class WorkedReceipt : public ReceiptFixture {
 protected:
  WorkedReceipt() {
    StartPrintData();
    // Two soups and a steak with a discount, paid in cash and by card.
    TDish* soup = Dish(10, 100, 2000);
    TDish* steak = Dish(11, 201, 1000);
    receipt = Receipt(900);
    receipt->CheckNum = 17;
    receipt->PrintNumber = 3;
    TCheckCurrLine* cash = Line(receipt, 901);
    TCheckCurrLine* card = Line(receipt, 902);
    Bind(soup, cash, 910, 2000, 1200, 0, 11, 183);
    Bind(steak, card, 920, 1000, 1000, -100, 11, 137);
    Pay(cash, 950, 1200);
    Pay(card, 960, 900);
  }
  void Pay(TCheckCurrLine* line, int32_t uni, int64_t basic) {
    auto* pay = new TPayLine;
    pay->SetUNI(uni);
    pay->SetSession(session);
    pay->SetCurrency(Currency());
    pay->OriginalSum = TMoney(basic);
    pay->SetBasicSum(TMoney(basic));
    pay->NationalSum = TMoney(basic);
    session->GetLines()->Add(pay);
    pay->SetCurrLine(line);
    pay->SetPrintCheck(receipt);
    pay->IsPrepay = false;
    line->SetBasicSum(TMoney(line->GetBasicSum().Value() + basic));
  }

  // Prints item through a stored layout with source and writes name.txt,
  // name.png and name.pdf into the build folder.
  std::string Print(Tvq7PDDataSource& source, TObject* item, const std::string& layout, const std::string& name) {
    source.DefineDataSets();
    source.Document = 2;
    source.Fill(item);
    TPDReport report;
    report.LoadFromFile(Data(layout));
    report.SetDataSource(&source);
    report.Prepare();
    const TOutBufferList& pages = *report.Printer()->OutBufList();
    const std::string text = pages.GetText();
    std::ofstream(name + ".txt", std::ios::binary) << text;
    EnsureReceiptGui();
    TWinPrinter printer;
    printer.Assign(report.Printer());
    printer.Width = report.Printer()->Width;
    EXPECT_GT(pages.Count(), 0);
    if (pages.Count() > 0) {
      auto picture = printer.DrawBuffer(*pages.Items(0), 100);
      EXPECT_TRUE(static_cast<TPageImage&>(*picture).Image().save(QString::fromStdString(name + ".png"), "PNG"));
    }
    WritePagesPdf(printer, pages, name + ".pdf");
    EXPECT_EQ(ReadReceiptFile(name + ".pdf").substr(0, 5), "%PDF-");
    return text;
  }

  tPrintCheckItem* receipt = nullptr;
};

TEST_F(WorkedReceipt, PrintsAsStored) {
  TReceiptDataSource source;
  EXPECT_EQ(Print(source, receipt, "receipt.layout", "worked-receipt"), ReadReceiptFile(Data("worked-receipt.txt")));
}

TEST_F(WorkedReceipt, ABillPrintsTheSameLines) {
  TBillDataSource source;
  EXPECT_EQ(Print(source, receipt, "receipt.layout", "worked-bill"), ReadReceiptFile(Data("worked-bill.txt")));
}

TEST_F(WorkedReceipt, ACashPrepaymentPrintsItsSlip) {
  auto* deposit = new TPayLine;
  deposit->SetUNI(970);
  deposit->SetSession(session);
  deposit->SetCurrency(Currency());
  deposit->OriginalSum = TMoney(-2000);
  deposit->NationalSum = TMoney(-2000);
  deposit->IsPrepay = true;
  session->GetLines()->Add(deposit);
  TCashInOutDataSource source;
  EXPECT_EQ(Print(source, deposit, "cash-slip.layout", "worked-deposit"), ReadReceiptFile(Data("worked-deposit.txt")));
}

TEST_F(WorkedReceipt, ACardDepositPrintsItsSlip) {
  TReferentCollection* reasons = NewCollection(146, "DEPOSITCOLLECTREASONS", TNamedClassifierItem::StaticClass());
  AddNamed(reasons, 4, "Card top-up")->FStatus = rsActive;
  TCashInOutItem deposit;
  deposit.Sifr = 1;
  deposit.OriginalSum = TMoney(5000);
  deposit.NationalSum = TMoney(5000);
  deposit.iCashier = 5;
  deposit.iReason = 4;
  deposit.IntfID = 3;
  deposit.CardCode = "7788";
  deposit.AccountIdent = 9000000001;
  TCardDepositDataSource source;
  EXPECT_EQ(Print(source, &deposit, "deposit-slip.layout", "worked-card-deposit"),
            ReadReceiptFile(Data("worked-card-deposit.txt")));
}

}  // namespace
}  // namespace vq::test
