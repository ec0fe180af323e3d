#include "check/orders.h"
#include "check/dishes.h"

#include <gtest/gtest.h>

#include "check/ordersessions.h"
#include "check/visits.h"
#include "checkrefs_fixture.h"
#include "core/values/longset.h"
#include "domain/halls/halls.h"
#include "domain/halls/operations.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/modifiers.h"
#include "domain/staff/employees.h"
#include "rtl/clock.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

TOrder* AddOrder(TVisit& visit, int32_t ident) {
  return static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(ident));
}

TEST(Orders, OrderTypeComesFromTheAttachedSessionsAndDefaults) {
  TOrder order;
  EXPECT_EQ(order.GetCOT(), TOrder::kDefaultCOT);
  order.SetCOT(7);
  order.SetDefaulter(2);
  order.SetStartService(TDateTime(100));
  EXPECT_EQ(order.GetCOT(), 7);
  auto* sessions = new TOrderSessions;
  order.SetSessions(sessions);
  EXPECT_EQ(order.GetCOT(), TOrder::kDefaultCOT);
  sessions->COT = 5;
  sessions->Defaulter = 9;
  sessions->StartService = TDateTime(200);
  sessions->SetBySeats(true);
  EXPECT_EQ(order.GetCOT(), 5);
  EXPECT_EQ(order.GetDefaulter(), 9);
  EXPECT_EQ(order.GetStartService().Value(), 200);
  EXPECT_TRUE(order.GetCalcBySeats());
  EXPECT_TRUE(sessions->OrderFlags.Contains(ofCalcBySeats));
  EXPECT_EQ(order.GetRoot(), sessions);
  order.FreeSessions();
  EXPECT_EQ(order.GetCOT(), 7);
  EXPECT_EQ(order.GetDefaulter(), 2);
}

TEST(Orders, PaidReadsEmptyOrPaid) {
  struct Case {
    TOrderFlags flags;
    bool paid, paidNoEmpty;
  };
  const Case cases[] = {
      {{}, false, false}, {{ofEmpty}, true, false}, {{ofPaid}, true, true}, {{ofEmpty, ofPaid}, true, true}};
  for (const auto& c : cases) {
    TOrder order;
    order.SetFlags(c.flags);
    EXPECT_EQ(order.GetValue("Paid", -1), c.paid) << c.flags.Bits();
    EXPECT_EQ(order.GetValue("PaidNoEmpty", -1), c.paidNoEmpty) << c.flags.Bits();
    EXPECT_EQ(order.GetValue("UnPaid", -1), !c.paid) << c.flags.Bits();
  }
}

TEST(Orders, FlagPropertiesReadTheirBits) {
  const std::pair<const char*, tOrderFlag> cases[] = {
      {"Locked", ofLock},           {"IsEmpty", ofEmpty},           {"PartClosed", ofPartClosed},
      {"IsCalcVisit", ofCalcVisit}, {"IsQuickCheck", ofQuickCheck}, {"ReturnExists", ofPurchaseExists},
      {"IsDelivery", ofDelivery},   {"DosingExists", ofDosing},     {"Inverted", ofInverted}};
  for (auto [name, flag] : cases) {
    TOrder order;
    EXPECT_EQ(order.GetValue(name, -1), 0) << name;
    order.SetFlags(TOrderFlags{flag});
    EXPECT_EQ(order.GetValue(name, -1), 1) << name;
  }
  TOrder order;
  order.SetFlags(TOrderFlags::FromBits(0xFFFFFFFF));
  EXPECT_FALSE(order.GetFlag(32));
  EXPECT_TRUE(order.GetFlag(31));
  // The drawable state does not answer an order's PartClosed.
  order.SetFlags({});
  order.PutState(disPartClosed);
  EXPECT_EQ(order.GetValue("PartClosed", -1), 0);
}

TEST(Orders, FlagsOfAVisitOutsideACollectionAreTheOrdersOwn) {
  TVisit visit(1);
  TOrder* order = AddOrder(visit, 256);
  auto* sessions = new TOrderSessions;
  order->SetSessions(sessions);
  order->SetFlags({ofPaid});
  EXPECT_TRUE(order->HasFlag(ofPaid));
  EXPECT_TRUE(sessions->OrderFlags.Contains(ofPaid));
}

