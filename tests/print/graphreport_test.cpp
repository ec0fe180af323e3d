#include "print/graph/graphreport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "print/pddb.h"
#include "print/pdvalues.h"
#include "print/qt/graphmaket.h"
#include "print/qt/graphpaint.h"
#include "print/qt/graphpreview.h"
#include "support/tempfolder.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

TGraphMemo* Memo(TGraphBand& band, const std::string& name, int32_t left, int32_t width, const std::string& text) {
  auto* memo = band.Add<TGraphMemo>(name);
  memo->Left = left;
  memo->Top = band.Top;
  memo->Width = width;
  memo->Height = band.Height;
  memo->Text = text;
  return memo;
}

// Sales by waiter and dish: a group per waiter with its sum, a grand total.
struct SalesReport {
  TGraphTable table{{"Waiter", "Dish", "Sum"}};
  TGraphReport report;

  explicit SalesReport(double paperHeight = 297) {
    table.AddRow({TGraphValue::Of("Ann"), TGraphValue::Of("Soup"), TGraphValue::Of(12.5)});
    table.AddRow({TGraphValue::Of("Ann"), TGraphValue::Of("Tea"), TGraphValue::Of(0.0)});
    table.AddRow({TGraphValue::Of("Bob"), TGraphValue::Of("Steak"), TGraphValue::Of(1234.0)});
    report.Settings.DecimalSeparator = '.';
    report.Settings.ThousandSeparator = ' ';
    TGraphPage* page = report.AddPage();
    page->PaperHeight = paperHeight;
    int32_t top = 40;
    auto band = [&](const std::string& name, int32_t kind) {
      TGraphBand* b = page->AddBand(name, kind);
      b->Top = top;
      b->Height = 20;
      top += 40;
      return b;
    };
    Memo(*band("ReportTitle", graphband::kReportTitle), "memTitle", 40, 400, "[Report Title]");
    TGraphBand* header = band("GroupHeader_WAITER", graphband::kGroupHeader);
    header->Condition = "ReportSource.\"Waiter\"";
    Memo(*header, "memWaiter", 40, 300, "[ReportSource.\"Waiter\"]");
    TGraphBand* data = band("Table_Body", graphband::kMasterData);
    data->DataSet = "ReportSource";
    Memo(*data, "memDish", 60, 200, "[ReportSource.\"Dish\"]");
    TGraphMemo* sum = Memo(*data, "memSum", 260, 100, "[ReportSource.\"Sum\"]");
    sum->Format = "%2.2n";
    sum->HideZeros = true;
    sum->Highlight = "<Line#> mod 2";
    TGraphBand* footer = band("GroupFooter_WAITER", graphband::kGroupFooter);
    Memo(*footer, "memGroup", 40, 200, "[ReportSource.\"Waiter\"]:");
    Memo(*footer, "memGroupSum", 260, 100, "[SUM(<ReportSource.\"Sum\">,Table_Body)]")->Format = "%2.2n";
    TGraphBand* summary = band("TableFooter", graphband::kReportSummary);
    Memo(*summary, "memTotal", 40, 200, "Totals");
    Memo(*summary, "memTotalSum", 260, 100, "[SUM(<ReportSource.\"Sum\">,Table_Body)]")->Format = "%2.2n";
    Memo(*band("PageFooter", graphband::kPageFooter), "memPage", 600, 60, "[PAGE#]");
    report.RegisterDataSet("ReportSource", &table);
    report.OnGetValue = [](const std::string& name, TGraphValue& value) {
      if (!SameText(name, "Report Title")) return false;
      value = TGraphValue::Of("Sales");
      return true;
    };
  }
};

TEST(GraphReport, GroupsSumsAndFormatsOverADataSet) {
  SalesReport s;
  s.report.PrepareReport();
  // The footer prints the group it closes, not the next row's; a zero is hidden.
  EXPECT_EQ(s.report.ExportText(),
            "Sales\nAnn\nSoup 12.50\nTea\nAnn: 12.50\nBob\nSteak 1 234.00\nBob: 1 234.00\nTotals 1 246.50\n1\n");
  const auto& items = s.report.Prepared().at(0).Items;
  std::vector<int32_t> fills;
  for (auto& dish : items)
    if (dish.Left == 60)
      for (auto& sum : items)
        if (sum.Left == 260 && sum.Top == dish.Top) fills.push_back(sum.FillColor);
  // Lines 1 and 3 are highlighted, line 2 not; footers have no highlight.
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0], 0xE0E0E0);
  EXPECT_EQ(fills[1], -1);
  EXPECT_EQ(fills[2], 0xE0E0E0);
}

