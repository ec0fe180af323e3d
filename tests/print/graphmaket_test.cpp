// Graphic receipt layouts printed from a data text: the data source the
// layout's document names, and link paths through the "_Ident" companions.
#include <gtest/gtest.h>

#include "check/checkrefs_fixture.h"
#include "domain/model/itemsof.h"
#include "domain/periphery/receipts.h"
#include "print/data/receiptds.h"
#include "print/data/vq7ds.h"
#include "print/graph/graphreport.h"
#include "print/pddb.h"
#include "print/pdvalues.h"
#include "print/qt/graphmaket.h"
#include "rtl/scopeguard.h"
#include "support/receiptfixture.h"

namespace vq {
namespace {

constexpr int32_t kWaitersCollection = 63;

class GraphMaketSource : public test::CheckRefsFixture {
 protected:
  GraphMaketSource() {
    TReferentCollection* documents = NewCollection(kDocumentsRefNo, "DOCUMENTS", TVQ7Document::StaticClass());
    AddNamed<TVQ7Document>(documents, 1, "Receipt")->FDataSourceName = "TReceiptDataSource";
    AddNamed<TVQ7Document>(documents, 2, "Wrong")->FDataSourceName = "TNoSuchDataSource";
    AddNamed<TVQ7Document>(documents, 3, "Not a source")->FDataSourceName = "TMaket";
    TReferentCollection* makets = NewCollection(kMaketsRefNo, "MAKETS", TMaketGraph::StaticClass());
    for (auto [ident, document] : {std::pair{6, 1}, {7, 2}, {8, 3}}) {
      auto* maket = AddNamed<TMaket>(makets, ident, "Graphic receipt " + std::to_string(ident));
      maket->FDocument = TLinkToDocument(document);
      maket->SetMaketFlag(mfGraphMaket, true);
    }
    RefPropertyTextHook.Set([](int32_t collection, int64_t ident, const std::string& path) {
      return path + " of " + std::to_string(ident) + " in " + std::to_string(collection);
    });
  }
  ~GraphMaketSource() override { RefPropertyTextHook.Set(nullptr); }

  // The data text a receipt data source writes: orders with a waiter link
  // and its "_Ident" companion, and a guest companion naming no collection.
  static std::string DataText() {
    TPDDataSource source;
    auto* orders = new TPDDataSet;
    orders->SetName("Orders");
    orders->FieldDefs()->AddField(TPDVarType::vtString, "Table");
    orders->FieldDefs()->AddField(TPDVarType::vtInteger, "Waiter", "Waiter", kWaitersCollection);
    orders->FieldDefs()->AddField(TPDVarType::vtString, "Guest_Ident");
    orders->SetRawRecCount(2);
    for (int r = 0; r < 2; ++r) {
      orders->SetValueAt(r, 0, VarFromStr("T" + std::to_string(r + 1)));
      orders->SetValueAt(r, 1, VarFromInt(12 + r));
      orders->SetValueAt(r, 2, VarFromStr("0=5"));
    }
    source.AddDataSet(orders);
    orders->AddIdentFields();
    return source.SaveToString(2);
  }

  static std::string Layout() {
    TGraphReport layout;
    TGraphBand* data = layout.AddPage()->AddBand("Data", graphband::kMasterData);
    data->Height = 20;
    data->DataSet = "Orders";
    auto* memo = data->Add<TGraphMemo>("m1");
    memo->Width = 600;
    memo->Height = 20;
    memo->Text = "[Orders.\"Table\"]|[Orders.Waiter.Name]|[Orders.\"Waiter.Category.Name\"]|[Orders.Guest.Name]|";
    return layout.SaveToText();
  }
};

TEST_F(GraphMaketSource, TheDocumentsClassLoadsTheDataTextAndLinksFollowTheirIdents) {
  auto source = CreatvAdavoDataSource(6, DataText());
  ASSERT_TRUE(source);
  auto* receipt = ObjectAs<TReceiptDataSource>(source.get());
  ASSERT_NE(receipt, nullptr) << "the class the document names";
  EXPECT_EQ(receipt->Document, 1);
  ASSERT_NE(source->DataSetByName("Orders"), nullptr);
  EXPECT_EQ(source->DataSetByName("Orders")->GetRecCount(), 2);

  auto report = PrepareGraphMaket("Graphic receipt 6", Layout(), *source, 1);
  // "_Ident" values "63=12" and "63=13" lead to the waiters' paths; a
  // companion without a collection ("0=5") answers nothing.
  EXPECT_EQ(report->ExportText(),
            "T1|Name of 12 in 63|Category.Name of 12 in 63||\n"
            "T2|Name of 13 in 63|Category.Name of 13 in 63||\n");
}

TEST_F(GraphMaketSource, AWrongDataSourceRaises489NamingTheLayoutAndTheClass) {
  struct Case {
    int32_t Maket;
    std::string Text;
    std::string Expected;
  };
  const Case cases[] = {
      {7, DataText(), "'Graphic receipt 7' has wrong datasource (TNoSuchDataSource)"},
      {8, DataText(), "'Graphic receipt 8' has wrong datasource (TMaket)"},
      {6, "not a data text", "'Graphic receipt 6' has wrong datasource (TReceiptDataSource)"},
      // A layout the layouts lack.
      {99, DataText(), "'99' has wrong datasource ()"},
  };
  for (const Case& c : cases) {
    try {
      CreatvAdavoDataSource(c.Maket, c.Text);
      ADD_FAILURE() << "no error for " << c.Maket;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.Expected), std::string::npos) << e.what();
    }
  }
}

