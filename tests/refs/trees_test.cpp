// Classifier trees, child helpers, leaf collections and flat trees.
#include <algorithm>
#include <climits>

#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/eventrecord.h"
#include "refs/sync/synchronizer.h"
#include "rtl/scopeguard.h"
#include "trees_fixture.h"

namespace vq::test {
namespace {

using TreesTest = TreesFixture;

// A classifier of own nodes in child mode 2: 0 (root) <- 1 <- 2 <- 3, and 4 under the root.
TTreeClassifier* MakeTree(TreesFixture& f) {
  auto* tree = f.Register<TTreeClassifier>("GROUPS");
  tree->SetChildMode(2);
  tree->FindRoot();
  tree->Add(1, 0);
  tree->Add(2, 1);
  tree->Add(3, 2);
  tree->Add(4, 0);
  return tree;
}

// Keeps the events the classifier asks it to send: type, node > child value.
class TSentEvents : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  void SendEvent(TRefEventUserInfo* event, const std::string&, bool) override {
    Sent.push_back(std::to_string(event->EventType) + ":" + std::to_string(event->Ident) + ">" +
                   std::to_string(event->ChildIdent));
  }
  std::vector<std::string> Sent;
};

TEST_F(TreesTest, AParentChangeIsAnnouncedAroundItAndSentAsChildEvents) {
  TTreeClassifier* tree = MakeTree(*this);
  auto owned = std::make_unique<TSentEvents>(tree);
  TSentEvents* sync = owned.get();
  tree->SetSynchronizer(std::move(owned));
  std::vector<std::string> seen;
  auto proc = [&seen](bool before) {
    TRefNotifyProc p;
    p.Code = before ? +[](void* o, const TNotifyArgs& a) {
      if (a.ChangeType == nTreeChildAdded || a.ChangeType == nTreeChildRemoved)
        static_cast<std::vector<std::string>*>(o)->push_back(
            std::string("before ") + (a.ChangeType == nTreeChildAdded ? "add " : "remove ") +
            std::to_string(a.Ident) + " at " + std::to_string(a.Value));
    }
                    : +[](void* o, const TNotifyArgs& a) {
      if (a.ChangeType == nTreeChildAdded || a.ChangeType == nTreeChildRemoved)
        static_cast<std::vector<std::string>*>(o)->push_back(
            std::string("after ") + (a.ChangeType == nTreeChildAdded ? "add " : "remove ") +
            std::to_string(a.Ident) + " at " + std::to_string(a.Value));
    };
    p.Object = &seen;
    return p;
  };
  tree->Notifications().Add(true, proc(true));
  tree->Notifications().Add(false, proc(false));
  auto* n4 = tree->Find<TTreeNode>(4);

  // Before every reference is loaded: notified, but no events.
  AllReferencesLoaded = false;
  n4->SetParent(3);
  EXPECT_EQ(seen, (std::vector<std::string>{"before add 4 at 3", "before remove 4 at 0", "after remove 4 at 0",
                                            "after add 4 at 3"}));
  EXPECT_TRUE(sync->Sent.empty());

  AllReferencesLoaded = true;
  const uint32_t version = tree->GetVersionValue();
  n4->SetParent(1);
  // Child deleted at 3, then added at 1; bit 31 marks a child of the tree itself.
  EXPECT_EQ(sync->Sent, (std::vector<std::string>{"11:3>-2147483644", "10:1>-2147483644"}));
  EXPECT_EQ(tree->GetVersionValue(), version + 2);
  // A server-synchronised tree gets these events from its server.
  sync->Sent.clear();
  tree->SetSyncModeValue(TReferentCollection::smEvents);
  n4->SetParent(2);
  EXPECT_TRUE(sync->Sent.empty());
  tree->SetSyncModeValue(TReferentCollection::smNone);

  // A child's change sent as the node's child event, only for a child it holds.
  sync->Sent.clear();
  const uint32_t before = tree->GetVersionValue();
  tree->SendChildModifiedEvent(tree->Find(2), n4);
  tree->SendChildModifiedEvent(tree->Find(1), n4);
  EXPECT_EQ(sync->Sent, std::vector<std::string>{"10:2>-2147483644"});
  EXPECT_EQ(tree->GetVersionValue(), before + 1);
}

// Records "<before|after> <kind> <ident> at <value>" for the kinds asked, on
// every collection it is attached to; leaves them when it goes.
class TNotifyLog {
 public:
  explicit TNotifyLog(std::vector<TNotifyChangeType> kinds) : kinds_(std::move(kinds)) {}
  ~TNotifyLog() {
    for (TReferentCollection* c : attached_) c->Notifications().RemoveAllOf(this);
  }
  void Attach(TReferentCollection* c) {
    TRefNotifyProc before, after;
    before.Code = [](void* self, const TNotifyArgs& a) { static_cast<TNotifyLog*>(self)->Record("before", a); };
    after.Code = [](void* self, const TNotifyArgs& a) { static_cast<TNotifyLog*>(self)->Record("after", a); };
    before.Object = after.Object = this;
    c->Notifications().Add(true, before);
    c->Notifications().Add(false, after);
    attached_.push_back(c);
  }
  std::vector<std::string> Lines;

