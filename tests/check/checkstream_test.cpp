// A whole stored check: the visit string (guests and orders) and the order
// sessions string, loaded into a fresh model, bound, and written back.
#include <gtest/gtest.h>

#include "check/coupons.h"
#include "check/dishes.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/printchecks.h"
#include "check/unigen.h"
#include "check/visits.h"
#include "checktestkinds.h"
#include "core/values/longset.h"
#include "storedcheck.h"

namespace vq::test {
namespace {

TEST(StoredCheck, AStoredCheckLoadsBindsAndAnswersItsTotals) {
  const StoredCheck stored = MakeStoredCheck();
  LoadedCheck check(stored);
  // Totals as the station stored them.
  EXPECT_EQ(check.order->PriceListSum.Value(), 3650);
  EXPECT_EQ(check.order->GetUnpaidSum().Value(), 2300);
  EXPECT_EQ(check.order->DiscountSum.Value(), 350);
  EXPECT_EQ(check.order->GetCOT(), 5);
  EXPECT_EQ(check.order->iLastUser, 21);
  EXPECT_FALSE(check.visit.GetPaid());
  EXPECT_EQ(check.visit.GetGuestCnt(), 2);
  EXPECT_TRUE(check.order->IsSeatClosed(3));
  EXPECT_EQ(check.sessions->Visit, 65541);
  EXPECT_EQ(check.sessions->GetLineCount(), 7);  // six dishes and the charge line

  // Links stored as UNIs resolve.
  auto* soup = check.Find<TDish>(10);
  ASSERT_NE(soup, nullptr);
  EXPECT_EQ(soup->GetQuantity().Value(), 1500);
  EXPECT_EQ(soup->GetModifiers()->Count(), 2);
  auto* salt = ObjectAs<TModiItem>(soup->GetModifiers()->CheckItem(0));
  EXPECT_EQ(salt->GetDish(), soup);
  EXPECT_EQ(salt->GetSession(), check.sessions->Session(0));
  auto* discount = ObjectAs<TDiscountItem>(soup->GetDiscounts()->CheckItem(0));
  EXPECT_EQ(discount->GetSession(), check.sessions->Session(1));  // made in the second session
  EXPECT_EQ(discount->GetDish(), soup);
  auto* combo = check.Find<TDish>(20);
  EXPECT_EQ(combo->GetComboItems()->Count(), 2);
  EXPECT_EQ(check.Find<TDish>(22)->GetComboModifier(), combo->GetModifiers()->CheckItem(0));
  auto* chargeDish = check.Find<TDish>(32);
  EXPECT_EQ(chargeDish->GetChargeLine(), check.Find(31));
  EXPECT_NE(chargeDish->GetChargeLine(), nullptr);
  EXPECT_EQ(check.Find(999), nullptr);

  // The card reader's offers come back in their own lists, of their own classes.
  ASSERT_EQ(check.sessions->GetMcrPays()->Count(), 1);
  auto* offered = ObjectAs<TMcrPay>(check.sessions->GetMcrPays()->CheckItem(0));
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(offered->GetMaxAmount().Value(), 5000);
  EXPECT_EQ(offered->Owner, "Guest");
  ASSERT_EQ(check.sessions->GetMcrCoupons()->Count(), 1);
  auto* coupon = ObjectAs<TModifyOrderCoupon>(check.sessions->GetMcrCoupons()->CheckItem(0));
  ASSERT_NE(coupon, nullptr);
  EXPECT_TRUE(coupon->ClearMCRPayments);
  EXPECT_EQ(coupon->GetName(), "Clear payments");
  EXPECT_TRUE(coupon->GetEnabled());

  // States a stored check does not hold: the printed session's lines and
  // their sub-items are printed; the other session stays open.
  EXPECT_EQ(check.sessions->Session(0)->GetState(), disPrinted);
  EXPECT_EQ(soup->GetState(), disPrinted);
  EXPECT_EQ(salt->GetState(), disPrinted);
  EXPECT_EQ(soup->GetVoids()->CheckItem(0)->GetState(), disPrinted);
  EXPECT_EQ(chargeDish->GetState(), disOpened);

  // Written back, both strings are the bytes that were read.
  EXPECT_EQ(check.visit.SaveToString(), stored.visit);
  EXPECT_EQ(check.sessions->SaveToString(), stored.sessions);

  // The check's items are all positive: new ones start below zero.
  EXPECT_EQ(check.sessions->GetUNIGenerator().NewUNI(TDish::StaticClass(), 256), -100);
}

TEST(StoredCheck, TruncatedOrFlippedStringsFailWithoutHalfBoundItems) {
  const StoredCheck stored = MakeStoredCheck();
  int refused = 0;
  for (size_t cut = 0; cut < stored.sessions.size(); cut += 7) {
    TOrderSessions sessions;
    try {
      sessions.LoadFromString(stored.sessions.substr(0, cut));
    } catch (const std::exception&) {
      ++refused;
      EXPECT_EQ(sessions.Count(), 0) << cut;
    }
  }
  EXPECT_GT(refused, 0);
  for (size_t i = 0; i < stored.sessions.size(); i += 3) {
    std::string flipped = stored.sessions;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    TOrderSessions sessions;
    try {
      sessions.LoadFromString(flipped);
      sessions.GetLineCount();
    } catch (const std::exception&) {
      EXPECT_EQ(sessions.Count(), 0) << i;
    }
  }
  for (size_t cut = 0; cut < stored.visit.size(); cut += 5) {
    TVisit visit;
    try {
      visit.LoadFromString(stored.visit.substr(0, cut));
    } catch (const std::exception&) {
    }
    visit.GetPaid();  // whatever was read stays consistent
  }
}

TEST(StoredCheck, AClassOutsideTheCheckClassesIsRefused) {
  TOrderSessions sessions;
  auto* session = new TOrderSession;
  session->SetUNI(1);
  sessions.Add(session);
  auto* dish = new TDish;
  dish->SetUNI(2);
  session->GetLines()->Add(dish);
  auto* alien = new TTestAlienLine;
  alien->SetUNI(3);
  session->GetLines()->AddItem(alien);
  const std::string text = sessions.SaveToString();
  TOrderSessions loaded;
  try {
    loaded.LoadFromString(text);
    ADD_FAILURE() << "loaded";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Class TTestAlienLine not found"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(loaded.Count(), 0);
}

}  // namespace
}  // namespace vq::test
