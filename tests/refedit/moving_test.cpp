// Moving in a priority order without a server: the neighbour by group and
// by what the window shows, and a placement run at once when no
// transaction is open.
#include <gtest/gtest.h>

#include "refedit/transfer/moving.h"
#include "refedit/views/itemviews.h"
#include "refs/items/prioritycol.h"
#include "refs/items/refcollection.h"
#include "refs/items/referent.h"
#include "refs/items/refregistry.h"

namespace vq::test {
namespace {

class TMoveItem : public TReferentItem {
  VQ_OBJECT(TMoveItem, TReferentItem)

 public:
  int32_t Priority = 0;
  int32_t Group = 0;
};
VQ_BEGIN_CLASS(TMoveItem)
VQ_PROP(Priority, &TMoveItem::Priority, &TMoveItem::Priority);
VQ_PROP(Group, &TMoveItem::Group, &TMoveItem::Group);
VQ_END_CLASS

class TMoveCollection : public TCustomPriorityCollection {
  VQ_OBJECT(TMoveCollection, TCustomPriorityCollection)

 public:
  TMoveCollection() : TCustomPriorityCollection(TMoveItem::StaticClass(), 16, 16) {}
  std::string ItemParentFieldName() const override { return "Group"; }
};
VQ_BEGIN_CLASS(TMoveCollection)
VQ_END_CLASS

class Moving : public ::testing::Test {
 protected:
  void SetUp() override {
    StartBaseReferenceManager(false, "STATION1");
    collection_ = new TMoveCollection();
    collection_->SetName("MOVETEST");
    // Group 1: idents 1, 2, 3, 4 by priority; group 2: 5, 6.
    const int32_t groups[] = {1, 1, 1, 1, 2, 2};
    for (int32_t i = 0; i < 6; ++i) {
      auto* item = static_cast<TMoveItem*>(collection_->CreateItem(i + 1));
      item->Priority = (i + 1) * 10;
      item->Group = groups[i];
    }
    collection_->MarkLoaded();
    collection_->RebuildOrder();
  }
  void TearDown() override { StopBaseReferenceManager(); }
  TReferentItem* Item(int32_t ident) { return collection_->Find(ident); }
  std::vector<int32_t> Group1() {
    std::vector<int32_t> idents;
    TReferentItem* first = Item(1);
    while (TReferentItem* prev = collection_->GetPrevItem(first)) first = prev;
    for (TReferentItem* at = first; at != nullptr; at = collection_->GetNextItem(at)) idents.push_back(at->GetIdent());
    return idents;
  }
  TMoveCollection* collection_ = nullptr;
};

TEST_F(Moving, NeighbourStaysInTheGroupAndSkipsHiddenItems) {
  EXPECT_EQ(PriorityNeighbour(collection_, Item(2), true, nullptr), Item(3));
  EXPECT_EQ(PriorityNeighbour(collection_, Item(2), false, nullptr), Item(1));
  EXPECT_EQ(PriorityNeighbour(collection_, Item(1), false, nullptr), nullptr) << "first of its group";
  EXPECT_EQ(PriorityNeighbour(collection_, Item(4), true, nullptr), nullptr) << "group 2 is another group";
  const auto notThree = [](TReferentItem* item) { return item->GetIdent() != 3; };
  EXPECT_EQ(PriorityNeighbour(collection_, Item(2), true, notThree), Item(4)) << "3 is not shown";
  EXPECT_EQ(PriorityNeighbour(collection_, Item(4), false, notThree), Item(2));
  TReferentCollection plain(TMoveItem::StaticClass(), 4, 4);
  EXPECT_EQ(PriorityNeighbour(&plain, Item(2), true, nullptr), nullptr) << "no priority order";
}

TEST_F(Moving, MoveUpAndDownPlaceTheItemAtItsNeighbour) {
  ASSERT_EQ(Group1(), (std::vector<int32_t>{1, 2, 3, 4}));
  // Move Up of 3: to the place of its previous neighbour.
  PlaceInPriorityOrder(Item(3), PriorityNeighbour(collection_, Item(3), false, nullptr));
  EXPECT_EQ(Group1(), (std::vector<int32_t>{1, 3, 2, 4}));
  // Move Down of 1.
  PlaceInPriorityOrder(Item(1), PriorityNeighbour(collection_, Item(1), true, nullptr));
  EXPECT_EQ(Group1(), (std::vector<int32_t>{3, 1, 2, 4}));
  EXPECT_EQ(PriorityPosition(Item(3)), 0);
  // A target of another collection is ignored.
  TMoveCollection other;
  auto* stranger = static_cast<TReferentItem*>(other.CreateItem(9));
  PlaceInPriorityOrder(Item(4), stranger);
  EXPECT_EQ(Group1(), (std::vector<int32_t>{3, 1, 2, 4}));
  // The move rules over these facts: the first of the group cannot move up.
  TMoveFacts facts;
  facts.AreaCounts = facts.PriorityCollection = facts.OrderShown = facts.InCollection = true;
  facts.SelectedCount = 1;
  facts.CollectionCount = collection_->GetCount();
  facts.Position = PriorityPosition(Item(3));
  facts.HasNeighbour = PriorityNeighbour(collection_, Item(3), false, nullptr) != nullptr;
  EXPECT_FALSE(MoveState(facts, true).Enabled);
  facts.HasNeighbour = PriorityNeighbour(collection_, Item(3), true, nullptr) != nullptr;
  EXPECT_TRUE(MoveState(facts, false).Enabled);
}

}  // namespace
}  // namespace vq::test