TEST(Orders, IdentAboveTheLimitIsRefused) {
  TVisit visit(1);
  TOrder* order = AddOrder(visit, 256);
  EXPECT_EQ(CodeOf([&] { order->SetIdent(131072); }), 2204);
  EXPECT_EQ(order->GetIdent(), 256);
  order->SetIdent(131071);
  EXPECT_EQ(order->GetOrderNumber(), 511);
  EXPECT_EQ(visit.GetOrderByIdent(131071), order);
}

TEST(Orders, ReidentifiedOrdersStaySortedInTheirVisit) {
  TVisit visit(1);
  TOrder* a = AddOrder(visit, 256);
  TOrder* b = AddOrder(visit, 512);
  a->SetIdent(768);
  EXPECT_EQ(visit.GetOrder(0), b);
  EXPECT_EQ(visit.GetOrder(1), a);
}

TEST(Orders, FullIdentHoldsTheVisitHighAndTheOrderLow) {
  TVisit visit(-2);
  TOrder* order = AddOrder(visit, 513);
  EXPECT_EQ(uint64_t(order->GetFullIdent()), 0xFFFFFFFE00000201ull);
  TOrder alone;
  alone.SetIdent(9);
  EXPECT_EQ(alone.GetFullIdent(), 9);
}

TEST(Orders, FindOrderAnswersTheProcessWideOrderWhateverIsAsked) {
  EXPECT_EQ(TOrder::FindOrder(0x0000000500000100, 0), nullptr) << "none until sample data sets one";
  TVisit visit(5);
  TOrder* order = AddOrder(visit, 256);
  TOrder::SetCurrentOrder(order);
  for (int64_t key : {order->GetFullIdent(), int64_t(0), int64_t(12345)}) EXPECT_EQ(TOrder::FindOrder(key, 1), order);
  TOrder::SetCurrentOrder(nullptr);
}

TEST(Orders, NamesFollowDeliveryQuickCheckFinishedAndCalculationVisit) {
  struct Case {
    TOrderFlags flags;
    bool finished;
    std::string stored, prefix;
    int32_t seq;
    std::string expected;
  };
  const Case cases[] = {
      {{ofDelivery}, false, "", "D", 17, "D17"},    {{ofDelivery}, false, "Home", "D", 17, "Home"},
      {{ofQuickCheck}, false, "", "", 0, "Q-7"},    {{}, true, "", "", 0, "5/2"},
      {{ofCalcVisit}, false, "", "", 0, "Visit 5"}, {{}, false, "", "", 0, "5/2"},
  };
  for (const auto& c : cases) {
    TVisit visit(65541);
    TOrder* order = AddOrder(visit, 512);
    order->SetFlags(c.flags);
    order->FinishedService = c.finished;
    order->SetOrderName(c.stored);
    order->OrderPrefix = c.prefix;
    order->SeqNumber = c.seq;
    order->SetTableName("Q-7");
    EXPECT_EQ(order->GetOrderName(), c.expected) << c.expected;
  }
  TVisit visit(65541);
  EXPECT_EQ(AddOrder(visit, 768)->GetOrderImageName(), "5_3.bmp");
}

TEST(Orders, DurationCountsWholeSecondsOfService) {
  struct Case {
    TDateTime start, end;
    int64_t seconds;
  };
  const Case cases[] = {
      {EncodeDateTime(2026, 1, 1, 12, 0, 0, 0), EncodeDateTime(2026, 1, 1, 12, 1, 30, 900), 90},
      {EncodeDateTime(2026, 1, 1, 23, 0, 0, 0), EncodeDateTime(2026, 1, 2, 1, 0, 0, 0), 7200},
      {TDateTime(0), EncodeDateTime(2026, 1, 1, 12, 0, 0, 0), 0},
      {EncodeDateTime(2026, 1, 1, 12, 0, 0, 0), TDateTime(0), 0},
  };
  for (const auto& c : cases) {
    TOrder order;
    order.SetStartService(c.start);
    order.EndService = c.end;
    order.SetDuration(5);
    EXPECT_EQ(order.GetDuration(), c.seconds);
  }
}

class OrderClock : public ::testing::Test {
 protected:
  TDateTime now = EncodeDateTime(2026, 12, 14, 15, 0, 0, 0);
  ScopedDate date{now};
};

