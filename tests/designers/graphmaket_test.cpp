// The graphic layout editor over a document's data that the fake server
// builds: opening (an empty layout, the errors before the window), the memo
// texts in display names and back, the variable resolver through "_Ident"
// companions, "ATTR" on and off data bands, the preview with a QR object and
// an SQL object, and the window rendered.
#include "designers/graphlayout/graphmaketed.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QToolButton>
#include <QTreeWidget>

#include "designers/graphlayout/graphmaketview.h"
#include "designers/printlayout/pddesign.h"
#include "designers/printlayout/pddimattrs.h"
#include "print/data/receiptds.h"
#include "print/docsql/docsqldataset.h"
#include "print/graph/graphqrcode.h"
#include "print/pddb.h"
#include "print/pdvalues.h"
#include "print/qt/graphpaint.h"
#include "qrdecode.h"
#include "rtl/scopeguard.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

using ::testing::HasSubstr;

// Orders with their waiter as a link and its "_Ident" companion, and the
// dishes of the orders; the waiter field shows as "Server" to the user.
std::string OrdersDataText(const std::string& waiterIdent = "63=12") {
  RegisterPDDataClasses();
  RestoreOnExit captions(StoreCaptions(), true);
  TPDDataSource source;
  auto* orders = source.AddDataSet(new TPDDataSet);
  orders->SetName("Orders");
  orders->FieldDefs()->AddField(TPDVarType::vtInteger, "OrderNum");
  orders->Caption = "Orders";
  orders->FieldDefs()->AddField(TPDVarType::vtInteger, "Waiter", "Server", 63);
  orders->FieldDefs()->AddField(TPDVarType::vtString, "Waiter_Ident");
  orders->SetRawRecCount(1);
  orders->SetValueAt(0, 0, VarFromInt(4711));
  orders->SetValueAt(0, 1, VarFromInt(12));
  orders->SetValueAt(0, 2, VarFromStr(waiterIdent));
  auto* dishes = source.AddDataSet(new TPDDataSet);
  dishes->SetName("Dishes");
  dishes->Caption = "Dishes";
  dishes->FieldDefs()->AddField(TPDVarType::vtString, "Name");
  dishes->FieldDefs()->AddField(TPDVarType::vtFrac, "Sum");
  dishes->SetRawRecCount(2);
  dishes->SetValueAt(0, 0, VarFromStr("Soup"));
  dishes->SetValueAt(0, 1, VarFromFloat(3.5));
  dishes->SetValueAt(1, 0, VarFromStr("Tea"));
  dishes->SetValueAt(1, 1, VarFromFloat(1.25));
  return source.SaveToString(2);
}

// A receipt layout: a title memo, a data band over Orders with a memo
// naming the waiter and a QR object bound to the order number, and a band
// over an SQL object that lists the dishes.
std::string ReceiptLayout() {
  RegisterQRCodeObject();
  RegisterDocSQLDataSet();
  TGraphReport report;
  TGraphPage* page = report.AddPage();
  page->PaperWidth = 80;
  page->PaperHeight = 120;
  page->MarginLeft = page->MarginRight = page->MarginTop = page->MarginBottom = 2;
  TGraphBand* title = page->AddBand("Title", graphband::kReportTitle);
  title->Height = 24;
  auto* heading = title->Add<TGraphMemo>("memTitle");
  heading->Width = 260;
  heading->Height = 20;
  heading->Text = "Receipt";
  TGraphBand* order = page->AddBand("OrderBand", graphband::kMasterData);
  order->DataSet = "Orders";
  order->Height = 130;
  auto* waiter = order->Add<TGraphMemo>("memWaiter");
  waiter->Width = 260;
  waiter->Height = 20;
  waiter->Text = "Order [Orders.\"OrderNum\"] by [Orders.Waiter.Name]";
  auto* qr = order->Add<TfrxVQ7QRcode>("qrOrder");
  qr->Top = 24;
  qr->Width = qr->Height = 100;
  qr->SetDataSet("Orders");
  qr->SetDataField("OrderNum");
  TGraphBand* lines = page->AddBand("DishBand", graphband::kMasterData);
  lines->DataSet = "qryDishes";
  lines->Height = 20;
  auto* query = lines->Add<TfrxVQ7DocSQLDataSet>("qryDishes");
  query->SetSQL("SELECT Name, Sum FROM Dishes ORDER BY Sum DESC");
  auto* dish = lines->Add<TGraphMemo>("memDish");
  dish->Width = 260;
  dish->Height = 20;
  dish->Text = "[qryDishes.\"Name\"] [qryDishes.\"Sum\"]";
  return report.SaveToText();
}

