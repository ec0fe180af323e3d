// View items of award lines, notices and the reservation chart: which line
// format draws an item and how a progress field is coloured.
#include <gtest/gtest.h>

#include "check/checkbtn.h"
#include "check/custprops.h"
#include "check/noticepanelitems.h"
#include "check/ordbtn.h"
#include "check/orders.h"
#include "check/printchecks.h"
#include "check/reservechartitems.h"
#include "check/tasksett.h"
#include "checkview/awpenbtn.h"
#include "checkview/panelitemviews.h"
#include "domain/menu/menuitems.h"
#include "domain/staff/awards.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "viewfixture.h"

namespace vq::test {
namespace {

class PanelViews : public ViewFixture {
 protected:
  PanelViews() { RegisterPanelViewItems(); }
};

TEST_F(PanelViews, ChartCellsPickTheLineOfTheirSpan) {
  struct Case {
    int32_t sifr, span;
    bool reserved, paid;
    int line;
  };
  const Case cases[] = {
      {12, 0, false, false, 4},  // the table cell
      {0, 1, false, false, 5},   // a vacant hour
      {0, 1, true, false, 6},   {0, 1, true, true, 7},   {0, 3, true, false, 10}, {0, 3, true, true, 11},
      {0, 3, false, true, 11},  // paid counts before reserved
      {0, 15, true, false, 34}, {0, 15, true, true, 35}, {0, 16, true, true, 5},  {0, 0, true, true, 5},
  };
  for (const Case& c : cases) {
    TReserveChartPeriodItem cell;
    cell.Sifr = c.sifr;
    cell.Span = c.span;
    cell.Reserved = c.reserved;
    cell.Paid = c.paid;
    TVwItem* vw = GetVwItemForCheckItem(101, &cell, nullptr);
    ASSERT_NE(vw, nullptr);
    EXPECT_EQ(vw->ClassName(), "TVwReservChartPeriodItem");
    EXPECT_EQ(vw->GetLineNo(), c.line) << c.sifr << " " << c.span << c.reserved << c.paid;
  }
  FillLineKinds(101);
  EXPECT_EQ(LineKinds().Names[10], "rcltReserveCont3");
  EXPECT_EQ(LineKinds().Captions[10], "Reserve 3");
  EXPECT_EQ(LineKinds().Names[11], "rcltPaidCont3");

  TReserveChartLine line(12);
  EXPECT_EQ(GetVwItemForCheckItem(101, &line, nullptr)->GetLineNo(), 3);
  EXPECT_EQ(GetVwItemForCheckItem(101, line.GetItems()->Items(0), nullptr)->GetLineNo(), 4);
  for (int32_t i = 1; i < line.GetItems()->Count(); ++i)
    EXPECT_EQ(GetVwItemForCheckItem(101, line.GetItems()->Items(i), nullptr)->GetLineNo(), 5) << i;
}

TEST_F(PanelViews, NoticesAreWaiterMessageLines) {
  TNoticeItem notice;
  TVwItem* vw = GetVwItemForCheckItem(99, &notice, nullptr);
  ASSERT_NE(vw, nullptr);
  EXPECT_EQ(vw->ClassName(), "TVwNoticeItem");
  EXPECT_EQ(vw->GetLineNo(), 1);
  TWaiterMessage plain;
  TVwItem* other = GetVwItemForCheckItem(99, &plain, nullptr);
  EXPECT_TRUE(!other || other->ClassName() != "TVwNoticeItem") << "a plain message is no notice";
}

TEST_F(PanelViews, AwardProgressColours) {
  auto* types = NewCollection(kAwardsPenaltiesTypesRefNo, "AwardsPenaltiesTypes", TAwardsPenaltiesType::StaticClass());
  auto* shown = AddNamed<TAwardsPenaltiesType>(types, 1, "Sales bonus");
  AddNamed<TAwardsPenaltiesType>(types, 2, "Late fine")->FShowProgressBar = false;
  shown->FShowProgressBar = true;

  TAwardsPenaltiesItem award;
  award.Sifr = 1;
  award.FactorValue = TMoney(10000);
  TVwItem* vw = GetVwItemForCheckItem(93, &award, nullptr);
  ASSERT_NE(vw, nullptr);
  EXPECT_EQ(vw->ClassName(), "TVwAwardPenaltyBtnLine");
  EXPECT_EQ(vw->GetLineNo(), 1);
  struct Case {
    int64_t value, limit;
    std::int32_t color;
  };
  const Case cases[] = {
      {2900, 10000, 0x0000FF}, {3000, 10000, 0x00FFFF},  {8999, 10000, 0x00FFFF},
      {9000, 10000, 0x008000}, {15000, 10000, 0x008000}, {5000, 0, 0x1FFFFFFF},
  };
  for (const Case& c : cases) {
    award.Amount = TMoney(c.value);
    award.FactorValue = TMoney(c.limit);
    TVwColors colors;
    vw->GetColors("Amount;FactorValue", false, colors);
    EXPECT_EQ(colors.Color, c.color) << c.value << "/" << c.limit;
  }
  // A name that is no property leaves the item's own colours.
  TVwColors plain, odd;
  vw->GetColors("Amount", false, plain);
  vw->GetColors("Amount;NoSuchLimit", false, odd);
  EXPECT_EQ(odd.Color, plain.Color);

  EXPECT_TRUE(vw->IsFieldAllowed("Amount;FactorValue"));
  award.Sifr = 2;
  EXPECT_FALSE(vw->IsFieldAllowed("Amount;FactorValue")) << "the type shows no progress bar";
  EXPECT_TRUE(vw->IsFieldAllowed("Amount"));
}

TEST_F(PanelViews, ButtonLinesPickTheirLines) {
  TMcrCoupon coupon;
  TCouponBtnLine couponLine;
  EXPECT_EQ(GetVwItemForCheckItem(77, &couponLine, nullptr)->GetLineNo(), 1) << "no coupon: a shelter";
  couponLine.Coupon = &coupon;
  const std::pair<tCouponType, int> coupons[] = {{ctUnknown, 0},     {ctIdentGroup, 3}, {ctDishPrice, 7},
                                                 {ctParentIdent, 0}, {ctDialog, 2},     {ctOpenWeb, 2}};
  for (auto [type, line] : coupons) {
    coupon.CouponType = type;
    EXPECT_EQ(GetVwItemForCheckItem(77, &couponLine, nullptr)->GetLineNo(), line) << int(type);
  }

  ManualClock clock;
  clock.SetDate(TDateTime(46000.5));
  ScopedClock scoped(clock);
  TOrderControlBtnLine order;
  order.NominalTime = TDateTime(46000.5);
  TVwItem* vw = GetVwItemForCheckItem(71, &order, nullptr);
  ASSERT_NE(vw, nullptr);
  EXPECT_EQ(vw->ClassName(), "TVwOrderControlBtnLine");
  EXPECT_EQ(vw->GetLineNo(), 1) << "not past its nominal time";
  order.NominalTime = TDateTime(46000.4);
  EXPECT_EQ(vw->GetLineNo(), 3) << "past every threshold (none set)";
  order.EndTime = TDateTime(46000.45);
  EXPECT_EQ(vw->GetLineNo(), 3) << "a finished order needs a drawn line 4";

  // A tariff line's generated field reads its order's custom property.
  TTariffBtnLine tariff;
  TVwItem* tariffView = GetVwItemForCheckItem(59, &tariff, nullptr);
  ASSERT_NE(tariffView, nullptr);
  std::string text;
  tariffView->GetFieldValue(&tariff, "genRoom", text);
  EXPECT_EQ(text, "genRoom") << "no order: the field's own name";
  EXPECT_EQ(tariffView->GetPropInfo(&tariff, "genRoom", tkAny), nullptr);
  TOrder tariffOrder;
  tariffOrder.GetCustomProps()->SetValue("room", "Blue hall");
  TOrder::SetCurrentOrder(&tariffOrder);
  ScopeExit forget([] { TOrder::SetCurrentOrder(nullptr); });
  tariff.SetSetter(std::make_unique<TTaskSetterItem>(12));
  tariffView = GetVwItemForCheckItem(59, &tariff, nullptr);
  tariffView->GetFieldValue(&tariff, "genRoom", text);
  EXPECT_EQ(text, "Blue hall");
  EXPECT_NE(tariffView->GetPropInfo(&tariff, "genRoom", tkAny), nullptr);
  tariffView->GetFieldValue(&tariff, "genFloor", text);
  EXPECT_EQ(text, "genFloor");

  // A menu button reads what it lacks on its menu item.
  auto* soup = static_cast<TVQ7MenuItem*>(menu_->FindItem(100));
  TMenuItemBtnLine menuLine(soup);
  TVwItem* menuView = GetVwItemForCheckItem(92, &menuLine, nullptr);
  ASSERT_NE(menuView, nullptr);
  EXPECT_EQ(menuView->GetLineNo(), 1);
  EXPECT_NE(menuView->GetPropInfo(&menuLine, "Price", tkAny), nullptr) << "the line's own";
  EXPECT_NE(menuView->GetPropInfo(&menuLine, "PortionWeight", tkAny), nullptr) << "the menu item's";
  menuView->GetFieldValue(&menuLine, "Name", text);
  EXPECT_EQ(text, "Soup");
  menuLine.SetDishRestStr("3 left");
  EXPECT_EQ(menuView->GetLineNo(), 1) << "the shared format draws nothing on line 2";

  TCheckBtnLine check;
  TInventoryLine goods;
  EXPECT_EQ(GetVwItemForCheckItem(22, &check, nullptr)->ClassName(), "TVwCheckBtnLine");
  EXPECT_EQ(GetVwItemForCheckItem(74, &goods, nullptr)->GetLineNo(), 2);
  EXPECT_FALSE(GetVwItemForCheckItem(22, &check, nullptr)->IsFieldAllowed("iOrder"));
}

}  // namespace
}  // namespace vq::test
