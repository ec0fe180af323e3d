#include "core/data/componentio.h"

#include <gtest/gtest.h>

#include <string>

#include "core/data/componentstream.h"
#include "rtl/streams.h"
#include "rtl/stringlist.h"

namespace vq {

VQ_ENUM(TTestAnchor, akLeft, akTop, akRight, akBottom);
VQ_SET(TTestAnchors, TTestAnchor);

class TTestFont : public TPersistent {
  VQ_OBJECT(TTestFont, TPersistent)
 public:
  std::string FName;
  int32_t FSize = 8;
};

class TTestLine : public TCollectionItem {
  VQ_OBJECT(TTestLine, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  std::string FCaption;
};

class TTestButton : public TComponent {
  VQ_OBJECT(TTestButton, TComponent)
 public:
  explicit TTestButton(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TTestButton() override { delete FFont; }
  std::string FCaption;
  int32_t FLeft = 0;
  bool FVisible = true;
  TTestAnchors FAnchors;
  double FRatio = 0;
  TTestFont* FFont = new TTestFont;
  TNotifyEvent FOnClick;
  TComponent* FPartner = nullptr;
};

class TTestForm : public TComponent {
  VQ_OBJECT(TTestForm, TComponent)
 public:
  explicit TTestForm(TComponent* owner = nullptr) : TComponent(owner), FLines(TTestLine::StaticClass()) {}
  void GetChildren(const std::function<void(TComponent*)>& proc, TComponent*) override {
    for (int i = 0; i < ComponentCount(); ++i) proc(Components(i));
  }
  void Button1Click(TObject*) { ++clicks; }
  void FormClose(TObject*) { ++closes; }
  std::string FCaption;
  TCollection FLines;
  TCollection* Lines() const { return const_cast<TCollection*>(&FLines); }
  TNotifyEvent FOnShow;
  int clicks = 0;
  int closes = 0;
};

// Defined properties below the root: the lines of a nested object and of the
// items of a collection.
class TTestNote : public TPersistent {
  VQ_OBJECT(TTestNote, TPersistent)
 public:
  TStringList FLines;
  TStringList* Lines() const { return const_cast<TStringList*>(&FLines); }
  void SetLines(TStringList* lines) { FLines.Assign(lines); }
};

class TTestNoteItem : public TCollectionItem {
  VQ_OBJECT(TTestNoteItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  TStringList FLines;
  TStringList* Lines() const { return const_cast<TStringList*>(&FLines); }
  void SetLines(TStringList* lines) { FLines.Assign(lines); }
};

class TTestNoteBoard : public TComponent {
  VQ_OBJECT(TTestNoteBoard, TComponent)
 public:
  explicit TTestNoteBoard(TComponent* owner = nullptr) : TComponent(owner), FItems(TTestNoteItem::StaticClass()) {}
  TTestNote FNote;
  TTestNote* Note() const { return const_cast<TTestNote*>(&FNote); }
  TCollection FItems;
  TCollection* Items() const { return const_cast<TCollection*>(&FItems); }
};

VQ_BEGIN_CLASS(TTestNote)
VQ_PROP(Lines, &TTestNote::Lines, &TTestNote::SetLines);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestNoteItem)
VQ_PROP(Lines, &TTestNoteItem::Lines, &TTestNoteItem::SetLines);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestNoteBoard)
VQ_PROP(Note, &TTestNoteBoard::Note, nullptr);
VQ_PROP(Items, &TTestNoteBoard::Items, nullptr);
VQ_END_CLASS

VQ_BEGIN_CLASS(TTestFont)
VQ_PROP(Name, &TTestFont::FName, &TTestFont::FName);
VQ_PROP(Size, &TTestFont::FSize, &TTestFont::FSize).Default(8);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestLine)
VQ_PROP(Caption, &TTestLine::FCaption, &TTestLine::FCaption);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestButton)
VQ_PROP(Caption, &TTestButton::FCaption, &TTestButton::FCaption);
VQ_PROP(Left, &TTestButton::FLeft, &TTestButton::FLeft).Default(0);
VQ_PROP(Visible, &TTestButton::FVisible, &TTestButton::FVisible).Default(true);
VQ_PROP(Anchors, &TTestButton::FAnchors, &TTestButton::FAnchors).Default(TTestAnchors{});
VQ_PROP(Ratio, &TTestButton::FRatio, &TTestButton::FRatio);
VQ_PROP(Font, &TTestButton::FFont, nullptr);
VQ_PROP(OnClick, &TTestButton::FOnClick, &TTestButton::FOnClick);
VQ_PROP(Partner, &TTestButton::FPartner, &TTestButton::FPartner);
VQ_END_CLASS
VQ_BEGIN_CLASS(TTestForm)
VQ_PROP(Caption, &TTestForm::FCaption, &TTestForm::FCaption);
VQ_PROP(Lines, &TTestForm::Lines, nullptr);
VQ_PROP(OnShow, &TTestForm::FOnShow, &TTestForm::FOnShow);
VQ_METHOD(Button1Click);
VQ_METHOD(FormClose);
VQ_END_CLASS

