// Format elements of a receipt line: field texts by property type,
// templates, prefixes, word wrap, image rows, pictures from files, progress
// bars, and the line-kind tables.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "cashscreen/bitmaps.h"
#include "check/payments.h"
#include "check/view/checkfmt.h"
#include "rtl/datetime.h"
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
