// The progress bar's bounds and fill, the printer panel's control codes,
// scrolling and keys, the report panel's notifications, and the QR-code panel.
#include <gtest/gtest.h>

#include <zbar.h>
#include <QDir>
#include <QImage>

#include "cashscreen/progressbar.h"
#include "cashscreen/qrcodepanel.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/reppanel.h"
#include "fakehost.h"
#include "print/pdprnt.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

TEST(ProgressBarTest, BoundsPositionAndFill) {
  TGProgressBar bar;
  bar.SetBounds(0, 0, 200, 20);
  // Max 0: the width is the upper bound.
  bar.SetPosition(50);
  EXPECT_EQ(bar.FilledWidth(), 50);
  bar.SetPosition(500);
  EXPECT_EQ(bar.Position(), 200);
  // A negative position is kept (no lower cap) and fills nothing.
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), -5);
  EXPECT_EQ(bar.FilledWidth(), 0);

  bar.SetMax(10);
  bar.SetPosition(4);
  EXPECT_EQ(bar.FilledWidth(), 80);
  EXPECT_EQ(bar.CaptionText(), "40%");
  // Min above Max raises Max and resets Position; equal bounds read 0 %.
  bar.SetMin(30);
  EXPECT_EQ(bar.Max(), 30);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(bar.Percent(), 0);
  bar.SetMax(5);
  EXPECT_EQ(bar.Min(), 5);
  // A bar of no width and Max 0 has an upper bound of 0: it fills nothing.
  TGProgressBar empty;
  empty.SetBounds(0, 0, 0, 20);
  EXPECT_EQ(empty.FilledWidth(), 0);
}

TEST(ProgressBarTest, PaintsTheFilledPartAndThePercentage) {
  EnsureApplication();
  TGPanel form;
  form.SetBounds(0, 0, 220, 90);
  auto* bar = new TGProgressBar(&form);
  bar->SetParent(&form);
  bar->SetBounds(10, 10, 200, 30);
  bar->SetColor(0xFFFFFF);
  bar->SetSelColor(screen::TColor(0x00A000));
  bar->SetShowText(true);
  bar->SetMax(200);
  bar->SetPosition(50);
  auto* qr = new TQRCodePanel(&form);
  qr->SetParent(&form);
  qr->SetBounds(10, 45, 40, 40);
  const QImage image = PaintScreenImage(&form);
  EXPECT_EQ(bar->CaptionText(), "25%");
  EXPECT_EQ(QColor(image.pixel(12, 12)), QColor(0, 160, 0));
  EXPECT_EQ(QColor(image.pixel(70, 12)), QColor(255, 255, 255));
  QDir().mkpath("screenshots");
  EXPECT_TRUE(image.save("screenshots/progress.png"));
}

TEST(QRCodePanelTest, SampleTextLevelsAndPicture) {
  TQRCodePanel panel;
  EXPECT_EQ(panel.QRCodeData(), "This is a sampe QR Code text");
  EXPECT_EQ(panel.ColorValue(), 0);
  const struct { std::int32_t Set, Read; } levels[] = {{1, 1}, {3, 3}, {4, 0}, {-1, 0}, {200, 0}};
  for (const auto& l : levels) {
    panel.SetQRCorrectLvl(l.Set);
    EXPECT_EQ(panel.QRCorrectLvl(), l.Read) << l.Set;
  }
  panel.SetBounds(0, 0, 60, 50);
  panel.UpdateQRPicture();
  ASSERT_NE(panel.Picture(), nullptr);
  EXPECT_EQ(panel.Picture()->Image().width(), 50);
  // A text too long for any symbol leaves the picture empty, without an error.
  panel.SetQRCodeData(std::string(8000, 'x'));
  panel.UpdateQRPicture();
  EXPECT_TRUE(panel.Picture() == nullptr || panel.Picture()->Empty());
}

// The texts an independent decoder reads from a picture.
std::vector<std::string> DecodeQR(const QImage& picture) {
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < grey.height(); ++y)
    bytes.insert(bytes.end(), grey.constScanLine(y), grey.constScanLine(y) + grey.width());
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  zbar::zbar_image_scanner_set_config(scanner, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()));
  zbar::zbar_image_set_data(image, bytes.data(), bytes.size(), nullptr);
  zbar::zbar_scan_image(scanner, image);
  std::vector<std::string> texts;
  for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image); s; s = zbar::zbar_symbol_next(s))
    texts.emplace_back(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
  zbar::zbar_image_destroy(image);
  zbar::zbar_image_scanner_destroy(scanner);
  return texts;
}

