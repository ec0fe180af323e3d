// Copying a tree node together with its children: on a station in one
// transaction, and on the server as the copy of a new node that asks for it.
#include <functional>
#include <map>
#include <set>

#include "refs/items/copychildren.h"
#include "refs/items/domainhooks.h"
#include "refs/sync/synchronizer.h"
#include "refs/sync/transactions.h"
#include "trees_fixture.h"

namespace vq::test {
namespace {

// A menu tree: group 1 under the root with dishes 10 and 11 and subgroup 2,
// which holds dish 12.
class CopyChildrenTest : public TreesFixture {
 protected:
  CopyChildrenTest() {
    // Withdrawing a posted copy deletes it locally, which takes a local
    // record lock that only the reference server keeps.
    IsRefServer = true;
    tree_ = Register<TTreeClassifier>("MENU");
    tree_->SetChildMode(2);
    tree_->SetIdentRange(1, 1000);
    tree_->FindRoot();
    group_ = tree_->Add(1, 0);
    tree_->Add(2, 1);
    dishes_ = Register<TLeafCollection>("DISHES");
    dishes_->SetIdentRange(1, 1000);
    tree_->GetLeafCollections().AddCollection(dishes_);
    dishes_->Add(10, 1);
    dishes_->Add(11, 1);
    dishes_->Add(12, 2);
  }

  std::vector<TReferentItem*> Children() { return {Find(dishes_, 10), Find(dishes_, 11), Find(tree_, 2)}; }
  // The dishes of subgroup 2 go with its copy.
  TCopyWithChildren Steps() {
    TCopyWithChildren steps;
    steps.ChildrenOf = [this](TReferentItem* source) {
      return source->GetIdent() == 2 ? std::vector<TReferentItem*>{Find(dishes_, 12)} : std::vector<TReferentItem*>{};
    };
    return steps;
  }
  static TReferentItem* Find(TReferentCollection* c, int32_t ident) { return c->Find(ident); }
  static std::set<int32_t> Idents(TReferentCollection* c) {
    std::set<int32_t> idents;
    for (int32_t i = 0; i < c->GetCount(); ++i) idents.insert(c->Item(i)->GetIdent());
    return idents;
  }
  static int32_t ParentOf(TReferentItem* item) {
    if (auto* leaf = ObjectAs<TTreeLeaf>(item)) return leaf->Parent;
    return static_cast<TTreeNode*>(item)->Parent;
  }

