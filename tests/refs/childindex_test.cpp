// The child helpers as indexes of their child collections: found for the
// parent property, kept in step change by change, and matching the parent
// values of the items after every kind of change.
#include <functional>
#include <map>
#include <set>

#include "refs/streams/netreader.h"
#include "refs/streams/netwriter.h"
#include "refs/sync/synchronizer.h"
#include "refs/sync/transactions.h"
#include "trees_fixture.h"

namespace vq::test {
namespace {

using ChildIndexTest = TreesFixture;

// Stands for the reference server: keeps the image of every item written
// and hands it back when the item is read again (a cancel, a rollback).
class TImageServer : public TRefSynchronizer {
 public:
  using TRefSynchronizer::TRefSynchronizer;
  bool WriteRecord(TReferentItem* item, bool, bool& lockLost, bool) override {
    lockLost = false;
    Images[item->GetIdent()] = ObjectToNetString(item);
    return true;
  }
  bool ReadRecord(TReferentItem* item, int32_t ident, bool, bool) override {
    auto it = Images.find(ident);
    return item != nullptr && it != Images.end() && NetStringToObject(*item, it->second);
  }
  bool DeleteRecord(TReferentItem* item, bool) override { return Images.erase(item->GetIdent()) > 0; }
  bool LockRecord(TReferentItem*, bool, bool& missing, uint32_t& version, uint32_t) override {
    missing = false;
    version = 0;
    return true;
  }
  std::map<int32_t, std::string> Images;
};

// Counts the parent values it reads: a full rebuild reads one per item.
class TCountingHelper : public TChildReferentCollectionHelper {
 public:
  using TChildReferentCollectionHelper::TChildReferentCollectionHelper;
  int32_t GetParentIdent(TReferentItem* item) override {
    ++Reads;
    return TChildReferentCollectionHelper::GetParentIdent(item);
  }
  int Reads = 0;
};

int32_t ParentOf(TReferentItem* item) {
  return static_cast<int32_t>(GetOrdProp(item, item->ClassType()->FindProperty("PARENT")));
}

// "node:child,child;..." for every node of the tree, through the helper.
std::string Listed(TClassifier* tree, IChildCollectionHelper* helper) {
  std::string out;
  for (int32_t i = 0; i < tree->GetCount(); ++i) {
    auto* node = tree->Item(i);
    out += std::to_string(node->GetIdent()) + ":";
    const int32_t n = helper->GetChildCount(node);
    for (int32_t k = 0; k < n; ++k) {
      TReferentItem* child = helper->GetChildAt(node, k);
      out += (child ? std::to_string(child->GetIdent()) : "null") + ",";
      if (child && !helper->IsChildOf(node, child)) out += "(not a child)";
    }
    out += ";";
  }
  return out;
}

// The same from the parent values of the items themselves.
std::string Expected(TClassifier* tree, TReferentCollection* children) {
  std::map<int32_t, std::set<int32_t>> byParent;
  for (int32_t i = 0; i < children->GetCount(); ++i) {
    auto* item = children->Item(i);
    if (item->GetIdent() > 0) byParent[ParentOf(item)].insert(item->GetIdent());
  }
  std::string out;
  for (int32_t i = 0; i < tree->GetCount(); ++i) {
    const int32_t node = tree->GetItem(i)->GetIdent();
    out += std::to_string(node) + ":";
    for (int32_t child : byParent[node]) out += std::to_string(child) + ",";
    out += ";";
  }
  return out;
}

size_t Indexed(TReferentCollection* children) {
  size_t n = 0;
  for (int32_t i = 0; i < children->GetCount(); ++i) n += children->GetItem(i)->GetIdent() > 0;
  return n;
}

TEST_F(ChildIndexTest, TheChildHelperIsTheIndexServingTheParentProperty) {
  auto* tree = Register<TTreeClassifier>("MENU");
  tree->SetChildMode(2);
  tree->FindRoot();
  tree->Add(1, 0);
  tree->Add(2, 0);
  auto* dishes = Register<TLeafCollection>("DISHES");
  tree->GetLeafCollections().AddCollection(dishes);
  auto* other = Register<TTreeClassifier>("REPORTS");
  other->FindRoot();
  other->Add(1, 0);
  other->Add(2, 0);
  other->GetLeafCollections().AddCollection(dishes);
  TTreeLeaf* dish = dishes->Add(7);
  dish->SetParent(1);

  TRefCollectionIndex* own = tree->Indexes().ForProperty("PARENT", true);
  EXPECT_EQ(dynamic_cast<IChildCollectionHelper*>(own), GetHelperFor(tree, tree));
  TRefCollectionIndex* leaf = dishes->Indexes().ForProperty("PARENT", true);
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(dynamic_cast<IChildCollectionHelper*>(leaf), GetHelperFor(tree, dishes)) << "the first registered";
  EXPECT_EQ(dishes->Indexes().ForProperty("Parent", false), nullptr) << "names are case-sensitive";
  EXPECT_EQ(leaf->GetName(), "TChildReferentCollectionHelper, childs of MENU");
  EXPECT_EQ(GetChildCount(tree->Find(1)), 1);
  EXPECT_EQ(leaf->KeyAt(0), std::string("\x80\x00\x00\x01\x80\x00\x00\x07", 8)) << "S(parent) then S(child)";

  // One write of the parent moves the child in both trees using the collection.
  dish->SetParent(2);
  for (TClassifier* t : {static_cast<TClassifier*>(tree), static_cast<TClassifier*>(other)}) {
    auto* node2 = t->Find(2);
    EXPECT_EQ(GetChildCount(t->Find(1)), 0) << t->GetNameText();
    EXPECT_EQ(GetChildItem(node2, 0), dish) << t->GetNameText();
  }

  // A helper that goes leaves the collection's indexes; one whose collection
  // goes first is only told so.
  tree->RemoveLeafCollection(dishes);
  EXPECT_EQ(dynamic_cast<IChildCollectionHelper*>(dishes->Indexes().ForProperty("PARENT", true)),
            GetHelperFor(other, dishes));
  delete dishes;
  EXPECT_EQ(other->GetLeafCollectionCount(), 0);
  EXPECT_EQ(GetChildCount(other->Find(2)), 0);
}

TEST_F(ChildIndexTest, ChildrenMatchTheParentValuesAfterEveryKindOfChange) {
  auto* tree = Register<TTreeClassifier>("MENU", false);
  tree->SetChildMode(2);
  auto* dishes = Register<TLeafCollection>("DISHES", false);
  auto server = std::make_unique<TImageServer>(dishes);
  TImageServer* images = server.get();
  dishes->SetSynchronizer(std::move(server));
  dishes->SetSyncModeValue(TReferentCollection::smEvents);
  tree->GetLeafCollections().AddCollection(dishes);
  tree->CreateItem(0);
  for (int32_t g = 1; g <= 3; ++g) tree->Add(g, g == 3 ? 1 : 0);
  for (int32_t d = 10; d <= 15; ++d) dishes->Add(d, d % 3 + 1);
  tree->MarkLoaded();
  tree->FindRoot();
  dishes->MarkLoaded();
  for (int32_t i = 0; i < dishes->GetCount(); ++i) {
    auto* item = dishes->Item(i);
    images->Images[item->GetIdent()] = ObjectToNetString(item);
  }
  auto node = [&](int32_t g) { return tree->Find<TClassifierItem>(g); };
  auto dish = [&](int32_t d) { return dishes->Find<TTreeLeaf>(d); };
  IChildCollectionHelper* leafHelper = GetHelperFor(tree, dishes);
  IChildCollectionHelper* treeHelper = GetHelperFor(tree, tree);
  ASSERT_EQ(Listed(tree, leafHelper), Expected(tree, dishes));

  struct Step {
    const char* name;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"a new dish placed by its parent's setter, then posted",
       [&] {
         auto* fresh = static_cast<TTreeLeaf*>(dishes->CreateNewItem(20, nullptr));
         fresh->SetParent(2);
         fresh->Post();
       }},
      {"a new dish posted under the root", [&] { dishes->CreateNewItem(21, nullptr)->Post(); }},
      {"a dish arriving with its parent written right after, as a copy does",
       [&] { static_cast<TTreeLeaf*>(dishes->CreateItem(23))->Parent = 3; }},
      {"a dish moved by its new node", [&] { node(3)->AddChild(dish(10), 0); }},
      {"a dish moved by its edit cycle",
       [&] {
         dish(11)->BeginEdit();
         dish(11)->SetParent(3);
         dish(11)->Post();
       }},
      {"a dish taken off its node", [&] { node(3)->RemoveChild(dish(10), false); }},
      {"a group moved under another", [&] { node(2)->AddChild(node(3), 0); }},
      {"a dish deleted", [&] { dish(12)->Delete(0, false); }},
      {"a move cancelled",
       [&] {
         dish(13)->BeginEdit();
         dish(13)->SetParent(3);
         dish(13)->Cancel();
       }},
      {"moves and a new dish rolled back",
       [&] {
         SetRefTransactionActive(true);
         node(1)->AddChild(dish(14), 0);
         node(3)->AddChild(dish(15), 0);
         auto* fresh = static_cast<TTreeLeaf*>(dishes->CreateNewItem(22, nullptr));
         fresh->SetParent(1);
         fresh->Post();
         ASSERT_EQ(ParentOf(dish(14)), 1);
         GetRefTransactionManagerObject()->Rollback();
       }},
      {"a reload with a dish gone, one new and one moved",
       [&] {
         dishes->RebuildIndexes();  // no item came or went since the last build
         TCollectionLoadScope reload(*dishes, TCollectionLoadScope::TOnFailure::DataGone);
         EXPECT_EQ(Listed(tree, leafHelper), Expected(tree, dishes)) << "a reload just started";
         dishes->DeleteAndFree(dish(11));
         dishes->Add(30, 2);
         dish(14)->Parent = 3;
         EXPECT_EQ(Listed(tree, leafHelper), Expected(tree, dishes)) << "queried while loading";
         reload.Done();
       }},
  };
  for (const Step& step : steps) {
    step.run();
    EXPECT_EQ(Listed(tree, leafHelper), Expected(tree, dishes)) << step.name;
    EXPECT_EQ(Listed(tree, treeHelper), Expected(tree, tree)) << step.name;
    EXPECT_EQ(size_t(dynamic_cast<TRefCollectionIndex*>(leafHelper)->GetCount()), Indexed(dishes)) << step.name;
  }
  EXPECT_EQ(dishes->FindItem(22), nullptr) << "the dish created in the rolled-back transaction went";
  EXPECT_EQ(ParentOf(dish(15)), 15 % 3 + 1) << "the rollback gave the dish its stored parent";
}

TEST_F(ChildIndexTest, AChangeReadsAFewParentValuesNotOnePerItem) {
  auto* tree = Register<TTreeClassifier>("MENU");
  tree->FindRoot();
  for (int32_t g = 1; g <= 10; ++g) tree->Add(g, 0);
  auto* dishes = Register<TLeafCollection>("DISHES", false);
  for (int32_t d = 1; d <= 1000; ++d) dishes->Add(d, d % 10 + 1);
  dishes->MarkLoaded();
  TCountingHelper helper(tree, "PARENT", dishes);
  auto* node = tree->Find(4);
  EXPECT_EQ(helper.GetChildCount(node), 100);
  EXPECT_GE(helper.Reads, 1000) << "the first query builds the index";

  helper.Reads = 0;
  for (int32_t d = 2001; d <= 2020; ++d) {
    auto* fresh = static_cast<TTreeLeaf*>(dishes->CreateNewItem(d, nullptr));
    fresh->SetParent(4);
    fresh->Post();
    EXPECT_TRUE(helper.IsChildOf(node, fresh));
    EXPECT_EQ(helper.GetChildCount(node), 100 + d - 2000);
  }
  for (int32_t d = 2001; d <= 2020; ++d) {
    dishes->DeleteAndFree(dishes->FindItem(d));
    EXPECT_EQ(helper.GetChildCount(node), 2120 - d);
  }
  EXPECT_LT(helper.Reads, 200) << "20 inserts, 20 deletes and their queries read no 40,000 parent values";
}

TEST_F(ChildIndexTest, APlainParentFieldPostedInAnEditIsPlacedByThePost) {
  struct TFieldCollection : TReferentCollection {
    TFieldCollection() : TReferentCollection(TFieldLeaf::StaticClass(), 4, 4) {}
  };
  auto* tree = Register<TTreeClassifier>("MENU");
  tree->FindRoot();
  tree->Add(1, 0);
  tree->Add(2, 0);
  auto* fields = new TFieldCollection();
  fields->SetName("FIELDS");
  fields->MarkLoaded();
  tree->GetLeafCollections().AddCollection(fields);
  auto* leaf = static_cast<TFieldLeaf*>(fields->CreateItem(5));
  leaf->Parent = 1;
  leaf->BeginEdit();  // the post, not the edit, places it
  auto* node1 = tree->Find(1);
  auto* node2 = tree->Find(2);
  EXPECT_EQ(GetChildCount(node1), 1);
  leaf->Parent = 2;
  leaf->Post();
  EXPECT_EQ(GetChildCount(node1), 0) << "no longer listed under its old parent";
  EXPECT_EQ(GetChildItem(node2, 0), leaf);
  delete fields;
}

TEST_F(ChildIndexTest, AClassifierThatLoadedReportsLeafItemsWhoseParentIsMissing) {
  auto* tree = Register<TTreeClassifier>("MENU", false);
  auto* dishes = Register<TLeafCollection>("DISHES");
  tree->GetLeafCollections().AddCollection(dishes);
  tree->CreateItem(0);
  tree->Add(1, 0);
  dishes->Add(5, 1);
  dishes->Add(6, 0);
  dishes->Add(7, 9);
  tree->EndLoading(0);
  EXPECT_EQ(log_->Count("441: Illegal parent ID"), 1);
  EXPECT_EQ(log_->Count("Illegal parent ID 9 (" + tree->GetCollectionName() + ") for child ID 7 (" +
                        dishes->GetCollectionName() + "). Parent not found."),
            1);
}

}  // namespace
}  // namespace vq::test
