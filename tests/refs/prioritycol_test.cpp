// Priority collections: keys, new priorities, moves and pushes, bounds,
// groups and the server's view of a move.
#include <climits>

#include "trees_fixture.h"

namespace vq::test {
namespace {

using PriorityTest = TreesFixture;

// Items 1.. with the given priorities (and groups), the order built.
TPrioCollection* MakePrio(TreesFixture& f, std::initializer_list<int32_t> priorities,
                          std::initializer_list<int32_t> groups = {}) {
  static int serial = 0;
  auto* c = f.Register<TPrioCollection>("PRIO" + std::to_string(++serial), false);
  c->Grouped = groups.size() > 0;
  int32_t ident = 1;
  auto g = groups.begin();
  for (int32_t p : priorities) {
    auto* item = static_cast<TPrioItem*>(c->CreateItem(ident++));
    item->Priority = p;
    if (g != groups.end()) item->Group = *g++;
  }
  c->MarkLoaded();
  c->RebuildOrder();
  return c;
}

std::vector<int32_t> Priorities(TPrioCollection* c) {
  std::vector<int32_t> out;
  for (TReferentItem* item : c->GetOrder().Items) out.push_back(static_cast<TPrioItem*>(item)->Priority);
  return out;
}

std::vector<int32_t> Idents(TPrioCollection* c) {
  std::vector<int32_t> out;
  for (TReferentItem* item : c->GetOrder().Items) out.push_back(item->GetIdent());
  return out;
}

TPrioItem* Item(TPrioCollection* c, int32_t ident) { return c->Find<TPrioItem>(ident); }

TEST_F(PriorityTest, KeysSortSignedPrioritiesAndGroupByLittleEndianParent) {
  TPrioCollection* c = MakePrio(*this, {5, -3, 0});
  EXPECT_EQ(c->GetOrder().GetItemKey(Item(c, 3)), std::string("\x80\x00\x00\x00", 4));
  EXPECT_EQ(c->GetOrder().GetItemKey(Item(c, 2)), std::string("\x7F\xFF\xFF\xFD", 4));
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{2, 3, 1}));
  c->Grouped = true;
  c->SetItemClass(TPrioItem::StaticClass());  // looks the parent property up again
  Item(c, 1)->Group = 0x0102;
  EXPECT_EQ(c->GetOrder().GetItemKey(Item(c, 1)), std::string("\x02\x01\x00\x00\x80\x00\x00\x05", 8));
}

TEST_F(PriorityTest, NewItemGetsTenAboveTheLargestPriority) {
  TPrioCollection* c = MakePrio(*this, {5, 20, 7});
  auto* fresh = static_cast<TPrioItem*>(c->CreateItem(4));
  EXPECT_EQ(fresh->Priority, 30);
  EXPECT_EQ(Idents(c).back(), 4);
  EXPECT_EQ(c->PriorityAt(4), 40) << "at the end: MaxPriority + 10";
  EXPECT_EQ(c->PriorityAt(-1), 0);
}

TEST_F(PriorityTest, MovesAndPushesGiveTheExpectedPriorities) {
  struct Case {
    const char* what;
    std::initializer_list<int32_t> priorities;
    int32_t item, target;  // idents; 0 target: none
    std::vector<int32_t> orderAfter, prioritiesAfter;
  } cases[] = {
      {"towards the front into a gap", {5, 20, 30}, 3, 2, {1, 3, 2}, {5, 13, 20}},
      {"front, no gap: push cascade", {10, 11, 12, 20}, 4, 2, {1, 4, 2, 3}, {10, 11, 16, 21}},
      {"towards the back into a gap", {10, 20, 40}, 1, 2, {2, 1, 3}, {20, 30, 40}},
      {"back, no gap: the next is pushed", {10, 20, 21}, 1, 2, {2, 1, 3}, {20, 21, 26}},
      {"back onto the last item", {10, 20, 30}, 1, 3, {2, 3, 1}, {20, 30, 40}},
      {"no target: to the end", {10, 20, 30}, 1, 0, {2, 3, 1}, {20, 30, 40}},
  };
  for (const Case& k : cases) {
    TPrioCollection* c = MakePrio(*this, k.priorities);
    c->MoveBeforeItem(Item(c, k.item), k.target ? Item(c, k.target) : nullptr, true);
    EXPECT_EQ(Idents(c), k.orderAfter) << k.what;
    EXPECT_EQ(Priorities(c), k.prioritiesAfter) << k.what;
  }
}

