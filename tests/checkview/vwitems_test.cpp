// View items of receipt lines: the registry, line numbers, merged display
// modifiers, rows of flowing sub-items, hidden items and colours.
#include <gtest/gtest.h>

#include "check/dishkinds.h"
#include "check/payments.h"
#include "check/printchecks.h"
#include "viewfixture.h"

namespace vq::test {
namespace {

class ViewItems : public ViewFixture {
 protected:
  ViewItems() {
    dishLine = Line(Shared(), 3, 200, 20);
    Field(dishLine, "Name");
    modiLine = Line(Shared(), 6, 200, 15);
    cycle = Cycle(modiLine, 20, 100, 15);
    Field(cycle, "Name", 0, 30, 15);
    Shared()->Loaded();
    dish = AddDish(100, 1000);
    dish->Recalc(true);
  }
  TLineFormat* dishLine = nullptr;
  TLineFormat* modiLine = nullptr;
  TCycleFormat* cycle = nullptr;
  TDish* dish = nullptr;
};

TEST_F(ViewItems, RegistryIsInClassNameOrderAndKeepsOneInstancePerClass) {
  const std::vector<std::string> names = VwItemClassNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); }));
  TDish* other = AddDish(300, 1000);
  TVwItem* first = Bind(dish);
  TVwItem* second = Bind(other);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->Item, other);
  EXPECT_EQ(dishLine->CheckItem(), other);
  EXPECT_EQ(dishLine->VwItem(), static_cast<IVwItem*>(first));
  TCaptionLine caption;
  EXPECT_EQ(Bind(&caption)->GetLineNo(), 21);
}

TEST_F(ViewItems, LineNumbersFollowTheItemAndTheFormat) {
  TModiItem* free = Modi(dish, 500, 1, 0);
  TModiItem* priced = Modi(dish, 501, 1, 300);
  EXPECT_EQ(Bind(free)->GetLineNo(), 6);
  EXPECT_EQ(Bind(priced)->GetLineNo(), 5);

  TDish* component = AddDish(201, 1000);
  component->ComboDishUNI = 7;
  EXPECT_EQ(Bind(component)->GetLineNo(), 23);
  component->Flags.Include(dfIsDefComp);
  EXPECT_EQ(Bind(component)->GetLineNo(), 23);  // the format has no line 26
  Field(Line(Shared(), 26), "Name");
  Shared()->Loaded();
  EXPECT_EQ(Bind(component)->GetLineNo(), 26);

  auto* transfer = new TOrderSession;
  transfer->iSessionType = stTransferIn;
  sessions->Add(transfer);
  EXPECT_EQ(Bind(transfer)->GetLineNo(), 2);
  Field(Line(Shared(), 22), "Name");
  Shared()->Loaded();
  EXPECT_EQ(Bind(transfer)->GetLineNo(), 22);

  auto* card = new TPayLine;
  card->PayLineType = pltCrCard;
  session->GetLines()->Add(card);
  TVwItem* vw = Bind(card);
  EXPECT_EQ(vw->GetLineNo(), 17);
  EXPECT_FALSE(vw->IsFieldAllowed("owner"));
  EXPECT_FALSE(vw->IsFieldAllowed("Track2"));
  EXPECT_FALSE(vw->IsFieldAllowed("state"));
  EXPECT_TRUE(vw->IsFieldAllowed("OriginalSum"));
}

TEST_F(ViewItems, EqualModifiersShowAsOneLineAndTheDishKeepsItsOwn) {
  Modi(dish, 500, 1);
  Modi(dish, 500, 2);
  TVwItem* vw = Bind(dish);
  ASSERT_NE(vw, nullptr);
  TModiItems* shown = dish->GetDisplayModifiers();
  ASSERT_EQ(shown->Count(), 1);
  EXPECT_EQ(shown->Modifier(0)->SrcModiCnt, 3);
  EXPECT_EQ(dish->GetModifiers()->Count(), 2);
  EXPECT_EQ(vw->CalcHeight(nullptr), 20 + 15);
  // State changes still reach the real modifiers.
  dish->SetState(disPrinted, true);
  EXPECT_EQ(dish->GetModifiers()->Modifier(1)->GetState(), disPrinted);
}