TEST(GraphReport, PagesBreakAndNumberThemselves) {
  // 50 mm of paper: the margins, the footer and four bands fill a page.
  SalesReport s(50);
  s.report.PrepareReport();
  const auto& pages = s.report.Prepared();
  ASSERT_EQ(pages.size(), 3u);
  for (size_t p = 0; p < pages.size(); ++p) {
    bool numbered = false;
    for (auto& item : pages[p].Items) numbered |= item.Text == std::to_string(p + 1) && item.Left == 600;
    EXPECT_TRUE(numbered) << "page " << p + 1;
    for (auto& item : pages[p].Items) EXPECT_LE(item.Top + item.Height, pages[p].Height);
  }
  EXPECT_NE(s.report.ExportText().find("Totals 1 246.50"), std::string::npos);
}

TEST(GraphReport, ExpressionsAndValueEvent) {
  TGraphReport report;
  report.OnGetValue = [](const std::string& name, TGraphValue& value) {
    if (SameText(name, "Filter"))
      value = TGraphValue::Of("Waiter: Ann");
    else if (SameText(name, "N"))
      value = TGraphValue::Of(7.0);
    else
      return false;
    return true;
  };
  TGraphReport::RegisterFunction(
      "Twice", [](const std::vector<TGraphValue>& a) { return TGraphValue::Of(a.empty() ? 0 : a[0].AsNumber() * 2); });
  const struct {
    const char* expression;
    const char* text;
  } cases[] = {
      {"Filter", "Waiter: Ann"}, {"N mod 2", "1"}, {"<N> * 3 + 1", "22"}, {"Twice(N)", "14"}, {"'a''b' + 'c'", "a'bc"},
      {"N > 5 and N < 9", "1"},  {"unknown", ""},  {"1 +", ""},           {"N / 0", "0"},
  };
  for (auto& c : cases) EXPECT_EQ(report.Evaluate(c.expression).AsText(), c.text) << c.expression;
  TGraphReport::UnregisterFunction("Twice");
  EXPECT_EQ(report.Evaluate("Twice(N)").AsText(), "");
}

TEST(GraphReport, UnknownDataSetRaises) {
  SalesReport s;
  s.report.RegisterDataSet("ReportSource", nullptr);
  EXPECT_THROW(s.report.PrepareReport(), EGraphReportError);
}

TEST(GraphReport, StoredTextRoundTripsAndRejectsOtherTexts) {
  SalesReport s;
  s.report.VersionNo = "1.0.2.34";
  s.report.Page()->Bands[1]->Objects[0]->Name = "memWaiter";
  static_cast<TGraphMemo*>(s.report.FindObject("memDish"))->Text = "it's\nmultiline";
  const std::string text = s.report.SaveToText();
  TGraphReport loaded;
  loaded.LoadFromText(text);
  EXPECT_EQ(loaded.SaveToText(), text);
  EXPECT_EQ(loaded.VersionNo, "1.0.2.34");
  EXPECT_EQ(static_cast<TGraphMemo*>(loaded.FindObject("memDish"))->Text, "it's\nmultiline");
  EXPECT_EQ(loaded.FindObject("memDish")->Band, loaded.FindBand("Table_Body"));

  for (const char* bad : {"", "object Other\nend\n", "object TGraphReport\n  object P: TGraphPage\n",
                          "object TGraphReport\n  object P: TGraphPage\n    object B: TGraphBand\n      Kind = x\n",
                          "object TGraphReport\n  object P: TGraphPage\n    object B: TGraphBand\n"
                          "      object M: TNoSuchClass\n      end\n    end\n  end\nend\n",
                          "object TGraphReport\n  object P: TGraphPage\n    PaperWidth = 1e9\n  end\nend\n",
                          "object TGraphReport\n  object P: TGraphPage\n    MarginLeft = 300\n  end\nend\n"}) {
    TGraphReport target;
    target.AddPage();
    EXPECT_THROW(target.LoadFromText(bad), EGraphReportError) << bad;
    EXPECT_EQ(target.Pages.size(), 1u) << "a failed load leaves the document as it was";
  }
}

