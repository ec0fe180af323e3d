#include "designers/bitmaps/bitmapeditview.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>

#include "../ui/ui_fixture.h"
#include "core/text/localize.h"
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
  EXPECT_NE(form.Model().Picture(), TBitmapEditModel(context_.Dialogs, context_.Random).Picture());
}

// The option bars are grouped buttons with their hints; the fill, spray and
// width bars show with the tools that use them; each button sets the model.
TEST_F(TMFormTest, TheOptionBarsButtonsSetThePenModeFillSprayAndWidth) {
  TMForm form;
  form.show();
  EXPECT_TRUE(form.Action("OverCopy")->isChecked());
  EXPECT_EQ(form.Action("OverNot")->toolTip().toStdString(), "Not mode - draw with inverse of chosen color");
  EXPECT_EQ(form.Action("Width6")->toolTip().toStdString(), "Width - 6 pixels");
  const auto bar = [&](const char* name) { return form.findChild<QToolBar*>(name); };
  const struct {
    const char* tool;
    bool fill, spray, width;
  } tools[] = {{"ToolPencil", false, false, false},
               {"ToolSpray", false, true, false},
               {"ToolLine", false, false, true},
               {"ToolRectangle", true, false, true}};
  for (const auto& t : tools) {
    SCOPED_TRACE(t.tool);
    form.Action(t.tool)->trigger();
    EXPECT_FALSE(bar("OverTools")->isHidden());
    EXPECT_EQ(!bar("FillTools")->isHidden(), t.fill);
    EXPECT_EQ(!bar("SprayTools")->isHidden(), t.spray);
    EXPECT_EQ(!bar("WidthTools")->isHidden(), t.width);
  }
  // A solid red square three pixels wide outlined in Xor: the buttons reach the drawing.
  form.Action("FillSolid")->trigger();
  form.Action("Width3")->trigger();
  EXPECT_TRUE(form.Action("FillSolid")->isChecked());
  EXPECT_FALSE(form.Action("FillClear")->isChecked());
  form.Model().SetPen(0x000000);
  form.Model().SetBrush(0xFF0000);
  form.Model().Press({4, 4}, true);
  form.Model().Move({20, 20}, false);
  form.Model().Release(true);
  EXPECT_EQ(form.Model().Picture().Colour(12, 12), 0xFF0000u) << "filled";
  EXPECT_EQ(form.Model().Picture().Colour(5, 12), 0x000000u) << "the pen three pixels wide";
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

namespace vq {
namespace {

// A mouse event at a point of a widget, sent to it directly.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The small view's edges are dragged on its scroll box: the cursor names the
// edge, the view and the caption follow the mouse, growing resizes at once,
// shrinking asks, refusing puts the view back, and 200 pixels is the limit.
TEST_F(TMFormTest, DraggingTheSmallViewsEdgeResizesThePicture) {
  TMForm form;
  form.resize(900, 520);
  form.show();
  QWidget* box = form.SmallBox()->viewport();
  ASSERT_EQ(form.SmallView()->size(), QSize(32, 32));
  const struct {
    QPoint at;
    Qt::CursorShape shape;
  } hovers[] = {{{34, 10}, Qt::SizeHorCursor},
                {{10, 35}, Qt::SizeVerCursor},
                {{35, 34}, Qt::SizeFDiagCursor},
                {{80, 80}, Qt::ArrowCursor}};
  for (const auto& h : hovers) {
    SendMouse(box, QEvent::MouseMove, h.at);
    EXPECT_EQ(box->cursor().shape(), h.shape) << h.at.x() << "," << h.at.y();
  }

  // The right edge, pressed 1 pixel outside the picture: only the width follows.
  SendMouse(box, QEvent::MouseButtonPress, {33, 20}, Qt::LeftButton);
  EXPECT_EQ(form.Model().DragEdge(), 1);
  SendMouse(box, QEvent::MouseMove, {61, 50}, Qt::LeftButton);
  EXPECT_EQ(form.SmallView()->size(), QSize(60, 32));
  EXPECT_EQ(form.windowTitle().toStdString(), "V-Adavo <Noname.bmp 60x32>");
  EXPECT_EQ(form.Model().Picture().Width(), 32) << "the picture waits for the release";
  SendMouse(box, QEvent::MouseButtonRelease, {61, 50});
  EXPECT_EQ(form.Model().DragEdge(), 0);
  EXPECT_EQ(form.Model().Picture().Width(), 60);
  EXPECT_TRUE(context_.Dialogs.Questions().empty()) << "growing does not ask";
  EXPECT_TRUE(form.Model().Modified());

  // The corner, beyond the limit: 200 at most.
  SendMouse(box, QEvent::MouseButtonPress, {61, 33}, Qt::LeftButton);
  EXPECT_EQ(form.Model().DragEdge(), 3);
  SendMouse(box, QEvent::MouseMove, {400, 300}, Qt::LeftButton);
  EXPECT_EQ(form.SmallView()->size(), QSize(200, 200));
  SendMouse(box, QEvent::MouseButtonRelease, {400, 300});
  EXPECT_EQ(form.Model().Picture().Width(), 200);
  EXPECT_EQ(form.Model().Picture().Height(), 200);

  // The bottom edge, shrunk: the loss question; No puts the view back.
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    context_.Dialogs.AnswerYesNo(yes);
    SendMouse(box, QEvent::MouseButtonPress, {20, 201}, Qt::LeftButton);
    EXPECT_EQ(form.Model().DragEdge(), 2);
    SendMouse(box, QEvent::MouseMove, {20, 101}, Qt::LeftButton);
    EXPECT_EQ(form.SmallView()->size(), QSize(200, 100));
    SendMouse(box, QEvent::MouseButtonRelease, {20, 101});
    EXPECT_EQ(form.Model().Picture().Height(), yes ? 100 : 200);
    EXPECT_EQ(form.SmallView()->height(), yes ? 100 : 200);
  }
  ASSERT_EQ(context_.Dialogs.Questions().size(), 2u);
  EXPECT_EQ(context_.Dialogs.Questions()[0],
            "Decreasing picture size results in part of the picture loss.\r\nDo you want to continue?");
}

TEST_F(TMFormTest, TheColourGroupsFollowThePicturesDepth) {
  TMForm form;
  const struct {
    int32_t bits;
    bool sixteen, transparent, strip;
  } cases[] = {{1, false, false, false}, {4, true, true, false}, {8, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    form.SetPicture(TIndexedRaster(16, 16, c.bits));
    EXPECT_FALSE(form.Colors2()->isHidden());
    EXPECT_EQ(!form.Colors16()->isHidden(), c.sixteen);
    EXPECT_EQ(!form.ColorTr()->isHidden(), c.transparent);
    EXPECT_EQ(!form.Colors256()->isHidden(), c.strip);
  }
  EXPECT_EQ(form.Colors16()->findChildren<QWidget*>().size(), 14);
  EXPECT_EQ(form.Colors2()->findChildren<QWidget*>().size(), 2);
}

// "Language" lists the loaded dictionaries; choosing one translates the window.
TEST_F(TMFormTest, TheLanguageMenuSwitchesTheDictionaryAndTranslatesTheWindow) {
  auto german = std::make_unique<TDictionary>();
  german->LangName = "Deutsch";
  german->Ext = ".DEU";
  german->AddTranslate("Undo", "Rückgängig", false);
  german->AddTranslate("Undo last action", "Letzte Aktion zurücknehmen", false);
  german->AddTranslate("Help", "Hilfe", false);
  DictList().Add(std::move(german));
  ScopeExit noDictionary([] { DictList().Clear(); });
  TMForm form;
  const QList<QAction*> items = form.LanguageMenu()->actions();
  ASSERT_EQ(items.size(), DictList().GetDictCount());
  EXPECT_EQ(items.back()->text().toStdString(), "Deutsch (.DEU)");
  EXPECT_TRUE(items.front()->isChecked());
  items.back()->trigger();
  EXPECT_EQ(DictList().GetActiveDictIndex(), DictList().GetDictCount() - 1);
  EXPECT_TRUE(items.back()->isChecked());
  EXPECT_FALSE(items.front()->isChecked());
  EXPECT_EQ(form.Action("Undo")->text().toStdString(), "Rückgängig");
  EXPECT_EQ(form.Action("Undo")->statusTip().toStdString(), "Letzte Aktion zurücknehmen");
  std::vector<std::string> menus;
  for (QAction* a : form.menuBar()->actions()) menus.push_back(a->text().toStdString());
  EXPECT_EQ(menus.back(), "Hilfe");
  items.front()->trigger();
  EXPECT_EQ(form.Action("Undo")->text().toStdString(), "Undo");
}

TEST_F(TMFormTest, HelpAboutShowsTheAboutBox) {
  TMForm form;
  int shown = 0;
  context_.Dialogs.OnModal(&ShowAboutVAdavo, [&] { ++shown; });
  form.Action("About")->trigger();
  EXPECT_EQ(shown, 1);
  // The box itself: its caption, picture and text; Escape presses OK.
  bool checked = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QDialog*>(w);
      if (box == nullptr || !box->isVisible()) continue;
      checked = true;
      EXPECT_EQ(box->windowTitle().toStdString(), "About V - Adavo");
      auto* picture = box->findChild<QLabel*>("imgAbout");
      ASSERT_NE(picture, nullptr);
      EXPECT_FALSE(picture->pixmap().isNull());
      EXPECT_FALSE(box->findChild<QLabel*>("lblAbout")->text().isEmpty());
      QTest::keyClick(box, Qt::Key_Escape);
      EXPECT_EQ(box->result(), QDialog::Accepted);
    }
  });
  ShowAboutVAdavo();
  EXPECT_TRUE(checked);
}