  TTreeClassifier* tree_ = nullptr;
  TTreeNode* group_ = nullptr;
  TLeafCollection* dishes_ = nullptr;
};

TEST_F(CopyChildrenTest, ChildrenHangUnderTheCopyOfTheirParent) {
  std::vector<int32_t> order;                // source idents as their copies were made
  std::map<int32_t, TReferentItem*> copyOf;  // source ident -> copy
  TReferentItem* completed = nullptr;
  TCopyWithChildren steps = Steps();
  steps.Adjust = [&](TReferentItem* copy, TReferentItem* source) {
    EXPECT_TRUE(copy->IsEditing());
    order.push_back(source->GetIdent());
    copyOf[source->GetIdent()] = copy;
  };
  steps.Complete = [&](TReferentItem* copy) {
    EXPECT_EQ(copyOf.size(), 5u) << "every copy is made first";
    completed = copy;
  };
  TReferentItem* copy = CopyItemWithChildren(group_, Children(), steps);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(completed, copy);
  EXPECT_EQ(order, (std::vector<int32_t>{1, 10, 11, 2, 12})) << "the parent first, then level by level";
  EXPECT_EQ(copyOf[1], copy);
  EXPECT_EQ(ParentOf(copy), 0) << "beside the source";

  const std::map<int32_t, int32_t> parentSource = {{10, 1}, {11, 1}, {2, 1}, {12, 2}};
  for (const auto& [source, parent] : parentSource) {
    TReferentItem* c = copyOf[source];
    ASSERT_NE(c, nullptr) << source;
    EXPECT_NE(c->GetIdent(), source);
    EXPECT_FALSE(c->IsEditing()) << source;
    EXPECT_EQ(Find(c->GetCollection(), c->GetIdent()), c) << source;
    EXPECT_EQ(ParentOf(c), copyOf[parent]->GetIdent()) << source;
  }
  // The sources stay where they were.
  for (const auto& [source, parent] : parentSource) {
    TReferentItem* s = source >= 10 ? Find(dishes_, source) : Find(tree_, source);
    EXPECT_EQ(ParentOf(s), parent) << source;
  }
  EXPECT_EQ(dishes_->GetCount(), 6);
}

TEST_F(CopyChildrenTest, AFailureHalfWayLeavesNothingBehind) {
  int adjustCalls = 0;
  struct Case {
    const char* what;
    std::function<void(TCopyWithChildren&)> arrange;
  };
  const Case cases[] = {
      {"the second child's copy fails before its post",
       [&](TCopyWithChildren& steps) {
         steps.Adjust = [&](TReferentItem*, TReferentItem*) {
           if (++adjustCalls == 3) throw Exception("refused");
         };
       }},
      {"no right to add dishes",
       [&](TCopyWithChildren&) {
         RightsCheckHook.Set([this](TReferentCollection* c, int32_t) {
           if (c == dishes_) throw Exception("no right");
         });
       }},
      {"the last step fails after every post",
       [](TCopyWithChildren& steps) { steps.Complete = [](TReferentItem*) { throw Exception("refused"); }; }},
      {"a grandchild fails",
       [&](TCopyWithChildren& steps) {
         steps.Adjust = [](TReferentItem*, TReferentItem* source) {
           if (source->GetIdent() == 12) throw Exception("refused");
         };
       }},
  };
  const std::set<int32_t> nodesBefore = Idents(tree_);
  const std::set<int32_t> dishesBefore = Idents(dishes_);
  for (const Case& c : cases) {
    adjustCalls = 0;
    TCopyWithChildren steps = Steps();
    c.arrange(steps);
    EXPECT_THROW(CopyItemWithChildren(group_, Children(), steps), Exception) << c.what;
    RightsCheckHook.Reset();
    EXPECT_EQ(Idents(tree_), nodesBefore) << c.what;
    EXPECT_EQ(Idents(dishes_), dishesBefore) << c.what;
    EXPECT_EQ(ParentOf(Find(dishes_, 10)), 1) << c.what;
    EXPECT_EQ(ParentOf(Find(dishes_, 12)), 2) << c.what;
  }
  // Afterwards a copy still succeeds.
  EXPECT_NE(CopyItemWithChildren(group_, Children(), Steps()), nullptr);
  EXPECT_EQ(dishes_->GetCount(), 6);
}

// Hands out idents as the server would and counts the commits it is sent.
class TServerLike : public TRefSynchronizer {
 public:
  TServerLike(TReferentCollection* c, int32_t& next) : TRefSynchronizer(c), next_(next) {}
  int32_t Generator(TStrings*) override { return ++next_; }
  bool Commit(TActionCollection& actions) override {
    Sent.push_back(actions.GetCount());
    if (Fail) throw EBaseReferentException("server refused");
    return true;
  }
  bool Fail = false;
  std::vector<int32_t> Sent;

