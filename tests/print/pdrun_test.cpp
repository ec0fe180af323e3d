#include <gtest/gtest.h>

#include "print/pddb.h"
#include "print/pdlocale.h"
#include "print/pdmain.h"
#include "print/pdprnt.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

namespace vq {
namespace {

using VT = TPDVarType;

TPDBand* AddBand(TPDContainer* parent, TPDBandType type, int top, int height, const std::string& dataSet = {}) {
  auto* b = new TPDBand(parent);
  b->StoreTop(top);
  b->SetBandType(type);
  b->SetHeight(height);
  b->SetDataSetName(dataSet);
  return b;
}

TPDMemo* AddMemo(TPDBand* band, int top, const std::string& text, int width = 20) {
  auto* m = new TPDMemo(band);
  m->StoreTop(top);
  m->SetWidth(width);
  m->Content()->Add(text);
  return m;
}

TPDDataSet* AddDataSet(TPDDataSource& source, const std::string& name, std::vector<std::pair<std::string, VT>> fields,
                       std::vector<std::vector<VarType>> rows) {
  auto* d = new TPDDataSet;
  d->SetName(name);
  for (auto& [f, t] : fields) d->FieldDefs()->AddField(t, f);
  d->SetRawRecCount(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) d->SetValueAt(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
  source.AddDataSet(d);
  return d;
}

struct LayoutRun {
  TPDReport report;
  TPDDataSource source;
  TPDDocument* doc;
  LayoutRun() {
    doc = report.AddPage();
    report.TwoPasses = false;
    report.SetDataSource(&source);
  }
  std::string Text() {
    report.Prepare();
    return report.Printer()->OutBufList()->GetText();
  }
};

TEST(PDRun, MasterBandPrintsHeaderRecordsAndFooter) {
  LayoutRun r;
  AddDataSet(r.source, "Lines", {{"Name", VT::vtString}, {"Price", VT::vtFrac}},
             {{VarFromStr("Tea"), VarFromFrac(2500000)}, {VarFromStr("Cake"), VarFromFrac(4000000)}});
  TPDBand* b = AddBand(r.doc, btMasterData, 1, 4, "Lines");
  ASSERT_EQ(b->Header()->Size(), 1);
  b->Footer()->StoreSize(1);
  b->Body()->StoreSize(2);
  AddMemo(b, 1, "[Name] [Price]");
  TPDMemo* total = AddMemo(b, 3, "Items: [RecCount]");
  total->Alignment = taRightJustify;
  EXPECT_EQ(r.Text(), "Tea 2.50\r\nCake 4.00\r\n            Items: 2\r\n");
  EXPECT_EQ(r.report.Stage(), stDesign);
}

// The first memo of a record fixes where the record's rows start; any offset,
// however far the band has run, is a real one (record 5,001 of a one-row band
// at row 0 starts 5,000 rows above its memos).
TEST(PDRun, MemosOfOneRecordShareItsRowsAtAnyDepth) {
  LayoutRun r;
  TPDBand* b = AddBand(r.doc, btMasterData, 1, 1, "Virtual[5001]");
  b->Header()->StoreSize(0);
  b->Body()->StoreSize(1);
  b->SectionsChanged();
  AddMemo(b, 0, "[RecNo]", 6);
  TPDMemo* second = AddMemo(b, 0, "|", 1);
  second->StoreLeft(6);
  const std::string text = r.Text();
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  ASSERT_EQ(lines.size(), 5001u);
  for (int record : {1, 5000, 5001}) {
    std::string expected = std::to_string(record);
    expected.resize(6, ' ');
    EXPECT_EQ(lines[static_cast<size_t>(record - 1)], expected + "|") << record;
  }
}

TEST(PDRun, EmptyDataSetsPrintNothingUnlessAsked) {
  for (bool showEmpty : {false, true}) {
    LayoutRun r;
    AddDataSet(r.source, "Lines", {{"Name", VT::vtString}}, {});
    TPDBand* b = AddBand(r.doc, btMasterData, 1, 3, "Lines");
    b->ShowEmpty = showEmpty;
    // Header rows 0 and 1 (a memo of its own), body row 2, footer row 3.
    b->Body()->StoreSize(1);
    b->Header()->StoreSize(2);
    b->Footer()->StoreSize(1);
    AddMemo(b, 1, "Head");
    AddMemo(b, 2, "Row [Name]");
    AddMemo(b, 3, "Foot");
    ASSERT_EQ(b->GetHeight(), 4);
    EXPECT_EQ(r.Text(), showEmpty ? "Head\r\nFoot\r\n" : "") << showEmpty;
  }
}

TEST(PDRun, FixedHeightPagesWithHeaderAndFooter) {
  LayoutRun r;
  TPDBand* header = AddBand(r.doc, btPageHeader, 1, 3);
  header->ForEachObject([](TPDObject* o) { o->Free(); }, false);
  AddMemo(header, 1, "Page [PageNo]");
  AddMemo(header, 2, "----");
  TPDBand* body = AddBand(r.doc, btMasterData, 4, 2, "Virtual[50]");
  AddMemo(body, 1, "Row [RecNo]");
  TPDBand* footer = AddBand(r.doc, btPageFooter, 6, 2);
  AddMemo(footer, 1, "====");
  r.doc->SetFixedHeight(20);
  r.report.Prepare();
  TOutBufferList* pages = r.report.Printer()->OutBufList();
  ASSERT_EQ(pages->Count(), 3);
  const int rows[] = {17, 17, 16};
  int first = 1;
  for (int p = 0; p < 3; ++p) {
    TOutBuffer* page = pages->Items(p);
    ASSERT_EQ(page->LineCount(), rows[p] + 3) << p;
    EXPECT_EQ(page->GetLineText(0), "Page " + std::to_string(p + 1) + "\r\n");
    EXPECT_EQ(page->GetLineText(2), "Row " + std::to_string(first) + "\r\n");
    EXPECT_EQ(page->GetLineText(page->LineCount() - 1), "====\r\n");
    first += rows[p];
  }
}

TEST(PDRun, TwoPassesRunScriptsTwiceAndPrintOnce) {
  for (bool twoPasses : {false, true}) {
    LayoutRun r;
    r.report.TwoPasses = twoPasses;
    int runs = 0;
    TPDBand* b = nullptr;  // named after its dataset
    r.report.ScriptRunner = [&](TPDReport&, const std::string& procedure) {
      if (b && procedure == b->Name()) ++runs;
    };
    b = AddBand(r.doc, btMasterData, 1, 2, "Virtual[3]");
    b->Script()->Add("x := 1;");
    AddMemo(b, 1, "[RecNo]");
    EXPECT_EQ(r.Text(), "1\r\n2\r\n3\r\n");
    EXPECT_EQ(runs, twoPasses ? 6 : 3);
  }
}

TEST(PDRun, ASecondDocumentContinuesBelowTheFirst) {
  LayoutRun r;
  TPDBand* a = AddBand(r.doc, btReportTitle, 1, 2);
  AddMemo(a, 1, "first");
  TPDDocument* second = r.report.AddPage();
  TPDBand* b = AddBand(second, btReportTitle, 1, 2);
  AddMemo(b, 1, "second");
  EXPECT_EQ(r.Text(), "first\r\nsecond\r\n");
  EXPECT_EQ(r.report.Printer()->OutBufList()->Count(), 1);
  second->NewPage = true;
  EXPECT_EQ(r.Text(), "first\r\nsecond\r\n");
  EXPECT_EQ(r.report.Printer()->OutBufList()->Count(), 2);
}

TEST(PDRun, DetailBandsFollowTheirMasterRecord) {
  LayoutRun r;
  AddDataSet(r.source, "Orders", {{"Id", VT::vtInteger}, {"Table", VT::vtString}},
             {{VarFromInt(1), VarFromStr("T1")}, {VarFromInt(2), VarFromStr("T2")}});
  AddDataSet(
      r.source, "Lines", {{"Order", VT::vtInteger}, {"Dish", VT::vtString}},
      {{VarFromInt(2), VarFromStr("Soup")}, {VarFromInt(1), VarFromStr("Tea")}, {VarFromInt(2), VarFromStr("Fish")}});
  r.source.Links()->AddLink(TMasterTable{"Orders"}, TMasterField{"Id"}, TChildTable{"Lines"}, TChildField{"Order"});
  TPDBand* master = AddBand(r.doc, btMasterData, 1, 5, "Orders");
  master->Header()->StoreSize(1);
  master->Footer()->StoreSize(0);
  master->SetHeight(5);
  AddMemo(master, 1, "Table [Table]");
  TPDBand* detail = AddBand(master, btDetailData, 2, 2, "Lines");
  detail->SetHeight(2);
  AddMemo(detail, 1, "  [Dish]");
  EXPECT_EQ(r.Text(), "Table T1\r\n  Tea\r\nTable T2\r\n  Soup\r\n  Fish\r\n");
}

TEST(PDRun, CategoriesPrintOneBlockPerValue) {
  LayoutRun r;
  AddDataSet(r.source, "Menu", {{"Group", VT::vtString}, {"Dish", VT::vtString}},
             {{VarFromStr("A"), VarFromStr("a1")},
              {VarFromStr("A"), VarFromStr("a2")},
              {VarFromStr("B"), VarFromStr("b1")},
              {VarFromStr("A"), VarFromStr("a3")}});
  TPDBand* b = AddBand(r.doc, btMasterData, 1, 3, "Menu");
  b->Category = "Group";
  b->Header()->StoreSize(2);
  b->Footer()->StoreSize(0);
  AddMemo(b, 1, "[CatValue]:");
  AddMemo(b, 2, " [Dish]");
  EXPECT_EQ(r.Text(), "A:\r\n a1\r\n a2\r\n a3\r\nB:\r\n b1\r\n");
  // Tagged, one element around both blocks, counting the distinct values.
  TStringList lines;
  r.report.PrepareXml(&lines, false);
  ASSERT_GE(lines.Count(), 2);
  EXPECT_EQ(lines[0], "<Menu count = \"2\">");
  EXPECT_EQ(lines[lines.Count() - 1], "</Menu>");
}

TEST(PDRun, ValuesOfNames) {
  LayoutRun r;
  AddDataSet(r.source, "Lines", {{"PageNo", VT::vtString}, {"Qty", VT::vtInteger}, {"Price", VT::vtFrac}},
             {{VarFromStr("field"), VarFromInt(2), VarFromFrac(1500000)}});
  r.report.SetWidth(200);
  TPDBand* b = AddBand(r.doc, btMasterData, 1, 2, "Lines");
  struct Case {
    const char* expression;
    const char* text;
  } cases[] = {
      {"PageNo", "field"},  // a field wins over the variable
      {"RecNo", "1"},
      {"Lines.RecNo", "0"},
      {"2+3*4", "20.00"},
      {"Price*Qty", "3.00"},
      {"7/2", "3.50"},
      {"7/0", "Error!"},
      {"Qty", "2"},
      {"Lines.Nothing", "Error!"},
      {"Missing.Qty", ""},
      {"Ret", "\r\n"},
      {"RecCount", "1"},
      {"Qty+", "Error!"},
      {"RestaurantCode", "000000000"},
  };
  std::string text;
  for (const Case& c : cases) text += std::string("[") + c.expression + "]|";
  AddMemo(b, 1, text, 200);
  std::string expected;
  for (const Case& c : cases) expected += std::string(c.text) + "|";
  // "Ret" breaks the line in two.
  const size_t at = expected.find("\r\n");
  EXPECT_EQ(r.Text(), expected.substr(0, at) + "\r\n" + expected.substr(at + 2) + "\r\n");
}

TEST(PDRun, AFailedRunReturnsToDesign) {
  LayoutRun r;
  TPDBand* b = AddBand(r.doc, btMasterData, 1, 2, "Nowhere");
  b->GroupFields = "Dish";  // needs a private copy of a dataset that is not there
  AddMemo(b, 1, "x");
  try {
    r.report.Prepare();
    FAIL() << "the run must fail";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.Message()), "Unknown dataset \"Nowhere\"");
  }
  EXPECT_EQ(r.report.Stage(), stDesign);
}

TEST(PDRun, ANewDataSourceReplacesTheBandsDataSets) {
  LayoutRun r;
  AddDataSet(r.source, "Lines", {{"Name", VT::vtString}}, {{VarFromStr("old")}});
  TPDBand* b = AddBand(r.doc, btMasterData, 1, 2, "Lines");
  AddMemo(b, 1, "[Name]");
  EXPECT_EQ(r.Text(), "old\r\n");
  TPDDataSource other;
  AddDataSet(other, "Lines", {{"Name", VT::vtString}}, {{VarFromStr("new")}});
  r.report.SetDataSource(&other);
  EXPECT_EQ(r.Text(), "new\r\n");
  r.report.SetDataSource(&r.source);
}

TEST(PDRun, WithoutDataOrBandsThereIsNoOutput) {
  LayoutRun r;
  EXPECT_EQ(r.Text(), "");
  r.report.SetDataSource(nullptr);
  AddMemo(AddBand(r.doc, btReportTitle, 1, 2), 1, "x");
  EXPECT_EQ(r.Text(), "");
  EXPECT_EQ(r.report.Printer()->OutBufList()->Count(), 0);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// The run formats with the locales, charsets and code the system names; the
// process's own settings come back afterwards for the next test.
TEST(PDRun, SystemParametersAndRestaurant) {
  TFormatSettings process;
  SaveFormatSettings(process);
  struct Case {
    TReportSystemParams params;
    std::optional<int32_t> restaurant;
    std::string text;
    int32_t mainCharset, altCharset;
    char altDecimal;
  };
  const Case cases[] = {
      {{}, {}, "2.50 000000000", 1, 1, '.'},
      {{0x0419, 0x0409, 204, 0, 12}, 34, "2,50 000120034", 204, 0, '.'},
      {{0x0409, 0x0407, {}, 238, {}}, 7, "2.50 000000007", 1, 238, ','},
      {{9999, 9998, {}, {}, 3}, {}, "2.50 000030000", 1, 1, '.'},  // unknown ids keep the thread's settings
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ReportSystemParamsHook.Set([&] { return c.params; });
    int restaurantLookups = 0;
    ReportRestaurantCodeHook.Set([&] {
      ++restaurantLookups;
      return c.restaurant;
    });
    LayoutRun r;
    AddDataSet(r.source, "Lines", {{"Price", VT::vtFrac}}, {{VarFromFrac(2500000)}});
    TPDBand* b = AddBand(r.doc, btMasterData, 1, 1, "Lines");
    AddMemo(b, 1, "[Price] [RestaurantCode]");
    EXPECT_EQ(r.Text(), c.text + "\r\n");
    EXPECT_EQ(r.Text(), c.text + "\r\n");
    EXPECT_EQ(restaurantLookups, 1);  // kept from the first run
    EXPECT_EQ(r.report.Printer()->MainCharset, c.mainCharset);
    EXPECT_EQ(r.report.Printer()->AltCharset, c.altCharset);
    EXPECT_EQ(r.report.AltFormat.DecimalSeparator, c.altDecimal);
    // The main settings stay current after the run.
    EXPECT_EQ(FormatSettings().DecimalSeparator, c.text[1]);
    RestoreFormatSettings(process);
  }
}

TEST(PDLocale, TableOfLocaleIds) {
  struct Case {
    uint32_t lcid;
    char decimal, thousand, date;
    const char* shortDate;
  };
  for (const Case& c : {Case{0x0409, '.', ',', '/', "m/d/yyyy"}, Case{0x0419, ',', ' ', '.', "dd.mm.yyyy"},
                        Case{0x0407, ',', '.', '.', "dd.mm.yyyy"}, Case{0x0809, '.', ',', '/', "dd/mm/yyyy"}}) {
    SCOPED_TRACE(c.lcid);
    TFormatSettings fs;
    fs.DecimalSeparator = '#';
    ASSERT_TRUE(LcidFormatSettings(c.lcid, fs));
    EXPECT_EQ(fs.DecimalSeparator, c.decimal);
    EXPECT_EQ(fs.ThousandSeparator, c.thousand);
    EXPECT_EQ(fs.DateSeparator, c.date);
    EXPECT_EQ(fs.ShortDateFormat, c.shortDate);
  }
  TFormatSettings untouched;
  untouched.DecimalSeparator = '#';
  for (uint32_t unknown : {0U, 0x7FU, 0xFFFFU}) EXPECT_FALSE(LcidFormatSettings(unknown, untouched));
  EXPECT_EQ(untouched.DecimalSeparator, '#');
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

// Scripts of a tagged run write through the report's writer: elements opened
// for attributes collect into one line, the declaration comes first, and the
// mode ends with the run even when the run fails.
TEST(PDRun, TaggedRunWriter) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail);
    LayoutRun r;
    r.report.XMLEncoding = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    TBytesStream stream;
    r.report.XmlStream = &stream;
    int records = 0;
    TPDBand* b = nullptr;  // named after its dataset
    r.report.ScriptRunner = [&](TPDReport& report, const std::string& procedure) {
      if (!b || procedure != b->Name() || report.Stage() != stShowing) return;
      EXPECT_TRUE(report.XmlMode());
      EXPECT_TRUE(report.Xml.Tabular);
      if (++records == 2 && fail) throw EConvertError("stop");
      report.OpenElement("item", true);
      report.WriteXml(" n=\"" + std::to_string(records) + "\"", false);
      report.OpenElement("inner", true);  // nested: still one line
      report.CloseElement("inner", true);
      report.Xml.PendingText = "a&amp;b";
      report.CloseElement("item", true);
      report.OpenElement("name", false);
      report.WriteXml("Caf\xc3\xa9", false);
      report.WriteXml("", false);  // empty text writes nothing
      report.CloseElement("name", false);
      EXPECT_EQ(report.Xml.Depth, 0);
    };
    b = AddBand(r.doc, btMasterData, 1, 1, "Virtual[2]");
    b->Script()->Add("x := 1;");
    TStringList lines;
    if (fail) {
      EXPECT_THROW(r.report.PrepareXml(&lines, true), EConvertError);
    } else {
      r.report.PrepareXml(&lines, true);
    }
    EXPECT_FALSE(r.report.XmlMode());
    std::vector<std::string> expected = {r.report.XMLEncoding, "<item n=\"1\"<inner/>>a&amp;b</item>", "<name>",
                                         "Caf\xc3\xa9", "</name>"};
    if (!fail) {
      expected.insert(expected.end(), {"<item n=\"2\"<inner/>>a&amp;b</item>", "<name>", "Caf\xc3\xa9", "</name>"});
    }
    std::vector<std::string> got;
    std::string joined;
    for (int i = 0; i < lines.Count(); ++i) {
      got.push_back(lines[i]);
      joined += lines[i] + "\r\n";
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())), joined);
    // Outside the run nothing is written.
    r.report.WriteXml("late", false);
    EXPECT_EQ(lines.Count(), static_cast<int>(expected.size()));
  }
}

