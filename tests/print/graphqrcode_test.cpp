#include <gtest/gtest.h>
#include <zbar.h>

#include <QImage>
#include <QPainter>

#include "domain/menu/menuitems.h"
#include "print/graph/graphfuncs.h"
#include "print/graph/graphqrcode.h"
#include "print/graph/graphreport.h"
#include "print/qrcode.h"
#include "print/qt/graphpaint.h"
#include "print/qt/qrcanvas.h"
#include "print/script/graphscript.h"
#include "print/script/qrscript.h"
#include "rtl/scopeguard.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// Nineteen bytes: a 25 × 25 symbol at level Q.
const std::string kText = "https://vq7.example";

// Texts zbar finds in the picture, given the quiet zone the symbol lacks.
std::vector<std::string> DecodePicture(const QImage& picture) {
  QImage framed(picture.width() + 80, picture.height() + 80, QImage::Format_Grayscale8);
  framed.fill(Qt::white);
  {
    QPainter p(&framed);
    p.drawImage(40, 40, picture);
  }
  std::vector<uint8_t> grey;
  for (int y = 0; y < framed.height(); ++y)
    grey.insert(grey.end(), framed.constScanLine(y), framed.constScanLine(y) + framed.width());
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, static_cast<unsigned>(framed.width()), static_cast<unsigned>(framed.height()));
  zbar::zbar_image_set_data(image, grey.data(), grey.size(), nullptr);
  zbar::zbar_scan_image(scanner, image);
  std::vector<std::string> texts;
  for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
    texts.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
  zbar::zbar_image_destroy(image);
  zbar::zbar_image_scanner_destroy(scanner);
  return texts;
}

bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

TEST(QRCodeObject, ModulesAreWholePixelsFromTheCornerAndTheRestWhite) {
  const TQRcode symbol(kText, TfrxVQ7QRcode::kLevel);
  ASSERT_EQ(symbol.Size(), 25);
  const struct { int side, module; } cases[] = {{100, 4}, {90, 3}};
  for (const auto& c : cases) {
    const QImage picture = QRCodePicture(kText, TfrxVQ7QRcode::kLevel, c.side, c.side);
    ASSERT_EQ(picture.size(), QSize(c.side, c.side));
    const int covered = 25 * c.module;
    for (int y = 0; y < c.side; ++y)
      for (int x = 0; x < c.side; ++x) {
        const bool dark = x < covered && y < covered && symbol.IsDark(y / c.module, x / c.module);
        ASSERT_EQ(Dark(picture, x, y), dark) << c.side << ": " << x << "," << y;
      }
    EXPECT_EQ(DecodePicture(picture), std::vector<std::string>{kText}) << c.side;
  }
}

TEST(QRCodeObject, EmptyTextDrawsNothingAndRefusedTextRaises) {
  EXPECT_TRUE(QRCodePicture("", TfrxVQ7QRcode::kLevel, 100, 100).isNull());
  // The canvas drawing itself still clears its rectangle.
  QImage red(50, 50, QImage::Format_RGB32);
  red.fill(Qt::red);
  {
    QPainter p(&red);
    TQRCode2Canvas::Draw("", p, 3, QRect(0, 0, 20, 20));
  }
  EXPECT_EQ(red.pixel(10, 10), qRgb(255, 255, 255));
  EXPECT_EQ(red.pixel(30, 30), qRgb(255, 0, 0));
  try {
    QRCodePicture(std::string(4000, 'x'), TfrxVQ7QRcode::kLevel, 100, 100);
    ADD_FAILURE() << "a text beyond every symbol was drawn";
  } catch (const EQRCodeException& e) {
    EXPECT_EQ(e.Message(), "QR Code generator exception: -3");
  }
}