 private:
  void Record(const char* when, const TNotifyArgs& a) {
    if (std::find(kinds_.begin(), kinds_.end(), a.ChangeType) == kinds_.end()) return;
    Lines.push_back(std::string(when) + " " + a.Collection->GetNameText() + " " + std::to_string(a.ChangeType) + " " +
                    std::to_string(a.Ident) + " at " + std::to_string(a.Value));
  }
  std::vector<TNotifyChangeType> kinds_;
  std::vector<TReferentCollection*> attached_;
};

// A menu tree: root 0, group 1 under it, and the DISHES leaf collection.
struct TMenu {
  TTreeClassifier* Tree;
  TLeafCollection* Dishes;
  TTreeNode* Group;
};

TMenu MakeMenu(TreesFixture& f) {
  auto* tree = f.Register<TTreeClassifier>("MENU");
  tree->SetChildMode(2);
  tree->FindRoot();
  TTreeNode* group = tree->Add(1, 0);
  auto* dishes = f.Register<TLeafCollection>("DISHES");
  tree->GetLeafCollections().AddCollection(dishes);
  return {tree, dishes, group};
}

TEST_F(TreesTest, RemovingALeafWithTwoParentsAnnouncesEachLinkAroundTheRemoval) {
  TMenu menu = MakeMenu(*this);
  // A flat-tree helper over the dishes makes every dish a child of the root
  // too, so a dish under group 1 has two parents.
  TFlatTreeClassifierHelper flat(menu.Dishes, menu.Tree);
  TTreeLeaf* dish = menu.Dishes->Add(5, 1);
  menu.Dishes->Add(6, 1);
  auto owned = std::make_unique<TSentEvents>(menu.Tree);
  TSentEvents* sync = owned.get();
  menu.Tree->SetSynchronizer(std::move(owned));
  ASSERT_EQ(menu.Tree->NodesHavingChild(dish), (std::vector<TClassifierItem*>{menu.Tree->GetRoot(), menu.Group}));
  TNotifyLog log({nLeafChildRemoved});
  log.Attach(menu.Tree);
  const uint32_t version = menu.Tree->GetVersionValue();

  dish->Delete(0, true);
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"before MENU 11 5 at 0", "before MENU 11 5 at 1",
                                                 "after MENU 11 5 at 1", "after MENU 11 5 at 0"}))
      << "once per parent, the links released last first";
  EXPECT_EQ(sync->Sent, (std::vector<std::string>{"11:1>5", "11:0>5"}));
  EXPECT_EQ(menu.Tree->GetVersionValue(), version + 2);

  // A server-synchronised tree still announces, but its events come from the server.
  log.Lines.clear();
  sync->Sent.clear();
  menu.Tree->SetSyncModeValue(TReferentCollection::smEvents);
  menu.Dishes->Find<TTreeLeaf>(6)->Delete(0, true);
  menu.Tree->SetSyncModeValue(TReferentCollection::smNone);
  EXPECT_EQ(log.Lines.size(), 4u);
  EXPECT_TRUE(sync->Sent.empty());
}