// The receipt viewer's road: a filled receipt source with its "_Ident"
// companions written as a data text and printed by the graphic layout.
class GraphMaketReceipt : public test::ReceiptFixture {};

TEST_F(GraphMaketReceipt, AFilledReceiptReachesTheLayoutThroughItsDataText) {
  RefItemOf<TVQ7Document>(kDocumentsRefNo, 1)->FDataSourceName = "TReceiptDataSource";
  TReferentCollection* makets = NewCollection(kMaketsRefNo, "MAKETS", TMaketGraph::StaticClass());
  AddNamed<TMaket>(makets, 6, "Graphic receipt")->FDocument = TLinkToDocument(1);
  RefPropertyTextHook.Set([](int32_t collection, int64_t ident, const std::string& path) {
    return path + "@" + std::to_string(collection) + "/" + std::to_string(ident);
  });
  ScopeExit reset([] { RefPropertyTextHook.Set(nullptr); });
  TDish* soup = Dish(10, 100, 1000);
  TDish* wine = Dish(20, 300, 2000);
  tPrintCheckItem* receipt = Receipt(900);
  TCheckCurrLine* line = Line(receipt, 901);
  Bind(wine, line, 920, 2000, 1300, -130, 11, 195);
  Bind(soup, line, 910, 1000, 600, 0, 12, 100);
  Source s(1);
  s.source.Fill(receipt);
  s.source.AddIdentFields();

  auto source = CreatvAdavoDataSource(6, s.source.SaveToString(2));
  EXPECT_EQ(ObjectAs<Tvq7PDDataSource>(source.get())->Document, 1);
  TGraphReport layout;
  TGraphBand* data = layout.AddPage()->AddBand("Data", graphband::kMasterData);
  data->Height = 20;
  data->DataSet = "Dishes";
  auto* memo = data->Add<TGraphMemo>("m1");
  memo->Width = 600;
  memo->Height = 20;
  memo->Text = "[Dishes.\"DishName\"] [Dishes.TaxRate1.Name]";
  auto report = PrepareGraphMaket("Graphic receipt", layout.SaveToText(), *source, 1);
  const std::string rates = std::to_string(kTaxRatesRefNo);
  // The data text holds the rows as filled (wine was bound first), not the
  // banded layouts' sorted view.
  EXPECT_EQ(report->ExportText(), "Wine Name@" + rates + "/11\nSoup Name@" + rates + "/12\n");
}

TEST(GraphMaketVariables, LinkPathsAnswerThroughTheirLinkValue) {
  RefPropertyTextHook.Set([](int32_t collection, int64_t ident, const std::string& path) {
    return path + "@" + std::to_string(collection) + "/" + std::to_string(ident);
  });
  ScopeExit reset([] { RefPropertyTextHook.Set(nullptr); });
  struct Case {
    const char* Name;
    const char* Link;
    bool Handled;
    const char* Answer;
  };
  const Case cases[] = {
      {"Orders.Waiter.Name", "63=12", true, "Name@63/12"},
      {"Orders.Waiter.Role.Name", "63=12", true, "Role.Name@63/12"},
      {"Orders.Waiter.Name", "0=12", false, ""},
      {"Orders.Waiter.Name", "", false, ""},
      {"Orders.Waiter.Name", "63", false, ""},
      {"Orders.Waiter", "63=12", false, ""},
      // The layout's own variables come first.
      {"PrintCopies", "63=12", true, "3"},
  };
  for (const Case& c : cases) {
    std::string answer;
    EXPECT_EQ(GraphGetVariable(c.Name, c.Link, "Receipt", 3, answer), c.Handled) << c.Name << " " << c.Link;
    if (c.Handled) {
      EXPECT_EQ(answer, c.Answer) << c.Name << " " << c.Link;
    }
  }
}

}  // namespace
}  // namespace vq
