// The shared code-editor parts: the edit popup per form and the colouring
// schemes.
#include <gtest/gtest.h>

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <utility>

#include "script_qt/codeeditor.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

class CodeEditorTest : public ::testing::Test {
 protected:
  CodeEditorTest() { EnsureApplication(); }
  // Two code editors on one form, both given the popup.
  static std::pair<QsciScintilla*, QsciScintilla*> TwoEditors(QDialog& form) {
    auto* layout = new QVBoxLayout(&form);
    auto* first = new QsciScintilla(&form);
    auto* second = new QsciScintilla(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    AttachSynEditPopup(first);
    AttachSynEditPopup(second);
    return {first, second};
  }
};

TEST_F(CodeEditorTest, OnePopupPerFormWithTheSixActions) {
  QDialog form;
  TwoEditors(form);
  const auto popups = form.findChildren<QMenu*>(QStringLiteral("SynEditPopup"));
  ASSERT_EQ(popups.size(), 1);
  QMenu* popup = popups.front();
  QStringList shown;  // "-" for a group start
  for (QAction* a : popup->actions()) shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(shown, (QStringList{"Undo", "-", "Cut", "Copy", "Paste", "Delete", "-", "Select All"}));

  // Another form gets its own.
  QDialog other;
  auto* third = new QsciScintilla(&other);
  AttachSynEditPopup(third);
  EXPECT_NE(SynEditPopupOf(third), nullptr);
  EXPECT_NE(SynEditPopupOf(third), popup);
}

TEST_F(CodeEditorTest, RightButtonReleaseOpensThePopupOnThatEditor) {
  QDialog form;
  auto [first, second] = TwoEditors(form);
  first->setText("alpha");
  second->setText("beta");
  form.show();
  QMenu* popup = SynEditPopupOf(&form);
  ASSERT_NE(popup, nullptr);
  // A left release does nothing; a right one pops the menu up.
  QTest::mouseRelease(second->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(popup->isVisible());
  QTest::mouseRelease(second->viewport(), Qt::RightButton, {}, QPoint(5, 5));
  EXPECT_TRUE(popup->isVisible());
  // The actions act on the editor it was opened over.
  auto action = [&](const char* name) { return popup->findChild<QAction*>(QString::fromLatin1(name)); };
  action("SynEditSelectAll")->trigger();
  action("SynEditCut")->trigger();
  EXPECT_EQ(second->text(), QString());
  EXPECT_EQ(first->text(), QStringLiteral("alpha"));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("beta"));
  action("SynEditUndo")->trigger();
  EXPECT_EQ(second->text(), QStringLiteral("beta"));
  popup->hide();
}

TEST_F(CodeEditorTest, SchemesLoadOrChangeNothing) {
  QsciLexerPascal lexer;
  const QColor keyword = lexer.color(QsciLexerPascal::Keyword);
  ASSERT_NE(keyword, QColor(0x00, 0x00, 0x80));
  const struct {
    const char* what;
    std::string text;
  } bad[] = {
      {"no heading", "Keyword = #000080\n"},
      {"unknown style", "[Highlighter Scheme]\nKeyword = #000080\nNo such style = #000000\n"},
      {"bad colour", "[Highlighter Scheme]\nKeyword = navy\n"},
      {"unknown attribute", "[Highlighter Scheme]\nKeyword = #000080, blinking\n"},
      {"no colour", "[Highlighter Scheme]\nKeyword =\n"},
      {"empty", ""},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_FALSE(LoadHighlighterSchemeText(&lexer, b.text));
    EXPECT_EQ(lexer.color(QsciLexerPascal::Keyword), keyword);
  }
  EXPECT_FALSE(LoadHighlighterScheme(&lexer, "NoSuchScheme"));
  EXPECT_FALSE(LoadHighlighterScheme(&lexer, "../Pascal"));
  EXPECT_EQ(lexer.color(QsciLexerPascal::Keyword), keyword);

  ASSERT_TRUE(LoadHighlighterScheme(&lexer, "Pascal"));
  EXPECT_EQ(lexer.color(QsciLexerPascal::Keyword), QColor(0x00, 0x00, 0x80));
  EXPECT_TRUE(lexer.font(QsciLexerPascal::Keyword).bold());
  EXPECT_EQ(lexer.color(QsciLexerPascal::SingleQuotedString), QColor(0x00, 0x80, 0x00));
  EXPECT_EQ(lexer.color(QsciLexerPascal::CommentLine), QColor(0x80, 0x80, 0x80));
}

TEST_F(CodeEditorTest, CodeEditorSettings) {
  QsciScintilla editor;
  SetUpCodeEditor(&editor);
  auto* lexer = qobject_cast<QsciLexerPascal*>(editor.lexer());
  ASSERT_NE(lexer, nullptr);
  EXPECT_EQ(lexer->color(QsciLexerPascal::SingleQuotedString), QColor(0x00, 0x80, 0x00));
  for (int comment : {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis, QsciLexerPascal::CommentLine})
    EXPECT_EQ(lexer->color(comment), QColor(0x80, 0x80, 0x80)) << comment;
  EXPECT_EQ(lexer->color(QsciLexerPascal::Keyword), QColor(0x00, 0x00, 0x80));
  EXPECT_EQ(editor.tabWidth(), 2);
  EXPECT_TRUE(editor.indentationsUseTabs());
  EXPECT_TRUE(editor.tabIndents());
  EXPECT_TRUE(editor.marginLineNumbers(0));
}

}  // namespace
}  // namespace vq::test
