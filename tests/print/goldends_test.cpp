// Every dataset of a receipt source filled from checks of the check model,
// as text, compared with the stored text: the worked receipt under the
// documents whose rules differ, a currency printed as a discount, a deleted
// first receipt, a fiscal document over two tax columns, a return order, a
// delivery order, a card, an invoice and custom properties on a receipt, and
// the slips of cash and card deposits, dish rests and clock records. Each run
// writes its text into the build folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "check/custprops.h"
#include "check/midserver.h"
#include "check/visits.h"
#include "domain/menu/modifiers.h"
#include "print/data/cardds.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "support/receiptfixture.h"

// Set by the build in a unit of their own (vq_source_definitions in CMakeLists.txt).
extern const char PRINT_DATA_DIR[];

namespace vq::test {
namespace {

std::string ReadGolden(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A section per dataset: its name, the field names, then its rows; fields
// that differ on every run (fresh GUIDs) are left out.
std::string DataText(const TPDDataSource& source) {
  std::string text;
  for (int i = 0; i < source.GetDataSetCount(); ++i) {
    const TPDDataSet* ds = source.GetDataSet(i);
    text += "[" + ds->Name() + "]\n";
    std::vector<int> fields;
    for (int f = 0; f < ds->GetFieldCount(); ++f)
      if (!SameText(ds->FieldDefs()->GetFieldDef(f)->FieldName(), "GUIDString")) fields.push_back(f);
    for (size_t k = 0; k < fields.size(); ++k)
      text += (k ? "\t" : "") + ds->FieldDefs()->GetFieldDef(fields[k])->FieldName();
    text += "\n";
    for (int pos = 0; pos < ds->GetRecCount(); ++pos) {
      for (size_t k = 0; k < fields.size(); ++k)
        text += (k ? "\t" : "") + VarToText(ds->RawValue(ds->ViewRow(pos), fields[k]));
      text += "\n";
    }
  }
  return text;
}

class GoldenData : public ReceiptFixture {
 protected:
  GoldenData() {
    // The worked receipt: two soups with a kept sauce and a voided third one,
    // a steak with a discount, paid in cash and by card.
    soup = Dish(10, 100, 3000);
    auto* sauce = new TModiItem;
    sauce->SetUNI(15);
    sauce->Sifr = 500;
    sauce->Price = TMoney(40);
    sauce->PRListSum = TMoney(80);
    sauce->SrcModiCnt = 1;
    sauce->SetSession(session);
    soup->GetModifiers()->Add(sauce);
    static_cast<TModifier*>(modifiers_->FindItem(500))->FFlags = {moSaveInCheck};
    auto* v = new TVoidItem;
    v->SetUNI(16);
    v->Sifr = 50;
    v->SetQuantity(TQuantity(1000));
    v->SetPRListSum(TMoney(600));
    v->Printed = true;
    soup->GetVoids()->Add(v);
    soup->RecalcQuantity();
    soup->Recalc(true);
    steak = Dish(11, 201, 1000);
    receipt = Receipt(900);
    receipt->CheckNum = 17;
    receipt->PrintNumber = 3;
    cash = Line(receipt, 901);
    card = Line(receipt, 902);
    Bind(soup, cash, 910, 2000, 1200, 0, 11, 183);
    Bind(steak, card, 920, 1000, 1000, -100, 12, 0);
    Pay(cash, 950, 1200);
    Pay(card, 960, 900);
  }
  TPayLine* Pay(TCheckCurrLine* line, int32_t uni, int64_t basic) {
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
    return pay;
  }
  // Fills a receipt source for the document from item and compares its
  // text with the stored one; name.tsv goes to the build folder.
  void Check(TObject* item, int32_t document, const std::string& name) {
    Source s(document);
    s.source.Fill(item);
    Compare(s.source, name);
  }
  void Compare(const TPDDataSource& source, const std::string& name) {
    const std::string text = DataText(source);
    std::ofstream(name + ".tsv", std::ios::binary) << text;
    EXPECT_EQ(text, ReadGolden(std::string(PRINT_DATA_DIR) + "/golden/" + name + ".tsv")) << name;
  }
  std::unique_ptr<TCardInfoObj> Card(int32_t discountUni) {
    TCardRecord record;
    record.Holder = "Ann Lee";
    record.Rest = 150000;
    record.MaxSum = 500000;
    record.AccountIdent = 9000000001;
    for (int n = 0; n < 7; ++n) {
      record.SubMaxSum[size_t(n)] = 1000 * (n + 2);
      record.SubRest[size_t(n)] = 100 * (n + 2);
      record.SubAccount[size_t(n)] = n + 1;
    }
    record.Loyalty = {1, 5, 2, 3, 0};
    auto card = std::make_unique<TCardInfoObj>();
    card->IntfID = 3;
    card->CardCode = "7788";
    card->DiscountUNI = discountUni;
    card->SetEventInfoString(EncodeCardRecord(record));
    return card;
  }

  TDish* soup = nullptr;
  TDish* steak = nullptr;
  tPrintCheckItem* receipt = nullptr;
  TCheckCurrLine* cash = nullptr;
  TCheckCurrLine* card = nullptr;
};

TEST_F(GoldenData, TheWorkedReceiptUnderEachDocumentRule) {
  for (int32_t document : {3, 27, 89, 90, 104, 122}) Check(receipt, document, "document-" + std::to_string(document));
}

TEST_F(GoldenData, ACurrencyPrintedAsDiscount) {
  card->FiscRegUnfiscType = fruPrintDiscount;
  Check(receipt, 2, "print-as-discount");
}

TEST_F(GoldenData, ADeletedEarlierReceipt) {
  tPrintCheckItem* cancelled = Receipt(800);
  cancelled->PrintNumber = 2;
  cancelled->CheckNum = 16;
  cancelled->SetDeleted(true);
  Check(receipt, 2, "deleted-receipt");
}

TEST_F(GoldenData, AFiscalDocumentOverTwoTaxColumns) {
  // The steak's binding also bears the added service tax.
  auto* service = new TTaxItem;
  service->SetUNI(925);
  service->Sifr = 2;
  service->SetTaxRateId(21);
  service->Sum = TMoney(90);
  service->TaxFlags.Include(tfAddToPrice);
  steak->GetPayBindings()->Binding(0)->GetTaxes()->Add(service);
  Check(receipt, 1, "fiscal-two-taxes");
}

TEST_F(GoldenData, AReturnOrder) {
  order.GetReturnData()->ReturnCheckNum = 12;
  order.GetReturnData()->ReturnPrintNumber = 4;
  order.SetFlags({ofInverted});
  Check(&order, 2, "return-order");
}

TEST_F(GoldenData, ADeliveryOrder) {
  order.ZoneName = "North";
  order.DeliveryTime = TDateTime(46000.5);
  order.SetFlags({ofDelivery});
  Check(&order, 2, "delivery-order");
}

TEST_F(GoldenData, ACardAnInvoiceAndCustomPropertiesOnTheReceipt) {
  // The card belongs to the steak's discount line.
  const std::unique_ptr<TCardInfoObj> club = Card(923);
  order.GetCustomProps()->SetValue("Gate", "North");
  order.GetCustomProps()->SetValue("Courier", "Bob");
  TInvoice invoice;
  invoice.InvoiceNum = String35("INV-7");
  invoice.Name = String255("Acme Ltd");
  invoice.RegNo = String20("40003");
  invoice.CheckUNI = 900;
  invoice.City = String40("Riga");
  Source s(2);
  s.source.BeginFill();
  s.source.Fill(receipt);
  s.source.AddObject(club.get());
  s.source.AddObject(&invoice);
  s.source.EndFill(false);
  Compare(s.source, "card-invoice-props");
}

TEST_F(GoldenData, SlipsOfCashCardsRestsAndClockRecords) {
  TCashInOutItem deposit;
  deposit.Sifr = 1;
  deposit.OriginalSum = TMoney(5000);
  deposit.NationalSum = TMoney(5000);
  deposit.iCashier = 5;
  deposit.iStation = 2;
  deposit.iCommonShift = 41;
  deposit.PrintNumber = 8;
  deposit.OpenReasonName = "Float";
  deposit.IntfID = 3;
  deposit.CardCode = "7788";
  deposit.AccountIdent = 9000000001;
  TCardDepositDataSource cards;
  cards.DefineDataSets();
  cards.Fill(&deposit);
  Compare(cards, "card-deposit");

  const std::unique_ptr<TCardInfoObj> club = Card(0);
  TCardInfoDataSource info;
  info.DefineDataSets();
  info.Fill(club.get());
  Compare(info, "card-info");

  TDishRest rest;
  rest.Sifr = 100;
  rest.Quantity = TQuantity(1500);
  rest.Weight = TWeight(750);
  rest.iAuthor = 5;
  rest.iReason = 50;
  rest.iCommonShift = 41;
  TDishRestDataSource rests;
  rests.DefineDataSets();
  rests.Fill(&rest);
  Compare(rests, "dish-rests");

  TClockRec rec;
  rec.EmpID = 5;
  rec.RoleID = 2;
  rec.CardCode = "1234";
  rec.ShiftStartTime = TDateTime(46000 + 9.0 / 24);
  rec.StartTime = TDateTime(46000 + 9.25 / 24);
  rec.EndTime = TDateTime(46000 + 18.0 / 24);
  rec.ShiftDuration = TDateTime(8.0 / 24);
  rec.MaxShiftDuration = TDateTime(12.0 / 24);
  rec.iStartCommonShift = rec.iEndCommonShift = 41;
  rec.iStartStation = rec.iEndStation = 2;
  TClockInOutDataSource clock;
  clock.DefineDataSets();
  clock.Fill(&rec);
  Compare(clock, "clock-recs");
}

TEST_F(GoldenData, TheDataTextLoadsBackIntoEqualDataSets) {
  const bool storing = StoreCaptions();
  StoreCaptions() = true;
  ScopeExit restore([&] { StoreCaptions() = storing; });
  Source s(1);
  s.source.Fill(receipt);
  TReceiptDataSource loaded;
  loaded.LoadFromString(s.source.SaveToString(2), 2);
  EXPECT_EQ(DataText(loaded), DataText(s.source));
  for (int i = 0; i < s.source.GetDataSetCount(); ++i) {
    const TPDDataSet* a = s.source.GetDataSet(i);
    const TPDDataSet* b = loaded.DataSetByName(a->Name());
    ASSERT_NE(b, nullptr) << a->Name();
    EXPECT_EQ(b->Caption, a->Caption);
    for (int f = 0; f < a->GetFieldCount(); ++f) {
      EXPECT_EQ(b->FieldDefs()->GetFieldDef(f)->Caption, a->FieldDefs()->GetFieldDef(f)->Caption);
      EXPECT_EQ(b->FieldDefs()->GetFieldDef(f)->RefColNum, a->FieldDefs()->GetFieldDef(f)->RefColNum);
    }
  }
}

}  // namespace
}  // namespace vq::test