// Character properties: 8-bit and UTF-16.
class TTestKey : public TComponent {
  VQ_OBJECT(TTestKey, TComponent)
 public:
  explicit TTestKey(TComponent* owner = nullptr) : TComponent(owner) {}
  char FMain = 0;
  char16_t FWide = 0;
};

VQ_BEGIN_CLASS(TTestKey)
VQ_PROP(Main, &TTestKey::FMain, &TTestKey::FMain);
VQ_PROP(Wide, &TTestKey::FWide, &TTestKey::FWide);
VQ_END_CLASS

// Colour and font-charset properties, named as the window classes name them.
namespace paint {
VQ_TYPE(TColor, std::int32_t);
VQ_TYPE(TFontCharset, std::uint8_t);
}  // namespace paint

class TTestPanel : public TComponent {
  VQ_OBJECT(TTestPanel, TComponent)
 public:
  explicit TTestPanel(TComponent* owner = nullptr) : TComponent(owner) {}
  paint::TColor FColor{0};
  paint::TFontCharset FCharset{0};
};

VQ_BEGIN_CLASS(TTestPanel)
VQ_PROP(Color, &TTestPanel::FColor, &TTestPanel::FColor);
VQ_PROP(Charset, &TTestPanel::FCharset, &TTestPanel::FCharset);
VQ_END_CLASS

namespace {

const char* const kForm =
    "object Main: TTestForm\r\n"
    "  Caption = 'Orders'\r\n"
    "  Lines = <\r\n"
    "    item\r\n"
    "      Caption = 'first'\r\n"
    "    end\r\n"
    "    item\r\n"
    "      Caption = 'second'\r\n"
    "    end>\r\n"
    "  OnShow = FormClose\r\n"
    "  object Button1: TTestButton\r\n"
    "    Caption = 'Pay'\r\n"
    "    Left = 300\r\n"
    "    Visible = False\r\n"
    "    Anchors = [akLeft, akBottom]\r\n"
    "    Ratio = 1.500000000000000000\r\n"
    "    Font.Name = 'Tahoma'\r\n"
    "    Font.Size = 12\r\n"
    "    OnClick = Button1Click\r\n"
    "    Partner = Button2\r\n"
    "  end\r\n"
    "  object Button2: TTestButton\r\n"
    "  end\r\n"
    "end\r\n";

class ComponentIO : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterClasses(
        {TTestForm::StaticClass(), TTestButton::StaticClass(), TTestKey::StaticClass(), TTestPanel::StaticClass()});
  }
};

TEST_F(ComponentIO, LoadsATreeKeepsHandlerNamesAndSavesTheSameText) {
  TTestForm form;
  tEventList events;
  LoadComponentFromString(&form, kForm, 0, &events);
  EXPECT_EQ(form.Name(), "Main");
  EXPECT_EQ(form.FCaption, "Orders");
  ASSERT_EQ(form.FLines.Count(), 2);
  EXPECT_EQ(static_cast<TTestLine*>(form.FLines.Items(1))->FCaption, "second");
  auto* b1 = static_cast<TTestButton*>(form.FindComponent("Button1"));
  auto* b2 = static_cast<TTestButton*>(form.FindComponent("Button2"));
  ASSERT_NE(b1, nullptr);
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b1->FCaption, "Pay");
  EXPECT_EQ(b1->FLeft, 300);
  EXPECT_FALSE(b1->FVisible);
  EXPECT_EQ(b1->FAnchors, (TTestAnchors{akLeft, akBottom}));
  EXPECT_DOUBLE_EQ(b1->FRatio, 1.5);
  EXPECT_EQ(b1->FFont->FName, "Tahoma");
  EXPECT_EQ(b1->FFont->FSize, 12);
  EXPECT_EQ(b1->FPartner, b2);
  EXPECT_FALSE(b1->ComponentState().Contains(csLoading));
  // The names are kept, the events stay empty.
  EXPECT_FALSE(b1->FOnClick);
  EXPECT_FALSE(form.FOnShow);
  ASSERT_EQ(events.Count(), 2);
  EXPECT_EQ(events.FindName(b1, TTestButton::StaticClass()->FindProperty("OnClick")), "Button1Click");
  EXPECT_EQ(events.FindName(&form, TTestForm::StaticClass()->FindProperty("OnShow")), "FormClose");
  EXPECT_EQ(SaveComponentToString(&form, &events, false), kForm);
  const std::string binary = SaveComponentToString(&form, &events, true);
  EXPECT_EQ(binary, ComponentTextToBinary(kForm));
}

