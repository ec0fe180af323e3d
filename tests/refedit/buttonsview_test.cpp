// The buttons view: which rows can be buttons, the plain Qt button panel's
// layout, focus and press, and a screenshot of five dishes.
#include <gtest/gtest.h>

#include <QPushButton>

#include "domain/menu/menuitems.h"
#include "domain/money/currencies.h"
#include "refedit/views/buttonsview.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

class ButtonsView : public uitest::GuiFixture {
 protected:
  ButtonsView() {
    const char* names[] = {"Soup", "Steak", "Salad", "Tea", "Cake"};
    for (int i = 0; i < 5; ++i) {
      auto dish = std::make_unique<TVQ7MenuItem>(i + 1);
      SetStrProp(dish.get(), dish->ClassType()->FindProperty("Name"), names[i]);
      dish->FBColor = vcl::TColor(i % 2 ? 0x80C0FF : 0xFFE0C0);
      dishes_.push_back(std::move(dish));
    }
  }
  std::vector<TReferentItem*> Items() {
    std::vector<TReferentItem*> items;
    for (auto& dish : dishes_) items.push_back(dish.get());
    return items;
  }
  std::vector<std::unique_ptr<TVQ7MenuItem>> dishes_;
};

TEST_F(ButtonsView, OnlyItemsWithAFaceMakeButtons) {
  std::vector<TViewRow> rows;
  for (TReferentItem* item : Items()) rows.emplace_back(item, item);
  EXPECT_TRUE(ButtonsViewAllowed(rows));
  TCurrency euro(1);
  rows.emplace_back(&euro, &euro);
  EXPECT_FALSE(ButtonsViewAllowed(rows)) << "one listed item without a button face";
  TButtonFace face;
  ASSERT_TRUE(ButtonFaceOf(Items()[0], face));
  EXPECT_EQ(face.Caption, "Soup");
  EXPECT_EQ(face.BackColor, 0xFFE0C0);
  EXPECT_EQ(face.TextColor, clNoColor);
}

TEST_F(ButtonsView, PanelLaysOutFocusesAndPresses) {
  TQtButtonPanel panel;
  panel.OnGetChilds = [this] { return Items(); };
  TReferentItem* selected = nullptr;
  bool allow = true;
  panel.OnSelectItem = [&](TReferentItem* item) { selected = item; };
  panel.OnCanChangeSelection = [&] { return allow; };
  panel.Rebuild();
  ASSERT_EQ(panel.ButtonCount(), 5);
  panel.resize(250, 10);
  panel.LayoutForWidth(250);
  EXPECT_EQ(panel.height(), 150) << "2 columns, 3 rows of 50";
  EXPECT_EQ(panel.ButtonOf(Items()[1])->pos(), QPoint(100, 0));
  EXPECT_EQ(panel.ButtonOf(Items()[4])->pos(), QPoint(0, 100));
  EXPECT_EQ(panel.ButtonOf(Items()[3])->text().toStdString(), "Tea");

  panel.ButtonOf(Items()[2])->click();
  EXPECT_EQ(selected, Items()[2]);
  EXPECT_EQ(panel.FocusedItem(), Items()[2]);
  allow = false;  // a refused send keeps the selection
  panel.ButtonOf(Items()[3])->click();
  EXPECT_EQ(selected, Items()[2]);
  EXPECT_EQ(panel.FocusedItem(), Items()[2]);
  TCurrency euro(9);
  EXPECT_FALSE(panel.FocusItem(&euro));
  panel.show();
  EXPECT_TRUE(uitest::SaveScreenshot(panel, "refedit_buttons"));
}

}  // namespace
}  // namespace vq::test
