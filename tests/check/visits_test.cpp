#include "check/visits.h"

#include <gtest/gtest.h>

#include "check/orders.h"
#include "check/ordersessions.h"
#include "checkrefs_fixture.h"
#include "core/values/longset.h"
#include "domain/halls/restaurants.h"
#include "domain/periphery/guests.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

TOrder* AddVisitOrder(TVisit& visit, int32_t ident, TOrderFlags flags = {}, int64_t unclosedPrepay = 0) {
  auto* order = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(ident));
  order->SetFlags(flags);
  order->UnClosedPrepaySum = TMoney(unclosedPrepay);
  return order;
}

std::string Mnemonics(const TVisit& visit) {
  std::string text;
  for (int32_t i = 0; i < visit.GetGuests()->GetCount(); ++i) {
    const TGuest* guest = visit.GetGuests()->GetGuest(i);
    if (!text.empty()) text += ",";
    text += std::to_string(guest->GetIdent()) + ":" + guest->Mnemonic.Value();
  }
  return text;
}

TEST(Visits, StartGuestCountAddsAndRemovesGuestsBySeat) {
  TVisit visit;
  struct Step {
    int32_t count;
    int32_t guests;
    const char* mnemonics;  // checked when not null
  };
  const Step steps[] = {{3, 3, "1:1,2:2,3:3"}, {1, 1, "1:1"}, {300, 255, nullptr}, {-4, 0, ""}, {2, 2, "1:1,2:2"}};
  for (const auto& s : steps) {
    visit.SetStartGuestCnt(s.count);
    EXPECT_EQ(visit.GetStartGuestCnt(), s.count);
    EXPECT_EQ(visit.GetGuests()->GetCount(), s.guests) << s.count;
    if (s.mnemonics) {
      EXPECT_EQ(Mnemonics(visit), s.mnemonics) << s.count;
    }
  }
  EXPECT_EQ(visit.GetGuests()->GetGuest(2), nullptr);
  EXPECT_EQ(visit.GetGuests()->GetGuest(-1), nullptr);
}

TEST(Visits, ClosedSeatsLowerTheGuestCount) {
  TVisit visit;
  visit.SetStartGuestCnt(4);
  visit.GetSeatsClosed()->Include(2);
  visit.GetSeatsClosed()->Include(4);
  EXPECT_EQ(visit.GetGuestCnt(), 2);
  TLongSet256 none;
  visit.SetSeatsClosed(&none);
  EXPECT_EQ(visit.GetGuestCnt(), 4);
}

