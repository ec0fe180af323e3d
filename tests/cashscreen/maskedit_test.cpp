// Mask and date-time editors: the template, typing with stops and literal
// skipping, Delete on a blank, Text with and without literals, the check as
// the focus leaves, masks and texts from date-time formats, and AM/PM on
// the decimal key with the key caption for the number keyboard.
#include <gtest/gtest.h>

#include <QDir>

#include "cashscreen/maskedit.h"
#include "cashscreen/qtcanvas.h"
#include "core/text/keyboard.h"
#include "fakehost.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "rtl/sysutils.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

void Type(TGMaskEditor& editor, const std::string& chars) {
  for (const char ch : chars) editor.Perform(BCM_CHAR, 0, static_cast<unsigned char>(ch));
}

// Date separator "/" and a 12-hour time for the test's span.
class MaskEditorTest : public ::testing::Test {
 protected:
  MaskEditorTest() : saved_(FormatSettings()) {
    FormatSettings().DateSeparator = '/';
    FormatSettings().ShortTimeFormat = "hh:mm AMPM";
    FormatSettings().ShortDateFormat = "dd/mm/yyyy";
  }
  ~MaskEditorTest() override { FormatSettings() = saved_; }
  TFormatSettings saved_;
  ScopedDate date_{EncodeDate(2026, 12, 15) + EncodeTime(9, 0, 0, 0).Value()};
};

TEST_F(MaskEditorTest, TypingFillsThePositionsAndStopsPastTheEnd) {
  TGMaskEditor editor;
  editor.SetEditMask("!99/99/00;1;_");
  EXPECT_EQ(editor.Template(), "__/__/__");
  EXPECT_EQ(editor.Caption(), "__/__/__");
  EXPECT_TRUE(editor.IsEmpty());
  Type(editor, "311224");
  EXPECT_EQ(editor.Caption(), "31/12/24");
  EXPECT_EQ(editor.CaretPos(), 9);
  EXPECT_EQ(editor.MaskText(), "31/12/24");
  // A letter does not fit a digit position.
  editor.ClearToTemplate();
  Type(editor, "x");
  EXPECT_EQ(editor.Caption(), "__/__/__");
}

TEST_F(MaskEditorTest, TypingTheSeparatorSkipsToTheNextField) {
  TGMaskEditor editor;
  editor.SetEditMask("99/99/00;1;_");
  Type(editor, "3");
  ASSERT_EQ(editor.CaretPos(), 2);
  // "/" on the keyboard: refused at a digit position, but it is the next literal.
  std::int32_t key = 0;
  for (int vk = 8; vk < 256 && key == 0; ++vk)
    if (KeyboardState().KeyToChar(vk) == '/') key = vk;
  ASSERT_NE(key, 0);
  editor.EditKey(key, false);
  EXPECT_EQ(editor.CaretPos(), 4);
  Type(editor, "1");
  EXPECT_EQ(editor.Caption(), "3_/1_/__");
}

TEST_F(MaskEditorTest, DeleteOnABlankClearsAllAndOnACharacterRestoresIt) {
  TGMaskEditor editor;
  editor.SetEditMask("00-00;1;_");
  Type(editor, "12");
  std::int32_t left = 37, del = 46;
  editor.EditKey(left, false);
  ASSERT_EQ(editor.CaretPos(), 2);
  editor.EditKey(del, false);
  EXPECT_EQ(editor.Caption(), "1_-__");
  // The caret now stands on a blank: everything goes.
  Type(editor, "");
  editor.EditKey(del, false);
  EXPECT_EQ(editor.Caption(), "__-__");
  // Backspace steps back and restores.
  Type(editor, "12");
  std::int32_t back = 8;
  editor.EditKey(back, false);
  EXPECT_EQ(editor.Caption(), "1_-__");
}

TEST_F(MaskEditorTest, TextKeepsOrDropsLiteralsAndTrimsBlanks) {
  const struct {
    const char* Mask;
    const char* Typed;
    const char* Caption;
    const char* Text;
  } cases[] = {
      {"99-99;0;_", "123", "12-3_", "123"},    // literals dropped, trailing blank trimmed
      {"99-99;1;_", "123", "12-3_", "12-3 "},  // literals kept, the blank as a space
      {"!99-99;0;*", "123", "12-3*", "123 "},  // "!" trims the start instead
      {"LL-00;0;_", "ab12", "ab-12", "ab12"},
  };
  for (const auto& c : cases) {
    TGMaskEditor editor;
    editor.SetEditMask(c.Mask);
    Type(editor, c.Typed);
    EXPECT_EQ(editor.Caption(), c.Caption) << c.Mask;
    EXPECT_EQ(editor.MaskText(), c.Text) << c.Mask;
  }
  // Writing Text types it in; an empty one clears.
  TGMaskEditor editor;
  editor.SetEditMask("99-99;1;_");
  editor.SetMaskText("45-67");
  EXPECT_EQ(editor.Caption(), "45-67");
  editor.SetMaskText("");
  EXPECT_EQ(editor.Caption(), "__-__");
}

