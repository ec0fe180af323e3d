#include "designers/bitmaps/bitmapeditview.h"

#include <QAction>
#include <QMenu>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>

#include <cstdlib>

#include "../ui/ui_fixture.h"
#include "designers/bitmaps/bitmaptext.h"
#include "rtl/inifiles.h"
#include "rtl/scopeguard.h"
#include "support/scriptedcontext.h"
#include "support/tempfolder.h"
#include "ui/propstore.h"

namespace vq {
namespace {

class TMFormTest : public uitest::GuiFixture {
 protected:
  test::TScriptedContext context_;
};

TEST_F(TMFormTest, MenuActionsDriveTheModel) {
  TMForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "V-Adavo <Noname.bmp 32x32>");
  EXPECT_FALSE(form.Action("Save")->isEnabled());
  EXPECT_FALSE(form.Action("Undo")->isEnabled());
  EXPECT_FALSE(form.Action("PasteFrom")->isVisible());
  EXPECT_TRUE(form.Action("Mag2")->isChecked());
  form.Action("Mag8")->trigger();
  EXPECT_EQ(form.Model().Scale(), 8);
  // Scale 1 is reached only through "Other...", which then stays checked.
  context_.Dialogs.OnModal(&ShowPictureScale, [](int32_t current) {
    EXPECT_EQ(current, 8);
    return 1;
  });
  form.Action("MagX")->trigger();
  EXPECT_EQ(form.Model().Scale(), 1);
  EXPECT_TRUE(form.Action("MagX")->isChecked());
  form.Action("Grid")->trigger();
  EXPECT_TRUE(form.Model().Grid());
  EXPECT_FALSE(form.Model().GridDrawn());
  form.Action("SelectAll")->trigger();
  EXPECT_TRUE(form.Action("Cut")->isEnabled());
  form.SetPastePicture([](TIndexedRaster& piece) {
    piece = TIndexedRaster(3, 3, 1);
    return true;
  });
  ASSERT_TRUE(form.Action("PasteFrom")->isVisible());
  form.Action("PasteFrom")->trigger();
  EXPECT_EQ(form.Model().SelectionRect(), QRect(0, 0, 3, 3));
  EXPECT_EQ(form.Model().Picture().Colour(31, 31), 0xFFFFFFu);  // the select-all piece was committed
}

TEST_F(TMFormTest, ModalUseHandsThePictureBackAndShowsAFloatingSelection) {
  TMForm form;
  TIndexedRaster picture(40, 24, 4);
  picture.Fill(15);
  for (int32_t x = 0; x < 40; ++x) picture.SetIndex(x, x % 24, 9);
  form.SetPicture(picture);
  EXPECT_EQ(form.GetPicture(), picture);
  form.Model().SetScale(8);
  form.Model().SetGrid(true);
  form.Model().ChooseTool(TBitmapTool::Select);
  form.Model().Press({2, 2}, true);
  form.Model().Move({12, 10}, false);
  form.Model().Release(true);
  form.Model().Press({5, 5}, true);
  form.Model().Move({9, 7}, false);
  form.Model().Release(true);
  form.Changed();
  form.resize(900, 520);
  EXPECT_TRUE(uitest::SaveScreenshot(form, "TMForm"));
  form.Model().EndOperation();
  EXPECT_NE(form.GetPicture(), picture);
  EXPECT_EQ(form.GetPicture().Colour(6, 4), picture.Palette()[9]);  // (2, 2) moved by (4, 2)
}

TEST_F(TMFormTest, TheTextToolsWindowFeedsTheFloatingText) {
  test::TTempFolder store("vq_textwindow");
  const std::string storeBefore = StoreBaseFolder();
  SetStoreBaseFolder(store.Path());
  ScopeExit restore([&] { SetStoreBaseFolder(storeBefore); });
  TMForm form;
  TfmText* text = form.TextWindow();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->windowTitle().toStdString(), "Text");
  EXPECT_GE(text->minimumWidth(), 150);
  EXPECT_GE(text->minimumHeight(), 120);
  EXPECT_TRUE(text->windowFlags() & Qt::WindowStaysOnTopHint);
  form.show();
  form.Action("ToolText")->trigger();
  EXPECT_EQ(form.Model().Tool(), TBitmapTool::Text);
  EXPECT_TRUE(text->isVisible());
  text->Memo()->setPlainText("Soup\nof the day");
  EXPECT_EQ(form.Model().TextLines(), (std::vector<std::string>{"Soup", "of the day"}));
  EXPECT_TRUE(form.Model().SelectionExists());
  const QRect left = form.Model().SelectionRect();
  text->Button("tbRight")->trigger();
  EXPECT_EQ(form.Model().SelectionRect(), left) << "alignment moves lines within the same rectangle";
  text->Button("tbCenter")->trigger();
  EXPECT_NE(form.Model().Shown(), form.Model().Picture());
  // A font chosen in the dialog lays the text out again.
  context_.Dialogs.OnModal(&ChooseTextFont, [](TTextFont& font) {
    font.Height = -24;
    return true;
  });
  text->Button("tbFont")->trigger();
  EXPECT_EQ(text->Font().Height, -24);
  EXPECT_EQ(form.Model().SelectionRect().height(), 2 * 25);
  text->resize(260, 180);
  form.Action("ToolPencil")->trigger();
  EXPECT_FALSE(text->isVisible());
  EXPECT_EQ(TMemIniFile(TfmText::PlacementFile()).ReadInteger("TfmText", "Width", 0), 260)
      << "hiding keeps the placement";
  EXPECT_EQ(TfmText(nullptr).width(), 260) << "and a new window takes it";
  EXPECT_FALSE(form.Model().SelectionExists()) << "choosing another tool commits the text";
  EXPECT_NE(form.Model().Picture(), TBitmapEditModel().Picture());
}