 private:
  int32_t& next_;
};

TEST_F(CopyChildrenTest, OnAServerEveryCopyGoesInOneTransactionOrNone) {
  IsRefServer = false;
  int32_t next = 500;
  std::vector<TServerLike*> syncs;
  for (TReferentCollection* c : std::initializer_list<TReferentCollection*>{tree_, dishes_}) {
    auto sync = std::make_unique<TServerLike>(c, next);
    syncs.push_back(sync.get());
    c->SetSynchronizer(std::move(sync));
    c->SetSyncModeValue(TReferentCollection::smEvents);
  }
  const std::set<int32_t> nodesBefore = Idents(tree_);
  const std::set<int32_t> dishesBefore = Idents(dishes_);
  // A refused commit takes every copy back.
  syncs[0]->Fail = syncs[1]->Fail = true;
  EXPECT_THROW(CopyItemWithChildren(group_, Children(), Steps()), Exception);
  EXPECT_FALSE(IsRefTransactionActive());
  EXPECT_EQ(Idents(tree_), nodesBefore);
  EXPECT_EQ(Idents(dishes_), dishesBefore);

  syncs[0]->Fail = syncs[1]->Fail = false;
  syncs[0]->Sent.clear();
  syncs[1]->Sent.clear();
  TReferentItem* copy = CopyItemWithChildren(group_, Children(), Steps());
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(IsRefTransactionActive());
  // One commit carried the group, its two dishes, its subgroup and that one's dish.
  std::vector<int32_t> sent = syncs[0]->Sent;
  sent.insert(sent.end(), syncs[1]->Sent.begin(), syncs[1]->Sent.end());
  EXPECT_EQ(sent, std::vector<int32_t>{5});
  EXPECT_EQ(dishes_->GetCount(), 6);
}

// A dish whose post is refused while Blocked, and which notes what its
// class is told and whether its collection counts as pasting at a post.
class TPickyLeaf : public TTreeLeaf {
  VQ_OBJECT(TPickyLeaf, TTreeLeaf)

 public:
  bool Blocked = false;
  static inline std::vector<int32_t> AfterCopyNodes;
  static inline int PostsWhilePasting = 0;
  static inline int PostsOtherwise = 0;
  void AfterCopy(TReferentItem* source) override { AfterCopyNodes.push_back(source->GetIdent()); }
  void Validate() override {
    TTreeLeaf::Validate();
    if (Blocked) throw EBaseReferentException("blocked");
    ++(GetCollection()->IsPasting() ? PostsWhilePasting : PostsOtherwise);
  }
};

class TPickyLeaves : public TReferentCollection {
  VQ_OBJECT(TPickyLeaves, TReferentCollection)

 public:
  TPickyLeaves() : TReferentCollection(TPickyLeaf::StaticClass(), 16, 16) {}
  TPickyLeaf* Add(int32_t ident, int32_t parent, bool blocked = false) {
    auto* leaf = static_cast<TPickyLeaf*>(CreateItem(ident));
    leaf->Parent = parent;
    leaf->Blocked = blocked;
    AddToIndexes(leaf);
    return leaf;
  }
};

VQ_BEGIN_CLASS(TPickyLeaf)
VQ_PROP(Blocked, &TPickyLeaf::Blocked, &TPickyLeaf::Blocked);
VQ_END_CLASS

VQ_BEGIN_CLASS(TPickyLeaves)
VQ_END_CLASS

// A node made as a copy of group 1 (dishes 10 and 11, the latter refused,
// and subgroup 2 with dish 12), the way the server makes a station's copy:
// created, flagged, filled with a post.
class CopySubtreeTest : public TreesFixture {
 protected:
  CopySubtreeTest() {
    IsRefServer = true;  // withdrawing a posted copy deletes it locally
    tree_ = Register<TCopyTree>("MENU");
    tree_->SetIdentRange(1, 1000);
    tree_->Add(1, 0);
    tree_->Add(2, 1);
    dishes_ = Register<TPickyLeaves>("DISHES");
    dishes_->SetIdentRange(1, 1000);
    tree_->GetLeafCollections().AddCollection(dishes_);
    dishes_->Add(10, 1);
    dishes_->Add(11, 1, true);
    dishes_->Add(12, 2);
    TPickyLeaf::AfterCopyNodes.clear();
    TPickyLeaf::PostsWhilePasting = 0;
    TPickyLeaf::PostsOtherwise = 0;
  }

