#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cashscreen/beditors.h"
#include "cashscreen/bpanels.h"
#include "cashscreen/screenio.h"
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
