// Format elements of a receipt line: field texts by property type,
// templates, prefixes, word wrap, image rows, pictures from files, progress
// bars, and the line-kind tables.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "cashscreen/bbuttons.h"
#include "cashscreen/bitmaps.h"
#include "check/payments.h"
#include "checkview/checkfmt.h"
#include "domain/halls/visualitems.h"
#include "refs/items/refregistry.h"
#include "rtl/datetime.h"
#include "rtl/scopeguard.h"
#include "support/tempfolder.h"
#include "viewfixture.h"

namespace vq::test {
namespace {

class FieldFormats : public ViewFixture {
 protected:
  FieldFormats() {
    line = Line(Shared(), 3);
    dish = AddDish(100, 1000);
    dish->Recalc(true);
  }
  // The element's text for the dish.
  std::string TextOf(TFieldFormat* f) {
    EXPECT_NE(Bind(dish), nullptr);
    return f->Text();
  }
  TLineFormat* line = nullptr;
  TDish* dish = nullptr;
};

TEST_F(FieldFormats, MoneyFieldShowsItsNameOutsideDataModeAndItsAmountInIt) {
  TFieldFormat* f = Field(line, "PRListSum");
  SetDataMode(false);
  EXPECT_EQ(TextOf(f), "[PRListSum]");
  SetDataMode(true);
  EXPECT_EQ(TextOf(f), "6.00");
  f->SetText("fixed");
  EXPECT_EQ(TextOf(f), "fixed");
}

TEST_F(FieldFormats, TemplateKeepsPlaceholdersThatNameNoProperty) {
  TFieldFormat* f = Field(line, "[Name] costs [prlistsum] [Bogus]");
  EXPECT_EQ(TextOf(f), "Soup costs 6.00 [Bogus]");
}

TEST_F(FieldFormats, DateTimeFieldsByFormat) {
  TFieldFormat* f = Field(line, "SentAT");
  const double day = EncodeDate(2026, 3, 14).Value();
  struct Case {
    double value;
    const char* format;
    std::string expected;
  } cases[] = {
      {0, "", ""},
      {day + (14 * 60 + 5) / 1440.0, "", "14:05"},
      {day, "", FormatDateTime(FormatSettings().ShortDateFormat, TDateTime{day})},
      {day + (9 * 60 + 30) / 1440.0, "Time", "09:30"},
      {day + (9 * 60 + 30) / 1440.0, "date", FormatDateTime(FormatSettings().ShortDateFormat, TDateTime{day})},
  };
  for (const Case& c : cases) {
    dish->SentAT = TDateTime{c.value};
    f->SetFormat(c.format);
    EXPECT_EQ(TextOf(f), c.expected) << c.value << " " << c.format;
  }
}

TEST_F(FieldFormats, HideZerosDropsPrefixAndPostfixOfAnEmptyText) {
  TFieldFormat* f = Field(line, "ConsumSum");
  f->SetPrefix("Total");
  f->SetPostFix("rub");
  EXPECT_EQ(TextOf(f), "Total 0.00 rub");
  f->SetHideZeros(true);
  EXPECT_EQ(TextOf(f), "");
  dish->ConsumSum = TMoney(150);
  EXPECT_EQ(TextOf(f), "Total 1.50 rub");
  TFieldFormat* blank = Field(line, "");
  blank->SetPrefix("Seat");
  EXPECT_EQ(TextOf(blank), "Seat ");
}

TEST_F(FieldFormats, SignAndDecimalsFollowTheFormatAndTheType) {
  TFieldFormat* f = Field(line, "PRListSum");
  dish->PRListSum = TMoney(-1250);
  EXPECT_EQ(TextOf(f), "-12.50");
  f->SetFormat("Unsigned");
  EXPECT_EQ(TextOf(f), "12.50");

  auto* pay = new TPayLine;
  pay->SetSession(session);
  pay->DBKurs = TRate(25000);
  session->GetLines()->Add(pay);
  TLineFormat* cash = Line(Shared(), 14);
  TFieldFormat* rate = Field(cash, "DBKurs");
  ASSERT_NE(Bind(pay), nullptr);
  EXPECT_EQ(rate->Text(), "2.5000");
}

TEST_F(FieldFormats, WordWrapBreaksAfterBreakCharactersAndTakesOneCharacterWhenNoneFits) {
  TFieldFormat* f = Field(line, "");
  f->SetWordWrap(true);
  TRecordingCanvas measure;
  // Glyphs of the default font are (height + 1) / 2 wide on the recording canvas.
  const std::int32_t glyph = FixedGlyphExtent(*f->Font(), "x").Width;
  f->SetWidth(glyph * 8);
  PaintOn([&](TVisualComponent* surface) { f->WrapText(surface, "one,two three"); });
  EXPECT_EQ(f->Lines(), (std::vector<std::string>{"one,two ", "three"}));
  f->SetWidth(glyph / 2);
  PaintOn([&](TVisualComponent* surface) { f->WrapText(surface, "abc"); });
  EXPECT_EQ(f->Lines(), (std::vector<std::string>{"a", "b", "c"}));
}

class ImageRows : public FieldFormats {
 protected:
  ImageRows() {
    ImageProvider.Set([](std::uint8_t, std::int32_t index, IPtr<tNewReusableBitmap>& bitmap) {
      if (index <= 0) return;
      IPtr<TReusableBitmap> bmp(new TReusableBitmap());
      QImage image(10 * index, 8, QImage::Format_RGB32);
      image.fill(Qt::blue);
      bmp->GetBitmap()->SetImage(image);
      bitmap = IPtr<tNewReusableBitmap>(bmp.Get());
    });
  }
  ~ImageRows() override { ImageProvider.Reset(); }
  std::vector<std::int32_t> PictureXs(TImageListFormat* row) {
    Bind(dish);
    TRecordingCanvas canvas = PaintOn([&](TVisualComponent* s) { row->PaintTo(s, false, 0, 0); });
    std::vector<std::int32_t> xs;
    for (const TCanvasCall& c : canvas.Calls)
      if (c.What == TCanvasCall::Picture) xs.push_back(c.X);
    return xs;
  }
};

TEST_F(ImageRows, NeighboursStandTheLargerOfTheirMarginsApart) {
  for (auto [first, second] : {std::pair{2, 6}, std::pair{6, 2}}) {
    auto* row = new TImageListFormat(Shared());
    row->SetParent(line);
    for (int margin : {first, second}) {
      auto* entry = static_cast<TImageListItem*>(row->Items()->Add());
      entry->FieldName = "SrcQuantity";
      entry->ImageIndex = 1;
      entry->Margin = margin;
    }
    EXPECT_EQ(PictureXs(row), (std::vector<std::int32_t>{0, 16})) << first << "," << second;
    EXPECT_EQ(row->CalcWidth(nullptr), 10 + 6 + 10 + second);
    delete row;
  }
}

TEST_F(ImageRows, EntriesWithAZeroFieldAreLeftOut) {
  auto* row = new TImageListFormat(Shared());
  row->SetParent(line);
  for (const char* field : {"Seat", "SrcQuantity"}) {
    auto* entry = static_cast<TImageListItem*>(row->Items()->Add());
    entry->FieldName = field;
    entry->ImageIndex = 2;
  }
  EXPECT_EQ(PictureXs(row), (std::vector<std::int32_t>{0}));
}

TEST_F(FieldFormats, PictureFileNamesFromValuesStayInThePicturesFolder) {
  TTempFolder folder;
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString(folder.Path() + "/Soup.png")));
  SetPicturesFolder(folder.Path());
  auto* picture = new TImageFormat(Shared());
  picture->SetParent(line);
  picture->SetImageFileName("[Name].png");
  auto painted = [&] {
    Bind(dish);
    TRecordingCanvas canvas = PaintOn([&](TVisualComponent* s) { picture->PaintTo(s, false, 0, 0); });
    return std::count_if(canvas.Calls.begin(), canvas.Calls.end(),
                         [](const TCanvasCall& c) { return c.What == TCanvasCall::Picture; });
  };
  EXPECT_EQ(painted(), 1);
  for (const char* name : {"../Soup", "a/Soup", "a\\Soup"}) {
    dish->Sifr = 0;
    static_cast<TNamedClassifierItem*>(menu_->FindItem(100))->SetName(dynstr040(name));
    dish->Sifr = 100;
    EXPECT_EQ(painted(), 0) << name;
  }
  SetPicturesFolder("");
}

