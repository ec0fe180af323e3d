// The classifier tree and the item views' rules over a small hierarchy the
// test describes: the listing rule, lazy nodes, tree and row orders, node
// upkeep, the keyboard delay on the injected clock, rows by tab kind, the
// arrange setting and its header, the button layout, the move rules, the
// group history and the delete question.
#include <gtest/gtest.h>

#include <map>

#include <QPixmap>
#include <QTreeWidgetItemIterator>

#include "refedit/tree/classtree.h"
#include "refedit/tree/classtreeview.h"
#include "refedit/views/itemviews.h"
#include "rtl/clock.h"
#include "rtl/scopeguard.h"
#include "ui/vqapplication.h"

namespace vq::test {
namespace {

// An item of the described hierarchy; the tree only passes its address on.
struct TFake {
  int id = 0;
  int parent = -1;  // -1: none (the root)
  int level = 0;
  std::string name;
  int64_t code = 0;
  int status = 0;  // 2: deleted
  bool hasStatus = true;
  bool allowed = true;
  int cls = 0;
};

class TFakeSource : public ITreeSource {
 public:
  TFake& Add(TFake fake) {
    fakes_[fake.id] = fake;
    return fakes_[fake.id];
  }
  TReferentItem* P(int id) { return reinterpret_cast<TReferentItem*>(&fakes_.at(id)); }
  TFake& F(TReferentItem* item) { return *reinterpret_cast<TFake*>(item); }
  int Id(TReferentItem* item) { return item == nullptr ? -1 : F(item).id; }

  TReferentItem* Root() override { return fakes_.count(0) ? P(0) : nullptr; }
  void ClassifierItems(std::vector<TReferentItem*>& out) override {
    for (auto& [id, fake] : fakes_)
      if (fake.level == 0) out.push_back(P(id));
  }
  void Children(TReferentItem* item, std::vector<TReferentItem*>& out) override {
    const int of = item == nullptr ? 0 : F(item).id;
    ++childCalls;
    for (auto& [id, fake] : fakes_)
      if (fake.parent == of && id != of) out.push_back(P(id));
  }
  TReferentItem* Parent(TReferentItem* item) override {
    const int parent = F(item).parent;
    return parent < 0 || fakes_.count(parent) == 0 ? nullptr : P(parent);
  }
  int Level(TReferentItem* item) override { return F(item).level; }
  TClass DeclaredClass(TReferentItem* item) override {
    return reinterpret_cast<TClass>(static_cast<uintptr_t>(F(item).cls + 1) * 16);
  }
  bool Allowed(TReferentItem* item) override { return F(item).allowed; }
  bool HasStatus(TReferentItem* item) override { return F(item).hasStatus; }
  bool StatusDeleted(TReferentItem* item) override { return F(item).status == 2; }
  std::string Caption(TReferentItem* item) override { return F(item).name; }
  std::string Name(TReferentItem* item) override { return F(item).name; }
  std::string AltName(TReferentItem* item) override { return "alt " + F(item).name; }
  int64_t Code(TReferentItem* item) override { return F(item).code; }
  int Status(TReferentItem* item) override { return F(item).status; }

  int childCalls = 0;

