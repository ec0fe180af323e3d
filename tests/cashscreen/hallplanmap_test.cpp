// Hall plans on the map panel and the pictures of visual reference items:
// filling from a plan (tables' look, own values of unsynchronised items),
// storing back, and pictures by kind with the built-in fallback.
#include <gtest/gtest.h>

#include "cashscreen/hallplanmap.h"
#include "domain/halls/halls.h"
#include "domain/halls/imagelists.h"
#include "kernel/kernel_test_support.h"
#include "refs/items/refregistry.h"
#include "ui/shitem.h"

namespace vq::test {
namespace {

template <class C>
C* RegisterLoaded(std::int32_t refNo, const char* name) {
  RefCollectionNames()[static_cast<std::size_t>(refNo)] = name;
  auto* c = new C;
  c->SetName(name);
  c->MarkLoaded();
  return c;
}

class HallPlanMapTest : public KernelFixture {
 protected:
  HallPlanMapTest() {
    StartBaseReferenceManager(false, "STATION1");
    plans_ = RegisterLoaded<THallPlans>(kHallPlansRefNo, "HALLPLANS");
    tables_ = RegisterLoaded<Tvq7Tables>(kTablesRefNo, "TABLES");
    plan_ = static_cast<THallPlan*>(plans_->CreateItem(1));
  }
  ~HallPlanMapTest() override { StopBaseReferenceManager(); }

  Tvq7Table* AddTable(std::int32_t ident, const std::string& name, TButtonStyle style) {
    auto* t = static_cast<Tvq7Table*>(tables_->CreateItem(ident));
    t->SetFlag(TReferentItem::rfLoading, true);
    t->SetName(dynstr040(name));
    t->SetFlag(TReferentItem::rfLoading, false);
    t->FHall = TLinkToHallPlan(1);
    t->FVisualFlags = style;
    t->FImage = TImageIndex(12);
    t->FTextColor = vcl::TColor(0x00AA00);
    return t;
  }
  THallPlanItem* Place(std::int32_t ident, std::int32_t x, std::int32_t y, bool synchronized) {
    auto* item = static_cast<THallPlanItem*>(plan_->GetItems()->CreateItem(ident));
    item->FLeft = x;
    item->FTop = y;
    item->FTouchRange = 30;
    item->FFontType = ftProp16;
    item->FSynchronized = synchronized;
    item->FText = String40("own text");
    item->FImageIndex = 3;
    item->FTextAlign = htaTop;
    return item;
  }

  THallPlans* plans_ = nullptr;
  Tvq7Tables* tables_ = nullptr;
  THallPlan* plan_ = nullptr;
};

TEST_F(HallPlanMapTest, FillTakesTheTablesLookOrTheItemsOwnValues) {
  AddTable(10, "Window", bsPictureLeft)->FBColor = vcl::TColor(0x00FFFF);
  AddTable(11, "Door", bsPictureTop);
  plan_->FTZColor = vcl::TColor(0xFF0000);
  Place(10, 100, 80, true);
  Place(11, 200, 80, false);
  Place(12, 300, 80, true);  // no such table
  THallPlanMapPanel panel;
  FillMapPanelFromHallPlan(&panel, plan_, nullptr);
  ASSERT_EQ(panel.GetItemCount(), 3);
  const auto find = [&](std::int32_t ident) {
    for (int i = 0; i < panel.GetItemCount(); ++i)
      if (panel.GetItem(i)->Ident() == ident) return panel.GetItem(i);
    return static_cast<TMapItem*>(nullptr);
  };
  TMapItem* window = find(10);
  EXPECT_EQ(window->Text(), "Window");
  EXPECT_EQ(window->TextAlign(), mtaRight);  // picture on the left: caption on the right
  EXPECT_EQ(window->ImageIndex(), 12);
  EXPECT_EQ(window->FontColor().Value(), 0x00AA00);
  EXPECT_EQ(window->TouchZoneColor().Value(), 0x00FFFF);
  EXPECT_EQ(window->FontType(), ftProp16);
  EXPECT_EQ(window->TouchRange(), 30);
  EXPECT_EQ(window->Left(), 100);
  TMapItem* door = find(11);
  EXPECT_EQ(door->Text(), "own text");
  EXPECT_EQ(door->TextAlign(), mtaTop);
  EXPECT_EQ(door->ImageIndex(), 3);
  // The table has no colour of its own: the plan's touch-zone colour.
  EXPECT_EQ(door->TouchZoneColor().Value(), 0xFF0000);
  EXPECT_EQ(find(12)->Text(), "");
  // A filter leaves items out.
  FillMapPanelFromHallPlan(&panel, plan_, [](THallPlanItem* item) { return item->GetIdent() != 11; });
  EXPECT_EQ(panel.GetItemCount(), 2);
}

TEST_F(HallPlanMapTest, StoreRebuildsThePlanAndCutsTextsTo40) {
  THallPlanMapPanel panel;
  TMapItem* item = panel.AddItem(20);
  item->SetPosition(150, 120);
  item->SetText(std::string(50, 'x'));
  item->SetTextAlign(mtaLeft);
  item->SetTouchRange(44);
  item->SetFontType(ftFixed16);
  item->SetImageIndex(5);
  Place(99, 1, 1, false);
  StoreMapPanelToHallPlan(plan_, &panel);
  ASSERT_EQ(plan_->GetItems()->GetCount(), 1);
  THallPlanItem* stored = plan_->GetItems()->Find(20);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->FText.Value(), std::string(40, 'x'));
  EXPECT_EQ(stored->FLeft, item->Left());
  EXPECT_EQ(stored->FTop, item->Top());
  EXPECT_EQ(stored->FTextAlign, htaLeft);
  EXPECT_EQ(stored->FTouchRange, 44);
  EXPECT_EQ(stored->FFontType, static_cast<std::int32_t>(ftFixed16));
  EXPECT_EQ(stored->FImageIndex, 5);
  // No synchronisation handler on the panel: not synchronised.
  EXPECT_FALSE(stored->FSynchronized);
}

TEST_F(HallPlanMapTest, FillHallPlanItemFromTableCopiesTheLook) {
  Tvq7Table* table = AddTable(30, "Bar", bsPictureRight);
  THallPlanItem item;
  FillHallPlanItemFromTable(&item, table);
  EXPECT_EQ(item.FText.Value(), "Bar");
  EXPECT_EQ(item.FTextAlign, htaLeft);
  EXPECT_EQ(item.FImageIndex, 12);
  EXPECT_TRUE(item.FSynchronized);
}

TEST_F(HallPlanMapTest, PicturesByKind) {
  auto* nodes = RegisterLoaded<TImageNodes>(kImageNodesRefNo, "IMAGENODES");
  IPtr<tNewReusableBitmap> three, builtIn;
  // An image collection with items, but no node -3: the built-in picture 3.
  nodes->CreateItem(7);
  GetResBitmap(false, -3, builtIn);
  ASSERT_TRUE(builtIn);
  GetPicture(0, -3, three);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->GetWidth(), builtIn->GetWidth());
  EXPECT_EQ(three->GetHeight(), builtIn->GetHeight());
  // Kind 5 names the built-in picture directly; 6 and 250 to 255 give none.
  IPtr<tNewReusableBitmap> five, six, none;
  GetPicture(5, 3, five);
  EXPECT_TRUE(five);
  GetPicture(6, 3, six);
  EXPECT_FALSE(six);
  GetPicture(250, 1, none);
  EXPECT_FALSE(none);
  // No picture for a missing positive ident.
  IPtr<tNewReusableBitmap> missing;
  GetPicture(0, 4, missing);
  EXPECT_FALSE(missing);
}

