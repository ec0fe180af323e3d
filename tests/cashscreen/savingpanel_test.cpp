#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cashscreen/savingpanel.h"
#include "cashscreen/screenio.h"
#include "core/data/componentio.h"
#include "rtl/stringlist.h"

namespace vq {
namespace {

// A registered component class that is not a cash-screen component.
class TForeignComponent : public TComponent {
  VQ_OBJECT(TForeignComponent, TComponent)

 public:
  explicit TForeignComponent(TComponent* owner = nullptr) : TComponent(owner) {}
};

}  // namespace

VQ_BEGIN_CLASS(TForeignComponent)
VQ_END_CLASS

namespace {

TEST(SavingPanel, NewPanelsAndClashingNamesTakeTheNextFreeNumberOfTheBaseName) {
  TComponent form;
  auto* a = new TSavingPanel(&form);
  auto* b = new TSavingPanel(&form);
  auto* c = new TSavingPanel(&form);
  EXPECT_EQ(a->Name(), "SavingPanel");
  EXPECT_EQ(b->Name(), "SavingPanel1");
  EXPECT_EQ(c->Name(), "SavingPanel2");

  auto* plan = new TSavingPanel(&form);
  plan->SetName("Plan12");
  auto* clash = new TSavingPanel(&form);
  clash->SetName("Plan12");
  EXPECT_EQ(clash->Name(), "Plan1") << "only the trailing digits are dropped";
  auto* again = new TSavingPanel(&form);
  again->SetName("Plan12");
  EXPECT_EQ(again->Name(), "Plan2");
  plan->SetName("Plan12");
  EXPECT_EQ(plan->Name(), "Plan12") << "renaming to its own name keeps it";
  TSavingPanel alone;
  alone.SetName("Plan1");
  EXPECT_EQ(alone.Name(), "Plan1");
}

TEST(SavingPanel, SavedChildrenComeBackInAFreshPanelButNotPictureOrPanelStyle) {
  TSavingPanel source;
  source.SetName("Plan");
  source.SetPanelStyle(ps3dGrad);
  source.SetShowGrid(true);
  auto* table = new TGPanel(&source);
  table->SetParent(&source);
  table->SetName("Table1");
  table->SetBounds(10, 20, 80, 40);
  auto* label = new TGLabel(&source);
  label->SetParent(table);
  label->SetName("Seats");
  label->SetCaption("4 seats");
  const std::string text = source.SaveToString();
  EXPECT_EQ(text.rfind("object Plan: TSavingPanel", 0), 0u) << text;
  const std::string own = text.substr(0, text.find("\n  object "));
  EXPECT_EQ(own.find("PanelStyle"), std::string::npos) << own;
  EXPECT_EQ(own.find("Picture"), std::string::npos);

  TSavingPanel target;
  auto* stale = new TGLabel(&target);
  stale->SetParent(&target);
  target.LoadFromString(text);
  ASSERT_EQ(target.ControlCount(), 1) << "the old children are freed first";
  auto* table2 = ObjectAs<TGPanel>(target.Controls(0));
  ASSERT_NE(table2, nullptr);
  EXPECT_EQ(table2->Name(), "Table1");
  EXPECT_EQ(table2->Left(), 10);
  EXPECT_EQ(table2->Width(), 80);
  ASSERT_EQ(table2->ControlCount(), 1);
  EXPECT_EQ(ObjectAs<TGLabel>(table2->Controls(0))->Caption(), "4 seats");
  EXPECT_EQ(target.Name(), "Plan");
  EXPECT_EQ(target.PanelStyle(), psNormal);
  EXPECT_EQ(target.SaveToString(), text) << "a loaded panel saves the same text";

  target.LoadFromString("");
  EXPECT_EQ(target.ControlCount(), 0);
  EXPECT_EQ(target.ComponentCount(), 0);
}

TEST(SavingPanel, StoredTextCreatesOnlyCashScreenClasses) {
  RegisterClass(TForeignComponent::StaticClass());
  TSavingPanel panel;
  panel.LoadFromString(
      "object Plan: TSavingPanel\n"
      "  object Source: TForeignComponent\n"
      "  end\n"
      "  object Seat: TGLabel\n"
      "  end\n"
      "end\n");
  ASSERT_EQ(panel.ComponentCount(), 1);
  EXPECT_EQ(panel.Components(0)->Name(), "Seat");

  // The program's object stream is read with the same limit in force.
  bool screenAllowed = false, foreignAllowed = true;
  NetStreamComponentReaderHook.Set([&](TComponent*, TStream&) {
    screenAllowed = ComponentClassAllowed(TGLabel::StaticClass());
    foreignAllowed = ComponentClassAllowed(TForeignComponent::StaticClass());
  });
  panel.LoadFromString(std::string("\x01\x02 object stream", 16));
  NetStreamComponentReaderHook.Reset();
  EXPECT_TRUE(screenAllowed);
  EXPECT_FALSE(foreignAllowed);
  EXPECT_TRUE(ComponentClassAllowed(TForeignComponent::StaticClass())) << "the limit ends with the load";
}

std::vector<TCanvasCall> PaintCalls(TVisualComponent& c) {
  TRecordingCanvas canvas;
  PaintScreenTree(&c, canvas, {TScreenRect::Bounds(0, 0, c.Width(), c.Height())});
  return canvas.Calls;
}

TEST(SavingPanel, GridDotsSitAtTheEndOfEveryStepInTheInverseColour) {
  TSavingPanel panel;
  panel.SetBounds(0, 0, 100, 50);
  panel.SetColor(0x102030);
  panel.SetGridStep(10);
  panel.SetShowGrid(true);
  std::vector<std::pair<int, int>> dots;
  for (const TCanvasCall& call : PaintCalls(panel))
    if (call.What == TCanvasCall::Fill && call.Rect.Width() == 1 && call.Rect.Height() == 1) {
      EXPECT_EQ(call.Color, 0xEFDFCFu);
      dots.emplace_back(call.Rect.Left, call.Rect.Top);
    }
  ASSERT_EQ(dots.size(), 50u);
  EXPECT_EQ(dots.front(), std::make_pair(9, 9));
  EXPECT_EQ(dots.back(), std::make_pair(99, 49));
  EXPECT_EQ(GridDotPositions(100, 10), (std::vector<std::int32_t>{9, 19, 29, 39, 49, 59, 69, 79, 89, 99}));

  for (int step : {0, -3}) {
    panel.SetGridStep(step);
    for (const TCanvasCall& call : PaintCalls(panel))
      EXPECT_FALSE(call.What == TCanvasCall::Fill && call.Rect.Width() == 1) << "no grid for step " << step;
  }
}

TEST(SavingPanel, ColourNotificationOnlyOnChange) {
  TSavingPanel panel;
  int told = 0;
  panel.OnColorChange = [&](TSavingPanel* p) {
    EXPECT_EQ(p->ColorValue(), 0x00FF00);
    ++told;
  };
  panel.SetColor(0x00FF00);
  panel.SetColor(0x00FF00);
  EXPECT_EQ(told, 1);
}

TEST(SavingPanel, DesigningTreeReachesTheOwnersComponentsInsideThePanel) {
  TComponent form;
  auto* panel = new TSavingPanel(&form);
  auto* table = new TGPanel(&form);
  table->SetName("Table");
  table->SetParent(panel);
  auto* label = new TGLabel(&form);
  label->SetParent(table);
  auto* outside = new TGLabel(&form);
  panel->SetDesigningTree(true, false);
  EXPECT_TRUE(panel->Designing());
  EXPECT_TRUE(table->Designing());
  EXPECT_TRUE(label->Designing());
  EXPECT_FALSE(outside->Designing());

  // While designing, the panel writes the owner's components placed on it.
  const std::string text = panel->SaveToString();
  EXPECT_NE(text.find("object Table: TGPanel"), std::string::npos) << text;
  EXPECT_EQ(panel->GetChildOwner(), &form);

  panel->SetDesigningTree(false, false);
  EXPECT_FALSE(label->Designing());
  EXPECT_EQ(panel->GetChildOwner(), panel);

  // A text read while designing gives its components to the designed form.
  panel->SetDesigningTree(true, false);
  panel->LoadFromString(text);
  ASSERT_EQ(panel->ControlCount(), 1);
  EXPECT_EQ(panel->Controls(0)->Owner(), &form);
  EXPECT_EQ(panel->Controls(0)->Name(), "Table");
  EXPECT_EQ(panel->ComponentCount(), 0);
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(HallButton, SyncNotificationNestsOneLevelAndTheWrittenValueWins) {
  THallButton button;
  EXPECT_TRUE(button.SyncProperties());
  int told = 0;
  button.OnSync = [&](THallButton* b) {
    ++told;
    b->SetSyncProperties(!b->SyncProperties());  // the handler flips it back and forth
  };
  button.SetSyncProperties(false);
  EXPECT_EQ(told, 2) << "told once more from inside the handler, then no deeper";
  EXPECT_FALSE(button.SyncProperties()) << "the value written wins over the notification's";
  button.SetSyncProperties(false);
  EXPECT_EQ(told, 2) << "unchanged";
  button.IncludeState(csLoading);
  button.SetSyncProperties(true);
  EXPECT_EQ(told, 2) << "not while loading";
}

}  // namespace
}  // namespace vq