TEST_F(TreesTest, ChildrenHearOfChangesToTheirNodeButNotToTheRoot) {
  TMenu menu = MakeMenu(*this);
  menu.Tree->Add(2, 1);
  menu.Dishes->Add(5, 1);
  menu.Dishes->Add(6, 0);
  TNotifyLog log({nParentChanged});
  log.Attach(menu.Tree);
  log.Attach(menu.Dishes);

  struct Case {
    TNotifyChangeType change;
    uint8_t origin;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {nUpdated, 0, {"before MENU 7 2 at 1", "before DISHES 7 5 at 1", "after MENU 7 2 at 1", "after DISHES 7 5 at 1"}},
      {nBlobChanged,
       1,
       {"before MENU 7 2 at 1", "before DISHES 7 5 at 1", "after MENU 7 2 at 1", "after DISHES 7 5 at 1"}},
      // A change from a server's replay (origin 2) is announced before only.
      {nUpdated, 2, {"before MENU 7 2 at 1", "before DISHES 7 5 at 1"}},
      // A deletion has nothing to announce afterwards.
      {nDeleted, 0, {"before MENU 7 2 at 1", "before DISHES 7 5 at 1"}},
  };
  for (const Case& c : cases) {
    log.Lines.clear();
    menu.Tree->NotifyBefore(1, menu.Group, 0, nullptr, c.origin, c.change);
    menu.Tree->NotifyAfter(1, menu.Group, 0, nullptr, c.origin, c.change);
    EXPECT_EQ(log.Lines, c.expected) << "change " << int(c.change) << " origin " << int(c.origin);
  }
  log.Lines.clear();
  TClassifierItem* root = menu.Tree->GetRoot();
  menu.Tree->NotifyBefore(0, root, 0, nullptr, 0, nUpdated);
  menu.Tree->NotifyAfter(0, root, 0, nullptr, 0, nUpdated);
  EXPECT_TRUE(log.Lines.empty()) << "the root's children are not told";

  // A real edit of the group goes the same way.
  menu.Group->BeginEdit();
  menu.Group->Post();
  EXPECT_EQ(log.Lines.size(), 4u);
}

TEST_F(TreesTest, AnInsertedItemIsAnnouncedAsAChildOfItsNodesOnce) {
  TMenu menu = MakeMenu(*this);
  auto owned = std::make_unique<TSentEvents>(menu.Tree);
  TSentEvents* sync = owned.get();
  menu.Tree->SetSynchronizer(std::move(owned));
  AllReferencesLoaded = true;

  // A new dish linked while new sends no child event; posting it does, once.
  auto* dish = static_cast<TTreeLeaf*>(menu.Dishes->CreateNewItem(30));
  ASSERT_NE(dish, nullptr);
  menu.Group->AddChild(dish, 1);
  EXPECT_TRUE(sync->Sent.empty()) << "no event for a new child";
  dish->Post();
  EXPECT_EQ(sync->Sent, (std::vector<std::string>{"10:1>30"}));

  // A new group of the tree itself: the event value marks the own tree.
  sync->Sent.clear();
  auto* group = static_cast<TTreeNode*>(menu.Tree->CreateNewItem(20));
  ASSERT_NE(group, nullptr);
  menu.Group->AddChild(group, 0);
  group->Post();
  EXPECT_EQ(sync->Sent, (std::vector<std::string>{"10:1>" + std::to_string(int32_t(0x80000000u | 20))}));

  // Inserted by the server's replay (origin 1): a server-synchronised tree
  // leaves the event to the server.
  sync->Sent.clear();
  menu.Tree->SetSyncModeValue(TReferentCollection::smEvents);
  TTreeLeaf* replayed = menu.Dishes->Add(40, 1);
  menu.Dishes->NotifyAfter(40, replayed, 0, nullptr, 1, nInserted);
  EXPECT_TRUE(sync->Sent.empty());
  menu.Tree->SetSyncModeValue(TReferentCollection::smNone);
  menu.Dishes->NotifyAfter(40, replayed, 0, nullptr, 1, nInserted);
  EXPECT_EQ(sync->Sent, (std::vector<std::string>{"10:1>40"}));
}

TEST_F(TreesTest, AFlatTreeTakesAnInsertedItemThatNoNodeHoldsUnderItsRoot) {
  auto* tree = Register<TTreeClassifier>("FLAT");
  tree->FlatTree = true;
  tree->LeafChildMode = 2;
  tree->FindRoot();
  auto* extras = Register<TLeafCollection>("EXTRAS");
  tree->GetLeafCollections().AddCollection(extras);
  TNotifyLog log({nLeafChildAdded});
  log.Attach(tree);

  // Without option bit 1 a leaf item stays where it is.
  TTreeLeaf* loose = extras->Add(7, 99);
  extras->NotifyAfter(7, loose, 0, nullptr, 0, nInserted);
  EXPECT_EQ(loose->Parent, 99);
  EXPECT_TRUE(log.Lines.empty());

  tree->Options = 2;
  extras->NotifyAfter(7, loose, 0, nullptr, 0, nInserted);
  EXPECT_EQ(loose->Parent, 0) << "linked under the root";
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"before FLAT 9 7 at 0", "after FLAT 9 7 at 0"}));

  // Held by a node already: left there.
  log.Lines.clear();
  extras->NotifyAfter(7, loose, 0, nullptr, 0, nInserted);
  EXPECT_TRUE(log.Lines.empty());
}