TEST_F(ComponentIO, CharactersAreStoredAsTextAndReadInEveryForm) {
  struct CharCase {
    const char* Name;
    const char* Main;
    const char* Wide;
    char ExpectedMain;
    char16_t ExpectedWide;
    const char* WrittenMain;
    const char* WrittenWide;
  } cases[] = {
      {"quoted", "'*'", "'*'", '*', u'*', "'*'", "'*'"},
      {"numbers of older streams", "42", "7845", '*', u'\u1EA5', "'*'", "#7845"},
      {"character numbers", "#0", "#7845", 0, u'\u1EA5', "#0", "#7845"},
  };
  for (const CharCase& c : cases) {
    const std::string text =
        std::string("object Key: TTestKey\r\n  Main = ") + c.Main + "\r\n  Wide = " + c.Wide + "\r\nend\r\n";
    TTestKey key;
    LoadComponentFromString(&key, text, 0, nullptr);
    EXPECT_EQ(key.FMain, c.ExpectedMain) << c.Name;
    EXPECT_EQ(key.FWide, c.ExpectedWide) << c.Name;
    EXPECT_EQ(SaveComponentToString(&key, nullptr, false), std::string("object Key: TTestKey\r\n  Main = ") +
                                                               c.WrittenMain + "\r\n  Wide = " + c.WrittenWide +
                                                               "\r\nend\r\n")
        << c.Name;
  }
  // Whatever form a UTF-16 character takes in the text (8-bit text where the
  // system code page holds it), it reads back as itself.
  for (char16_t wide : {u'\u0416', u'\u1EA5'}) {
    TTestKey key;
    key.SetName("Key");
    key.FWide = wide;
    const std::string saved = SaveComponentToString(&key, nullptr, false);
    TTestKey back;
    LoadComponentFromString(&back, saved, 0, nullptr);
    EXPECT_EQ(back.FWide, wide) << saved;
  }
}

TEST_F(ComponentIO, NestedObjectsAndItemsKeepTheirDefinedProperties) {
  const char* const board =
      "object Board: TTestNoteBoard\r\n"
      "  Note.Lines.Strings = (\r\n"
      "    'one'\r\n"
      "    'two')\r\n"
      "  Items = <\r\n"
      "    item\r\n"
      "      Lines.Strings = (\r\n"
      "        'three')\r\n"
      "    end>\r\n"
      "end\r\n";
  TTestNoteBoard b;
  LoadComponentFromString(&b, board, 0, nullptr);
  ASSERT_EQ(b.FNote.FLines.Count(), 2);
  EXPECT_EQ(b.FNote.FLines.Get(1), "two");
  ASSERT_EQ(b.FItems.Count(), 1);
  EXPECT_EQ(static_cast<TTestNoteItem*>(b.FItems.Items(0))->FLines.Get(0), "three");
  EXPECT_EQ(SaveComponentToString(&b, nullptr, false), board);
}

TEST_F(ComponentIO, EventsAreBoundOnlyToHandlersTheCallerNames) {
  const std::vector<std::string> handlers{"Button1Click"};
  TTestForm form;
  LoadComponentFromString(&form, kForm, 0, nullptr, &handlers);
  auto* b1 = static_cast<TTestButton*>(form.FindComponent("Button1"));
  ASSERT_TRUE(b1->FOnClick);
  b1->FOnClick(b1);
  EXPECT_EQ(form.clicks, 1);
  // FormClose is a published method of the form, but the caller did not name it.
  EXPECT_FALSE(form.FOnShow);

  TTestForm plain;
  LoadComponentFromString(&plain, kForm, 0, nullptr);
  EXPECT_FALSE(static_cast<TTestButton*>(plain.FindComponent("Button1"))->FOnClick);
  // Saved without a list, a bound handler is written by its method name.
  EXPECT_NE(SaveComponentToString(&form, nullptr, false).find("OnClick = Button1Click"), std::string::npos);
}

