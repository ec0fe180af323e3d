// New check items through the factory: author, session, seat and the
// kind's own start; charge lines with their dish; where a discount applies.
#include "check/checkfactory.h"

#include <gtest/gtest.h>

#include <memory>

#include "check/dishes.h"
#include "domain/money/discounts.h"
#include "pricedmenu_fixture.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

class Factory : public PricedMenu {
 protected:
  Factory() {
    discounts = NewCollection(kDiscountsRefNo, "DISCOUNTS", TDiscount::StaticClass());
    AddNamed<TDiscount>(discounts, 80, "Regulars", 8)->FFlags = TDiscountFlags{dfOnSeat};
    auto* service = AddNamed<TDiscount>(discounts, 81, "Service", 9);
    service->FFlags = TDiscountFlags{dfOnOrder};
    service->FMode = dmMarkup;
    service->FChargeMenuItem = TLinkToVQ7MenuItemUsual(301);
  }
  TReferentCollection* discounts = nullptr;
};

TEST_F(Factory, ItemsGetTheirAuthorSessionAndSeat) {
  static_cast<TVQ7MenuItem*>(menu_->FindItem(100))->FTaxDishType = TLinkToTaxDishType(4);
  auto factory = CreateCheckItemFactory(21, session);
  auto* dish = ObjectAs<TDish>(factory->CreateItem(TDish::StaticClass(), 100, 2));
  ASSERT_NE(dish, nullptr);
  EXPECT_EQ(session->GetLines()->IndexOf(dish), 0);
  EXPECT_EQ(dish->GetSession(), session);
  EXPECT_EQ(dish->Seat, 2);
  EXPECT_EQ(dish->iCreator, 21);
  EXPECT_EQ(dish->iAuthor, 21);
  EXPECT_TRUE(dish->GetModified());
  EXPECT_EQ(dish->iTaxDishType, 4);
  EXPECT_NE(dish->CreationDateTime.Value(), 0);
  dish->SetSrcQuantity(TQuantity(1000));
  dish->Recalc(true);
  EXPECT_EQ(dish->PRListSum.Value(), 600);

  // Sub-items stay with the caller.
  std::unique_ptr<TCheckItem> modifier(factory->CreateItem(TModiItem::StaticClass(), 500, 0));
  EXPECT_EQ(session->GetLines()->Count(), 1);
  EXPECT_EQ(modifier->iAuthor, 21);

  auto* discount = ObjectAs<TDiscountItem>(factory->CreateItem(TDiscountItem::StaticClass(), 80, 2));
  ASSERT_NE(discount, nullptr);
  EXPECT_EQ(discount->Localization, chlOrderSeat);
  EXPECT_NE(discount->CreateTime.Value(), 0);
}

TEST_F(Factory, AChargeLineComesWithItsDish) {
  EXPECT_EQ(CodeOf([&] { CreateCheckItem(tChargeLine::StaticClass(), 80, 21, 0, session); }), 3446);
  EXPECT_EQ(session->GetLines()->Count(), 0) << "nothing is created for a refused charge";
  auto* charge = ObjectAs<tChargeLine>(CreateCheckItem(tChargeLine::StaticClass(), 81, 21, 0, session));
  ASSERT_NE(charge, nullptr);
  EXPECT_EQ(charge->Localization, chlOrder);
  TDish* dish = charge->GetChargeDish();
  ASSERT_NE(dish, nullptr);
  EXPECT_EQ(dish->Sifr, 301);
  EXPECT_EQ(dish->GetChargeLine(), charge);
  EXPECT_EQ(dish->GetSrcQuantity().Value(), 1000);
  EXPECT_EQ(session->GetLines()->Count(), 2);
}

TEST_F(Factory, WhereADiscountApplies) {
  auto* seat = static_cast<TDiscount*>(discounts->FindItem(80));
  auto* order = static_cast<TDiscount*>(discounts->FindItem(81));
  struct Case {
    const TDiscount* discount;
    uint8_t seat;
    bool oneOrder;
    TChargeLocalization where;
  };
  const Case cases[] = {
      {seat, 2, true, chlOrderSeat}, {seat, 2, false, chlVisitSeat}, {seat, 0, true, chlNone},
      {order, 0, true, chlOrder},    {order, 3, false, chlVisit},    {nullptr, 1, true, chlNone},
  };
  for (const Case& c : cases) {
    sessions->OneOrder = c.oneOrder;
    EXPECT_EQ(DiscountLocalization(sessions, c.discount, c.seat), c.where) << int(c.seat) << c.oneOrder;
  }
  EXPECT_EQ(DiscountLocalization(nullptr, seat, 2), chlOrderSeat);
}

}  // namespace
}  // namespace vq::test
