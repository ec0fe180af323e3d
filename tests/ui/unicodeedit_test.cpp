#include "ui/unicodeedit.h"
#include "ui_fixture.h"

namespace vq::uitest {
namespace {

TEST(MemoBreaksTest, LfCrBecomesTwoBreaksAndOtherBreaksStay) {
  struct {
    std::u16string in, out;
  } cases[] = {
      {u"a\n\rb", u"a\r\n\r\nb"},         {u"a\r\nb", u"a\r\nb"},     {u"a\nb", u"a\nb"},
      {u"\n\r\n\r", u"\r\n\r\n\r\n\r\n"}, {u"a\r\n\rb", u"a\r\n\rb"}, {u"", u""},
  };
  for (auto& c : cases) EXPECT_EQ(NormalizeMemoBreaks(c.in), c.out);
}

using UnicodeEditTest = GuiFixture;

TEST_F(UnicodeEditTest, ProgramTextRoundTripsAndThePasswordCharRule) {
  TvqUnicodeEdit edit;
  edit.SetText("Борщ");
  EXPECT_EQ(edit.text(), QString::fromUtf8("Борщ"));
  EXPECT_EQ(edit.Text(), "Борщ");
  edit.setSelection(0, 2);
  EXPECT_EQ(edit.SelText(), "Бо");
  edit.SetSelText("Щ");
  EXPECT_EQ(edit.Text(), "Щрщ");

  edit.SetPasswordChar(0xE1);
  EXPECT_EQ(edit.PasswordChar(), '*');
  EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
  edit.SetPasswordChar(0xE0);
  EXPECT_EQ(edit.PasswordChar(), 0xE0);
  edit.SetPasswordChar(0);
  EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
}

TEST_F(UnicodeEditTest, MemoInsertsWithNormalisedBreaks) {
  TvqUnicodeMemo memo;
  memo.SetText("x");
  memo.moveCursor(QTextCursor::End);
  memo.SetSelText("a\n\rb");
  EXPECT_EQ(memo.Text(), "xa\n\nb");
  EXPECT_EQ(memo.LinesText(), "xa\r\n\r\nb\r\n");
}

}  // namespace
}  // namespace vq::uitest