TEST_F(TMFormTest, RectangleAndCircleStandForTheToolOfTheirSubToolBar) {
  TMForm form;
  QAction* rectangle = form.Action("ToolRectangle");
  QAction* circle = form.Action("ToolCircle");
  ASSERT_NE(rectangle->menu(), nullptr);
  ASSERT_NE(circle->menu(), nullptr);
  EXPECT_EQ(rectangle->menu()->actions().size(), 2);
  EXPECT_EQ(circle->menu()->actions().size(), 4);
  rectangle->trigger();
  EXPECT_EQ(form.Model().Tool(), TBitmapTool::Rectangle) << "tbRect is down at start";
  circle->trigger();
  EXPECT_EQ(form.Model().Tool(), TBitmapTool::Ellipse) << "tbEllipse is down at start";
  struct Case {
    const char* sub;
    QAction* parent;
    TBitmapTool tool;
  };
  for (const Case& c : {Case{"tbPie", circle, TBitmapTool::Pie}, Case{"tbRoundRect", rectangle, TBitmapTool::RoundRect},
                        Case{"tbChord", circle, TBitmapTool::Chord}}) {
    SCOPED_TRACE(c.sub);
    form.Action(c.sub)->trigger();
    EXPECT_EQ(form.Model().Tool(), c.tool);
    EXPECT_TRUE(c.parent->isChecked());
    EXPECT_EQ(c.parent->toolTip().toStdString(), BitmapToolInfo(c.tool).Hint) << "the parent takes the hint";
  }
  // The parent button now stands for the sub tool chosen last.
  form.Action("ToolPencil")->trigger();
  rectangle->trigger();
  EXPECT_EQ(form.Model().Tool(), TBitmapTool::RoundRect);
  form.Action("ToolSpray")->trigger();
  EXPECT_EQ(form.Model().Tool(), TBitmapTool::Spray);
}

// Print goes through the print options and the printer's dialog; the page
// as pdftoppm draws it at 10 pixels per millimetre.
TEST_F(TMFormTest, APrintedPictureLandsWhereTheOptionsPlaceItOnThePage) {
  test::TTempFolder folder("vq_printpicture");
  const std::string pdf = folder.File("page.pdf");
  TMForm form;
  TIndexedRaster picture(100, 50, 8);
  picture.Fill(picture.NearestIndex(0x000000));
  form.SetPicture(picture);
  context_.Dialogs.OnModal(&ShowPrintOptions, [] { return TPrintOptions{2, 10, 20}; });
  bool asked = false;
  context_.Dialogs.OnModal(&ShowPrinterDialog, [&](QPrinter& printer) {
    asked = true;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageSize(QPageSize(QPageSize::A4));
    return true;
  });
  form.Action("Print")->trigger();
  ASSERT_TRUE(asked);
  const std::string command = "pdftoppm -r 254 -png -singlefile '" + pdf + "' '" + folder.File("page") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const QImage page(QString::fromStdString(folder.File("page.png")));
  ASSERT_FALSE(page.isNull());
  QRect ink;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x)
      if (qGray(page.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
  // 1 mm from the left, 2 mm from the top, 20 x 10 mm: within a pixel.
  EXPECT_NEAR(ink.left(), 10, 1);
  EXPECT_NEAR(ink.top(), 20, 1);
  EXPECT_NEAR(ink.width(), 200, 2);
  EXPECT_NEAR(ink.height(), 100, 2);
}

TEST(PrintPlacement, MarginsAndPixelsCountInTenthsOfAMillimetre) {
  const struct {
    QSize picture;
    int32_t scale, left, top;
    QRectF mm;
  } cases[] = {
      {{100, 50}, 2, 10, 20, {1, 2, 20, 10}},
      {{100, 50}, 1, 0, 0, {0, 0, 10, 5}},
      {{32, 32}, 10, 100, 100, {10, 10, 32, 32}},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintRectMillimetres(c.picture, c.scale, c.left, c.top), c.mm);
}

}  // namespace
}  // namespace vq