TEST_F(ViewItems, FlowingSubItemsFillRowsAndMarkTheLastOne) {
  for (int ident : {502, 503, 504}) Modifier(ident, "M" + std::to_string(ident), 40);
  for (int ident : {500, 501, 502, 503, 504}) Modi(dish, ident, 1);
  TVwItem* vw = Bind(dish);
  // Three elements of 30 fit in a cycle of 100: five modifiers take two rows.
  EXPECT_EQ(vw->CalcHeight(nullptr), 20 + 2 * 15);
  TModiItems* shown = dish->GetDisplayModifiers();
  ASSERT_EQ(shown->Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(shown->Modifier(i)->IsLastRow, i >= 3) << i;
}

TEST_F(ViewItems, PaintedSubItemsRecordTheirPlaceInTheRow) {
  for (int ident : {502, 503}) Modifier(ident, "M" + std::to_string(ident), 40);
  for (int ident : {500, 501, 502, 503}) Modi(dish, ident, 1);
  TVwItem* vw = Bind(dish);
  TRecordingCanvas canvas = PaintOn([&](TVisualComponent* s) { vw->Paint(0, 0, 200, 50, false, s, 1); });
  TModiItems* shown = dish->GetDisplayModifiers();
  const std::int32_t lefts[] = {20, 50, 80, 20};
  const std::int32_t tops[] = {20, 20, 20, 35};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(shown->Modifier(i)->PaintLeft, lefts[i]) << i;
    EXPECT_EQ(shown->Modifier(i)->PaintTop, tops[i]) << i;
    EXPECT_EQ(shown->Modifier(i)->PaintRight, lefts[i] + 100) << i;
  }
  const std::vector<std::string> texts = Texts(canvas);
  EXPECT_EQ(texts.front(), "Soup");
  EXPECT_NE(std::find(texts.begin(), texts.end(), "M503"), texts.end());
}

TEST_F(ViewItems, HiddenPaymentsAndCurrencyLines) {
  auto* tare = new TPayLine;
  tare->PayLineType = pltTare;
  tare->IsPrepay = true;
  session->GetLines()->Add(tare);
  EXPECT_FALSE(Bind(tare)->IsVisible());
  tare->IsPrepay = false;
  EXPECT_TRUE(Bind(tare)->IsVisible());

  auto* currency = new TCheckCurrLine;
  session->GetLines()->Add(currency);
  EXPECT_TRUE(Bind(currency)->IsVisible());
  currency->PutState(disDeleted);
  EXPECT_FALSE(Bind(currency)->IsVisible());
}

TEST_F(ViewItems, ColoursComeFromTheStateSchemeAndStayReadable) {
  TColorScheme* printed = Shared()->PrintedScheme();
  printed->Color = screen::TColor(0x00FF00);
  printed->FontColor = screen::TColor(0x000080);
  printed->SelColor = screen::TColor(0x000000);
  printed->SelFontColor = screen::TColor(0x000000);
  dish->PutState(disPrinted);
  TVwColors colors;
  Bind(dish)->GetColors("", false, colors);
  EXPECT_EQ(colors.Color, 0x00FF00);
  EXPECT_EQ(colors.FontColor, 0x000080);
  Bind(dish)->GetColors("", true, colors);
  EXPECT_EQ(colors.FontColor, 0xFFFFFF);  // black on black becomes white
  printed->Color = screen::TColor(0x123456);
  printed->FontColor = screen::TColor(0x123456);
  Bind(dish)->GetColors("", false, colors);
  EXPECT_EQ(colors.FontColor, 0);

  // A dish's sub-item never shows selected; a locked one takes the deleted selection.
  TModiItem* modi = Modi(dish, 500, 1);
  modi->PutState(disLocked);
  Shared()->DeletedScheme()->SelColor = screen::TColor(0x0000AA);
  Bind(modi)->GetColors("", false, colors);
  EXPECT_EQ(colors.Color, 0x0000AA);
  modi->PutState(disOpened);
  Shared()->ColorScheme()->Color = screen::TColor(0x00AA00);
  Bind(modi)->GetColors("", true, colors);
  EXPECT_EQ(colors.Color, 0x00AA00);
}

