// The drop kinds of the editor windows over their facts (the first test
// that holds wins), their cursors, the question before a move, and the two
// drag timers on a manual clock.
#include <gtest/gtest.h>

#include <QCursor>
#include <QPixmap>
#include <functional>

#include "refedit/transfer/drops.h"
#include "rtl/clock.h"
#include "ui/ui_fixture.h"

namespace vq::test {
namespace {

using F = TDropFacts;

// A single dish dragged into a group one level up, nothing else possible.
F MoveOfOne() {
  F f;
  f.Placement = 1;
  f.Items = {TDropMoveItem{}};
  return f;
}

TEST(DropKind, EachTestInItsOrder) {
  struct Case {
    const char* what;
    std::function<void(F&)> set;
    uint8_t kind;
  } cases[] = {
      {"a dish into another category", [](F&) {}, dkMove},
      {"no source control", [](F& f) { f.HasSource = false; }, dkNone},
      // priority
      {"priority order, sorted automatically", [](F& f) { f.PriorityCollection = true; }, dkPriority},
      {"priority order, sorted by anything else", [](F& f) { f.PriorityCollection = true, f.ArrangeAuto = false; },
       dkMove},
      {"priority order with two dragged", [](F& f) { f.PriorityCollection = true, f.Dragged = 2; }, dkMove},
      {"priority onto itself", [](F& f) { f.PriorityCollection = true, f.PriorityPair = false; }, dkMove},
      {"priority with a fixed default involved",
       [](F& f) { f.PriorityCollection = true, f.DefaultsFixed = true, f.DefaultInvolved = true; }, dkMove},
      {"priority with a default that may move", [](F& f) { f.PriorityCollection = true, f.DefaultInvolved = true; },
       dkPriority},
      {"priority in a tab without adding", [](F& f) { f.PriorityCollection = true, f.TabAllowAdd = false; }, dkMove},
      // new item
      {"a linkable item onto a link tab", [](F& f) { f.LinkTab = true, f.AnyForTab = true; }, dkNewItem},
      {"a link tab, the root as target", [](F& f) { f.LinkTab = true, f.AnyForTab = true, f.TargetIsRoot = true; },
       dkMove},
      {"a link tab, a target closed to children (8)",
       [](F& f) { f.LinkTab = true, f.AnyForTab = true, f.TargetGroupLocks = 0x08; }, dkNone},
      {"a link tab refusing its own class",
       [](F& f) { f.LinkTab = true, f.AnyForTab = true, f.RefusesOwnClass = true, f.FirstOfOwnClass = true; }, dkMove},
      {"a link tab, nothing it takes", [](F& f) { f.LinkTab = true; }, dkMove},
      // move, into a group
      {"into the group it is in already", [](F& f) { f.Items[0].ChangesParent = false; }, dkNone},
      {"two, one already there",
       [](F& f) {
         f.Items.push_back(f.Items[0]);
         f.Items[0].ChangesParent = false;
       },
       dkMove},
      {"an item locked against cuts (32)", [](F& f) { f.Items[0].Locks = 0x20; }, dkNone},
      {"the form refuses the move", [](F& f) { f.Items[0].AllowMove = false; }, dkNone},
      {"onto the root the form refuses", [](F& f) { f.TargetIsRoot = true, f.AllowDropOnRoot = false; }, dkNone},
      {"a usable item into an unusable group", [](F& f) { f.TargetGroupUsable = false; }, dkNone},
      {"the same with parents from the target's classifier",
       [](F& f) { f.TargetGroupUsable = false, f.ParentLevelInTarget = true; }, dkMove},
      {"an item of another collection", [](F& f) { f.Items[0].InTabCollection = false; }, dkNone},
      {"a group wrapping the tab's collection",
       [](F& f) { f.Items[0].InTabCollection = false, f.Items[0].WrappingGroup = true; }, dkMove},
      {"no move-into-group flag", [](F& f) { f.MoveIntoGroup = false; }, dkNone},
      {"no placement", [](F& f) { f.Placement = 0; }, dkNone},
      // move, a group onto a group of its level
      {"a group onto a group", [](F& f) { f.Placement = 2; }, dkMove},
      {"a group onto itself or below it", [](F& f) { f.Placement = 2, f.Items[0].TargetIsSelfOrBelow = true; }, dkNone},
      {"a group onto a group closed to groups (4)", [](F& f) { f.Placement = 2, f.TargetGroupLocks = 0x04; }, dkNone},
      {"a group whose parent is closed (4)", [](F& f) { f.Placement = 2, f.Items[0].ParentLocks = 0x04; }, dkNone},
      {"a group onto a group in a flat tree", [](F& f) { f.Placement = 2, f.FlatTree = true; }, dkNone},
      {"a group onto a dragged group", [](F& f) { f.Placement = 2, f.TargetDragged = true; }, dkNone},
      {"groups of a priority classifier", [](F& f) { f.Placement = 2, f.TabPriorityCollection = true; }, dkNone},
      // link object, the form's own drop, the overview
      {"a link into the target's property", [](F& f) { f.Placement = 0, f.LinkPropFound = true; }, dkLinkObject},
      {"a hidden link property", [](F& f) { f.Placement = 0, f.LinkPropFound = true, f.PropHidden = true; }, dkNone},
      {"a read-only link property", [](F& f) { f.Placement = 0, f.LinkPropFound = true, f.PropReadOnly = true; },
       dkNone},
      {"a link property not to edit", [](F& f) { f.Placement = 0, f.LinkPropFound = true, f.PropEditable = false; },
       dkNone},
      {"a link in the overview", [](F& f) { f.Overview = true, f.LinkPropFound = true; }, dkLinkObject},
      {"a move in the overview", [](F& f) { f.Overview = true; }, dkNone},
      {"the form's own drop", [](F& f) { f.Placement = 0, f.AcceptsExternal = true; }, dkExternal},
      {"a move before the form's own drop", [](F& f) { f.AcceptsExternal = true; }, dkMove},
  };
  for (const Case& c : cases) {
    F f = MoveOfOne();
    c.set(f);
    EXPECT_EQ(int(ComputeDropKind(f)), int(c.kind)) << c.what;
  }
}

TEST(DropKind, DragOverAndCursors) {
  struct Case {
    const char* what;
    std::function<void(F&)> set;
    bool accepted;
  } cases[] = {
      {"a move", [](F&) {}, true},
      {"a read-only window", [](F& f) { f.ReadOnly = true; }, false},
      {"the recycle bin", [](F& f) { f.RecycleBin = true; }, false},
      {"nothing dragged", [](F& f) { f.Dragged = 0; }, false},
      {"no drop", [](F& f) { f.Items[0].Locks = 0x20; }, false},
  };
  for (const Case& c : cases) {
    F f = MoveOfOne();
    c.set(f);
    EXPECT_EQ(DropAccepted(f), c.accepted) << c.what;
  }
  const int cursors[] = {-3001, -3002, -3003, -3004, -3005, -3008};
  const char* names[] = {"VQREF_NODRAG", "VQREF_LINKOBJECT", "VQREF_NEWITEM",
                         "VQREF_MOVE",   "VQREF_PRIORITY",   "VQREF_FILTER"};
  for (uint8_t kind = 0; kind < 6; ++kind) {
    EXPECT_EQ(DropCursor(kind), cursors[kind]) << int(kind);
    EXPECT_STREQ(EditorCursorName(DropCursor(kind)), names[kind]) << int(kind);
  }
  EXPECT_EQ(DropCursor(6), -3001);
  EXPECT_STREQ(EditorCursorName(-3006), "VQREF_MOVEKEY");
  EXPECT_STREQ(EditorCursorName(-3007), "VQREF_ASSIGNKEY");
  EXPECT_STREQ(EditorCursorName(-3000), "");
  EXPECT_STREQ(EditorCursorName(-3009), "");
}

TEST(DropKind, TheMoveQuestionNamesOneItemOrCountsThem) {
  EXPECT_EQ(MoveQuestion(1, "Tea", "Drinks"), "Are you sure you want to move 'Tea' to 'Drinks'?");
  EXPECT_EQ(MoveQuestion(3, "Tea", "Drinks"), "Are you sure you want to move 3 items to 'Drinks'?");
}

TEST(DragTimers, ANodeExpandsAfterASecondAndATabSwitchesAfterHalfOne) {
  ManualClock clock;
  ScopedClock installed(clock);
  TDragTimers timers;
  int a = 0, b = 0;
  timers.TargetGroup(&a, true);
  clock.Advance(999);
  EXPECT_EQ(timers.ExpandDue(), nullptr);
  timers.TargetGroup(&a, true);  // the same node keeps its wait
  clock.Advance(1);
  EXPECT_EQ(timers.ExpandDue(), &a);
  EXPECT_EQ(timers.ExpandDue(), nullptr) << "once";
  // Another node first starts the wait again.
  timers.TargetGroup(&a, true);
  clock.Advance(600);
  timers.TargetGroup(&b, true);
  clock.Advance(600);
  EXPECT_EQ(timers.ExpandDue(), nullptr);
  clock.Advance(400);
  EXPECT_EQ(timers.ExpandDue(), &b);
  // Off the tree nothing expands.
  timers.TargetGroup(&a, false);
  clock.Advance(2000);
  EXPECT_EQ(timers.ExpandDue(), nullptr);

  // Tabs 0..3, tab 1 hidden: the second visible tab is tab 2.
  const std::vector<bool> visible{true, false, true, true};
  const std::vector<bool> collection{true, true, true, false};
  timers.TabOver(1, visible, collection, 0, true);
  clock.Advance(499);
  EXPECT_EQ(timers.TabDue(), -1);
  timers.TabOver(1, visible, collection, 0, true);
  clock.Advance(1);
  EXPECT_EQ(timers.TabDue(), 2);
  struct Case {
    const char* what;
    int visibleIndex;
    int current;
    bool moving;
  } idle[] = {
      {"the current tab", 0, 0, true},
      {"a tab without collection", 2, 0, true},
      {"past the last tab", 3, 0, true},
      {"no move drag", 1, 0, false},
  };
  for (const Case& c : idle) {
    timers.TabOver(c.visibleIndex, visible, collection, c.current, c.moving);
    clock.Advance(1000);
    EXPECT_EQ(timers.TabDue(), -1) << c.what;
  }
  timers.TabOver(1, visible, collection, 0, true);
  timers.Stop();
  clock.Advance(1000);
  EXPECT_EQ(timers.TabDue(), -1) << "stopped";
}

using EditorCursors = uitest::GuiFixture;

TEST_F(EditorCursors, EveryNumberHasItsBundledImage) {
  for (int id = -3008; id <= -3001; ++id) {
    const QCursor& cursor = EditorCursor(id);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << id;
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << id;
    EXPECT_EQ(&EditorCursor(id), &cursor) << "made once";
  }
  EXPECT_EQ(EditorCursor(0).shape(), Qt::ArrowCursor);
}

}  // namespace
}  // namespace vq::test
