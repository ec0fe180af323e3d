#include "print/pdmain.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/system/errors.h"
#include "print/pddb.h"
#include "print/pdprnt.h"

namespace vq {
namespace {

// A report with one document, one data band of header 1, body 2, footer 1
// rows and one memo in the body.
struct Layout {
  TPDReport report;
  TPDDocument* doc;
  TPDBand* band;
  TPDMemo* memo;
  Layout() {
    doc = report.AddPage();
    band = new TPDBand(doc);
    band->StoreTop(1);
    band->SetBandType(btMasterData);
    band->Body()->SetSize(3);    // the band grows to 4 rows
    band->Footer()->SetSize(1);  // and its footer takes the body's last row
    memo = new TPDMemo(band);
    memo->SetTop(1);
    memo->SetWidth(20);
  }
};

TEST(PDLayout, EngineNamesAreMadeUnique) {
  Layout l;
  EXPECT_EQ(l.report.Name(), "Report");
  EXPECT_EQ(l.doc->Name(), "Sheet1");
  EXPECT_EQ(l.band->Name(), "Band1");
  EXPECT_EQ(l.memo->Name(), "Memo1");
  auto* second = new TPDMemo(l.band);
  EXPECT_EQ(second->Name(), "Memo2");
  auto* third = new TPDMemo(l.band);
  {
    ++l.report.RenamingMode;
    third->SetName("Memo1");  // taken: digits go, a free number comes
    --l.report.RenamingMode;
  }
  EXPECT_EQ(third->Name(), "Memo3");
  third->SetName("");  // ignored silently
  EXPECT_EQ(third->Name(), "Memo3");
  EXPECT_EQ(l.report.AddPage()->Name(), "Sheet2");
}

TEST(PDLayout, ANameMayNotBeADataSetName) {
  Layout l;
  TPDDataSource source;
  auto* ds = new TPDDataSet;
  ds->SetName("Orders");
  source.AddDataSet(ds);
  l.report.SetDataSource(&source);
  EXPECT_THROW(l.memo->SetName("orders"), Exception);
  EXPECT_EQ(l.memo->Name(), "Memo1");
  l.report.SetDataSource(nullptr);
}

TEST(PDLayout, PlacementRules) {
  Layout l;
  TPDMemo* m = l.memo;  // body rows 1..2 of the band (rows 0 header, 3 footer)
  ASSERT_EQ(l.band->GetHeight(), 4);
  ASSERT_EQ(m->GetTop(), 1);
  m->SetTop(0);  // row 0 is never used
  EXPECT_EQ(m->GetTop(), 1);
  m->SetTop(2);
  EXPECT_EQ(m->GetTop(), 2);
  m->SetHeight(2);  // would straddle body and footer: refused
  EXPECT_EQ(m->GetHeight(), 1);
  m->SetTop(1);
  m->SetHeight(2);
  EXPECT_EQ(m->GetHeight(), 2);

  auto* other = new TPDMemo(l.band);  // created at row 0: moved into place below
  other->SetWidth(5);
  other->SetTop(3);  // the footer row, free
  EXPECT_EQ(other->GetTop(), 3);
  other->SetLeft(19);
  other->SetTop(2);  // overlaps the first memo by one cell at column 19
  EXPECT_EQ(other->GetTop(), 3);
  other->SetLeft(20);
  other->SetTop(2);
  EXPECT_EQ(other->GetTop(), 2);
  other->SetLeft(100);  // beyond the band: clamped to the last column
  EXPECT_EQ(other->GetLeft(), 39);
  m->SetWidth(500);
  EXPECT_EQ(m->GetWidth(), 20);  // growing into the other memo is refused
}

TEST(PDLayout, SectionsOfRows) {
  Layout l;
  struct Case {
    int row;
    TSectionCode code;
  } cases[] = {{0, TSectionCode::Outside}, {1, TSectionCode::Body},    {2, TSectionCode::Body},
               {3, TSectionCode::Footer},  {4, TSectionCode::Outside}, {-1, TSectionCode::Outside}};
  for (const Case& c : cases) EXPECT_EQ(l.band->SectionOfRow(c.row, 4), c.code) << c.row;
  EXPECT_EQ(l.memo->SectionOfRow(3, 4), TSectionCode::Footer);  // a memo answers for its band
  EXPECT_EQ(l.doc->SectionOfRow(1, 4), TSectionCode::Outside);
  l.band->Footer()->Colored = true;
  l.band->Footer()->HideEmptyLines = true;
  EXPECT_EQ(l.band->Footer()->Caption(), "Colored, HideEmpty, Size = 1");
  EXPECT_EQ(l.band->Body()->Caption(), "Size = 2");
  EXPECT_TRUE(l.band->HideEmptyLinesAt(3));
  EXPECT_EQ(l.band->SectionAt(0), l.band->Header());
}

TEST(PDLayout, BandTypesShapeTheSections) {
  Layout l;
  auto* header = new TPDBand(l.doc);
  header->SetBandType(btPageHeader);
  EXPECT_EQ(header->Name(), "BandPageHeader");
  EXPECT_EQ(header->Header()->Size(), 3);
  EXPECT_EQ(header->Body()->Size(), 0);
  ASSERT_EQ(header->GetObjectCount(), 1);
  auto* pageNo = static_cast<TPDMemo*>(header->GetObject(0));
  EXPECT_EQ(pageNo->Name(), "memPageNum");
  ASSERT_EQ(pageNo->Content()->Count(), 1);
  EXPECT_EQ(pageNo->Content()->Get(0), "<*>Страница [PageNo]<*>");
  EXPECT_EQ(pageNo->GetTop(), 1);
  EXPECT_EQ(pageNo->GetWidth(), 40);
  auto* footer = new TPDBand(l.doc);
  footer->SetBandType(btPageFooter);
  EXPECT_EQ(footer->Footer()->Size(), 3);
  footer->SetHeight(5);
  EXPECT_EQ(footer->Footer()->Size(), 5);
  l.band->SetHeight(2);  // data band: the footer gives way first
  EXPECT_EQ(l.band->Header()->Size(), 1);
  EXPECT_EQ(l.band->Footer()->Size(), 1);
  EXPECT_EQ(l.band->Body()->Size(), 0);
  EXPECT_EQ(TPDBand::BandTypeTitle(btDetailData), "Detail Data");
  l.band->Body()->DoubleWidth = true;
  EXPECT_EQ(l.band->GetWidth(), 20);
}

TEST(PDLayout, DocumentsOrderBandsByType) {
  TPDReport r;
  TPDDocument* doc = r.AddPage();
  auto add = [&](TPDBandType type, int top) {
    auto* b = new TPDBand(doc);
    b->StoreTop(top);
    b->SetBandType(type);
    return b;
  };
  TPDBand* data = add(btMasterData, 1);
  TPDBand* summary = add(btReportSummary, 5);
  TPDBand* footer = add(btPageFooter, 9);
  TPDBand* title = add(btReportTitle, 13);
  TPDBand* header = add(btPageHeader, 17);
  doc->SortChildren();
  std::vector<TPDObject*> order;
  for (int i = 0; i < doc->GetObjectCount(); ++i) order.push_back(doc->GetObject(i));
  EXPECT_EQ(order, (std::vector<TPDObject*>{header, title, data, summary, footer}));
}

TEST(PDLayout, HitTests) {
  Layout l;
  const int top = l.band->GetAbsTop();
  EXPECT_EQ(l.doc->FindObjectAt(3, top + 1), l.memo);
  EXPECT_EQ(l.doc->FindObjectAt(30, top + 1), l.band);
  EXPECT_EQ(l.doc->FindContainerAt(3, top + 1), l.band);
  EXPECT_EQ(l.doc->FindObjectAt(3, 0), l.doc);
  EXPECT_EQ(l.doc->FindObjectAt(3, 100), nullptr);
  EXPECT_EQ(l.memo->GetBoundsRect(), (TPDRect{0, top + 1, 20, top + 2}));
  l.memo->SetBoundsRect({5, top + 2, 15, top + 3});
  EXPECT_EQ(l.memo->GetLeft(), 5);
  EXPECT_EQ(l.memo->GetTop(), 2);
  EXPECT_EQ(l.memo->GetWidth(), 10);
}

// A master band's height stays when its header or footer changes: the body
// gives or takes the rows, which must be free, and the children move to keep
// their sections; a refused change leaves everything as it was.
TEST(PDLayout, SectionSizesOfAMasterBandKeepItsHeight) {
  struct Shape {
    int header, body, footer, memoTop;
  };
  struct Case {
    const char* what;
    TSectionCode section;
    int size;
    Shape after;
  };
  // Header 1, body 2, footer 0, a memo in row 1 (the body's first row).
  const Case cases[] = {
      {"header 3 needs two free body rows", TSectionCode::Header, 3, {1, 2, 0, 1}},
      {"header 2 takes the free body row below the memo", TSectionCode::Header, 2, {2, 1, 0, 2}},
      {"footer 1 takes the body's last row", TSectionCode::Footer, 1, {1, 1, 1, 1}},
      {"footer 2 needs two free body rows", TSectionCode::Footer, 2, {1, 2, 0, 1}},
      {"the body grows the band", TSectionCode::Body, 3, {1, 3, 0, 1}},
      {"the body keeps its occupied row", TSectionCode::Body, 0, {1, 2, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPDReport report;
    TPDDocument* doc = report.AddPage();
    auto* band = new TPDBand(doc);
    band->StoreTop(1);
    band->SetBandType(btMasterData);
    auto* memo = new TPDMemo(band);
    memo->SetTop(1);
    ASSERT_EQ(band->Body()->Size(), 2);
    ASSERT_EQ(memo->GetTop(), 1);
    TBandSection* section = c.section == TSectionCode::Header ? band->Header()
                            : c.section == TSectionCode::Body ? band->Body()
                                                              : band->Footer();
    section->SetSize(c.size);
    EXPECT_EQ(band->Header()->Size(), c.after.header);
    EXPECT_EQ(band->Body()->Size(), c.after.body);
    EXPECT_EQ(band->Footer()->Size(), c.after.footer);
    EXPECT_EQ(band->GetHeight(), c.after.header + c.after.body + c.after.footer);
    EXPECT_EQ(memo->GetTop(), c.after.memoTop);
  }
}

// Shrinking a section needs free rows of its own, pulls its children up over
// them, and the rows below follow; growing the body is refused where the band
// would run into the next one.
TEST(PDLayout, ShrinkingSectionsMovesTheirChildren) {
  TPDReport report;
  TPDDocument* doc = report.AddPage();
  auto* band = new TPDBand(doc);
  band->StoreTop(1);
  band->SetBandType(btMasterData);
  band->Body()->SetSize(4);    // header 1, body 4: rows 1..4
  band->Footer()->SetSize(1);  // body 3, footer row 4
  ASSERT_EQ(band->GetHeight(), 5);
  auto* body = new TPDMemo(band);
  body->SetTop(3);
  auto* footer = new TPDMemo(band);
  footer->SetTop(4);
  ASSERT_EQ(footer->GetTop(), 4);
  band->Body()->SetSize(1);  // two free body rows (1 and 2): the memo moves up to row 1, the footer's to 2
  EXPECT_EQ(band->Body()->Size(), 1);
  EXPECT_EQ(band->GetHeight(), 3);
  EXPECT_EQ(body->GetTop(), 1);
  EXPECT_EQ(footer->GetTop(), 2);
  band->Body()->SetSize(0);  // no free body row left
  EXPECT_EQ(band->Body()->Size(), 1);
  band->Footer()->SetSize(0);  // the footer's only row is taken
  EXPECT_EQ(band->Footer()->Size(), 1);
  EXPECT_EQ(footer->GetTop(), 2);

  auto* next = new TPDBand(doc);
  next->StoreTop(band->GetTop() + band->GetHeight());
  band->Body()->SetSize(2);  // would overlap the next band
  EXPECT_EQ(band->Body()->Size(), 1);
  EXPECT_EQ(footer->GetTop(), 2);
}

// A new dataset name drops the band's dataset, resolves the new one and names
// the band after it; loading a layout only stores the name.
TEST(PDLayout, ADataSetNameNamesTheBand) {
  TPDReport report;
  TPDDataSource source;
  auto* lines = new TPDDataSet;
  lines->SetName("Lines");
  source.AddDataSet(lines);
  report.SetDataSource(&source);
  TPDDocument* doc = report.AddPage();
  auto* band = new TPDBand(doc);
  band->SetBandType(btMasterData);
  band->SetDataSetName("Virtual[2]");
  TPDDataSet* two = band->GetDataSet();
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->GetRecCount(), 2);
  EXPECT_EQ(band->Name(), "bndBandVirt");
  band->SetDataSetName("Virtual[5]");
  ASSERT_NE(band->GetDataSet(), nullptr);
  EXPECT_EQ(band->GetDataSet()->GetRecCount(), 5);
  EXPECT_EQ(band->Name(), "bndBandVirt");
  auto* other = new TPDBand(doc);
  other->SetDataSetName("Virtual[1]");  // a taken name gets a number
  EXPECT_EQ(other->Name(), "bndBandVirt1");
  band->SetDataSetName("Lines");
  EXPECT_EQ(band->GetDataSet(), lines);
  EXPECT_EQ(band->Name(), "bndLines");
  band->SetDataSetName("");
  EXPECT_EQ(band->Name(), "bndBand1");
  report.SetDataSource(nullptr);
}

// The designer's inspector asks each band which properties to offer, by
// their upper-case names.
TEST(PDLayout, BandsOfferOnlyThePropertiesTheirKindAndDataSetUse) {
  TPDReport report;
  TPDDataSource source;
  auto* lines = new TPDDataSet;
  lines->SetName("Lines");
  source.AddDataSet(lines);
  report.SetDataSource(&source);
  TPDDocument* doc = report.AddPage();
  auto* master = new TPDBand(doc);
  master->SetBandType(btMasterData);
  auto* inner = new TPDBand(master);
  inner->SetBandType(btDetailData);
  auto* title = new TPDBand(doc);
  title->SetBandType(btReportTitle);
  auto* footer = new TPDBand(doc);
  footer->SetBandType(btPageFooter);

  struct Case {
    TPDBand* band;
    std::string dataSet;
    const char* property;
    bool shown;
  };
  const Case cases[] = {
      {master, "Lines", "WIDTH", false},        {master, "Lines", "LEFT", false},
      {master, "Lines", "HEIGHT", true},        {master, "Lines", "HEADER.SIZE", true},
      {title, "", "HEADER.SIZE", false},        {footer, "", "FOOTER.SIZE", false},
      {footer, "", "DATASET", false},           {master, "Lines", "DATASET", true},
      {master, "Lines", "CATEGORY", false},  // its parent is a document
      {inner, "Lines", "CATEGORY", true},       {master, "Lines", "CALCFIELDS", true},
      {master, "lines", "CALCFIELDS", true},    {master, "Virtual[3]", "CALCFIELDS", false},
      {master, "Missing", "CALCFIELDS", false}, {master, "", "CALCFIELDS", false},
  };
  for (const Case& c : cases) {
    c.band->SetDataSetName(c.dataSet);
    EXPECT_EQ(c.band->IsPropertyVisible(c.property), c.shown) << c.property << " with dataset '" << c.dataSet << "'";
  }
  report.SetDataSource(nullptr);
}

// Static output: a memo holding at most one bracketed value, in bands
// without scripts or filter over a one-row dataset.
TEST(PDLayout, SimpleObjectsPrintStaticOutput) {
  TPDReport report;
  TPDDataSource source;
  auto* head = new TPDDataSet;
  head->SetName("Head");
  head->OneRowDataset = true;
  source.AddDataSet(head);
  auto* lines = new TPDDataSet;
  lines->SetName("Lines");
  source.AddDataSet(lines);
  report.SetDataSource(&source);
  TPDDocument* doc = report.AddPage();

  struct MemoCase {
    std::vector<std::string> content;
    int height;
    bool simple;
  };
  const MemoCase memos[] = {
      {{"Plain text"}, 2, true},     {{"[Name]"}, 1, true},   {{"[Name]"}, 2, false},
      {{"[Na]"}, 1, true},           {{"[N]"}, 1, false},     {{"Total [Sum]"}, 1, false},
      {{"[Name]", "more"}, 1, true}, {{"[Name]x"}, 1, false}, {{"[Name", "]"}, 1, false},
  };
  for (const MemoCase& c : memos) {
    auto* band = new TPDBand(doc);
    band->SetBandType(btMasterData);
    band->SetHeight(6);
    auto* memo = new TPDMemo(band);
    memo->SetTop(1);
    for (const std::string& line : c.content) memo->Content()->Add(line);
    memo->SetHeight(c.height);
    ASSERT_EQ(memo->GetHeight(), c.height);
    EXPECT_EQ(memo->IsSimple(), c.simple) << memo->Content()->Text() << " height " << c.height;
    delete band;
  }

  auto simpleBand = [&](const std::string& dataSet, const std::function<void(TPDBand*)>& change) {
    auto* band = new TPDBand(doc);
    band->SetBandType(btMasterData);
    band->SetDataSetName(dataSet);
    auto* memo = new TPDMemo(band);
    memo->Content()->Add("[Name]");
    memo->SetHeight(1);
    if (change) change(band);
    const bool simple = band->IsSimple();
    delete band;
    return simple;
  };
  EXPECT_TRUE(simpleBand("Head", nullptr));
  EXPECT_FALSE(simpleBand("Lines", nullptr)) << "a dataset of many rows";
  EXPECT_FALSE(simpleBand("Missing", nullptr));
  EXPECT_FALSE(simpleBand("Head", [](TPDBand* b) { b->Filter = "Price > 0"; }));
  EXPECT_FALSE(simpleBand("Head", [](TPDBand* b) { b->BeforeStart()->Add("x := 1;"); }));
  EXPECT_FALSE(simpleBand("Head", [](TPDBand* b) { b->AfterFinish()->Add("x := 1;"); }));
  EXPECT_FALSE(simpleBand("Head", [](TPDBand* b) { b->Script()->Add("x := 1;"); }));
  EXPECT_FALSE(simpleBand("Head", [](TPDBand* b) {
    auto* inner = new TPDBand(b);
    inner->SetDataSetName("Head");
    inner->Filter = "Price > 0";
  })) << "a nested band with a filter";
  EXPECT_TRUE(simpleBand("Head", [](TPDBand* b) {
    auto* hidden = new TPDMemo(b);
    hidden->Content()->Add("Total [Sum]");
    hidden->SetVisible(false);
  })) << "hidden children do not count";
  report.SetDataSource(nullptr);
}

constexpr char kStored[] =
    "object Report: TPDReport\n"
    "  EngineVer = 1\n"
    "  Width = 32\n"
    "  IVars = <>\n"
    "  UnionTables = <>\n"
    "  RepParams = <\n"
    "    item\n"
    "      FieldName = 'Table'\n"
    "      RefID = 0\n"
    "    end>\n"
    "  FixedHeight = 0\n"
    "  TwoPasses = False\n"
    "  object Sheet1: TPDDocument\n"
    "    Height = 40\n"
    "    object Band1: TPDBand\n"
    "      Color = 14737663\n"
    "      Top = 1\n"
    "      Height = 3\n"
    "      Body.Size = 2\n"
    "      Footer.Size = 0\n"
    "      BandType = btMasterData\n"
    "      DataSetName = 'Lines'\n"
    "      CalcFields = <>\n"
    "      object Memo1: TPDMemo\n"
    "        Left = 0\n"
    "        Top = 1\n"
    "        Width = 20\n"
    "        Height = 1\n"
    "        Alignment = taRightJustify\n"
    "        Content.Strings = (\n"
    "          '[Name] [Price]')\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "end\n";

// The text form ends its lines with CR LF.
std::string Stored() {
  std::string out;
  for (char c : std::string_view(kStored)) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

TEST(PDLayout, StoredLayoutsSaveAsTheyLoad) {
  TPDReport r;
  r.LoadFromString(Stored());
  ASSERT_EQ(r.GetPageCount(), 1);
  TPDDocument* doc = r.GetPage(0);
  ASSERT_EQ(doc->GetObjectCount(), 1);
  auto* band = dynamic_cast<TPDBand*>(doc->GetObject(0));
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->DataSetName(), "Lines");
  EXPECT_EQ(band->GetHeight(), 3);
  ASSERT_EQ(band->GetObjectCount(), 1);
  auto* memo = dynamic_cast<TPDMemo*>(band->GetObject(0));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->Parent(), band);
  EXPECT_EQ(memo->Alignment, taRightJustify);
  EXPECT_EQ(r.GetWidth(), 32);
  EXPECT_EQ(r.Printer()->Width, 32);
  EXPECT_FALSE(r.TwoPasses);
  const std::string saved = r.SaveToString();
  EXPECT_EQ(saved, Stored());
  TPDReport again;
  again.LoadFromString(saved);
  EXPECT_EQ(again.SaveToString(), saved);
}

TEST(PDLayout, StoredLayoutsMakeOnlyLayoutObjects) {
  std::string text = Stored();
  const std::string memoLine = "object Memo1: TPDMemo";
  text.replace(text.find(memoLine), memoLine.size(), "object Memo1: TPDDataSource");
  std::vector<std::string> errors;
  LayoutLoadErrorHook.Set([&](const std::string& m) { errors.push_back(m); });
  TPDReport r;
  r.LoadFromString(text);
  EXPECT_EQ(dynamic_cast<TPDBand*>(r.GetPage(0)->GetObject(0))->GetObjectCount(), 0);
  EXPECT_EQ(r.FindComponent("Memo1"), nullptr);
  EXPECT_TRUE(errors.empty());  // skipped, not fatal
  for (const std::string& bad : {std::string("object Report: TPDReport\n  Width = "), std::string("garbage")}) {
    errors.clear();
    TPDReport g;
    g.LoadFromString(bad);
    EXPECT_EQ(errors.size(), 1u) << bad;
    EXPECT_EQ(g.GetPageCount(), 1);  // a report always has a document
  }
}

// A page document belongs to its report alone: one stored inside another
// object would sit in two lists and be freed twice.
TEST(PDLayout, StoredLayoutsRefuseADocumentInsideAnotherObject) {
  const std::string inDocument =
      "object Report: TPDReport\r\n  object D1: TPDDocument\r\n    object D2: TPDDocument\r\n    end\r\n"
      "  end\r\nend\r\n";
  const std::string inBand =
      "object Report: TPDReport\r\n  object D1: TPDDocument\r\n    object B1: TPDBand\r\n"
      "      object D2: TPDDocument\r\n      end\r\n    end\r\n  end\r\nend\r\n";
  for (const std::string& text : {inDocument, inBand}) {
    std::vector<std::string> errors;
    LayoutLoadErrorHook.Set([&](const std::string& m) { errors.push_back(m); });
    {
      TPDReport r;
      r.LoadFromString(text);
      ASSERT_EQ(errors.size(), 1u) << text;
      EXPECT_NE(errors[0].find("TPDDocument"), std::string::npos) << errors[0];
      EXPECT_EQ(r.FindComponent("D2"), nullptr);
      ASSERT_EQ(r.GetPageCount(), 1);
      EXPECT_EQ(r.GetPage(0)->Name(), "D1");
      r.GetPage(0)->ForEachObject([](TPDObject* o) { EXPECT_EQ(dynamic_cast<TPDDocument*>(o), nullptr) << o->Name(); },
                                  true);
      // Loading again frees what the first load made.
      r.LoadFromString(text);
    }
    LayoutLoadErrorHook.Reset();
  }
  // Made in code inside another container, a document is still a page of the report only.
  {
    TPDReport r;
    TPDDocument* d1 = r.AddPage();
    auto* band = new TPDBand(d1);
    auto* d2 = new TPDDocument(band);
    EXPECT_EQ(d2->Parent(), &r);
    EXPECT_EQ(band->GetObjectCount(), 0);
    EXPECT_EQ(r.GetPageCount(), 2);
  }
}

TEST(PDLayout, ClearingKeepsWidthAndEngineVersion) {
  Layout l;
  l.report.SetWidth(48);
  l.report.FixedHeight = 17;
  l.report.TwoPasses = false;
  l.report.Clear();
  EXPECT_EQ(l.report.GetPageCount(), 0);
  EXPECT_EQ(l.report.GetWidth(), 48);
  EXPECT_EQ(l.report.FixedHeight, 0);
  EXPECT_TRUE(l.report.TwoPasses);
  EXPECT_EQ(l.report.ComponentCount(), 0);
}

}  // namespace
}  // namespace vq