// Font styles, text colour and hidden memos: stored only when used, so older
// texts load unchanged; a hidden memo neither prints nor stretches its band.
TEST(GraphReport, MemoStylesColourAndVisibility) {
  EnsureApplication();
  SalesReport s;
  const std::string plain = s.report.SaveToText();
  EXPECT_EQ(plain.find("FontItalic"), std::string::npos);
  EXPECT_EQ(plain.find("Visible"), std::string::npos);

  auto* dish = static_cast<TGraphMemo*>(s.report.FindObject("memDish"));
  dish->FontItalic = dish->FontUnderline = true;
  dish->FontColor = 0xC00000;
  auto* waiter = static_cast<TGraphMemo*>(s.report.FindObject("memWaiter"));
  waiter->Visible = false;
  waiter->Stretch = TGraphStretch::smActualHeight;
  waiter->Text = "[ReportSource.\"Waiter\"] with a text long enough to wrap over many lines of its memo";
  TGraphReport loaded;
  loaded.LoadFromText(s.report.SaveToText());
  EXPECT_EQ(loaded.SaveToText(), s.report.SaveToText());
  auto* loadedDish = static_cast<TGraphMemo*>(loaded.FindObject("memDish"));
  EXPECT_TRUE(loadedDish->FontItalic && loadedDish->FontUnderline && !loadedDish->FontStrikeOut);
  EXPECT_EQ(loadedDish->FontColor, 0xC00000);
  EXPECT_FALSE(static_cast<TGraphMemo*>(loaded.FindObject("memWaiter"))->Visible);
  TGraphReport old;
  old.LoadFromText(plain);
  EXPECT_TRUE(static_cast<TGraphMemo*>(old.FindObject("memWaiter"))->Visible) << "a text without the flag shows";

  s.report.PrepareReport();
  const TGraphPreparedPage* page = &s.report.Prepared().at(0);
  const TGraphItem* soup = nullptr;
  for (const TGraphItem& item : page->Items) {
    EXPECT_EQ(item.Text.find("Ann with"), std::string::npos) << "the hidden memo prints nothing";
    if (item.Text == "Soup") soup = &item;
  }
  ASSERT_NE(soup, nullptr);
  EXPECT_TRUE(soup->FontItalic && soup->FontUnderline);
  EXPECT_EQ(soup->FontColor, 0xC00000);
  // The group header keeps its height: the hidden memo does not stretch it.
  auto soupTop = [&s] {
    s.report.PrepareReport();
    for (const TGraphItem& item : s.report.Prepared().at(0).Items)
      if (item.Text == "Soup") return item.Top;
    return -1;
  };
  const int32_t hiddenTop = soup->Top;
  waiter->Visible = true;
  EXPECT_GT(soupTop(), hiddenTop) << "shown, the long text stretches the header";
  waiter->Visible = false;
  waiter->Stretch = TGraphStretch::smDontStretch;
  EXPECT_EQ(soupTop(), hiddenTop);
  s.report.PrepareReport();
  // The text is painted in its colour.
  page = &s.report.Prepared().at(0);
  for (const TGraphItem& item : page->Items)
    if (item.Text == "Soup") soup = &item;
  const QImage image = GraphPageImage(*page, 96);
  bool red = false;
  for (int y = soup->Top; y < soup->Top + soup->Height; ++y)
    for (int x = soup->Left; x < soup->Left + soup->Width; ++x) {
      const QColor c = image.pixelColor(x, y);
      red = red || (c.red() > 150 && c.green() < 80 && c.blue() < 80);
    }
  EXPECT_TRUE(red);
}