  TCopyNode* CopyOfGroup(bool withChildren) {
    auto* copy = static_cast<TCopyNode*>(tree_->CreateNewItem(0));
    copy->SetAssignChildsOnServer(withChildren);
    copy->AssignValues(tree_->Find(1), true);
    return copy;
  }
  static std::vector<TReferentItem*> ChildrenOf(TReferentItem* node) {
    std::vector<TReferentItem*> children;
    GetChildItemsList(node, children);
    return children;
  }

  TCopyTree* tree_ = nullptr;
  TPickyLeaves* dishes_ = nullptr;
};

TEST_F(CopySubtreeTest, ACopiedNodeTakesCopiesOfTheChildrenOfItsSourceUnlessOneFails) {
  TCopyNode* copy = CopyOfGroup(true);
  EXPECT_FALSE(copy->HasFlag(TReferentItem::rfNew)) << "posted";
  EXPECT_EQ(copy->Source, 1);
  EXPECT_EQ(copy->Parent, 0) << "beside its source";

  // Dish 10 and subgroup 2 are copied; dish 11's refused copy is withdrawn
  // and reported, and the copy goes on.
  const std::vector<TReferentItem*> children = ChildrenOf(copy);
  ASSERT_EQ(children.size(), 2u);
  std::map<std::string, TReferentItem*> byCollection;
  for (TReferentItem* child : children) byCollection[child->GetCollectionName()] = child;
  auto* dish = ObjectAs<TPickyLeaf>(byCollection["DISHES"]);
  auto* subgroup = ObjectAs<TCopyNode>(byCollection["MENU"]);
  ASSERT_NE(dish, nullptr);
  ASSERT_NE(subgroup, nullptr);
  EXPECT_NE(dish->GetIdent(), 10);
  EXPECT_FALSE(dish->IsEditing());
  EXPECT_NE(subgroup->GetIdent(), 2);
  EXPECT_TRUE(subgroup->AssignChilds) << "a node copy copies its own children";
  EXPECT_EQ(log_->Count("360: ServerAssignChild raised error EBaseReferentException(blocked)."), 1);
  // The subgroup's copy holds a copy of dish 12.
  const std::vector<TReferentItem*> grandChildren = ChildrenOf(subgroup);
  ASSERT_EQ(grandChildren.size(), 1u);
  EXPECT_NE(grandChildren[0]->GetIdent(), 12);
  EXPECT_EQ(dishes_->GetCount(), 5) << "no refused copy is left";
  EXPECT_EQ(tree_->GetCount(), 5);

  // The dish class heard of each node its copies go under (the refused one
  // too), and every copy was posted while its collection counted as pasting.
  EXPECT_EQ(std::multiset<int32_t>(TPickyLeaf::AfterCopyNodes.begin(), TPickyLeaf::AfterCopyNodes.end()),
            (std::multiset<int32_t>{copy->GetIdent(), copy->GetIdent(), subgroup->GetIdent()}));
  EXPECT_GE(TPickyLeaf::PostsWhilePasting, 2);
  EXPECT_EQ(TPickyLeaf::PostsOtherwise, 0);
  // The sources stay as they were.
  EXPECT_EQ(ChildrenOf(tree_->Find(1)).size(), 3u);
  EXPECT_EQ(ChildrenOf(tree_->Find(2)).size(), 1u);
}

TEST_F(CopySubtreeTest, ANodeCopiesNoChildrenUnlessAsked) {
  TCopyNode* copy = CopyOfGroup(false);
  EXPECT_EQ(GetChildCount(copy), 0);
  EXPECT_EQ(dishes_->GetCount(), 3);
  // A copy placed under its own source leaves itself out.
  auto* inside = static_cast<TCopyNode*>(tree_->CreateNewItem(0));
  inside->Parent = 1;
  inside->SetAssignChildsOnServer(true);
  inside->Post();
  inside->AssignFrom(tree_->Find(1), 1, false, "S");
  EXPECT_EQ(GetChildCount(inside), 2) << "dish 10 and subgroup 2, not itself";
}

}  // namespace
}  // namespace vq::test