// A receipt layout with a QR object bound to a field and one of plain text.
TEST(QRCodeObject, BoundObjectPrintsTheCurrentRecordAndKeepsItsProperties) {
  RegisterQRCodeObject();
  TGraphReport layout;
  TGraphPage* page = layout.AddPage();
  TGraphBand* title = page->AddBand("Title", graphband::kReportTitle);
  title->Height = 120;
  auto* fixed = title->Add<TfrxVQ7QRcode>("qrFixed");
  EXPECT_EQ(fixed->Text(), "QR Code");
  fixed->SetText("");
  fixed->Width = fixed->Height = 100;
  TGraphBand* data = page->AddBand("Data", graphband::kMasterData);
  data->Top = 120;
  data->Height = 120;
  data->DataSet = "Receipts";
  auto* bound = data->Add<TfrxVQ7QRcode>("qrBound");
  bound->Left = 200;
  bound->Width = bound->Height = 100;
  bound->SetDataSet("Receipts");
  bound->SetDataField("Fiscal");

  TGraphReport report;
  report.LoadFromText(layout.SaveToText());
  auto* loaded = dynamic_cast<TfrxVQ7QRcode*>(report.FindObject("qrBound"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->DataField(), "Fiscal");
  EXPECT_EQ(dynamic_cast<TfrxVQ7QRcode*>(report.FindObject("qrFixed"))->Text(), "");

  TGraphTable receipts({"Fiscal"});
  receipts.AddRow({TGraphValue::Of("t=20261216&s=12.50")});
  receipts.AddRow({TGraphValue::Of("t=20261216&s=3.00")});
  report.RegisterDataSet("Receipts", &receipts);
  report.PrepareReport();
  ASSERT_EQ(report.Prepared().size(), 1u);
  std::vector<std::string> printed;
  for (const TGraphItem& item : report.Prepared()[0].Items)
    if (item.Type == TGraphItem::Kind::QRCode) printed.push_back(item.Text);
  EXPECT_EQ(printed, (std::vector<std::string>{"", "t=20261216&s=12.50", "t=20261216&s=3.00"}));

  // At twice the resolution the symbol keeps its design size.
  for (int dpi : {96, 192}) {
    const QImage image = GraphPageImage(report.Prepared()[0], dpi);
    const double scale = dpi / 96.0;
    const TGraphItem& second = report.Prepared()[0].Items.back();
    const QImage symbol =
        image.copy(QRect(int(second.Left * scale), int(second.Top * scale), second.Width, second.Height));
    EXPECT_EQ(DecodePicture(symbol), std::vector<std::string>{"t=20261216&s=3.00"}) << dpi;
    // The empty object left the page white.
    const QImage empty = image.copy(QRect(0, 0, int(100 * scale), int(100 * scale)));
    QImage white(empty.size(), empty.format());
    white.fill(Qt::white);
    EXPECT_EQ(empty, white) << dpi;
  }
}

// A document's script runs on the program's script engine: an object's
// event sets the QR object's Text, a memo's expression calls a script
// function, and the printed symbol carries what the script wrote.
TEST(GraphScript, TheScriptWritesTheQRCodeAndAnswersExpressions) {
  EnsureApplication();
  RegisterQRCodeObject();
  RegisterQRCodeScriptFunctions();
  RegisterGraphScriptEngine();
  ScopeExit restore([] {
    GraphScriptHook.Reset();
    UnregisterQRCodeScriptFunctions();
  });
  TGraphReport layout;
  TGraphBand* data = layout.AddPage()->AddBand("Data", graphband::kMasterData);
  data->Height = 120;
  data->DataSet = "Orders";
  auto* qr = data->Add<TfrxVQ7QRcode>("qrOrder");
  qr->Width = qr->Height = 100;
  qr->OnBeforePrint = "qrOrderBeforePrint";
  auto* memo = data->Add<TGraphMemo>("memWaiter");
  memo->Left = 200;
  memo->Width = 200;
  memo->Height = 20;
  memo->Text = "[Greeting(<Orders.\"Waiter\">, 2)]";
  layout.Script =
      "function Greeting(Name: string; Times: Integer): string;\n"
      "begin\n"
      "  Result := Name;\n"
      "  while Times > 1 do begin Result := Result + '!'; Times := Times - 1; end;\n"
      "end;\n"
      "\n"
      "procedure qrOrderBeforePrint(Sender: TObject);\n"
      "begin\n"
      "  qrOrder.Text := 'order:' + Greeting(qrOrder.Text, 1);\n"
      "end;\n";

  // Script and events are kept in the stored text.
  TGraphReport report;
  report.LoadFromText(layout.SaveToText());
  EXPECT_EQ(report.Script, layout.Script);
  EXPECT_EQ(report.FindObject("qrOrder")->OnBeforePrint, "qrOrderBeforePrint");
  dynamic_cast<TfrxVQ7QRcode*>(report.FindObject("qrOrder"))->SetText("T12");

  TGraphTable orders({"Waiter"});
  orders.AddRow({TGraphValue::Of("Ann")});
  report.RegisterDataSet("Orders", &orders);
  report.PrepareReport();
  ASSERT_EQ(report.Prepared().size(), 1u);
  const TGraphPreparedPage& page = report.Prepared()[0];
  ASSERT_EQ(page.Items.size(), 2u);
  EXPECT_EQ(page.Items[0].Text, "order:T12");
  EXPECT_EQ(page.Items[1].Text, "Ann!");
  const TGraphItem& symbol = page.Items[0];
  const QImage image = GraphPageImage(page, 96);
  EXPECT_EQ(DecodePicture(image.copy(QRect(symbol.Left, symbol.Top, symbol.Width, symbol.Height))),
            std::vector<std::string>{"order:T12"});

  // A script that does not compile, an event without its procedure and a
  // failing function stop the run instead of printing blanks.
  const struct {
    std::string script, event, text, message;
  } failures[] = {
      {"procedure Broken(;\n", "", "", "does not compile"},
      {"procedure Other;\nbegin\nend;\n", "qrOrderBeforePrint", "", "has no procedure qrOrderBeforePrint"},
      {"function Half(X: Integer): Integer;\nbegin\n  Result := 10 div X;\nend;\n", "", "[Half(0)]", "failed"},
  };
  for (const auto& f : failures) {
    report.Script = f.script;
    report.FindObject("qrOrder")->OnBeforePrint = f.event;
    static_cast<TGraphMemo*>(report.FindObject("memWaiter"))->Text = f.text;
    try {
      report.PrepareReport();
      ADD_FAILURE() << f.script;
    } catch (const EGraphScriptError& e) {
      EXPECT_NE(e.Message().find(f.message), std::string::npos) << e.Message();
    }
  }

  // Without the script engine a document with a script does not run.
  GraphScriptHook.Reset();
  report.Script = "procedure Other;\nbegin\nend;\n";
  EXPECT_THROW(report.PrepareReport(), EGraphScriptError);
}

// The report functions and the variables the installed callbacks know are
// the script's too; a variable they do not know is not declared. The items
// the lookups answer are objects of their classes, whose properties the
// script reads.
TEST(GraphScript, TheScriptReachesTheReportFunctionsAndTheKnownVariables) {
  RegisterGraphScriptEngine();
  ScopeExit restore([] { GraphScriptHook.Reset(); });
  TVQ7MenuItem soup(77);
  soup.FName = dynstr040("Soup");
  soup.FCode = 12;
  TReportDataCallbacks callbacks;
  callbacks.ItemByNumber = [&soup](const std::string& colName, int32_t number) -> std::optional<TReportItem> {
    if (colName == "RefItemClasses") {
      if (number != 0) return std::nullopt;
      return TReportItem{.Class = TVQ7MenuItem::StaticClass(), .Name = "TVQ7MenuItem"};
    }
    if (colName != "MENUITEMS" || number != 5) return std::nullopt;
    return TReportItem{.Object = &soup, .Name = "Soup"};
  };
  callbacks.ItemByCode = [&soup](const std::string& colName, int32_t code) -> std::optional<TReportItem> {
    if (colName != "MENUITEMS" || code != 12) return std::nullopt;
    return TReportItem{.Object = &soup, .Name = "Soup"};
  };
  callbacks.VariableValue = [](const std::string& name, std::string& value) {
    if (name != "MaketName") return false;
    value = "Receipt";
    return true;
  };
  TReportDataScope scope(callbacks);

  TGraphReport report;
  TGraphBand* title = report.AddPage()->AddBand("Title", graphband::kReportTitle);
  title->Height = 20;
  auto* memo = title->Add<TGraphMemo>("memInfo");
  memo->Width = 400;
  memo->Height = 20;
  memo->Text = "[Layout(0)] [Item(5)] [Item(6)] [ByCode(12)] [Words(2000.5)] [Half(3)]";
  report.Script =
      "function Layout(Dummy: Integer): string;\n"
      "begin\n  Result := MaketName;\nend;\n"
      "function Item(N: Integer): string;\n"
      "var I: TReferentItem;\n"
      "begin\n"
      "  I := getItemBySIFRNum('MENUITEMS', N);\n"
      "  if I = nil then Result := 'none'\n"
      "  else Result := IntToStr(I.ItemIdent) + '=' + TVQ7MenuItem(I).Name;\n"
      "end;\n"
      "function ByCode(C: Integer): string;\n"
      "begin\n  Result := TVQ7MenuItem(getItemByCodeNum('MENUITEMS', C)).Name;\nend;\n"
      "function Words(Amount: Double): string;\n"
      "begin\n  Result := ToWordsRU(Amount);\nend;\n"
      "function Half(X: Double): Double;\n"
      "begin\n  Result := X / 2;\nend;\n";
  report.PrepareReport();
  EXPECT_EQ(report.ExportText(), "Receipt 77=Soup none Soup две тысячи рублей 50 копеек 1.5\n");

  report.Script = "function Layout(Dummy: Integer): string;\nbegin\n  Result := RestaurantName;\nend;\n";
  memo->Text = "[Layout(0)]";
  EXPECT_THROW(report.PrepareReport(), EGraphScriptError) << "RestaurantName is unknown here";
}

}  // namespace
}  // namespace vq