TEST_F(TMFormTest, ScaleAndTheSmallViewsWidthAreKeptInUserIni) {
  test::TTempFolder store("vq_vadavostore");
  const std::string before = StoreBaseFolder();
  SetStoreBaseFolder(store.Path());
  ScopeExit restore([&] { SetStoreBaseFolder(before); });
  {
    TMForm form;
    form.resize(900, 520);
    form.show();
    form.Action("Mag8")->trigger();
    form.SetSmallWidth(150);
    QApplication::processEvents();
    ASSERT_EQ(form.SmallWidth(), 150);
    form.close();
  }
  const std::string ini = store.Path() + "/user.ini";
  TMemIniFile kept(ini);
  TStringList sections;
  kept.ReadSections(sections);
  ASSERT_EQ(sections.Count(), 1) << "one section";
  EXPECT_EQ(sections.Strings(0).rfind("TMForm", 0), 0u) << sections.Strings(0);
  TMForm again;
  again.resize(900, 520);
  again.show();
  QApplication::processEvents();
  EXPECT_EQ(again.Model().Scale(), 8);
  EXPECT_TRUE(again.Action("Mag8")->isChecked());
  EXPECT_EQ(again.SmallWidth(), 150);
}

// Each tool has a cursor of its own over the views; over the selection the
// size cursors take over, by the corner on the magnified view.
TEST_F(TMFormTest, ViewsShowTheToolsCursorAndTheSizeCursorsOverTheSelection) {
  TMForm form;
  form.resize(900, 520);
  form.show();
  const auto key = [](const QCursor& c) { return c.pixmap().cacheKey(); };
  EXPECT_EQ(key(form.LargeView()->cursor()), key(TMForm::ToolCursor(TBitmapTool::Pencil)));
  form.Action("ToolLine")->trigger();
  EXPECT_EQ(key(form.LargeView()->cursor()), key(TMForm::ToolCursor(TBitmapTool::Line)));
  EXPECT_EQ(key(form.SmallView()->cursor()), key(TMForm::ToolCursor(TBitmapTool::Line)));
  EXPECT_NE(key(TMForm::ToolCursor(TBitmapTool::Line)), key(TMForm::ToolCursor(TBitmapTool::Pencil)));
  form.Action("SelectAll")->trigger();
  const int32_t s = form.Model().Scale();
  SendMouse(form.LargeView(), QEvent::MouseMove, {10 * s, 10 * s});
  EXPECT_EQ(form.LargeView()->cursor().shape(), Qt::SizeAllCursor);
  SendMouse(form.LargeView(), QEvent::MouseMove, {1, 1});
  EXPECT_EQ(form.LargeView()->cursor().shape(), Qt::SizeFDiagCursor) << "top-left corner";
  SendMouse(form.LargeView(), QEvent::MouseMove, {32 * s - 2, 1});
  EXPECT_EQ(form.LargeView()->cursor().shape(), Qt::SizeBDiagCursor) << "top-right corner";
  SendMouse(form.SmallView(), QEvent::MouseMove, {1, 1});
  EXPECT_EQ(form.SmallView()->cursor().shape(), Qt::SizeAllCursor) << "the small view has no corners";
}

