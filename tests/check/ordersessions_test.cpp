#include "check/ordersessions.h"

#include <gtest/gtest.h>

#include "check/dishes.h"
#include "check/dishsubitems.h"
#include "check/orders.h"
#include "check/unigen.h"
#include "check/visits.h"
#include "checkrefs_fixture.h"
#include "checktestkinds.h"
#include "core/system/errors.h"
#include "domain/menu/menuitems.h"
#include "domain/menu/tradegroups.h"
#include "domain/staff/employees.h"
#include "domain/stations/cardreaders.h"
#include "rtl/clock.h"
#include "support/errorcode.h"

namespace vq::test {
namespace {

// Sessions with the given numbers of lines; line UNIs count up from 100.
void FillSessions(TOrderSessions& root, std::initializer_list<int> lineCounts) {
  int32_t uni = 100;
  int32_t sessionUNI = 1;
  for (int count : lineCounts) {
    auto* session = new TOrderSession;
    session->SetUNI(sessionUNI++);
    root.Add(session);
    for (int i = 0; i < count; ++i) AddLine(session, uni++);
  }
}

TEST(OrderSessions, LinesAreCountedAcrossSessions) {
  TOrderSessions root;
  FillSessions(root, {2, 0, 3});
  EXPECT_EQ(root.GetLineCount(), 5);
  struct Case {
    int32_t index;
    int32_t uni;
  };
  const Case cases[] = {{0, 100}, {1, 101}, {2, 102}, {4, 104}};
  for (const auto& c : cases) EXPECT_EQ(root.GetLine(c.index)->GetUNI(), c.uni) << c.index;
  EXPECT_EQ(root.GetLine(2)->GetSession(), root.Session(2));
  EXPECT_EQ(CodeOf([&] { root.GetLine(5); }), 3018);
  EXPECT_EQ(CodeOf([&] { root.GetLine(-1); }), 3018);
}

TEST(OrderSessions, TheThousandAndFirstSessionIsRefused) {
  TOrderSessions root;
  for (int i = 0; i < TOrderSessions::kMaxSessions; ++i) {
    auto* session = new TOrderSession;
    session->SetUNI(i + 1);
    root.Add(session);
  }
  auto* extra = new TOrderSession;
  extra->SetUNI(5000);
  EXPECT_EQ(CodeOf([&] { root.Add(extra); }), 3031);
  EXPECT_EQ(root.Count(), TOrderSessions::kMaxSessions);
  EXPECT_EQ(root.IndexOf(extra), -1);
  extra->Free();  // taken out, not freed: still ours
}

TEST(OrderSessions, AddedSessionsJoinTheCheck) {
  TOrderSessions root;
  root.OrderIdent = 42;
  auto* session = new TOrderSession;
  root.Add(session);
  EXPECT_EQ(session->GetSessions(), &root);
  EXPECT_EQ(session->GetUNI(), -100);  // a new session gets its number
  EXPECT_EQ(session->OrderIdent, 42);
  EXPECT_EQ(session->GetLines()->GetRoot(), &root);
}

TEST(OrderSessions, LookupsReachTheLines) {
  TOrderSessions root;
  FillSessions(root, {1, 2});
  TCheckItem* line = root.GetLine(2);
  EXPECT_EQ(root.FindByUNI(102), line);
  EXPECT_EQ(root.FindByUNI(2), root.Session(1));  // sessions first
  EXPECT_EQ(root.FindByUNI(0), nullptr);
  EXPECT_EQ(root.FindByUNIAndClass(102, TTestOtherLine::StaticClass()), nullptr);
  EXPECT_EQ(root.FindByUNIAndClass(102, TTestLine::StaticClass()), line);
  EXPECT_EQ(root.FindByGUID(line->GetGuidString(), TCheckItem::StaticClass()), line);
  EXPECT_EQ(root.FindByGUID(root.Session(0)->GetGuidString(), TOrderSession::StaticClass()), root.Session(0));
}

TEST(OrderSessions, StoredLinksResolveWhenACheckLoads) {
  TOrderSessions root;
  root.Visit = 9;
  root.OrderIdent = 3;
  FillSessions(root, {2, 1});
  auto* first = static_cast<TTestLine*>(root.GetLine(0));
  auto* last = static_cast<TTestLine*>(root.GetLine(2));
  first->LinkUNI = 102;  // forward, into another session
  last->LinkUNI = 100;   // backward
  auto* nested = new TTestLine;
  nested->SetUNI(-7);
  first->GetChildren()->Add(nested);
  last->LinkUNI = -7;  // into a nested list: not found by the check's lookup
  // Sessions without dishes read as ready in the kitchen once loaded.
  for (int32_t i = 0; i < root.Count(); ++i) root.Session(i)->KDSState = kdsReady;
  const std::string bytes = root.SaveToString();

  TOrderSessions loaded;
  loaded.LoadFromString(bytes);
  EXPECT_EQ(loaded.Visit, 9);
  EXPECT_EQ(loaded.OrderIdent, 3);
  ASSERT_EQ(loaded.GetLineCount(), 3);
  auto* loadedFirst = static_cast<TTestLine*>(loaded.GetLine(0));
  auto* loadedLast = static_cast<TTestLine*>(loaded.GetLine(2));
  EXPECT_EQ(loadedFirst->Linked, loaded.GetLine(2));
  EXPECT_EQ(loadedLast->Linked, nullptr);
  EXPECT_EQ(loadedLast->GetSession(), loaded.Session(1));
  EXPECT_EQ(loaded.Session(1)->GetSessions(), &loaded);
  EXPECT_EQ(loaded.SaveToString(), bytes);

  // New numbers go below everything the loaded check holds.
  EXPECT_EQ(loaded.GetUNIGenerator().NewUNI(TTestLine::StaticClass(), 3), -107);
}

TEST(OrderSessions, AFailingLineLeavesNoCacheBehind) {
  TOrderSessions root;
  FillSessions(root, {2});
  TTestLine::OnSessionLoaded = [](TTestLine* line) {
    if (line->GetUNI() == 101) throw std::runtime_error("bad line");
  };
  EXPECT_EQ(CodeOf([&] { root.SessionLoaded(&root); }), 2027);
  TTestLine::OnSessionLoaded = nullptr;
  // Without the binding's cache, lookups see a changed UNI at once.
  root.GetLine(0)->SetUNI(300);
  EXPECT_EQ(root.FindByUNI(300), root.GetLine(0));
  EXPECT_EQ(root.FindByUNI(100), nullptr);
}

TEST(OrderSessions, StoredChecksOfAnyShapeLoadSafely) {
  TOrderSessions root;
  FillSessions(root, {2, 1});
  static_cast<TTestLine*>(root.GetLine(0))->LinkUNI = 102;
  auto* stray = new TTestLine;  // a line where a session belongs
  stray->SetUNI(77);
  root.AddItem(stray);
  const std::string bytes = root.SaveToString();

  TOrderSessions loaded;
  loaded.LoadFromString(bytes);
  EXPECT_EQ(loaded.GetLineCount(), 3);
  EXPECT_EQ(loaded.Session(2), nullptr);
  EXPECT_EQ(loaded.FindByUNI(77), loaded.Items(2));
  EXPECT_EQ(CodeOf([&] { loaded.GetLine(3); }), 3018);

  int refused = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string flipped = bytes;
    flipped[i] = static_cast<char>(flipped[i] ^ 0x21);
    TOrderSessions copy;
    try {
      copy.LoadFromString(flipped);
      copy.GetLineCount();
      copy.FindByUNI(102);
    } catch (const std::exception&) {
      ++refused;
      EXPECT_EQ(copy.Count(), 0) << i;
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(OrderSessions, StoredStatesAreRestoredOnLoad) {
  struct Case {
    TDrawItemState session;
    TPrintFlag print, remind;
    TDrawItemState line, child;              // as stored
    TDrawItemState session2, line2, child2;  // after loading
  };
  const Case cases[] = {
      {disOpened, pfPrinted, pfNo, disOpened, disOpened, disPrinted, disPrinted, disPrinted},
      {disLocked, pfNo, pfPrinted, disPrinted, disOpened, disPrinted, disPrinted, disPrinted},
      {disPrinted, pfNo, pfNo, disPrinted, disOpened, disOpened, disOpened, disOpened},
      {disOpened, pfLater, pfNo, disFixed, disOpened, disOpened, disFixed, disFixed},
      {disOpened, pfPrinted, pfNo, disOpened, disDeleted, disPrinted, disPrinted, disDeleted},
      {disClosed, pfPrinted, pfNo, disOpened, disOpened, disClosed, disOpened, disOpened},
      {disPartClosed, pfNo, pfNo, disClosed, disOpened, disPartClosed, disClosed, disClosed},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    TOrderSessions root;
    FillSessions(root, {1});
    TOrderSession* session = root.Session(0);
    session->PutState(c.session);
    session->PrintFlag = c.print;
    session->RemindFlag = c.remind;
    auto* line = static_cast<TTestLine*>(root.GetLine(0));
    line->PutState(c.line);
    auto* child = new TTestLine;
    child->PutState(c.child);
    line->GetChildren()->Add(child);

    TOrderSessions loaded;
    loaded.LoadFromString(root.SaveToString());
    auto* loadedLine = static_cast<TTestLine*>(loaded.GetLine(0));
    EXPECT_EQ(loaded.Session(0)->GetState(), c.session2) << i;
    EXPECT_EQ(loadedLine->GetState(), c.line2) << i;
    EXPECT_EQ(loadedLine->GetChildren()->CheckItem(0)->GetState(), c.child2) << i;
  }
}

TEST(OrderSessions, NewSessionMarkIsDroppedOnLoadExceptForDeliveries) {
  for (bool delivery : {false, true}) {
    TOrderSessions root;
    FillSessions(root, {0});
    root.Session(0)->SetSessionFlag(sfIsNewSession, true);
    const std::string bytes = root.SaveToString();
    TOrder order;
    if (delivery) order.SetFlags({ofDelivery});
    auto* loaded = new TOrderSessions;
    order.SetSessions(loaded);
    loaded->SetOrder(&order);
    loaded->LoadFromString(bytes);
    EXPECT_EQ(loaded->Session(0)->HasSessionFlag(sfIsNewSession), delivery);
    // Without an order the mark stays.
    TOrderSessions alone;
    alone.LoadFromString(bytes);
    EXPECT_TRUE(alone.Session(0)->HasSessionFlag(sfIsNewSession));
  }
}

TEST(OrderSessions, SessionFlagsAboveFifteenAreNeitherReadNorSet) {
  TOrderSession session;
  session.SetSessionFlag(sfReserved14, true);
  EXPECT_TRUE(session.HasSessionFlag(sfReserved14));
  session.SessionFlags = TSessionFlags::FromBits(0xFFFFFFFF);
  EXPECT_FALSE(session.HasSessionFlag(static_cast<TSessionFlag>(16)));
  session.SetSessionFlag(static_cast<TSessionFlag>(16), false);
  EXPECT_EQ(session.SessionFlags.Bits(), 0xFFFFFFFF);
}

TEST(OrderSessions, SessionsFindTheirOrder) {
  TVisit visit(50);
  auto* first = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(256));
  auto* second = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(512));
  auto* sessions = new TOrderSessions;
  first->SetSessions(sessions);
  sessions->SetOrder(first);
  auto* session = new TOrderSession;
  EXPECT_EQ(session->GetOrder(), nullptr);
  session->OrderIdent = 512;
  sessions->Add(session);
  EXPECT_EQ(session->GetOrder(), first);  // one order: the root's
  sessions->OneOrder = false;
  EXPECT_EQ(session->GetOrder(), second);
  session->OrderIdent = 768;
  EXPECT_EQ(session->GetOrder(), nullptr);
  EXPECT_EQ(session->GetCommonVisit(), 0);
  session->OrderIdent = 256;
  EXPECT_EQ(session->GetCommonVisit(), 50);
  session->SetCommonVisit(7);
  EXPECT_EQ(session->GetCommonVisit(), 7);
  EXPECT_EQ(session->GetCommonUNI(), session->GetUNI());
  session->SetCommonUNI(9);
  EXPECT_EQ(session->GetCommonUNI(), 9);
}

TEST(OrderSessions, RecursiveStateReachesTheLines) {
  TOrderSessions root;
  FillSessions(root, {2});
  root.GetLine(1)->PutState(disDeleted);
  root.Session(0)->SetState(disClosed, true);
  EXPECT_EQ(root.GetLine(0)->GetState(), disClosed);
  EXPECT_EQ(root.GetLine(1)->GetState(), disDeleted);
  root.Session(0)->SetState(disOpened, false);
  EXPECT_EQ(root.Session(0)->GetState(), disClosed);
}

TEST(OrderSessions, SessionPropertiesAreStoredInTheirOrder) {
  TOrderSession session;
  std::vector<std::string> names;
  for (const TPropInfo* prop : session.ClassType()->Properties()) names.push_back(prop->Name);
  const std::vector<std::string> tail = {"OrderIdent",
                                         "iSessionType",
                                         "StartService",
                                         "EndService",
                                         "iPriceScale",
                                         "iTradeGroup",
                                         "iStation",
                                         "KDSState",
                                         "KdsSent",
                                         "KdsStarted",
                                         "KdsReady",
                                         "KdsTakeOff",
                                         "UniqueID",
                                         "SessionType",
                                         "AuthorCode",
                                         "Author",
                                         "Creator",
                                         "CreatorCode",
                                         "PriceScale",
                                         "TradeGroup",
                                         "Station",
                                         "KdsStateName",
                                         "Kurs",
                                         "TransferInfo",
                                         "ExtraVisit",
                                         "ExtraOrderIdent",
                                         "ExtraUNI",
                                         "CommonVisit",
                                         "CommonUNI",
                                         "Lines",
                                         "iKurs",
                                         "OpenKursName",
                                         "PrintFlag",
                                         "PrintAt",
                                         "RemindFlag",
                                         "RemindAt",
                                         "ReadyFlag",
                                         "ReadyAt",
                                         "NormTime",
                                         "SessionFlags",
                                         "iPrintServiceScheme",
                                         "iRemindServiceScheme",
                                         "PrintNowDelta",
                                         "RemindNowDelta",
                                         "ReadyNowDelta",
                                         "iCostScale"};
  ASSERT_GE(names.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - tail.size(), names.end()), tail);
  EXPECT_EQ(names[3], "Sifr");  // republished in place, not stored
  EXPECT_FALSE(IsStoredProp(&session, session.ClassType()->FindProperty("Sifr")));
  session.KDSState = kdsOut;
  EXPECT_EQ(session.GetValue("KdsTakeOff", -1), 1);
  EXPECT_EQ(session.GetValue("KdsReady", -1), 0);
}

// A session of another order than the root's reads the root's fixed seats
// for itself: any seat of its own guests (0 and below) counts as fixed.
TEST(OrderSessions, SeatsFixedForASessionOfAnotherOrder) {
  TVisit visit(1);
  visit.SetStartGuestCnt(1);
  auto* first = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(256));
  visit.GetVisitOrders()->CreateItem(512);
  auto* sessions = new TOrderSessions;
  first->SetSessions(sessions);
  sessions->SetOrder(first);
  sessions->OneOrder = false;
  auto* own = new TOrderSession;
  own->OrderIdent = 256;
  sessions->Add(own);
  auto* other = new TOrderSession;
  other->OrderIdent = 512;
  sessions->Add(other);
  auto* orphan = new TOrderSession;
  orphan->OrderIdent = 768;  // no such order
  sessions->Add(orphan);
  TOrderSession unbound;
  unbound.OrderIdent = 512;

