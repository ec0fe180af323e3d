// The edit grid: edits started by keys and clicks with editors the owner
// supplies, the keys that end an edit (and the move replayed after it),
// the appended row, and its measures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include "ui/editgrid.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

class EditGridTest : public GuiFixture {
 protected:
  EditGridTest() {
    grid_.setRowCount(5);
    grid_.setColumnCount(3);
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 3; ++c) grid_.setItem(r, c, new QTableWidgetItem(QString("r%1c%2").arg(r).arg(c)));
    grid_.resize(360, 240);
    grid_.OnEditQueryStart = [this](TEditGrid*, bool byKey, QChar& pressed, bool& permit, QWidget*& editor) {
      queries_.push_back(byKey ? (pressed.isNull() ? "key" : "char " + QString(pressed).toStdString()) : "click");
      permit = permit_;
      editor = &editor_;
    };
    grid_.OnEditFinish = [this](TEditGrid*, bool escaped, QWidget* editor) {
      finishes_.push_back(escaped);
      if (!escaped && editor == &editor_) grid_.item(grid_.EditRow(), grid_.EditColumn())->setText(editor_.text());
    };
    grid_.show();
  }
  TEditGrid grid_;
  QLineEdit editor_;
  bool permit_ = true;
  std::vector<std::string> queries_;
  std::vector<bool> finishes_;
};

TEST_F(EditGridTest, KeysThatEndAnEdit) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool escaped;
    int rowAfter;
  } cases[] = {
      {"Escape", Qt::Key_Escape, Qt::NoModifier, true, 2},
      {"Down moves after the edit", Qt::Key_Down, Qt::NoModifier, false, 3},
      {"Up moves after the edit", Qt::Key_Up, Qt::NoModifier, false, 1},
      {"Enter", Qt::Key_Return, Qt::NoModifier, false, 2},
      {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    finishes_.clear();
    grid_.setCurrentCell(2, 1);
    ASSERT_TRUE(grid_.StartEdit(1, 2, &editor_, QChar()));
    EXPECT_TRUE(grid_.Editing());
    EXPECT_TRUE(editor_.isVisible());
    editor_.setText("typed");
    QTest::keyClick(&editor_, c.key, c.modifiers);
    QApplication::processEvents();
    EXPECT_FALSE(grid_.Editing());
    EXPECT_FALSE(editor_.isVisible());
    EXPECT_EQ(finishes_, std::vector<bool>{c.escaped});
    EXPECT_EQ(grid_.currentRow(), c.rowAfter);
    EXPECT_EQ(grid_.item(2, 1)->text().toStdString(), c.escaped ? "r2c1" : "typed");
    grid_.item(2, 1)->setText("r2c1");
  }
  // With EndEditOnDown off, Down stays in the editor.
  grid_.EndEditOnDown = false;
  grid_.setCurrentCell(2, 1);
  ASSERT_TRUE(grid_.StartEdit(1, 2, &editor_, QChar()));
  QTest::keyClick(&editor_, Qt::Key_Down);
  EXPECT_TRUE(grid_.Editing());
  QTest::keyClick(&editor_, Qt::Key_Escape);
}

TEST_F(EditGridTest, KeysAndClicksThatStartAnEdit) {
  grid_.setCurrentCell(1, 0);
  QTest::keyClick(&grid_, Qt::Key_K);
  QApplication::processEvents();
  ASSERT_TRUE(grid_.Editing());
  EXPECT_EQ(queries_, std::vector<std::string>{"char k"});
  EXPECT_EQ(editor_.text().toStdString().back(), 'k');
  QTest::keyClick(&editor_, Qt::Key_Escape);

  QTest::keyClick(&grid_, Qt::Key_F2);
  EXPECT_TRUE(grid_.Editing());
  QTest::keyClick(&editor_, Qt::Key_Escape);
  permit_ = false;
  QTest::keyClick(&grid_, Qt::Key_Return);
  EXPECT_FALSE(grid_.Editing());
  EXPECT_EQ(queries_.back(), "key");
  permit_ = true;

  grid_.setCurrentCell(2, 1);
  QTest::keyClick(&grid_, Qt::Key_F2);
  editor_.setText("new value");
  EXPECT_TRUE(SaveScreenshot(grid_, "edit_grid"));
  QTest::keyClick(&editor_, Qt::Key_Escape);

  // Clicking another cell only selects it; clicking the current one edits.
  grid_.activateWindow();
  grid_.setFocus();
  if (!grid_.hasFocus()) GTEST_SKIP() << "the platform gives no focus";
  queries_.clear();
  const QPoint other = grid_.visualRect(grid_.model()->index(3, 2)).center();
  QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, other);
  EXPECT_EQ(grid_.currentRow(), 3);
  EXPECT_TRUE(queries_.empty());
  QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, other);
  EXPECT_EQ(queries_, std::vector<std::string>{"click"});
  EXPECT_TRUE(grid_.Editing());
  QTest::keyClick(&editor_, Qt::Key_Escape);
}