// Panel 0 every second: the point over a view, "[---, ---]" once the mouse
// left; panel 1 once more 5 seconds after a release.
TEST_F(TMFormTest, TheStatusTimersRefreshBothPanels) {
  TMForm form;
  form.resize(900, 520);
  form.show();
  EXPECT_TRUE(form.CoordTimer()->isActive());
  EXPECT_EQ(form.CoordTimer()->interval(), 1000);
  EXPECT_FALSE(form.DrawTimer()->isActive());
  EXPECT_EQ(form.DrawTimer()->interval(), 5000);
  EXPECT_TRUE(form.DrawTimer()->isSingleShot());
  SendMouse(form.SmallView(), QEvent::MouseMove, {3, 4});
  form.CoordTick();
  EXPECT_EQ(form.PointStatusText().toStdString(), "[3; 4] : (255, 255, 255)");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(form.SmallView(), &leave);
  form.CoordTick();
  EXPECT_EQ(form.PointStatusText().toStdString(), "[---, ---]");
  form.Action("ToolLine")->trigger();
  SendMouse(form.SmallView(), QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton);
  SendMouse(form.SmallView(), QEvent::MouseButtonRelease, {2, 2});
  EXPECT_TRUE(form.DrawTimer()->isActive());
  form.DrawTick();
  EXPECT_EQ(form.PointsStatusText().toStdString(), form.Model().PointsStatus());
}

}  // namespace
}  // namespace vq