TEST_F(OrderClock, BanquetStateOfReservations) {
  struct Case {
    TVisitFinished finished;
    TDateTime start;
    bool unprinted;
    TBanquetState state;
  };
  const Case cases[] = {
      {vfNone, EncodeDateTime(2026, 12, 16, 10, 0, 0, 0), false, bsNoBanquet},
      {vfReservation, EncodeDateTime(2026, 12, 15, 10, 0, 0, 0), false, bsFutureBanquet},
      {vfReservation, EncodeDateTime(2026, 12, 14, 19, 0, 0, 0), false, bsActiveBanquet},
      {vfReservation, EncodeDateTime(2026, 12, 14, 19, 0, 0, 0), true, bsTodayBanquet},
  };
  for (const auto& c : cases) {
    TVisit visit(1);
    visit.SetFinished(c.finished);
    visit.StartTime = c.start;
    TOrder* order = AddOrder(visit, 256);
    if (c.unprinted) order->SetFlags({ofUnprintedExists});
    EXPECT_EQ(order->GetBanquetState(), c.state) << int(c.state);
  }
}

TEST_F(OrderClock, DessertOpenTimeAndReservationFollowTheClock) {
  TVisit visit(1);
  TOrder* order = AddOrder(visit, 256);
  EXPECT_FALSE(order->GetDessert());
  order->DessertDateTime = now;
  EXPECT_TRUE(order->GetDessert());
  order->DessertDateTime = now + 1.0 / MinsPerDay;
  EXPECT_FALSE(order->GetDessert());

  EXPECT_EQ(order->GetOpenTimeDuration().Value(), 0);
  order->OpenTime = now - 0.5;
  EXPECT_DOUBLE_EQ(order->GetOpenTimeDuration().Value(), 0.5);
  order->FinishedService = true;
  order->EndService = now - 0.25;
  EXPECT_DOUBLE_EQ(order->GetOpenTimeDuration().Value(), 0.25);

  visit.ReservState = rsReserv;
  visit.StartTime = now - 1.0 / HoursPerDay;
  visit.ReservDuration = 90;
  EXPECT_TRUE(order->IsReservationActive());
  visit.ReservDuration = 30;
  EXPECT_FALSE(order->IsReservationActive());
}

TEST(Orders, PackedWaitersAndTablesReadFourZeroBytesAsEmpty) {
  TOrder order;
  order.GetOtherWaiters()->AddValues(std::vector<int32_t>{5});
  order.SetOtherWaitersString(std::string(4, '\0'));
  EXPECT_EQ(order.GetOtherWaiters()->GetCount(), 0);
  const std::string two("\x03\0\0\0\x09\0\0\0", 8);
  order.SetExtraTablesString(two);
  EXPECT_EQ(order.GetExtraTables()->GetCount(), 2);
  EXPECT_EQ(order.GetExtraTablesString(), two);
  EXPECT_EQ(order.GetExtraTables()->GetValue(0, 1), 9);
}

TEST(Orders, VisitTextsWithoutAVisitAreFixed) {
  TOrder order;
  EXPECT_EQ(order.GetGuestType(), "Guest type");
  EXPECT_EQ(order.GetVisitExtraInfo(), "VisitExtraInfo");
  EXPECT_EQ(order.GetVisitOtherInfo(), "VisitOtherInfo");
  EXPECT_EQ(order.GetGuestsCount(), 0);
  EXPECT_EQ(order.GetUVN(), 0);
  TVisit visit(33);
  visit.SetStartGuestCnt(2);
  visit.GetGuests()->GetGuest(0)->CardCode = "77";
  visit.GetGuests()->GetGuest(0)->IntfID = 4;
  visit.GetGuests()->GetGuest(0)->Holder = "First";
  TOrder* inVisit = AddOrder(visit, 256);
  EXPECT_EQ(inVisit->GetGuestCardCode(), "77");
  EXPECT_EQ(inVisit->GetGuestIntfId(), 4);
  EXPECT_EQ(inVisit->GetGuestHolder(), "First");
  visit.Holder = String35("Visit holder");
  EXPECT_EQ(inVisit->GetGuestHolder(), "Visit holder");
  EXPECT_EQ(inVisit->GetGuestsCount(), 2);
  EXPECT_EQ(inVisit->GetUVN(), 33);
}