TMaketOpening GraphOpening(std::string layout, std::string dataText = OrdersDataText()) {
  TMaketOpening opening;
  opening.MaketName = "Graphic receipt";
  opening.DocumentName = "Fiscal receipt";
  opening.DataSourceName = "TReportDataSource";
  opening.ReadText = [layout] { return layout; };
  opening.BuildOnServer = [dataText] { return dataText; };
  return opening;
}

int LineOf(const std::string& text, const std::string& needle) {
  const size_t at = text.find(needle);
  return at == std::string::npos ? -1 : static_cast<int>(std::count(text.begin(), text.begin() + long(at), '\n'));
}

class GraphMaketTest : public uitest::GuiFixture {
 protected:
  TScriptedContext context_;
};

TEST_F(GraphMaketTest, AnEmptyLayoutOpensAsOnePageAndUnchangedKeepsItsText) {
  TdmGraphMaket module(GraphOpening(""), context_.Dialogs);
  TGraphReport opened;
  opened.LoadFromText(module.Text());
  EXPECT_EQ(opened.Pages.size(), 1u);
  EXPECT_FALSE(module.Modified());
  const std::vector<TGraphMaketDataNode> tree = module.DataTree();
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].Name, "Orders");
  EXPECT_THAT(tree[0].Fields, ::testing::Contains("Server")) << "fields show in the user's names";
  EXPECT_EQ(module.DataText(), OrdersDataText());
}

TEST_F(GraphMaketTest, ErrorsBeforeTheWindowNameDocumentLayoutAndClass) {
  const struct {
    const char* className;
    std::string serverText;
    const char* message;
  } cases[] = {
      {"", "", "Data Source Name is not defined for the document 'Fiscal receipt'."},
      {"TStringList", "", "Document 'Graphic receipt' has wrong datasource class: 'TStringList'."},
      {"TReportDataSource", "", "Data Source is not defined for the document 'Fiscal receipt'."},
      {"TReportDataSource", "not a data source",
       "The Document of the model 'Graphic receipt' has wrong datasource (TReportDataSource)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    TMaketOpening opening = GraphOpening("", c.serverText);
    opening.DataSourceName = c.className;
    try {
      TdmGraphMaket module(opening, context_.Dialogs);
      ADD_FAILURE() << "opened";
    } catch (const Exception& e) {
      EXPECT_THAT(e.Message(), HasSubstr(c.message));
    }
  }
}

TEST_F(GraphMaketTest, MemoTextsShowInDisplayNamesAndAreStoredInSystemNames) {
  std::string layout = ReceiptLayout();
  layout.replace(layout.find("'Receipt'"), 9, "'Receipt [Orders.Waiter]'");
  TdmGraphMaket module(GraphOpening(layout), context_.Dialogs);
  EXPECT_THAT(module.Text(), HasSubstr("'Receipt [Orders.Server]'"));
  EXPECT_EQ(module.SystemText(), layout) << "an untouched text goes back as it was";
  std::string text = module.Text();
  text.replace(text.find("'Receipt [Orders.Server]'"), 25, "'Thank you, [Orders.Server]'");
  module.SetText(text);
  EXPECT_TRUE(module.Modified());
  EXPECT_THAT(module.SystemText(), HasSubstr("'Thank you, [Orders.Waiter]'"));
  module.SetText("object Nothing");
  EXPECT_THROW(module.SystemText(), EGraphReportError);
}

TEST_F(GraphMaketTest, VariablesResolveThroughTheIdentCompanion) {
  std::vector<std::string> asked;
  RefPropertyTextHook.Set([&](int32_t refColNum, int64_t ident, const std::string& path) {
    asked.push_back(std::to_string(refColNum) + "/" + std::to_string(ident) + "/" + path);
    return ident == 13 ? std::string("\xEF\xBB\xBFWide") : "Item " + std::to_string(ident) + " " + path;
  });
  ScopeExit reset([] { RefPropertyTextHook.Reset(); });
  const struct {
    const char* ident;
    const char* name;
    bool known;
    const char* value;
  } cases[] = {
      {"63=12", "Orders.Waiter.Name", true, "Item 12 Name"},
      {"63=12", "Orders.Server", true, "Item 12 "},
      {"63=13", "Orders.Waiter.Name", true, "Wide"},
      {"0=12", "Orders.Waiter.Name", false, ""},
      {"x=12", "Orders.Waiter.Name", false, ""},
      {"63=12", "Nowhere.Waiter.Name", false, ""},
      {"63=12", "Orders.OrderNum.Name", false, ""},
      {"63=12", "RestaurantName", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ident) + " " + c.name);
    TdmGraphMaket module(GraphOpening("", OrdersDataText(c.ident)), context_.Dialogs);
    TGraphValue value = TGraphValue::Of("the document's own");
    EXPECT_EQ(module.ResolveVariable(c.name, value), c.known);
    EXPECT_EQ(value.AsText(), c.known ? c.value : "the document's own");
  }
  EXPECT_EQ(asked.front(), "63/12/Name");
  RefPropertyTextHook.Reset();
  TdmGraphMaket module(GraphOpening("", OrdersDataText()), context_.Dialogs);
  TGraphValue value;
  EXPECT_FALSE(module.ResolveVariable("Orders.Waiter.Name", value)) << "no property-path hook, no answer";
}