  EXPECT_FALSE(other->IsSeatFixedHere(-1)) << "nothing fixed";
  sessions->GetSeatsFixed()->Include(2);
  struct Case {
    int32_t seat;
    bool own, other, orphan;
  };
  const Case cases[] = {
      {2, true, true, true},      // fixed for the whole check
      {0, true, true, true},      // seat 0 is every seat
      {-1, false, true, false},   // the root's visit has one guest, seat 1 is free
      {1, false, false, false},   // not in the fixed seats
      {256, false, false, false}  // beyond the seats
  };
  for (const Case& c : cases) {
    EXPECT_EQ(own->IsSeatFixedHere(c.seat), c.own) << c.seat;
    EXPECT_EQ(other->IsSeatFixedHere(c.seat), c.other) << c.seat;
    EXPECT_EQ(orphan->IsSeatFixedHere(c.seat), c.orphan) << c.seat;
    EXPECT_FALSE(unbound.IsSeatFixedHere(c.seat)) << c.seat;
  }
}

TEST(OrderSessions, ALineIsRemovedFromItsOwnSession) {
  TOrderSessions root;
  FillSessions(root, {2, 1});
  auto* second = static_cast<TOrderSession*>(root.Items(1));
  TCheckItem* line = root.GetLine(2);
  ASSERT_EQ(line->GetSession(), second);
  root.RemoveFromSession(nullptr);
  EXPECT_EQ(root.GetLineCount(), 3);
  root.RemoveFromSession(line);
  EXPECT_EQ(second->GetLines()->Count(), 0);
  EXPECT_EQ(root.GetLineCount(), 2);
  EXPECT_EQ(root.FindByUNI(102), nullptr);
}