TEST_F(PriorityTest, PrioritiesOnTheBoundsOfTheTypeAreRefused) {
  TPrioCollection* c = MakePrio(*this, {5});
  for (int32_t bad : {INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(CodeOf([&] { c->SetPriority(Item(c, 1), bad, false); }), 737) << bad;
    EXPECT_EQ(Item(c, 1)->Priority, 5);
  }
  EXPECT_EQ(log_->Count("737: Priority property \"Priority\", value: 2147483647 violates property bounds "
                        "(-2147483648, 2147483647)"),
            1);
  c->SetPriority(Item(c, 1), INT32_MAX - 1, false);
  EXPECT_EQ(Item(c, 1)->Priority, INT32_MAX - 1);
  EXPECT_THROW(c->CreateItem(2), EIntOverflow) << "MaxPriority + 10 beyond the type";
  EXPECT_EQ(c->FindItem(2), nullptr) << "the failed new item is removed";
}

TEST_F(PriorityTest, GroupsBoundNavigationAndMoves) {
  // Group 1: idents 1 (10), 2 (20); group 2: ident 3 (5); group 4: none.
  TPrioCollection* c = MakePrio(*this, {10, 20, 5}, {1, 1, 2});
  int32_t first = 0, last = 0;
  c->GroupRange(1, first, last);
  EXPECT_EQ(last - first, 1);
  c->GroupRange(4, first, last);
  EXPECT_EQ(first, last + 1) << "an empty group";
  EXPECT_EQ(c->GetNextItem(Item(c, 2)), nullptr) << "the order continues with another group";
  EXPECT_EQ(c->GetNextIdent(Item(c, 1)), 2);
  EXPECT_EQ(c->GetPrevIdent(Item(c, 1)), 0);
  std::vector<TReferentItem*> items;
  c->GetGroupItemsList(1, items);
  EXPECT_EQ(items, (std::vector<TReferentItem*>{Item(c, 1), Item(c, 2)}));
  EXPECT_FALSE(c->SameGroup(Item(c, 1), Item(c, 3)));
  EXPECT_EQ(CodeOf([&] { c->ExecuteMoveProc("STATION1", 3, 1, true); }), 515);
  c->ExecuteMoveProc("STATION1", 2, 1, true);
  EXPECT_EQ(c->GetNextIdent(Item(c, 2)), 1);

  TPrioCollection* flat = MakePrio(*this, {1});
  EXPECT_THROW(flat->GroupRange(1, first, last), EAssertionFailed) << "no parent property";
}

// A tree node taking an item as its child sets the item's parent without
// passing through the indexes; the after-notification must move it into its
// new group, and an inserted item the order lacks must join it.
TEST_F(PriorityTest, AnItemTakenAsAChildMovesToItsNewGroupsPlace) {
  TPrioCollection* c = MakePrio(*this, {10, 20, 5}, {1, 1, 2});
  Item(c, 2)->Group = 2;
  c->NotifyAfter(2, Item(c, 2), 2, nullptr, 0, nAddedAsChild);
  std::vector<TReferentItem*> items;
  c->GetGroupItemsList(2, items);
  EXPECT_EQ(items, (std::vector<TReferentItem*>{Item(c, 3), Item(c, 2)}));
  c->GetGroupItemsList(1, items);
  EXPECT_EQ(items, (std::vector<TReferentItem*>{Item(c, 1)}));
  EXPECT_EQ(c->GetNextIdent(Item(c, 3)), 2);

  c->RemoveFromOrder(Item(c, 1));
  c->NotifyAfter(1, Item(c, 1), 0, nullptr, 0, nInserted);
  c->NotifyAfter(1, Item(c, 1), 0, nullptr, 0, nInserted);
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{1, 3, 2})) << "inserted once, in its place";
}

