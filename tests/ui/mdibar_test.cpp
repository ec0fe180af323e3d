#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "ui/mdibar.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

TEST(MDIBarLayoutTest, RowsScrollBarAndWidthsFollowTheSlotRule) {
  struct {
    int n, width;
    bool scroll;
    int rows, perRow, buttonWidth;
  } cases[] = {
      {0, 600, false, 0, 0, 0}, {1, 600, false, 1, 1, 140}, {20, 600, false, 1, 20, 26}, {20, 200, true, 3, 7, 22},
      {3, 30, true, 3, 1, 10},  {20, 10, true, 20, 1, 0},   {20, 0, true, 20, 1, 0},
  };
  for (auto& c : cases) {
    TMDIBarLayout l = ArrangeMDIButtons(c.n, c.width, 28, 4, 22, 140, 16);
    SCOPED_TRACE(testing::Message() << c.n << " buttons in " << c.width);
    EXPECT_EQ(l.ScrollBarVisible, c.scroll);
    EXPECT_EQ(l.Rows, c.rows);
    EXPECT_EQ(l.PerRow, c.perRow);
    EXPECT_EQ(l.ButtonWidth, c.buttonWidth);
    EXPECT_EQ(l.ScrollMax, std::max(0, c.rows - 1));
    ASSERT_EQ(l.Places.size(), size_t(c.n));
    if (c.n > 1 && c.perRow > 1) {
      EXPECT_EQ(l.Places[1].X - l.Places[0].X, c.buttonWidth + 4);
    }
    if (c.n > 0) {
      EXPECT_EQ(l.Places.back().Row, c.rows - 1);
    }
  }
}

class MDIBarTest : public GuiFixture {
 protected:
  MDIBarTest() {
    frame.setCentralWidget(area = new QMdiArea);
    bar = new TMDIBar(&frame);
    bar->setGeometry(0, 0, 600, bar->height());
    frame.resize(700, 400);
    frame.show();
  }
  QMdiSubWindow* Open(const QString& title) {
    auto* w = area->addSubWindow(new QLabel(title));
    w->setWindowTitle(title);
    w->resize(260, 150);
    w->show();
    return w;
  }
  QMainWindow frame;
  QMdiArea* area = nullptr;
  TMDIBar* bar = nullptr;
};

TEST_F(MDIBarTest, OwnerMustBeAnMdiFrame) {
  EXPECT_THROW(TMDIBar(nullptr), Exception);
  QMainWindow plain;
  try {
    TMDIBar b(&plain);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "FormStyle must be fsMDIForm");
  }
}

TEST_F(MDIBarTest, PaintsWithNoneOneAndTwentyWindowsAndBelowOneSlot) {
  EXPECT_FALSE(bar->grab().isNull());
  Open("Taxes");
  EXPECT_EQ(bar->ButtonCount(), 1);
  EXPECT_FALSE(bar->grab().isNull());
  for (int i = 2; i <= 20; ++i) Open(QString("Window %1").arg(i));
  ASSERT_EQ(bar->ButtonCount(), 20);
  EXPECT_FALSE(bar->grab().isNull());
  bar->resize(10, bar->height());
  EXPECT_EQ(bar->Layout().PerRow, 1);
  EXPECT_FALSE(bar->grab().isNull());
  bar->resize(0, bar->height());
  bar->grab();  // must not fault
  EXPECT_EQ(bar->Layout().ButtonWidth, 0);
}

TEST_F(MDIBarTest, ActiveWindowsButtonIsPressedAndTitlesFollow) {
  QMdiSubWindow* a = Open("Taxes");
  QMdiSubWindow* b = Open("Currencies");
  Open("Employees");
  area->setActiveSubWindow(b);
  ASSERT_NE(bar->PressedButton(), nullptr);
  EXPECT_EQ(bar->PressedButton()->Window(), b);
  area->cascadeSubWindows();
  a->setWindowTitle("Taxes (2)");
  EXPECT_EQ(bar->Button(0)->text(), "Taxes (2)");
  bar->Button(0)->Activate();
  EXPECT_EQ(area->activeSubWindow(), a);
  EXPECT_EQ(bar->PressedButton()->Window(), a);
  SaveScreenshot(frame, "mdi_window_bar");
  delete a;
  EXPECT_EQ(bar->ButtonCount(), 2);
}

TEST_F(MDIBarTest, AnAreaDeletedWithItsWindowsOpenLeavesTheBarEmpty) {
  Open("Taxes");
  Open("Currencies");
  ASSERT_EQ(bar->ButtonCount(), 2);
  // The area deletes its windows once its own part is gone; their last
  // events and their destroyed signals still reach the bar.
  delete area;
  area = nullptr;
  EXPECT_EQ(bar->ButtonCount(), 0);
  EXPECT_EQ(bar->PressedButton(), nullptr);
}

TEST_F(MDIBarTest, WindowMenuListsTheFirstNine) {
  QMenu menu;
  bar->SetWindowMenu(&menu);
  for (int i = 1; i <= 10; ++i) Open(QString("W%1").arg(i));
  ASSERT_EQ(menu.actions().size(), 9);
  EXPECT_EQ(menu.actions()[0]->text(), "&1 W1");
  EXPECT_EQ(menu.actions()[8]->text(), "&9 W9");
}

TEST_F(MDIBarTest, AVetoBlocksExactlyOneSwitch) {
  QMdiSubWindow* a = Open("A");
  QMdiSubWindow* b = Open("B");
  area->setActiveSubWindow(a);
  int asked = 0;
  bar->OnDeactivateQuery = [&](QMdiSubWindow* leaving, bool& may) {
    EXPECT_EQ(leaving, a);
    may = ++asked > 1;
  };
  bar->Button(1)->Activate();
  EXPECT_EQ(area->activeSubWindow(), a);
  EXPECT_EQ(asked, 1);
  bar->Button(1)->Activate();
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(area->activeSubWindow(), b);
}

TEST_F(MDIBarTest, HidingTheOnlyWindowLeavesNoneActiveAndItsButtonBringsItBack) {
  QMdiSubWindow* a = Open("Only");
  area->setActiveSubWindow(a);
  const QSize size = a->size();
  bar->HideActive();
  EXPECT_FALSE(a->isVisible());
  EXPECT_EQ(area->activeSubWindow(), nullptr);
  EXPECT_TRUE(bar->Button(0)->HiddenByMinimize);
  bar->Button(0)->Activate();
  EXPECT_TRUE(a->isVisible());
  EXPECT_EQ(a->size(), size);
  EXPECT_EQ(area->activeSubWindow(), a);
}

}  // namespace
}  // namespace vq::uitest
