#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cashscreen/screenio.h"
#include "cashscreen/selectorpanel.h"

namespace vq {
namespace {

// A handler a cash station would register for a selector kind.
class TTestHandler : public TInterfacedObject, public ISelectorTypeHandler {
  VQ_OBJECT(TTestHandler, TInterfacedObject)

 public:
  TTestHandler() = default;
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override {
    return TInterfacedObject::QueryInterface(iid, obj);
  }
  std::int32_t _AddRef() override { return TInterfacedObject::_AddRef(); }
  std::int32_t _Release() override { return TInterfacedObject::_Release(); }
  void Initialize() override {}
  void Finalize() override {}
  void AttachToPanel(TSelectorPanel* panel) override { Attached = panel; }
  TList* GetChilds(TObject*) override { return nullptr; }
  void ButtonPressed(TGCustomButton*) override {}
  TSelectorPanel* Attached = nullptr;
};

}  // namespace

VQ_BEGIN_CLASS(TTestHandler)
VQ_IMPLEMENTS(ISelectorTypeHandler);
VQ_END_CLASS

namespace {

TEST(SelectorPanel, KindsWithANameStreamAsIdentifiersOthersAsNumbers) {
  EXPECT_EQ(SelectorTypeName(11), "stMainMenu");
  EXPECT_EQ(SelectorTypeName(36), "stUserSelector6");
  EXPECT_EQ(SelectorTypeName(50), "stUserSelector20");
  EXPECT_EQ(SelectorTypeName(57), "stReservChartContextMenu");
  EXPECT_EQ(SelectorTypeName(58), "");
  for (int kind : {11, 200}) {
    TGPanel screen;
    screen.SetName("Screen");
    auto* selector = new TSelectorPanel(&screen);
    selector->SetParent(&screen);
    selector->SetName("Sel");
    selector->SetSelectorType(TSelectorType(static_cast<std::uint8_t>(kind)));
    const std::string text = SaveScreenText(&screen);
    const std::string expected = kind == 11 ? "SelectorType = stMainMenu\r\n" : "SelectorType = 200\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    std::unique_ptr<TVisualComponent> back = CreateScreen(text);
    auto* loaded = ObjectAs<TSelectorPanel>(back->Controls(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->SelectorType().Value(), kind);
    EXPECT_EQ(SaveScreenText(back.get()), text);
  }
}

TEST(SelectorPanel, TheManagerKeepsNoHandlerUnlessOneIsRegistered) {
  TSelectorPanel panel;
  panel.SetBounds(0, 0, 200, 100);
  panel.BuildGrid();
  int links = 0;
  struct Count : TObject {
    int* N;
    void After(TObject*) { ++*N; }
  } count;
  count.N = &links;
  panel.AfterLinkButtons = MethodOf<&Count::After>(&count);
  panel.SetSelectorType(TSelectorType(stMainMenu));
  EXPECT_EQ(panel.Handler(), nullptr);
  EXPECT_EQ(links, 1) << "the panel relinks";
  EXPECT_EQ(panel.LevelObjectCount(), 0);

  RegisterSelectorTypeHandler(5, TTestHandler::StaticClass());
  panel.SetSelectorType(TSelectorType(5));
  ASSERT_NE(panel.Handler(), nullptr);
  EXPECT_EQ(static_cast<TTestHandler*>(panel.Handler())->Attached, &panel);
  RegisterSelectorTypeHandler(5, nullptr);
  panel.SetSelectorType(TSelectorType(stUndefined));
  EXPECT_EQ(panel.Handler(), nullptr);
}

TEST(SelectorPanel, ReferenceImagesComeFirstAndTheRememberedProviderAnswersTheRest) {
  ImageProvider.Reset();
  int asked = 0;
  IPtr<tNewReusableBitmap> table(static_cast<tNewReusableBitmap*>(new TReusableBitmap));
  InstallSelectorImageProvider([&](std::uint8_t type, std::int32_t index, IPtr<tNewReusableBitmap>& bitmap) {
    ++asked;
    if (type == 1 && index == 7) bitmap = table;
  });
  InstallSelectorImageProvider(
      [&](std::uint8_t, std::int32_t, IPtr<tNewReusableBitmap>&) { FAIL() << "chained twice"; });
  IPtr<tNewReusableBitmap> got;
  ImageProvider(1, 7, got);
  EXPECT_EQ(got.Get(), table.Get());
  ImageProvider(0, -2, got);
  IPtr<tNewReusableBitmap> builtIn;
  DefaultImageProvider(0, -2, builtIn);
  EXPECT_EQ(got.Get(), builtIn.Get()) << "what the reference images lack comes from the provider before";
  EXPECT_EQ(asked, 2);
  ImageProvider.Reset();
}

TEST(SelectorPanel, AnOperationButtonPressFiresNothing) {
  struct Presses : TObject {
    int N = 0;
    void Press(TGCustomButton*) { ++N; }
  } presses;
  TGOperationButton button;
  button.Operation = 143;
  button.OnButtonPress = MethodOf<&Presses::Press>(&presses);
  button.OnButtonPressScript = MethodOf<&Presses::Press>(&presses);
  button.OnButtonPressNotify = MethodOf<&Presses::Press>(&presses);
  button.OnButtonPressNotifyScript = MethodOf<&Presses::Press>(&presses);
  button.PressButton();
  EXPECT_EQ(presses.N, 0);

  tCodeEditor code;
  EXPECT_EQ(code.MaxLength(), 9);
  EXPECT_FALSE(code.EditFloat());
}

TEST(SelectorPanel, ACodeEditorKeepsClearOnFirstCharThroughSaveAndRead) {
  TGPanel screen;
  screen.SetName("Screen");
  auto* code = new tCodeEditor(&screen);
  code->SetParent(&screen);
  code->SetName("Code");
  code->SetCollectionName("MENUITEMS");
  code->SetClearOnFirstChar(true);
  const std::string text = SaveScreenText(&screen);
  EXPECT_NE(text.find("ClearOnFirstChar = True\r\n"), std::string::npos) << text;
  std::unique_ptr<TVisualComponent> back = CreateScreen(text);
  auto* loaded = ObjectAs<tCodeEditor>(back->Controls(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_TRUE(loaded->ClearOnFirstChar());
  EXPECT_EQ(SaveScreenText(back.get()), text);

  // Published last among the editor's own properties, right after OnShowList2Script.
  const auto props = tCodeEditor::StaticClass()->Properties();
  int after = -1, clear = -1;
  for (std::size_t i = 0; i < props.size(); ++i) {
    if (props[i]->Name == "OnShowList2Script") after = static_cast<int>(i);
    if (props[i]->Name == "ClearOnFirstChar") clear = static_cast<int>(i);
  }
  ASSERT_GE(after, 0);
  EXPECT_EQ(clear, after + 1);
}

}  // namespace
}  // namespace vq