// A stored page that names its paper by printer code prints on that paper.
TEST(GraphReport, StoredPaperCodesGiveThePaperSize) {
  struct Case {
    const char* Props;
    double Width, Height;
  };
  const Case cases[] = {
      {"PaperSize = 9", 210, 297},
      {"PaperSize = 8\n    Landscape = True", 420, 297},
      {"PaperSize = 1", 215.9, 279.4},
      {"PaperSize = 11", 148, 210},
      // The named paper wins over sizes written beside it.
      {"PaperWidth = 100\n    PaperSize = 9", 210, 297},
      // The custom size and codes without a size keep the written sizes.
      {"PaperWidth = 80\n    PaperHeight = 200\n    PaperSize = 256", 80, 200},
      {"PaperWidth = 80\n    PaperHeight = 200\n    PaperSize = 999\n    Landscape = True", 200, 80},
      // No paper named: the sizes as written.
      {"PaperWidth = 80\n    PaperHeight = 200", 80, 200},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("object TGraphReport\n  object P: TGraphPage\n    ") + c.Props +
                             "\n    object B: TGraphBand\n      Kind = 0\n      Height = 20\n"
                             "      object M: TGraphMemo\n        Text = 'x'\n      end\n    end\n  end\nend\n";
    TGraphReport report;
    report.LoadFromText(text);
    EXPECT_NEAR(report.Page()->PaperWidth, c.Width, 1e-9) << c.Props;
    EXPECT_NEAR(report.Page()->PaperHeight, c.Height, 1e-9) << c.Props;
    report.PrepareReport();
    EXPECT_EQ(report.Prepared().at(0).Width, report.Page()->WidthUnits()) << c.Props;
    TGraphReport again;
    again.LoadFromText(report.SaveToText());
    EXPECT_EQ(again.SaveToText(), report.SaveToText()) << c.Props;
    EXPECT_EQ(again.Page()->PaperSize, report.Page()->PaperSize) << c.Props;
  }
  // A page whose paper was never chosen writes the text it always wrote.
  TGraphReport plain;
  plain.AddPage()->SetPaper(-1, true);
  EXPECT_EQ(plain.Page()->PaperWidth, 297);
  EXPECT_EQ(plain.SaveToText().find("PaperSize"), std::string::npos);
  EXPECT_EQ(FindGraphPaper(256), nullptr);
}

// An object class of its own (a QR code, an SQL query) keeps what the
// document does not read.
class TQrObject : public TGraphObject {
 public:
  const char* ClassName() const override { return "TQrObject"; }
};

TEST(GraphReport, RegisteredObjectClassesKeepTheirProperties) {
  RegisterGraphObjectClass("TQrObject", [] { return std::make_unique<TQrObject>(); });
  const std::string text =
      "object TGraphReport\n  VersionNo = ''\n  object Page1: TGraphPage\n    object B: TGraphBand\n"
      "      object qr1: TQrObject\n        Left = 5\n        Code = 'abc'\n      end\n    end\n  end\nend\n";
  TGraphReport report;
  report.LoadFromText(text);
  ASSERT_NE(dynamic_cast<TQrObject*>(report.FindObject("qr1")), nullptr);
  EXPECT_EQ(report.FindObject("qr1")->Extra.at("Code"), "'abc'");
  EXPECT_NE(report.SaveToText().find("Code = 'abc'"), std::string::npos);
  RegisterGraphObjectClass("TQrObject", nullptr);
  EXPECT_THROW(report.LoadFromText(text), EGraphReportError);
}

TEST(GraphReport, ManualBuildShowsBandsByName) {
  TGraphReport report;
  TGraphPage* page = report.AddPage();
  TGraphBand* band = page->AddBand("bnd1", graphband::kMasterData);
  band->Height = 20;
  Memo(*band, "mem1", 40, 200, "[Value] on [PAGE#]");
  TGraphMemo* grown = Memo(*band, "mem2", 300, 30, "a long text that wraps");
  grown->Stretch = TGraphStretch::smActualHeight;
  int n = 0;
  report.OnGetValue = [&](const std::string& name, TGraphValue& value) {
    if (name != "Value") return false;
    value = TGraphValue::Of(++n);
    return true;
  };
  EXPECT_THROW(report.ShowBand("bnd1"), EGraphReportError);
  report.BeginManual();
  report.ShowBand("bnd1");
  report.NewPage();
  report.ShowBand("bnd1");
  EXPECT_THROW(report.ShowBand("none"), EGraphReportError);
  report.EndManual();
  ASSERT_EQ(report.Prepared().size(), 2u);
  EXPECT_EQ(report.Prepared()[0].Items[0].Text, "1 on 1");
  EXPECT_EQ(report.Prepared()[1].Items[0].Text, "2 on 2");
  EXPECT_GT(report.Prepared()[0].Items[1].Height, 20) << "the stretched memo grows to its lines";
}

TEST(GraphReport, ExportsCsvQuotingItsCells) {
  TGraphReport report;
  TGraphBand* band = report.AddPage()->AddBand("b", graphband::kReportTitle);
  band->Height = 20;
  Memo(*band, "m1", 40, 100, "a,b");
  Memo(*band, "m2", 140, 100, "say \"hi\"");
  Memo(*band, "m3", 240, 100, "plain");
  report.PrepareReport();
  EXPECT_EQ(report.ExportCsv(), "\"a,b\",\"say \"\"hi\"\"\",plain\r\n");
}

