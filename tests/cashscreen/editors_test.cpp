#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/beditors.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/screenhost.h"
#include "core/system/errors.h"
#include "core/system/notifications.h"
#include "core/text/keyboard.h"
#include "fakehost.h"
#include "logcapture.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "support/scriptedcontext.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// Handlers for the editors' events; each calls the matching function when set.
struct Sink : TObject {
  std::function<void(std::string&, bool&)> Change;
  std::function<void()> Notify;
  std::function<void(bool&)> Enter;
  int Clicks = 0;
  void OnChange(TObject*, std::string& text, bool& allow) { Change(text, allow); }
  void OnNotify(TObject*) { Notify(); }
  void OnEnter(TCustomNumEditor*, bool& goNext) { Enter(goNext); }
  void OnClick(TObject*, std::int32_t, std::int32_t) { ++Clicks; }
};

// A screen with two editors in tab order; the first has the focus.
struct Screen {
  Screen() {
    root->SetHost(&host);
    root->SetBounds(0, 0, 300, 100);
    num = new TNumEditor(root.get());
    num->SetParent(root.get());
    num->SetName("Amount");
    num->SetBounds(10, 10, 120, 30);
    num->SetTabOrder(0);
    text = new TGEditor(root.get());
    text->SetParent(root.get());
    text->SetName("Comment");
    text->SetBounds(10, 50, 200, 30);
    text->SetTabOrder(1);
    host.SetActiveControl(num);
  }
  void Type(TVisualComponent* c, const std::string& chars) {
    for (char ch : chars) c->Perform(BCM_CHAR, 0, static_cast<unsigned char>(ch));
  }
  test::TFakeScreenHost host;
  std::unique_ptr<TGPanel> root = std::make_unique<TGPanel>();
  TNumEditor* num;
  TGEditor* text;
};

struct TypingCase {
  const char* Name;
  bool EditFloat, Copeck, ClearOnFirst;
  std::string Start, Typed;
  std::vector<std::string> After;  // the text after each typed character
};

TEST(NumEditor, TypingTable) {
  const TypingCase cases[] = {
      {"copeck digits", true, true, false, "", "123", {"0.01", "0.12", "1.23"}},
      {"copeck separator makes whole units", true, true, false, "", "12.", {"0.01", "0.12", "12.00"}},
      {"copeck long", true, true, false, "", "12345", {"0.01", "0.12", "1.23", "12.34", "123.45"}},
      {"clear on first char", true, false, true, "12.00", "56", {"5", "56"}},
      {"appends without clear", true, false, false, "12", ".5", {"12.", "12.5"}},
      {"second separator refused", true, false, false, "1.5", ".", {"1.5"}},
      {"separator needs EditFloat", false, false, false, "1", ".", {"1"}},
      {"letters refused", false, false, false, "7", "x", {"7"}},
  };
  for (const TypingCase& c : cases) {
    Screen s;
    s.num->SetEditFloat(c.EditFloat);
    s.num->SetCopeckMode(c.Copeck);
    s.num->SetClearOnFirstChar(c.ClearOnFirst);
    s.num->SetText(c.Start);
    s.host.SetActiveControl(s.text);
    s.host.SetActiveControl(s.num);
    for (size_t i = 0; i < c.Typed.size(); ++i) {
      s.Type(s.num, c.Typed.substr(i, 1));
      EXPECT_EQ(s.num->Text(), c.After[i]) << c.Name << " after " << i + 1;
    }
  }
}

TEST(NumEditor, KeysFromTheKeyboard) {
  struct KeyCase {
    const char* Name;
    std::string Start;
    std::vector<int> Keys;
    std::string Expected;
  } cases[] = {
      {"main row and pad digits", "", {49, 98, 51}, "123"},
      {"backspace", "123", {8}, "12"},
      {"delete clears", "123", {46}, ""},
      {"insert clears", "123", {45}, ""},
      {"pad decimal", "1", {110, 53}, "1.5"},
  };
  for (const KeyCase& c : cases) {
    Screen s;
    s.num->SetEditFloat(true);
    s.num->SetText(c.Start);
    for (int key : c.Keys) EXPECT_EQ(s.num->KeyDown(key, 1), 1) << c.Name << " key " << key;
    EXPECT_EQ(s.num->Text(), c.Expected) << c.Name;
    EXPECT_EQ(s.num->Modified(), true) << c.Name;
  }
  Screen s;
  s.num->SetText("12");
  s.num->SetReadOnly(true);
  EXPECT_EQ(s.num->KeyDown(8, 1), 1) << "a read-only editor still takes the key";
  EXPECT_EQ(s.num->Text(), "12");
  EXPECT_FALSE(s.num->Enabled());
}

