// Guest types and consumers, legal-entity texts, scheduled events and the
// synchronisation state of cash groups.
#include <gtest/gtest.h>
#include <optional>

#include "domain/menu/pricevalues.h"
#include "domain/periphery/guests.h"
#include "domain/periphery/smallcolls.h"
#include "domain/staff/employees.h"
#include "found_fixture.h"
#include "rtl/clock.h"
#include "rtl/stringlist.h"

namespace vq::test {
namespace {

class PeripheryTest : public FoundFixture {
 protected:
  // Fixes the date every reader sees until the test ends.
  void FixDate(TDateTime date) { date_.emplace(date); }
  std::optional<ScopedDate> date_;
};

TEST_F(PeripheryTest, GuestTypeLimits) {
  TGuestsType t;
  t.SetName(dynstr040("Adults"));
  EXPECT_EQ(CodeOf([&] { t.SetMinGuests(5); }), 0);
  EXPECT_EQ(CodeOf([&] { t.SetMaxGuests(3); }), 4134);
  EXPECT_EQ(t.FMaxGuests, 0);
  EXPECT_EQ(CodeOf([&] { t.SetMaxGuests(8); }), 0);
  EXPECT_EQ(CodeOf([&] { t.SetMinGuests(9); }), 4134);
  EXPECT_EQ(t.FMinGuests, 5);
  t.SetFlag(TReferentItem::rfLoading, true);
  EXPECT_EQ(CodeOf([&] { t.SetMinGuests(9); }), 0);
}

TEST_F(PeripheryTest, LabelsKeepTenFieldsAndDropBlankLines) {
  TStringList lines;
  lines.Add("a,b,c,d,e,f,g,h,i,j,k,l");
  lines.Add("   ");
  lines.Add("x,y");
  lines.Add("");
  TGuestsType t;
  t.SetLabels(&lines);
  ASSERT_EQ(t.GetLabels()->Count(), 2);
  EXPECT_EQ(t.GetLabels()->Get(0), "a,b,c,d,e,f,g,h,i,j");
  EXPECT_EQ(t.GetLabels()->Get(1), "x,y");
  EXPECT_EQ(CutLabelFields("1,2,3,4,5,6,7,8,9,10"), "1,2,3,4,5,6,7,8,9,10");
  EXPECT_EQ(CutLabelFields("1,2,3,4,5,6,7,8,9,10,"), "1,2,3,4,5,6,7,8,9,10");
}

TEST_F(PeripheryTest, ConsumerTakesTheEmployeesNames) {
  auto* employees = Register(new TEmployees(), kEmployeesRefNo, "EMPLOYEES");
  Item<TEmployee>(employees, 4, [](TEmployee* e) {
    e->SetName(dynstr040("Ann"));
    e->SetAltName(dynstr040("Anna"));
  });
  auto* consumers = Register(NewGuestCollection(kConsumatorsRefNo), kConsumatorsRefNo, "CONSUMATORS");
  auto* c = Item<TConsumator>(consumers, 1, [](TConsumator* x) { x->SetName(dynstr040("Staff")); });
  EXPECT_EQ(c->FCPercent.Value(), 10000);
  c->SetEmployee(9);
  EXPECT_EQ(c->FName.Value(), "Staff");
  c->SetEmployee(4);
  EXPECT_EQ(c->FName.Value(), "Ann");
  EXPECT_EQ(c->FAltName.Value(), "Anna");
}

TEST_F(PeripheryTest, EntityTextsAndEvents) {
  TEntityDetailsRefItem d;
  d.SetVatin(String40(std::string(50, '7')));
  EXPECT_EQ(d.FVatin.Value(), std::string(40, '7'));
  d.SetBIC(String12("1234567890123"));
  EXPECT_EQ(d.FBIC.Value(), "123456789012");
  TEventListRefItem e;
  EXPECT_EQ(e.FRepeatCount, 5);
}

TEST_F(PeripheryTest, SyncStateWithinADay) {
  const TDateTime now = EncodeDateTime(2026, 5, 2, 12, 0, 0, 0);
  FixDate(now);
  TServerSyncData s;
  s.FLastRefsSyncTime = now - (1.0 - 1.0 / 86400);
  EXPECT_TRUE(s.GetRefsSyncOkayIn24());
  s.FLastRefsSyncTime = now - 1.0;
  EXPECT_FALSE(s.GetRefsSyncOkayIn24());
  s.FSyncDataFlags.Include(dfSentToServer);
  s.BeforePost();
  EXPECT_FALSE(s.FSyncDataFlags.Contains(dfSentToServer));
  auto* states = Register(NewSmallCollection(kServerSyncDatasRefNo), kServerSyncDatasRefNo, "SYNCDATAS");
  Item<TServerSyncData>(states, 6, [](TServerSyncData* x) {
    x->FObjectRefNo = 94;
    x->FObjectIdent = 3;
  });
  EXPECT_EQ(GetServerSyncDataIdent(94, 3), 6);
  EXPECT_EQ(GetServerSyncDataIdent(94, 4), 0);
  // Posting a state marks it unsent; the table keeps its name through a
  // rename in a batch update.
  auto* state = states->Find<TServerSyncData>(6);
  state->FSyncDataFlags.Include(dfSentToServer);
  state->BeginEdit();
  state->Post();
  EXPECT_FALSE(state->FSyncDataFlags.Contains(dfSentToServer));
  IsRefServer = true;  // the table lock of a batch update is this process's own
  ASSERT_TRUE(states->BeginUpdate(0));
  states->SetName("RENAMED");
  states->FinishUpdate();
  EXPECT_EQ(states->GetNameText(), "SYNCDATAS");
  EXPECT_EQ(states->GetTableName(), "SYNCDATAS");
}

// Local stock rests are found by restaurant and menu item.
TEST_F(PeripheryTest, LocalRestsKeyByRestaurantAndMenuItem) {
  auto* rests = Register(new TLocalRestsColl(), kLocalRestsRefNo, "LOCALRESTS");
  auto* rest = Item<TLocalRestsItem>(rests, 1, [](TLocalRestsItem* r) {
    r->FRestaurantID = TLinkToRestaurant(0x0102);
    r->FMenuItemID = TLinkToVQ7MenuItem(7);
  });
  rests->RebuildIndexes();
  const std::string key("\x02\x01\0\0\x07\0\0\0", 8);
  std::string own;
  rest->GetSecondaryKey(0, own);
  EXPECT_EQ(own, key);
  EXPECT_EQ(rests->FindBySecondaryKey(key, 0, IllegalIdent), rest);
}

}  // namespace
}  // namespace vq::test