TEST_F(TreesTest, OwnChildModeCreatesTheRootWithIdentZero) {
  auto* tree = Register<TTreeClassifier>("GROUPS");
  tree->SetChildMode(2);
  ASSERT_EQ(tree->FindItem(0), nullptr);
  tree->FindRoot();
  ASSERT_NE(tree->GetRoot(), nullptr);
  EXPECT_EQ(tree->GetRoot()->GetIdent(), 0);
  EXPECT_EQ(tree->FindItem(0), tree->GetRoot());
  tree->Add(7);
  EXPECT_EQ(tree->GetItemCount(), 1) << "the root is not counted among the nodes";
  EXPECT_EQ(tree->GetItemIntf(0), tree->GetRoot()) << "positions count the root";
  EXPECT_EQ(tree->GetItemIntf(1), nullptr) << "but end at the node count";
  EXPECT_EQ(tree->GetItemIntf(-1), nullptr);
  EXPECT_FALSE(tree->IsLeafItem(tree->GetRoot()));
  EXPECT_TRUE(tree->IsLeafItem(nullptr));

  auto* plain = Register<TTreeClassifier>("PLAIN");
  plain->FindRoot();
  EXPECT_EQ(plain->GetRoot(), nullptr) << "mode 0 and not flat: no root is made";
}

TEST_F(TreesTest, ChildrenFollowTheParentProperty) {
  TTreeClassifier* tree = MakeTree(*this);
  auto* n1 = tree->Find<TTreeNode>(1);
  auto* n2 = tree->Find<TTreeNode>(2);
  auto* n3 = tree->Find<TTreeNode>(3);
  auto* n4 = tree->Find<TTreeNode>(4);
  TClassifierItem* root = tree->GetRoot();
  EXPECT_EQ(GetChildCount(root), 2);
  EXPECT_EQ(GetChildItem(root, 0), n1);
  EXPECT_EQ(GetChildItem(root, 1), n4);
  EXPECT_EQ(GetChildItem(root, 2), nullptr) << "an index equal to the count answers none";
  EXPECT_EQ(GetChildItem(root, -1), nullptr);
  EXPECT_EQ(GetChildCount(n3), 0);
  EXPECT_TRUE(HasDescendant(root, n3));
  EXPECT_FALSE(HasDescendant(n4, n3));
  EXPECT_EQ(tree->GetParentItem(n3), n2);
  EXPECT_EQ(tree->GetParentItem(root), nullptr);

  n4->SetParent(3);  // the index follows the property
  EXPECT_EQ(GetChildCount(root), 1);
  EXPECT_EQ(GetChildItem(n3, 0), n4);
  EXPECT_EQ(n4->Placed, 1) << "a loaded classifier places the child";
  EXPECT_TRUE(n3->HasChildIntf(n4));
  std::string name;
  EXPECT_TRUE(n3->HasChilds(name));
  EXPECT_EQ(name, "GROUPS");

  n4->SetParent(3);  // the same value again changes nothing
  EXPECT_EQ(n4->Placed, 1);

  std::vector<TReferentItem*> path;
  GetItemPath(tree, n4, path, 0);
  EXPECT_EQ(path, (std::vector<TReferentItem*>{n1, n2, n3}));
  GetItemPath(tree, n1, path, 0);
  EXPECT_TRUE(path.empty()) << "the root with ident 0 is dropped without option 1";
  GetItemPath(tree, n1, path, 1);
  EXPECT_EQ(path, (std::vector<TReferentItem*>{root}));
  GetItemPath(tree, n4, path, 2);
  EXPECT_EQ(path.back(), n4);
}

TEST_F(TreesTest, ParentLoopsAreRefusedAndLeaveTheTreeUnchanged) {
  TTreeClassifier* tree = MakeTree(*this);
  auto* n1 = tree->Find<TTreeNode>(1);
  auto* n3 = tree->Find<TTreeNode>(3);
  // Moving a group under its own grandchild.
  try {
    n3->AddChild(n1, 0);
    FAIL() << "no parent-loop exception";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Can not add item 1 as child of item 3, parent loop in collection GROUPS!");
  }
  EXPECT_EQ(n1->Parent, 0);
  EXPECT_EQ(tree->GetParentItem(n1), tree->GetRoot());
  // A node made its own parent through the property.
  EXPECT_EQ(CodeOf([&] { n1->SetParent(1); }), 410);
  EXPECT_EQ(n1->Parent, 0);
  // While loading the same is only reported and the value dropped.
  tree->MarkUnloaded();
  n1->SetParent(1);
  EXPECT_EQ(n1->Parent, 0);
  EXPECT_EQ(log_->Count("464: Can't add item 1 as child of item 1, parent loop in collection"), 1);
  tree->MarkLoaded();
  // A legal move goes through AddChild.
  auto* n4 = tree->Find<TTreeNode>(4);
  n3->AddChild(n4, 0);
  EXPECT_EQ(n4->Parent, 3);
  n3->RemoveChild(n4, false);
  EXPECT_EQ(n4->Parent, 0);
  EXPECT_EQ(CodeOf([&] { n3->AddChild(tree->Add(-5), 0); }), 364);
}