TEST(NumEditor, CopeckModeSwitchClearsAndNeedsEditFloat) {
  Screen s;
  s.num->SetText("5");
  s.num->SetCopeckMode(true);
  EXPECT_FALSE(s.num->CopeckMode()) << "without EditFloat it stays off";
  EXPECT_EQ(s.num->Text(), "");
  s.num->SetEditFloat(true);
  s.num->SetText("5");
  s.num->SetCopeckMode(true);
  EXPECT_TRUE(s.num->CopeckMode());
  EXPECT_EQ(s.num->Text(), "");
  s.num->SetText("7");
  EXPECT_EQ(s.num->Text(), "0.07");
  EXPECT_THROW(s.num->SetText("1a"), EConvertError);
  EXPECT_EQ(s.num->Text(), "0.07");
}

TEST(NumEditor, EditFloatOffRoundsTheText) {
  const std::pair<std::string, std::string> cases[] = {{"12.6", "13"}, {"12.4", "12"}, {"1.2.3", ""}, {"17", "17"}};
  for (const auto& [start, expected] : cases) {
    Screen s;
    s.num->SetEditFloat(true);
    s.num->SetText(start);
    s.num->SetEditFloat(false);
    EXPECT_EQ(s.num->Text(), expected) << start;
  }
}

TEST(NumEditor, MaxLengthCutsAndZeroLiftsTheLimit) {
  Screen s;
  s.num->SetText("12345");
  s.num->SetMaxLength(3);
  EXPECT_EQ(s.num->Text(), "123");
  s.Type(s.num, "4");
  EXPECT_EQ(s.num->Text(), "123");
  s.num->SetMaxLength(0);
  EXPECT_EQ(s.num->Text(), "123");
  s.Type(s.num, "45");
  EXPECT_EQ(s.num->Text(), "12345");
}

TEST(NumEditor, ChangeHandlersRewriteVetoAndNotify) {
  Screen s;
  int changed = 0;
  Sink sink;
  sink.Notify = [&] { ++changed; };
  sink.Change = [&](std::string& text, bool& allow) {
    if (text == "13") allow = false;
    if (text == "2") text = "22";
  };
  s.num->OnChanged = MethodOf<&Sink::OnNotify>(&sink);
  s.num->OnChange = MethodOf<&Sink::OnChange>(&sink);
  s.num->SetText("2");
  EXPECT_EQ(s.num->Text(), "22");
  EXPECT_EQ(changed, 1);
  s.num->SetText("13");
  EXPECT_EQ(s.num->Text(), "22") << "vetoed";
  EXPECT_EQ(changed, 1) << "a veto notifies nobody";
  // A handler that sets the text again is not re-entered.
  sink.Change = [&](std::string& text, bool&) { s.num->SetText(text + "9"); };
  s.num->SetText("4");
  EXPECT_EQ(s.num->Text(), "4");
}