TEST_F(PriorityTest, MovesAreAnnouncedBeforeAndAfterWithTheirOrigin) {
  std::vector<std::string> seen;
  auto proc = [&seen](bool before) {
    TRefNotifyProc p;
    p.Code = before ? +[](void* o, const TNotifyArgs& a) {
      if (a.ChangeType == nPriorityOrderChanged)
        static_cast<std::vector<std::string>*>(o)->push_back("before " + std::to_string(a.Ident) + ">" +
                                                            std::to_string(a.Value) + " " + std::to_string(a.Origin));
    }
                    : +[](void* o, const TNotifyArgs& a) {
      if (a.ChangeType == nPriorityOrderChanged)
        static_cast<std::vector<std::string>*>(o)->push_back("after " + std::to_string(a.Ident) + ">" +
                                                            std::to_string(a.Value) + " " + std::to_string(a.Origin));
    };
    p.Object = &seen;
    return p;
  };
  TPrioCollection* c = MakePrio(*this, {10, 20, 30});
  c->Notifications().Add(true, proc(true));
  c->Notifications().Add(false, proc(false));
  // Another station's move, as its event brings it.
  c->ExecuteReplProc("OTHER", TCustomPriorityCollection::kMoveProc, true, 3,
                     TCustomPriorityCollection::MoveProcData(1));
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{3, 1, 2}));
  // This station's own move; another procedure number does nothing.
  c->ExecuteReplProc(StationName, TCustomPriorityCollection::kMoveProc, false, 3,
                     TCustomPriorityCollection::MoveProcData(IllegalIdent));
  c->ExecuteReplProc(StationName, 2, false, 1, TCustomPriorityCollection::MoveProcData(IllegalIdent));
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(seen, (std::vector<std::string>{"before 3>1 1", "after 3>1 1", "before 3>-2147483648 0",
                                            "after 3>-2147483648 0"}));
  // A move that fails (no priority left at the end) is announced with origin 3.
  seen.clear();
  TPrioCollection* full = MakePrio(*this, {10, 2147483640});
  full->Notifications().Add(true, proc(true));
  full->Notifications().Add(false, proc(false));
  EXPECT_ANY_THROW(full->ExecuteMoveProc(StationName, 1, IllegalIdent, true));
  EXPECT_EQ(seen, (std::vector<std::string>{"before 1>-2147483648 0", "after 1>-2147483648 3"}));
}

TEST_F(PriorityTest, TheServerMovesAnItemBeforeItsTargetOrLeavesItWhereItIs) {
  TPrioCollection* c = MakePrio(*this, {10, 20, 30, 40});
  // Item 1 stands two places before 3: it is sent before 2, which ends right before 3.
  std::optional<int32_t> target = c->ServerMoveTarget(Item(c, 1), 3);
  ASSERT_TRUE(target.has_value());
  EXPECT_EQ(*target, 2);
  c->ExecuteMoveProc("STATION1", 1, *target, false);
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{2, 1, 3, 4}));
  // Already right before the target: nothing to do.
  EXPECT_FALSE(c->ServerMoveTarget(Item(c, 1), 3).has_value());
  EXPECT_EQ(c->ServerMoveTarget(Item(c, 4), IllegalIdent), IllegalIdent);
  EXPECT_EQ(c->GetMoveRollbackInfo(Item(c, 1)), "3");
  EXPECT_EQ(c->GetMoveRollbackInfo(Item(c, 4)), "0");
}

TEST_F(PriorityTest, EqualKeysAreReportedAndTheLaterItemGoesAfter) {
  TPrioCollection* c = MakePrio(*this, {10, 20});
  Item(c, 2)->Priority = 10;
  c->Reposition(Item(c, 2));
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{1, 2}));
  c->RebuildOrder();
  EXPECT_GE(log_->Count("400: Priority order duplication for item"), 1);
  EXPECT_FALSE(c->CanCopyProperty(TPrioItem::StaticClass()->FindProperty("priority")));
  EXPECT_TRUE(c->CanCopyProperty(TPrioItem::StaticClass()->FindProperty("Group")));
  c->DeleteAndFree(Item(c, 1));
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{2}));
}

// The order is empty until the load ends, then stands in priority order;
// an item leaving the indexes for an edit keeps its place, and coming back
// it takes the place its new key gives.
TEST_F(PriorityTest, TheOrderFollowsTheLoadAndTheEditBracket) {
  static int serial = 0;
  auto* c = Register<TPrioCollection>("PRIOLOAD" + std::to_string(++serial), false);
  c->Grouped = true;
  const int32_t rows[][2] = {{30, 1}, {10, 2}, {20, 1}, {5, 1}};
  int32_t ident = 1;
  for (const auto& [priority, group] : rows) {
    auto* item = static_cast<TPrioItem*>(c->CreateItem(ident++));
    item->Priority = priority;
    item->Group = group;
  }
  EXPECT_EQ(c->GetOrder().Count(), 0);
  c->MarkLoaded();
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{4, 3, 1, 2}));
  TPrioItem* edited = Item(c, 4);
  c->RemoveFromIndexes(edited, false);
  edited->Priority = 40;
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{4, 3, 1, 2}));
  c->AddToIndexes(edited);
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{3, 1, 4, 2}));
  edited->Group = 2;
  c->AddToIndexes(edited);
  EXPECT_EQ(Idents(c), (std::vector<int32_t>{3, 1, 2, 4}));
}

}  // namespace
}  // namespace vq::test