// A leaf whose parent setter aborts: silently (the user said no) or not.
class TAbortingLeaf : public TReferentItem {
  VQ_OBJECT(TAbortingLeaf, TReferentItem)

 public:
  enum TAbortKind { akNone, akSafe, akPlain };
  static inline TAbortKind Abort = akNone;
  int32_t GetParent() const { return Parent; }
  void SetParent(int32_t value) {
    if (Abort == akSafe) throw EAbortSafe("declined");
    if (Abort == akPlain) throw EAbort("aborted");
    SetParentPropValue(this, "PARENT", Parent, value);
  }
  int32_t Parent = 0;
};

VQ_BEGIN_CLASS(TAbortingLeaf)
VQ_PROP(PARENT, &TAbortingLeaf::GetParent, &TAbortingLeaf::SetParent);
VQ_END_CLASS

TEST_F(TreesTest, ASilentAbortOfTheChildsSetterLeavesTheLinkAsItWas) {
  TTreeClassifier* tree = MakeTree(*this);
  auto* leaves = Register<TLeafCollection>("LEAVES");
  leaves->SetItemClass(TAbortingLeaf::StaticClass());
  tree->GetLeafCollections().AddCollection(leaves);
  auto* leaf = static_cast<TAbortingLeaf*>(leaves->CreateItem(5));
  leaves->AddToIndexes(leaf);
  auto* n1 = tree->Find<TTreeNode>(1);
  ScopeExit reset([] { TAbortingLeaf::Abort = TAbortingLeaf::akNone; });

  TAbortingLeaf::Abort = TAbortingLeaf::akSafe;
  EXPECT_NO_THROW(n1->AddChild(leaf, 1));
  EXPECT_EQ(leaf->Parent, 0);
  EXPECT_FALSE(leaf->IsEditing()) << "the child's edit is closed";
  TAbortingLeaf::Abort = TAbortingLeaf::akPlain;
  EXPECT_THROW(n1->AddChild(leaf, 1), EAbort) << "any other failure passes on";
  EXPECT_EQ(leaf->Parent, 0);
  TAbortingLeaf::Abort = TAbortingLeaf::akNone;
  n1->AddChild(leaf, 1);
  EXPECT_EQ(leaf->Parent, 1);
}

TEST_F(TreesTest, MovesRunThroughTheChildsEditCycleUnderTheEditChecks) {
  TTreeClassifier* tree = MakeTree(*this);
  tree->SetUpdateRight(10);
  tree->SetChildRight(30);
  auto* n1 = tree->Find<TTreeNode>(1);
  auto* n4 = tree->Find<TTreeNode>(4);
  std::vector<int32_t> rights;
  RightsCheckHook.Set([&](TReferentCollection*, int32_t right) { rights.push_back(right); });
  int posted = 0;
  TRefNotifyProc proc;
  proc.Code = [](void* counter, const TNotifyArgs& a) {
    if (a.ChangeType == nUpdated && a.Ident == 4) ++*static_cast<int*>(counter);
  };
  proc.Object = &posted;
  tree->Notifications().Add(false, proc);

  n1->AddChild(n4, 0);
  EXPECT_EQ(n4->Parent, 1);
  EXPECT_FALSE(n4->IsEditing());
  EXPECT_EQ(posted, 1) << "the child was posted";
  // The node's child check (4), then the child's edit and post (0).
  EXPECT_EQ(rights, (std::vector<int32_t>{30, 10, 10}));

  rights.clear();
  n1->RemoveChild(n4, false);
  EXPECT_EQ(n4->Parent, 0);
  EXPECT_EQ(rights.front(), 30) << "removing a child is a child operation (5)";

  tree->SetExternalSource(true);
  EXPECT_EQ(CodeOf([&] { n1->AddChild(n4, 0); }), 430);
  EXPECT_EQ(n4->Parent, 0);
  tree->SetExternalSource(false);
}