TEST(NumEditor, ShowListKeys) {
  Screen s;
  int first = 0, second = 0;
  EXPECT_EQ(s.num->KeyDown(122, 1), 0) << "F11 without handlers is not handled";
  Sink one, two;
  one.Notify = [&] { ++first; };
  two.Notify = [&] { ++second; };
  s.num->OnShowList = MethodOf<&Sink::OnNotify>(&one);
  s.num->OnShowList2Script = MethodOf<&Sink::OnNotify>(&two);
  EXPECT_EQ(s.num->KeyDown(122, 1), 1);
  EXPECT_EQ(s.num->SysKeyDown(122, 1 | kKeyDataAlt), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(NumEditor, EnterMovesOnUnlessTheHandlerKeepsTheFocus) {
  Screen s;
  s.num->KeyDown(13, 1);
  EXPECT_EQ(s.host.Active, s.text);
  s.host.SetActiveControl(s.num);
  Sink sink;
  sink.Enter = [](bool& goNext) { goNext = false; };
  s.num->OnEnterKey = MethodOf<&Sink::OnEnter>(&sink);
  s.num->KeyDown(13, 1);
  EXPECT_EQ(s.host.Active, s.num);
}

TEST(NumEditor, PressesWithoutTabStopAreIgnored) {
  Screen s;
  s.host.SetActiveControl(nullptr);
  Sink sink;
  s.num->OnClick = MethodOf<&Sink::OnClick>(&sink);
  const int& clicks = sink.Clicks;
  s.num->SetTabStop(false);
  s.num->DoMouseDown(5, 5);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(s.host.Active, nullptr);
  s.num->SetTabStop(true);
  s.num->DoMouseDown(5, 5);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(s.host.Active, s.num);
}

TEST(NumEditor, FocusRingsLeaveTheTextInPlace) {
  Screen s;
  s.host.SetActiveControl(nullptr);
  s.num->SetPanelStyle(psNormal);
  s.num->SetBorderWidth(1);
  s.num->SetHint("amount");
  s.num->SetText("");
  const TScreenRect before = s.num->GetClientRect();
  EXPECT_EQ(before.Left, 1 + 5);
  s.host.SetActiveControl(s.num);
  EXPECT_EQ(s.num->BorderWidth(), 3);
  EXPECT_EQ(s.num->GetClientRect().Left, before.Left);
  EXPECT_FALSE(s.num->HintMode());
  s.host.SetActiveControl(s.text);
  EXPECT_EQ(s.num->BorderWidth(), 1);
  EXPECT_TRUE(s.num->HintMode()) << "an empty editor shows its hint again";
}

TEST(NumEditor, AppendNumberAndBackspaceCharacter) {
  Screen s;
  s.num->SetText("1");
  EXPECT_EQ(s.num->Perform(BCM_APPENDNUMBER, 0, 205), 1);
  EXPECT_EQ(s.num->Text(), "1205");
  EXPECT_TRUE(s.num->Edited());
  s.Type(s.num, "D");
  EXPECT_EQ(s.num->Text(), "120") << "'D' acts as Backspace";

  // The text editor appends in place: the caret moves on by the digits.
  s.text->SetText("No ");
  s.host.SetActiveControl(s.text);
  ASSERT_EQ(s.text->CaretPos(), 4);
  EXPECT_EQ(s.text->Perform(BCM_APPENDNUMBER, 0, 42), 1);
  EXPECT_EQ(s.text->Text(), "No 42");
  EXPECT_EQ(s.text->CaretPos(), 6);
  EXPECT_TRUE(s.text->Modified());
  s.text->Perform(BCM_CHAR, 0, '!');
  EXPECT_EQ(s.text->Text(), "No 42!") << "typing goes on after the digits";
}

TEST(Editors, TestModeLogsTheTextButMasksPasswords) {
  auto log = std::make_shared<test::TLogLines>();
  SetLogWriter(0, log);
  TTestSupp::SetCommandLine({"-testMode"});
  ScopeExit restore([] {
    SetLogWriter(0, nullptr);
    TTestSupp::SetCommandLine({});
  });
  Screen s;
  s.num->SetText("42");
  s.text->SetPasswordChar('*');
  s.text->SetText("secret");
  std::string all;
  for (const std::string& line : log->Take()) all += line + "\n";
  EXPECT_NE(all.find("TNumEditor.Amount.SetText(42)"), std::string::npos) << all;
  EXPECT_NE(all.find("TGEditor.Comment.SetText(******)"), std::string::npos) << all;
  EXPECT_EQ(all.find("secret"), std::string::npos) << all;
}

TEST(GEditor, CaretEditing) {
  struct EditCase {
    const char* Name;
    std::string Start;
    std::vector<int> Keys;  // negative: a character sent as -code
    std::string Expected;
    int Caret;
  } cases[] = {
      {"typing appends", "", {-'a', -'b'}, "ab", 3},
      {"insert before the caret", "abc", {37, 37, -'x'}, "axbc", 3},
      {"home and delete", "abc", {36, 46}, "bc", 1},
      {"backspace at the start does nothing", "abc", {36, 8}, "abc", 1},
      {"backspace in the middle", "abc", {37, 8}, "ac", 2},
      {"delete after the text takes the last", "abc", {46}, "ab", 3},
      {"end after home", "abc", {36, 35}, "abc", 4},
      {"caret stays inside the text", "ab", {39, 39, 37, 37, 37, 37}, "ab", 1},
      {"characters, not bytes", "\xC3\xA4\xC3\xB6", {37, -'x'}, "\xC3\xA4x\xC3\xB6", 3},
  };
  for (const EditCase& c : cases) {
    Screen s;
    s.text->SetText(c.Start);
    s.host.SetActiveControl(s.text);
    EXPECT_EQ(s.text->CaretPos(), Utf8CharCount(c.Start) + 1) << c.Name << ": focus puts the caret after the text";
    for (int k : c.Keys) {
      if (k < 0)
        s.text->Perform(BCM_CHAR, 0, -k);
      else
        EXPECT_EQ(s.text->KeyDown(k, 1), 1) << c.Name << " key " << k;
    }
    EXPECT_EQ(s.text->Text(), c.Expected) << c.Name;
    EXPECT_EQ(s.text->CaretPos(), c.Caret) << c.Name;
  }
}

TEST(GEditor, CaretFollowsPressesAndIsDrawnOnlyWithTheFocus) {
  Screen s;
  s.text->SetPanelStyle(psNormal);
  s.text->SetText("abcd");
  s.host.SetActiveControl(s.num);
  EXPECT_EQ(s.text->CaretRect().Width(), 0) << "no caret without the focus";
  const TScreenRect client = s.text->GetClientRect();
  const std::int32_t glyph = FixedGlyphExtent(*s.text->Font(), "a").Width;
  s.text->DoMouseDown(client.Left + glyph + glyph / 2, 10);
  EXPECT_EQ(s.host.Active, s.text);
  EXPECT_EQ(s.text->CaretPos(), 2);
  EXPECT_EQ(s.text->CaretRect(), TScreenRect::Bounds(client.Left + glyph, client.Bottom - 5, glyph, 2));
  s.text->DoMouseDown(0, 10);
  EXPECT_EQ(s.text->CaretPos(), 1);
  s.text->DoMouseDown(client.Right, 10);
  EXPECT_EQ(s.text->CaretPos(), 5);

  TRecordingCanvas canvas;
  PaintScreenTree(s.root.get(), canvas, TScreenRegion{TScreenRect{0, 0, 300, 100}});
  const TScreenRect caret = s.text->CaretRect();
  bool drawn = false;
  for (const TCanvasCall& call : canvas.Calls)
    drawn |= call.What == TCanvasCall::Fill &&
             call.Rect == TScreenRect::Bounds(10 + caret.Left, 50 + caret.Top, caret.Width(), caret.Height());
  EXPECT_TRUE(drawn);
}

TEST(GEditor, PhysicalKeysTypeTheLettersOfTheLayoutInUse) {
  struct KeyCase {
    const char* Name;
    std::int32_t SecondLanguage;
    bool FirstActive, UpperCase;
    std::string Expected;  // after the keys Q and W
  } cases[] = {
      {"the first language", 25, true, true, "QW"},
      {"Russian", 25, false, true, "\u0419\u0426"},
      {"Russian in lower case", 25, false, false, "\u0439\u0446"},
      {"Hungarian", 14, false, true, "QW"},
      {"Mongolian, from its own table", 80, false, true, "\u0424\u0426"},
  };
  tVQ7KeyboardState& keyboard = KeyboardState();
  const std::int32_t language = keyboard.SecondLanguage;
  const bool first = keyboard.FirstActive, upper = keyboard.UpperCase;
  ScopeExit restore([&] {
    keyboard.SetSecondLanguage(language);
    keyboard.SetFirstActive(first);
    keyboard.UpperCase = upper;
  });
  for (const KeyCase& c : cases) {
    keyboard.SetSecondLanguage(c.SecondLanguage);
    keyboard.SetFirstActive(c.FirstActive);
    keyboard.UpperCase = c.UpperCase;
    Screen s;
    s.host.SetActiveControl(s.text);
    for (int key : {'Q', 'W'}) EXPECT_EQ(s.text->KeyDown(key, 1), 1) << c.Name;
    EXPECT_EQ(s.text->Text(), c.Expected) << c.Name;
  }
}

// Vietnamese as the keyboard's second language in use, so the keyboard
// state holds its text processor; the state is put back on leaving.
struct VietnameseKeyboard {
  VietnameseKeyboard() : language(KeyboardState().SecondLanguage), first(KeyboardState().FirstActive) {
    KeyboardState().SetSecondLanguage(42);
    KeyboardState().SetFirstActive(false);
  }
  ~VietnameseKeyboard() {
    KeyboardState().SetSecondLanguage(language);
    KeyboardState().SetFirstActive(first);
  }
  std::int32_t language;
  bool first;
};

TEST(GEditor, VietnameseKeysComposeLetters) {
  struct ComposeCase {
    const char* Name;
    std::vector<int> Keys;  // negative: a character sent as -code; else a virtual key
    std::string Expected;
    int Caret;
  } cases[] = {
      {"doubled e", {-'v', -'i', -'e', -'e', -'t'}, "vi\u00EAt", 5},
      {"tone on the modified vowel before a final", {-'v', -'i', -'e', -'e', -'t', -'s'}, "vi\u1EBFt", 5},
      {"o then a: the second vowel", {-'h', -'o', -'a', -'s'}, "ho\u00E1", 4},
      {"two vowels: the first", {-'m', -'a', -'i', -'s'}, "m\u00E1i", 4},
      {"qu", {-'q', -'u', -'a', -'s'}, "qu\u00E1", 4},
      {"gi", {-'g', -'i', -'a', -'f'}, "gi\u00E0", 4},
      {"w after a consonant", {-'t', -'w'}, "t\u01B0", 3},
      {"a second w undoes the first", {-'t', -'w', -'w'}, "tw", 3},
      {"z on a vowel without a tone", {-'t', -'i', -'z'}, "tiz", 4},
      {"no vowel for the tone", {-'b', -'s'}, "bs", 3},
      {"past the final nh", {-'t', -'h', -'a', -'n', -'h', -'x'}, "th\u00E3nh", 6},
      {"capital D twice", {-'D', -'D', -'i'}, "\u0110i", 3},
      {"a moved caret starts a new syllable", {-'a', 36, 35, -'a'}, "aa", 3},
      {"backspace deletes the composed letter whole", {-'v', -'i', -'e', -'e', -'s', 8}, "vi", 3},
      {"delete before the composed letter", {-'v', -'i', -'e', -'e', -'s', 37, 37, 46}, "v\u1EBF", 2},
  };
  VietnameseKeyboard vietnamese;
  ASSERT_NE(KeyboardState().TextProcessor(), nullptr);
  for (const ComposeCase& c : cases) {
    Screen s;
    s.host.SetActiveControl(s.text);
    for (int k : c.Keys) {
      if (k < 0)
        s.text->Perform(BCM_CHAR, 0, -k);
      else
        EXPECT_EQ(s.text->KeyDown(k, 1), 1) << c.Name << " key " << k;
    }
    EXPECT_EQ(s.text->Text(), c.Expected) << c.Name;
    EXPECT_EQ(s.text->CaretPos(), c.Caret) << c.Name;
  }

  // Letters the processor's code page lacks are kept: such a text is edited plainly.
  Screen s;
  s.text->SetText("\u0429\u0438");
  s.host.SetActiveControl(s.text);
  s.Type(s.text, "ee");
  EXPECT_EQ(s.text->KeyDown(8, 1), 1);
  EXPECT_EQ(s.text->Text(), "\u0429\u0438e");
  EXPECT_EQ(s.text->CaretPos(), 4);
}

TEST(GEditor, WithoutTheProcessorKeysStayPlain) {
  Screen s;
  {
    VietnameseKeyboard vietnamese;
    KeyboardState().SetFirstActive(true);  // the first language in use frees the processor
    ASSERT_EQ(KeyboardState().TextProcessor(), nullptr);
    s.host.SetActiveControl(s.text);
    s.Type(s.text, "viees");
  }
  EXPECT_EQ(s.text->Text(), "viees");
  EXPECT_EQ(s.text->CaretPos(), 6);
}

// A screen host widget on a manual clock of the program context, with a
// text editor and a numeric one to take the focus away.
struct ClockedScreen {
  ClockedScreen() {
    EnsureApplication();
    auto panel = std::make_unique<TGPanel>();
    panel->SetBounds(0, 0, 300, 100);
    TGPanel* root = panel.get();
    text = new TGEditor(root);
    text->SetParent(root);
    text->SetBounds(10, 10, 200, 30);
    text->SetText("abc");
    num = new TNumEditor(root);
    num->SetParent(root);
    num->SetBounds(10, 50, 120, 30);
    host = std::make_unique<TScreenHostWidget>(std::move(panel));
  }
  void Advance(std::int64_t ms) {
    clock.Advance(ms);
    host->RunDueTimers();
  }
  // Whether a paint now draws the caret bar (2 pixels high, 5 above the
  // client bottom; its width follows the recording canvas's glyphs).
  bool CaretPainted() {
    TRecordingCanvas canvas;
    PaintScreenTree(host->Root(), canvas, TScreenRegion{TScreenRect{0, 0, 300, 100}});
    const std::int32_t top = 10 + text->GetClientRect().Bottom - 5;
    for (const TCanvasCall& call : canvas.Calls)
      if (call.What == TCanvasCall::Fill && call.Rect.Top == top && call.Rect.Height() == 2) return true;
    return false;
  }
  ManualClock clock;
  test::TScriptedContext context{&clock};
  TGEditor* text;
  TNumEditor* num;
  std::unique_ptr<TScreenHostWidget> host;
};

TEST(GEditor, CaretBlinksOnTheProgramClock) {
  ClockedScreen s;
  s.host->SetActiveControl(s.text);
  EXPECT_TRUE(s.text->CaretShown()) << "the focus shows the caret at once";
  EXPECT_TRUE(s.CaretPainted());
  s.Advance(TGEditor::kCaretBlinkMs - 1);
  EXPECT_TRUE(s.text->CaretShown());
  s.Advance(1);
  EXPECT_FALSE(s.text->CaretShown());
  EXPECT_FALSE(s.CaretPainted()) << "the hidden half paints no caret";
  s.Advance(TGEditor::kCaretBlinkMs);
  EXPECT_TRUE(s.text->CaretShown());
  s.Advance(TGEditor::kCaretBlinkMs);
  EXPECT_FALSE(s.text->CaretShown());

  // A key shows the caret and starts the blink over.
  s.text->Perform(BCM_CHAR, 0, 'd');
  EXPECT_TRUE(s.text->CaretShown());
  s.Advance(TGEditor::kCaretBlinkMs - 1);
  EXPECT_TRUE(s.text->CaretShown()) << "typing keeps the caret on for a whole half period";
  s.Advance(1);
  EXPECT_FALSE(s.text->CaretShown());

  // Without the focus the caret neither shows nor blinks back.
  s.Advance(TGEditor::kCaretBlinkMs);
  ASSERT_TRUE(s.host->SetActiveControl(s.num));
  EXPECT_FALSE(s.text->CaretShown());
  for (int i = 0; i < 3; ++i) {
    s.Advance(TGEditor::kCaretBlinkMs);
    EXPECT_FALSE(s.text->CaretShown());
  }
  EXPECT_FALSE(s.CaretPainted());
}

TEST(EditorPictures, NumericTextAndPasswordEditors) {
  EnsureApplication();
  // The host outlives the screen, whose editors reach it while they go.
  test::TFakeScreenHost host;
  TGPanel screen;
  screen.SetBounds(0, 0, 260, 130);
  screen.SetPanelStyle(psNormal);
  screen.SetHost(&host);
  auto add = [&](TCustomNumEditor* e, int top, const std::string& text) {
    e->SetParent(&screen);
    e->SetBounds(10, top, 240, 34);
    e->SetPanelStyle(psNormal);
    e->SetBorderWidth(1);
    e->SetColor(0xFFFFFF);
    e->SetText(text);
  };
  auto* amount = new TNumEditor(&screen);
  amount->SetEditFloat(true);
  add(amount, 6, "1234.50");
  auto* comment = new TGEditor(&screen);
  add(comment, 46, "No onions");
  auto* pin = new TGEditor(&screen);
  pin->SetPasswordChar('*');
  add(pin, 86, "4711");
  host.SetActiveControl(comment);
  QDir().mkpath("screenshots");
  const QImage image = PaintScreenImage(&screen);
  EXPECT_TRUE(image.save("screenshots/editors.png"));
  // The caret is a 2-pixel bar in the font colour 5 pixels above the client bottom of the focused editor only.
  auto darkInRow = [&](TCustomNumEditor* e) {
    const int y = e->Top() + e->GetClientRect().Bottom - 5;
    int n = 0;
    for (int x = e->Left() + e->GetClientRect().Left; x < e->Left() + e->GetClientRect().Right; ++x)
      n += qGray(image.pixel(x, y)) < 64 && qGray(image.pixel(x, y + 1)) < 64;
    return n;
  };
  EXPECT_GT(darkInRow(comment), 2);
  EXPECT_EQ(darkInRow(pin), 0);
}

}  // namespace
}  // namespace vq