TEST(PDBand, XmlTags) {
  struct Case {
    const char* section;
    const char* dataSet;
    const char* childTag;
    bool opening;
    int32_t count;
    const char* tag;
  };
  const Case cases[] = {
      {"", "Lines", "", true, 3, "<Lines count = \"3\">"},
      {"", "Lines", "", false, 3, "</Lines>"},
      {"", "Lines", "", true, 0, "<Lines>"},
      {"", "Lines", "", true, -1, "<Lines count = \"2\">"},  // the dataset's records
      {"", "Virtual[4]", "", true, 4, "<Virtual4 count = \"4\">"},
      {"", "Lines", "Lines", true, 1, ""},  // the records' own tag stands alone
      {"", "Lines", "Lines", true, 2, "<Lines count = \"2\">"},
      {"-", "Lines", "", true, 1, ""},
      {"Dishes", "Lines", "", true, 5, "<Dishes count = \"5\">"},
      {"", "", "", true, 5, "<Band1>"},
      {"Total", "", "", false, 1, "</Total>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << "/" << c.dataSet << "/" << c.count);
    LayoutRun r;
    AddDataSet(r.source, "Lines", {{"Name", VT::vtString}}, {{VarFromStr("a")}, {VarFromStr("b")}});
    TPDBand* b = AddBand(r.doc, btMasterData, 1, 1, c.dataSet);
    b->XmlSection = c.section;
    b->ChildXMLTag = c.childTag;
    EXPECT_EQ(b->GetXmlTag(c.opening, c.count), c.tag);
  }
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

struct TaggedCase {
  bool tabular;
  bool attributes;
  std::vector<std::string> lines;
};

// A band with a header memo, two records of two memos and a footer, run to
// tagged lines: plain, as attributes of the records, and as a table.
TEST(PDRun, TaggedRunOfABand) {
  const TaggedCase cases[] = {
      {false,
       false,
       {"<Lines count = \"2\">", "<rhrow>", "<rhcol>Dishes</rhcol>", "</rhrow>", "<rbrow>",
        "<name>Tea &amp; &lt;milk&gt;</name>", "<rbcol class = \"sum\">2.50</rbcol>", "</rbrow>", "<rbrow>",
        "<name>Cake</name>", "<rbcol class = \"sum\">4.00</rbcol>", "</rbrow>", "<rfrow>", "<rfcol>Total 6.50</rfcol>",
        "</rfrow>", "</Lines>"}},
      {false,
       true,
       {"<Lines count = \"2\">", "<rhrow Dishes=\"Dishes\"/>",
        "<rbrow name=\"Tea &amp; &lt;milk&gt;\" price=\"2.50\"/>", "<rbrow name=\"Cake\" price=\"4.00\"/>",
        "<rfrow Total=\"Total 6.50\"/>", "</Lines>"}},
      {true,
       false,
       {"<rhead>", "<rhrow>", "<rhcol align = \"left\" class = \"xl24\">Dishes</rhcol>", "</rhrow>", "</rhead>",
        "<rbody>", "<rbrow>", "<name align = \"left\" class = \"xl25\">Tea &amp; &lt;milk&gt;</name>",
        "<rbcol align = \"right\" class = \"sum\">2.50</rbcol>", "</rbrow>", "<rbrow>",
        "<name align = \"left\" class = \"xl25\">Cake</name>", "<rbcol align = \"right\" class = \"sum\">4.00</rbcol>",
        "</rbrow>", "<rbrow>", "<rbcol align = \"left\" class = \"xl26\">Total 6.50</rbcol>", "</rbrow>", "</rbody>"}},
  };
  for (const TaggedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tabular << c.attributes);
    LayoutRun r;
    AddDataSet(r.source, "Lines", {{"Name", VT::vtString}, {"Price", VT::vtFrac}},
               {{VarFromStr("Tea & <milk>"), VarFromFrac(2500000)}, {VarFromStr("Cake"), VarFromFrac(4000000)}});
    TPDBand* b = AddBand(r.doc, btMasterData, 1, 3, "Lines");
    b->Body()->StoreSize(1);
    b->Footer()->StoreSize(1);
    ASSERT_EQ(b->GetHeight(), 3);
    b->IsChildMemoXMLAttributes = c.attributes;
    AddMemo(b, 0, "Dishes")->SetName("Dishes");
    TPDMemo* name = AddMemo(b, 1, "[Name]");
    name->XmlTag = "name";
    TPDMemo* price = AddMemo(b, 1, "[Price]", 8);
    price->StoreLeft(20);
    price->Alignment = taRightJustify;
    if (c.attributes)
      price->XmlAttr = "price";
    else
      price->XmlClass = "sum";
    AddMemo(b, 2, "Total [SUM(Price)]")->SetName("Total");
    TStringList lines;
    r.report.PrepareXml(&lines, c.tabular);
    std::vector<std::string> got;
    for (int i = 0; i < lines.Count(); ++i) got.push_back(lines[i]);
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(r.report.Stage(), stDesign);
    EXPECT_EQ(r.report.Xml.Depth, 0);
  }
}

}  // namespace
}  // namespace vq