TEST_F(TreesTest, ChildIndexesLeafCollectionsInHelperOrder) {
  auto* tree = Register<TTreeClassifier>("MENU");
  tree->SetChildMode(2);
  tree->FindRoot();
  TTreeNode* group = tree->Add(1, 0);
  auto* dishes = Register<TLeafCollection>("DISHES");
  auto* extras = Register<TLeafCollection>("EXTRAS");
  tree->GetLeafCollections().AddCollection(dishes);
  tree->GetLeafCollections().AddCollection(extras);
  EXPECT_EQ(tree->GetLeafCollections().AddCollection(dishes), 0) << "added twice: one entry";
  EXPECT_EQ(tree->GetLeafCollectionCount(), 2);
  for (int i = 1; i <= 3; ++i) dishes->Add(i, 1);
  dishes->Add(0, 1);  // idents 0 and below are never indexed
  dishes->Add(-1, 1);
  extras->Add(10, 1);
  TTreeLeaf* second = extras->Add(11, 1);
  EXPECT_EQ(GetChildCount(group), 5) << "own tree 0, dishes 3, extras 2";
  EXPECT_EQ(GetChildItem(group, 4), second) << "index 4 is the second child of the second helper";
  EXPECT_EQ(GetChildItem(group, 5), nullptr);
  EXPECT_TRUE(group->IsLeafChildAt(0));
  EXPECT_EQ(FindChildByIdent(group, 11), second);
  EXPECT_EQ(tree->GetParentItem(second), group);
  EXPECT_EQ(FindParentDeep(tree, second), group);

  struct Walk {
    int calls = 0;
    static void Visit(void* data, TReferentItem*, TReferentItem*, bool& stop, std::span<const TVarRec>) {
      auto* w = static_cast<Walk*>(data);
      stop = ++w->calls == 2;
    }
  } walk;
  ForEachChild(group, {}, &Walk::Visit, &walk);
  EXPECT_EQ(walk.calls, 2) << "the walk stops right after the callback that sets stop";
  TReferentCollection* only[] = {extras};
  walk.calls = -10;
  ForEachChildIn(group, {}, only, &Walk::Visit, &walk);
  EXPECT_EQ(walk.calls, -8) << "only the two extras";

  // A leaf item deleted from its collection leaves the index.
  extras->DeleteAndFree(second);
  EXPECT_EQ(GetChildCount(group), 4);

  // Taking a leaf collection out unwires it.
  tree->RemoveLeafCollection(extras);
  EXPECT_EQ(tree->GetLeafCollectionCount(), 1);
  EXPECT_EQ(extras->UsingClassifierCount(), 0);
  EXPECT_EQ(GetHelperFor(tree, extras), nullptr);
  EXPECT_EQ(GetChildCount(group), 3);
  EXPECT_EQ(dishes->GetUsingClassifierAt(0), tree);
}

TEST_F(TreesTest, DestroyingALeafCollectionUnwiresItFromItsClassifier) {
  auto* tree = Register<TTreeClassifier>("MENU");
  auto* dishes = new TLeafCollection();
  tree->GetLeafCollections().AddCollection(dishes);
  EXPECT_NE(GetHelperFor(tree, dishes), nullptr);
  delete dishes;
  EXPECT_EQ(tree->GetLeafCollectionCount(), 0);
  EXPECT_TRUE(tree->GetHelpers().empty());
}

TEST_F(TreesTest, LeafCollectionsAreFoundByNumberInEitherReferenceSet) {
  auto* tree = Register<TTreeClassifier>("MENU");
  auto* a = Register<TLeafCollection>("A");
  auto* b = Register<TLeafCollection>("B");
  a->SetRefNo(7);
  b->SetRefNo(1005);
  tree->GetLeafCollections().AddCollection(a);
  tree->GetLeafCollections().AddCollection(b);
  EXPECT_EQ(tree->GetLeafCollections().FindByRefNo(5), b);
  EXPECT_EQ(tree->GetLeafCollections().FindByRefNo(7), a);
  EXPECT_EQ(tree->GetLeafCollections().FindByRefNo(8), nullptr);
  EXPECT_EQ(tree->GetDebugName().find("{Childs:"), tree->GetDebugName().find(" {") + 1);
  a->SetRefNo(0);
  b->SetRefNo(0);
  auto* bare = Register<TTreeClassifier>("BARE");
  EXPECT_NE(bare->GetDebugName().find("{no childs}"), std::string::npos);
}

