#include "print/data/visitds.h"

#include <gtest/gtest.h>

#include "check/midserver.h"
#include "check/orders.h"
#include "check/ordersessions.h"
#include "check/visits.h"
#include "rtl/datetime.h"
#include "rtl/sysutils.h"
#include "support/scriptedcontext.h"

namespace vq {
namespace {

struct Frame {
  Tvq7PDDataSource source;
  TVisitDataSet* visits;
  TVisitGuestDataSet* guests;
  TSessionDataSet* sessions;
  Frame() {
    source.DefineDataSets();
    visits = source.Add<TVisitDataSet>();
    guests = source.Add<TVisitGuestDataSet>();
    sessions = source.Add<TSessionDataSet>();
  }
  static std::string Text(TPDDataSet* ds, int row, const char* field) {
    return VarToText(ds->GetValueAt(row, ds->FieldIndex(field)));
  }
};

TEST(FrameDataSets, HeadersAndFieldLists) {
  Frame f;
  struct Case {
    Tvq7PDDataSet* ds;
    const char* name;
    const char* caption;
    int alias;
    int fields;
  };
  const Case cases[] = {
      {f.visits, "Visits", "Visits", 231, 12},
      {f.guests, "VisitGuests", "Guests", 232, 8},
      {f.sessions, "Sessions", "Sessions", 235, 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ds->Name(), c.name);
    EXPECT_EQ(c.ds->SystemName(), c.name);
    EXPECT_EQ(c.ds->Caption, c.caption);
    EXPECT_EQ(c.ds->AliasInfo, c.alias);
    EXPECT_EQ(c.ds->GetFieldCount(), c.fields) << c.name;
  }
  const TPDFieldDef* count = f.visits->FieldDefs()->GetFieldDef(3);
  EXPECT_EQ(count->FieldName(), "GuestCount");
  EXPECT_EQ(count->Caption, "Guest Count");
  EXPECT_EQ(count->AliasInfo, "GuestCnt");
  EXPECT_FALSE(f.sessions->FieldDefs()->GetFieldDef(1)->Visible);
  EXPECT_EQ(f.sessions->FieldDefs()->GetFieldDef(15)->RefColNum, 9);
  EXPECT_EQ(f.guests->FieldDefs()->GetFieldDef(3)->RefColNum, 70);
}

TEST(FrameDataSets, VisitGuestsAndSessionsOfAnOrder) {
  TVisit visit(65541);
  visit.SetStartGuestCnt(2);
  visit.GuestType = 3;
  visit.Creator = 8;
  visit.Holder = String35("Mr Smith");
  ASSERT_EQ(visit.GetGuests()->GetCount(), 2);  // one guest per seat
  TGuest* guest = visit.GetGuests()->GetGuest(0);
  guest->Mnemonic = String10("G1");
  guest->CardCode = "0042";
  guest->IntfID = 12;
  guest->MaxCreditSum = TMoney(1250);
  auto* order = static_cast<TOrder*>(visit.GetVisitOrders()->CreateItem(256));
  order->MainWaiter = 4;
  auto* list = new TOrderSessions;
  order->SetSessions(list);
  list->SetOrder(order);
  auto* first = new TOrderSession;
  first->SetUNI(11);
  first->iStation = -1;
  first->PrintAt = TDateTime(EncodeDateTime(2026, 12, 14, 12, 34, 59, 999).Value() + 0.0005 / 86400.0);
  list->Add(first);
  auto* second = new TOrderSession;
  second->SetUNI(12);
  second->iStation = 5;
  second->PrintAt = EncodeDateTime(2026, 12, 14, 12, 34, 59, 998);
  second->RemindFlag = pfLater;
  second->RemindAt = EncodeDateTime(2026, 12, 14, 13, 0, 30, 0);
  second->iKurs = 2;
  list->Add(second);

  Frame f;
  f.source.Fill(order);
  ASSERT_EQ(f.visits->GetRecCount(), 1);
  EXPECT_EQ(Frame::Text(f.visits, 0, "VisitID"), "65541");
  EXPECT_EQ(Frame::Text(f.visits, 0, "GuestCount"), "2");
  EXPECT_EQ(Frame::Text(f.visits, 0, "Holder"), "Mr Smith");
  ASSERT_EQ(f.guests->GetRecCount(), 2);
  EXPECT_EQ(Frame::Text(f.guests, 0, "CardCodeLink"), "12#0042");
  EXPECT_EQ(Frame::Text(f.guests, 0, "GuestLabel"), "G1");
  EXPECT_EQ(VarToFrac(f.guests->GetValueAt(0, f.guests->FieldIndex("MaxCreditSum"))), 12500000);
  ASSERT_EQ(f.sessions->GetRecCount(), 2);
  const int uvo = f.sessions->FieldIndex("UVO");
  EXPECT_EQ(VarToInt64(f.sessions->GetValueAt(0, uvo)), order->GetFullIdent());
  EXPECT_EQ(Frame::Text(f.sessions, 0, "SessionUNI"), "11");
  // Station -1 and an unset reminder stay empty; print times to the minute.
  const int station = f.sessions->FieldIndex("Station"), remind = f.sessions->FieldIndex("RemindAt");
  // (Link fields read back as their display texts: the stored idents here.)
  EXPECT_EQ(VarToInt64(f.sessions->RawValue(f.sessions->ViewRow(0), station)), 0);
  EXPECT_EQ(VarToInt64(f.sessions->RawValue(f.sessions->ViewRow(1), station)), 5);
  EXPECT_EQ(VarToMs(f.sessions->GetValueAt(0, remind)), 0);
  const int printAt = f.sessions->FieldIndex("PrintAt");
  const auto minuteOf = [&](int row) { return VarToMs(f.sessions->GetValueAt(row, printAt)) % 86400000 / 60000; };
  EXPECT_EQ(minuteOf(0), 12 * 60 + 35);
  EXPECT_EQ(minuteOf(1), 12 * 60 + 34);
  EXPECT_EQ(VarToMs(f.sessions->GetValueAt(1, remind)) % 86400000 / 60000, 13 * 60);
  // Real fills draw no print type.
  EXPECT_EQ(VarToInt64(f.sessions->GetValueAt(1, f.sessions->FieldIndex("ServPrintType"))), 0);
  // A session without its order: no UVO.
  TOrderSession loose;
  loose.SetUNI(99);
  Frame g;
  g.source.Fill(&loose);
  ASSERT_EQ(g.sessions->GetRecCount(), 1);
  EXPECT_EQ(VarToInt64(g.sessions->GetValueAt(0, g.sessions->FieldIndex("UVO"))), 0);
}

TEST(FrameDataSets, SamplesAreBoundedAndRepeatable) {
  test::TScriptedContext context;
  int draws = 0;
  context.Random.Answer = [&](int32_t range) {
    ++draws;
    return range - 1;  // every draw at its top
  };
  Frame f;
  f.source.MakeSampleData();
  ASSERT_EQ(f.visits->GetRecCount(), 1);
  EXPECT_EQ(Frame::Text(f.visits, 0, "VisitID"), "30874");
  EXPECT_EQ(Frame::Text(f.visits, 0, "GuestCount"), "2");
  // 99.00 less 99 x 0.10.
  EXPECT_EQ(VarToFrac(f.visits->GetValueAt(0, f.visits->FieldIndex("MaxCreditSumRest"))), 89100000);
  EXPECT_EQ(Frame::Text(f.guests, 0, "CardCode"), "12345678");
  EXPECT_EQ(VarToFrac(f.guests->GetValueAt(0, f.guests->FieldIndex("MaxAmountRest"))), 49500000);
  ASSERT_EQ(f.sessions->GetRecCount(), 2);
  EXPECT_EQ(Frame::Text(f.sessions, 1, "ServPrintType"), "4");
  EXPECT_EQ(Frame::Text(f.sessions, 1, "SeqNum"), "999");
  EXPECT_GT(draws, 0);
  // Document 3: exactly one session row.
  Frame three;
  three.source.Document = 3;
  three.source.MakeSampleData();
  EXPECT_EQ(three.sessions->GetRecCount(), 1);
  context.Random.Answer = [](int32_t) { return 0; };
  Frame none;
  none.source.MakeSampleData();
  EXPECT_EQ(none.sessions->GetRecCount(), 0);
  context.Random.Answer = nullptr;
}

TEST(FrameDataSets, GuestsTakeCardInformationWithoutARow) {
  Frame f;
  EXPECT_FALSE(f.guests->AcceptsItem(nullptr));
  TOrderSession other;
  EXPECT_FALSE(f.guests->AcceptsItem(&other));
  TCardInfoObj card;
  card.IntfID = 3;
  card.CardCode = "77";
  EXPECT_TRUE(f.guests->AcceptsItem(&card));
  f.source.BeginFill();
  f.source.AddToDataSet(&card, f.guests);
  f.source.EndFill(false);
  EXPECT_EQ(f.guests->GetRecCount(), 0);
}

}  // namespace
}  // namespace vq