TEST_F(FieldFormats, ProgressBarDrawsOneSegmentAtLeastAndTenAtMost) {
  auto* bar = new TProgressBarFormat(Shared());
  bar->SetParent(line);
  bar->SetBounds(0, 0, 120, 6);
  bar->PositionFieldName = "ConsumSum";
  bar->MaxValueFieldName = "BonusBaseSum";
  dish->BonusBaseSum = TMoney(10);
  for (auto [position, segments] : {std::pair{0, 1}, std::pair{5, 5}, std::pair{25, 10}}) {
    dish->ConsumSum = TMoney(position);
    Bind(dish);
    TRecordingCanvas canvas = PaintOn([&](TVisualComponent* s) { bar->PaintTo(s, false, 0, 0); });
    std::vector<std::int32_t> lefts;
    for (const TCanvasCall& c : canvas.Calls)
      if (c.What == TCanvasCall::Fill && c.Rect.Width() == 10) lefts.push_back(c.Rect.Left);
    ASSERT_EQ(static_cast<int>(lefts.size()), segments) << position;
    EXPECT_EQ(lefts.back(), 11 * (segments - 1));
  }
}

TEST(LineKinds, ReceiptTableKeepsItsNamesAndCaptions) {
  FillLineKinds(40);
  const TLineKinds& k = LineKinds();
  EXPECT_EQ(k.HighLine, 28);
  EXPECT_EQ(k.Names[0], "ltNone");
  EXPECT_EQ(k.Captions[8], "Consummator");
  EXPECT_EQ(k.Names[22], "ltTransferSession");
  EXPECT_EQ(k.Captions[22], "Block (Transfered)");
  EXPECT_EQ(k.Names[13], "");
  EXPECT_EQ(k.Names[28], "cltOrder");
  for (int n = 0; n < 256; ++n) EXPECT_EQ(k.CycleLines.test(n), (n >= 5 && n <= 9) || n == 25) << n;
  FillLineKinds(92);
  EXPECT_EQ(LineKinds().Names[0], "miltNone");
  EXPECT_EQ(LineKinds().Captions[2], "Dish with rest");
  FillLineKinds(101);
  EXPECT_EQ(LineKinds().HighLine, 35);
  EXPECT_EQ(LineKinds().Names[0], "rcltNone");
  EXPECT_EQ(LineKinds().Names[7], "rcltPaidCont");
  EXPECT_EQ(LineKinds().Names[34], "rcltReserveCont15");
  EXPECT_EQ(LineKinds().Captions[35], "Paid Reserve 15");
  EXPECT_TRUE(LineKinds().CycleLines.test(4));
  EXPECT_FALSE(LineKinds().CycleLines.test(3));
  FillLineKinds(93);
  EXPECT_EQ(LineKinds().Captions[1], "Awards / Penalties");
  FillLineKinds(1234);
  EXPECT_EQ(LineKinds().HighLine, 0);
  EXPECT_EQ(LineKinds().Names[0], "");
  FillLineKinds(7);
}