TEST_F(HallPlanMapTest, GraphicHookSetsOrLeavesTheTarget) {
  struct Target : IGraphicTarget {
    int Set = 0, Cleared = 0;
    void SetGraphic(tNewReusableBitmap&) override { ++Set; }
    void ClearGraphic() override { ++Cleared; }
  } target;
  InstallPictureHooks();
  // A built-in picture sets the graphic; no picture (kind 6) leaves the target alone.
  SetGraphicFromPictureHook(5, 3, target);
  SetGraphicFromPictureHook(6, 3, target);
  EXPECT_EQ(target.Set, 1);
  EXPECT_EQ(target.Cleared, 0);
  // An empty picture clears it.
  GetPictureHook.Set([](std::int32_t, std::int32_t, IPtr<tNewReusableBitmap>& picture) {
    picture = IPtr<tNewReusableBitmap>(new TReusableBitmap);
  });
  SetGraphicFromPictureHook(0, 1, target);
  EXPECT_EQ(target.Cleared, 1);
  GetPictureHook.Reset();
  SetGraphicFromPictureHook.Reset();
}

TEST(HallPlanMapNamesTest, KindsAlignmentsAndPropertyLists) {
  const struct {
    std::int32_t Kind, Collection, PlanType;
  } kinds[] = {{0, 43, 1}, {1, 56, 0}, {2, 56, 1}, {3, 56, 2}, {4, 56, 3}, {5, 0, 1}, {255, 0, 1}};
  for (const auto& k : kinds) {
    EXPECT_EQ(PictureCollectionNumber(k.Kind), k.Collection) << k.Kind;
    EXPECT_EQ(HallPlanTypeOfKind(k.Kind), k.PlanType) << k.Kind;
  }
  EXPECT_EQ(MapAlignOfButtonStyle(bsPictureTop), mtaBottom);
  EXPECT_EQ(MapAlignOfButtonStyle(bsPictureBottom), mtaTop);
  EXPECT_EQ(MapAlignOfButtonStyle(bsBothLeft), mtaCenter);
  EXPECT_TRUE(IsAltLanguageProperty("SelectorPageAName"));
  EXPECT_TRUE(IsAltLanguageProperty("AltPropmt"));
  EXPECT_TRUE(IsAltLanguageProperty("AltPrompt"));
  EXPECT_FALSE(IsAltLanguageProperty("Name"));
  EXPECT_TRUE(IsSynchronizedProperty("TextAlign"));
  EXPECT_FALSE(IsSynchronizedProperty("TouchRange"));
}

}  // namespace
}  // namespace vq::test