TEST_F(EditGridTest, EditorsThatCannotBeUsed) {
  struct Case {
    const char* name;
    std::function<void(QLineEdit&)> spoil;
    int column, row;
  } cases[] = {
      {"takes no focus", [](QLineEdit& e) { e.setFocusPolicy(Qt::NoFocus); }, 0, 0},
      {"disabled", [](QLineEdit& e) { e.setEnabled(false); }, 0, 0},
      {"cell outside", [](QLineEdit&) {}, 3, 0},
      {"row outside", [](QLineEdit&) {}, 0, 5},
  };
  for (const Case& c : cases) {
    QLineEdit editor;
    c.spoil(editor);
    EXPECT_FALSE(grid_.StartEdit(c.column, c.row, &editor, QChar())) << c.name;
    EXPECT_FALSE(grid_.Editing()) << c.name;
  }
  EXPECT_FALSE(grid_.StartEdit(0, 0, nullptr, QChar()));
  // OnEditStart may replace the editor.
  QLineEdit replacement;
  grid_.OnEditStart = [&](TEditGrid*, QWidget*& editor) { editor = &replacement; };
  ASSERT_TRUE(grid_.StartEdit(0, 0, &editor_, QChar()));
  EXPECT_TRUE(replacement.isVisible());
  QTest::keyClick(&replacement, Qt::Key_Escape);
}

TEST_F(EditGridTest, TheAppendedRowGoesAgainUnlessTheOwnerKeepsIt) {
  finishes_.clear();
  ASSERT_TRUE(grid_.AppendRowEdit(0, false, &editor_));
  EXPECT_EQ(grid_.rowCount(), 6);
  EXPECT_EQ(grid_.EditRow(), 5);
  EXPECT_EQ(grid_.rowHeight(5), grid_.rowHeight(4));
  grid_.OnEditFinish = [&](TEditGrid*, bool, QWidget*) { finishes_.push_back(true); };
  QTest::keyClick(&editor_, Qt::Key_Up);  // not replayed while appending
  QApplication::processEvents();
  EXPECT_EQ(grid_.rowCount(), 5);
  EXPECT_EQ(finishes_.size(), 1u);
  QLineEdit unusable;
  unusable.setFocusPolicy(Qt::NoFocus);
  EXPECT_FALSE(grid_.AppendRowEdit(0, false, &unusable));
  EXPECT_EQ(grid_.rowCount(), 5);
}

TEST_F(EditGridTest, Measures) {
  const int x = grid_.fontMetrics().horizontalAdvance('X');
  const int total = grid_.SetColumnWidths({5, 10});
  EXPECT_EQ(grid_.columnCount(), 2);
  EXPECT_EQ(grid_.columnWidth(1), 10 * x);
  EXPECT_EQ(total, grid_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid_) + 15 * x + 2 + 4);
  grid_.setRowHeight(0, 30);
  const QRect cell = grid_.GetCellRectAbs(1, 2);
  EXPECT_EQ(cell.top(), 30 + 1 + grid_.rowHeight(1) + 1);
  EXPECT_EQ(cell.left(), 5 * x + 1);
  EXPECT_EQ(cell.height(), grid_.rowHeight(2));
  const int before = grid_.verticalHeader()->defaultSectionSize();
  QFont big = grid_.font();
  big.setPointSize(big.pointSize() * 3);
  grid_.setFont(big);
  EXPECT_GT(grid_.verticalHeader()->defaultSectionSize(), before);
}

}  // namespace
}  // namespace vq::uitest