TEST_F(ViewItems, PostLineFollowsDishesWithSubItems) {
  Shared()->FormatKey = 7;
  TLineFormat* post = Line(Shared(), 10, 200, 5);
  Field(post, "Name");
  Shared()->Loaded();
  TVwItem* vw = Bind(dish);
  EXPECT_EQ(vw->CalcHeight(nullptr), 20);  // no sub-items: no post line
  Modi(dish, 500, 1);
  EXPECT_EQ(Bind(dish)->CalcHeight(nullptr), 20 + 15 + 5);
  post->SetEnabled(false);
  EXPECT_EQ(Bind(dish)->CalcHeight(nullptr), 20 + 15);
}

}  // namespace
}  // namespace vq::test

namespace vq::test {
namespace {

struct VoidFilter : TObject {
  void Suitable(TBasePanel*, TObject* obj, bool& suitable) {
    if (ObjectAs<TVoidItem>(obj)) suitable = false;
  }
};

TEST_F(ViewItems, AViewThatRefusesVoidsLeavesTheirRowsOut) {
  TCheckView view;
  view.SetBounds(0, 0, 300, 200);
  view.SetFormat(ReceiptFormatText());
  auto* voided = new TVoidItem;
  voided->SetSession(session);
  dish->GetVoids()->Add(voided);
  Modi(dish, 500, 1);
  auto* list = new TCheckItemList;
  list->AddItem(dish);
  view.SetItems(list);
  view.CalcItemPositions();
  EXPECT_EQ(view.Positions()[0].Height, 20 + 15 + 15);
  VoidFilter filter;
  view.OnSuitableObject = MethodOf<&VoidFilter::Suitable>(&filter);
  view.CalcItemPositions();
  EXPECT_EQ(view.Positions()[0].Height, 20 + 15);
}

TEST_F(ViewItems, TheGroupsDefaultModifierTakesLineTwentyFiveWhenTheFormatHasIt) {
  auto* scheme = AddNamed<TModiScheme>(schemes_, 60, "Soups");
  scheme->FStatus = rsActive;
  static_cast<TVQ7MenuItem*>(menu_->FindItem(100))->FModiScheme = 60;
  auto* detail = AddNamed<TModiSchemeDetail>(details_, 61, "Extras");
  detail->FModiScheme = 60;
  detail->FModiGroup = 40;
  detail->FDefaultModifier = 500;
  TModiItem* sauce = Modi(dish, 500, 1);
  EXPECT_EQ(Bind(sauce)->GetLineNo(), 6);
  Field(Line(Shared(), 25), "Name");
  EXPECT_EQ(Bind(sauce)->GetLineNo(), 25);
  sauce->ComboDishUNI = 3;  // a combo component's modifier is not shown
  EXPECT_FALSE(Bind(sauce)->IsVisible());
}

TEST_F(ViewItems, OrdersTakeTheirLineByFormatKeyAndMarkLateDeliveries) {
  EXPECT_EQ(Bind(&order)->GetLineNo(), 28);
  TVwItem* vw = GetVwItemForCheckItem(24, &order, nullptr);
  EXPECT_EQ(vw->GetLineNo(), 2);
  vw = GetVwItemForCheckItem(13, &order, nullptr);
  EXPECT_EQ(vw->GetLineNo(), 1);
  order.DeliveryTime = TDateTime{1.0};  // long past
  TVwColors colors;
  Bind(&order)->GetColors("DeliveryTime", false, colors);
  EXPECT_EQ(colors.FontColor, static_cast<std::int32_t>(0xFF000068u));
  Bind(&order)->GetColors("TableName", false, colors);
  EXPECT_NE(colors.FontColor, static_cast<std::int32_t>(0xFF000068u));
  EXPECT_FALSE(Bind(&order)->IsFieldAllowed("MainWaiter"));
}

}  // namespace
}  // namespace vq::test