TEST(QRCodePanelTest, TheScreenShowsACodeThatReadsAsItsText) {
  EnsureApplication();
  TGPanel form;
  form.SetBounds(0, 0, 160, 160);
  form.SetColor(0xFFFFFF);
  auto* qr = new TQRCodePanel(&form);
  qr->SetParent(&form);
  qr->SetBounds(20, 20, 120, 120);
  const QImage sample = PaintScreenImage(&form);
  EXPECT_EQ(DecodeQR(sample), (std::vector<std::string>{"This is a sampe QR Code text"}));
  // Every painting encodes the text it has now.
  qr->SetQRCodeData("Table 12, 3 guests");
  qr->SetQRCorrectLvl(3);
  EXPECT_EQ(DecodeQR(PaintScreenImage(&form)), (std::vector<std::string>{"Table 12, 3 guests"}));
  QDir().mkpath("screenshots");
  EXPECT_TRUE(sample.save("screenshots/qrcode.png"));
}

class PrinterPanelTest : public ::testing::Test {
 protected:
  PrinterPanelTest() : buffer_(40, 0) {
    LoadPrinterCodesFromText(
        "W1 = #20;\nW2 = #15;\nH1 = #21;\nH2 = #16;\nColor1 = #22;\nColor2 = #17;\nCut = #25;\n"
        "BoldOn = #23;\nBoldOff = #24;\nMainLang = #18;\nAltLang = #19;\n",
        "test table");
    panel_.SetBounds(0, 0, 300, 200);
    panel_.SetPrinter(&printer_);
  }
  ~PrinterPanelTest() override { ClearPrinterCodes(); }

  void Line(const std::string& text) {
    buffer_.SetLineCount(buffer_.LineCount() + 1);
    buffer_.PutText(0, buffer_.LineCount() - 1, text);
  }
  std::vector<TPrinterPanel::TRun> Paint() {
    TRecordingCanvas canvas;
    panel_.PaintVisible(canvas, {TScreenRect{0, 0, 300, 200}});
    return panel_.PaintedRuns();
  }

  TPDPrinter printer_;
  TOutBuffer buffer_;
  TPrinterPanel panel_;
};

TEST_F(PrinterPanelTest, CodesSetBoldColourAndHideThemselves) {
  const std::string esc(1, '\x1b');
  Line(esc + "\x0f" + "TOTAL");                                 // W2 at the start: bold, prefix gone
  Line("plain " + esc + "\x11" + "red" + esc + "\x16" + "ok");  // Color2 ... Color1
  Line("a" + esc + "P" + "hidden" + esc + "b");                 // a code of 80 and up hides up to the next escape
  Line(esc + "\x17" + "strong" + esc + "\x18" + "weak");
  panel_.SetBuffer(&buffer_);
  const auto runs = Paint();
  ASSERT_GE(runs.size(), 8u);
  EXPECT_EQ(runs[0].Text, "TOTAL");
  // The width mode carries over until changed: this line is still doubled.
  EXPECT_TRUE(runs[0].Bold);
  std::string all;
  for (const auto& r : runs) all += r.Text + "|";
  EXPECT_EQ(all, "TOTAL|plain |red|ok|a|b|strong|weak|");
  EXPECT_EQ(runs[2].Color, 0x0000FF);
  EXPECT_EQ(runs[3].Color, runs[1].Color);
  // "plain " is six characters wide, "red" three.
  EXPECT_EQ(runs[3].X - runs[2].X, runs[2].X / 2);
  EXPECT_GT(runs[2].Y, runs[0].Y);
}

TEST_F(PrinterPanelTest, CutEndsThePaintingAfterItsLine) {
  const std::string esc(1, '\x1b');
  Line(esc + "\x14" + "first");
  Line("last" + esc + "\x19" + " line");
  Line("never shown");
  panel_.SetBuffer(&buffer_);
  const auto runs = Paint();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].Bold);
  EXPECT_EQ(runs[2].Text, " line");
}

