#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cashscreen/beditors.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/screenio.h"
#include "cashscreen/timer.h"
#include "core/data/componentio.h"

// Set by the build in a unit of its own (vq_source_definitions in CMakeLists.txt).
extern const char CASHSCREEN_FORMS_DIR[];

namespace vq {
namespace {

std::string ReadForm(const std::string& name) {
  std::ifstream in(std::string(CASHSCREEN_FORMS_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ScreenStream, EveryClassWithChangedValuesReadsAndWritesBackByteForByte) {
  const std::string text = ReadForm("base.txt");
  ASSERT_FALSE(text.empty());
  tEventList events;
  std::unique_ptr<TVisualComponent> root = CreateScreen(text, &events);
  EXPECT_EQ(SaveScreenText(root.get(), &events), text);
  EXPECT_GT(events.Count(), 0) << "handler names are kept, not bound";
}

TEST(ScreenStream, ValuesAtTheirDefaultAreDroppedAndTheRestComeInStreamOrder) {
  TGPanel root;
  root.SetName("Screen");
  auto* label = new TGLabel(&root);
  label->SetParent(&root);
  label->SetName("Title");
  label->SetCaption("x");
  const std::string text = SaveScreenText(&root);
  EXPECT_EQ(text.find("Visible"), std::string::npos);
  EXPECT_EQ(text.find("TabOrder"), std::string::npos);
  EXPECT_EQ(text.find("BackGroundColor"), std::string::npos);
  const size_t color = text.find("Color = "), left = text.find("Left = "), width = text.find("BorderWidth = ");
  ASSERT_NE(color, std::string::npos);
  EXPECT_LT(color, left);
  EXPECT_LT(left, width);
  EXPECT_NE(text.find("object Title: TGLabel"), std::string::npos);
}

TEST(ScreenStream, OnlyCashScreenClassesAreCreated) {
  const std::string text =
      "object Screen: TGPanel\n"
      "  Left = 0\n"
      "  object Foreign: TStringList\n"
      "  end\n"
      "  object Title: TGLabel\n"
      "    Caption = 'kept'\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TVisualComponent> root = CreateScreen(text);
  ASSERT_EQ(root->ControlCount(), 1);
  EXPECT_EQ(root->ComponentCount(), 1);
  auto* label = ObjectAs<TGLabel>(root->Controls(0));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Caption(), "kept");
  EXPECT_EQ(label->Parent(), root.get());
}

TEST(ScreenStream, ATimerOnTheRootRoundTripsWithItsPlaceAndHandlerAndOnlyThere) {
  const std::string text =
      "object Screen: TGPanel\n"
      "  object Title: TGLabel\n"
      "    Caption = 'x'\n"
      "  end\n"
      "  object Clock: TTimer\n"
      "    Interval = 250\n"
      "    OnTimer = ClockTick\n"
      "    Left = 16\n"
      "    Top = 24\n"
      "  end\n"
      "end\n";
  tEventList events;
  std::unique_ptr<TVisualComponent> root = CreateScreen(text, &events);
  auto* timer = ObjectAs<TTimer>(root->FindComponent("Clock"));
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval(), 250u);
  EXPECT_EQ(timer->DesignLeft(), 16);
  EXPECT_EQ(timer->DesignTop(), 24);
  EXPECT_EQ(events.FindName(timer, timer->ClassType()->FindProperty("OnTimer")), "ClockTick");
  const std::string saved = SaveScreenText(root.get(), &events);
  EXPECT_NE(saved.find("  object Clock: TTimer\r\n    Interval = 250\r\n    OnTimer = ClockTick\r\n"
                       "    Left = 16\r\n    Top = 24\r\n  end\r\nend\r\n"),
            std::string::npos)
      << saved;
  tEventList again;
  std::unique_ptr<TVisualComponent> reread = CreateScreen(saved, &again);
  EXPECT_EQ(SaveScreenText(reread.get(), &again), saved);

  // A timer made at run time is written too; one that does not sit on the
  // root of the stream is not read back into a control.
  TGPanel made;
  made.SetName("Made");
  (new TTimer(&made))->SetName("Later");
  EXPECT_NE(SaveScreenText(&made).find("object Later: TTimer"), std::string::npos);
  const std::string nested =
      "object Screen: TGPanel\n"
      "  object Inner: TGPanel\n"
      "    object Lost: TTimer\n"
      "    end\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TVisualComponent> other = CreateScreen(nested);
  EXPECT_EQ(other->FindComponent("Lost"), nullptr);
  EXPECT_NE(other->FindComponent("Inner"), nullptr);
}

TEST(ScreenStream, PasswordCharIsWrittenAsACharacterAndReadInEitherForm) {
  struct CharCase {
    const char* Name;
    const char* Stored;
    char Expected;
    const char* Written;
  } cases[] = {
      {"a quoted character", "'*'", '*', "'*'"},
      {"the number form of older streams", "42", '*', "'*'"},
      {"a character number", "#42", '*', "'*'"},
      {"no character", "#0", 0, "#0"},
      {"no character as a number", "0", 0, "#0"},
      {"the quote itself", "''''", '\'', "#39"},
      {"8-bit text is stored as its bytes", "#225", '\xE1', "'\xE1'"},
  };
  for (const CharCase& c : cases) {
    const std::string text = std::string("object Screen: TGPanel\r\n  object Pin: TGEditor\r\n    PasswordChar = ") +
                             c.Stored + "\r\n  end\r\nend\r\n";
    std::unique_ptr<TVisualComponent> root = CreateScreen(text);
    auto* pin = ObjectAs<TGEditor>(root->Controls(0));
    ASSERT_NE(pin, nullptr) << c.Name;
    EXPECT_EQ(pin->PasswordChar(), c.Expected) << c.Name;
    const std::string saved = SaveScreenText(root.get());
    EXPECT_NE(saved.find(std::string("PasswordChar = ") + c.Written + "\r\n"), std::string::npos)
        << c.Name << ", saved as\n"
        << saved;
  }
}

TEST(ScreenStream, BadInputRaises) {
  const char* inputs[] = {"not a stream", "object Screen: TStringList\nend\n", "object Screen: TGPanel\n  Left = \n"};
  for (const char* input : inputs) EXPECT_THROW(CreateScreen(input), Exception) << input;
}

}  // namespace
}  // namespace vq
