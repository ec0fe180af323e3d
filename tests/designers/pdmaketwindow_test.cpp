// The print-layout designer's window: its commands are named actions shared
// by the tool bars and popups, the panel commands show and hide the tool
// bars, the creation modes show their own cursors over the page view, and
// the page view writes in the program's layout font.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <memory>
#include <string>
#include <vector>

#include "designers/printlayout/pddesign.h"
#include "designers/printlayout/pdinsp.h"
#include "designers/printlayout/pdpropeditors.h"
#include "pdlayout_fixture.h"
#include "print/qt/pdlist.h"
#include "print/qt/pdpreview.h"
#include "rtl/scopeguard.h"

namespace vq::test {
namespace {

class MaketWindowTest : public uitest::GuiFixture {
 protected:
  MaketWindowTest() {
    RegisterPDPropEditors();
    TMaketOpening opening;
    opening.MaketName = "Fiscal receipt";
    opening.DocumentName = "Receipt";
    opening.DataSourceName = "TPDDataSource";
    session_ = std::make_unique<TMaketSession>(opening, context_.Dialogs);
    auto* dishes = new TPDDataSet;
    dishes->SetName("Dishes");
    dishes->Caption = "Dishes";
    dishes->FieldDefs()->AddField(TPDVarType::vtString, "Name");
    session_->Report().DataSource()->AddDataSet(dishes);
    form_ = std::make_unique<TfmMaket>(*session_);
    form_->resize(900, 500);
  }
  ~MaketWindowTest() override {
    form_.reset();
    session_.reset();
  }
  void Trigger(const char* name) {
    QAction* action = form_->Action(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  std::vector<std::string> Captions(const QList<QAction*>& actions) {
    std::vector<std::string> captions;
    for (QAction* a : actions)
      if (!a->isSeparator() && a->isVisible()) captions.push_back(a->text().toStdString());
    return captions;
  }
  // A band over Dishes placed from the assistant's pick, selected.
  TPDObject* PlaceBand() {
    TObjInspModel& assistant = form_->GetInspector()->Model();
    assistant.SetListMode(TObjInspModel::lmDataSets);
    assistant.PickEntry(0);
    EXPECT_TRUE(form_->Design().PlaceNewObject({0, 1, 0, 5}));
    form_->Refresh();
    return form_->Design().Selected();
  }

  TScriptedContext context_;
  std::unique_ptr<TMaketSession> session_;
  std::unique_ptr<TfmMaket> form_;
};

TEST_F(MaketWindowTest, TheToolBarsHoldTheNamedActions) {
  const struct {
    TMaketDesign::TPanel panel;
    const char* name;
    std::vector<std::string> actions;
  } bars[] = {
      {TMaketDesign::pnFile, "FilePanel", {"aImport", "aExport", "aPreview"}},
      {TMaketDesign::pnObjects, "ObjectPanel", {"aOArrow", "aOMemo", "aOBand"}},
      {TMaketDesign::pnEdit, "EditPanel", {"aPLeft", "aPCenter", "aPRight"}},
      {TMaketDesign::pnView, "ViewPanel", {"aStatusBar"}},
  };
  for (const auto& bar : bars) {
    QToolBar* toolBar = form_->Panel(bar.panel);
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(toolBar->objectName().toStdString(), bar.name);
    std::vector<std::string> names;
    for (QAction* a : toolBar->actions())
      if (!a->objectName().isEmpty()) names.push_back(a->objectName().toStdString());
    EXPECT_EQ(names, bar.actions) << bar.name;
  }
  // Every command the popups and shortcuts use is found by its name.
  for (const char* name : {"aNewPage",   "aDelPage",     "aECopy",       "aECut",       "aEPaste",      "aDelete",
                           "aFilePanel", "aObjectPanel", "aEditPanel",   "aViewPanel",  "aDataSetName", "aGroupFields",
                           "aCategory",  "aFilter",      "aSortKeys",    "aCalcFields", "aScript",      "aContent",
                           "aFormat",    "aVariables",   "aUnionTables", "aRepParams"})
    EXPECT_NE(form_->Action(name), nullptr) << name;
  EXPECT_EQ(form_->Action("aPreview")->shortcut(), QKeySequence("F12"));
  EXPECT_EQ(form_->Action("aNewPage")->shortcut(), QKeySequence("Ctrl+Shift+N"));
  EXPECT_EQ(form_->Action("aDelPage")->toolTip().toStdString(), "Delete page");
  EXPECT_EQ(form_->Action("aViewPanel")->toolTip().toStdString(), "Show/Hide panel \"View\"");
}

TEST_F(MaketWindowTest, PanelCommandsShowAndHideTheirToolBars) {
  form_->show();
  std::unique_ptr<QMenu> popup(form_->createPopupMenu());
  EXPECT_EQ(popup->objectName().toStdString(), "PopupMenu6");
  EXPECT_EQ(Captions(popup->actions()),
            (std::vector<std::string>{"Panel \"File\"", "Panel \"Edit\"", "Panel \"Objects\"", "Panel \"View\""}));
  for (QAction* a : popup->actions()) EXPECT_TRUE(a->isChecked()) << a->text().toStdString();

  Trigger("aEditPanel");
  EXPECT_FALSE(form_->Panel(TMaketDesign::pnEdit)->isVisible());
  EXPECT_FALSE(form_->Action("aEditPanel")->isChecked());
  EXPECT_TRUE(form_->Panel(TMaketDesign::pnFile)->isVisible());
  Trigger("aEditPanel");
  EXPECT_TRUE(form_->Panel(TMaketDesign::pnEdit)->isVisible());

  Trigger("aStatusBar");
  EXPECT_FALSE(form_->statusBar()->isVisible());
  EXPECT_TRUE(form_->PageTabs()->isVisible()) << "the page tabs stay";
  Trigger("aStatusBar");
  EXPECT_TRUE(form_->statusBar()->isVisible());
  EXPECT_TRUE(form_->PageTabs()->isVisible());

  // Read-only: "File" and "Edit" lose their check marks, the others keep theirs.
  form_->Design().SetReadOnly(true);
  form_->Refresh();
  EXPECT_FALSE(form_->Action("aFilePanel")->isChecked());
  EXPECT_FALSE(form_->Action("aEditPanel")->isChecked());
  EXPECT_TRUE(form_->Action("aObjectPanel")->isChecked());
  EXPECT_TRUE(form_->Action("aViewPanel")->isChecked());
  EXPECT_FALSE(form_->Action("aOBand")->isEnabled());
  EXPECT_TRUE(form_->Action("aOMemo")->isEnabled());
}

TEST_F(MaketWindowTest, ThePagePopupShowsTheSelectionsShortcuts) {
  TPDObject* band = PlaceBand();
  ASSERT_NE(band, nullptr);
  QMenu* popup = form_->PagePopup();
  EXPECT_EQ(popup->objectName().toStdString(), "PopupMenu5");
  EXPECT_EQ(Captions(popup->actions()),
            (std::vector<std::string>{"Copy", "Cut", "Paste", "Delete", "Create band", "Create memo", "Edit mode",
                                      "DataSet name", "Category", "Filter", "Sort keys", "Script", "Group",
                                      "Computable fields"}));
  EXPECT_EQ(popup->defaultAction(), form_->Action("aOArrow"));
  EXPECT_TRUE(form_->Action("aDataSetName")->isChecked()) << "the band's dataset is set";
  EXPECT_FALSE(form_->Action("aFilter")->isChecked());

  form_->Design().SelectObject(form_->Design().CurrentPage());
  form_->PagePopup();
  EXPECT_FALSE(form_->Action("aDataSetName")->isVisible());
  EXPECT_TRUE(form_->Action("aVariables")->isVisible());
  EXPECT_FALSE(form_->Action("aECopy")->isEnabled()) << "a page is not copied";
  // A command for another kind of object does nothing on this selection.
  form_->GetInspector()->Tabs()->setCurrentIndex(1);
  Trigger("aDataSetName");
  EXPECT_EQ(form_->GetInspector()->Tabs()->currentIndex(), 1) << "no property row was opened";

  form_->Design().SelectObject(band);
  popup = form_->PagePopup();
  popup->popup(QPoint(0, 0));
  SaveScreenshot(*popup, "TfmMaket-popup");
  popup->hide();
}

TEST_F(MaketWindowTest, CreationModesShowTheirCursorsOverThePageView) {
  form_->show();
  TPDList* view = form_->PageView();
  const QImage memoCursor = DesignerCursor(5).pixmap().toImage();
  const QImage bandCursor = DesignerCursor(6).pixmap().toImage();
  ASSERT_FALSE(memoCursor.isNull());
  EXPECT_NE(memoCursor, bandCursor);
  EXPECT_EQ(DesignerCursor(0).shape(), Qt::ArrowCursor);
  {
    QImage both(72, 36, QImage::Format_ARGB32);
    both.fill(Qt::lightGray);
    QPainter painter(&both);
    painter.drawImage(2, 2, memoCursor);
    painter.drawImage(38, 2, bandCursor);
    painter.end();
    QLabel shown;
    shown.setPixmap(QPixmap::fromImage(both));
    SaveScreenshot(shown, "TfmMaket-cursors");
  }

  Trigger("aOMemo");
  EXPECT_EQ(view->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(view->cursor().pixmap().toImage(), memoCursor);
  EXPECT_TRUE(form_->Action("aOMemo")->isChecked());
  // Moving over the view keeps the mode's cursor instead of the zones' ones.
  QTest::mouseMove(view, QPoint(40, 40));
  EXPECT_EQ(view->cursor().pixmap().toImage(), memoCursor);
  EXPECT_EQ(form_->Design().CreateMode(), TMaketDesign::cmMemo) << "the view's slot is kept for the design";

  Trigger("aOBand");
  EXPECT_EQ(view->cursor().pixmap().toImage(), bandCursor);
  Trigger("aOArrow");
  EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(form_->Action("aOArrow")->isChecked());

  // The assistant arms creation by itself: a dataset pick shows the band cursor.
  TObjInspModel& assistant = form_->GetInspector()->Model();
  assistant.SetListMode(TObjInspModel::lmDataSets);
  assistant.PickEntry(0);
  EXPECT_EQ(view->cursor().pixmap().toImage(), bandCursor);
  EXPECT_TRUE(form_->Action("aOBand")->isChecked());
}

TEST_F(MaketWindowTest, TheStatusBarShowsTheCellUnderTheMouseOrNoPage) {
  form_->show();
  TPDList* view = form_->PageView();
  const int column = 3, row = 2;
  view->Model().MouseMove(column * view->Model().CellWidth(), row * view->Model().RowHeight());
  EXPECT_EQ(form_->CellStatus()->text().toStdString(), "3x2");
  QMouseEvent away(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form_->ScrollBox(), &away);
  EXPECT_EQ(form_->CellStatus()->text().toStdString(), "No page");
  // A command's hint shows in its own panel, the others stay.
  QStatusTipEvent tip(form_->Action("aDelPage")->statusTip());
  QCoreApplication::sendEvent(form_.get(), &tip);
  EXPECT_EQ(form_->HintStatus()->text().toStdString(), "Delete page");
  EXPECT_EQ(form_->CellStatus()->text().toStdString(), "No page");
}

TEST_F(MaketWindowTest, TheScaleBoxFollowsTheDesign) {
  auto* box = form_->findChild<QComboBox*>("cxComboBox1");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->currentIndex(), 3);
  box->setCurrentIndex(6);
  EXPECT_EQ(form_->PageView()->Scale(), 200);
  Trigger("aNewPage");
  EXPECT_EQ(form_->PageView()->Scale(), 100) << "a new page is shown at 100 %";
  EXPECT_EQ(box->currentIndex(), 6) << "the box keeps its entry";
  form_->Design().ResetView();
  form_->Refresh();
  EXPECT_EQ(box->currentIndex(), 3);
}

TEST_F(MaketWindowTest, ThePageViewWritesInTheProgramsLayoutFont) {
  EXPECT_EQ(form_->PageView()->font().family().toStdString(), "Courier New") << "no font named: the default";
  EXPECT_TRUE(form_->PageView()->font().fixedPitch());
  PreviewFontFaceHook.Set([] { return std::string("Liberation Mono"); });
  ScopeExit reset([] { PreviewFontFaceHook.Reset(); });
  EXPECT_EQ(PageViewFontName(), "Liberation Mono");
  form_.reset();
  form_ = std::make_unique<TfmMaket>(*session_);
  EXPECT_EQ(form_->PageView()->font().family().toStdString(), "Liberation Mono");
  form_->PageView()->SetScale(200);
  EXPECT_EQ(form_->PageView()->font().family().toStdString(), "Liberation Mono") << "a new scale keeps the font";
}

// A memo is moved on the page view as a user moves it: pressed and dragged
// in one gesture, then by the arrow keys, and sized with Shift and arrows.
TEST_F(MaketWindowTest, AMemoMovesByMouseAndArrowKeys) {
  TPDObject* band = PlaceBand();
  ASSERT_NE(band, nullptr);
  auto* memo = new TPDMemo(static_cast<TPDBand*>(band));
  memo->StoreLeft(2);
  memo->StoreTop(1);
  memo->SetWidth(6);
  form_->Design().SelectObject(form_->Design().CurrentPage());
  form_->Refresh();
  form_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  TPDList* view = form_->PageView();
  const int w = view->Model().CellWidth(), h = view->Model().RowHeight();
  auto at = [&](int column, int row) { return QPoint(column * w + w / 2, row * h + h / 2); };
  const int row = memo->GetAbsTop();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(3, row));
  QMouseEvent drag(QEvent::MouseMove, QPointF(at(8, row)), view->mapToGlobal(QPointF(at(8, row))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view, &drag);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(8, row));
  EXPECT_EQ(form_->Design().Selected(), memo);
  EXPECT_EQ(memo->GetLeft(), 7);
  EXPECT_TRUE(form_->Design().Modified());

  QTest::keyClick(view, Qt::Key_Right);
  QTest::keyClick(view, Qt::Key_Right);
  QTest::keyClick(view, Qt::Key_Left);
  EXPECT_EQ(memo->GetLeft(), 8);
  QTest::keyClick(view, Qt::Key_Down);
  EXPECT_EQ(memo->GetTop(), 2);
  QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(memo->GetWidth(), 7);
  EXPECT_EQ(memo->GetLeft(), 8);
  QCoreApplication::processEvents();
  EXPECT_EQ(form_->findChild<QStatusBar*>()->findChildren<QLabel*>().front()->text().toStdString(), "Modified");
}

}  // namespace
}  // namespace vq::test