TEST(Visits, PaidWhenEveryOrderIsPaidOrAnEmptyCalculationVisit) {
  struct Case {
    std::vector<TOrderFlags> orders;
    bool paid;
  };
  const Case cases[] = {
      {{}, true},
      {{{ofPaid}}, true},
      {{{ofEmpty}}, true},
      {{{}}, false},
      {{{ofPaid}, {}}, false},
      {{{ofCalcVisit, ofEmpty}, {ofPaid}}, true},
      {{{ofCalcVisit}}, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TVisit visit;
    int32_t ident = 256;
    for (TOrderFlags flags : cases[i].orders) AddVisitOrder(visit, ident += 256, flags);
    EXPECT_EQ(visit.GetPaid(), cases[i].paid) << i;
  }
}

TEST(Visits, NameIsTheLowSixteenBitsOfTheIdent) {
  const std::pair<int32_t, const char*> cases[] = {{65541, "5"}, {7, "7"}, {65536, "0"}, {131071, "65535"}};
  for (auto [ident, name] : cases) EXPECT_EQ(TVisit(ident).GetVisitName(), name) << ident;
}

TEST(Visits, LeavingFinishedClearsTheQuitData) {
  TVisit visit;
  visit.SetFinished(vfFinished);
  visit.iQuitCommonShift = 12;
  visit.QuitTime = TDateTime(45000.5);
  visit.SetFinished(vfFinished);
  EXPECT_EQ(visit.iQuitCommonShift, 12);
  visit.SetFinished(vfReservation);
  EXPECT_EQ(visit.iQuitCommonShift, 0);
  EXPECT_EQ(visit.QuitTime.Value(), 0);
  visit.iQuitCommonShift = 3;
  visit.SetFinished(vfNone);
  EXPECT_EQ(visit.iQuitCommonShift, 3);
}

TEST(Visits, TheGuestListIsFixed) {
  TVisit visit;
  tGuests other;
  EXPECT_THROW(visit.SetGuests(&other), EAssertionFailed);
  EXPECT_NO_THROW(visit.SetGuests(visit.GetGuests()));
}

TEST(Visits, AssignCopiesGuestsButNotOrders) {
  TVisit source(9);
  source.SetStartGuestCnt(2);
  source.GetGuests()->GetGuest(1)->CardCode = "C-77";
  AddVisitOrder(source, 256);
  TVisit copy;
  copy.Assign(&source);
  EXPECT_EQ(Mnemonics(copy), "1:1,2:2");
  EXPECT_EQ(copy.GetGuests()->GetGuest(1)->CardCode, "C-77");
  EXPECT_EQ(copy.OrderCount(), 0);
  EXPECT_TRUE(copy.AnyGuestHasCard());
  EXPECT_FALSE(TVisit().AnyGuestHasCard());
}

TEST(Visits, OrdersMadeThroughTheListBelongToTheVisit) {
  TVisit visit(70000);
  TOrder* second = AddVisitOrder(visit, 512);
  TOrder* first = AddVisitOrder(visit, 256);
  EXPECT_EQ(visit.GetOrder(0), first);
  EXPECT_EQ(visit.GetOrder(1), second);
  EXPECT_EQ(visit.GetOrder(2), nullptr);
  EXPECT_EQ(first->GetVisit(), &visit);
  EXPECT_EQ(visit.GetOrderByIdent(512), second);
  EXPECT_EQ(visit.GetOrderByIdent(768), nullptr);
  EXPECT_EQ(visit.GetItemIdent(nullptr), 0);
  second->Free();
  EXPECT_EQ(visit.OrderCount(), 1);
}

TEST(Visits, StringRoundTripKeepsGuestsAndOrdersAndFreesOldOrders) {
  TVisit source(65541);
  source.SetStartGuestCnt(3);
  source.GetGuests()->GetGuest(0)->Holder = "Ann";
  source.GetGuests()->GetGuest(2)->MaxCreditSum = TMoney(12345);
  source.GetSeatsClosed()->Include(2);
  source.StartTime = TDateTime(46000.25);
  source.ReservState = rsReserv;
  source.ReservFlags = TReservFlags{rfChanged, rfReserved2};
  source.SetFinished(vfReservation);
  source.VisitExtraInfoToSave = String100("VIP");
  TOrder* order = AddVisitOrder(source, 256, {ofPaid, ofDelivery});
  order->TableID = 12;
  order->PriceListSum = TMoney(2500);
  order->GetOtherWaiters()->AddValues(std::vector<int32_t>{7});
  order->GetReturnData()->ReturnReasonID = 4;
  const std::string text = source.SaveToString();

  TVisit loaded;
  AddVisitOrder(loaded, 1024);
  loaded.LoadFromString(text);
  EXPECT_EQ(loaded.GetIdent(), 65541);
  EXPECT_EQ(Mnemonics(loaded), "1:1,2:2,3:3");
  EXPECT_EQ(loaded.GetGuests()->GetGuest(0)->Holder, "Ann");
  EXPECT_EQ(loaded.GetGuests()->GetGuest(2)->MaxCreditSum.Value(), 12345);
  EXPECT_EQ(loaded.GetGuestCnt(), 2);
  EXPECT_EQ(loaded.GetFinished(), vfReservation);
  EXPECT_TRUE(loaded.ReservFlags == (TReservFlags{rfChanged, rfReserved2}));
  EXPECT_EQ(loaded.GetGUIDString(), source.GetGUIDString());
  ASSERT_EQ(loaded.OrderCount(), 1);
  TOrder* copy = loaded.GetOrder(0);
  EXPECT_EQ(copy->GetIdent(), 256);
  EXPECT_EQ(copy->GetVisit(), &loaded);
  EXPECT_TRUE(copy->HasFlag(ofDelivery));
  EXPECT_EQ(copy->PriceListSum.Value(), 2500);
  EXPECT_EQ(copy->GetOtherWaiters()->GetCount(), 1);
  EXPECT_EQ(copy->GetReturnData()->ReturnReasonID, 4);
  EXPECT_EQ(copy->GetGuidString(), order->GetGuidString());
  EXPECT_EQ(loaded.SaveToString(), text);
}

class VisitRefs : public CheckRefsFixture {};

TEST_F(VisitRefs, CaptionShowsStartOrdersGuestTypeGuestsAndExtraInfo) {
  TReferentCollection* types = NewCollection(kGuestTypesRefNo, "GUESTTYPES", TGuestsType::StaticClass());
  AddNamed<TGuestsType>(types, 4, "Regular");
  TVisit visit;
  visit.StartTime = EncodeDateTime(2026, 12, 14, 9, 5, 0, 0);
  visit.GuestType = 4;
  visit.SetStartGuestCnt(3);
  visit.VisitExtraInfoToSave = String100("VIP");
  AddVisitOrder(visit, 256);
  AddVisitOrder(visit, 512);
  std::string caption;
  visit.GetCaption(caption);
  EXPECT_EQ(caption, "09:05/2 Regular(3)VIP");
  visit.GuestType = 0;
  EXPECT_EQ(visit.GetVisitCaption(), "09:05/2 (3)VIP");
}

TEST_F(VisitRefs, MaxCreditSumCountsOpenSeatsOfTheFirstThirtyTwoAndOtherOrdersPrepayments) {
  TReferentCollection* cards =
      NewCollection(kEntranceCardTypesRefNo, "ENTRANCECARDTYPES", TEntranceCardType::StaticClass());
  auto* card = AddNamed<TEntranceCardType>(cards, 3, "Gold");
  card->FLimitAmountAt = TMoney(50000);
  TVisit visit;
  visit.SetStartGuestCnt(40);
  auto guest = [&](int32_t seat) { return visit.GetGuests()->GetGuest(seat - 1); };
  guest(1)->IntfID = 1, guest(1)->MaxCreditSum = TMoney(1000);
  guest(2)->EntranceCardType = 3;                            // the card type's limit
  guest(3)->IntfID = 1, guest(3)->MaxCreditSum = TMoney(7);  // closed seat
  guest(4)->MaxCreditSum = TMoney(99);                       // no interface, no card
  guest(5)->EntranceCardType = 8;                            // missing card type
  guest(32)->IntfID = 1, guest(32)->MaxCreditSum = TMoney(200);
  guest(33)->IntfID = 1, guest(33)->MaxCreditSum = TMoney(100000);  // beyond 32 seats
  visit.GetSeatsClosed()->Include(3);
  TOrder* first = AddVisitOrder(visit, 256, {}, 300);
  TOrder* calc = AddVisitOrder(visit, 512, {ofCalcVisit}, 20);
  const int64_t seats = 1000 + 50000 + 200;
  EXPECT_EQ(visit.GetMaxCreditSum().Value(), seats + 320);
  EXPECT_EQ(visit.GetMaxCreditSumExcept(first).Value(), seats + 20);
  // A calculation-visit order excepted counts as none.
  EXPECT_EQ(visit.GetMaxCreditSumExcept(calc).Value(), seats + 320);
}

TEST(Visits, MaxCreditSumOverflowRaises) {
  TVisit visit;
  AddVisitOrder(visit, 256, {}, INT64_MAX);
  AddVisitOrder(visit, 512, {}, 1);
  EXPECT_THROW(visit.GetMaxCreditSum(), EIntOverflow);
}

}  // namespace
}  // namespace vq::test