TEST_F(TreesTest, FlatTreeMakesEveryItemAChildOfTheRoot) {
  auto* tree = Register<TTreeClassifier>("FLAT");
  tree->FlatTree = true;
  for (int i = 1; i <= 3; ++i) tree->Add(i);
  tree->FindRoot();  // creates item 0, which stands first in ident order
  ASSERT_NE(tree->GetFlatTreeHelper(), nullptr);
  TClassifierItem* root = tree->GetRoot();
  EXPECT_EQ(tree->GetCount(), 4);
  EXPECT_EQ(GetChildCount(root), 3);
  EXPECT_EQ(GetChildItem(root, 0), tree->FindItem(1)) << "the root is skipped";
  EXPECT_EQ(GetChildItem(root, 2), tree->FindItem(3));
  EXPECT_EQ(GetChildItem(root, 3), nullptr);
  auto* n2 = tree->Find<TTreeNode>(2);
  EXPECT_EQ(GetChildCount(n2), 0);
  EXPECT_EQ(tree->GetParentItem(n2), root);
  EXPECT_THROW(n2->AddChild(tree->Find(3), 1), EAssertionFailed) << "only the root takes children";
  EXPECT_THROW(root->RemoveChild(n2, false), EAssertionFailed) << "items of a flat tree cannot leave the root";
  tree->SetRoot(nullptr);
  EXPECT_EQ(tree->GetFlatTreeHelper(), nullptr);
  EXPECT_TRUE(tree->GetHelpers().empty());
}

TEST_F(TreesTest, ChildHelperNeedsAParentPropertyWithASetterThatReachesIt) {
  auto* tree = Register<TTreeClassifier>("MENU");
  tree->LeafChildMode = 0;
  auto* plain = Register<TLeafCollection>("PLAIN");
  EXPECT_THROW(TChildReferentCollectionHelper(tree, "PARENT", plain), EAssertionFailed)
      << "leaf child mode 0 takes no helper over another collection";
  tree->LeafChildMode = 2;
  EXPECT_THROW(TChildReferentCollectionHelper(tree, "NOSUCH", plain), EAssertionFailed);

  struct TFieldCollection : TReferentCollection {
    TFieldCollection() : TReferentCollection(TFieldLeaf::StaticClass(), 4, 4) {}
  };
  auto* fields = new TFieldCollection();
  fields->SetName("FIELDS");  // an unnamed collection finds no item to edit
  tree->FindRoot();
  TTreeNode* group = tree->Add(1);
  tree->GetLeafCollections().AddCollection(fields);
  auto* leaf = static_cast<TFieldLeaf*>(fields->CreateItem(5));
  try {
    group->AddChild(leaf, 1);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("No setter for PARENT in class TFieldLeaf"), std::string::npos);
  }
  delete fields;
}

TEST_F(TreesTest, ServerChildHandlersSkipPresentChildrenAndUnlinkOnDelete) {
  auto* tree = Register<TTreeClassifier>("MENU");
  tree->FindRoot();
  tree->Add(1);
  auto* dishes = Register<TLeafCollection>("DISHES");
  tree->GetLeafCollections().AddCollection(dishes);
  TTreeLeaf* dish = dishes->Add(5, 1);
  tree->InternalRefAddChild(1, "STATION2", 5);
  EXPECT_EQ(log_->Count("called from STATION2 for already existing child 5 at parent 1 in MENU"), 1);
  EXPECT_THROW(tree->InternalRefAddChild(1, "STATION2", 6), EAssertionFailed);
  EXPECT_THROW(tree->InternalRefDelChild(9, "STATION2", 5), EAssertionFailed);
  tree->InternalRefDelChild(1, "STATION2", 5);
  EXPECT_EQ(dish->Parent, 0);
  tree->InternalRefDelChild(1, "STATION2", 5);
  EXPECT_EQ(log_->Count("for already absent child 5 at parent 1 in MENU"), 1);
}

TEST_F(TreesTest, StreamedChildrenKeyOwnTreeChildrenWithTheHighBit) {
  TTreeClassifier* tree = MakeTree(*this);
  tChildCollection list;
  list.Item = static_cast<TClassifierItem*>(tree->Find(1));
  list.InsertSorted(new TChildInfo(true, 5));
  list.InsertSorted(new TChildInfo(false, 5));
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(static_cast<TChildInfo*>(list.GetItem(0))->IsLeaf, false) << "own-tree keys sort first";
  EXPECT_EQ(list.GetItem(0)->GetIdent(), static_cast<int32_t>(0x80000005u));
  EXPECT_EQ(list.GetItem(1)->GetIdent(), 5);
  auto duplicate = std::make_unique<TChildInfo>(true, 5);
  EXPECT_THROW(list.InsertSorted(duplicate.get()), EListError) << "duplicates are refused";
  EXPECT_EQ(list.GetCollectionName(), "Childs of Item 1(1) from GROUPS");
  EXPECT_THROW(list.Delete(list.GetItem(1)), EAssertionFailed);
  EXPECT_EQ(list.GetCount(), 2);
}