TEST(Orders, SeatsClosedInTheVisitOrTheSessions) {
  TVisit visit(1);
  TOrder* order = AddOrder(visit, 256);
  visit.GetSeatsClosed()->Include(2);
  EXPECT_TRUE(order->IsSeatClosed(2));
  EXPECT_FALSE(order->IsSeatClosed(3));
  auto* sessions = new TOrderSessions;
  order->SetSessions(sessions);
  sessions->GetSeatsClosed()->Include(3);
  EXPECT_TRUE(order->IsSeatClosed(3));
  EXPECT_FALSE(order->IsSeatClosed(256));
  EXPECT_FALSE(order->IsSeatClosed(-1));
}

TEST(Orders, AFreedSessionListIsForgottenByItsOrder) {
  TOrder order;
  auto* sessions = new TOrderSessions;
  order.SetSessions(sessions);
  sessions->SetOrder(&order);
  delete sessions;
  EXPECT_EQ(order.GetSessions(), nullptr);
}

TEST(Orders, SessionListFollowsItsOrder) {
  TVisit visit(40);
  TOrder* order = AddOrder(visit, 768);
  TOrderSessions sessions;
  sessions.GetUNIGenerator();
  sessions.SetOrder(order);
  EXPECT_EQ(sessions.Visit, 40);
  EXPECT_EQ(sessions.OrderIdent, 768);
  sessions.SetOrder(nullptr);
  EXPECT_EQ(sessions.Visit, 0);
  EXPECT_EQ(sessions.OrderIdent, 0);
  sessions.Visit = 40;
  sessions.OneOrder = false;
  sessions.SetOrder(nullptr);
  EXPECT_EQ(sessions.Visit, 40);
}

TEST(Orders, ACalculationVisitTakesMoreThanAThousandSessions) {
  TOrder order;
  order.SetFlags({ofCalcVisit});
  auto* sessions = new TOrderSessions;
  order.SetSessions(sessions);
  sessions->SetOrder(&order);
  for (int i = 0; i <= TOrderSessions::kMaxSessions; ++i) {
    auto* session = new TOrderSession;
    session->SetUNI(i + 1);
    sessions->Add(session);
  }
  EXPECT_EQ(sessions->Count(), TOrderSessions::kMaxSessions + 1);
}

TEST(Orders, LoadedSessionsHandTheirStoredFieldsToTheOrder) {
  TOrderSessions source;
  source.COT = 12;
  source.Defaulter = 3;
  source.StartService = TDateTime(46000.5);
  source.iLastUser = 8;
  source.PriceListSum = TMoney(1999);
  source.GetSeatsFixed()->Include(0);
  const std::string text = source.SaveToString();

  TOrder order;
  auto* sessions = new TOrderSessions;
  order.SetSessions(sessions);
  sessions->SetOrder(&order);
  sessions->LoadFromString(text);
  order.FreeSessions();
  EXPECT_EQ(order.GetCOT(), 12);
  EXPECT_EQ(order.GetDefaulter(), 3);
  EXPECT_EQ(order.GetStartService().Value(), 46000.5);
  EXPECT_EQ(order.iLastUser, 8);

  TOrderSessions copy;
  copy.LoadFromString(text);
  EXPECT_EQ(copy.PriceListSum.Value(), 1999);
  EXPECT_TRUE(copy.GetSeatsFixed()->Contains(0));
  EXPECT_EQ(copy.SaveToString(), text);
}