TEST(Discounts, CalculatedAmountsAddUpAndOverflowRaises) {
  TDish dish;
  EXPECT_EQ(SumCalcAmount(*dish.GetDiscounts()).Value(), 0);
  for (int64_t amount : {1500, -300, 25}) {
    auto* discount = new TDiscountItem;
    discount->CalcAmount = TMoney(amount);
    dish.GetDiscounts()->Add(discount);
  }
  EXPECT_EQ(SumCalcAmount(*dish.GetDiscounts()).Value(), 1225);
  auto* huge = new TDiscountItem;
  huge->CalcAmount = TMoney(INT64_MAX);
  dish.GetDiscounts()->Add(huge);
  EXPECT_ANY_THROW(SumCalcAmount(*dish.GetDiscounts()));
}

class SessionNames : public CheckRefsFixture {
 protected:
  SessionNames() {
    AddNamed(NewCollection(kEmployeesRefNo, "EMPLOYEES", TNamedClassifierItem::StaticClass()), 3, "Anna");
    courses_ = NewCollection(kKursesRefNo, "KURSES", TKurs::StaticClass());
    AddNamed<TKurs>(courses_, 1, "Starters");
    AddNamed<TKurs>(courses_, 2, "Mains")->FFlags.Include(kfAllowTimes);
    groups_ = NewCollection(kTradeGroupsRefNo, "TRADEGROUPS", TTradeGroup::StaticClass());
    AddNamed<TTradeGroup>(groups_, 4, "Bar");
  }
  TReferentCollection* courses_ = nullptr;
  TReferentCollection* groups_ = nullptr;
};

