// The special inputs of keyboard keys and the inspector editors of a key's
// object fields: texts and codes both ways, the value list offered for a key
// without a trade object, the name question and the check-box bindings.
#include "designers/keyboard/kbdkeyprops.h"

#include <gtest/gtest.h>

#include "domain/halls/keyboards.h"
#include "inspector/base/objinspector.h"
#include "inspector/base/propaliases.h"
#include "support/currentdialogs.h"
#include "support/scriptedcontext.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

TEST(KbdSpecialInputs, CodesAndTextsBothWays) {
  const struct {
    int32_t code;
    const char* text;
    const char* shown;
  } codes[] = {
      {0x60000001, "ALT", "ALT"},   {0x60000002, "00", "Digit 00"}, {0x60000030, "0", "Digit 0"},
      {0x60000035, "5", "Digit 5"}, {0x60000039, "9", "Digit 9"},   {0x6000003A, "", ""},
      {0x60000000, "", ""},         {0x60000003, "", ""},           {0, "", ""},
      {1610612784, "0", "Digit 0"},  // the decimal form of the first digit
  };
  for (const auto& c : codes) {
    EXPECT_EQ(KbdSpecialText(c.code), c.text) << std::hex << c.code;
    EXPECT_EQ(KbdSpecialShownText(c.code), c.shown) << std::hex << c.code;
  }
  const struct {
    const char* text;
    int32_t code;
  } texts[] = {{"ALT", kKbdSpecialAlt},
               {"alt", kKbdSpecialAlt},
               {" Alt ", kKbdSpecialAlt},
               {"Digit 5", 0x60000035},
               {"Digit 0", 0x60000030},
               {"Digit 12", 0},
               {"Digit", 0},
               {"5", 0},
               {"00", 0},
               {"", 0},
               {"Digit x", 0}};
  for (const auto& t : texts) EXPECT_EQ(KbdSpecialCodeOfText(t.text), t.code) << t.text;
  for (int tag = 0; tag < 10; ++tag) EXPECT_EQ(KbdSpecialCode(tag), 0x60000030 + tag);
  EXPECT_EQ(KbdSpecialCode(kKbdSpecialAltTag), kKbdSpecialAlt);
  EXPECT_EQ(KbdSpecialCode(11), 0);
  EXPECT_EQ(KbdSpecialCode(-1), 0);
}

class KbdKeyEditors : public uitest::GuiFixture {
 protected:
  KbdKeyEditors() {
    RegisterKbdKeyEditors();
    key_.SetTradeObject(toNone);
    inspector_.SetInspectedObject(&key_);
  }
  ~KbdKeyEditors() override { inspector_.SetInspectedObjects({}); }
  TvqInspectorRow* Row(const char* name) {
    TvqInspectorRow* row = inspector_.FindRow(name);
    EXPECT_NE(row, nullptr) << name;
    if (row) inspector_.LoadValue(row);
    return row;
  }
  TScriptedContext context_;
  TKbdLayoutKey key_{7};
  TvqInspectorModel inspector_{test::CurrentProgramDialogs()};
};

TEST_F(KbdKeyEditors, AKeyWithoutObjectShowsAndStoresItsSpecialInput) {
  key_.FObjectSifr = 0x60000035;
  inspector_.RefreshRows(true);
  TvqInspectorRow* row = Row("ObjectSifr");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Value, "Digit 5");
  // The list: no item, ALT, then the ten digits.
  std::vector<std::string> offered;
  row->Editor->GetValues([&](const std::string& text, TObject*) { offered.push_back(text); });
  ASSERT_EQ(offered.size(), 12u);
  EXPECT_EQ(offered[1].substr(1), "ALT");
  EXPECT_EQ(offered[7].substr(1), "Digit 5");

  const struct {
    const char* typed;
    int32_t stored;
    const char* name;
    const char* shown;
  } cases[] = {
      {"alt", kKbdSpecialAlt, "ALT", "ALT"},
      {"Digit 7", 0x60000037, "7", "Digit 7"},
      {"Digit 12", 0, "", ""},
      {"Nonsense", 0, "", ""},
  };
  for (const auto& c : cases) {
    key_.FObjectSifr = 0x60000035;
    inspector_.CommitValue(Row("ObjectSifr"), c.typed);
    EXPECT_EQ(key_.FObjectSifr, c.stored) << c.typed;
    EXPECT_EQ(key_.FName.Value(), c.name) << c.typed;
    EXPECT_EQ(key_.FAltName.Value(), c.name) << c.typed;
    EXPECT_EQ(Row("ObjectSifr")->Value, c.shown) << c.typed;
  }
  EXPECT_TRUE(context_.Dialogs.Questions().empty());  // no own caption, no question
}

TEST_F(KbdKeyEditors, AnOwnCaptionIsKeptOnlyWhenTheUserSaysSo) {
  for (const bool keep : {true, false}) {
    key_.FObjectSifr = 0;
    key_.SetName(dynstr040("My key"));
    key_.SetKeyFlag(kbdfOwnCaption, true);
    context_.Dialogs.AnswerYesNo(keep);
    inspector_.RefreshRows(true);
    inspector_.CommitValue(Row("ObjectSifr"), "ALT");
    EXPECT_EQ(key_.FObjectSifr, kKbdSpecialAlt);
    EXPECT_EQ(key_.FName.Value(), keep ? "My key" : "ALT") << keep;
    EXPECT_EQ(key_.GetKeyFlag(kbdfOwnCaption), keep);
  }
  const auto questions = context_.Dialogs.Questions();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0], "Do you want to save current name of key: 'My key'?");
}

TEST_F(KbdKeyEditors, TheObjectFieldsAreListedEditedAndBoundToTheirCheckBoxes) {
  const struct {
    const char* prop;
    const char* check;
  } bindings[] = {{"Name", "UseOwnCaption"},
                  {"AltName", "UseOwnCaption"},
                  {"VisualType_Image", "UseOwnImage"},
                  {"VisualType_BColor", "UseOwnBColor"},
                  {"VisualType_TextColor", "UseOwnTextColor"},
                  {"MainChar", "UseMainChar"},
                  {"AltChar", "UseAltChar"}};
  for (const auto& b : bindings) {
    const TPropInfo* check = nullptr;
    ASSERT_TRUE(FindCheckedProperty(TKbdLayoutKey::StaticClass(), b.prop, check)) << b.prop;
    EXPECT_EQ(check->Name, b.check);
  }
  for (const char* name : {"ObjectSifr", "AltObjectSifr"})
    EXPECT_STREQ(Row(name)->Editor->EditorClassName(), "TKeyObjectEdit");
  for (const char* name : {"TradeObject", "AltTradeObject"})
    EXPECT_STREQ(Row(name)->Editor->EditorClassName(), "TKeyTradeObjEdit");
  // Kinds are offered only with an editor form and a collection; none always.
  auto* kinds = static_cast<TKeyTradeObjEdit*>(Row("TradeObject")->Editor);
  EXPECT_TRUE(kinds->SuitableIndex(toNone));
  EXPECT_FALSE(kinds->SuitableIndex(toDish));
  RefEditFormForClassHook.Set([](TClass cls) -> const void* {
    return cls != nullptr && cls->ClassName() == "TVQ7MenuItemUsual" ? cls : nullptr;
  });
  EXPECT_TRUE(kinds->SuitableIndex(toDish));
  EXPECT_FALSE(kinds->SuitableIndex(toEmployee));
  EXPECT_FALSE(kinds->SuitableIndex(toBonus));  // no class, no form
  RefEditFormForClassHook.Reset();
}

}  // namespace
}  // namespace vq::test
