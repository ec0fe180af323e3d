#include <gtest/gtest.h>

#include <QDir>
#include <memory>
#include <string>
#include <vector>

#include "cashscreen/buttonpanel.h"
#include "cashscreen/buttonpanelwidget.h"
#include "cashscreen/qtcanvas.h"
#include "cashscreen/savingpanel.h"
#include "ui/vqapplication.h"

namespace vq {
namespace {

// Dishes of a category as the reference editor hands them over: objects and faces from callbacks.
struct TDishes {
  std::vector<std::unique_ptr<TCShowItem>> Items;
  explicit TDishes(int count) {
    for (int i = 0; i < count; ++i) {
      Items.push_back(std::make_unique<TCShowItem>());
      Items.back()->Text = "Dish " + std::to_string(i);
    }
  }
  void Attach(TButtonPanelWidget& w) {
    w.OnGetObjects = [this] {
      std::vector<TObject*> out;
      for (auto& item : Items) out.push_back(item.get());
      return out;
    };
    w.OnGetFace = [](TObject* object, TButtonPanelFace& face) {
      face.Caption = static_cast<TCShowItem*>(object)->Text;
      face.BackColor = 0xA0E0A0;
      return true;
    };
  }
};

std::vector<std::string> Captions(TButtonPanel* p) {
  std::vector<std::string> out;
  for (int i = 0; i < p->ButtonCount(); ++i) out.push_back(p->Buttons(i)->Visible() ? p->Buttons(i)->Text() : "-");
  return out;
}

TEST(ButtonPanelWidget, TheWidgetsSizeSetsTheGridAndLongLevelsPage) {
  EnsureApplication();
  TDishes dishes(12);
  TButtonPanelWidget widget;
  dishes.Attach(widget);
  widget.resize(300, 100);
  widget.Rebuild();
  EXPECT_EQ(widget.Columns(), 3);
  EXPECT_EQ(widget.Rows(), 2);
  TButtonPanel* p = widget.Panel();
  using S = std::vector<std::string>;
  EXPECT_EQ(Captions(p), (S{"Dish 0", "Dish 1", "Dish 2", "Dish 3", "Dish 4", "PgDn"}));
  EXPECT_EQ(p->Buttons(0)->ColorValue(), 0xA0E0A0);

  std::vector<std::string> selected;
  widget.OnSelect = [&](TObject* o) { selected.push_back(static_cast<TCShowItem*>(o)->Text); };
  EXPECT_TRUE(widget.FocusObject(dishes.Items[7].get())) << "the object's page is shown first";
  EXPECT_EQ(p->PageStart(), 7);
  EXPECT_EQ(widget.FocusedObject(), dishes.Items[7].get());
  EXPECT_EQ(selected.back(), "Dish 7");

  widget.OnCanChangeSelection = [] { return false; };
  EXPECT_FALSE(widget.FocusObject(dishes.Items[8].get()));
  EXPECT_EQ(widget.FocusedObject(), dishes.Items[7].get()) << "a refused change keeps the focus";
  widget.OnCanChangeSelection = nullptr;

  widget.SetGridLimit(2, 0);
  EXPECT_EQ(widget.Columns(), 2);
}

TEST(ButtonPanelWidget, Screenshot) {
  EnsureApplication();
  QDir().mkpath("screenshots");
  TDishes dishes(20);
  TButtonPanelWidget widget;
  dishes.Attach(widget);
  widget.resize(400, 150);
  widget.Rebuild();
  widget.Panel()->BLabel()->SetVisible(true);
  widget.Panel()->PageNavigation(sbPgDn, 1);
  ASSERT_EQ(widget.Panel()->Buttons(0)->Text(), "PgUp");
  EXPECT_TRUE(PaintScreenImage(widget.Panel()).save("screenshots/buttonpanel.png"));
}

}  // namespace
}  // namespace vq