TEST(GraphReport, PaintsPagesToPngAndPdfWithTextKept) {
  EnsureApplication();
  test::TTempFolder folder("graphreport");
  SalesReport s;
  s.report.PrepareReport();
  const std::string pdf = folder.Path() + "/sales.pdf", png = folder.Path() + "/sales.png";
  SaveGraphPdf(s.report.Prepared(), pdf);
  SaveGraphPagePng(s.report.Prepared()[0], png);
  const QImage image(QString::fromStdString(png));
  EXPECT_EQ(image.width(), s.report.Page()->WidthUnits());
  std::filesystem::create_directories("screenshots");
  EXPECT_TRUE(GraphPageImage(s.report.Prepared()[0], 96).save("screenshots/graph_report.png"));
  const std::string txt = folder.Path() + "/sales.txt";
  ASSERT_EQ(std::system(("pdftotext -layout " + pdf + " " + txt).c_str()), 0);
  std::ifstream in(txt);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const char* want : {"Sales", "Ann:", "Steak", "1 246.50"})
    EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;
  EXPECT_THROW(SaveGraphPagePng(s.report.Prepared()[0], folder.Path() + "/missing/x.png"), Exception);
}

// Every kind the preview's Save button writes reports a full disk (a name
// of its kind linked to /dev/full) instead of passing for a save.
TEST(GraphReport, AFullDiskIsReportedForEveryExportKind) {
  EnsureApplication();
  test::TTempFolder folder("graphexport");
  SalesReport s;
  s.report.PrepareReport();
  for (const char* name : {"sales.txt", "sales.csv", "sales.xlsx", "sales.png", "sales.pdf"}) {
    const std::string file = folder.File(name);
    std::filesystem::create_symlink("/dev/full", file);
    try {
      ExportGraphReport(s.report, file);
      ADD_FAILURE() << name << " saved on a full disk";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Cannot create file \"" + file + "\". No space left on device") << name;
    }
  }
}

// A graphic receipt layout over a print data source.
TEST(GraphMaket, PrintsTheDishesWithTheLayoutsVariables) {
  TPDDataSource source;
  auto* dishes = new TPDDataSet;
  dishes->SetName("Dishes");
  dishes->FieldDefs()->AddField(TPDVarType::vtString, "Name");
  dishes->FieldDefs()->AddField(TPDVarType::vtFrac, "Sum");
  dishes->SetRawRecCount(2);
  dishes->SetValueAt(0, 0, VarFromStr("Soup"));
  dishes->SetValueAt(0, 1, VarFromFloat(12.5));
  dishes->SetValueAt(1, 0, VarFromStr("Tea"));
  dishes->SetValueAt(1, 1, VarFromFloat(3));
  source.AddDataSet(dishes);
  dishes->Open();

  TGraphReport layout;
  TGraphPage* page = layout.AddPage();
  TGraphBand* title = page->AddBand("Title", graphband::kReportTitle);
  title->Height = 20;
  Memo(*title, "m1", 40, 400,
       "[RestaurantName] ([RestaurantCode]) [MaketName] x[PrintCopies] [Class.TPDDataSet] [Class.TNone]");
  TGraphBand* data = page->AddBand("Data", graphband::kMasterData);
  data->Top = 40;
  data->Height = 20;
  data->DataSet = "Dishes";
  Memo(*data, "m2", 40, 200, "[Dishes.\"Name\"]");
  Memo(*data, "m3", 240, 100, "[Dishes.\"Sum\"]")->Format = "%2.2n";
  const std::string text = layout.SaveToText();

  // Without a restaurant of the manager: empty texts and code 0.
  auto report = PrepareGraphMaket("Receipt", text, source, 1);
  EXPECT_EQ(report->ExportText(), " (0) Receipt x1 TPDDataSet Class.TNone\nSoup 12.50\nTea 3.00\n");
  GraphMaketRestaurantHook.Set([] { return std::optional<TGraphMaketRestaurant>({"Main st. 1", "Riverside", 7}); });
  report = PrepareGraphMaket("Receipt", text, source, 2);
  EXPECT_EQ(report->ExportText().substr(0, 30), "Riverside (7) Receipt x2 TPDDa");
  GraphMaketRestaurantHook.Set(nullptr);
  EXPECT_THROW(PrepareGraphMaket("Receipt", "not a layout", source, 1), EGraphReportError);
}

}  // namespace
}  // namespace vq