TEST_F(PrinterPanelTest, DragAndShortReleaseScrollAndKeysPostOperations) {
  for (int i = 0; i < 40; ++i) Line("line " + std::to_string(i));
  panel_.SetBuffer(&buffer_);
  const int h = panel_.LineHeight();
  ASSERT_GT(h, 0);
  int told = 0;
  panel_.OnFirstLineChanged = [&](TPrinterPanel*) { ++told; };
  // Dragging up by three lines moves the view down by three.
  panel_.DoMouseDown(10, 150);
  panel_.DoMouseMove(10, 150 - h);
  EXPECT_EQ(panel_.FirstLine(), 1);
  panel_.DoMouseMove(10, 150 - 3 * h);
  EXPECT_EQ(panel_.FirstLine(), 3);
  // A long release does not scroll; it ends the drag.
  panel_.DoMouseUp(10, 10);
  EXPECT_EQ(panel_.FirstLine(), 3);
  panel_.DoMouseMove(10, 0);
  EXPECT_EQ(panel_.FirstLine(), 3);
  // A release within 4 pixels scrolls to it.
  panel_.DoMouseDown(10, 100);
  panel_.DoMouseUp(10, 100 + 4);
  EXPECT_EQ(panel_.FirstLine(), (3 * h - 4) / h);
  EXPECT_GE(told, 2);
  // The view never passes the last page.
  panel_.DoMouseDown(10, 190);
  panel_.DoMouseMove(10, -5000);
  EXPECT_EQ(panel_.FirstLine(), 40 - 200 / h);
  panel_.DoMouseUp(10, 0);

  TFakeScreenHost host;
  panel_.SetHost(&host);
  const struct { int Key, Operation; } keys[] = {{33, 107}, {34, 108}, {38, 103}, {40, 104}};
  for (const auto& k : keys) {
    host.Posted.clear();
    EXPECT_NE(panel_.KeyDown(k.Key, 1), 0);
    ASSERT_EQ(host.Posted.size(), 1u);
    EXPECT_EQ(host.Posted[0].first, &panel_);
    EXPECT_EQ(host.Posted[0].second.Msg, BCM_OPERATION);
    EXPECT_EQ(host.Posted[0].second.WParam, k.Operation);
  }
  panel_.SetHost(nullptr);
}

TEST(ReportPanelTest, ChangesNotifyAndNeedNoServingTask) {
  TReportPanel panel;
  EXPECT_EQ(panel.Interval(), 1000u);
  struct Counter : TObject {
    int Count = 0;
    void Changed(TObject*) { ++Count; }
  } counter;
  panel.OnChange = MethodOf<&Counter::Changed>(&counter);
  // No serving task: the writes store and notify, and no task is signalled.
  panel.SetInterval(500);
  panel.SetMaketParams("a=1");
  panel.SetCubeParams("c");
  panel.SetDocID(TLinkToDocument(7));
  panel.SetPanelEnabled(false);
  EXPECT_EQ(counter.Count, 5);
  EXPECT_EQ(panel.MaketParams(), "a=1");
  EXPECT_FALSE(panel.Enabled());
  EXPECT_EQ(panel.ServingTask(), 0);
  // Params is MaketParams under another name, not stored.
  const TPropInfo* params = panel.ClassType()->FindProperty("Params");
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(GetStrProp(&panel, params), "a=1");
  EXPECT_FALSE(params->StoredConst);
}

TEST_F(PrinterPanelTest, PrinterPanelScreenshot) {
  EnsureApplication();
  const std::string esc(1, '\x1b');
  Line(esc + "\x0f" + "  RECEIPT 42");
  Line(esc + "\x14" + "Soup          4.50");
  Line("Tea " + esc + "\x11" + "(gift)" + esc + "\x16" + "     0.00");
  Line(esc + "\x17" + "TOTAL         4.50" + esc + "\x18");
  Line(esc + "\x19");
  Line("not printed");
  TGPanel form;
  form.SetBounds(0, 0, 300, 200);
  auto* panel = new TPrinterPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 300, 200);
  panel->SetColor(0xFFFFFF);
  panel->Font()->SetFontType(ftFixed13);
  panel->SetPrinter(&printer_);
  panel->SetBuffer(&buffer_);
  QDir().mkpath("screenshots");
  EXPECT_TRUE(PaintScreenImage(&form).save("screenshots/printerpanel.png"));
  EXPECT_EQ(panel->PaintedRuns().back().Text, "TOTAL         4.50");
}

}  // namespace
}  // namespace vq::test