TEST_F(ComponentIO, ReadingErrorsInsideTheTreeAreSkipped) {
  TTestForm form;
  LoadComponentFromString(&form,
                          "object Main: TTestForm\r\n"
                          "  Unknown = 5\r\n"
                          "  Caption = 7\r\n"
                          "  object X: TNoSuchClass\r\n"
                          "    Left = 1\r\n"
                          "    object Y: TTestButton\r\n"
                          "    end\r\n"
                          "  end\r\n"
                          "  object Button1: TTestButton\r\n"
                          "    Left = 'text'\r\n"
                          "    Anchors = [akLeft, akNowhere]\r\n"
                          "    Caption = 'kept'\r\n"
                          "    Partner = Missing\r\n"
                          "  end\r\n"
                          "end\r\n",
                          0, nullptr);
  EXPECT_EQ(form.ComponentCount(), 1);
  auto* b1 = static_cast<TTestButton*>(form.FindComponent("Button1"));
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(b1->FCaption, "kept");
  EXPECT_EQ(b1->FLeft, 0);
  EXPECT_EQ(b1->FPartner, nullptr);
}

TEST_F(ComponentIO, ColourAndCharsetNamesReadAsTheirValues) {
  struct NameCase {
    const char* Color;
    int32_t ExpectedColor;
    const char* Charset;
    uint8_t ExpectedCharset;
  } cases[] = {
      // The fixed system colours win over their system codes.
      {"clBtnFace", 0xC0C0C0, "RUSSIAN_CHARSET", 204},
      {"clwindowtext", 0, "ansi_charset", 0},
      {"clHighlight", int32_t(0xFF00000D), "EASTEUROPE_CHARSET", 238},
      {"clNone", 0x1FFFFFFF, "MAINLANG_CHARSET", 254},
      {"clSkyBlue", 0xF0CAA6, "DEFAULT_CHARSET", 1},
  };
  for (const NameCase& c : cases) {
    TTestPanel panel;
    LoadComponentFromString(&panel,
                            std::string("object Panel: TTestPanel\r\n  Color = ") + c.Color +
                                "\r\n  Charset = " + c.Charset + "\r\nend\r\n",
                            0, nullptr);
    EXPECT_EQ(int32_t(panel.FColor), c.ExpectedColor) << c.Color;
    EXPECT_EQ(int(uint8_t(panel.FCharset)), int(c.ExpectedCharset)) << c.Charset;
  }
  // A charset is written by its name, a colour by its number; both read back.
  TTestPanel panel;
  panel.SetName("Panel");
  panel.FColor = paint::TColor{0xC0C0C0};
  panel.FCharset = paint::TFontCharset{204};
  const std::string text = SaveComponentToString(&panel, nullptr, false);
  EXPECT_EQ(text, "object Panel: TTestPanel\r\n  Color = 12632256\r\n  Charset = RUSSIAN_CHARSET\r\nend\r\n");
  TTestPanel back;
  LoadComponentFromString(&back, SaveComponentToString(&panel, nullptr, true), 0, nullptr);
  EXPECT_EQ(int32_t(back.FColor), 0xC0C0C0);
  EXPECT_EQ(int(uint8_t(back.FCharset)), 204);
  // An unknown name leaves the property as it was.
  TTestPanel unknown;
  LoadComponentFromString(&unknown, "object Panel: TTestPanel\r\n  Color = clNoSuchColour\r\nend\r\n", 0, nullptr);
  EXPECT_EQ(int32_t(unknown.FColor), 0);
}

TEST_F(ComponentIO, FormsAndFailures) {
  // A binary stream behind a resource header.
  std::string header("\xFF\x0A\x00TMAIN\x00", 9);
  header += std::string(6, '\0');
  TTestForm form;
  LoadComponentFromString(&form, header + ComponentTextToBinary(kForm), 0, nullptr);
  EXPECT_EQ(form.FCaption, "Orders");

  TTestForm other;
  const std::string objectStream(
      "\x04\x00\x00\x00"
      "abcd",
      8);
  try {
    LoadComponentFromString(&other, objectStream, kLoadComponentFormsOnly, nullptr);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unknown DFM format");
  }
  EXPECT_THROW(LoadComponentFromString(&other, objectStream, 0, nullptr), Exception);
  LoadComponentFromString(&other, "", 0, nullptr);  // nothing happens

  // A cut binary stream reports where it failed, and the components leave the loading state.
  const std::string binary = ComponentTextToBinary(kForm);
  int64_t at = 0;
  TTestForm cut;
  EXPECT_THROW(LoadStoredFormFromString(&cut, binary.substr(0, 120), nullptr, at), EComponentStreamError);
  EXPECT_GT(at, 0);
  EXPECT_LE(at, 120);
  EXPECT_FALSE(cut.ComponentState().Contains(csLoading));
  TTestForm whole;
  LoadStoredFormFromString(&whole, binary, nullptr, at);
  EXPECT_EQ(at, -1);
}

}  // namespace
}  // namespace vq