 private:
  std::map<int, TFake> fakes_;
};

// Root 0; groups 1 "Drinks", 2 "Food" (level 0); 3 "Hot" under 2; dishes
// (level 1) 10 "Tea" under 1, 11 "Soup" and 12 "Pie" under 2, 13 "Stew" under 3.
void MenuTree(TFakeSource& s) {
  s.Add({0, -1, 0, "Menu"});
  s.Add({1, 0, 0, "Drinks"});
  s.Add({2, 0, 0, "Food"});
  s.Add({3, 2, 0, "Hot"});
  s.Add({10, 1, 1, "Tea", 3});
  s.Add({11, 2, 1, "Soup", 2});
  s.Add({12, 2, 1, "Pie", 1});
  s.Add({13, 3, 1, "Stew", 4});
}

std::vector<int> Ids(TFakeSource& s, const std::vector<TReferentItem*>& items) {
  std::vector<int> ids;
  for (TReferentItem* item : items) ids.push_back(s.Id(item));
  return ids;
}

TEST(ClassTree, ListingRule) {
  struct Case {
    const char* what;
    int item;
    bool forList;
    std::function<void(TFakeSource&, TListingRule&)> setup;
    bool listed;
  } cases[] = {
      {"a group in the tree", 2, false, nullptr, true},
      {"a dish is not a tree node at depth 2", 11, false, nullptr, false},
      {"a dish is listed", 11, true, nullptr, true},
      {"a dish at depth 2 level 1 list", 11, true, [](TFakeSource&, TListingRule& r) { r.TreeDepth = 1; }, false},
      {"depth 1 keeps groups in the tree", 2, false, [](TFakeSource&, TListingRule& r) { r.TreeDepth = 1; }, true},
      {"outside the classifier passes", 11, false, [](TFakeSource& s, TListingRule&) { s.F(s.P(11)).level = -1; },
       true},
      {"the root never", 0, true, nullptr, false},
      {"class not among the item classes", 11, true,
       [](TFakeSource& s, TListingRule& r) {
         s.F(s.P(11)).cls = 1;
         r.ItemClasses = {s.DeclaredClass(s.P(1))};
       },
       false},
      {"class among the item classes", 11, true,
       [](TFakeSource& s, TListingRule& r) { r.ItemClasses = {s.DeclaredClass(s.P(11))}; }, true},
      {"outside the items filter", 11, true,
       [](TFakeSource& s, TListingRule& r) {
         r.UseItemsFilter = true;
         r.ItemsFilter.insert(s.P(12));
       },
       false},
      {"access hook refuses", 11, true, [](TFakeSource& s, TListingRule&) { s.F(s.P(11)).allowed = false; }, false},
      {"flat tree: only the root's children", 3, false, [](TFakeSource&, TListingRule& r) { r.FlatTree = true; },
       false},
      {"flat tree on all levels", 3, false,
       [](TFakeSource&, TListingRule& r) {
         r.FlatTree = true;
         r.FlatAllLevels = true;
       },
       true},
      {"deleted item", 11, true, [](TFakeSource& s, TListingRule&) { s.F(s.P(11)).status = 2; }, false},
      {"deleted item in the recycle bin", 11, true,
       [](TFakeSource& s, TListingRule& r) {
         s.F(s.P(11)).status = 2;
         r.RecycleBin = true;
       },
       true},
      {"status-bearing item of a deleted group (list)", 11, true,
       [](TFakeSource& s, TListingRule&) { s.F(s.P(2)).status = 2; }, false},
      {"group's deletion does not hide a tree node's child", 3, false,
       [](TFakeSource& s, TListingRule&) { s.F(s.P(2)).status = 2; }, true},
      {"item without status under a deleted ancestor", 13, true,
       [](TFakeSource& s, TListingRule&) {
         s.F(s.P(13)).hasStatus = false;
         s.F(s.P(2)).status = 2;
       },
       false},
  };
  for (const Case& c : cases) {
    TFakeSource s;
    MenuTree(s);
    TvqClassTree tree(s);
    if (c.setup) c.setup(s, tree.Rule());
    TReferentItem* item = s.P(c.item);
    EXPECT_EQ(tree.IsItemListed(item, s.Parent(item), c.forList), c.listed) << c.what;
  }
  TFakeSource s;
  MenuTree(s);
  TvqClassTree tree(s);
  EXPECT_FALSE(tree.IsItemListed(nullptr, nullptr, true));
  tree.SetAcceptItem([](void*, TReferentItem*, TReferentItem*) { return false; }, nullptr);
  EXPECT_FALSE(tree.IsItemListed(s.P(2), s.P(0), false)) << "AcceptItem filters tree groups";
  EXPECT_TRUE(tree.IsItemListed(s.P(11), s.P(2), true)) << "but not list rows";
}

TEST(ClassTree, NodesAreMadeOnDemand) {
  TFakeSource s;
  MenuTree(s);
  TvqClassTree tree(s);
  tree.drawTreeItems();
  // The registry knows every group; only the top level has nodes.
  EXPECT_EQ(tree.RegistrySize(), 4u);  // root, 1, 2, 3
  EXPECT_EQ(tree.NodeCount(), 2u);
  EXPECT_EQ(Ids(s, tree.VisibleOrder()), (std::vector<int>{1, 2}));
  EXPECT_TRUE(tree.Registered(s.P(3)));
  EXPECT_EQ(tree.NodeOf(s.P(3)), nullptr);
  EXPECT_TRUE(tree.NodeOf(s.P(2))->HasChildren);
  EXPECT_FALSE(tree.NodeOf(s.P(1))->HasChildren) << "dishes are not tree nodes";
  // A search makes the path.
  TvqClassTree::TNode* hot = tree.FindTreeNode(s.P(3));
  ASSERT_NE(hot, nullptr);
  EXPECT_EQ(hot->Text, "Hot");
  EXPECT_EQ(s.Id(hot->Parent->Item), 2);
  EXPECT_EQ(tree.NodeCount(), 3u);
  EXPECT_EQ(tree.FindTreeNode(s.P(11)), nullptr) << "unknown to the registry";
  // Expanding twice makes no second set of nodes.
  tree.Expand(tree.NodeOf(s.P(2)));
  EXPECT_EQ(tree.NodeCount(), 3u);

  // A shown root holds the top level; the root node is expanded.
  TvqClassTree rooted(s);
  rooted.SetShowRoot(true);
  rooted.drawTreeItems();
  ASSERT_EQ(rooted.TopNodes().size(), 1u);
  EXPECT_EQ(Ids(s, rooted.VisibleOrder()), (std::vector<int>{0, 1, 2}));
}

TEST(ClassTree, DeepHierarchyRegistersWithoutNodes) {
  TFakeSource s;
  s.Add({0, -1, 0, "root"});
  for (int i = 1; i <= 1000; ++i) s.Add({i, i - 1, 0, std::to_string(i)});
  TvqClassTree tree(s);
  tree.Rule().TreeDepth = 3;
  tree.drawTreeItems();
  EXPECT_EQ(tree.RegistrySize(), 1001u);
  EXPECT_EQ(tree.NodeCount(), 1u);
  ASSERT_NE(tree.FindTreeNode(s.P(1000)), nullptr);
  EXPECT_EQ(tree.NodeCount(), 1000u);
}

TEST(ClassTree, FlatTreeListsRootChildrenAsTopNodes) {
  TFakeSource s;
  MenuTree(s);
  TvqClassTree tree(s);
  tree.Rule().FlatTree = true;
  tree.drawTreeItems();
  EXPECT_EQ(Ids(s, tree.VisibleOrder()), (std::vector<int>{1, 2}));
  tree.Rule().FlatAllLevels = true;
  tree.drawTreeItems();
  EXPECT_EQ(Ids(s, tree.VisibleOrder()), (std::vector<int>{1, 2, 3}));
}

TEST(ClassTree, OrderByArrangeStyle) {
  TFakeSource s;
  s.Add({0, -1, 0, "root"});
  s.Add({1, 0, 0, "10", 2, 1});
  s.Add({2, 0, 0, "item b", 10, 0});
  s.Add({3, 0, 0, "2", 1, 1});
  s.Add({4, 0, 0, "Item a", 10, 0});
  struct Case {
    TvqArrangeStyle style;
    std::vector<int> order;
  } cases[] = {
      {asAuto, {3, 1, 4, 2}},  // numbers first and by value, then text without case
      {asName, {3, 1, 4, 2}},
      {asCode, {3, 1, 4, 2}},  // codes 1, 2, 10, 10 ("Item a" before "item b")
      {asStatus, {4, 2, 3, 1}},
  };
  TvqClassTree tree(s);
  tree.SetArrangeStyle(asNone);
  tree.drawTreeItems();
  EXPECT_EQ(Ids(s, tree.VisibleOrder()), (std::vector<int>{1, 2, 3, 4})) << "no arrange keeps the order";
  for (const Case& c : cases) {
    tree.SetArrangeStyle(c.style);
    EXPECT_EQ(Ids(s, tree.VisibleOrder()), c.order) << ArrangeStyleName(c.style);
  }
}

// A flat tree of depth 2 over a classifier with a sequence shows its groups
// in that sequence whatever the arrange style, and again after the sequence
// changed; a deeper or not flat tree goes by the arrange style.
TEST(ClassTree, AFlatTreeOfTwoLevelsFollowsTheSequence) {
  TFakeSource s;
  s.Add({1, -1, 0, "Alpha"});
  s.Add({2, -1, 0, "Beta"});
  s.Add({3, -1, 0, "Gamma"});
  std::map<int, int64_t> sequence{{1, 2}, {2, 0}, {3, 1}};
  TvqClassTree tree(s);
  tree.SequenceKey = [&](TReferentItem* item) { return sequence.at(s.Id(item)); };
  tree.Rule().FlatTree = true;
  tree.SetArrangeStyle(asName);
  tree.drawTreeItems();
  ASSERT_TRUE(tree.SequenceOrdered());
  EXPECT_EQ(Ids(s, tree.VisibleOrder()), (std::vector<int>{2, 3, 1}));
  sequence = {{1, 0}, {2, 1}, {3, 2}};
  const uint32_t generation = tree.Generation();
  tree.Resort();
  EXPECT_EQ(Ids(s, tree.VisibleOrder()), (std::vector<int>{1, 2, 3}));
  EXPECT_NE(tree.Generation(), generation) << "a view shows the new order";
  sequence = {{1, 2}, {2, 1}, {3, 0}};
  for (const auto& [flat, depth] : {std::pair{false, 2}, std::pair{true, 3}}) {
    tree.Rule().FlatTree = flat;
    tree.Rule().TreeDepth = depth;
    tree.Resort();
    EXPECT_FALSE(tree.SequenceOrdered());
    EXPECT_EQ(Ids(s, tree.VisibleOrder()), (std::vector<int>{1, 2, 3})) << "by name, flat " << flat;
  }
}

TEST(ClassTree, NodeUpkeep) {
  TFakeSource s;
  MenuTree(s);
  TvqClassTree tree(s);
  tree.drawTreeItems();
  // Under a group whose children were never made: only the mark.
  s.Add({4, 1, 0, "Cold"});
  tree.UpdateTreeNode(s.P(4));
  EXPECT_TRUE(tree.Registered(s.P(4)));
  EXPECT_EQ(tree.NodeOf(s.P(4)), nullptr);
  EXPECT_TRUE(tree.NodeOf(s.P(1))->HasChildren);
  // Under an expanded group: a node, in order.
  tree.Expand(tree.NodeOf(s.P(2)));
  s.Add({5, 2, 0, "Bakery"});
  tree.UpdateTreeNode(s.P(5));
  ASSERT_NE(tree.NodeOf(s.P(5)), nullptr);
  EXPECT_EQ(Ids(s, tree.VisibleOrder()), (std::vector<int>{1, 2, 5, 3}));
  tree.UpdateTreeNode(s.P(5));
  EXPECT_EQ(tree.NodeOf(s.P(2))->Children.size(), 2u) << "no second node for the same item";
  // A new top-level group.
  s.Add({6, 0, 0, "Bar"});
  tree.UpdateTreeNode(s.P(6));
  EXPECT_EQ(Ids(s, tree.VisibleOrder()), (std::vector<int>{6, 1, 2, 5, 3}));
  // A changed caption refreshes the node's text.
  s.F(s.P(6)).name = "Zed";
  tree.UpdateTreeNode(s.P(6));
  EXPECT_EQ(tree.NodeOf(s.P(6))->Text, "Zed");
  // Removal keeps the registry entry, drops the selection, recomputes the mark.
  ASSERT_TRUE(tree.SelectGroups({s.P(3), s.P(1)}));
  s.F(s.P(3)).parent = 99;  // gone from its group
  s.F(s.P(5)).parent = 99;
  tree.RemoveTreeNode(tree.NodeOf(s.P(3)));
  EXPECT_TRUE(tree.Registered(s.P(3)));
  EXPECT_EQ(tree.NodeOf(s.P(3)), nullptr);
  EXPECT_EQ(Ids(s, tree.SelectedGroups()), (std::vector<int>{1}));
  tree.RemoveTreeNode(tree.NodeOf(s.P(5)));
  EXPECT_FALSE(tree.NodeOf(s.P(2))->HasChildren);
}

TEST(ClassTree, KeyboardChangeWaitsOnTheClock) {
  ManualClock clock;
  ScopedClock scoped(clock);
  TTreeChangeDelay delay;
  delay.Request(true, false);
  clock.Advance(174);
  EXPECT_FALSE(delay.Due());
  clock.Advance(1);
  EXPECT_TRUE(delay.Due());
  EXPECT_FALSE(delay.Due()) << "due once";
  delay.Request(true, true);  // Ctrl: at once
  EXPECT_TRUE(delay.Due());
  delay.Request(false, false);  // mouse: at once
  EXPECT_TRUE(delay.Due());
  // A second key restarts the wait.
  delay.Request(true, false);
  clock.Advance(100);
  delay.Request(true, false);
  clock.Advance(100);
  EXPECT_FALSE(delay.Due());
  clock.Advance(75);
  EXPECT_TRUE(delay.Due());
}

TEST(ItemViews, RowsByTabKind) {
  TFakeSource s;
  MenuTree(s);
  TvqClassTree tree(s);
  tree.drawTreeItems();
  std::vector<TReferentItem*> dishes{s.P(10), s.P(11), s.P(12), s.P(13)};
  struct Case {
    const char* what;
    TRowQuery query;
    std::vector<int> rows;
  } cases[] = {
      {"kind 1: the group's dishes", {1, false, false, false, {s.P(2)}, dishes}, {11, 12}},
      {"kind 1 with subtrees", {1, false, false, true, {s.P(2)}, dishes}, {11, 12, 13}},
      {"kind 1 over two groups", {1, false, false, false, {s.P(1), s.P(3)}, dishes}, {10, 13}},
      {"kind 2 with only All", {2, false, false, false, {nullptr}, dishes}, {}},
      {"kind 2 with a group", {2, false, false, false, {s.P(1)}, dishes}, {10, 11, 12, 13}},
      {"kind 2 with All and a group", {2, false, false, false, {nullptr, s.P(1)}, dishes}, {10, 11, 12, 13}},
      {"kind 3 whatever the selection", {3, false, false, false, {}, dishes}, {10, 11, 12, 13}},
      {"overview lists as kind 3", {1, true, false, false, {s.P(1)}, dishes}, {10, 11, 12, 13}},
      {"kind 1 without a tree lists as kind 3", {1, false, true, false, {}, dishes}, {10, 11, 12, 13}},
  };
  // The tab shows the dishes' collection (level 1), not the groups.
  const auto onTab = [&](TReferentItem* item) { return s.Level(item) == 1; };
  std::vector<TViewRow> rows;
  for (const Case& c : cases) {
    CollectRows(tree, s, c.query, onTab, rows);
    std::vector<int> ids;
    for (const TViewRow& row : rows) ids.push_back(s.Id(row.first));
    EXPECT_EQ(ids, c.rows) << c.what;
  }
  // A subgroup the tree does not list keeps its dishes out of the subtree.
  s.F(s.P(3)).allowed = false;
  CollectRows(tree, s, {1, false, false, true, {s.P(2)}, dishes}, onTab, rows);
  std::vector<int> subtree;
  for (const TViewRow& row : rows) subtree.push_back(s.Id(row.first));
  EXPECT_EQ(subtree, (std::vector<int>{11, 12}));
  s.F(s.P(3)).allowed = true;
  // The window's own tests and deleted dishes.
  s.F(s.P(12)).status = 2;
  CollectRows(
      tree, s, {3, false, false, false, {}, dishes},
      [&](TReferentItem* item) { return onTab(item) && s.Id(item) != 10; }, rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(s.Id(rows[0].first), 11);
  EXPECT_EQ(s.Id(rows[1].first), 13);
}

TEST(ItemViews, SortRows) {
  TFakeSource s;
  s.Add({1, 0, 1, "10", 10});
  s.Add({2, 0, 1, "b", 2});
  s.Add({3, 0, 1, "a", 2});
  s.Add({4, 0, 1, "1", 1});
  const auto sorted = [&](std::vector<int> ids, TvqArrangeStyle style,
                          const std::function<int64_t(TReferentItem*)>& priority = {}) {
    std::vector<TViewRow> rows;
    for (int id : ids) rows.emplace_back(s.P(id), s.P(id));
    SortViewRows(s, rows, style, priority);
    std::vector<int> out;
    for (const TViewRow& row : rows) out.push_back(s.Id(row.first));
    return out;
  };
  EXPECT_EQ(sorted({1, 2, 3}, asCode), (std::vector<int>{3, 2, 1})) << "10, 2 b, 2 a as 2 a, 2 b, 10";
  EXPECT_EQ(sorted({2, 1, 4}, asCode), (std::vector<int>{4, 2, 1})) << "codes 2, 10, 1 as 1, 2, 10";
  EXPECT_EQ(sorted({1, 2, 4, 3}, asAuto), (std::vector<int>{4, 1, 3, 2}));
  EXPECT_EQ(sorted({1, 2, 4, 3}, asCustom), (std::vector<int>{1, 2, 4, 3}));
  EXPECT_EQ(sorted({1, 2, 4, 3}, asNone), (std::vector<int>{1, 2, 4, 3}));
  // A priority collection in asAuto follows the sequence.
  std::map<int, int64_t> seq{{1, 3}, {2, 1}, {3, 4}, {4, 2}};
  EXPECT_EQ(sorted({1, 2, 3, 4}, asAuto, [&](TReferentItem* item) { return seq[s.Id(item)]; }),
            (std::vector<int>{2, 4, 1, 3}));
}

TEST(ItemViews, ArrangeSettingAndHeader) {
  TArrangeSetting setting;
  bool beep = true;
  EXPECT_FALSE(setting.Write(asCustom, true, beep)) << "Custom is stored as Automatic: no change";
  EXPECT_FALSE(beep);
  EXPECT_TRUE(setting.Write(asCode, true, beep));
  EXPECT_TRUE(beep) << "leaving the sequence of a priority collection";
  EXPECT_EQ(setting.Read(false, false), asCode);
  EXPECT_EQ(setting.Read(true, true), asCustom) << "the grid's own order";
  EXPECT_EQ(setting.Read(true, false), asCode);
  EXPECT_TRUE(setting.Write(asName, true, beep));
  EXPECT_FALSE(beep) << "only leaving Automatic beeps";
  EXPECT_TRUE(setting.Write(asCustom, false, beep));
  EXPECT_EQ(setting.Stored(), asAuto);
  EXPECT_TRUE(setting.Write(asName, false, beep));
  EXPECT_FALSE(beep) << "no sequence to lose";

  struct Case {
    TvqArrangeStyle style;
    bool grid;
    const char* text;
    int image;
  } cases[] = {
      {asAuto, false, "Items sequence editing mode", 2},
      {asAuto, true, "Items sequence editing mode", 2},
      {asCode, false, "Sort order by Code (click to proceed to sequence editing mode)", 1},
      {asNone, false, "Sort order no arrange (click to proceed to sequence editing mode)", 1},
      {asName, true, "Custom sort order (click to proceed to sequence editing mode)", 1},
  };
  for (const Case& c : cases) {
    const TSequenceHeader header = SequenceHeader(c.style, c.grid);
    EXPECT_EQ(header.Text, c.text);
    EXPECT_EQ(header.Image, c.image) << c.text;
  }
}

TEST(ItemViews, ButtonLayout) {
  struct Case {
    int width, rows, columns, lines, height;
  } cases[] = {
      {250, 5, 2, 3, 150}, {99, 3, 1, 3, 150}, {0, 0, 1, 0, 0}, {400, 8, 4, 2, 100}, {1000, 1, 10, 1, 50},
  };
  for (const Case& c : cases) {
    const TButtonGrid layout = LayoutButtons(c.width, c.rows);
    EXPECT_EQ(layout.Columns, c.columns) << c.width << "/" << c.rows;
    EXPECT_EQ(layout.Rows, c.lines) << c.width << "/" << c.rows;
    EXPECT_EQ(layout.Height, c.height) << c.width << "/" << c.rows;
  }
}

TEST(ItemViews, MoveRules) {
  TMoveFacts base;
  base.AreaCounts = base.PriorityCollection = base.OrderShown = base.InCollection = base.HasNeighbour = true;
  base.SelectedCount = 1;
  base.Position = 2;
  base.CollectionCount = 5;
  struct Case {
    const char* what;
    std::function<void(TMoveFacts&)> change;
    bool up;
    bool visible, enabled;
  } cases[] = {
      {"middle item up", nullptr, true, true, true},
      {"middle item down", nullptr, false, true, true},
      {"arranged by name", [](TMoveFacts& f) { f.OrderShown = false; }, true, true, false},
      {"not a priority collection", [](TMoveFacts& f) { f.PriorityCollection = false; }, true, false, false},
      {"no focused area", [](TMoveFacts& f) { f.AreaCounts = false; }, false, false, false},
      {"first of its group", [](TMoveFacts& f) { f.HasNeighbour = false; }, true, true, false},
      {"position 0", [](TMoveFacts& f) { f.Position = 0; }, true, true, false},
      {"last position down", [](TMoveFacts& f) { f.Position = 4; }, false, true, false},
      {"second after a kept default",
       [](TMoveFacts& f) {
         f.DefaultFirst = true;
         f.PreviousIsDefault = true;
       },
       true, true, false},
      {"kept default down",
       [](TMoveFacts& f) {
         f.DefaultFirst = true;
         f.ObjectIsDefault = true;
       },
       false, true, false},
      {"default not kept first", [](TMoveFacts& f) { f.ObjectIsDefault = f.PreviousIsDefault = true; }, false, true,
       true},
      {"two selected", [](TMoveFacts& f) { f.SelectedCount = 2; }, true, true, false},
      {"recycle bin", [](TMoveFacts& f) { f.RecycleBin = true; }, true, true, false},
      {"overview", [](TMoveFacts& f) { f.Overview = true; }, false, true, false},
      {"row of another collection", [](TMoveFacts& f) { f.InCollection = false; }, false, true, false},
  };
  for (const Case& c : cases) {
    TMoveFacts facts = base;
    if (c.change) c.change(facts);
    const TMoveState state = MoveState(facts, c.up);
    EXPECT_EQ(state.Visible, c.visible) << c.what;
    EXPECT_EQ(state.Enabled, c.enabled) << c.what;
  }
}

TEST(ItemViews, GroupHistory) {
  TFakeSource s;
  for (int i = 1; i <= 4; ++i) s.Add({i, 0, 0, std::string(1, char('A' + i - 1))});
  TGroupHistory history;
  std::vector<TReferentItem*> shown;
  const auto select = [&](const TGroupHistory::TGroups& groups) {
    shown = groups;
    history.Record(groups);  // the tree's change comes back while navigating
    return true;
  };
  EXPECT_FALSE(history.CanPrevious());
  history.Record({s.P(1)});
  history.Record({s.P(2)});
  history.Record({s.P(2)});  // the same selection twice: one entry
  history.Record({s.P(3)});
  EXPECT_EQ(history.Entries().size(), 3u);
  EXPECT_FALSE(history.CanNext());
  EXPECT_TRUE(history.Previous(select));
  EXPECT_TRUE(history.Previous(select));
  EXPECT_EQ(Ids(s, shown), (std::vector<int>{1}));
  EXPECT_FALSE(history.CanPrevious());
  EXPECT_TRUE(history.CanNext());
  history.Record({s.P(4)});  // drops B and C
  ASSERT_EQ(history.Entries().size(), 2u);
  EXPECT_EQ(Ids(s, history.Entries()[1]), (std::vector<int>{4}));
  EXPECT_EQ(history.Index(), 1);
  // A selection that fails leaves the index.
  EXPECT_FALSE(history.Previous([](const TGroupHistory::TGroups&) { return false; }));
  EXPECT_EQ(history.Index(), 1);

  ClearRememberedStates();
  EXPECT_FALSE(HasRememberedState("TfmMenu"));
  RememberedState("TfmMenu").Groups = {{10, 4}};
  EXPECT_EQ(RememberedState("TfmMenu").Groups, (std::vector<std::pair<int32_t, int32_t>>{{10, 4}}));
  EXPECT_FALSE(HasRememberedState("TfmOther"));
  ClearRememberedStates();
}

TEST(ItemViews, DeleteAndRecoverQuestions) {
  EXPECT_EQ(ConfirmDeleteText("Tea\nSoup", {}),
            "Following items will be deleted:\n\nTea\nSoup\n\nProceed with the operation?");
  EXPECT_EQ(ConfirmDeleteText("Drinks", {"Dishes", "Modifiers"}),
            "Following items and their respective subitems of types [Dishes, Modifiers] will be deleted:\n\n"
            "Drinks\n\nProceed with the operation?");
  EXPECT_EQ(ConfirmRecoverText("Tea"),
            "Following items and their respective main parents will be recovered:\n\nTea\n\nProceed with the "
            "operation?");
}

// On Qt the node that stands for the whole classifier (the root item's,
// "All", or "Others" in a flat tree) shows the root picture; a group's
// icon is made again only when its key (here its status) changes.
TEST(ClassTreeView, RootPictureAndIconsByKey) {
  EnsureApplication();
  const auto colourOf = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage().pixelColor(8, 8); };
  struct Case {
    const char* what;
    bool rootItem, flat;
    const char* text;
  } cases[] = {{"root item", true, false, "Menu"},
               {"no root item", false, false, "All"},
               {"flat without root item", false, true, "Others"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeSource s;
    if (c.rootItem) s.Add({0, -1, 0, "Menu"});
    s.Add({1, 0, 0, "Drinks"});
    s.Add({2, 0, 0, "Food"});
    s.Add({10, 1, 1, "Tea"});
    TvqClassTree tree(s);
    tree.Rule().FlatTree = c.flat;
    tree.SetShowRoot(true);
    tree.drawTreeItems();
    TvqClassTreeView view(tree);
    int made = 0;
    view.IconOf = [&](TReferentItem* group) {
      ++made;
      QPixmap pixmap(16, 16);
      pixmap.fill(s.F(group).status == 1 ? Qt::gray : Qt::green);
      return QIcon(pixmap);
    };
    view.IconKeyOf = [&](TReferentItem* group) { return static_cast<uint64_t>(s.F(group).status); };
    for (const bool pictured : {true, false}) {
      TreeRootImageHook.Set([pictured] {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        return pictured ? image : QImage();
      });
      ScopeExit reset([] { TreeRootImageHook.Reset(); });
      view.Reload();
      ASSERT_EQ(view.topLevelItemCount(), c.flat ? 3 : 1);
      QTreeWidgetItem* top = view.topLevelItem(0);
      EXPECT_EQ(top->text(0).toStdString(), c.text);
      ASSERT_FALSE(top->icon(0).isNull()) << pictured;
      EXPECT_EQ(colourOf(top->icon(0)) == QColor(Qt::blue), pictured);
    }
    // The groups: made once each, again only for the one whose status changed.
    QTreeWidgetItem* food = nullptr;
    for (QTreeWidgetItemIterator it(&view); *it != nullptr; ++it)
      if ((*it)->text(0) == "Food") food = *it;
    ASSERT_NE(food, nullptr);
    EXPECT_EQ(colourOf(food->icon(0)), QColor(Qt::green));
    made = 0;
    view.RefreshNodes();
    EXPECT_EQ(made, 0) << "nothing changed";
    s.F(s.P(2)).status = 1;
    view.RefreshNodes();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(colourOf(food->icon(0)), QColor(Qt::gray));
  }
}

}  // namespace
}  // namespace vq::test