TEST_F(MaskEditorTest, AutoCheckRaisesOnLeavingWithAnIncompleteText) {
  TFakeScreenHost host;
  TGPanel form;
  form.SetHost(&host);
  auto* editor = new TGMaskEditor(&form);
  editor->SetParent(&form);
  editor->SetEditMask("000");
  editor->SetAutoCheck(true);
  host.SetActiveControl(editor);
  Type(*editor, "1");
  ASSERT_EQ(editor->Caption(), "1__");
  try {
    host.SetActiveControl(nullptr);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Incorrect input value: \"1__\".");
  }
  EXPECT_EQ(host.Active, editor);
  EXPECT_EQ(editor->Caption(), "1__");
  // A full text and an empty one leave quietly.
  Type(*editor, "23");
  host.SetActiveControl(nullptr);
  EXPECT_EQ(host.Active, nullptr);
  form.SetHost(nullptr);
}

TEST_F(MaskEditorTest, MasksAndTextsFromFormats) {
  const TDateTime afternoon = EncodeDate(2024, 3, 5) + EncodeTime(15, 7, 0, 0).Value();
  const struct {
    const char* Format;
    TDateTime Value;
    const char* Mask;
  } masks[] = {
      {"dd/mm/yyyy", TDateTime(0.0), "00/00/0000"},
      {"d/m/yy hh:nn", TDateTime(0.0), "00/00/00 00:nn"},
      {"hh:mm AMPM", afternoon, "00:00 \\P\\M"},
      {"hh:mm AMPM", TDateTime(0.0), "00:00 \\A\\M"},  // nine in the morning now
      {"dddd, mmmm d", TDateTime(0.0), "00, 00 00"},
  };
  for (const auto& m : masks) EXPECT_EQ(MaskFromFormat(m.Format, m.Value), m.Mask) << m.Format;
  EXPECT_EQ(ValueTextFromFormat("d/m/yy", afternoon), "05/03/24");
  EXPECT_EQ(ValueTextFromFormat("dddd mmmm h", afternoon), "05 03 15");
}

TEST_F(MaskEditorTest, DateTimeEditorSwapsAmAndPmOnTheDecimalKey) {
  TFakeScreenHost host;
  TGPanel form;
  form.SetHost(&host);
  auto* keyboard = new TNumberKeyboard(&form);
  keyboard->SetParent(&form);
  keyboard->BuildKeys(false);
  auto* editor = new TGDateTimeEditor(&form);
  editor->SetParent(&form);
  editor->SetKind(dtkTime);
  EXPECT_EQ(editor->EditMask(), "00:00 \\A\\M");
  EXPECT_EQ(editor->Template(), "__:__ AM");
  host.SetActiveControl(editor);
  // The number keyboard is told to show AM\PM on its decimal key.
  bool told = false;
  for (const auto& [target, message] : host.Posted)
    told |= target == keyboard && message.Msg == BCM_KEYCAPTION && message.Text == "AM\\PM";
  EXPECT_TRUE(told);
  for (auto& [target, message] : host.Posted) target->Perform(message);
  EXPECT_EQ(keyboard->Keys(10)->Text(), "AM\\PM");
  Type(*editor, "0930");
  EXPECT_EQ(editor->Caption(), "09:30 AM");
  EXPECT_NE(editor->KeyDown(110, 1), 0);
  EXPECT_EQ(editor->Caption(), "09:30 PM");
  EXPECT_EQ(editor->EditMask(), "00:00 \\P\\M");
  editor->KeyDown(110, 1);
  EXPECT_EQ(editor->Caption(), "09:30 AM");
  EXPECT_NEAR(editor->GetDateTime().Value(), EncodeTime(9, 30, 0, 0).Value(), 1e-6);
  host.Posted.clear();
  host.SetActiveControl(nullptr);
  ASSERT_FALSE(host.Posted.empty());
  EXPECT_EQ(host.Posted.back().second.Text, ".");
  for (auto& [target, message] : host.Posted) target->Perform(message);
  EXPECT_EQ(keyboard->Keys(10)->Text(), ".");
  // A value sets its own mask and text.
  editor->SetKind(dtkDate);
  editor->SetDateTime(EncodeDate(2024, 3, 5));
  EXPECT_EQ(editor->Caption(), "05/03/2024");
  editor->SetDateTime(TDateTime(0.0));
  EXPECT_TRUE(editor->IsEmpty());
  EXPECT_EQ(editor->GetDateTime().Value(), 0);
  form.SetHost(nullptr);
}

TEST_F(MaskEditorTest, EditorsScreenshot) {
  EnsureApplication();
  TGPanel form;
  form.SetBounds(0, 0, 260, 90);
  form.SetColor(0xF0F0F0);
  auto* mask = new TGMaskEditor(&form);
  mask->SetParent(&form);
  mask->SetBounds(10, 10, 240, 30);
  mask->SetEditMask("!99/99/00;1;_");
  Type(*mask, "3112");
  auto* time = new TGDateTimeEditor(&form);
  time->SetParent(&form);
  time->SetBounds(10, 50, 240, 30);
  time->SetKind(dtkTime);
  Type(*time, "0930");
  QDir().mkpath("screenshots");
  EXPECT_TRUE(PaintScreenImage(&form).save("screenshots/editors_mask.png"));
}

}  // namespace
}  // namespace vq::test