TEST(Orders, PropertiesKeepTheStoredOrder) {
  const std::string expected =
      "State PartClosed Number Sifr UNI GuidString SortOrder Code Name iCreator iAuthor iCreatorRole iAuthorRole "
      "Modified Tag PackTag RefColNum StrTag IsEmpty Locked Unprinted Tariff Paid PaidNoEmpty UnclosedPrepays "
      "IsCalcVisit IsQuickCheck BillExists UnsavedExists WeightNeeded KDSReadyExists UnclosedReceipts "
      "ExistsClosedSeats UnprintedPrepays Dessert DosingExists TerminalAuth ReturnExists IsDelivery DraftExists "
      "Inverted CanClose CalcBySeats TableNum TableName OrderName MainWaiterName TableCode OrderType OrderTypeCode "
      "OrderCategory OrderCategoryCode CreatorName CreatorCode MainWaiterCode GuestType DefaulterName LastUser UnPaid "
      "VisitExtraInfo VisitOtherInfo GuestCardCode GuestIntfId GuestHolder GuestsCount Flags LastService UVN "
      "NumOnTable OpenTime TableID COT UOT MainWaiter Brigade iBasicCurrency iNationalCurrency Defaulter "
      "StartService EndService FinishedService Duration OpenTimeDuration PriceListSum ToPaySum PaidSum UnpaidSum "
      "UnClosedPriceSum UnClosedPrepaySum DiscountSum TotalDishPieces PromisedSum iCommonShift OtherWaitersString "
      "ExtraTablesString CustomPropsString LockedByStation LockedByWaiter iLastUser InvoiceUNI OriginalOrderID "
      "LastCheckUNI StationID PromoCode CRC32 LogicDate InvoiceNum InvoiceRegNo InvoiceName InvoiceAddr "
      "InvoiceComment InvoiceInfo SeqNumber DishLine1 DishLine2 DishLine3 DishLine4 DishLine5 DishQnt1 DishQnt2 "
      "DishQnt3 DishQnt4 DishQnt5 BillDateTime DessertDateTime RestaurantID TravelTime DeliveryTime "
      "DeliveryReadyTime ZoneID ZoneName DeliveryState DeliveryTakeOut DeliveryAutoChangeState OrderPrefix "
      "ForwarderSendTime ForwarderReturnTime RealDeliveryTime DeliveryStartTime DeliveryLastProcessTime "
      "DeliveryMinCookTime ReturnData BanquetState OrderImageName OrderURL FiscOrderState";
  std::string names;
  for (const TPropInfo* prop : TOrder::StaticClass()->Properties()) names += (names.empty() ? "" : " ") + prop->Name;
  EXPECT_EQ(names, expected);
  TOrder order;
  EXPECT_FALSE(IsStoredProp(&order, TOrder::StaticClass()->FindProperty("CalcBySeats")));
}

class OrderRefs : public CheckRefsFixture {};

TEST_F(OrderRefs, FlagsOfAStoredVisitChangeOnlyInTheSessionsUnlessItIsEdited) {
  RefCollectionNames()[kVisitsRefNo] = "VISITS";
  auto* visits = new tVisits;
  visits->SetName("VISITS");
  visits->MarkLoaded();
  auto* visit = static_cast<TVisit*>(visits->CreateItem(7));
  TOrder* order = AddOrder(*visit, 256);
  order->SetFlags({ofEmpty});
  EXPECT_FALSE(order->HasFlag(ofEmpty));
  auto* sessions = new TOrderSessions;
  order->SetSessions(sessions);
  order->SetFlags({ofPaid});
  EXPECT_FALSE(order->HasFlag(ofPaid));
  EXPECT_TRUE(sessions->OrderFlags.Contains(ofPaid));
  visit->SetFlag(TReferentItem::rfEditing, true);
  order->SetFlags({ofLock});
  visit->SetFlag(TReferentItem::rfEditing, false);
  EXPECT_TRUE(order->HasFlag(ofLock));
  EXPECT_TRUE(sessions->OrderFlags == TOrderFlags{ofLock});
}

TEST_F(OrderRefs, TableNameWithNumberReservationPrefixAndFailure) {
  TReferentCollection* tables = NewCollection(kTablesRefNo, "TABLES", TNamedClassifierItem::StaticClass());
  AddNamed(tables, 12, "T12", 112);
  TVisit visit(1);
  TOrder* order = AddOrder(visit, 256);
  EXPECT_EQ(order->GetTableName(), "");
  order->TableID = 12;
  order->NumOnTable = 2;
  EXPECT_EQ(order->GetTableName(), "T12.2");
  EXPECT_EQ(order->GetTableNum(), "T12");
  EXPECT_EQ(order->GetTableCode(), 112);
  visit.SetFinished(vfReservation);
  EXPECT_EQ(order->GetTableName(), "T12.2");
  visit.ReservID = 5;
  EXPECT_EQ(order->GetTableName(), "RSRV T12.2");
  order->TableID = 13;
  EXPECT_EQ(order->GetTableName(), "*ERR*.2");
  order->NumOnTable = 0;
  EXPECT_EQ(order->GetTableName(), "*ERR*");
}