TEST(LineKinds, LineNamesFollowTheTableOfTheMoment) {
  FillLineKinds(7);
  TDfmFormat panel;
  auto* line = new TLineFormat(&panel);
  line->SetLineName("LTVOID");
  EXPECT_EQ(line->Line(), 9);
  EXPECT_EQ(line->Name(), "ltVoid");
  line->SetLineName("ltGoods");  // a name of the inventory table
  EXPECT_EQ(line->Line(), 9);
  FillLineKinds(74);
  EXPECT_EQ(line->LineName(), "");
  FillLineKinds(7);
}

TEST(FormatElements, DesignerLookOfDisabledElementsIsWashedTowardsWhite) {
  EXPECT_EQ(WashOutPixel(0x000000), 0xC8C8C8u);
  EXPECT_EQ(WashOutPixel(0xFFFFFF), 0xFFFFFFu);
  EXPECT_EQ(WashOutPixel(0xFF00FF), 0xFF00FFu);
  EXPECT_EQ(WashOutPixel(0x0000FF), 0xC8C8FFu);
}

TEST(FormatElements, ACycleBelongsOnlyInALine) {
  TDfmFormat panel;
  auto* cycle = new TCycleFormat(&panel);
  auto* other = new TCycleFormat(&panel);
  EXPECT_THROW(cycle->SetContainer(other), EAssertionFailed);
  auto* line = new TLineFormat(&panel);
  cycle->SetParent(line);
  EXPECT_EQ(line->Cycle(), cycle);
  EXPECT_TRUE(line->Children().empty());
  delete cycle;
  EXPECT_EQ(line->Cycle(), nullptr);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(FieldFormats, AutomaticFontsShrinkUntilTheTextFitsWidthAndHeight) {
  TFieldFormat* f = Field(line, "Name", 0, 100, 20);
  f->Font()->SetFontType(ftPropAuto);
  auto fontDrawn = [&] {
    Bind(dish);
    TRecordingCanvas canvas = PaintOn([&](TVisualComponent* s) { f->PaintTo(s, false, 0, 0); });
    for (const TCanvasCall& c : canvas.Calls)
      if (c.What == TCanvasCall::TextOut) return c.Font;
    return -1;
  };
  EXPECT_EQ(fontDrawn(), ftProp20);  // the first type no taller than the element
  f->SetWidth(30);
  EXPECT_EQ(fontDrawn(), ftProp13);  // and narrow enough for "Soup"
  EXPECT_EQ(f->Font()->FontType(), ftPropAuto);
  EXPECT_EQ(f->Width(), 30);
}

TEST_F(FieldFormats, BordersAreDrawnOnTheListedSidesInTheTextColour) {
  TFieldFormat* f = Field(line, "Name", 10, 100, 20);
  f->SetBorderType(TBorderTypes{btLeft, btBottom});
  f->SetBorderWidth(2);
  Bind(dish);
  TRecordingCanvas canvas = PaintOn([&](TVisualComponent* s) {
    CurrentColors() = {0xFFFFFF, 0x0000FF};
    f->PaintTo(s, false, 5, 40);
  });
  std::vector<TScreenRect> strips;
  for (const TCanvasCall& c : canvas.Calls)
    if (c.What == TCanvasCall::Fill && c.Color == 0x0000FF) strips.push_back(c.Rect);
  EXPECT_EQ(strips,
            (std::vector<TScreenRect>{TScreenRect::Bounds(15, 40, 2, 20), TScreenRect::Bounds(15, 58, 100, 2)}));
  auto text = std::find_if(canvas.Calls.begin(), canvas.Calls.end(),
                           [](const TCanvasCall& c) { return c.What == TCanvasCall::TextOut; });
  ASSERT_NE(text, canvas.Calls.end());
  EXPECT_EQ(text->Rect.Left, 17);
  EXPECT_EQ(text->Rect.Bottom, 58);
}

TEST_F(FieldFormats, InACycleAPureWidthFieldPullsTheNextElementsLeft) {
  TLineFormat* modis = Line(Shared(), 6, 300, 15);
  TCycleFormat* cycle = Cycle(modis, 0, 200, 15);
  TFieldFormat* name = Field(cycle, "Name", 0, 80, 15);
  name->SetAutoSize(astPure);
  Field(cycle, "SrcModiCnt", 80, 20, 15);
  TModiItem* modi = Modi(dish, 500, 2);
  Bind(modi);
  const std::int32_t nameWidth = name->CalcWidth(nullptr);
  EXPECT_EQ(nameWidth, FixedGlyphExtent(*name->Font(), "Sauce").Width);
  TRecordingCanvas canvas = PaintOn([&](TVisualComponent* s) { cycle->PaintTo(s, false, 0, 0); });
  std::vector<std::int32_t> lefts;
  for (const TCanvasCall& c : canvas.Calls)
    if (c.What == TCanvasCall::TextOut) lefts.push_back(c.Rect.Left);
  ASSERT_EQ(lefts.size(), 2u);
  EXPECT_EQ(lefts[1], 80 - (80 - nameWidth));
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

TEST_F(FieldFormats, ASketchShowsTheReferenceItemThatItsFieldNames) {
  auto* sketch = new TRefItemSketchFormat(Shared());
  sketch->SetParent(line);
  sketch->SetBounds(10, 2, 60, 16);
  sketch->CollectionName = "MENUITEMS";
  sketch->FieldName = "Sifr";
  Bind(dish);
  PaintOn([&](TVisualComponent* s) { sketch->PaintTo(s, false, 100, 50); });
  ASSERT_NE(sketch->Button(), nullptr);
  EXPECT_EQ(sketch->Button()->Text(), "Soup");
  EXPECT_EQ(sketch->Button()->ObjID(), 100);
  EXPECT_TRUE(sketch->Button()->Visible());
  EXPECT_EQ(sketch->Button()->Left(), 110);
  EXPECT_EQ(sketch->Button()->Top(), 52);

  auto* unknown = new TRefItemSketchFormat(Shared());
  unknown->SetParent(line);
  unknown->CollectionName = "NOSUCHCOLLECTION";
  unknown->FieldName = "Sifr";
  Bind(dish);
  PaintOn([&](TVisualComponent* s) { unknown->PaintTo(s, false, 0, 0); });
  EXPECT_EQ(unknown->Button(), nullptr);

  // On a view the button is the view's control; either may go first.
  for (bool viewFirst : {true, false}) {
    auto* view = new TCheckView;
    auto* onView = new TRefItemSketchFormat(Shared());
    onView->SetParent(line);
    onView->CollectionName = "MENUITEMS";
    onView->FieldName = "Sifr";
    Bind(dish);
    onView->PaintTo(view, false, 0, 0);
    ASSERT_NE(onView->Button(), nullptr);
    EXPECT_EQ(onView->Button()->Parent(), view);
    if (viewFirst) {
      delete view;
      EXPECT_EQ(onView->Button(), nullptr);
      delete onView;
    } else {
      delete onView;
      EXPECT_EQ(view->ControlCount(), 0);
      delete view;
    }
  }
}

// On a button the sketch is a label in the button's font type; showing the
// button's own item it copies the button's look, image and picture included,
// and otherwise it shows the item, a missing text colour taken from the button.
TEST_F(FieldFormats, OnAButtonASketchIsALabelThatCopiesTheButtonShowingItsItem) {
  ImageProvider.Set([](std::uint8_t type, std::int32_t index, IPtr<tNewReusableBitmap>& bitmap) {
    if (index <= 0) return;
    IPtr<TReusableBitmap> bmp(new TReusableBitmap());
    QImage image(index, type + 1, QImage::Format_RGB32);
    image.fill(Qt::blue);
    bmp->GetBitmap()->SetImage(image);
    bitmap = IPtr<tNewReusableBitmap>(bmp.Get());
  });
  ScopeExit provider([] { ImageProvider.Reset(); });
  auto* soup = ObjectAs<TCustomVisualNamedClassifierItem>(FindCollectionByName("MENUITEMS", false, false)->Find(100));
  ASSERT_NE(soup, nullptr);
  soup->FTextColor = vcl::TColor(clNoColor);
  soup->FBColor = vcl::TColor(0x00FF00);
  soup->FImage = TImageIndex(4);
  soup->FVisualFlags = bsPictureLeft;

  auto* sketch = new TRefItemSketchFormat(Shared());
  sketch->SetParent(line);
  sketch->SetBounds(0, 0, 60, 16);
  sketch->CollectionName = "MENUITEMS";
  sketch->FieldName = "Sifr";
  TGButton canvas;
  canvas.SetBounds(0, 0, 200, 40);
  canvas.SetFontType(ftProp20);
  canvas.SetText("Soup of the day");
  canvas.SetColor(0x102030);
  canvas.SetFontColor(screen::TColor(0x0000FF));
  canvas.SetButtonStyle(bsPictureRight);
  auto paint = [&] {
    Bind(dish);
    sketch->PaintTo(&canvas, false, 0, 0);
    return sketch->Button();
  };
  struct Look {
    std::string Text;
    std::int32_t Color, FontColor, ImageIndex;
    TButtonStyle Style;
  };
  auto look = [](TGButton* b) {
    return Look{b->Text(), b->ColorValue(), b->FontColor().Value(), b->ImageIndex(), b->ButtonStyle()};
  };
  auto expectLook = [&](TGButton* b, const Look& want, const char* what) {
    ASSERT_NE(b, nullptr) << what;
    const Look got = look(b);
    EXPECT_EQ(b->ButtonLayout(), blLabel) << what;
    EXPECT_EQ(b->FontType(), ftProp20) << what;
    EXPECT_EQ(got.Text, want.Text) << what;
    EXPECT_EQ(got.Color, want.Color) << what;
    EXPECT_EQ(got.FontColor, want.FontColor) << what;
    EXPECT_EQ(got.ImageIndex, want.ImageIndex) << what;
    EXPECT_EQ(got.Style, want.Style) << what;
  };

  canvas.SetObjID(200);
  expectLook(paint(), {"Soup", 0x00FF00, 0x0000FF, 4, bsPictureLeft}, "another item");

  canvas.SetObjID(100);
  canvas.SetImageType(1);
  canvas.SetImageIndex(7);
  TGButton* copy = paint();
  expectLook(copy, {"Soup of the day", 0x102030, 0x0000FF, 7, bsPictureRight}, "its shared image");
  EXPECT_EQ(copy->ImageType(), 1);
  ASSERT_NE(copy->DisplayedPicture(), nullptr);
  EXPECT_EQ(PictureImage(copy->DisplayedPicture()).size(), QSize(7, 2));

  TBMP own;
  QImage red(3, 5, QImage::Format_RGB32);
  red.fill(Qt::red);
  own.SetImage(red);
  canvas.SetImageIndex(0);
  canvas.SetPicture(&own);
  copy = paint();
  expectLook(copy, {"Soup of the day", 0x102030, 0x0000FF, 0, bsPictureRight}, "its own picture");
  ASSERT_NE(copy->Picture(), nullptr);
  EXPECT_EQ(copy->Picture()->Image(), red);
  delete sketch;
}

}  // namespace
}  // namespace vq::test