// The children writer a writer filter supplies: a node's child list is
// counted and listed through the tree.
class TChildsProvider : public ISortColProvider, public IChildsWriter {
 public:
  int32_t GetItemCount(TSortCollection* c) override {
    auto* list = ObjectAs<tChildCollection>(static_cast<TObject*>(c));
    return list && list->Item ? GetChildCount(list->Item) : c->GetCount();
  }
  TIdentItem* GetItem(TSortCollection* c, int32_t index) override {
    auto* list = ObjectAs<tChildCollection>(static_cast<TObject*>(c));
    if (list == nullptr || list->Item == nullptr) return c->GetItem(index);
    TReferentItem* child = GetChildItem(list->Item, index);
    info_.IsLeaf = child->GetCollection() != list->Item->GetCollection();
    info_.ChildIdent = child->GetIdent();
    return &info_;
  }
  tChildCollection* ChildCollection(TClass) override { return &list_; }
  void WriteChilds(TWriter& writer, tChildCollection* list) override {
    static_cast<TNetWriter&>(writer).WriteSortCollectionValue(list);
  }

 private:
  TChildInfo info_;
  tChildCollection list_;
};

std::string WriteNet(TObject* obj, std::shared_ptr<ISortColProvider> provider) {
  std::string bytes;
  TNetWriter writer(bytes, "*");
  writer.ItemProvider = std::move(provider);
  writer.WriteObject(obj);
  writer.Finish();
  return bytes;
}

// Root 0; group 9 under it holding group 4 and the dishes 5 and 6.
TMenu MakeStreamedMenu(TreesFixture& f, const std::string& name) {
  auto* tree = f.Register<TTreeClassifier>(name);
  tree->SetChildMode(2);
  tree->FindRoot();
  TTreeNode* group = tree->Add(9, 0);
  tree->Add(4, 9);
  auto* dishes = f.Register<TLeafCollection>(name + "_DISHES");
  tree->GetLeafCollections().AddCollection(dishes);
  dishes->Add(5, 9);
  dishes->Add(6, 9);
  return {tree, dishes, group};
}

TEST_F(TreesTest, NodesCarryTheirChildrenWhenTheirClassifierIsStreamedWithAChildrenWriter) {
  TMenu menu = MakeStreamedMenu(*this, "MENU");
  auto provider = std::make_shared<TChildsProvider>();
  const std::string withChilds = WriteNet(menu.Tree, provider);
  const std::string name = std::string("\x06") + "Childs";  // as the structure names it
  EXPECT_NE(withChilds.find(name), std::string::npos);
  EXPECT_EQ(WriteNet(menu.Tree, nullptr).find(name), std::string::npos) << "no children writer: no list";
  EXPECT_EQ(WriteNet(menu.Group, provider).find(name), std::string::npos)
      << "a node written on its own: its collection is not being streamed";
  menu.Tree->SetName("ORIGINAL");  // the stream renames the copy to MENU

  // Read back: the tree arrives whole, and the child list holds the
  // children of the node read last (group 9), own-tree entries first.
  TMenu copy = MakeStreamedMenu(*this, "COPY");
  copy.Tree->FreeAll();
  ASSERT_TRUE(NetStringToObject(*copy.Tree, withChilds));
  ASSERT_EQ(copy.Tree->GetCount(), 3);
  EXPECT_EQ(copy.Tree->Find<TTreeNode>(4)->Parent, 9);
  tChildCollection& list = copy.Tree->GetChildList();
  EXPECT_EQ(list.Item, nullptr) << "unbound after reading";
  std::vector<std::string> children;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    auto* info = static_cast<TChildInfo*>(list.GetItem(i));
    children.push_back((info->IsLeaf ? "leaf " : "own ") + std::to_string(info->ChildIdent));
  }
  EXPECT_EQ(children, (std::vector<std::string>{"own 4", "leaf 5", "leaf 6"}));

  // Reading again replaces the list (the same entries are not duplicates).
  ASSERT_TRUE(NetStringToObject(*copy.Tree, withChilds));
  EXPECT_EQ(copy.Tree->GetChildList().GetCount(), 3);
}

}  // namespace
}  // namespace vq::test