TEST_F(GraphMaketTest, AttrAppendsToTheMemoOfADataBandAndNothingElsewhere) {
  TdmGraphMaket module(GraphOpening(ReceiptLayout()), context_.Dialogs);
  const std::string text = module.Text();
  int picked = 0;
  context_.Dialogs.OnModal(&ShowDimAttrs, [&](TDimAttrsModel& model) {
    ++picked;
    for (const auto& root : model.Roots())
      if (root->Rec.Name == "Orders")
        for (const auto& child : root->Children)
          if (child->Rec.Name == "OrderNum") model.Chosen = child.get();
    return model.Chosen != nullptr;
  });
  // The title's memo and a line outside any memo: no picker, no change.
  for (const char* needle : {"object memTitle", "object OrderBand", "object TGraphReport"}) {
    SCOPED_TRACE(needle);
    const int line = LineOf(text, needle);
    ASSERT_GE(line, 0);
    EXPECT_FALSE(module.PickAttribute(line));
  }
  EXPECT_EQ(picked, 0);
  EXPECT_EQ(module.Text(), text);

  const std::optional<TGraphMaketMemoAt> memo = module.DataMemoAt(LineOf(text, "object memWaiter") + 1);
  ASSERT_TRUE(memo.has_value());
  EXPECT_EQ(memo->DataSet, "Orders");
  ASSERT_TRUE(module.PickAttribute(LineOf(text, "object memWaiter")));
  EXPECT_EQ(picked, 1);
  EXPECT_THAT(module.Text(), HasSubstr("by [Orders.Waiter.Name][Orders.OrderNum]'"));
  EXPECT_FALSE(module.AppendAttribute(*memo, "")) << "\"[]\" is not inserted";
  EXPECT_TRUE(module.AppendAttribute(*memo, "Orders.Waiter"));
  EXPECT_THAT(module.Text(), HasSubstr("[Orders.OrderNum][Orders.Server]'"));
}