TEST_F(OrderRefs, LookupsGiveDisplayNamesAndCodes) {
  TReferentCollection* types =
      NewCollection(kChangeableOrderTypesRefNo, "CHANGEABLEORDERTYPES", TNamedClassifierItem::StaticClass());
  AddNamed(types, TOrder::kDefaultCOT, "Default", 1);
  AddNamed(types, 5, "Take away", 55);
  TReferentCollection* staff = NewCollection(kEmployeesRefNo, "EMPLOYEES", TNamedClassifierItem::StaticClass());
  AddNamed(staff, 21, "Anna", 121);
  TOrder order;
  EXPECT_EQ(order.GetOrderType(), "Default");
  order.SetCOT(5);
  order.MainWaiter = 21;
  order.iCreator = 22;
  EXPECT_EQ(order.GetOrderType(), "Take away");
  EXPECT_EQ(order.GetOrderTypeCode(), 55);
  EXPECT_EQ(order.GetMainWaiterName(), "Anna");
  EXPECT_EQ(order.GetMainWaiterCode(), 121);
  EXPECT_EQ(order.GetCreatorName(), "id = 22");
  EXPECT_EQ(order.GetCreatorCode(), 0);
  EXPECT_EQ(order.GetLastUser(), "");
}

TEST_F(OrderRefs, DepartCodeIsTheLargestOfTypeCategoryAndTableGroup) {
  TReferentCollection* types =
      NewCollection(kChangeableOrderTypesRefNo, "CHANGEABLEORDERTYPES", TChangeableOrderType::StaticClass());
  AddNamed<TChangeableOrderType>(types, 5, "Hall")->FDepartCode = 3;
  TReferentCollection* categories =
      NewCollection(kUnchangeableOrderTypesRefNo, "UNCHANGEABLEORDERTYPES", TUnchangeableOrderType::StaticClass());
  AddNamed<TUnchangeableOrderType>(categories, 6, "Own")->FDepartCode = 7;
  TOrder order;
  EXPECT_EQ(order.GetDepartCode(), 0);
  order.SetCOT(5);
  EXPECT_EQ(order.GetDepartCode(), 3);
  order.UOT = 6;
  EXPECT_EQ(order.GetDepartCode(), 7);
}

TEST_F(OrderRefs, ItemsAreNamedByTheirReferenceItemOrTheirKind) {
  TReferentCollection* menu = NewCollection(kMenuItemsRefNo, "MENUITEMS", TNamedClassifierItem::StaticClass());
  auto* soup = AddNamed(menu, 100, "Soup", 12);
  soup->SetFlag(TReferentItem::rfLoading, true);
  soup->SetAltName(dynstr040("Suppe"));
  soup->SetFlag(TReferentItem::rfLoading, false);
  AddNamed(menu, 101, "Bread", 13);
  TReferentCollection* modifiers = NewCollection(kModifiersRefNo, "MODIFIERS", TNamedClassifierItem::StaticClass());
  AddNamed(modifiers, 5, "Salt");

  TDish dish;
  EXPECT_EQ(dish.GetName(), "Dish");
  EXPECT_EQ(dish.GetCode(), 0);
  dish.Sifr = 100;
  EXPECT_EQ(dish.GetName(), "Soup");
  EXPECT_EQ(dish.GetItemName(true), "Suppe");
  EXPECT_EQ(dish.GetCode(), 12);
  EXPECT_EQ(dish.GetRefItem(), soup);
  dish.Sifr = 101;                             // a new Sifr looks again
  EXPECT_EQ(dish.GetItemName(true), "Bread");  // no alternative name: the main one
  EXPECT_EQ(dish.GetValue("Code", -1), 13);
  dish.Sifr = 999;
  EXPECT_EQ(CodeOf([&] { dish.GetRefItem(); }), 406);
  EXPECT_EQ(dish.GetValue("Code", -1), -1);
  // An item freed under a check that found it is looked up again, not read.
  dish.Sifr = 101;
  ASSERT_EQ(dish.GetName(), "Bread");
  menu->DeleteByIdent(101);
  ASSERT_EQ(menu->FindItem(101), nullptr);
  EXPECT_EQ(CodeOf([&] { dish.GetRefItem(); }), 406);

  TModiItem modifier;
  EXPECT_EQ(modifier.GetName(), "Modifier");
  modifier.Sifr = 5;
  EXPECT_EQ(modifier.GetName(), "Salt");
  TVoidItem voidItem;
  EXPECT_EQ(voidItem.GetName(), "");
  EXPECT_EQ(TDiscountItem().GetName(), "Discount");
  EXPECT_EQ(TConsumItem().GetName(), "Consumator");
}

}  // namespace
}  // namespace vq::test