// The author, then the course; a course that allows times adds the print
// time, with the date when it is not today.
TEST_F(SessionNames, AuthorCourseAndPrintTime) {
  ManualClock clock;
  clock.SetDate(TDateTime(46000.5));  // 9 December 2025, noon
  ScopedClock scoped(clock);
  struct Case {
    int32_t course;
    double printAt;
    const char* name;
  };
  const Case cases[] = {
      {0, 46000.75, "Anna "},
      {1, 46000.75, "Anna Starters"},
      {2, 46000.75, "Anna Mains 18:00"},
      {2, 46000.0, "Anna Mains 00:00"},
      {2, 45999.75, "Anna Mains 08.12.2025 18:00"},
      {2, 46001.25, "Anna Mains 10.12.2025 06:00"},
  };
  for (const Case& c : cases) {
    TOrderSession session;
    session.iAuthor = 3;
    session.iKurs = c.course;
    session.PrintAt = TDateTime(c.printAt);
    EXPECT_EQ(session.GetItemName(false), c.name) << c.course << " at " << c.printAt;
    EXPECT_EQ(session.GetItemName(true), c.name);
  }
}

TEST_F(SessionNames, CourseAndTradeGroupItems) {
  TOrderSession session;
  EXPECT_EQ(session.GetCourse(), nullptr);
  EXPECT_EQ(session.GetTradeGroupItem(), nullptr);
  session.iKurs = 2;
  session.iTradeGroup = 4;
  ASSERT_NE(session.GetCourse(), nullptr);
  EXPECT_EQ(session.GetCourse()->GetIdent(), 2);
  ASSERT_NE(session.GetTradeGroupItem(), nullptr);
  EXPECT_EQ(session.GetTradeGroupItem()->GetIdent(), 4);
  session.iKurs = 99;
  session.iTradeGroup = 98;
  EXPECT_EQ(session.GetCourse(), nullptr);
  EXPECT_EQ(session.GetTradeGroupItem(), nullptr);
}

}  // namespace
}  // namespace vq::test