TEST_F(GraphMaketTest, ThePreviewPrintsTheQRCodeOfTheFieldAndTheSQLRows) {
  RefPropertyTextHook.Set(
      [](int32_t, int64_t ident, const std::string& path) { return path + " of waiter " + std::to_string(ident); });
  ScopeExit reset([] { RefPropertyTextHook.Reset(); });
  TdmGraphMaket module(GraphOpening(ReceiptLayout()), context_.Dialogs);
  const std::unique_ptr<TGraphReport> report = module.Preview();
  ASSERT_EQ(report->Prepared().size(), 1u);
  const std::string text = report->ExportText();
  EXPECT_THAT(text, HasSubstr("Order 4711 by Name of waiter 12"));
  EXPECT_LT(text.find("Soup 3.5"), text.find("Tea 1.25")) << text;
  QDir().mkpath("screenshots");
  SaveGraphPagePng(report->Prepared()[0], "screenshots/TdmGraphMaket-preview.png", 300);
  EXPECT_THAT(DecodeQR(GraphPageImage(report->Prepared()[0], 300)), ::testing::ElementsAre("4711"));

  // A broken query's own SQLite message reaches the user.
  std::string broken = module.Text();
  broken.replace(broken.find("FROM Dishes"), 11, "FROM Nowhere");
  module.SetText(broken);
  try {
    module.Preview();
    ADD_FAILURE() << "previewed";
  } catch (const EDocSQLError& e) {
    EXPECT_THAT(e.Message(), HasSubstr("no such table: Nowhere"));
  }
}

// Sample rows the station cannot make are logged; the document's datasets
// stay, so an SQL object over them still finds its tables.
TEST_F(GraphMaketTest, ASampleThatFailsLeavesTheDatasetsForTheSQLObjects) {
  PrintSampleCheckHook.Set([](int32_t) -> std::shared_ptr<TOrder> { throw Exception("no sample check"); });
  ScopeExit reset([] { PrintSampleCheckHook.Reset(); });
  RegisterDocSQLDataSet();
  TGraphReport layout;
  TGraphBand* band = layout.AddPage()->AddBand("CountBand", graphband::kMasterData);
  band->DataSet = "qryCount";
  band->Height = 20;
  band->Add<TfrxVQ7DocSQLDataSet>("qryCount")->SetSQL("SELECT count(*) AS n FROM Orders");
  auto* memo = band->Add<TGraphMemo>("memCount");
  memo->Width = 200;
  memo->Height = 20;
  memo->Text = "Rows: [qryCount.\"n\"]";
  TMaketOpening opening = GraphOpening(layout.SaveToText());
  opening.DataSourceName = "TReceiptDataSource";
  opening.BuildOnServer = nullptr;
  TdmGraphMaket module(opening, context_.Dialogs);
  std::unique_ptr<TGraphReport> report;
  ASSERT_NO_THROW(report = module.Preview());
  EXPECT_THAT(report->ExportText(), HasSubstr("Rows: 0"));
}

TEST_F(GraphMaketTest, TheWindowShowsDataTextAttrAndPreview) {
  TdmGraphMaket module(GraphOpening(ReceiptLayout()), context_.Dialogs);
  TfmGraphMaket form(module);
  form.resize(1000, 640);
  EXPECT_EQ(form.AttrButton()->text(), "ATTR");
  EXPECT_EQ(form.DataTree()->topLevelItemCount(), 2);
  const TGraphReport* previewed = nullptr;
  size_t pages = 0;
  context_.Dialogs.OnModal(&ShowGraphMaketPreview, [&](const TGraphReport* report) {
    previewed = report;
    pages = report->Prepared().size();
  });
  form.PreviewButton()->click();
  EXPECT_NE(previewed, nullptr);
  EXPECT_EQ(pages, 1u);
  form.SetCaretLine(LineOf(module.Text(), "object memTitle"));
  form.AttrButton()->click();
  EXPECT_FALSE(module.Modified()) << "ATTR off a data band does nothing";
  form.show();
  QDir().mkpath("screenshots");
  EXPECT_TRUE(form.grab().save("screenshots/TdmGraphMaket.png"));
}

}  // namespace
}  // namespace vq::test
